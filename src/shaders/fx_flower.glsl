// Flower: a flower in 3D that snaps open and shut with the song, tumbling on its stem, drawn over the
// picture at the card's point.
// params: x Open (the petals' opening, from a shut bud to wide open; the music moves it), y Swell
// (how much the flower swells on the lows), z Size, w Colour (from the theme's light colour at 0 to its
// live colour at 1). extra.x the card's movement (how much it tumbles, sways and shakes on hits),
// extra.y the Style (Dots, Studio, Print). time is the card's own motion time; colourA the theme's
// light colour, colourB its live colour. Runs over flower_vertex, which works out the turn, the lift,
// the swell and the size once per vertex.
// Variants "+dots", "+studio" and "+print" fix the style, so each carries only its own lighting; without
// one the style follows extra.y.
//
// Most of a ray's march is the same for its neighbours, so the renderer marches it on a smaller target
// first: the variant "+depth" marches one ray through the middle of each block of colourC.z × colourC.z
// pixels of a target of colourC.xy pixels, and stops where the flower comes nearer to the ray than the
// block's rays spread apart there (a cone round it). Up to there no ray of the block can meet the flower,
// so it writes that distance as red (a little short of it), and as green how close the ray came to the
// flower before that (for the soft shadow). The style variants ending in "_cone" read both from texture1:
// a pixel's ray is marched from the block's distance, or not at all when the block's ray never came
// near, and its shadow takes the nearness read smoothly across the blocks. Apart from a few pixels on the
// flower's outline, where a ray grazing an edge may land the other side of it, the picture is the
// one-pass shader's.
//
// A software renderer shades every pixel of a full-screen pass through the march's loop at least once,
// even where no ray of the block marches, so the renderer may draw the "_cone" pass in tiles instead
// (see flower_vertex). The variant "+cover" gives a texel per tile of colourC.w × colourC.w blocks of
// the depth target (texture0 here): red 1 when a ray of the tile may meet the flower, ½ when none does
// but the flower is near enough to shade it, 0 when it is farther. "_tiled" is "_cone" drawn over the
// first tiles; "_near" over the second, where no pixel marches: the picture and the soft shadow (or
// Print's keyline) alone; and "+far" over the rest, the picture as it is. Together they draw what
// "_cone" draws.

const int STEPS = 72;
#if defined(VARIANT_DOTS) || defined(VARIANT_DOTS_CONE) || defined(VARIANT_DOTS_TILED) || defined(VARIANT_DOTS_NEAR)
#define STYLE 0
#elif defined(VARIANT_STUDIO) || defined(VARIANT_STUDIO_CONE) || defined(VARIANT_STUDIO_TILED) || \
    defined(VARIANT_STUDIO_NEAR)
#define STYLE 1
#elif defined(VARIANT_PRINT) || defined(VARIANT_PRINT_CONE) || defined(VARIANT_PRINT_TILED) || \
    defined(VARIANT_PRINT_NEAR)
#define STYLE 2
#endif
#if defined(VARIANT_DOTS_NEAR) || defined(VARIANT_STUDIO_NEAR) || defined(VARIANT_PRINT_NEAR)
#define MISSES 1
#endif
#if defined(VARIANT_DOTS_CONE) || defined(VARIANT_STUDIO_CONE) || defined(VARIANT_PRINT_CONE) || \
    defined(VARIANT_DOTS_TILED) || defined(VARIANT_STUDIO_TILED) || defined(VARIANT_PRINT_TILED) || defined(MISSES)
#define FROM_DEPTH 1
#endif
#if defined(FROM_DEPTH) || defined(VARIANT_DEPTH)
uniform sampler2D texture1;
#endif

int optionIndex(int n, float t) {
    return int(clamp(floor(float(n - 1) * t + 0.5), 0.0, float(n - 1)));
}

// From flower_vertex.
flat in mat3 vTurn;   // world → flower
flat in vec3 vEye;    // the eye in the flower's frame
flat in vec4 vLift;   // sin and cos of the outer ring's lift (xy) and of the inner ring's (zw)
flat in vec2 vShape;  // x the petals' extra thickness from the swell, y the flower's size in stage heights
flat in vec3 vProbe[4];  // the normal's four probe steps (world ±0.002 each way) in the flower's frame
flat in vec3 vOuterInv;  // the outer petals' radii (half length, thickness, half width), reciprocals
flat in vec3 vInnerInv;  // the inner petals' radii, reciprocals

float gPuff;      // extra petal thickness from the swell
float gAlong;     // where along its petal the last petal hit lies, 0…1
float gPetal;     // which petal
// Each ring's petal direction and its normal in the petal's plane (sin, cos of the lift and its turn),
// the same for every step of every ray.
vec2 gDir;
vec2 gNrm;
vec2 gInnerDir;
vec2 gInnerNrm;
// Each ring's petal radii (half its length, its thickness, half its width) as reciprocals and their
// squares, the same for every step.
vec3 gOuterInv;
vec3 gOuterInv2;
vec3 gInnerInv;
vec3 gInnerInv2;

// The petals' sectors without an angle. The flower is the same on both sides of its x axis (a petal's
// distance does not change when its z flips), so a point is folded onto the side z ≥ 0, where its angle
// round the stem runs 0…π, and its sector is the number of sector edges that angle has passed: the
// outer ring's sectors (centred on k × 2π / 7) have edges at π/7, 3π/7, 5π/7, the inner ring's (centred on
// (k + 0.5) × 2π / 7) at 2π/7, 4π/7, 6π/7. The point is past an edge at angle b when it lies on b's
// left: z cos b − x sin b ≥ 0. Below are cos and sin of those edges and of each sector's centre.
const vec2 OUTER_EDGE_1 = vec2(0.9009689, 0.4338837);
const vec2 OUTER_EDGE_2 = vec2(0.2225209, 0.9749279);
const vec2 OUTER_EDGE_3 = vec2(-0.6234898, 0.7818315);
const vec2 INNER_EDGE_1 = vec2(0.6234898, 0.7818315);
const vec2 INNER_EDGE_2 = vec2(-0.2225209, 0.9749279);
const vec2 INNER_EDGE_3 = vec2(-0.9009689, 0.4338837);

// How many of three edges (cos, sin) the folded point xz (z ≥ 0) has passed, 0…3.
float passed(vec2 xz, vec2 e1, vec2 e2, vec2 e3) {
    return step(0.0, xz.y * e1.x - xz.x * e1.y) + step(0.0, xz.y * e2.x - xz.x * e2.y) +
           step(0.0, xz.y * e3.x - xz.x * e3.y);
}

// The sector's centre (cos, sin) for its number n, 0…3.
vec2 centre4(float n, vec2 c0, vec2 c1, vec2 c2, vec2 c3) {
    return n < 0.5 ? c0 : (n < 1.5 ? c1 : (n < 2.5 ? c2 : c3));
}

// An ellipsoid's distance, from its radii's reciprocals and their squares.
float ellipsoid(vec3 p, vec3 inv, vec3 inv2) {
    float k0 = length(p * inv);
    float k1 = length(p * inv2);
    return k0 * (k0 - 1.0) / max(k1, 1e-5);
}

// sin(π x) for x in 0…1: cos(π (x − ½)) by its series in (x − ½)², which for |x − ½| ≤ ½ is exact to
// within 1e-8, far cheaper than a general sine on every step.
float sinPi(float x) {
    float t = x - 0.5;
    float v = t * t;
    return 1.0 + v * (-4.934802200544679 + v * (4.058712126416768 + v * (-1.3352627688545893 +
           v * (0.2353306303588932 + v * (-0.025806891390014 + v * 0.0019295743094039)))));
}

// One petal lying along the x axis of its sector, raised from the stem's axis (y) toward `dir` (sin and
// cos of the lift), `nrm` its normal (cos, −sin). `reach` is the radius of a ball round the petal's middle
// that holds all of it, cupped and swollen.
float petal(vec3 q, vec2 dir, vec2 nrm, float len, float reach, vec3 inv, vec3 inv2, out float along) {
    float a = dot(q.xy, dir);
    float n = dot(q.xy, nrm);
    // The ellipsoid's estimate falls far below the true distance away from the petal (it is thin), which
    // would keep rays passing nearby creeping; the distance to the ball is never more than the true one.
    float ball = length(vec3(a - 0.5 * len, n, q.z)) - reach;
    along = clamp(a / len, 0.0, 1.0);
    // The petal cups: its middle dips and its sides curl up.
    n += 0.22 * len * along * (1.0 - along) - 0.9 * q.z * q.z / len;
    float taper = 0.3 + 0.7 * sinPi(clamp(along * 0.92 + 0.08, 0.0, 1.0));
    vec3 e = vec3(a - 0.5 * len, n, q.z / taper);
    return max(ellipsoid(e, inv, inv2) * 0.8, ball);
}

// Signed distance to the flower (x) and what was hit (y: 0 petal, 1 heart, 2 stem), at q in the
// flower's own frame.
vec2 flower(vec3 q) {
    vec2 xz = vec2(q.x, abs(q.z));
    bool below = q.z < 0.0;

    float best = 1e9;
    float id = 0.0;
    // Outer ring. With a the folded point's angle from its sector's own angle s:
    // r cos a = x cos s + z sin s, r sin a = z cos s − x sin s.
    float n = passed(xz, OUTER_EDGE_1, OUTER_EDGE_2, OUTER_EDGE_3);
    vec2 cs = centre4(n, vec2(1.0, 0.0), vec2(0.6234898, 0.7818315), vec2(-0.2225209, 0.9749279),
                      vec2(-0.9009689, 0.4338837));
    float along;
    float d = petal(vec3(xz.x * cs.x + xz.y * cs.y - 0.07, q.y, xz.y * cs.x - xz.x * cs.y), gDir, gNrm, 1.0,
                    0.62, gOuterInv, gOuterInv2, along);
    best = d;
    gAlong = along;
    gPetal = below ? -n : n;
    // Inner ring, between the outer petals, smaller and less open.
    float n2 = passed(xz, INNER_EDGE_1, INNER_EDGE_2, INNER_EDGE_3);
    vec2 cs2 = centre4(n2, vec2(0.9009689, 0.4338837), vec2(0.2225209, 0.9749279), vec2(-0.6234898, 0.7818315),
                       vec2(-1.0, 0.0));
    float along2;
    float d2 = petal(vec3(xz.x * cs2.x + xz.y * cs2.y - 0.05, q.y + 0.02, xz.y * cs2.x - xz.x * cs2.y), gInnerDir,
                     gInnerNrm, 0.72, 0.48, gInnerInv, gInnerInv2, along2);
    if (d2 < best) {
        best = d2;
        gAlong = along2;
        gPetal = (below ? -n2 - 1.0 : n2) + 0.5;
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

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

// The ray's direction in the flower's frame (qd) and in the world (rd) through the point `uv` of the stage,
// after setting the shape's globals; answers whether the ray passes clear of the flower by more than
// `margin` beyond the clearance (see below). `scale` is the flower's size.
bool setUp(vec2 uv, float margin, out vec3 rd, out vec3 qd) {
    gDir = vLift.xy;
    gNrm = vec2(gDir.y, -gDir.x);
    gInnerDir = vLift.zw;
    gInnerNrm = vec2(gInnerDir.y, -gInnerDir.x);
    gPuff = vShape.x;
    gOuterInv = vOuterInv;
    gOuterInv2 = gOuterInv * gOuterInv;
    gInnerInv = vInnerInv;
    gInnerInv2 = gInnerInv * gInnerInv;

    float aspect = u.size.x / max(u.size.y, 1.0);
    float scale = vShape.y;
    vec2 centre = vec2(u.point.x, 1.0 - u.point.y);
    vec2 p2 = (uv - centre) * vec2(aspect, 1.0) / scale;
    rd = normalize(vec3(p2, -5.0));
    // The march runs in the flower's own frame: from the eye along the turned ray.
    qd = vTurn * rd;

    // Rays that pass well clear of the flower are not marched at all: they hit nothing, and the shadow they
    // would take from it is far below one level of colour. Clear means farther than `CLEAR` from a sphere
    // round the head (every petal's ball lies within 1.2 of the heart) and from a capsule round the stem
    // (its bend stays within 0.09 of the straight line from the heart to its end). They run the loop
    // below no turn at all; a branch round it would still be worked through for their neighbours' sake.
    const float CLEAR = 0.5;
    float along0 = dot(-vEye, qd);
    float headMiss = length(vEye + qd * max(along0, 0.0));
    vec3 stemEnd = vec3(0.324, -3.0, 0.0);
    // The closest points of the ray and the stem's segment.
    vec3 w = vEye;
    float b = dot(qd, stemEnd);
    float c = dot(stemEnd, stemEnd);
    float dd = dot(qd, w);
    float ee = dot(stemEnd, w);
    float den = c - b * b;
    float sc = den > 1e-6 ? clamp((ee - dd * b) / den, 0.0, 1.0) : 0.0;
    float tc = max(b * sc - dd, 0.0);
    sc = clamp((tc * b + ee) / c, 0.0, 1.0);
    float stemMiss = length(w + qd * tc - stemEnd * sc);
    return headMiss > 1.25 + CLEAR + margin && stemMiss > 0.15 + CLEAR + margin;
}

#if defined(VARIANT_COVER)
void main() {
    // The tile's blocks of the depth target and the ring of blocks round them (a pixel's smooth read of
    // the shadow reaches one block over), cut short at the target's edges.
    int blocks = max(int(u.colourC.w + 0.5), 1);
    ivec2 last = textureSize(texture0, 0) - 1;
    ivec2 first = ivec2(gl_FragCoord.xy) * blocks;
    // Farther than this from the flower, a ray's shadow (and Print's keyline) leaves the picture as it
    // is, to the last bit: under 1e-10 of it, and three pixels off.
    float far = max(1.0, 3.0 / max(u.size.y * vShape.y, 1e-3));
    bool marches = false;
    bool near = false;
    for (int y = -1; y <= blocks; ++y) {
        for (int x = -1; x <= blocks; ++x) {
            ivec2 at = first + ivec2(x, y);
            vec4 block = texelFetch(texture0, clamp(at, ivec2(0), last), 0);
            near = near || block.y < far;
            // Neither a block clear of the flower from the start (its closest left at 1e4) nor one whose
            // cone went past it (its distance at the end of the march) has a ray to march.
            bool inside = x >= 0 && y >= 0 && x < blocks && y < blocks;
            marches = marches || (inside && block.x <= 8.98 && block.y < 9999.0);
        }
    }
    fragColor = vec4(marches ? 1.0 : (near ? 0.5 : 0.0), 0.0, 0.0, 1.0);
}
#elif defined(VARIANT_FAR)
void main() {
    vec4 picture = texture(texture0, vUv);
    fragColor = vec4(clamp(picture.rgb, 0.0, 1.0), picture.a);
}
#elif defined(VARIANT_DEPTH)
void main() {
    // The block's middle, in pixels of the target the flower is drawn into.
    float block = max(u.colourC.z, 1.0);
    vec2 target = max(u.colourC.xy, vec2(1.0));
    vec2 middle = min((floor(gl_FragCoord.xy) + 0.5) * block, target);
    // How far apart the block's rays lie on the picture plane (p2 units), at most: corner pixels are
    // (block − 1) ÷ 2 pixels from the middle each way, with a pixel to spare. Rays whose directions are
    // that far apart at 5 units from the eye part by less than 0.4 × that a unit along them.
    float spread = 0.4 * (0.71 * block + 1.0) / (target.y * vShape.y);
    vec3 rd, qd;
    // A ray clear of the flower with the cone's widest spread to spare has only clear neighbours.
    bool clear = setUp(middle / target, 9.0 * spread, rd, qd);
    float dist = 0.0;
    float closest = 1e9;
    int turns = clear ? 0 : STEPS;
    for (int i = 0; i < turns; ++i) {
        float h = flower(vEye + qd * dist).x;
        closest = min(closest, h);
        if (h < 0.0015 + spread * dist) break;
        dist += h;
        if (dist > 9.0) break;
    }
    // Half floats hold 9 to within 0.004: a little short keeps the start before the flower.
    fragColor = vec4(clear ? 0.0 : max(dist - 0.01, 0.0), min(closest, 1e4), 0.0, 1.0);
}
#else
void main() {
    vec4 picture = texture(texture0, vUv);
    float colourParam = clamp(u.params.w, 0.0, 1.0);
#ifdef STYLE
    const int style = STYLE;
#else
    int style = optionIndex(3, u.extra.y);
#endif
    float scale = vShape.y;
    vec3 rd, qd;
#if defined(MISSES)
    rd = vec3(0.0, 0.0, -1.0);
    qd = rd;
    vec4 coarse = vec4(9.0, 0.0, 0.0, 0.0);
#else
    bool clear = setUp(vUv, 0.0, rd, qd);
#if defined(FROM_DEPTH)
    vec4 coarse = texelFetch(texture1, ivec2(gl_FragCoord.xy) / int(max(u.colourC.z, 1.0) + 0.5), 0);
    // A block whose cone never met the flower is missed by all its rays: nothing to march.
    if (coarse.x > 8.98) clear = true;
#endif
    int turns = clear ? 0 : STEPS + 4;
#endif

    // The march, then for a ray that hit, the normal there: the distance a step away along four world
    // directions, weighted by those directions. Both run in one loop, one distance per turn, so that
    // a ray that missed does not wait for its neighbours' normals: the renderer runs the loop for a
    // block of pixels until every one of them is done.
    vec2 e = vec2(0.002, -0.002);
    float dist = 0.0;
    float closest = 1e9;
#if defined(FROM_DEPTH)
    // The march starts where the block's cone met the flower. How close the ray passed before that is
    // what the blocks' middle rays found, read smoothly across the blocks.
    dist = coarse.x;
    closest = texture(texture1, vUv).y;
#endif
    bool hit = false;
    float hitId = 0.0;
    float along = 0.0;
    float petalIndex = 0.0;
    vec3 q = vEye;
    vec3 normalSum = vec3(0.0);
    int marched = 0;
    int probe = 0;  // after a hit: the next of the four normal probes, 1…4
#if !defined(MISSES)
    for (int i = 0; i < turns; ++i) {
        vec3 probeStep = probe == 1 ? e.xyy : (probe == 2 ? e.yyx : (probe == 3 ? e.yxy : e.xxx));
        vec3 probeTurned = probe == 1 ? vProbe[0] : (probe == 2 ? vProbe[1] : (probe == 3 ? vProbe[2] : vProbe[3]));
        vec2 h = flower(hit ? q + probeTurned : vEye + qd * dist);
        if (hit) {
            normalSum += probeStep * h.x;
            if (probe == 4) break;
            ++probe;
            continue;
        }
        closest = min(closest, h.x);
        if (h.x < 0.0015) {
            hit = true;
            hitId = h.y;
            along = gAlong;
            petalIndex = gPetal;
            q = vEye + qd * dist;
            probe = 1;
            continue;
        }
        dist += h.x;
        if (dist > 9.0 || ++marched == STEPS) break;
    }
#endif
    float pixel = 1.0 / (u.size.y * scale);  // one stage pixel in flower units

    vec3 light = vec3(1.0);
    vec3 deep = u.colourB.rgb;
    vec3 tip = mix(u.colourA.rgb, u.colourB.rgb, colourParam);
    vec3 base = mix(u.colourB.rgb * 0.7, u.colourB.rgb, colourParam);
    vec3 heartColour = mix(vec3(0.95, 0.72, 0.18), u.colourA.rgb * vec3(1.0, 0.85, 0.3), 0.3);
    vec3 stemColour = vec3(0.22, 0.45, 0.2);

    vec3 colour = picture.rgb;
    if (hit) {
        vec3 n = normalize(normalSum);
        if (dot(n, rd) > 0.0) n = -n;  // petals are thin: light the side we see
        vec3 albedo;
        if (hitId < 0.5) {
            float vein = 0.06 * sin(petalIndex * 2.3);
            albedo = mix(base, tip, smoothstep(0.05, 0.85, along)) * (1.0 + vein);
        } else if (hitId < 1.5) {
            albedo = heartColour;
        } else {
            albedo = stemColour;
        }
        vec3 toLight = normalize(vec3(-0.45, 0.55, 0.75));
        float diffuse = max(dot(n, toLight), 0.0);
        float back = max(dot(-n, toLight), 0.0) * 0.35;  // light through the petal
        float facing = 1.0 - max(dot(n, -rd), 0.0);
        float rim = facing * facing * sqrt(facing);  // facing to the power 2.5
        float shade = 0.42 + 0.7 * diffuse + back;

        if (style == 1) {
            // Studio: soft light, a sheen and a rim, like a product shot.
            vec3 halfway = normalize(toLight - rd);
            float s2 = max(dot(n, halfway), 0.0);
            s2 *= s2;
            float s8 = s2 * s2;
            s8 *= s8;
            float s32 = s8 * s8;
            s32 *= s32;
            float spec = s32 * s8 * 0.35;  // to the power 40, by squaring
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
#endif
