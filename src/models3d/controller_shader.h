// The controller shader: GLSL 330 files embedded at build time from src/shaders/controller/ (one file per
// function group: the prelude with the block U, helpers, env, bake, shading, softboxes, shadow, tone, the
// material steps material_case and material_parts, and
// the entry points vmain, vshadow, fshadow, vbake, fbake, fmain), put together into its three programs.
// Each program's stages open with the prelude and take the files they use in a fixed order.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gl/program.h"

namespace tessaron::models3d {

enum class ControllerProgram {
    main,    // vmain + fmain: every visible mesh
    shadow,  // vshadow + fshadow: the shadow map, depth only
    bake,    // vbake + fbake: the studio bake
};

// The embedded text of the file `name` ("env", "fmain"), or an empty view when there is none. Any thread.
std::string_view controllerShaderFile(std::string_view name);

// The files of each stage of `program`, in order (the prelude first).
std::vector<std::string_view> vertexFiles(ControllerProgram program);
std::vector<std::string_view> fragmentFiles(ControllerProgram program);

// The text of the files `names` joined, each after a "#line 1 <n>" (n its place in the list), read
// through `file` (controllerShaderFile unless given); with a `material`, MATERIAL is defined as its
// number after the first file's first line. Any thread.
std::string composeShader(const std::vector<std::string_view>& names,
                          const std::function<std::string(std::string_view)>& file = {},
                          std::optional<int> material = std::nullopt);

// Compiles and links `program` from the files read through `file` (the embedded ones unless given), with
// its samplers and the block U tied to their units and binding. On failure prints the one line
// "controller shader: " and the driver's log (newlines made spaces) to standard output and gives
// nothing. A main program made for one `material` draws only meshes of that material number, as the
// program made for all draws them, at a fraction of the cost a pixel on a software rasteriser. Thread of
// the current GL context.
std::optional<gl::Program> buildControllerProgram(
    ControllerProgram program, const std::function<std::string(std::string_view)>& file = {},
    std::optional<int> material = std::nullopt);

// Texture units and the block binding of the programs: fmain's tex 0, envT 1, prefT 2, plN 3, plR 4,
// shadowMap 5; fbake's studio map (envT) 0; U at binding 1.
inline constexpr int kUnitTex = 0;
inline constexpr int kUnitEnv = 1;
inline constexpr int kUnitPrefiltered = 2;
inline constexpr int kUnitScanNormal = 3;
inline constexpr int kUnitScanRough = 4;
inline constexpr int kUnitShadow = 5;
inline constexpr int kUnitBakeStudio = 0;
inline constexpr int kBindingU = 1;

}  // namespace tessaron::models3d
