// The studio: the captured room turned so a softbox falls across the face, with a broad softbox above
// the camera and a diffused panel behind it laid over; and the map coordinates of a direction.
float panel(vec3 r, vec3 c, vec3 tu, vec3 tv, vec2 size, float soft, float fall) {
    float d = dot(r, c);
    if (d <= 0.0) return 0.0;
    vec2 q = vec2(dot(r, tu), dot(r, tv)) / d;
    float ex = ss(size.x + soft, size.x - soft, abs(q.x));
    float ey = ss(size.y + soft, size.y - soft, abs(q.y));
    return ex * ey * mix(1.0, 0.35, fall * (q.y / size.y * 0.5 + 0.5));
}

vec3 env(vec3 r, float rough) {
    float uu = 0.5 + atan(r.x, -r.z) / kTau - 0.065;
    float vv = acos(clamp(r.y, -1.0, 1.0)) / kPi;
    vec3 c = textureLod(envT, vec2(uu, vv), 0.8 + 6.0 * rough).rgb;
    float lights = ss(1.8, 9.0, largest(c));
    vec3 k = normalize(vec3(0.18, 0.6, 0.78));
    vec3 ku = normalize(cross(vec3(0.0, 1.0, 0.0), k));
    vec3 kv = cross(k, ku);
    float box = panel(r, k, ku, kv, vec2(0.9, 0.38), 0.08 + 0.3 * rough, 1.0);
    float front = panel(r, vec3(0.0, 0.12, 0.99), vec3(1.0, 0.0, 0.0), normalize(vec3(0.0, 0.99, -0.12)),
                        vec2(1.4, 0.9), 0.35, 0.6);
    return min(c, vec3(40.0)) * (0.4 * lights + 1.05 * (1.0 - lights)) +
           vec3(1.0, 0.99, 0.97) * (1.8 * box + 0.4 * front);
}

vec2 dirUV(vec3 r) { return vec2(0.5 + atan(r.x, -r.z) / kTau, acos(clamp(r.y, -1.0, 1.0)) / kPi); }

vec3 uvDir(vec2 uv) {
    float theta = uv.y * kPi;
    float phi = (uv.x - 0.5) * kTau;
    return vec3(sin(theta) * sin(phi), cos(theta), -sin(theta) * cos(phi));
}
