// The stage's shader library: GLSL sources embedded at build time, looked up by function name
// ("fx_halftone", "grown_bloom"). Each file src/shaders/<name>.glsl is one entry: a "#version 330 core"
// fragment shader run over the shared full-screen vertex stage (platform/gl/full_screen_triangle.h),
// reading `in vec2 vUv` (0…1, origin bottom-left) and writing `out vec4 fragColor`. Its inputs are named
// as platform/gl/pass.h says (samplers texture0…texture2, uniform blocks Buffer0 and Buffer1). An entry
// whose name ends in "_vertex" ("fx_vertex", the vertex stage of every full-screen pipeline) is a vertex
// shader instead. The grown effects' fragment shaders ("grown_…") run over a vertex shader of their own
// that places instanced quads (vertexFor); every other fragment shader runs over "fx_vertex", which
// writes `out vec2 vUv`. The GL tests build every entry with its partner.
#pragma once

#include <string_view>
#include <vector>

namespace tessaron::shaders {

// The source of the shader named `name`, or an empty view when the library has no such shader.
// Any thread.
std::string_view source(std::string_view name);

// Whether the entry `name` is a vertex shader (its name ends in "_vertex"). Any thread.
bool isVertexStage(std::string_view name);

// The vertex shader a fragment shader `name` runs over: "bloom_vertex" for "grown_bloom",
// "bead_vertex" for "grown_mycelium", "fx_vertex" for every other name. Any thread.
std::string_view vertexFor(std::string_view name);

// Every name in the library, in file-name order. Any thread.
std::vector<std::string_view> names();

}  // namespace tessaron::shaders
