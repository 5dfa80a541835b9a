#version 330 core
// Fills the whole target with one rectangle of texture 0. Buffer 0 is the rectangle in unit coordinates
// of the source as seen (x, y from its top-left, width, height); buffer 1 the rectangle's width and
// height divided by the target's width and height in pixels. When the target is much smaller than the
// rectangle's pixels, each target pixel averages four samples over its footprint, so that a small
// output does not shimmer; a rectangle copied at its own size reproduces every pixel.
layout(std140) uniform Buffer0 { vec4 crop; } u;
layout(std140) uniform Buffer1 { vec2 perPixel; } v;
uniform sampler2D texture0;
in vec2 vUv;
out vec4 fragColor;

// GL keeps the bottom row first: the rectangle's top (y) is the source's v = 1 − y.
vec2 sourceAt(vec2 unit) { return vec2(u.crop.x + unit.x * u.crop.z, 1.0 - u.crop.y - u.crop.w + unit.y * u.crop.w); }

void main() {
    vec2 uv = sourceAt(vUv);
    // Source pixels per target pixel, in each axis.
    vec2 ratio = v.perPixel * vec2(textureSize(texture0, 0));
    if (max(ratio.x, ratio.y) < 1.5) {
        fragColor = texture(texture0, uv);
        return;
    }
    vec2 quarter = 0.25 * ratio / vec2(textureSize(texture0, 0));
    fragColor = 0.25 * (texture(texture0, uv + vec2(-quarter.x, -quarter.y)) +
                        texture(texture0, uv + vec2(quarter.x, -quarter.y)) +
                        texture(texture0, uv + vec2(-quarter.x, quarter.y)) +
                        texture(texture0, uv + vec2(quarter.x, quarter.y)));
}
