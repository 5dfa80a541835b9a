#version 330 core
// A corner of a face of the tape case: its position in clip space already multiplied by the face's own
// perspective divisor, and where it falls on the face's picture.
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 pictureAt;
out vec2 uv;

void main() {
    uv = pictureAt;
    gl_Position = position;
}
