#version 330 core
// The vertex stage of the flower ("fx_flower"): fx_vertex's full-screen triangle, and what is the same
// for every pixel of a frame: the flower's turn, the petals' lift, its swell, its petals' radii and its size on the stage.
// Worked out here three times a frame instead of once per pixel; fx_flower reads them as flat inputs.
//
// The variants ending in "_tiled" and "_near", and "+far", draw instead one quad per tile of
// colourC.w × colourC.w blocks of colourC.z pixels over a target of colourC.xy pixels, tiles counted
// along rows from the bottom-left, an instance each: texture2 holds a texel a tile, its red the tile's
// class ("+cover" in fx_flower: 1 the flower's rays may meet it, ½ near it, 0 far), and each variant
// keeps the tiles of its class and folds the others to nothing, so the rasteriser shades none of their
// pixels.
#if defined(VARIANT_DOTS_TILED) || defined(VARIANT_STUDIO_TILED) || defined(VARIANT_PRINT_TILED)
#define TILES 2
#elif defined(VARIANT_DOTS_NEAR) || defined(VARIANT_STUDIO_NEAR) || defined(VARIANT_PRINT_NEAR)
#define TILES 1
#elif defined(VARIANT_FAR)
#define TILES 0
#endif
layout(std140) uniform Buffer0 {
    vec2 size; float time; float phase; vec4 params; vec4 levels;
    vec4 colourA; vec4 colourB; vec4 colourC; vec2 point; vec2 extra;
} u;
out vec2 vUv;
flat out mat3 vTurn;   // world → flower
flat out vec3 vEye;    // the eye, (0, 0, 5) in world, turned into the flower's frame
flat out vec4 vLift;   // sin and cos of the outer ring's lift (xy) and of the inner ring's (zw)
flat out vec2 vShape;  // x the petals' extra thickness from the swell, y the flower's size in stage heights
flat out vec3 vProbe[4];  // the normal's four probe steps (world ±0.002 each way) in the flower's frame
flat out vec3 vOuterInv;  // the outer petals' radii (half length, thickness, half width), reciprocals
flat out vec3 vInnerInv;  // the inner petals' radii, reciprocals
#ifdef TILES
uniform sampler2D texture2;
const vec2 kCorners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0),
                                 vec2(0.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 1.0));
#endif

mat3 rotateX(float a) { return mat3(1.0, 0.0, 0.0, 0.0, cos(a), sin(a), 0.0, -sin(a), cos(a)); }
mat3 rotateY(float a) { return mat3(cos(a), 0.0, -sin(a), 0.0, 1.0, 0.0, sin(a), 0.0, cos(a)); }
mat3 rotateZ(float a) { return mat3(cos(a), sin(a), 0.0, -sin(a), cos(a), 0.0, 0.0, 0.0, 1.0); }

void main() {
#ifdef TILES
    vec2 target = max(u.colourC.xy, vec2(1.0));
    float side = max(u.colourC.z * u.colourC.w, 1.0);
    int columns = int(ceil(target.x / side));
    ivec2 tile = ivec2(gl_InstanceID % columns, gl_InstanceID / columns);
    bool keep = int(texelFetch(texture2, tile, 0).r * 2.0 + 0.5) == TILES;
    vec2 corner = keep ? min((vec2(tile) + kCorners[gl_VertexID]) * side, target) / target : vec2(0.0);
#else
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
#endif
    vUv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);

    float open = clamp(u.params.x, 0.0, 1.0);
    float swell = clamp(u.params.y, 0.0, 1.0);
    float sizeParam = clamp(u.params.z, 0.0, 1.0);
    float movement = clamp(u.extra.x, 0.0, 1.0);
    float t = u.time;

    // Snap: the opening follows Open through a steep ease, so it flicks between shut and open.
    float snap = open * open * (3.0 - 2.0 * open);
    float lift = mix(0.32, 1.85, snap);
    vLift = vec4(sin(lift), cos(lift), sin(lift * 0.72), cos(lift * 0.72));
    float low = clamp(u.levels.x, 0.0, 1.0);
    float pump = 1.0 + swell * 0.35 * low;

    // Tumbling: a slow turn about its own stem, a nod and a sway, and a shake on each hit.
    float hitShake = clamp(u.levels.w, 0.0, 1.0) * movement;
    float spin = t * (0.25 + 0.6 * movement);
    float nod = 0.95 + movement * (0.45 * sin(t * 0.61) + 0.12 * sin(t * 1.7)) + 0.15 * hitShake * sin(t * 31.0);
    float sway = movement * 0.5 * sin(t * 0.83 + 1.3) + 0.12 * hitShake * sin(t * 27.0);
    vTurn = rotateY(-spin) * rotateX(-nod) * rotateZ(-sway);
    vEye = vTurn * vec3(0.0, 0.0, 5.0);
    vec2 e = vec2(0.002, -0.002);
    vProbe[0] = vTurn * e.xyy;
    vProbe[1] = vTurn * e.yyx;
    vProbe[2] = vTurn * e.yxy;
    vProbe[3] = vTurn * e.xxx;
    vShape = vec2(swell * 0.025 * low, mix(0.12, 0.62, sizeParam) * pump);
    vOuterInv = 1.0 / vec3(0.5, 0.03 + vShape.x, 0.5 * 0.55);
    vInnerInv = 1.0 / vec3(0.5 * 0.72, 0.03 + vShape.x, 0.5 * 0.46);
}
