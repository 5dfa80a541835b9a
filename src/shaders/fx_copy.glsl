#version 330 core
// Copies texture 0 onto the whole target, scaled to the target's size (linear filtering). Into a target
// of the source's size it reproduces every pixel. Reads no uniforms: some callers hand none.
uniform sampler2D texture0;
in vec2 vUv;
out vec4 fragColor;
void main() { fragColor = texture(texture0, vUv); }
