// Lays the picture over (texture 1) on the picture under (texture 0) with one of the nine blend modes,
// by an amount and inside a region. Both pictures are premultiplied RGBA; so is the result.
//
// params: x the amount 0…1 (0 gives the picture under, 1 the full blend); y the blend index (normal 0,
// screen 1, multiply 2, overlay 3, add 4, lighten 5, darken 6, difference 7, softLight 8); z the region
// (all 0, lights 1, shadows 2, center 3, grown 4); w the spread 0…1. point: the card's point, (0, 0)
// the top-left of the stage. extra: x the card's `made` (read by the grown cards' composites), y 1 when
// texture 2 is a matte.
//
// Blending follows W3C Compositing and Blending Level 1 on colours without their alpha: with Cb the
// colour under and Cs the colour over,
//   normal     B = Cs
//   multiply   B = Cb × Cs
//   screen     B = Cb + Cs − Cb × Cs
//   overlay    B = hardLight(Cs, Cb): Cb ≤ 0.5 → Cs × 2Cb, else screen(Cs, 2Cb − 1)
//   darken     B = min(Cb, Cs)         lighten  B = max(Cb, Cs)
//   difference B = |Cb − Cs|
//   softLight  Cs ≤ 0.5 → Cb − (1 − 2Cs) × Cb × (1 − Cb), else Cb + (2Cs − 1) × (D(Cb) − Cb), where
//              D(Cb) = ((16Cb − 12)Cb + 4)Cb for Cb ≤ 0.25, else √Cb
//   add        B = min(Cb + Cs, 1) (the compositing spec's plus-lighter)
// then Cs' = (1 − αb) × Cs + αb × B, and source-over by the picture over's alpha αs:
//   co = αs × Cs' + (1 − αs) × cb,  αo = αs + αb × (1 − αs)
// so the picture over counts only where it is opaque (grown cards are transparent outside their shapes).
//
// The region mask m (0…1), with s the spread, Y = 0.2126 R + 0.7152 G + 0.0722 B the Rec. 709 luma of
// the picture under (its colour without alpha) and ramp(a, b, x) = t × t × (3 − 2t), t = clamp((x − a) /
// (b − a), 0, 1):
//   all      m = 1
//   lights   m = ramp(e − 0.1, e + 0.1, Y) with e = 1 − s   (bright parts; more of them as s grows)
//   shadows  m = 1 − ramp(e − 0.1, e + 0.1, Y) with e = s   (dark parts; more of them as s grows)
//   center   m = 1 − ramp(0.8 r, r, d), r = 0.05 + 0.7 s, where d is the distance of the pixel from the
//            point in stage heights (x scaled by width ÷ height)
//   grown    m = 1 (the matte says where)
// When extra y is 1, m is further multiplied by texture 2's alpha. The result is
//   mix(under, blended, amount × m).
// The variant "normal" is the same for the normal blend, the region all and no matte, whatever y, z and
// extra y say.
uniform sampler2D texture1;
uniform sampler2D texture2;

float ramp(float a, float b, float x) {
    float t = clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

vec3 straight(vec4 c) { return c.a > 0.0 ? clamp(c.rgb / c.a, 0.0, 1.0) : vec3(0.0); }

vec3 screenOf(vec3 b, vec3 s) { return b + s - b * s; }

vec3 softLightD(vec3 b) {
    vec3 low = ((16.0 * b - 12.0) * b + 4.0) * b;
    return mix(sqrt(b), low, vec3(lessThanEqual(b, vec3(0.25))));
}

vec3 blendOf(int mode, vec3 b, vec3 s) {
    if (mode == 1) return screenOf(b, s);
    if (mode == 2) return b * s;
    if (mode == 3) {
        vec3 low = s * (2.0 * b);
        vec3 high = screenOf(s, 2.0 * b - 1.0);
        return mix(high, low, vec3(lessThanEqual(b, vec3(0.5))));
    }
    if (mode == 4) return min(b + s, vec3(1.0));
    if (mode == 5) return max(b, s);
    if (mode == 6) return min(b, s);
    if (mode == 7) return abs(b - s);
    if (mode == 8) {
        vec3 low = b - (1.0 - 2.0 * s) * b * (1.0 - b);
        vec3 high = b + (2.0 * s - 1.0) * (softLightD(b) - b);
        return mix(high, low, vec3(lessThanEqual(s, vec3(0.5))));
    }
    return s;
}

float regionMask(int region, vec4 under) {
    float s = clamp(u.params.w, 0.0, 1.0);
    if (region == 1 || region == 2) {
        vec3 c = straight(under);
        float y = dot(c, vec3(0.2126, 0.7152, 0.0722));
        if (region == 1) {
            float e = 1.0 - s;
            return ramp(e - 0.1, e + 0.1, y);
        }
        return 1.0 - ramp(s - 0.1, s + 0.1, y);
    }
    if (region == 3) {
        float aspect = u.size.y > 0.0 ? u.size.x / u.size.y : 1.0;
        vec2 p = vec2(u.point.x, 1.0 - u.point.y);
        float d = length((vUv - p) * vec2(aspect, 1.0));
        float r = 0.05 + 0.7 * s;
        return 1.0 - ramp(0.8 * r, r, d);
    }
    return 1.0;
}

void main() {
    vec4 under = texture(texture0, vUv);
    vec4 over = texture(texture1, vUv);
#if defined(VARIANT_NORMAL)
    // The normal blend over the whole stage without a matte, the common case: the other modes and
    // regions drop out of the program, as a software renderer would otherwise work out every one.
    const int mode = 0;
    const int region = 0;
#else
    int mode = int(u.params.y + 0.5);
    int region = int(u.params.z + 0.5);
#endif

    vec3 cb = straight(under);
    vec3 cs = straight(over);
    vec3 mixed = (1.0 - under.a) * cs + under.a * clamp(blendOf(mode, cb, cs), 0.0, 1.0);
    vec4 blended = vec4(over.a * mixed + (1.0 - over.a) * under.rgb, over.a + under.a * (1.0 - over.a));

    float m = regionMask(region, under);
#if !defined(VARIANT_NORMAL)
    if (u.extra.y > 0.5) m *= texture(texture2, vUv).a;
#endif
    fragColor = mix(under, blended, clamp(u.params.x, 0.0, 1.0) * m);
}
