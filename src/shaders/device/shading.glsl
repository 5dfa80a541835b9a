// Lighting a surface from the studio: the prefiltered reflection, a blurred irradiance, the analytic
// environment BRDF, the display curve, and shade() for paint, plastic and anodised aluminium.
vec3 toLinear(vec3 c) { return pow(max(c, 0.0), vec3(2.2)); }

vec3 display(vec3 c) {
    vec3 x = 0.92 * max(c, 0.0);
    x = clamp(x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
    return pow(x, vec3(1.0 / 2.2));
}

vec3 prefiltered(vec3 N, vec3 V, float rough) {
    vec3 R = reflect(-V, N);
    return textureLod(prefT, dirUV(R), clamp(rough, 0.0, 1.0) * 5.0).rgb;
}

// The light a painted or moulded surface takes in. It is read from the baked studio at its roughest level,
// which holds the softbox and the front panel that env() lays over the studio picture: the picture alone
// is a dim room with small lights, and a painted face lit by it alone came out a grey 0.7 of its own colour
// while the metal finishes, which see the panels in their reflections, kept theirs. The level is set so
// that a painted face seen straight on shows its own colour (the Paper plate reads the Paper swatch within a
// few steps), as the flat mini window and the swatches show the device.
const float kDiffuseLight = 2.5;

vec3 irradiance(vec3 N) { return textureLod(prefT, dirUV(N), 5.0).rgb * kDiffuseLight; }

float envBRDF(float f0, float rough, float nv) {
    vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
    vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
    vec4 r = rough * c0 + c1;
    float a004 = min(r.x * r.x, exp2(-9.28 * nv)) * r.x + r.y;
    vec2 ab = vec2(-1.04, 1.04) * a004 + r.zw;
    return f0 * ab.x + ab.y;
}

vec3 shade(vec3 base, vec3 N, vec3 V, float rough, float metal, float spec, float ao) {
    vec3 albedo = toLinear(base);
    float nv = max(dot(N, V), 0.001);
    float B0 = envBRDF(0.0, rough, nv);
    float A0 = envBRDF(1.0, rough, nv) - B0;
    vec3 pre = prefiltered(N, V, rough);
    float sp = 0.6 + 0.4 * spec / 0.5;
    vec3 diel = albedo * irradiance(N) * 0.9 + pre * (0.04 * A0 + B0) * sp;
    // Anodised aluminium: bright metal seen through a dye; a light, nearly grey colour is clear.
    float mx = largest(albedo);
    float mn = smallest(albedo);
    float clear = ss(0.35, 0.5, mx) * (1.0 - ss(0.06, 0.15, (mx - mn) / max(mx, 0.0001)));
    vec3 dye = mix(clamp(albedo / max(mx, 0.0001) * min(1.0, 0.55 * mx) / 0.88, 0.0, 1.0), vec3(1.0), clear);
    float mu = sqrt(1.0 - (1.0 - nv * nv) / 2.56);
    vec3 tint = pow(max(dye, vec3(0.0001)), vec3(1.0 / mu));
    vec3 metalLobe = pre * (0.88 * A0 + B0) * (1.0 + 0.88 * (1.0 / max(A0 + B0, 0.05) - 1.0)) * tint * sp;
    float Fc = envBRDF(0.05, rough, nv);
    vec3 anod = metalLobe * (1.0 - Fc) + pre * Fc;
    return mix(diel, anod, metal) * ao;
}
