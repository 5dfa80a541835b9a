#include "platform/gl/full_screen_triangle.h"

#include "platform/gl/gl_api.h"

namespace tessaron::gl {

FullScreenTriangle::FullScreenTriangle() { glGenVertexArrays(1, &m_vertexArray); }

FullScreenTriangle::~FullScreenTriangle() {
    if (m_vertexArray) glDeleteVertexArrays(1, &m_vertexArray);
}

void FullScreenTriangle::draw() const {
    glBindVertexArray(m_vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

// The corners (-1,-1), (3,-1), (-1,3) come from gl_VertexID alone; the part outside the viewport is
// clipped, and vUv runs 0…1 over the visible square.
const char* FullScreenTriangle::vertexSource() {
    return R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
}

}  // namespace tessaron::gl
