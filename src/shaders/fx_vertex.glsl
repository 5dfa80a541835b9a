#version 330 core
// The vertex stage of every full-screen pass: one triangle from the vertex index alone, corners
// (-1,-1), (3,-1) and (-1,3), whose visible part covers the whole target. vUv runs 0…1 across the target
// with (0, 0) at the bottom-left corner, and reaches each fragment at its pixel's centre, so a copy into
// a target of the same size samples each texel exactly.
out vec2 vUv;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
