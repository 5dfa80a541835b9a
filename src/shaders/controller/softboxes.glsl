// The three softboxes placed near the model (u.boxes), reflected by a surface.
const vec2 kBoxSize[3] = vec2[3](vec2(650.0, 240.0), vec2(700.0, 22.0), vec2(22.0, 520.0));  // half extents, mm

// One box's reflection at P along the mirror ray R: box = (centre, brightness), look = (facing, fall).
float nearBox(vec3 P, vec3 R, float roughness, vec4 box, vec4 look, vec2 size) {
    if (box.w <= 0.0) return 0.0;
    vec3 n = normalize(look.xyz);
    float rn = dot(R, n);
    if (rn > -0.001) return 0.0;  // the ray must run against the box's facing
    float t = dot(box.xyz - P, n) / rn;
    if (t <= 0.0) return 0.0;
    vec3 e1 = abs(n.y) > 0.95 ? vec3(1.0, 0.0, 0.0) : normalize(cross(vec3(0.0, 1.0, 0.0), n));
    vec3 e2 = cross(n, e1);
    vec3 hit = P + R * t - box.xyz;
    vec2 q = vec2(dot(hit, e1), dot(hit, e2));
    float b = roughness * roughness * t * 1.6 + 6.0;  // never narrower than 6 mm
    vec2 m = sstep(size + b, size - b, abs(q)) * size / (size + 0.5 * b);
    float profile = mix(1.0 - look.w, 1.0, saturate(q.y / size.y * 0.5 + 0.5));
    return box.w * m.x * m.y * profile;
}

// The boxes' light reflected at P: metal through its dye and under its oxide, paint and plastic a
// little white.
vec3 nearLights(vec3 P, vec3 N, vec3 V, float roughness, vec3 base, float metal) {
    vec3 R = reflect(-V, N);
    float nv = max(dot(N, V), 0.001);
    float sum = 0.0;
    for (int k = 0; k < 3; ++k) sum += nearBox(P, R, roughness, u.boxes[2 * k], u.boxes[2 * k + 1], kBoxSize[k]);
    float abB = envBRDF(0.0, roughness, nv);
    float abA = envBRDF(1.0, roughness, nv) - abB;
    vec3 metalF = metalReflectance(abA, abB) * anodisedTint(toLinear(base), nv);
    float fc = envBRDF(0.05, roughness, nv);
    vec3 anodF = metalF * (1.0 - fc) + fc;
    float dielF = 0.04 * abA + abB;
    return sum * mix(vec3(dielF), anodF, metal);
}
