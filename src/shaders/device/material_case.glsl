// The case's materials: the face plate with its openings, collars and grille, the pressed back with its
// counterbores, the empty key socket and the pocket walls, and the scoop cut through the case.

// The grille's holes on a 3-point pitch, only whole ones inside its bounds.
void drillGrille(inout Frag f, vec2 p) {
    vec2 gq = p - u.grille.xy;
    vec2 cell = round(gq / 3.0) * 3.0;
    vec2 o = gq - cell;
    float hd = length(o) - 0.78;
    float hole = inside(hd, fwidth(hd));
    if (abs(cell.x) > u.grille.z - 1.0 || abs(cell.y) > u.grille.w - 1.0) return;
    if (hole <= 0.0 && hd > 0.35) return;
    float lip = (1.0 - hole) * ss(0.35, 0.0, hd) * ss(0.0, -0.8, o.y / 0.78);
    f.base = mix(f.base, 0.07 * f.base, hole) + 0.06 * lip;
    f.ao *= mix(1.0, mix(0.25, 0.6, ss(0.78, -0.78, o.y)), hole);
    f.rough = mix(f.rough, 0.85, hole);
}

float keyPlace(vec2 p, float x) { return rbox(p - vec2(x, u.keys1.y), vec2(14.0), 7.0); }

float nearestCollar(vec2 p) {
    float d = min(keyPlace(p, u.keys0.x), keyPlace(p, u.keys0.y));
    d = min(d, min(keyPlace(p, u.keys0.z), keyPlace(p, u.keys0.w)));
    return min(d, keyPlace(p, u.keys1.x));
}

// How much of the pixel at p the face plate covers: none inside the screens' openings and the empty key
// place's socket, smoothed over a pixel at their edges.
float faceCoverage(vec2 p) {
    float d = min(rbox(p - u.screen0.xy, u.screen0.zw, 9.0), rbox(p - u.screen1.xy, u.screen1.zw, 9.0));
    float dw = fwidth(d);
    float coverage = clamp(0.5 + d / max(dw, 0.0001), 0.0, 1.0);
    float ds = rbox(p - u.keys1.xy, vec2(14.0), 7.0);
    float dsw = fwidth(ds);
    if (u.params.y > 0.5 && u.keys1.z > 0.5)
        coverage = min(coverage, clamp(0.5 + ds / max(dsw, 0.0001), 0.0, 1.0));
    return coverage;
}

void facePlate(inout Frag f, vec2 p) {
    float d = min(rbox(p - u.screen0.xy, u.screen0.zw, 9.0), rbox(p - u.screen1.xy, u.screen1.zw, 9.0));
    f.coverage = faceCoverage(p);
    if (f.coverage <= 0.0) discard;
    if (u.grilleOpt.y > 0.5 && u.grilleOpt.x < 0.5) drillGrille(f, p);
    if (u.keys1.z > 0.5) {
        float collarD = nearestCollar(p);
        vec2 gradient = vec2(nearestCollar(p + vec2(0.25, 0.0)) - nearestCollar(p - vec2(0.25, 0.0)),
                             nearestCollar(p + vec2(0.0, 0.25)) - nearestCollar(p - vec2(0.0, 0.25)));
        if (collarD < 0.3) {
            f.ao *= mix(0.18, 0.5, clamp(collarD / 0.3, 0.0, 1.0));
        } else if (collarD < 1.7) {
            float t = (collarD - 0.3) / 1.4;
            vec2 away = normalize(gradient + 1e-5);
            f.N = normalize(modelAxes() * normalize(vec3(away * (t - 0.5) * 1.5, 1.0)));
            vec3 ring = mix(vec3(u.keys1.w), u.accent.rgb, clamp(u.accent.a, 0.0, 1.0));
            f.base = ring * (0.95 + 0.05 * sin(46.0 * collarD));
            f.metal = 1.0;
            f.rough = 0.17;
            f.spec = 0.9;
            f.g = 0.0;
            f.ao *= mix(1.0, 0.55, ss(0.82, 1.0, t));
        }
    }
    f.ao *= mix(0.15, 1.0, ss(0.1, 0.55, d)) * mix(0.9, 1.0, ss(0.35, 1.5, d));
    if (u.keys1.z > 0.5) {
        f.ao *= mix(0.55, 1.0, ss(0.0, 5.2, keyPlace(p, u.keys0.x)));
        f.ao *= mix(0.55, 1.0, ss(0.0, 5.2, keyPlace(p, u.keys0.y)));
        f.ao *= mix(0.55, 1.0, ss(0.0, 5.2, keyPlace(p, u.keys0.z)));
        f.ao *= mix(0.55, 1.0, ss(0.0, 5.2, keyPlace(p, u.keys0.w)));
        if (u.params.z >= 0.5) f.ao *= mix(0.55, 1.0, ss(0.0, 5.2, keyPlace(p, u.keys1.x)));
    }
}

const int kLargeCells[15] = int[15](18, 19, 20, 30, 31, 32, 33, 34, 42, 43, 44, 45, 46, 47, 48);

// The back's pressed height at p: the mark's dots and the lettering (negative into the metal).
float backHeight(vec2 p) {
    float P = u.dims.w;
    float s = P / 17.0;
    vec2 lp = vec2(-p.x, p.y - u.dims.z);
    float c = round(lp.x / P + 3.0);
    float r = round(-lp.y / P + 3.0);
    float h = 0.0;
    if (c >= 0.0 && c < 7.0 && r >= 0.0 && r < 7.0 && !(r == 0.0 && c == 6.0)) {
        float dist = length(lp - vec2((c - 3.0) * P, -(r - 3.0) * P)) / s;
        int cell = int(r) * 7 + int(c);
        bool large = false;
        for (int i = 0; i < 15; ++i) large = large || kLargeCells[i] == cell;
        h = large ? -0.55 * ss(5.3, 4.4, dist) : -0.22 * ss(1.7, 0.6, dist);
    }
    vec2 uv = vec2((-p.x + u.dims.x) / (2.0 * u.dims.x), (u.dims.y - p.y) / (2.0 * u.dims.y));
    return h - 0.22 * textureLod(tex, uv, 0.6).a;
}

void backPlate(inout Frag f, vec2 p, vec3 micro) {
    float h = backHeight(p);
    float hx = backHeight(p + vec2(0.3, 0.0)) - backHeight(p - vec2(0.3, 0.0));
    float hy = backHeight(p + vec2(0.0, 0.3)) - backHeight(p - vec2(0.0, 0.3));
    f.N = normalize(normalize(modelAxes() * normalize(vec3(-hx / 0.6, -hy / 0.6, -1.0))) + micro);
    float depth = clamp(-h / 0.55, 0.0, 1.0);
    f.rough += 0.12 * depth;
    f.ao *= 1.0 - 0.28 * depth;
    float P = u.dims.w;
    vec2 lp = vec2(-p.x, p.y - u.dims.z);
    float dd = length(lp - vec2(3.0 * P, 3.0 * P)) * 17.0 / P;
    if (dd < 4.7) {
        f.base = u.accent.rgb;
        f.rough = 0.62;
        f.metal = 0.0;
        f.spec = 0.3;
    } else if (dd < 4.95) {
        f.base *= 0.85;
    }
    vec2 corner = vec2(u.dims.x - 21.0, u.dims.y - 21.0);
    float d = length(abs(p) - corner);
    f.coverage = min(f.coverage, clamp(0.5 + (d - 7.9) / max(fwidth(d), 0.0001), 0.0, 1.0));
    f.ao *= mix(0.7, 1.0, ss(7.9, 8.6, d));
    if (f.coverage <= 0.0) discard;
    if (u.grilleOpt.y > 0.5 && u.grilleOpt.x > 0.5) drillGrille(f, p);
}

void socketFloor(inout Frag f) {
    vec2 q = vLocal.xy - u.keys1.xy;
    float innerD = rbox(q, vec2(14.0), 7.0);
    f.ao *= mix(0.62, 1.0, ss(-0.3, -4.5, innerD));
    vec2 cell = round(q / 1.5);
    float cross = (abs(cell.x) < 0.5 && abs(cell.y) <= 3.5) || (abs(cell.y) < 0.5 && abs(cell.x) <= 3.5) ? 1.0 : 0.0;
    float dd = length(q - 1.5 * cell) - 0.48;
    float ink = cross * inside(dd, fwidth(dd));
    f.base = mix(f.base * 0.94, u.accent.rgb, 0.85 * ink);
    f.rough = mix(f.rough, 0.6, ink);
}

// The scoop cut through the case's sides, face and back, each trimmed along the scoop's surface.
void scoopCut(inout Frag f, int m) {
    vec2 q = vec2(vLocal.y - u.wheel.y, vLocal.z);
    float rho = length(q);
    float d = scoopX(rho) + 0.004 - vLocal.x;
    float dw = max(fwidth(d), 0.0001);
    if (rho >= u.wheelOpt.y) return;
    f.coverage = min(f.coverage, clamp(0.5 + d / dw, 0.0, 1.0));
    if (f.coverage <= 0.0) discard;
    if (d < 0.4) {
        vec3 own = m == 0 ? caseEdgeNormal(vLocal.x, vLocal.z) : vec3(0.0, 0.0, sign(vLocal.z));
        float fade = ss(u.wheelOpt.y - 1.5, u.wheelOpt.y - 0.1, rho);
        f.N = roundOff(f.N, own, scoopNormal(rho, q), max(clamp(max(d, 0.0) / 0.4, 0.0, 1.0), fade));
    }
}
