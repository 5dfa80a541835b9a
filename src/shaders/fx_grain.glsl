// Grain: film grain over everything, a new grain on every film frame (24 a second).
// params: x Amount, y Size (1…4 px a grain), z Colour (grey grain at 0, each channel its own at 1).
//
// The grain reads only its own pixel, so it can also run at the end of the program of the card before
// it (stage/pipeline_cache.h, "card>fx_grain"): `pointwise` takes that card's colour, and `u` is then
// the grain's own block (Buffer1), with TAIL defined and this file's main left out.

float grainHash(vec3 p) {
    p = fract(p * vec3(0.1031, 0.1030, 0.0973));
    p += dot(p, p.yxz + 33.33);
    return fract((p.x + p.y) * p.z);
}

// Smooth noise on the grain lattice, roughly bell-shaped around 0 (sum of two values).
float grainAt(vec2 p, float frame, float channel) {
    vec2 i = floor(p);
    vec2 f = p - i;
    f = f * f * (3.0 - 2.0 * f);
    vec3 k = vec3(frame * 7.13 + channel * 91.7, frame * 3.71, channel);
    float a = grainHash(vec3(i, 0.0) + k);
    float b = grainHash(vec3(i + vec2(1.0, 0.0), 0.0) + k);
    float c = grainHash(vec3(i + vec2(0.0, 1.0), 0.0) + k);
    float d = grainHash(vec3(i + vec2(1.0, 1.0), 0.0) + k);
    float v = mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
    float w = grainHash(vec3(i * 1.7 + 3.1, 1.0) + k);
    return (v + w) - 1.0;
}

// The picture's colour at this pixel with the grain over it.
vec4 pointwise(vec4 picture) {
    float amount = clamp(u.params.x, 0.0, 1.0);
    float grainSize = 1.0 + 3.0 * clamp(u.params.y, 0.0, 1.0);
    float colourAmount = clamp(u.params.z, 0.0, 1.0);

    float frame = floor(u.time * 24.0);
    vec2 p = vUv * u.size / grainSize;
    float mono = grainAt(p, frame, 0.0);
    vec3 rgb = vec3(grainAt(p, frame, 1.0), grainAt(p, frame, 2.0), grainAt(p, frame, 3.0));
    vec3 n = mix(vec3(mono), rgb, colourAmount);

    // Grain shows most in the mid-tones, as on film.
    float l = dot(picture.rgb, vec3(0.2126, 0.7152, 0.0722));
    float weight = 0.35 + 2.6 * l * (1.0 - l);
    vec3 colour = picture.rgb + n * amount * 0.55 * weight;
    return vec4(clamp(colour, 0.0, picture.a), picture.a);
}

#if !defined(TAIL)
void main() { fragColor = pointwise(texture(texture0, vUv)); }
#endif
