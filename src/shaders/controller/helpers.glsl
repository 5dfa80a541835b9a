// Small helpers shared by the lighting and the materials.
const float kTau = 6.2831853;
const float kPi = 3.1415927;

float saturate(float x) { return clamp(x, 0.0, 1.0); }
vec3 saturate(vec3 x) { return clamp(x, 0.0, 1.0); }
float maxChannel(vec3 c) { return max(c.r, max(c.g, c.b)); }
float minChannel(vec3 c) { return min(c.r, min(c.g, c.b)); }

// Hermite step written out, because GLSL leaves smoothstep undefined for e0 >= e1, which the lighting
// uses for edges that fall from 1 (x at or below e1) to 0 (x at or above e0).
float sstep(float e0, float e1, float x) {
    float t = saturate((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}
vec2 sstep(vec2 e0, vec2 e1, vec2 x) {
    vec2 t = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

float hash2(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }

// Smooth value noise.
float vnoise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 w = f * f * (3.0 - 2.0 * f);
    float a = hash2(i), b = hash2(i + vec2(1.0, 0.0));
    float c = hash2(i + vec2(0.0, 1.0)), d = hash2(i + vec2(1.0, 1.0));
    return mix(mix(a, b, w.x), mix(c, d, w.x), w.y);
}

// Signed distance to a rectangle of half extents b with corners rounded by r inside it; negative inside.
float sdBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

// The dot at (row, col) of the dot picture in g0…g2: the leftmost of params.y columns is the highest bit
// used. row 0…11, col 0…columns - 1.
bool glyphBit(int row, int col) {
    uint word = row < 4 ? u.g0[row] : (row < 8 ? u.g1[row - 4] : u.g2[row - 8]);
    int cols = int(u.params.y);
    return ((word >> uint(cols - 1 - col)) & 1u) == 1u;
}

// An LED: warm white with sel 0, the hue of c at full brightness with sel 1.
vec3 ledColour(vec3 c, float sel) {
    float bx = maxChannel(c);
    vec3 tint = mix(c / max(bx, 0.001), vec3(1.0), 0.12);
    return mix(vec3(1.0, 0.96, 0.9), tint, sel);
}

// Nearest whole number, halves away from zero (GLSL's round leaves halves to the driver).
float roundHalf(float x) { return sign(x) * floor(abs(x) + 0.5); }
vec2 roundHalf(vec2 x) { return sign(x) * floor(abs(x) + 0.5); }

// The position of `cell` in the mark's list of large dots, or -1 for a small dot.
int markLargeIndex(int cell) {
    for (int k = 0; k < 15; ++k)
        if (kBackLarge[k] == cell) return k;
    return -1;
}
