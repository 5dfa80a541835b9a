#version 330 core
// Veils texture 0 with a plain opaque colour: at amount 0 the picture unchanged, at 1 the colour alone,
// linear in between. Its block is 16 bytes: the amount, then the colour's r, g, b (0…1).
layout(std140) uniform Buffer0 { vec4 veil; } u;
uniform sampler2D texture0;
in vec2 vUv;
out vec4 fragColor;
void main() {
    fragColor = mix(texture(texture0, vUv), vec4(u.veil.yzw, 1.0), clamp(u.veil.x, 0.0, 1.0));
}
