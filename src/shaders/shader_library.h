// The stage's shader library: GLSL sources embedded at build time, looked up by function name
// ("fx_halftone", "grown_bloom"). Each file src/shaders/<name>.glsl is one entry: a GLSL 330 fragment
// shader run over the shared full-screen vertex stage (platform/gl/full_screen_triangle.h), reading
// `in vec2 vUv` (0…1, origin bottom-left) and writing `out vec4 fragColor`. Its inputs are named as
// platform/gl/pass.h says (samplers texture0…texture2, uniform blocks Buffer0 and Buffer1). An entry
// whose name ends in "_vertex" ("fx_vertex", the vertex stage of every full-screen pipeline) is a vertex
// shader instead. The grown effects' fragment shaders ("grown_…") run over a vertex shader of their own
// that places instanced quads (vertexFor); every other fragment shader runs over "fx_vertex", which
// writes `out vec2 vUv`. The GL tests build every entry with its partner.
//
// A fragment file that opens without a "#version" line starts from the shared prelude
// (src/shaders/prelude.glsl: the version, the StageUniforms block `u`, texture0, vUv and fragColor);
// withPrelude() gives the text to compile. A file with its own "#version" line stands alone (fx_copy,
// which reads no block, and fx_veil, whose block is its own). The prelude is not an entry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaron::shaders {

// The source of the shader named `name`, or an empty view when the library has no such shader.
// Any thread.
std::string_view source(std::string_view name);

// Whether the entry `name` is a vertex shader (its name ends in "_vertex"). Any thread.
bool isVertexStage(std::string_view name);

// The vertex shader a fragment shader `name` runs over: "bloom_vertex" for "grown_bloom",
// "bead_vertex" for "grown_mycelium", "aura_vertex" for "src_aura", "flower_vertex" for "fx_flower",
// "fx_vertex" for every other name.
// Any thread.
std::string_view vertexFor(std::string_view name);

// The shared prelude's text. Any thread.
std::string_view prelude();

// The text to compile for the fragment source `source`: the prelude, a "#line 1" (so the driver's
// messages count the file's own lines), then `source`, when `source` has no "#version" line; else
// `source` as it stands. Any thread.
std::string withPrelude(std::string_view source);

// Every name in the library, in file-name order. Any thread.
std::vector<std::string_view> names();

}  // namespace tessaron::shaders
