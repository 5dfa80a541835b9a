// Flow Warp: the picture runs like liquid, pushed along a slowly turning field of noise.
// params: x Amount (how far the picture is pushed), y Scale (the size of the swirls, large at 0,
// small at 1), z Speed (reaches the shader through phase, which grows by Speed × 0.6 + 0.02 a second),
// w Detail (1…6 layers of ever finer eddies).
// The flow field is smooth, so the renderer works it out on a smaller target first: the variant "field"
// writes the push (before Amount) as red and green across whatever target it draws, and the variant
// "warp" reads it from texture1 instead of working it out per pixel.
// A card that only samples the picture here and there (the halftone's tones) can read it through "warp"
// instead (THROUGH, below), so that the flowing picture is never drawn whole.
uniform sampler2D texture1;

vec2 hash2(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.xx + p3.yz) * p3.zy) * 2.0 - 1.0;
}

// Gradient noise, −1…1.
float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = p - i;
    vec2 w = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    float a = dot(hash2(i), f);
    float b = dot(hash2(i + vec2(1.0, 0.0)), f - vec2(1.0, 0.0));
    float c = dot(hash2(i + vec2(0.0, 1.0)), f - vec2(0.0, 1.0));
    float d = dot(hash2(i + vec2(1.0, 1.0)), f - vec2(1.0, 1.0));
    return mix(mix(a, b, w.x), mix(c, d, w.x), w.y) * 1.6;
}

float fbm(vec2 p, int octaves, float t) {
    float v = 0.0;
    float amp = 0.5;
    float norm = 0.0;
    for (int i = 0; i < 6; ++i) {
        if (i >= octaves) break;
        v += amp * noise(p + vec2(t * 0.7, -t * 0.4) * float(i + 1) * 0.5);
        norm += amp;
        p = mat2(1.6, 1.2, -1.2, 1.6) * p;
        amp *= 0.5;
    }
    return v / max(norm, 1e-4);
}

// The push at `uv` (0…1 across the stage), before Amount.
vec2 flowAt(vec2 uv) {
    float scale = mix(0.8, 6.0, clamp(u.params.y, 0.0, 1.0));
    int octaves = int(floor(1.0 + 5.0 * clamp(u.params.w, 0.0, 1.0)));
    float t = u.phase * 2.0;
    float aspect = u.size.x / max(u.size.y, 1.0);

    vec2 p = uv * vec2(aspect, 1.0) * scale;
    // Domain-warped noise: the field bends itself, so the flow curls instead of wobbling.
    vec2 q = vec2(fbm(p + vec2(0.0, 0.0), octaves, t), fbm(p + vec2(5.2, 1.3), octaves, t));
    return vec2(fbm(p + 1.3 * q + vec2(1.7, 9.2), octaves, t), fbm(p + 1.3 * q + vec2(8.3, 2.8), octaves, t));
}

// The picture at `at` pushed by `flow` (before Amount), mirrored back in at the edges.
vec4 pushedPicture(vec2 at, vec2 flow) {
    float amount = clamp(u.params.x, 0.0, 1.0);
    float aspect = u.size.x / max(u.size.y, 1.0);
    vec2 uv = at + flow * amount * 0.1 / vec2(aspect, 1.0);
    uv = 1.0 - abs(1.0 - mod(uv, 2.0));
    return texture(texture0, uv);
}

#if defined(THROUGH) && defined(VARIANT_WARP)
// The flowing picture's pixel `pixel` (clamped to the picture) as "warp" draws it and the frame target
// keeps it.
vec4 flowingPixel(vec2 pixel) {
    vec2 centre = (clamp(pixel, vec2(0.0), u.size - 1.0) + 0.5) / u.size;
    return round(pushedPicture(centre, texture(texture1, centre).rg) * 255.0) / 255.0;
}

// Read through by the card after it (stage/pipeline_cache.h, "reader<fx_flow+warp"): the flowing picture
// at any point the reader asks for, as a linear read of the flowing picture drawn whole would give it:
// the four pixels around the point, each as "warp" draws it.
vec4 throughPicture(vec2 at) {
    vec2 p = at * u.size - 0.5;
    vec2 low = floor(p);
    vec2 f = p - low;
    return mix(mix(flowingPixel(low), flowingPixel(low + vec2(1.0, 0.0)), f.x),
               mix(flowingPixel(low + vec2(0.0, 1.0)), flowingPixel(low + vec2(1.0, 1.0)), f.x), f.y);
}
#endif

#if defined(VARIANT_FIELD)
void main() { fragColor = vec4(flowAt(vUv), 0.0, 1.0); }
#elif defined(VARIANT_WARP)
void main() { fragColor = pushedPicture(vUv, texture(texture1, vUv).rg); }
#else
void main() { fragColor = pushedPicture(vUv, flowAt(vUv)); }
#endif
