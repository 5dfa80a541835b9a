// One triangle over the whole bake target. GL rows start at the bottom and the baked rows keep v = 0
// first, so uv is the corner itself.
out vec2 vUv;

void main() {
    vec2 p = vec2(float((gl_VertexID * 2) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(2.0 * p - 1.0, 0.0, 1.0);
    vUv = p;
}
