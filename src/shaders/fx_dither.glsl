// Dither: one-bit dots, on or off, like an old screen.
// params: x Size (2…12 px a dot), y Pattern (Bayer, Noise, Lines), z Gain (exposure of the picture
// before it is cut to one bit), w Paper (Light, Dark; on dark paper the light ink marks the lights).
// colourA the paper, colourB the ink (swapped by the renderer for dark paper); colourC.x is 1 when the
// ink is taken from the picture under the card.

int optionIndex(int n, float t) {
    return int(clamp(floor(float(n - 1) * t + 0.5), 0.0, float(n - 1)));
}

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

// The 8 × 8 ordered-dither threshold of a cell, 0…1, built up from the 2 × 2 pattern.
float bayer2(vec2 a) {
    a = floor(a);
    return fract(dot(a, vec2(0.5, a.y * 0.75)));
}
float bayer(vec2 cell) {
    float b8 = (bayer2(0.25 * cell) * 0.25 + bayer2(0.5 * cell)) * 0.25 + bayer2(cell);
    return b8 + 0.5 / 64.0;
}

float hash(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

void main() {
    float dotSize = 2.0 + 10.0 * clamp(u.params.x, 0.0, 1.0);
    int pattern = optionIndex(3, u.params.y);
    float gain = clamp(u.params.z, 0.0, 1.0);
    bool darkPaper = u.params.w > 0.5;
    bool fromPicture = u.colourC.x > 0.5;

    vec2 pixel = vUv * u.size;
    vec2 cell = floor(pixel / dotSize);
    vec2 centreUv = (cell + 0.5) * dotSize / u.size;
    vec3 under = texture(texture0, centreUv).rgb;
    float tone = luma(under);
    tone = pow(clamp(tone, 0.0, 1.0), exp2((0.5 - gain) * 2.5));
    tone = clamp((tone - 0.5) * 1.25 + 0.5, 0.0, 1.0);
    float cover = darkPaper ? tone : 1.0 - tone;

    float threshold;
    if (pattern == 0) {
        threshold = bayer(cell);
    } else if (pattern == 1) {
        threshold = hash(cell);
    } else {
        // Lines: the dark prints as horizontal rules, thicker where darker.
        threshold = (mod(cell.y, 4.0) + 0.5) / 4.0;
        threshold = 0.15 + 0.7 * threshold;
    }
    bool on = cover > threshold;

    vec3 ink = u.colourB.rgb;
    if (fromPicture) {
        float m = max(max(under.r, under.g), max(under.b, 0.05));
        ink = darkPaper ? clamp(under / m, 0.0, 1.0) : clamp(under / m * 0.45, 0.0, 1.0);
    }
    fragColor = vec4(on ? ink : u.colourA.rgb, 1.0);
}
