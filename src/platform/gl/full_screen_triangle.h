// One triangle that covers the whole viewport, drawn without vertex buffers: every full-screen pass of
// the stage (the shader library's fragment shaders) runs over it.
//
// The shared vertex stage (vertexSource()) hands each fragment shader
//     in vec2 vUv;   // 0…1 across the target; (0, 0) is the bottom-left corner, as in GL textures
// and a fragment shader writes
//     out vec4 fragColor;
#pragma once

namespace tessaron::gl {

class FullScreenTriangle {
public:
    // Makes the (empty) vertex array that core profile needs for a draw. Thread of the current context.
    FullScreenTriangle();
    ~FullScreenTriangle();
    FullScreenTriangle(const FullScreenTriangle&) = delete;
    FullScreenTriangle& operator=(const FullScreenTriangle&) = delete;

    // Draws the triangle with the program in use, into the bound framebuffer and viewport.
    void draw() const;

    // The shared "#version 330 core" vertex stage described above.
    static const char* vertexSource();

private:
    unsigned m_vertexArray = 0;
};

}  // namespace tessaron::gl
