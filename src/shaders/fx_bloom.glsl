// Glow: a glow round the brightest parts.
// params: x Amount (how strongly the glow is added), y Radius (2…48 px), z Threshold (how bright a
// part must be to glow), w Tint (the glow warms toward amber, as film halation does).

const int TAPS = 40;
const float GOLDEN = 2.39996323;

vec3 bright(vec3 c, float threshold) {
    // Brightness as the eye weighs it, leaning a little on the strongest channel so pure colours
    // glow too, but a saturated blue sky does not.
    float l = 0.65 * dot(c, vec3(0.2126, 0.7152, 0.0722)) + 0.35 * max(max(c.r, c.g), c.b);
    // A soft knee, so the glow gathers in rather than switching on.
    float knee = 0.12;
    float soft = clamp(l - threshold + knee, 0.0, 2.0 * knee);
    soft = soft * soft / (4.0 * knee);
    float w = max(soft, l - threshold) / max(l, 1e-4);
    return c * w;
}

void main() {
    vec4 picture = texture(texture0, vUv);
    float amount = clamp(u.params.x, 0.0, 1.0);
    float radius = 2.0 + 46.0 * clamp(u.params.y, 0.0, 1.0);
    float threshold = mix(0.05, 0.95, clamp(u.params.z, 0.0, 1.0));
    float tint = clamp(u.params.w, 0.0, 1.0);

    // A spiral of taps over the disc, weighted by a bell, so one pass makes a smooth glow.
    vec3 glow = bright(picture.rgb, threshold);
    // Each pixel turns the spiral by its own amount, so a wide glow dithers instead of banding.
    float turn = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453) * 6.2831853;
    float total = 1.0;
    for (int i = 1; i < TAPS; ++i) {
        float fi = float(i);
        float rr = sqrt(fi / float(TAPS));
        float a = fi * GOLDEN + turn;
        vec2 off = vec2(cos(a), sin(a)) * rr * radius / u.size;
        float w = exp(-3.0 * rr * rr);
        glow += bright(texture(texture0, vUv + off).rgb, threshold) * w;
        total += w;
    }
    glow /= total;
    float gl = dot(glow, vec3(0.2126, 0.7152, 0.0722));
    glow = mix(glow, gl * vec3(1.45, 0.75, 0.35), tint);

    vec3 colour = clamp(picture.rgb + glow * amount * 3.0, 0.0, 1.0);
    float alpha = max(picture.a, max(colour.r, max(colour.g, colour.b)));
    fragColor = vec4(colour, alpha);
}
