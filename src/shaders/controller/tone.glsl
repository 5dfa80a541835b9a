// Colour out: the Khronos PBR Neutral curve, then the display's 1/2.2 power. Colours stay as they are up
// to near white and are rolled off above it.
vec3 neutral(vec3 c) {
    float x = minChannel(c);
    float offset = x < 0.08 ? x - 6.25 * x * x : 0.04;
    c -= offset;
    float peak = maxChannel(c);
    if (peak < 0.76) return c;
    float newPeak = 1.0 - 0.24 * 0.24 / (peak + 0.24 - 0.76);
    c *= newPeak / peak;
    float g = 1.0 - 1.0 / (0.15 * (peak - newPeak) + 1.0);
    return mix(c, vec3(newPeak), g);
}

vec3 toDisplay(vec3 c) { return pow(saturate(neutral(c)), vec3(1.0 / 2.2)); }
