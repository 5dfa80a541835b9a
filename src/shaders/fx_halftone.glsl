// Halftone: printed in dots that grow with the dark.
// params: x Size (4…48 px between dot centres), y Angle (0…90°, the screen's angle), z Gain (how
// heavily the dots print: light and open below the middle, full and merging above), w Paper (Light,
// Dark; on dark paper the light ink prints, so the dots grow with the light instead).
// colourA the paper, colourB the ink (the renderer swaps them for dark paper); colourC.x is 1 when the
// ink is taken from the picture under the card.

//
// Each dot's size and ink are the same wherever it prints, so the renderer works them out once per cell
// on a small target first: the variant "+tones" writes, for the cell (extra + its pixel) of the screen,
// its dot's radius over the cell size as red and its ink from the picture (when taken from it) as green,
// blue and alpha. A pixel needs the dots of its own cell and of the three across its cell's nearest
// corner, so the variant "+quads" (on a float target twice the size) gathers them, for each quarter of
// each cell, into one texel: the four radii and the own cell's ink, the middle two radii and the ink
// packed as whole numbers (12 bits a radius, 8 a channel). The variant "+dots" reads that texel from
// texture1 (extra the first cell's index, the same) instead of sampling the picture four times per
// pixel or fetching four cells.

const float PI = 3.14159265358979;

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

// The dot's radius (pixels) for the picture `under` at its centre, with the cell size `cell`.
float dotRadius(vec3 under, float cell, float gain, bool darkPaper) {
    float tone = darkPaper ? luma(under) : 1.0 - luma(under);
    tone = clamp(pow(clamp(tone, 0.0, 1.0), exp2((0.5 - gain) * 2.4)) * (0.75 + 0.5 * gain), 0.0, 1.0);
    // The dot's area follows the tone; toward full tone the dots merge into solid ink.
    return sqrt(tone / PI) * (1.0 + 0.25 * tone * tone) * cell;
}

// Ink from the picture keeps its hue but prints rich, so the dots read against the paper.
vec3 richInk(vec3 under, bool darkPaper) {
    float l = luma(under);
    return clamp(mix(vec3(l), under, 1.35) * (darkPaper ? 1.15 : 0.8), 0.0, 1.0);
}

#if defined(VARIANT_QUADS) || defined(VARIANT_DOTS)
uniform sampler2D texture1;
#endif

// Two radii over the cell (0…1) as one whole number below 2^24, and back; an ink (0…1 a channel) the same.
float packRadii(float a, float b) {
    return floor(clamp(a, 0.0, 1.0) * 4095.0 + 0.5) + 4096.0 * floor(clamp(b, 0.0, 1.0) * 4095.0 + 0.5);
}
vec2 unpackRadii(float number) {
    float high = floor(number / 4096.0);
    return vec2(number - high * 4096.0, high) / 4095.0;
}
float packInk(vec3 ink) {
    vec3 level = floor(clamp(ink, 0.0, 1.0) * 255.0 + 0.5);
    return level.r + 256.0 * level.g + 65536.0 * level.b;
}
vec3 unpackInk(float number) {
    float blue = floor(number / 65536.0);
    float rest = number - blue * 65536.0;
    float green = floor(rest / 256.0);
    return vec3(rest - green * 256.0, green, blue) / 255.0;
}

// The picture under the card, or, read through the card before it (THROUGH:
// "fx_halftone+tones<fx_flow+warp"), what that card would have drawn there.
vec3 pictureAt(vec2 uv) {
#if defined(THROUGH)
    return throughPicture(uv).rgb;
#else
    return texture(texture0, uv).rgb;
#endif
}

#if defined(VARIANT_TONES)
void main() {
    float cell = 4.0 + 44.0 * clamp(u.params.x, 0.0, 1.0);
    float angle = clamp(u.params.y, 0.0, 1.0) * 0.5 * PI;
    float gain = clamp(u.params.z, 0.0, 1.0);
    bool darkPaper = u.params.w > 0.5;
    mat2 fromScreen = mat2(cos(angle), sin(angle), -sin(angle), cos(angle));
    vec2 c = u.extra + floor(gl_FragCoord.xy) + 0.5;
    vec2 uv = (fromScreen * (c * cell)) / u.size;
    vec3 under = pictureAt(clamp(uv, vec2(0.0), vec2(1.0)));
    fragColor = vec4(dotRadius(under, cell, gain, darkPaper) / cell, richInk(under, darkPaper));
}
#elif defined(VARIANT_QUADS)
void main() {
    // The texel's cell (of the tones' target) and the corner of it, from which the three across it.
    vec2 texel = floor(gl_FragCoord.xy);
    vec2 cell = floor(texel * 0.5);
    vec2 toward = (texel - 2.0 * cell) * 2.0 - 1.0;
    vec4 own = texelFetch(texture1, ivec2(cell), 0);
    float acrossX = texelFetch(texture1, ivec2(cell + vec2(toward.x, 0.0)), 0).r;
    float acrossY = texelFetch(texture1, ivec2(cell + vec2(0.0, toward.y)), 0).r;
    float diagonal = texelFetch(texture1, ivec2(cell + toward), 0).r;
    fragColor = vec4(own.r, packRadii(acrossX, acrossY), diagonal, packInk(own.gba));
}
#else
void main() {
    float cell = 4.0 + 44.0 * clamp(u.params.x, 0.0, 1.0);
    float angle = clamp(u.params.y, 0.0, 1.0) * 0.5 * PI;
    float gain = clamp(u.params.z, 0.0, 1.0);
    bool darkPaper = u.params.w > 0.5;
    bool fromPicture = u.colourC.x > 0.5;

    mat2 toScreen = mat2(cos(angle), -sin(angle), sin(angle), cos(angle));
    mat2 fromScreen = mat2(cos(angle), sin(angle), -sin(angle), cos(angle));
    vec2 pixel = vUv * u.size;
    vec2 s = toScreen * pixel / cell;
    vec2 base = floor(s);

    // A dot reaches at most 0.71 of a cell (plus half a pixel of edge) from its centre, so of the nine
    // nearest cells only the pixel's own and the three across its nearest corner can print on it: a dot
    // that has grown past its cell still prints over the neighbour's. The nearest centre is always the
    // pixel's own cell's.
    vec2 corner = step(0.5, s - base);
    vec2 toward = corner * 2.0 - 1.0;
    float ink = 0.0;
    vec3 inkColour = u.colourB.rgb;
#if defined(VARIANT_DOTS)
    vec4 made = texelFetch(texture1, ivec2((base - u.extra) * 2.0 + corner), 0);
    vec2 across = unpackRadii(made.g);
    vec4 radii = vec4(made.r, across, made.b) * cell;
#endif
    for (int k = 0; k < 4; ++k) {
        vec2 c = base + 0.5 + toward * vec2(float(k & 1), float(k >> 1));
#if defined(VARIANT_DOTS)
        float radius = radii[k];
        vec3 rich = unpackInk(made.a);
#else
        vec2 uv = (fromScreen * (c * cell)) / u.size;
        vec3 under = pictureAt(clamp(uv, vec2(0.0), vec2(1.0)));
        float radius = dotRadius(under, cell, gain, darkPaper);
        vec3 rich = under;
#endif
        float dist = length(s - c) * cell;
        float cover = clamp(radius - dist + 0.5, 0.0, 1.0);
        if (radius < 0.3) cover = 0.0;
        ink = max(ink, cover);
        if (fromPicture && k == 0) inkColour = rich;
    }
#if !defined(VARIANT_DOTS)
    if (fromPicture) inkColour = richInk(inkColour, darkPaper);
#endif
    vec3 colour = mix(u.colourA.rgb, inkColour, ink);
    fragColor = vec4(colour, 1.0);
}
#endif
