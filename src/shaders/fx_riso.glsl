// Riso: two spot inks, a little out of register.
// params: x Inks (which pair; the renderer picks the colours), y Offset (0…12 px, how far the second
// ink's drum is out of register), z Balance (which ink carries more of the picture: the first takes
// the shadows, the second the mid-tones and colour), w Grain (the speckled, uneven coverage of
// stencil ink). colourA the paper, colourB the first ink, colourC the second; extra.x is 1 when the
// second ink is the picture's own colour.

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

float hash(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = p - i;
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), f.x), f.y);
}

// How much of a density d (0…1) an ink lays down at this pixel: smooth when the grain is off,
// flecked and mottled like stencil ink when it is full.
float lay(float d, vec2 pixel, float grain, float seed) {
    // Ink lies solid where the picture is dark and thins out in the lights; the stencil's grain shows
    // as flecks of paper through it (more where the ink is thin) and a slow mottle of uneven inking.
    float speck = hash(floor(pixel / 1.5) + seed * 17.0);
    float mottle = noise(pixel / 23.0 + seed * 5.0);
    float uneven = d * (1.0 - 0.35 * grain * mottle);
    float flecks = pow(speck, mix(6.0, 1.5, 1.0 - uneven));
    return uneven * (1.0 - grain * flecks);
}

void main() {
    float offset = 12.0 * clamp(u.params.y, 0.0, 1.0);
    float balance = clamp(u.params.z, 0.0, 1.0);
    float grain = clamp(u.params.w, 0.0, 1.0);
    bool fromPicture = u.extra.x > 0.5;
    vec2 pixel = vUv * u.size;

    // The second drum is shifted down and to the right, and a touch rotated, as a real misprint is.
    vec2 skew = vec2(offset, -0.6 * offset) + (pixel - 0.5 * u.size) * offset * 0.0004;
    vec3 first = texture(texture0, vUv).rgb;
    vec3 second = texture(texture0, vUv - skew / u.size).rgb;

    float wShadow = clamp(2.0 * (1.0 - balance), 0.0, 1.0) * mix(0.6, 1.0, 1.0 - balance);
    float wMid = clamp(2.0 * balance, 0.0, 1.0) * mix(0.6, 1.0, balance);
    float l1 = luma(first);
    float l2 = luma(second);
    float chroma2 = max(max(second.r, second.g), second.b) - min(min(second.r, second.g), second.b);
    float d1 = clamp((0.6 - l1) / 0.5, 0.0, 1.0);
    d1 = pow(d1, 0.8) * wShadow * 1.1;
    float d2 = clamp(1.0 - abs(l2 - 0.55) * 1.8, 0.0, 1.0) * 0.75 + chroma2 * 0.5;
    d2 = clamp(d2, 0.0, 1.0) * wMid;

    float c1 = lay(clamp(d1, 0.0, 1.0), pixel, grain, 1.0);
    float c2 = lay(clamp(d2, 0.0, 1.0), pixel - skew, grain, 2.0);

    vec3 paper = u.colourA.rgb;
    vec3 ink1 = u.colourB.rgb;
    vec3 ink2 = u.colourC.rgb;
    if (fromPicture) {
        float m = max(max(second.r, second.g), max(second.b, 0.05));
        ink2 = clamp(mix(vec3(l2), second, 1.6) / max(m, 0.4), 0.0, 1.0);
    }
    // Paper grain shows through a little everywhere.
    float tooth = (hash(floor(pixel)) - 0.5) * 0.05 * grain;

    vec3 colour;
    if (luma(paper) >= 0.4) {
        // Inks on light paper overprint like real ink: each darkens what lies under it.
        colour = paper * mix(vec3(1.0), ink1, c1) * mix(vec3(1.0), ink2, c2);
    } else {
        // On dark paper the inks glow over it, as light-coloured inks on black stock do.
        vec3 layered = mix(paper, ink2, c2);
        colour = 1.0 - (1.0 - layered) * (1.0 - ink1 * c1 * 0.85);
    }
    fragColor = vec4(clamp(colour + tooth, 0.0, 1.0), 1.0);
}
