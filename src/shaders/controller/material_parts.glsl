// The material steps of the parts a user plays and reads: the face's printing, pads and keys with their
// names, dot pictures and light, knobs, piano keys, screens with the mark they light, and faders. They
// run after the case's steps (material_case) and before the common lighting.

// The pixel's place on a pad or key top, -1…1 across its half extents.
vec2 topPlace() { return q / max(u.rect.zw, vec2(0.5)); }

// A pad's or key's top: its printed name, its job's dot picture and its light.
void padOrKeyTop() {
    bool own = u.ink.w > 0.5;
    float picture = 0.0;
    bool lifted = false;
    if (u.extra.z > 0.5) {  // a printed name or picture, premultiplied
        vec4 t = texture(tex, oUv);
        base = mix(base, t.rgb, t.a);
        metal *= 1.0 - t.a;
        rough = mix(rough, 0.5, t.a);
    }
    // The dot's edge is worked out for every pixel, before any pixel asks whether it has a dot.
    float cols = floor(u.params.y);
    float rows = floor(u.params.z);
    float span = cols >= 12.0 ? 12.0 : max(cols, rows) + 2.0;
    float k = own ? (m == 5 ? 0.55 : 0.3) : 0.52;
    float pitch = max(min(u.rect.z, u.rect.w) * 2.0 * k / max(span, 1.0), 0.0001);
    vec2 g = vec2(q.x + cols * pitch / 2.0, -q.y + rows * pitch / 2.0) / pitch;
    float d = length(fract(g) - 0.5) * pitch - 0.36 * pitch;
    float aa = max(length(fwidth(g)) * pitch * 0.7, 0.0001);
    float disc = saturate(0.5 - d / aa);
    if (u.params.y > 0.5) {
        int col = int(floor(g.x));
        int row = int(floor(g.y));
        bool inside = col >= 0 && float(col) < cols && row >= 0 && float(row) < rows && row < 12;
        float dotOn = inside && glyphBit(row, col) ? disc : 0.0;
        if (u.params.x < -0.5) dotOn *= 0.3;  // the pad's scene is empty
        picture = dotOn;
        vec3 ink = own ? u.ink.rgb : (length(base - hue) < 0.3 ? vec3(0.97) : hue);
        vec3 litInk = u.glyph.w > 0.5 ? u.glyph.rgb : hue;
        if (m == 5) {
            float on = saturate(lit / 0.35);
            if (own) {  // holes with an LED behind
                vec3 led = mix(0.55 * ledColour(u.led.rgb, 0.0), ledColour(u.led.rgb, 1.0), on);
                base = mix(base, led, dotOn);
                metal *= 1.0 - dotOn;
                rough = mix(rough, 0.6, dotOn);
                glow += toLinear(led) * dotOn * (0.3 + 0.7 * on);
            } else {
                base = mix(base, mix(ink, litInk, on), 0.95 * dotOn);
                metal *= 1.0 - 0.95 * dotOn;
                glow += litInk * dotOn * on * (u.glyph.w > 1.5 ? 0.9 : 0.3);
            }
        } else if (own) {
            float on = saturate(lit / 0.42);
            base = mix(base, mix(ink, litInk, on), 0.92 * dotOn);
            glow += 1.4 * hue * lit * (1.0 - dotOn);
            if (u.glyph.w > 1.5) glow += 0.6 * litInk * dotOn * on;
        } else {
            base = mix(base, ink, 0.85 * dotOn * (1.0 - lit));
            glow += 0.18 * hue * dotOn * (1.0 - lit);
            glow += mix(1.4 * hue * lit, vec3(1.6) * lit, dotOn);
        }
        lifted = true;
    }
    if (!lifted && !own) glow += 1.2 * hue * lit;
    if (m == 3 && lifted) {
        float take = u.sheen.w > 0.0 ? saturate(lit / 0.42) * 0.85 : 0.6 * lit;
        base = mix(base, hue, take * (own ? 1.0 - picture : 1.0));
    }
    // Picked while the song plays: the job's colour fills across from the left.
    float across = q.x / max(u.rect.z, 0.5) * 0.5 + 0.5;
    float acrossWidth = max(fwidth(across), 0.0001);
    if (u.params.x > 0.001) {
        float filled = saturate((u.params.x - across) / acrossWidth + 0.5);
        base = mix(base, hue, 0.5 * filled);
        glow += 0.3 * hue * filled;
    }
}

// A knob's pointer: value 0 to the lower left, 1 to the lower right, clockwise through the top.
void knobPointer() {
    bool own = u.ink.w > 0.5;
    float angle = (135.0 + 270.0 * u.params.x) * kDeg;
    vec2 dir = vec2(cos(angle), -sin(angle));
    float r = u.rect.z;
    float t = own ? clamp(dot(q, dir), r * 0.5, r * 0.84) : clamp(dot(q, dir), r * 0.28, r * 0.72);
    float w = own ? max(0.32, 0.04 * r) : max(0.45, 0.07 * r);
    float d = length(q - t * dir) - w;
    float fw = max(fwidth(d), 0.0001);
    float line = saturate(0.5 - d / fw);
    if (own) {  // a slot cut through the cap, an LED under it
        float sel = saturate(u.room.y);
        vec3 led = ledColour(u.led.rgb, sel);
        float wall = saturate(0.5 - (d - 0.22) / fw) * (1.0 - line);
        base = mix(base, 0.35 * base, wall);
        base = mix(base, led, line);
        metal = mix(metal, 0.0, line);
        rough = mix(rough, 0.6, line);
        glow += toLinear(led) * (line * (0.55 + 0.9 * sel) + 0.1 * exp(-max(d, 0.0) / 0.6) * (0.3 + sel));
    } else {  // printed in black or white, whichever shows
        float light = dot(base, vec3(0.3, 0.59, 0.11));
        base = mix(base, light > 0.5 ? vec3(0.08) : vec3(0.92), line);
    }
    glow += 0.3 * hue * lit;
}

// A screen: a faint grid of its pixels, its own image, and the mark it lights while powering on or off.
void screen() {
    vec2 g = abs(fract(q / 0.9) - 0.5);
    base = vec3(max(g.x, g.y) <= 0.36 ? 0.03 : 0.012);
    rough = 0.7;
    spec = 0.2;
    metal = 0.0;
    bool powering = u.glyph.w > 0.5;
    // Worked out for every pixel, with no test of where the pixel is first.
    float row = floor(saturate(oUv.y) * 5.999);
    float readout = powering ? (row + 0.5 <= 6.0 * u.glyph.z ? 1.0 : 0.0) : 1.0;
    float pt = max(u.rect.w * 2.0 * 0.6 / 7.0, 0.0001);
    float aa = max(length(fwidth(q)), 0.0001);
    vec2 cr = clamp(roundHalf(vec2(q.x, -q.y) / pt + 3.0), 0.0, 6.0);
    float d = distance(q, vec2((cr.x - 3.0) * pt, -(cr.y - 3.0) * pt));
    int cell = int(cr.y) * 7 + int(cr.x);
    int k = markLargeIndex(cell);
    int order = cell == kMarkLiveCell ? 15 : (k >= 8 ? k - 8 : (k >= 3 ? k + 4 : (k >= 0 ? k + 12 : -1)));
    float idx = float(order);
    float on = order >= 0 && idx + 0.5 <= u.glyph.y && u.params.x <= idx + 0.5 ? 1.0 : 0.0;
    float ring = max(abs(cr.x - 3.0), abs(cr.y - 3.0));
    float flare = ring == 0.0 ? u.params.z : 0.0;
    float small = saturate(0.5 - (d - 0.1 * pt * (1.0 + 1.8 * flare)) / aa) * mix(0.3, 1.4, flare) * (1.0 - on) *
                  (ring + 0.5 <= u.params.y ? 1.0 : 0.0);
    float large = saturate(0.5 - (d - 0.31 * pt) / aa) * on;
    vec3 mark = (toLinear(vec3(0.92)) * small + toLinear(cell == kMarkLiveCell ? u.emit.rgb : vec3(0.92)) * large) *
                u.glyph.x;
    if (!powering) mark = vec3(0.0);
    if (u.extra.z > 0.5 || powering) {
        vec3 shown = u.extra.z > 0.5 ? toLinear(texture(tex, oUv).rgb) : vec3(0.0);
        glow += 2.6 * mix(mark, shown, readout);
        base = mix(base, vec3(0.01), powering ? u.glyph.x : 1.0);
    }
}

// The playing parts' steps, in their order.
void playingParts() {
    if (m == 3 || m == 5) {  // pillowed tops, so the softboxes roll across them
        vec2 o = topPlace();
        bool isRound = u.params.w >= min(u.rect.z, u.rect.w) - 0.05;
        float r = isRound ? length(o) : max(abs(o.x), abs(o.y));
        float dome = max(u.sheen.z, 0.0);
        float fall = dome > 0.1 ? 1.0 - smoothstep(0.85, 1.0, r) : 1.0 - smoothstep(0.6, 1.0, r);
        N = normalize(N + fall * (u.model * vec4(dome * o, 0.0, 0.0)).xyz);
    }
    if (m == 1) {  // the face's printing; the own controller's names are paint in its ink
        vec4 t = texture(tex, oUv);
        base = t.rgb;
        if (u.ink.w > 0.5) {
            float printed = 1.0 - t.a;
            base = mix(t.rgb / max(t.a, 0.001), u.ink.rgb, printed);
            metal = mix(metal, 0.0, printed);
            rough = mix(rough, 0.55, printed);
        }
    }
    if (m == 3 && u.ink.w > 0.5) {  // the own pads are dished for a fingertip
        vec2 o = topPlace();
        float rr = max(abs(o.x), abs(o.y));
        N = normalize(N + (1.0 - smoothstep(0.7, 0.95, rr)) * (u.model * vec4(-0.1 * o, 0.0, 0.0)).xyz);
    }
    if (m == 3 || m == 5) padOrKeyTop();
    if ((m == 2 || m == 3) && u.sheen.w > 0.0) {  // pads lit softly from behind, brightest in the middle
        float inner = 1.0 - smoothstep(0.45, 1.05, 0.82 * length(topPlace()));
        glow += toLinear(base) * u.sheen.w * (m == 2 ? 0.3 : mix(0.62, 1.12, inner)) * (1.0 - lit);
    }
    if ((m == 2 || m == 4) && !(m == 4 && u.ink.w > 0.5)) {  // a pad's or key's side
        base *= 0.78;
        glow += 0.5 * hue * lit;
    }
    if (m == 6) {  // a knob's knurled skirt, blended to its average where finer than a pixel
        float a = atan(q.y, q.x) * max(36.0, floor(6.3 * u.rect.z));
        float resolved = 1.0 - smoothstep(0.8, 2.0, fwidth(a));
        ao *= mix(0.91, 0.82 + 0.18 * (0.5 + 0.5 * cos(a)), resolved);
        base *= 0.85;
    }
    if (m == 7 && u.ink.w > 0.5) {  // the own knob cap, turned on a lathe
        float rr = length(q);
        vec2 dir = rr > 0.001 ? q / rr : vec2(0.0);
        float px = max(fwidth(rr), 0.0001);
        float ring = 0.5 * sin(22.0 * rr) * (1.0 - smoothstep(0.7, 1.6, 22.0 * px)) +
                     0.25 * sin(57.0 * rr) * (1.0 - smoothstep(0.7, 1.6, 57.0 * px));
        tiltNormal(0.05 * ring * dir);
        rough = mix(rough, 0.22, 0.6);
    }
    if (m == 7) knobPointer();
    if (m == 8) {
        rough = 0.28;
        spec = 0.6;
    }
    if (m == 9) {
        rough = 0.22;
        spec = 0.8;
    }
    if (m == 10 && u.params.w > 0.0 && sdBox(q, u.rect.zw, u.params.w) > 0.0) cutAway = true;
    if (m == 24) {  // the print round a screen, under its glass
        if (sdBox(q, u.rect.zw, u.params.w) > 0.0) cutAway = true;
        rough = 0.7;
        spec = 0.2;
        metal = 0.0;
    }
    if (m == 10) screen();
    if (m == 11) ao *= 0.35;
    if (m == 12) {  // a line across a fader cap in the job's colour
        float fw = max(fwidth(q.y), 0.0001);
        float l = abs(q.x) <= u.rect.z - 1.0 ? saturate(0.5 - (abs(q.y) - 0.5) / fw) : 0.0;
        base = mix(base, hue, 0.8 * l);
        glow += hue * l * (0.35 + lit);
    }
}
