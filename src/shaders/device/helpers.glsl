// Small helpers: a smoothstep that also takes its edges the other way round, hashes, value noise and
// the rounded-box distance.
float ss(float a, float b, float x) {
    float t = clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 w = f * f * (3.0 - 2.0 * f);
    float a = mix(hash(i), hash(i + vec2(1.0, 0.0)), w.x);
    float b = mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), w.x);
    return mix(a, b, w.y);
}

// Distance from p to a box of half extents b with corners of radius r; negative inside.
float rbox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

float largest(vec3 c) { return max(c.r, max(c.g, c.b)); }
float smallest(vec3 c) { return min(c.r, min(c.g, c.b)); }

// Coverage of the side of an edge where d < 0, smoothed over a pixel: w is fwidth(d), taken where
// every pixel of the quad takes it.
float inside(float d, float w) { return clamp(0.5 - d / max(w, 0.0001), 0.0, 1.0); }
