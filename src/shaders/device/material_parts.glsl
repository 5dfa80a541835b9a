// The device's other pieces: the screens lit from within and their cover glass (both return early), the
// moulded keys, the galvanized screws and the volume crown with its scoop.

vec4 screenPixel() {
    vec2 px = (vUv - 0.5) * u.accent.xy * 2.0;
    float sd = rbox(px, u.accent.xy, 9.0);
    float cover = inside(sd, fwidth(sd));
    vec2 innerSize = u.accent.xy - 4.0;
    float sdi = rbox(px, innerSize, 5.0);
    float within = inside(sdi, fwidth(sdi));
    // The live stage is drawn by GL, its first row at the bottom.
    vec2 q = px / (2.0 * innerSize) + 0.5;
    vec4 live = texture(tex, vec2(q.x, 1.0 - q.y));
    vec4 still = texture(tex, vUv);
    if (cover <= 0.0) discard;
    float gain = 1.6;
    vec3 picture = still.rgb;
    if (u.accent.z > 0.0) {
        gain = 1.0;
        picture = live.rgb * within;
    }
    vec3 c = toLinear(picture) * gain * mix(0.55, 1.0, ss(0.0, 7.0, -sd));
    return vec4(display(c), cover);
}

vec4 glassPixel(vec3 N, vec3 V) {
    vec2 px = (vUv - 0.5) * u.accent.xy * 2.0;
    float sd = rbox(px, u.accent.xy, 9.0);
    float cover = inside(sd, fwidth(sd));
    if (cover <= 0.0) discard;
    float rim = max(-sd, 0.0);
    vec3 Ng = N;
    if (rim < 0.9) {
        // The polished edge rolls over its last 0.9 points: a fine bright line round each screen.
        float gx = rbox(px + vec2(0.3, 0.0), u.accent.xy, 9.0) - rbox(px - vec2(0.3, 0.0), u.accent.xy, 9.0);
        float gy = rbox(px + vec2(0.0, 0.3), u.accent.xy, 9.0) - rbox(px - vec2(0.0, 0.3), u.accent.xy, 9.0);
        vec2 away = normalize(vec2(gx, -gy) + 1e-5);
        float bend = 1.0 - rim / 0.9;
        Ng = normalize(modelAxes() * normalize(vec3(away * bend * bend * 1.6, 1.0)));
    }
    float nv = max(dot(Ng, V), 0.0);
    float F = 0.04 + 0.96 * pow(1.0 - nv, 5.0);
    vec3 R = reflect(-V, Ng);
    vec3 e = env(R, 0.0);
    float bright = ss(1.2, 7.0, largest(e));
    vec3 coat = mix(vec3(0.42, 0.40, 0.78), vec3(1.0, 0.99, 0.97), bright);
    vec3 reflection = e * F * coat * mix(0.22, 1.0, bright);
    if (R.z > 0.05) {
        vec3 hit = vWorld + R * ((900.0 - vWorld.z) / R.z);
        vec2 q = hit.xy - vec2(-230.0, 300.0);
        float c = cos(0.49), s = sin(0.49);
        q = vec2(c * q.x - s * q.y, s * q.x + c * q.y) / 330.0;
        float edge = ss(1.0, 0.9, abs(q.x)) * ss(1.0, 0.9, abs(q.y));
        float fall = 0.25 + 0.75 * ss(0.35, 0.98, q.x);
        reflection += vec3(1.0, 0.99, 0.97) * edge * fall * F * 1.5;
    }
    vec3 R2 = reflect(-V, normalize(Ng + vec3(0.0, 0.012, 0.0)));
    reflection += env(R2, 0.0) * 0.010 * mix(0.3, 1.0, bright);
    vec3 d = display(reflection);
    float a = clamp(largest(d), 0.0, 0.96);
    float border = 1.0 - ss(2.2, 3.4, rim);
    a = max(a, 0.97 * border);
    return vec4(d / max(a, 0.001), a * cover);
}

void key(inout Frag f, int m) {
    vec3 n = texture(pnT, vLocal.xy / 22.0 + vec2(0.03 * vLocal.z, 0.0)).xyz * 2.0 - 1.0;
    f.N = normalize(f.N + modelAxes() * vec3(n.x, -n.y, 0.0) * 0.45);
    float plasticRough = texture(prT, vLocal.xy / 22.0).r * 0.75 + 0.2;
    f.metal = 0.0;
    f.spec = 0.35;
    if (m == 6) {
        f.rough = plasticRough;
        f.base *= 1.04;
        return;
    }
    vec2 o = (vUv - 0.5) * 2.0;
    float edge = max(abs(o.x), abs(o.y));
    f.N = normalize(f.N + modelAxes() * vec3(0.1 * o.x, -0.1 * o.y, 0.0) * (1.0 - ss(0.55, 1.0, edge)));
    vec4 t = texture(tex, vUv);
    f.base = mix(f.base * 1.04, t.rgb / max(t.a, 0.001), t.a);
    f.rough = mix(plasticRough, 0.45, t.a);
    f.ao *= 0.92 + 0.08 * (1.0 - 0.5 * dot(o, o));
    f.g = 0.0;
}

void galvanized(inout Frag f, vec2 point) {
    vec2 uvg = point / 48.0;
    float lum = texture(gcT, uvg).r;
    f.base *= clamp(mix(1.0, lum / 0.77, 0.85), 0.72, 1.22);
    vec3 n = texture(gnT, uvg).xyz * 2.0 - 1.0;
    f.N = normalize(f.N + modelAxes() * vec3(n.x, -n.y, 0.0) * 0.55);
    f.rough = mix(f.rough, texture(grT, uvg).r * 0.5 + 0.06, 0.75);
}

float hexDistance(vec2 q, float radius) { return max(0.866 * abs(q.x) + 0.5 * abs(q.y), abs(q.y)) - radius; }

void screw(inout Frag f, int m) {
    f.metal = 1.0;
    f.spec = 0.65;
    f.rough = 0.3;
    f.g = 0.0;
    f.base = u.base.rgb;
    if (m == 9) {
        galvanized(f, vLocal.xy + vec2(3.0 * vLocal.z, 0.0));
        f.base *= 0.82;
        f.rough = max(f.rough, 0.4);
        f.ao *= 0.8;
        return;
    }
    vec2 q = vLocal.xy - u.accent.yz;
    float R = u.accent.w;
    float rr = length(q);
    f.N = normalize(modelAxes() * vec3(0.2 * q.x / R, 0.2 * q.y / R, -1.0));
    galvanized(f, vLocal.xy);
    float a = u.accent.x;
    mat2 turn = mat2(cos(a), sin(a), -sin(a), cos(a));
    vec2 qr = turn * q;
    float hexR = 0.32 * R;
    float hd = hexDistance(qr, hexR);
    float socketIn = inside(hd, fwidth(hd));
    vec3 vl = transpose(modelAxes()) * f.V;
    vec2 vt = turn * vl.xy;
    vec2 fq = qr - vt / max(-vl.z, 0.15) * 1.5;
    float fd = hexDistance(fq, hexR);
    float floorSeen = inside(fd, fwidth(fd));
    vec3 socket = mix(0.32 * f.base, 0.06 * f.base, floorSeen);
    f.base = mix(f.base, socket, socketIn);
    f.rough = mix(f.rough, 0.55, socketIn);
    f.ao *= mix(1.0, 0.6, socketIn);
    f.ao *= mix(1.0, 0.8, ss(R - 1.0, R - 0.55, rr));
}

void crown(inout Frag f, int m) {
    vec2 q = vec2(vLocal.y - u.wheel.y, vLocal.z);
    float rr = length(q);
    if (m == 17) {
        float over = vLocal.x - (u.wheel.x - 1.4);
        float bodyZ = over > 0.0 ? u.crownB.z - 1.4 + sqrt(max(1.96 - over * over, 0.0)) : u.crownB.z;
        float edge = bodyZ - abs(vLocal.z);
        float fade = ss(u.wheelOpt.y - 1.5, u.wheelOpt.y - 0.1, rr);
        if (edge < 0.4 && rr > u.wheel.z + 0.05)
            f.N = roundOff(f.N, scoopNormal(rr, q), caseEdgeNormal(vLocal.x, vLocal.z),
                           max(clamp(edge / 0.4, 0.0, 1.0), fade));
        f.ao *= mix(0.45, 1.0, ss(0.0, 0.8, vUv.y));
        return;
    }
    f.metal = 1.0;
    if (m == 14 || m == 16) {
        float angle = atan(q.x, q.y);
        float R = u.wheel.z;
        float pitch = kTau * R / u.wheelOpt.z;
        float s = angle * R;
        float ds = s - round(s / pitch) * pitch;
        float hx = clamp(vLocal.x, u.wheel.x + u.crownA.w, u.wheel.x + u.crownA.x - 0.3 * u.crownA.y);
        float gw = u.crownB.y / 2.0;
        vec2 gq = vec2(ds, vLocal.x - hx);
        float d = length(gq) - gw;
        float see = 1.0 - ss(0.3, 0.6, length(fwidth(vLocal)) / pitch);
        float slot = inside(d, fwidth(d)) * see;
        if (slot > 0.0) {
            vec2 k = clamp(gq / gw, -1.0, 1.0);
            vec3 r3 = vec3(0.0, cos(angle), -sin(angle)) * k.x + vec3(1.0, 0.0, 0.0) * k.y;
            f.N = normalize(f.N - modelAxes() * (1.1 * r3) * slot);
            f.ao *= mix(1.0, 0.45 + 0.3 * (1.0 - dot(k, k)), slot);
            f.rough = mix(f.rough, f.rough + 0.08, slot);
        }
        f.ao *= mix(0.55, 1.0, ss(u.wheel.x - u.crownB.x, u.wheel.x + 1.5, vLocal.x));
    } else {
        float dc = rr - u.crownA.z;
        float cap = inside(dc, fwidth(dc));
        f.rough = mix(f.rough, 0.24, cap);
        f.spec = mix(f.spec, 0.6, cap);
        f.N = normalize(f.N + modelAxes() * vec3(0.0, 0.3 * q.x / u.crownA.z * cap, 0.3 * q.y / u.crownA.z * cap));
        float ring = 1.0 - ss(0.12, 0.3, abs(dc - 0.2));
        f.ao *= mix(1.0, 0.35, ring);
        f.g *= 1.0 - cap;
    }
    if (u.wheelOpt.w > 0.5) f.base *= 0.82;
}
