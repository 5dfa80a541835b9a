// The aura source: a slowly drifting field of soft colour around one hue, opaque.
// params: x the hue (0…1, a fraction of a full turn), y the scale (0…1: how large the colour clouds are;
// 0 gives many small clouds, 1 a few that fill the stage). time: the engine clock in seconds; levels:
// low, mid, high, hit (the low swells the light, the mid moves the neighbouring hues in, the hit
// brightens briefly). colourA: the stage colour, the darkest the field gets. Runs over aura_vertex, which
// works out the clouds once per vertex.
// The clouds' centres (stage heights), colours and the reciprocals of their radii squared, from
// aura_vertex.
flat in vec2 vCentre[6];
flat in vec3 vColour[6];
flat in float vReach[6];

vec3 hueColour(float h, float saturation, float value) {
    vec3 k = clamp(abs(fract(h + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
    return value * mix(vec3(1.0), k, saturation);
}

// A cloud: a soft bump around its centre, exp(−d²) of the distance d in radii (`reach` is 1 ÷ radius²).
float cloud(vec2 p, vec2 centre, float reach) {
    vec2 d = p - centre;
    return exp(-dot(d, d) * reach);
}

void main() {
    float aspect = u.size.y > 0.0 ? u.size.x / u.size.y : 1.0;
    vec2 p = vec2(vUv.x * aspect, vUv.y);
    float hit = u.levels.w;

    vec3 colour = vec3(0.0);
    float weight = 0.0;
    for (int i = 0; i < 6; ++i) {
        float w = cloud(p, vCentre[i], vReach[i]);
        colour += w * vColour[i];
        weight += w;
    }
    vec3 field = colour / max(weight, 1e-3);
    float glow = clamp(weight, 0.0, 1.0);
    vec3 base = mix(u.colourA.rgb, hueColour(u.params.x, 0.7, 0.16), 0.85);
    vec3 c = mix(base, field, glow) * (1.0 + 0.25 * hit);
    fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
