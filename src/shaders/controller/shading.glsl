// Reading the studio and the material model: paint and plastic, and anodised aluminium.
uniform sampler2D prefT;  // the prefiltered studio, roughness 0…1 over levels 0…5

vec3 toLinear(vec3 c) { return pow(max(c, 0.0), vec3(2.2)); }

// The studio reflected about N toward V: the live map for glass (negative roughness), else the bake.
vec3 prefiltered(vec3 N, vec3 V, float roughness) {
    vec3 R = reflect(-V, N);
    if (roughness < 0.0) return env(R, roughness);
    return textureLod(prefT, dirUV(R), clamp(roughness, 0.0, 1.0) * 5.0).rgb;
}

// The light falling on a surface facing N: the studio's coarsest useful level, turned as env turns it.
vec3 irradiance(vec3 N) {
    vec2 uv = vec2(0.5 + atan(N.x, -N.z) / kTau - 0.065, acos(clamp(N.y, -1.0, 1.0)) / kPi);
    vec3 c = textureLod(envT, uv, 9.0).rgb;
    return 0.5 * c + 0.04;
}

// The analytic fit of the pre-integrated environment reflectance.
float envBRDF(float f0, float roughness, float nv) {
    const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
    const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
    vec4 r = roughness * c0 + c1;
    float a004 = min(r.x * r.x, exp2(-9.28 * nv)) * r.x + r.y;
    vec2 ab = vec2(-1.04, 1.04) * a004 + r.zw;
    return f0 * ab.x + ab.y;
}

// The dye of anodised aluminium seen at nv: light, nearly grey colours are clear anodising; the dye is a
// little over half the swatch's strength and deepens slightly at a glance.
vec3 anodisedTint(vec3 albedo, float nv) {
    float mx = maxChannel(albedo);
    float mn = minChannel(albedo);
    float clearCoat = sstep(0.35, 0.5, mx) * (1.0 - sstep(0.06, 0.15, (mx - mn) / max(mx, 0.0001)));
    vec3 dye = mix(saturate(albedo / max(mx, 0.0001) * min(1.0, 0.55 * mx) / 0.88), vec3(1.0), clearCoat);
    float mu = sqrt(1.0 - (1.0 - nv * nv) / 2.56);
    return pow(max(dye, vec3(0.0001)), vec3(1.0 / mu));
}

// Aluminium's reflectance 0.88 with the energy a rough metal bounces within itself given back.
float metalReflectance(float abA, float abB) {
    return (0.88 * abA + abB) * (1.0 + 0.88 * (1.0 / max(abA + abB, 0.05) - 1.0));
}

vec3 shade(vec3 base, vec3 N, vec3 V, float roughness, float metal, float spec, float ao) {
    vec3 albedo = toLinear(base);
    float nv = max(dot(N, V), 0.001);
    float abB = envBRDF(0.0, roughness, nv);
    float abA = envBRDF(1.0, roughness, nv) - abB;
    vec3 pre = prefiltered(N, V, roughness);
    float sp = 0.6 + 0.4 * spec / 0.5;
    vec3 diel = albedo * irradiance(N) * 0.9 + pre * (0.04 * abA + abB) * sp;
    vec3 metalLobe = pre * metalReflectance(abA, abB) * anodisedTint(albedo, nv) * sp;
    float fc = envBRDF(0.05, roughness, nv);
    vec3 anod = metalLobe * (1.0 - fc) + pre * fc;
    return mix(diel, anod, metal) * ao;
}
