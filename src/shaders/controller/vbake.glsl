// One triangle over the whole bake target. GL targets run bottom-up and the bake's rows keep v = 0 first,
// so uv is the corner itself: the target's first row is v = 0, the studio's top.
out vec2 vUv;

void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(2.0 * p - 1.0, 0.0, 1.0);
    vUv = vec2(p.x, p.y);
}
