// The aura source: a slowly drifting field of soft colour around one hue, opaque.
// params: x the hue (0…1, a fraction of a full turn), y the scale (0…1: how large the colour clouds are;
// 0 gives many small clouds, 1 a few that fill the stage). time: the engine clock in seconds; levels:
// low, mid, high, hit (the low swells the light, the mid moves the neighbouring hues in, the hit
// brightens briefly). colourA: the stage colour, the darkest the field gets.

vec3 hueColour(float h, float saturation, float value) {
    vec3 k = clamp(abs(fract(h + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
    return value * mix(vec3(1.0), k, saturation);
}

// A cloud: a soft bump around a centre that wanders on its own slow orbit.
float cloud(vec2 p, float seed, float radius, float t) {
    vec2 c = vec2(0.5 + 0.38 * sin(t * (0.11 + 0.03 * seed) + seed * 2.1),
                  0.5 + 0.34 * cos(t * (0.09 + 0.02 * seed) + seed * 3.7));
    c.x *= u.size.y > 0.0 ? u.size.x / u.size.y : 1.0;
    float d = length(p - c) / radius;
    return exp(-d * d);
}

void main() {
    float aspect = u.size.y > 0.0 ? u.size.x / u.size.y : 1.0;
    vec2 p = vec2(vUv.x * aspect, vUv.y);
    float scale = clamp(u.params.y, 0.0, 1.0);
    float radius = mix(0.12, 0.7, scale);
    float t = u.time;
    float low = u.levels.x, mid = u.levels.y, hit = u.levels.w;

    vec3 colour = vec3(0.0);
    float weight = 0.0;
    for (int i = 0; i < 6; ++i) {
        float seed = float(i);
        float w = cloud(p, seed + 1.0, radius * (0.8 + 0.1 * seed), t);
        // Neighbouring hues: each cloud leans a little off the main hue, further with the mids.
        float h = u.params.x + (fract(seed * 0.618) - 0.5) * (0.12 + 0.1 * mid);
        colour += w * hueColour(h, 0.55 + 0.1 * sin(seed), 0.55 + 0.35 * low);
        weight += w;
    }
    vec3 field = colour / max(weight, 1e-3);
    float glow = clamp(weight, 0.0, 1.0);
    vec3 base = mix(u.colourA.rgb, hueColour(u.params.x, 0.7, 0.16), 0.85);
    vec3 c = mix(base, field, glow) * (1.0 + 0.25 * hit);
    fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
