// Draws Dear ImGui's frames with OpenGL 3.3 core, in place of ImGui's own OpenGL back end, for the cost
// of a frame on software OpenGL (Mesa's llvmpipe): every draw list of a frame goes into one vertex and
// one index buffer, uploaded once a frame into storage that only grows, with one vertex array made once,
// so nothing is allocated or freed per frame and no upload waits for draws queued earlier in the frame.
// It draws what the back end draws, with the same blending and state, honours ImGui's callbacks
// (ImDrawCallback_ResetRenderState puts its state back) and leaves the GL state as it found it for the
// state it changes. Its GL objects belong to the context current at init(); main thread.
#pragma once

#include <memory>

struct ImDrawData;

namespace tessaron {

class ImGuiRenderer {
public:
    ImGuiRenderer();
    ~ImGuiRenderer();
    ImGuiRenderer(const ImGuiRenderer&) = delete;
    ImGuiRenderer& operator=(const ImGuiRenderer&) = delete;

    // Builds the program and the buffers, and tells ImGui it renders with vertex offsets. False when the
    // program does not build. Needs ImGui's context and the GL context.
    bool init();
    // Before each ImGui frame: makes the font atlas's texture the first time (the fonts are added after
    // init).
    void newFrame();
    // Gives back the GL objects and the font texture's id; the GL context must still be current.
    void shutdown();
    // Draws `data` into the framebuffer bound (its size in pixels from the draw data).
    void render(ImDrawData* data);
    // The bytes of vertex and index storage held now, for tests.
    long long bufferBytes() const;

private:
    struct Gl;
    std::unique_ptr<Gl> m_gl;
};

}  // namespace tessaron
