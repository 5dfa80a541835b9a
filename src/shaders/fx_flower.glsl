// Flower: a flower in 3D that snaps open and shut with the song, tumbling on its stem, drawn over the
// picture at the card's point.
// params: x Open (the petals' opening, from a shut bud to wide open; the music moves it), y Swell
// (how much the flower swells on the lows), z Size, w Colour (from the theme's light colour at 0 to its
// live colour at 1). extra.x the card's movement (how much it tumbles, sways and shakes on hits),
// extra.y the Style (Dots, Studio, Print). time is the card's own motion time; colourA the theme's
// light colour, colourB its live colour.

const float PI = 3.14159265358979;
const int PETALS = 7;
const int STEPS = 72;

int optionIndex(int n, float t) {
    return int(clamp(floor(float(n - 1) * t + 0.5), 0.0, float(n - 1)));
}

mat3 rotateX(float a) { return mat3(1.0, 0.0, 0.0, 0.0, cos(a), sin(a), 0.0, -sin(a), cos(a)); }
mat3 rotateY(float a) { return mat3(cos(a), 0.0, -sin(a), 0.0, 1.0, 0.0, sin(a), 0.0, cos(a)); }
mat3 rotateZ(float a) { return mat3(cos(a), sin(a), 0.0, -sin(a), cos(a), 0.0, 0.0, 0.0, 1.0); }

float gOpen;      // petal elevation from the stem's axis, radians
float gPuff;      // extra petal thickness from the swell
mat3 gTurn;       // world → flower
float gAlong;     // where along its petal the last petal hit lies, 0…1
float gPetal;     // which petal
// Each ring's petal direction and its normal in the petal's plane (sin, cos of the lift and its turn),
// the same for every step of every ray.
vec2 gDir;
vec2 gNrm;
vec2 gInnerDir;
vec2 gInnerNrm;

// cos and sin of each petal's sector angle k × 2π / PETALS for k = −3…4 (the outer ring, at index
// k + 3) and (k + 0.5) × 2π / PETALS for k = −4…3 (the inner ring, at index k + 4): a sector's own
// angle without a cos and a sin on every step.
const float OUTER_COS[8] = float[8](-0.9009689, -0.2225209, 0.6234898, 1.0, 0.6234898, -0.2225209, -0.9009689, -0.9009689);
const float OUTER_SIN[8] = float[8](-0.4338837, -0.9749279, -0.7818315, 0.0, 0.7818315, 0.9749279, 0.4338837, -0.4338837);
const float INNER_COS[8] = float[8](-1.0, -0.6234898, 0.2225209, 0.9009689, 0.9009689, 0.2225209, -0.6234898, -1.0);
const float INNER_SIN[8] = float[8](0.0, -0.7818315, -0.9749279, -0.4338837, 0.4338837, 0.9749279, 0.7818315, 0.0);

float ellipsoid(vec3 p, vec3 r) {
    float k0 = length(p / r);
    float k1 = length(p / (r * r));
    return k0 * (k0 - 1.0) / max(k1, 1e-5);
}

// One petal lying along the x axis of its sector, raised from the stem's axis (y) toward `dir` (sin and
// cos of the lift), `nrm` its normal (cos, −sin).
float petal(vec3 q, vec2 dir, vec2 nrm, float len, float width, out float along) {
    float a = dot(q.xy, dir);
    float n = dot(q.xy, nrm);
    along = clamp(a / len, 0.0, 1.0);
    // The petal cups: its middle dips and its sides curl up.
    n += 0.22 * len * along * (1.0 - along) - 0.9 * q.z * q.z / len;
    float taper = 0.3 + 0.7 * sin(PI * clamp(along * 0.92 + 0.08, 0.0, 1.0));
    vec3 e = vec3(a - 0.5 * len, n, q.z / taper);
    return ellipsoid(e, vec3(0.5 * len, 0.03 + gPuff, 0.5 * width)) * 0.8;
}

// Signed distance to the flower (x) and what was hit (y: 0 petal, 1 heart, 2 stem).
vec2 flower(vec3 p) {
    vec3 q = gTurn * p;
    float sector = 2.0 * PI / float(PETALS);
    float angle = atan(q.z, q.x);

    float best = 1e9;
    float id = 0.0;
    // Outer ring.
    // With a the angle from the sector's own angle s: r cos a = x cos s + z sin s, r sin a = z cos s − x sin s.
    float k = floor((angle + 0.5 * sector) / sector);
    int i = clamp(int(k) + 3, 0, 7);
    float c = OUTER_COS[i], sn = OUTER_SIN[i];
    float along;
    float d = petal(vec3(q.x * c + q.z * sn - 0.07, q.y, q.z * c - q.x * sn), gDir, gNrm, 1.0, 0.55, along);
    best = d;
    gAlong = along;
    gPetal = k;
    // Inner ring, between the outer petals, smaller and less open.
    float k2 = floor(angle / sector);
    int i2 = clamp(int(k2) + 4, 0, 7);
    float c2 = INNER_COS[i2], sn2 = INNER_SIN[i2];
    float along2;
    float d2 = petal(vec3(q.x * c2 + q.z * sn2 - 0.05, q.y + 0.02, q.z * c2 - q.x * sn2), gInnerDir, gInnerNrm,
                     0.72, 0.46, along2);
    if (d2 < best) {
        best = d2;
        gAlong = along2;
        gPetal = k2 + 0.5;
    }
    // The heart.
    float heart = length(q - vec3(0.0, 0.05, 0.0)) - 0.13 - gPuff * 0.5;
    if (heart < best) {
        best = heart;
        id = 1.0;
    }
    // The stem, bending a little as it falls away.
    vec3 s = q - vec3(0.12 * (q.y * q.y) * 0.3, 0.0, 0.0);
    float h = clamp(-s.y, 0.0, 3.0);
    float stem = length(s - vec3(0.0, -h, 0.0)) - 0.045;
    if (stem < best) {
        best = stem;
        id = 2.0;
    }
    return vec2(best, id);
}

vec3 normalAt(vec3 p) {
    vec2 e = vec2(0.002, -0.002);
    return normalize(e.xyy * flower(p + e.xyy).x + e.yyx * flower(p + e.yyx).x + e.yxy * flower(p + e.yxy).x +
                     e.xxx * flower(p + e.xxx).x);
}

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

void main() {
    vec4 picture = texture(texture0, vUv);
    float open = clamp(u.params.x, 0.0, 1.0);
    float swell = clamp(u.params.y, 0.0, 1.0);
    float sizeParam = clamp(u.params.z, 0.0, 1.0);
    float colourParam = clamp(u.params.w, 0.0, 1.0);
    float movement = clamp(u.extra.x, 0.0, 1.0);
    int style = optionIndex(3, u.extra.y);
    float t = u.time;

    // Snap: the opening follows Open through a steep ease, so it flicks between shut and open.
    float snap = open * open * (3.0 - 2.0 * open);
    gOpen = mix(0.32, 1.85, snap);
    gDir = vec2(sin(gOpen), cos(gOpen));
    gNrm = vec2(gDir.y, -gDir.x);
    gInnerDir = vec2(sin(gOpen * 0.72), cos(gOpen * 0.72));
    gInnerNrm = vec2(gInnerDir.y, -gInnerDir.x);
    float low = clamp(u.levels.x, 0.0, 1.0);
    float pump = 1.0 + swell * 0.35 * low;
    gPuff = swell * 0.025 * low;

    // Tumbling: a slow turn about its own stem, a nod and a sway, and a shake on each hit.
    float hitShake = clamp(u.levels.w, 0.0, 1.0) * movement;
    float spin = t * (0.25 + 0.6 * movement);
    float nod = 0.95 + movement * (0.45 * sin(t * 0.61) + 0.12 * sin(t * 1.7)) + 0.15 * hitShake * sin(t * 31.0);
    float sway = movement * 0.5 * sin(t * 0.83 + 1.3) + 0.12 * hitShake * sin(t * 27.0);
    gTurn = rotateY(-spin) * rotateX(-nod) * rotateZ(-sway);

    float aspect = u.size.x / max(u.size.y, 1.0);
    float scale = mix(0.12, 0.62, sizeParam) * pump;
    vec2 centre = vec2(u.point.x, 1.0 - u.point.y);
    vec2 p2 = (vUv - centre) * vec2(aspect, 1.0) / scale;
    vec3 ro = vec3(0.0, 0.0, 5.0);
    vec3 rd = normalize(vec3(p2, -5.0));

    float dist = 0.0;
    float closest = 1e9;
    bool hit = false;
    vec2 h = vec2(0.0);
    for (int i = 0; i < STEPS; ++i) {
        vec3 p = ro + rd * dist;
        h = flower(p);
        closest = min(closest, h.x);
        if (h.x < 0.0015) {
            hit = true;
            break;
        }
        dist += h.x;
        if (dist > 9.0) break;
    }
    float pixel = 1.0 / (u.size.y * scale);  // one stage pixel in flower units

    vec3 light = vec3(1.0);
    vec3 deep = u.colourB.rgb;
    vec3 tip = mix(u.colourA.rgb, u.colourB.rgb, colourParam);
    vec3 base = mix(u.colourB.rgb * 0.7, u.colourB.rgb, colourParam);
    vec3 heartColour = mix(vec3(0.95, 0.72, 0.18), u.colourA.rgb * vec3(1.0, 0.85, 0.3), 0.3);
    vec3 stemColour = vec3(0.22, 0.45, 0.2);

    vec3 colour = picture.rgb;
    if (hit) {
        vec3 p = ro + rd * dist;
        float along = gAlong;
        float petalIndex = gPetal;
        vec3 n = normalAt(p);
        if (dot(n, rd) > 0.0) n = -n;  // petals are thin: light the side we see
        vec3 albedo;
        if (h.y < 0.5) {
            float vein = 0.06 * sin(petalIndex * 2.3);
            albedo = mix(base, tip, smoothstep(0.05, 0.85, along)) * (1.0 + vein);
        } else if (h.y < 1.5) {
            albedo = heartColour;
        } else {
            albedo = stemColour;
        }
        vec3 toLight = normalize(vec3(-0.45, 0.55, 0.75));
        float diffuse = max(dot(n, toLight), 0.0);
        float back = max(dot(-n, toLight), 0.0) * 0.35;  // light through the petal
        float rim = pow(1.0 - max(dot(n, -rd), 0.0), 2.5);
        float shade = 0.42 + 0.7 * diffuse + back;

        if (style == 1) {
            // Studio: soft light, a sheen and a rim, like a product shot.
            vec3 halfway = normalize(toLight - rd);
            float spec = pow(max(dot(n, halfway), 0.0), 40.0) * 0.35;
            colour = albedo * shade + vec3(spec) + rim * 0.25 * mix(vec3(1.0), u.colourA.rgb, 0.5);
        } else if (style == 0) {
            // Dots: the shaded flower printed as round dots, bigger where brighter, over a dark ground.
            float tone = clamp(luma(albedo * shade) * 1.2, 0.0, 1.0);
            float cell = max(5.0, u.size.y / 110.0);
            vec2 pix = vUv * u.size;
            vec2 f = mod(pix, cell) - 0.5 * cell;
            float radius = sqrt(tone) * 0.62 * cell;
            float dotCover = clamp(radius - length(f) + 0.5, 0.0, 1.0);
            colour = mix(albedo * 0.12, albedo * (0.7 + 0.5 * shade), dotCover);
        } else {
            // Print: flat inks in three tones with a dark keyline.
            float tone = shade > 0.75 ? 1.0 : (shade > 0.45 ? 0.72 : 0.45);
            colour = albedo * tone;
            float edge = 1.0 - max(dot(n, -rd), 0.0);
            if (edge > 0.82) colour = vec3(0.06);
        }
        fragColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
        return;
    }
    // Missed: the picture, with a soft shadow round the flower (and a keyline for Print).
    float near = closest / max(pixel, 1e-5);
    float alpha = picture.a;
    if (style == 2) {
        float line = clamp(2.5 - near, 0.0, 1.0);
        colour = mix(colour, vec3(0.06), line);
        alpha = max(alpha, line);
    } else {
        float shadow = exp(-closest * 22.0) * 0.35;
        colour *= 1.0 - shadow;
    }
    fragColor = vec4(clamp(colour, 0.0, 1.0), alpha);
}
