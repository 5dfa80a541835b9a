// The space source: a scene made from the recent history of the music's spectrum, seen in flight.
// texture0 is the history ring (R32F, 8 bands across, one row per history step), its newest row at
// point x, point y rows in all; the history advances 16 rows per unit of space time (time), so the
// nearest part of the scene is the newest sound and older sound recedes. Lows sit in the middle of the
// scene, highs at its sides.
// params: x the look (field 0: a plain of dots or ridges; terrain 1: rolling ridges; tunnel 2: a tube
// around the eye), y the height (how far the music lifts the surface), z the colour (how much the live
// colour takes over the marks), w the movement (how much the eye sways). extra x: the style (dots 0:
// bright marks in the dark; studio 1: a lit, fogged surface; print 2: ink on paper in halftone).
// colourA: the paper (light) colour; colourB: the live colour; levels: low, mid, high, hit.

const float kRowsPerUnit = 16.0;
const float kNear = 0.05;  // depth of the nearest (newest) row

float band(int b, int row) { return texelFetch(texture0, ivec2(clamp(b, 0, 7), row), 0).r; }

// The history at a fractional band (0…7) and age in rows (0 newest), smoothly interpolated.
float history(float b, float age) {
    int rows = max(int(u.point.y + 0.5), 1);
    int head = int(u.point.x + 0.5);
    b = clamp(b, 0.0, 7.0);
    age = clamp(age, 0.0, float(rows) - 2.0);
    int b0 = int(floor(b));
    int a0 = int(floor(age));
    float fb = b - float(b0), fa = age - float(a0);
    int r0 = ((head - a0) % rows + rows) % rows;
    int r1 = ((head - a0 - 1) % rows + rows) % rows;
    float nearRow = mix(band(b0, r0), band(b0 + 1, r0), fb);
    float farRow = mix(band(b0, r1), band(b0 + 1, r1), fb);
    return clamp(mix(nearRow, farRow, fa), 0.0, 1.0);
}

float ramp(float a, float b, float x) {
    float t = clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// What the eye sees at a surface point given across (x, in scene units) and depth (z, scene units from
// the eye): x = level (0…1), y = dot coverage, z = grid line coverage, w = fog (1 far away).
vec4 surface(float x, float z, float lift) {
    float t = u.time;
    float age = (z - kNear) * kRowsPerUnit - fract(kRowsPerUnit * t);
    float rows = max(u.point.y, 2.0);
    float level = history(abs(x) * 5.0, age);
    // The surface's own coordinates travel with the history: w counts rows since the start of time.
    float w = kRowsPerUnit * t - (z - kNear) * kRowsPerUnit;
    vec2 cell = vec2(x * 6.0, (w + lift * level * 6.0) / 4.0);
    vec2 inCell = fract(cell) - 0.5;
    float radius = 0.08 + 0.32 * level;
    float px = fwidth(cell.x) + fwidth(cell.y);
    float dotCover = 1.0 - ramp(radius - px, radius + px, length(inCell));
    float line = 1.0 - ramp(0.0, 0.04 + px, abs(inCell.y));
    float fog = ramp(rows * 0.55, rows - 2.0, age);
    return vec4(level, dotCover, line, fog);
}

void main() {
    float aspect = u.size.x / max(u.size.y, 1.0);
    vec2 s = vec2((vUv.x - 0.5) * aspect, vUv.y - 0.5);
    int look = int(u.params.x + 0.5);
    int style = int(u.extra.x + 0.5);
    float lift = clamp(u.params.y, 0.0, 1.0);
    float colourMix = clamp(u.params.z, 0.0, 1.0);
    float movement = clamp(u.params.w, 0.0, 1.0);
    float low = u.levels.x, hit = u.levels.w;

    float sway = movement * 0.35 * sin(u.time * 0.45);
    float roll = movement * 0.08 * sin(u.time * 0.31 + 1.0);
    s = mat2(cos(roll), -sin(roll), sin(roll), cos(roll)) * s;

    vec4 surf = vec4(0.0, 0.0, 0.0, 1.0);
    float sky = 0.0;  // 1 where the eye sees no surface
    if (look == 2) {
        // Tunnel: distance from the centre is nearness; the angle picks the band.
        vec2 c = s - vec2(sway * 0.2, 0.0);
        float r = max(length(c), 1e-3);
        float z = 0.22 / r;
        float angle = atan(c.y, c.x) / 3.14159265;  // -1…1
        vec4 f = surface(angle * 1.4 + 0.0001, z, lift);
        surf = f;
        sky = 0.0;
    } else {
        float horizon = 0.12 + (look == 1 ? 0.06 : 0.0);
        float eye = 0.3 + 0.25 * lift;
        float below = horizon - s.y;
        if (below <= 0.0) {
            sky = 1.0;
        } else {
            float z = eye * 0.7 / below;
            float x = s.x * z / 0.7 + sway;
            surf = surface(x, z, look == 1 ? lift * 2.0 : lift);
            if (look == 1) {
                // Terrain: ridges rather than dots, and the ground rolls with the low end.
                surf.y = surf.z;
                surf.x = clamp(surf.x * (0.8 + 0.4 * low), 0.0, 1.0);
            }
        }
    }

    vec3 paper = u.colourA.rgb;
    vec3 live = u.colourB.rgb;
    vec3 markColour = mix(paper, live, colourMix);
    float level = surf.x, dotCover = surf.y, lineCover = surf.z, fog = max(surf.w, sky);
    vec3 c;
    if (style == 1) {
        // Studio: a lit surface fading into a soft backdrop.
        vec3 backdrop = mix(paper * 0.08, live * 0.25, 0.5 + 0.5 * vUv.y) * (1.0 + 0.3 * low);
        vec3 lit = markColour * (0.12 + 0.88 * level) + live * 0.15 * lineCover;
        c = mix(lit, backdrop, fog);
    } else if (style == 2) {
        // Print: ink on paper, the level set as a halftone screen in stage pixels.
        vec2 px = gl_FragCoord.xy * mat2(0.966, -0.259, 0.259, 0.966) / 7.0;
        float tone = (level * 0.85 + lineCover * 0.35) * (1.0 - fog);
        float dotR = sqrt(clamp(tone, 0.0, 1.0)) * 0.62;
        float ink = 1.0 - ramp(dotR - 0.08, dotR + 0.08, length(fract(px) - 0.5));
        vec3 inkColour = mix(vec3(0.12), live * 0.8, colourMix);
        c = mix(paper, inkColour, ink);
    } else {
        // Dots: bright marks in the dark.
        vec3 dark = paper * 0.04;
        float mark = dotCover * (0.35 + 0.65 * level) * (1.0 - fog);
        c = mix(dark, markColour * (1.0 + 0.3 * hit), clamp(mark, 0.0, 1.0));
    }
    fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
