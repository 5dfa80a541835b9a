#version 330 core
// A face of the tape case: its premultiplied picture, then black at `shade` and white at `gloss` laid over
// the whole face, premultiplied as the picture is.
uniform sampler2D face;
uniform float shade;
uniform float gloss;
in vec2 uv;
out vec4 fragColor;

void main() {
    vec4 colour = texture(face, uv);
    colour = colour * (1.0 - shade) + vec4(0.0, 0.0, 0.0, shade);
    colour = colour * (1.0 - gloss) + vec4(gloss);
    fragColor = colour;
}
