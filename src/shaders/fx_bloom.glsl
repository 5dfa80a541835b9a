// Glow: a glow round the brightest parts.
// params: x Amount (how strongly the glow is added), y Radius (2…48 px), z Threshold (how bright a
// part must be to glow), w Tint (the glow warms toward amber, as film halation does).
//
// The glow is a bell-weighted average of the bright parts over a disc of the radius, which one pass
// samples with a spiral of taps. The bell being separable, the renderer spreads it in four passes
// instead, each a variant of this shader: "gather" takes the mean of the bright parts of each extra.y ×
// extra.y block of the picture into a smaller target, "spread" spreads that across (extra.x 0) or up
// (extra.x 1) the smaller target, and "lay" adds the spread glow (texture1) to the picture. params and
// size stay the stage's in every pass.
uniform sampler2D texture1;

const int TAPS = 40;
const float GOLDEN = 2.39996323;
// The sum of the bells of the spiral's taps 1…TAPS − 1: exp(−3 i / TAPS) summed.
const float SPIRAL_WEIGHT = 12.150550;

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

// The bell's weight at `r` pixels from the centre, for a glow of `radius` pixels.
float bell(float r, float radius) { return exp(-3.0 * r * r / (radius * radius)); }

// The glow's colour once gathered, tinted toward amber.
vec3 tinted(vec3 glow, float tint) {
    float gl = dot(glow, vec3(0.2126, 0.7152, 0.0722));
    return mix(glow, gl * vec3(1.45, 0.75, 0.35), tint);
}

vec4 lit(vec4 picture, vec3 glow, float amount) {
    vec3 colour = clamp(picture.rgb + glow * amount * 3.0, 0.0, 1.0);
    float alpha = max(picture.a, max(colour.r, max(colour.g, colour.b)));
    return vec4(colour, alpha);
}

#if defined(VARIANT_GATHER)
// The mean of the bright parts of this texel's block of the picture.
void main() {
    float threshold = mix(0.05, 0.95, clamp(u.params.z, 0.0, 1.0));
    int block = max(int(u.extra.y + 0.5), 1);
    ivec2 last = textureSize(texture0, 0) - 1;
    ivec2 corner = ivec2(gl_FragCoord.xy) * block;
    vec3 sum = vec3(0.0);
    for (int y = 0; y < block; ++y)
        for (int x = 0; x < block; ++x)
            sum += bright(texelFetch(texture0, min(corner + ivec2(x, y), last), 0).rgb, threshold);
    fragColor = vec4(sum / float(block * block), 1.0);
}
#elif defined(VARIANT_SPREAD)
// The bell across (or up) the smaller target, out to the radius.
void main() {
    float block = max(floor(u.extra.y + 0.5), 1.0);
    // The radius is in stage pixels; the frame targets may be smaller than the stage.
    float radius = (2.0 + 46.0 * clamp(u.params.y, 0.0, 1.0)) * float(textureSize(texture0, 0).y) * block /
                   max(u.size.y, 1.0);
    ivec2 direction = u.extra.x > 0.5 ? ivec2(0, 1) : ivec2(1, 0);
    ivec2 last = textureSize(texture0, 0) - 1;
    ivec2 here = ivec2(gl_FragCoord.xy);
    int reach = int(floor(radius / block));
    vec3 sum = texelFetch(texture0, here, 0).rgb;
    float total = 1.0;
    for (int k = 1; k <= reach; ++k) {
        float w = bell(float(k) * block, radius);
        sum += w * (texelFetch(texture0, clamp(here + direction * k, ivec2(0), last), 0).rgb +
                    texelFetch(texture0, clamp(here - direction * k, ivec2(0), last), 0).rgb);
        total += 2.0 * w;
    }
    fragColor = vec4(sum / total, 1.0);
}
#elif defined(VARIANT_LAY)
// The spread glow added to the picture.
void main() {
    vec4 picture = texture(texture0, vUv);
    float threshold = mix(0.05, 0.95, clamp(u.params.z, 0.0, 1.0));
    float block = max(floor(u.extra.y + 0.5), 1.0);
    vec2 at = gl_FragCoord.xy / (block * vec2(textureSize(texture1, 0)));
    // The spiral's centre tap weighs 1 against its other taps' bells, which sum to SPIRAL_WEIGHT: keep
    // that share of the centre.
    vec3 glow = (bright(picture.rgb, threshold) + SPIRAL_WEIGHT * texture(texture1, at).rgb) / (1.0 + SPIRAL_WEIGHT);
    fragColor = lit(picture, tinted(glow, clamp(u.params.w, 0.0, 1.0)), clamp(u.params.x, 0.0, 1.0));
}
#else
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
        float w = bell(rr, 1.0);
        glow += bright(texture(texture0, vUv + off).rgb, threshold) * w;
        total += w;
    }
    glow /= total;
    fragColor = lit(picture, tinted(glow, tint), amount);
}
#endif
