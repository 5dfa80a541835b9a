// The poppies' shapes, one record per instance (see bloom_vertex), drawn premultiplied over a target
// cleared to transparent: stems and fronds as tapering lines, the receptacle and the cup's floor as
// ellipses, petals and the bud's cap as filled outlines lit by their four lighting terms, stamens as
// fine filaments with anthers. Outside its shapes the picture stays transparent.
//
// What the shapes are made of (extra x) is drawn here, in this pass, for all four cases, from the
// picture under the card (texture 0); the "fx_layer" pass that follows only lays the result on by its
// alpha, the card's mix, blend and region:
//   0 ink      painted in the theme: petals in the palette colour (colourC), stems, fronds, cap and
//              stamens in the ink colour (colourB) leaning towards the palette, the cup's floor dark;
//   1 picture  coloured from the picture they grow on, with the shapes' light and shade;
//   2 window   the picture shows through them, clear and a little brighter, framed by their outline;
//   3 glass    the picture bent through them, with a soft highlight.
// The same program drawn with the union blending gathers the shapes into the grown matte.
//
// Record (floats, 21 texels of texture 1): 0…55 outline points; 56 kind (stem 0, receptacle 1, cap 2,
// petal 3, stamens 4, floor 5, frond 6), alpha, tint, u (the flower's opening); 60 a stem's (y0, y1) or
// base and tip; 64 half, shadow, radius, late; 68 centre, gamma, sint; 72 lit (four terms 0…1);
// 76 points used, inner, p0, p1; 80 box. params: x shapes, w Grain. colourA the stage colour.
// The shared prelude declares the uniform block, texture0, vUv and fragColor.
uniform samplerBuffer texture1;
in vec2 vStage;
flat in int vRecord;

vec4 field(int k) { return texelFetch(texture1, vRecord * 21 + k); }

vec2 pointAt(int i) {
    vec4 t = field(i / 2);
    return (i % 2) == 0 ? t.xy : t.zw;
}

// Distance from p to the segment a…b, and how far along it the nearest point lies (0…1).
vec2 segment(vec2 p, vec2 a, vec2 b) {
    vec2 ab = b - a;
    float len2 = dot(ab, ab);
    float t = len2 > 0.0 ? clamp(dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    return vec2(length(p - a - ab * t), t);
}

float hash(vec2 p) {
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

// Coverage of a signed distance (negative inside), antialiased over one pixel.
float cover(float d, float pixel) { return clamp(0.5 - d / pixel, 0.0, 1.0); }

// One edge a…b of an outline seen from p: keeps the least squared distance to the edges in `best2`
// and flips `inside` when a ray from p to the right crosses the edge (the even-odd rule).
void edgeOf(vec2 p, vec2 a, vec2 b, inout float best2, inout bool inside) {
    vec2 ab = b - a;
    vec2 ap = p - a;
    float len2 = dot(ab, ab);
    float t = len2 > 0.0 ? clamp(dot(ap, ab) / len2, 0.0, 1.0) : 0.0;
    vec2 off = ap - ab * t;
    best2 = min(best2, dot(off, off));
    // Crossed where the edge spans p's height and p lies left of it there; the test is multiplied
    // through by the edge's height rather than divided by it.
    float dy = a.y - b.y;
    if (((b.y > p.y) != (a.y > p.y)) && ((p.x - b.x) * dy - (a.x - b.x) * (p.y - b.y)) * dy < 0.0) {
        inside = !inside;
    }
}

// Signed distance to the outline of the first n points (negative inside, even-odd rule). Each texel
// of the record holds two points and is read once.
float outline(vec2 p, int n) {
    float best2 = 1e18;
    bool inside = false;
    vec2 prev = pointAt(n - 1);
    for (int i = 0; i < 14; ++i) {
        if (2 * i >= n) break;
        vec4 t = field(i);
        edgeOf(p, prev, t.xy, best2, inside);
        if (2 * i + 1 >= n) break;
        edgeOf(p, t.xy, t.zw, best2, inside);
        prev = t.zw;
    }
    float best = sqrt(best2);
    return inside ? -best : best;
}

// p in the frame of an ellipse turned by gamma about its centre: x across, y along its axis.
vec2 ellipseLocal(vec2 p, vec2 centre, float gamma) {
    vec2 d = p - centre;
    float c = cos(gamma), s = sin(gamma);
    return vec2(c * d.x + s * d.y, -s * d.x + c * d.y);
}

void main() {
    vec4 head = field(14);  // kind, alpha, tint, u
    vec4 ends = field(15);
    vec4 sizes = field(16);  // half, shadow, radius, late
    vec4 frame = field(17);  // centre, gamma, sint
    vec4 lit = field(18);
    vec4 more = field(19);  // used, inner, p0, p1
    int kind = int(head.x + 0.5);
    int used = int(more.x + 0.5);
    float pixel = 1.0 / max(u.size.y, 1.0);
    vec2 p = vStage;

    vec3 ink = u.colourB.rgb;
    vec3 petal = u.colourC.rgb;
    vec3 stage = u.colourA.rgb;
    vec3 leaf = mix(ink, petal, 0.22);
    float grain = clamp(u.params.w, 0.0, 1.0);
    float speck = hash(floor(p * u.size.y * 0.75)) - 0.5;

    float coverage = 0.0;
    vec3 colour = leaf;
    float shade = 0.6;     // 0…1: how lit the point is, for the picture-made shapes
    vec2 bend = vec2(0.0); // how glass bends the picture here
    float edge = 1.0;      // 0 on a shape's outline, 1 a few pixels inside

    if (kind == 0 || kind == 6 || kind == 4) {
        // Lines: a stem's points form one path, fronds and stamens come in pairs.
        float best = 1e9;
        float width = more.z;
        bool pairs = kind != 0;
        int count = pairs ? used / 2 : used - 1;
        float along = 0.0;
        vec2 next = pointAt(0);  // a path's next point: each is read once
        for (int i = 0; i < 27; ++i) {
            if (i >= count) break;
            // One texel a segment: a pair's, or the one holding a path's next point.
            vec4 t = field(pairs ? i : (i + 1) / 2);
            vec2 a = pairs ? t.xy : next;
            vec2 b = pairs || (i + 1) % 2 == 1 ? t.zw : t.xy;
            next = b;
            vec2 hit = segment(p, a, b);
            float w;
            if (kind == 0) {
                float span = ends.y - ends.x;
                float f = abs(span) > 1e-6 ? clamp((p.y - ends.x) / span, 0.0, 1.0) : 0.0;
                w = mix(more.z, more.w, f);
            } else if (kind == 6) {
                // The spine tapers from foot to tip; leaflets are as fine as the tip.
                float f = i < 6 ? (float(i) + hit.y) / 6.0 : 1.0;
                w = mix(more.z, more.w, f);
            } else {
                w = mix(more.z, more.w, hit.y);
            }
            float d = hit.x - w;
            if (d < best) {
                best = d;
                width = w;
                along = hit.y;
            }
        }
        coverage = cover(best, pixel);
        edge = smoothstep(0.0, 1.5 * pixel, -best);
        float across = clamp(1.0 - (best + width) / max(width, pixel), 0.0, 1.0);  // 1 on the line's middle
        shade = 0.45 + 0.45 * across;
        colour = leaf * (0.7 + 0.45 * across);
        if (kind == 4) {
            // Anthers: a dark bead at every filament's tip, warming late in the song.
            float anther = 1e9;
            for (int i = 0; i < 12; ++i) {
                if (2 * i + 1 >= used) break;
                anther = min(anther, length(p - field(i).zw) - more.w * 1.7);
            }
            vec3 dark = mix(ink * 0.35, stage, 0.1);
            colour = mix(dark, mix(dark, petal, 0.5), sizes.w);
            coverage = max(coverage, cover(anther, pixel));
            shade = 0.3;
        }
        bend = vec2(0.004 * (across - 0.5));
    } else if (kind == 1 || kind == 5) {
        vec2 q = ellipseLocal(p, frame.xy, frame.z);
        vec2 radii = max(more.zw, vec2(1e-5));
        float k = length(q / radii);
        float d = (k - 1.0) * min(radii.x, radii.y);
        coverage = cover(d, pixel);
        edge = smoothstep(0.0, 2.5 * pixel, -d);
        if (kind == 1) {
            colour = leaf * (0.55 + 0.35 * clamp(1.0 - k, 0.0, 1.0));
            shade = 0.4;
        } else {
            // The cup's floor: dark at its heart, with a soft shadow round it.
            colour = mix(ink * 0.25, petal * 0.35, smoothstep(0.2, 1.0, k));
            float halo = sizes.y > 0.0 ? clamp(1.0 - d / sizes.y, 0.0, 1.0) : 0.0;
            coverage = max(coverage, 0.35 * halo * halo * step(0.0, d));
            shade = 0.15;
        }
        bend = q * 0.2;
    } else {
        // Petals and the cap: filled outlines.
        float d = outline(p, used);
        coverage = cover(d, pixel);
        vec2 base = ends.xy, tip = ends.zw;
        vec2 axis = tip - base;
        float len = max(length(axis), 1e-5);
        vec2 dir = axis / len;
        float t = clamp(dot(p - base, dir) / len, 0.0, 1.0);                       // base 0 … tip 1
        float s = clamp(dot(p - base, vec2(-dir.y, dir.x)) / max(sizes.x, 1e-5), -1.0, 1.0);  // across
        float rim = smoothstep(0.0, 2.5 * pixel, -d);  // 0 on the outline
        edge = rim;
        if (kind == 3) {
            float across = mix(lit.x, lit.y, 0.5 + 0.5 * s);
            float length2 = mix(lit.z, lit.w, t);
            shade = mix(length2, across, 4.0 * t * (1.0 - t));
            if (more.y > 0.5) shade *= 0.82;  // the inner side is a little deeper
            // The bud's folded petals are still green; they colour as the flower opens.
            vec3 body = mix(mix(petal, leaf, 0.55), petal, smoothstep(0.05, 0.5, head.w));
            body = mix(body, min(body * 1.35 + 0.05, vec3(1.0)), 0.3 * head.z);  // the plant's tint
            colour = body * (0.35 + 0.85 * shade);
            // Fine veins running from the base, and the dark blotch at the base.
            colour *= 1.0 - 0.06 * (0.5 + 0.5 * sin(s * 18.0 + t * 3.0));
            float blotch = sizes.y > 0.0 ? 1.0 - smoothstep(0.4 * sizes.y, sizes.y, length(p - base)) : 0.0;
            colour = mix(colour, ink * 0.18, 0.85 * blotch * smoothstep(0.2, 0.6, head.w));
            // Late in the song the petals pale at their edges.
            colour = mix(colour, stage, 0.25 * sizes.w * (1.0 - rim * 0.6) * t);
            bend = vec2(s, t - 0.5) * 0.025;
        } else {
            shade = 0.45 + 0.35 * (0.5 + 0.5 * s) * (1.0 - 0.5 * t);
            colour = leaf * (0.55 + 0.6 * shade);
            bend = vec2(s, t) * 0.015;
        }
        colour *= mix(0.7, 1.0, rim);  // a drawn edge
    }

    colour += grain * 0.16 * speck;
    float alpha = coverage * clamp(head.y, 0.0, 1.0);
    if (alpha <= 0.0) {
        fragColor = vec4(0.0);
        return;
    }

    int made = int(u.extra.x + 0.5);
    if (made == 1) {
        vec3 picture = texture(texture0, vUv).rgb;
        colour = picture * (0.45 + 0.9 * shade) + grain * 0.1 * speck;
    } else if (made == 2) {
        colour = mix(ink, texture(texture0, vUv).rgb * 1.12 + 0.03, edge);
    } else if (made == 3) {
        vec3 bent = texture(texture0, clamp(vUv + bend, 0.0, 1.0)).rgb;
        colour = bent * 0.94 + vec3(0.18) * smoothstep(0.65, 1.0, shade);
    }
    fragColor = vec4(clamp(colour, 0.0, 1.0) * alpha, alpha);
}
