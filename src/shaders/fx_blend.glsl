#version 330 core
// The look-change fade: the previous look's picture (texture 1) over the new frame (texture 0) by the
// amount in params x: 1 shows the old picture, 0 the new one, linear in between.
layout(std140) uniform Buffer0 {
    vec2 size; float time; float phase; vec4 params; vec4 levels;
    vec4 colourA; vec4 colourB; vec4 colourC; vec2 point; vec2 extra;
} u;
uniform sampler2D texture0;
uniform sampler2D texture1;
in vec2 vUv;
out vec4 fragColor;
void main() {
    fragColor = mix(texture(texture0, vUv), texture(texture1, vUv), clamp(u.params.x, 0.0, 1.0));
}
