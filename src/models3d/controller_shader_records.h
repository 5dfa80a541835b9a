// The records the controller shader shares with the CPU: the uniform block U (one per mesh per pass, the
// std140 block of src/shaders/controller/prelude.glsl, byte for byte) and the vertex record CV (the
// shader's V). Matrices are column-major; lengths in millimetres.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessaron::models3d {

using Float4 = std::array<float, 4>;
using Float4x4 = std::array<float, 16>;  // column-major
using UInt4 = std::array<std::uint32_t, 4>;

// One vertex: position and normal in the mesh's own coordinates, then texture coordinates. 32 bytes.
struct CV {
    float px = 0, py = 0, pz = 0;
    float nx = 0, ny = 0, nz = 0;
    float u = 0, v = 0;
};
static_assert(sizeof(CV) == 32);

// The uniform block; what each field means per material is in the shader's files.
struct alignas(16) U {
    Float4x4 mvp{};    // mesh coordinates to clip space (the shadow pass: to the light's clip space)
    Float4x4 model{};  // mesh coordinates to world
    Float4 eye{};      // xyz camera position in world; w 2 in live mode, else 1
    Float4 base{};     // rgb display colour 0…1; w the material number
    Float4 emit{};     // rgb the job colour; w how lit, 0…1
    Float4 rect{};     // xy centre, zw half extents (a round part: z its radius)
    Float4 params{};   // per material; w usually the corner radius
    UInt4 g0{};        // rows 0–3 of a dot picture, one row a word
    UInt4 g1{};        // rows 4–7
    UInt4 g2{};        // rows 8–11
    Float4 extra{};    // x roughness, y metalness, z texture shown (> 0.5), w the mesh's corner radius
    Float4 surface{};  // x tile size mm (0 = no scan), y grain strength, z/w roughness at scan 0/1
    Float4 sheen{};    // x specular with the scan, y grazing sheen, z key dome, w pale pad backlight
    Float4x4 light{};  // world to the shadow light's clip space
    Float4 ink{};      // rgb the own controller's ink; w > 0.5 on the own controller
    Float4 hole{};     // the song keys' well (xy centre, zw half extents); the back's half extents
    Float4 glyph{};    // rgb the dot picture's light; w > 0.5 to use it (> 1.5 brighter)
    Float4 room{};     // x softbox strength (0 in live mode), y dial picked 0…1, z keys' well depth
    std::array<Float4, 6> boxes{};  // three softboxes: (centre xyz, brightness), (facing xyz, fall)
    Float4 led{};                   // rgb an LED in the finish's own colour
    Float4 dials0{};                // centres of dial openings 1 and 2 (xy, zw); (0, 0) = none
    Float4 dials1{};                // centres of dial openings 3 and 4
    Float4 dialSpec{};              // counterbore radius, ring radius, number of holes, hole radius
    Float4 cutScreen{};             // screen pocket: xy centre, zw half extents (z > 0 turns cut-outs on)
    Float4 padGrid{};               // first pad aperture xy, column pitch, aperture half size
    Float4 padGrid2{};              // columns, rows, row pitch
    Float4 cutSpec{};  // pocket corner radius, aperture corner radius, y of the back edge, x of the right end
    Float4 port0{};    // a port through the back edge: xy centre in (x, z), zw half extents
    Float4 port1{};
    Float4 port2{};
    Float4 power{};  // the power switch: xy centre in (y, z), zw half extents, w corner radius
};

static_assert(offsetof(U, mvp) == 0);
static_assert(offsetof(U, model) == 64);
static_assert(offsetof(U, eye) == 128);
static_assert(offsetof(U, base) == 144);
static_assert(offsetof(U, emit) == 160);
static_assert(offsetof(U, rect) == 176);
static_assert(offsetof(U, params) == 192);
static_assert(offsetof(U, g0) == 208);
static_assert(offsetof(U, g1) == 224);
static_assert(offsetof(U, g2) == 240);
static_assert(offsetof(U, extra) == 256);
static_assert(offsetof(U, surface) == 272);
static_assert(offsetof(U, sheen) == 288);
static_assert(offsetof(U, light) == 304);
static_assert(offsetof(U, ink) == 368);
static_assert(offsetof(U, hole) == 384);
static_assert(offsetof(U, glyph) == 400);
static_assert(offsetof(U, room) == 416);
static_assert(offsetof(U, boxes) == 432);
static_assert(offsetof(U, led) == 528);
static_assert(offsetof(U, dials0) == 544);
static_assert(offsetof(U, dials1) == 560);
static_assert(offsetof(U, dialSpec) == 576);
static_assert(offsetof(U, cutScreen) == 592);
static_assert(offsetof(U, padGrid) == 608);
static_assert(offsetof(U, padGrid2) == 624);
static_assert(offsetof(U, cutSpec) == 640);
static_assert(offsetof(U, port0) == 656);
static_assert(offsetof(U, port1) == 672);
static_assert(offsetof(U, port2) == 688);
static_assert(offsetof(U, power) == 704);
static_assert(sizeof(U) == 720);

}  // namespace tessaron::models3d
