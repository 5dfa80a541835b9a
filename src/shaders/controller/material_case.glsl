// The material steps of every visible pixel before the common lighting: the state they share, the
// cut-outs through the case, the overlays drawn blended over it, the case's own surfaces, the scanned
// grain and the sides' shading toward the foot. The material number m is the whole part of base.w.
uniform sampler2D tex;  // the mesh's own texture
uniform sampler2D plN;  // the mesh's surface scans: normal, roughness
uniform sampler2D plR;

in vec3 oWorld;
in vec3 oNormal;
in vec2 oUv;
in vec3 oLocal;

// What the material steps leave for the lighting. A program made for one material has its number
// fixed, so that every other material's steps fold away when it is compiled (a software rasteriser runs
// both sides of a branch, even on a uniform, for every pixel).
#ifdef MATERIAL
const int m = MATERIAL;
#else
int m;
#endif
vec3 base;
float metal;
float rough;
float spec;
float ao;
vec3 glow;
vec3 N;
vec3 V;
vec3 hue;
float lit;
vec2 q;
float pressed;
// Set where a cut-out or a screen's outline removes the pixel. The pixel is discarded only after every
// material step, so that no step's derivatives come from neighbours that stopped early.
bool cutAway = false;

const float kDeg = 0.0174533;
const float kPerRad = 57.29578;

// The state every material step starts from.
void materialSetUp() {
    N = normalize(oNormal);
    V = normalize(u.eye.xyz - oWorld);
    base = u.base.rgb;
    rough = u.extra.x;
    metal = u.extra.y;
    spec = 0.5;
    ao = 1.0;
    glow = vec3(0.0);
    hue = u.emit.rgb;
    lit = u.emit.w;
    q = oLocal.xy - u.rect.xy;
    pressed = 0.0;
}

// Tilts N by a tilt (x, y) given in the mesh's own coordinates.
void tiltNormal(vec2 t) { N = normalize(N + (u.model * vec4(t, 0.0, 0.0)).xyz); }

// Cut-outs: a pixel cut away is discarded (at the end of the stage), so what lies under the face or
// side shows.
void cutOuts() {
    vec2 p = oLocal.xy;
    if (m == 1 && u.dialSpec.x > 0.0) {
        vec2 centres[4] = vec2[4](u.dials0.xy, u.dials0.zw, u.dials1.xy, u.dials1.zw);
        float n = u.dialSpec.z;
        for (int i = 0; i < 4; ++i) {
            vec2 c = centres[i];
            if (c == vec2(0.0)) continue;
            vec2 d2 = p - c;
            float d = length(d2);
            if (d < u.dialSpec.x + 0.5) { cutAway = true; return; }  // the counterbore round the cap
            if (n >= 1.0 && abs(d - u.dialSpec.y) < u.dialSpec.w + 0.1) {
                float t = (atan(d2.x, d2.y) * kPerRad + 135.0) / 270.0;
                float j = clamp(roundHalf(t * (n - 1.0)), 0.0, n - 1.0);
                float angle = (-135.0 + 270.0 * j / max(n - 1.0, 1.0)) * kDeg;
                vec2 centre = c + vec2(sin(angle), cos(angle)) * u.dialSpec.y;
                if (length(p - centre) < u.dialSpec.w) { cutAway = true; return; }
            }
        }
    }
    if (m == 1 && u.cutScreen.z > 0.0) {
        if (sdBox(p - u.cutScreen.xy, u.cutScreen.zw, u.cutSpec.x) < 0.0) { cutAway = true; return; }
        vec2 pitch = vec2(u.padGrid.z, -u.padGrid2.z);
        vec2 g = vec2(pitch.x != 0.0 ? (p.x - u.padGrid.x) / pitch.x : 0.0,
                      pitch.y != 0.0 ? (p.y - u.padGrid.y) / pitch.y : 0.0);
        vec2 cell = clamp(roundHalf(g), vec2(0.0), max(u.padGrid2.xy - 1.0, vec2(0.0)));
        vec2 cc = u.padGrid.xy + cell * pitch;
        if (sdBox(p - cc, vec2(u.padGrid.w), u.cutSpec.y) < 0.0) { cutAway = true; return; }
    }
    if (m == 0 && u.port0.z > 0.0 && abs(p.y - u.cutSpec.z) < 0.6) {
        vec4 ports[3] = vec4[3](u.port0, u.port1, u.port2);
        for (int i = 0; i < 3; ++i) {
            vec4 port = ports[i];  // fully rounded slots
            if (port.z > 0.0 && sdBox(oLocal.xz - port.xy, port.zw, min(port.z, port.w)) < 0.0) {
                cutAway = true;
                return;
            }
        }
    }
    if (m == 0 && u.power.z > 0.0 && p.x > u.cutSpec.w - 0.7) {
        if (sdBox(oLocal.yz - u.power.xy, u.power.zw, u.power.w) < 0.0) { cutAway = true; return; }
    }
    if ((m == 0 || m == 1) && u.hole.z > 0.0) {
        vec2 h = abs(p - u.hole.xy) - u.hole.zw;
        if (max(h.x, h.y) < 0.0 && oLocal.z > -u.room.z) { cutAway = true; return; }
    }
}

// A socket, hole or slot in a side, drawn in the x-z plane (19) or the y-z plane (21).
vec4 sideOpening() {
    vec2 e = (m == 19 ? oLocal.xz : oLocal.yz) - u.rect.xy;
    float d = sdBox(e, u.rect.zw, u.params.w);
    float aa = max(length(fwidth(e)), 0.001);
    float up = e.y / max(u.rect.w, 0.01);
    int style = int(roundHalf(u.sheen.y));
    if (style == 0) {  // a socket: bright edge, darker bezel, the hole
        float hole = saturate(0.5 - (d + 0.9) / aa);
        float edge = saturate(0.5 - d / aa) * saturate(0.5 + (d + 0.28) / aa);
        float bezel = saturate(0.5 - (d + 0.28) / aa) * (1.0 - hole);
        return vec4(vec3(0.01 * hole + 0.225 * edge), max(hole, max(0.3 * bezel, 0.45 * edge)));
    }
    if (style == 1) {  // a countersunk hole
        float hole = saturate(0.5 - (d + 0.65) / aa);
        float t = saturate(-d / 0.65);
        float chamfer = saturate(0.5 - d / aa) * (1.0 - hole);
        float light = 0.35 + 0.35 * saturate(up + 0.5);
        return vec4(vec3(0.01 * hole + 0.5 * light * chamfer * (1.0 - 0.6 * t)), max(hole, 0.5 * chamfer));
    }
    if (style == 2) {
        float inside = saturate(0.5 - d / aa);
        if (base.r + base.g + base.b == 0.0)  // a slot, its far wall lighter at the top
            return vec4(mix(vec3(0.035, 0.028, 0.025), vec3(0.12, 0.1, 0.09), saturate(up * 0.5 + 0.5)) * inside,
                        0.95 * inside);
        // the own controller's groove, milled in its own metal
        float topWall = sstep(0.35, 1.0, up);
        float lip = sstep(-0.45, -1.0, up);
        return vec4((0.36 * base * (1.0 - 0.65 * topWall) + 0.75 * base * lip * (1.0 - topWall)) * inside, inside);
    }
    // USB-C: black with a light line round it
    float inside = saturate(0.5 - (d + 0.3) / aa);
    float line = saturate(0.5 - d / aa) * (1.0 - inside);
    return vec4(vec3(0.008 * inside + 0.22 * line), max(inside, 0.4 * line));
}

// The own controller's ring of holes round a dial, lit up to its value.
vec4 ownDialRing() {
    float n = max(floor(u.params.y), 2.0);
    float ringR = u.rect.z + 2.3;
    float on = u.params.x > 0.0005 ? floor(u.params.x * (n - 1.0) + 0.0001) : -1.0;
    float best = 1e30;
    vec2 nearest = vec2(0.0);
    float bestK = 0.0;
    for (int k = 0; k < int(n) && k < 256; ++k) {
        float angle = (-135.0 + 270.0 * float(k) / (n - 1.0)) * kDeg;
        vec2 centre = vec2(sin(angle), cos(angle)) * ringR;
        float dist = length(q - centre);
        if (dist < best) {
            best = dist;
            nearest = q - centre;
            bestK = float(k);
        }
    }
    float litDot = bestK <= on ? 1.0 : 0.0;
    float current = bestK == on ? 1.0 : 0.0;
    float sel = saturate(u.room.y);
    vec3 led = mix(0.55 * ledColour(u.led.rgb, 0.0), (1.0 + 0.25 * sel) * ledColour(u.led.rgb, 1.0), current);
    const float rad = 0.42;
    float aa = max(fwidth(best), 0.001);
    float hole = saturate(0.5 - (best - rad) / aa);
    float lip = hole * sstep(0.1, rad, best) * saturate(nearest.y / rad * 0.5 + 0.5) * 0.35;
    float dark = 0.02 + 0.08 * lip;
    vec3 c = mix(vec3(dark), 1.1 * led, litDot);
    float spill = litDot * 0.32 * exp(-max(best - rad, 0.0) / 0.55) * (1.0 - hole);
    return vec4(c * hole + led * spill, max(hole, spill));
}

// A knob's LED ring on the case: lit clockwise from the lower left up to the knob's value.
vec4 knobRing() {
    float r = length(q);
    float fw = max(fwidth(r), 0.001);
    float band = saturate((r - (u.rect.z + 1.6)) / fw) * saturate((u.rect.z + 3.0 - r) / fw);
    float t = mod(atan(-q.y, q.x) * kPerRad - 135.0 + 720.0, 360.0);
    bool on = t <= 270.0 * u.params.x;
    float track = t <= 270.0 ? 1.0 : 0.0;
    float a = band * track * mix(0.22, 1.0, on ? 1.0 : 0.0);
    return vec4(hue * a * (on ? 1.15 : 0.6), a);
}

// The overlays: each gives its premultiplied colour and coverage, and the pixel skips the lighting.
bool overlay(out vec4 colour) {
    colour = vec4(0.0);
    if (m == 19 || m == 21) {
        colour = sideOpening();
        return true;
    }
    if (m == 18) {  // under a key: the gap round it, its shadow and a soft halo
        float lift = u.params.x;
        float dg = sdBox(q, u.rect.zw, u.params.w);
        float gap = u.params.y > 0.5 ? (1.0 - smoothstep(-0.1, 1.4, dg)) * step(-0.2, dg) * 0.32
                                     : (1.0 - smoothstep(0.15, 0.75, dg)) * step(-0.2, dg) * 0.8;
        float ds = sdBox(q - vec2(0.0, -0.35 * lift), u.rect.zw + 0.1 * lift, u.params.w + 0.1 * lift);
        float shadow = 0.22 * exp(-max(ds, 0.0) / max(0.7 * lift, 0.6)) * step(0.0, dg);
        float halo = 0.14 * exp(-max(dg, 0.0) / max(1.4 * lift, 1.6)) * step(0.0, dg);
        colour = vec4(vec3(0.0), 1.0 - (1.0 - gap) * (1.0 - shadow) * (1.0 - halo));
        return true;
    }
    if (m == 17) {  // smoked glass over a screen: the softboxes in it and nothing else
        float d = sdBox(q, u.rect.zw, u.params.w);
        float inside = saturate(0.5 - d / max(fwidth(d), 0.0001));
        float nv = max(dot(N, V), 0.001);
        vec3 r = prefiltered(N, V, -0.035) * envBRDF(0.045, 0.035, nv);
        if (u.room.x > 0.0) r += nearLights(oWorld, N, V, 0.05, vec3(0.04), 0.0) * u.room.x * 0.8;
        vec3 c = toDisplay(1.6 * r) * inside;
        float rim = (1.0 - smoothstep(0.0, 0.5, abs(q.y - u.rect.w + 0.25))) * inside * 0.18;
        colour = vec4(c + rim, 0.06 * inside);
        return true;
    }
    if (m == 15) {  // the case's shadow on the paper
        float held = u.params.y;
        float d = sdBox(oLocal.xy + vec2(0.0, 7.0 * held), u.rect.zw, u.extra.w);
        float a = abs(u.eye.w) > 1.5 ? 0.24 * exp(-max(d, 0.0) / (4.5 * (1.0 + 2.2 * held)))
                                : 0.42 * exp(-max(d, 0.0) / (9.0 * (1.0 + 2.2 * held)));
        colour = vec4(vec3(0.0), a * u.params.x * (1.0 - 0.6 * held));
        return true;
    }
    if (m == 14) {  // a lit pad's light on the case round it
        float d = sdBox(q, u.rect.zw, u.params.w);
        float dc = sdBox(oLocal.xy, u.surface.xy, u.surface.z);
        float onCase = saturate(0.5 - dc / max(fwidth(dc), 0.0001));
        float a = lit * 0.55 * exp(-max(d, 0.0) / 3.5) * step(0.0, d) * onCase;
        colour = vec4(hue * a, a);
        return true;
    }
    if (m == 16) {  // the ring round the picked part
        float d = sdBox(q, u.rect.zw + 2.5, u.params.w + 2.5);
        float a = saturate(1.0 - abs(d) / max(1.2 * fwidth(d), 0.35));
        colour = vec4(a, a, a, a);
        return true;
    }
    if (m == 13) {
        colour = u.ink.w > 0.5 ? ownDialRing() : knobRing();
        return true;
    }
    return false;
}

// The back's lettering mask is read from behind: its left edge at +X, its top at +Y.
vec2 backUv(vec2 p) { return (u.hole.xy - p) / max(2.0 * u.hole.xy, vec2(0.0001)); }

float engraved(vec2 p) { return -0.12 * textureLod(tex, backUv(p), 0.6).a; }

// The back plate's height at p: the mark's dots pressed in, then the lettering.
float backHeight(vec2 p) {
    float P = u.rect.z;
    float sc = P / 17.0;
    float h = 0.0;
    vec2 lp = vec2(-(p.x - u.rect.x), p.y - u.rect.y);
    float c = roundHalf(lp.x / P + 3.0);
    float r = roundHalf(-lp.y / P + 3.0);
    if (c >= 0.0 && c <= 6.0 && r >= 0.0 && r <= 6.0 && !(r == 0.0 && c == 6.0)) {
        float d = distance(lp, vec2((c - 3.0) * P, -(r - 3.0) * P)) / sc;
        if (markLargeIndex(int(r) * 7 + int(c)) >= 0)
            h = -0.042 * P * sstep(5.3, 4.4, d);
        else
            h = -0.017 * P * sstep(1.7, 0.6, d);
    }
    return h - 0.017 * P * textureLod(tex, backUv(p), 0.6).a;
}

// The case's own surfaces: speaker holes, engraved logo, perforated steel, the back, screws, the back
// plate and rubber feet.
void caseSurfaces() {
    if (m == 22) {  // a speaker: whole round holes on a square grid, centred in a pill-shaped field
        float pitch = max(u.params.x, 0.6);
        float rh = 0.32 * pitch;
        vec2 g = (q + u.rect.zw) / pitch;
        vec2 counts = floor(2.0 * u.rect.zw / pitch);
        vec2 shift = (2.0 * u.rect.zw - counts * pitch) * 0.5 / pitch;
        vec2 cell = floor(g - shift);
        vec2 centre = (cell + shift + 0.5) * pitch - u.rect.zw;
        float field = sdBox(centre, u.rect.zw - 1.3 * rh, max(u.params.w - 1.3 * rh, 0.0));
        float d = length(q - centre) - rh;
        float aa = max(0.9 * length(fwidth(q)), 0.001);
        float inside = field < 0.0 ? saturate(0.5 - d / aa) : 0.0;
        float rim = field < 0.0 ? saturate(1.0 - abs(d - 0.05) / 0.09) * (1.0 - inside) : 0.0;
        base *= 1.0 - 0.18 * rim;
        base = mix(base, vec3(0.018), inside);
        metal = mix(metal, 0.0, inside);
        rough = mix(rough, 0.95, inside);
        ao *= mix(1.0, 0.3, inside);
    }
    if (m == 23) {  // a logo engraved through the anodising
        vec2 s = vec2(0.06 / max(2.0 * u.rect.z, 0.0001), 0.06 / max(2.0 * u.rect.w, 0.0001));
        const float depth = 0.3;
        float a = textureLod(tex, oUv, 0.4).r;
        float ax = textureLod(tex, oUv + vec2(s.x, 0.0), 0.8).r - textureLod(tex, oUv - vec2(s.x, 0.0), 0.8).r;
        float ay = textureLod(tex, oUv - vec2(0.0, s.y), 0.8).r - textureLod(tex, oUv + vec2(0.0, s.y), 0.8).r;
        vec3 nl = normalize(vec3(ax * depth / 0.12, ay * depth / 0.12, 1.0));
        tiltNormal(nl.xy);
        base = mix(base, vec3(0.84, 0.85, 0.86), a);
        rough = mix(rough, 0.3, a);
        ao *= 1.0 - 0.12 * a;
        base = mix(base, hue, texture(tex, oUv).g);
    }
    if (m == 20) {  // perforated steel, the speaker's cone grey through some holes
        vec2 g = (q + u.rect.zw) / 4.8;
        vec2 cell = floor(g);
        float d = length(fract(g) - 0.5) * 4.8 - 1.4;
        float aa = max(0.8 * length(fwidth(q)), 0.001);
        float hole = saturate(0.5 - d / aa);
        float behind = fract(sin(dot(cell, vec2(12.9898, 78.233))) * 43758.5453) > 0.72 ? 0.16 : 0.025;
        float lip = saturate(1.0 - abs(d - 0.25) / 0.3) * (1.0 - hole);
        vec2 o = normalize(fract(g) - 0.5 + 0.0001);
        tiltNormal(vec2(-0.6 * o.x * lip, 0.6 * o.y * lip));
        base = mix(base, vec3(behind), hole);
        metal = mix(metal, 0.0, hole);
        rough = mix(rough, 0.9, hole);
        ao *= mix(1.0, 0.35, hole);
    }
    if (m == 25) {  // the case's back: lettering pressed in, screw bores
        const float e = 0.12;
        vec2 p = oLocal.xy;
        float h0 = engraved(p);
        float hx = engraved(p + vec2(e, 0.0)) - engraved(p - vec2(e, 0.0));
        float hy = engraved(p + vec2(0.0, e)) - engraved(p - vec2(0.0, e));
        tiltNormal(vec2(hx, hy) / (2.0 * e));
        ao *= 1.0 - 0.3 * clamp(-h0 / 0.12, 0.0, 1.0);
        for (int i = 0; i < 2; ++i) {
            vec2 centre = vec2(u.rect.x, i == 0 ? u.rect.y : -u.rect.y);
            ao *= mix(0.7, 1.0, smoothstep(u.rect.z + 0.05, u.rect.z + 0.4, distance(p, centre)));
        }
    }
    if (m == 26) {  // a galvanized screw, crowned, with a hex socket
        float R = max(u.rect.z, 0.0001);
        float rr = length(q);
        vec2 tiled = oLocal.xy / 9.0;  // the colour scan repeats every 9 mm
        base = 0.62 * textureGrad(tex, fract(tiled), dFdx(tiled), dFdy(tiled)).rgb;
        metal = 1.0;
        spec = 0.65;
        rough = max(rough, 0.46);
        tiltNormal(vec2(-0.2 * q.x / R, -0.2 * q.y / R));
        ao *= mix(0.72, 1.0, sstep(R, R - 0.45, rr));
        float cs = cos(u.rect.w), sn = sin(u.rect.w);
        vec2 aq = abs(vec2(cs * q.x - sn * q.y, sn * q.x + cs * q.y));
        float hd = max(0.866 * aq.x + 0.5 * aq.y, aq.y) - 0.32 * R;
        float inSocket = saturate(0.5 - hd / max(fwidth(hd), 0.0001));
        base = mix(base, 0.12 * base, inSocket);
        ao *= mix(1.0, 0.55, inSocket);
    }
    if (m == 28) {  // the back plate: the mark pressed in, the orange dot printed flush
        float P = max(u.rect.z, 0.0001);
        float e = 0.03 * P;
        vec2 p = oLocal.xy;
        float h0 = backHeight(p);
        float hx = backHeight(p + vec2(e, 0.0)) - backHeight(p - vec2(e, 0.0));
        float hy = backHeight(p + vec2(0.0, e)) - backHeight(p - vec2(0.0, e));
        tiltNormal(vec2(hx, hy) / (2.0 * e));
        pressed = clamp(-h0 / (0.042 * P), 0.0, 1.0);
        ao *= 1.0 - 0.28 * pressed;
        vec2 lp = vec2(-(p.x - u.rect.x), p.y - u.rect.y);
        float dd = length(lp - vec2(3.0 * P)) * 17.0 / P;
        if (dd < 4.7)
            base = vec3(0.9, 0.32, 0.11);
        else if (dd < 4.95)
            base *= 0.85;
        // A pale plate gives a little light of its own, but not in what is pressed into it.
        if (u.sheen.w > 0.0) glow += toLinear(base) * u.sheen.w * 0.55 * (1.0 - 0.85 * pressed);
    }
    if (m == 27) {  // a rubber foot
        metal = 0.0;
        spec = 0.25;
    }
}

// The surface scans, tiled every surface.x mm; the grain fades out where it is finer than a pixel.
void scannedGrain() {
    bool scanned = m <= 7 || m == 22 || m == 23 || m == 25 || m == 26 || m == 27 || m == 28 || m == 51;
    if (!scanned || u.surface.x <= 0.0) return;
    vec3 n0 = normalize(oNormal);
    vec2 sideUv = vec2(oLocal.x + oLocal.y, 1.6 * oLocal.z) / u.surface.x;
    vec2 topUv = oLocal.xy / u.surface.x;
    vec2 sideWidth = fwidth(sideUv);
    vec2 topWidth = fwidth(topUv);
    float curve = length(fwidth(n0));
    bool side = m == 0 || m == 2 || m == 4 || m == 6 || ((m == 27 || m == 28) && abs(n0.z) < 0.5);
    vec2 puv = side ? sideUv : topUv;
    vec3 pn = texture(plN, puv).xyz * 2.0 - 1.0;
    float facing = smoothstep(0.08, 0.45, abs(dot(n0, V)));
    float texels = length(side ? sideWidth : topWidth) * float(textureSize(plN, 0).x);
    float resolved = (1.0 - smoothstep(0.04, 0.2, curve)) * (1.0 - smoothstep(1.5, 4.0, texels));
    float grain = m == 7 ? 0.0 : u.surface.y * (m == 1 ? 0.7 : 1.0) * facing * resolved;
    N = normalize(N + grain * (u.model * vec4(pn.x, -pn.y, 0.0, 0.0)).xyz);
    rough = mix(u.surface.z, u.surface.w, texture(plR, puv).r);
    spec = u.sheen.x;
}

// Sides darker toward the foot, where less of the room reaches them.
void sidesTowardFoot() {
    bool side = m == 0 || m == 2 || m == 4 || m == 6;
    if (!side || (m == 4 && u.ink.w > 0.5)) return;
    ao *= mix(m == 0 ? 0.6 : 0.45, 1.0, smoothstep(0.0, 0.85, oUv.y));
}
