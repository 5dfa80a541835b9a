// The studio: the captured map read by longitude and latitude, with two synthetic light panels over it.
uniform sampler2D envT;  // the studio map

// Direction to map coordinates: the centre column looks along -z, the top row along +y.
vec2 dirUV(vec3 r) { return vec2(0.5 + atan(r.x, -r.z) / kTau, acos(clamp(r.y, -1.0, 1.0)) / kPi); }
vec3 uvDir(vec2 uv) {
    float theta = uv.y * kPi;
    float phi = (uv.x - 0.5) * kTau;
    return vec3(sin(theta) * sin(phi), cos(theta), -sin(theta) * cos(phi));
}

// A soft rectangular light centred on direction c, seen in direction r; with fall 1 it dims to 35 %
// toward its +tv end.
float panel(vec3 r, vec3 c, vec3 tu, vec3 tv, vec2 size, float soft, float fall) {
    float d = dot(r, c);
    if (d <= 0.0) return 0.0;
    vec2 q = vec2(dot(r, tu), dot(r, tv)) / d;
    vec2 e = sstep(size + soft, size - soft, abs(q));
    return e.x * e.y * mix(1.0, 0.35, fall * (q.y / size.y * 0.5 + 0.5));
}

// The studio seen in direction r by a surface of this roughness; a negative roughness is the screens'
// glass. Values above 1 are left for the tone curve.
vec3 env(vec3 r, float roughness) {
    bool glassy = roughness < 0.0;
    float rho = abs(roughness);
    // The capture is turned so that a softbox falls across the model's face.
    vec2 uv = vec2(0.5 + atan(r.x, -r.z) / kTau - 0.065, acos(clamp(r.y, -1.0, 1.0)) / kPi);
    vec3 c = textureLod(envT, uv, 0.8 + 6.0 * rho).rgb;
    float lights = sstep(1.8, 9.0, maxChannel(c));
    // The key panel, a broad softbox above the camera.
    vec3 key = normalize(vec3(0.18, 0.6, 0.78));
    vec3 ku = normalize(cross(vec3(0.0, 1.0, 0.0), key));
    vec3 kv = cross(key, ku);
    float box = panel(r, key, ku, kv, vec2(0.9, 0.38), 0.08 + 0.3 * rho, 1.0);
    // The front panel, a large diffuser behind the camera.
    float front = panel(r, vec3(0.0, 0.12, 0.99), vec3(1.0, 0.0, 0.0), normalize(vec3(0.0, 0.99, -0.12)),
                        vec2(1.4, 0.9), 0.35, 0.6);
    vec3 captured = min(c, vec3(40.0));
    if (glassy)  // the black card round a lens keeps the front panel out
        return captured * (0.4 * lights + 0.25 * (1.0 - lights)) * 0.5 + vec3(1.0, 0.99, 0.97) * box * 0.5;
    return captured * (0.4 * lights + 1.05 * (1.0 - lights)) + vec3(1.0, 0.99, 0.97) * (1.8 * box + 0.4 * front);
}
