// The block of 28 floats that the stage's passes hand their shaders as buffer 0: the same 112 bytes in
// C++ and in GLSL's std140 layout, where it is declared as
//
//     layout(std140) uniform Buffer0 {
//         vec2 size; float time; float phase; vec4 params; vec4 levels;
//         vec4 colourA; vec4 colourB; vec4 colourC; vec2 point; vec2 extra;
//     } u;
//
// Values are worked out in double precision and stored as floats. What each pass puts in each field is
// written beside the code that encodes it; the meanings below are the usual ones.
#pragma once

#include <array>
#include <cstddef>

namespace tessaron {

struct StageUniforms {
    std::array<float, 2> size{};     // pixels the pass works in: width, height
    float time = 0;                  // seconds of the engine clock
    float phase = 0;                 // a card's accumulated phase; 0 outside card passes
    std::array<float, 4> params{};   // four pass parameters (a card's first four live values)
    std::array<float, 4> levels{};   // the frame's low, mid, high and hit levels, 0…1
    std::array<float, 4> colourA{};  // the theme's stage colour, alpha 1
    std::array<float, 4> colourB{};  // the theme's ink colour, alpha 1
    std::array<float, 4> colourC{};  // the pale ink, alpha 1
    std::array<float, 2> point{};    // a card's point, 0…1 each
    std::array<float, 2> extra{};    // two per-kind extras
};

static_assert(sizeof(StageUniforms) == 112, "the shaders' block is 112 bytes");
static_assert(offsetof(StageUniforms, time) == 8 && offsetof(StageUniforms, params) == 16 &&
                  offsetof(StageUniforms, levels) == 32 && offsetof(StageUniforms, colourA) == 48 &&
                  offsetof(StageUniforms, colourC) == 80 && offsetof(StageUniforms, point) == 96 &&
                  offsetof(StageUniforms, extra) == 104,
              "the fields sit where std140 puts them");

}  // namespace tessaron
