#version 330 core
// Where a pixel lies on a face of the tape case: across and down the face as shares of its width and
// height, and which face (its side + 1; a cleared pixel holds 0).
uniform float side;
in vec2 uv;
out vec4 fragColor;

void main() {
    fragColor = vec4(uv, side, 1.0);
}
