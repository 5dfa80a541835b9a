// The device shader: GLSL 330 files embedded at build time from src/shaders/device/ (the prelude with the
// block U and the textures, helpers, env, shading, the fragment's surface state, the case's and the
// other pieces' materials, and the entry points vmain, fmain, vbake, fbake), put together into its two
// programs; and the block U as the CPU fills it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models3d/controller_shader_records.h"
#include "platform/gl/program.h"

namespace tessaron::device {

using Float4 = models3d::Float4;
using Float4x4 = models3d::Float4x4;  // column-major

// The uniform block U, byte for byte the std140 block of the prelude: one per draw, 384 bytes.
struct alignas(16) U {
    Float4x4 mvp{};    // projection × view × model (depth 0…1; the upload stretches it for GL)
    Float4x4 model{};  // the part's model matrix, local to world
    Float4 eye{};      // camera position in world; w 1
    Float4 base{};     // display colour; rgb used
    Float4 accent{};   // per material
    Float4 params{};   // x material, y middle key place empty, z 1 − y, w the finish sweep (9 at rest)
    Float4 screen0{};  // screen openings: centre, half extents; (0, 9999, 0, 0) when absent
    Float4 screen1{};
    Float4 extra{};      // x grain strength 0.035, w the case's metalness
    Float4 dims{};       // case half extents, the mark's centre height, its dot pitch
    Float4 keys0{};      // x of key places 1, 2, 4, 5
    Float4 keys1{};      // middle place x, key row y, 1 with keys, collar steel grey
    Float4 grille{};     // centre, half extents
    Float4 grilleOpt{};  // x on the back, y there is one
    Float4 wheel{};      // x the crown's side, y its axis, z its radius
    Float4 wheelOpt{};   // x scoop cut, y scoop radius 16, z slots 44, w the roller rests
    Float4 crownA{};     // (12, 2.4, 8.2, 4.5)
    Float4 crownB{};     // (3.6, 0.62, 13, painted)
};
static_assert(sizeof(U) == 384);
static_assert(offsetof(U, model) == 64);
static_assert(offsetof(U, eye) == 128);
static_assert(offsetof(U, params) == 176);
static_assert(offsetof(U, screen0) == 192);
static_assert(offsetof(U, extra) == 224);
static_assert(offsetof(U, keys1) == 272);
static_assert(offsetof(U, grilleOpt) == 304);
static_assert(offsetof(U, wheelOpt) == 336);
static_assert(offsetof(U, crownB) == 368);

// The material codes the fragment stage switches on.
enum class Material {
    caseEdge = 0,
    face = 1,
    back = 2,
    pocket = 3,  // a screen pocket's wall; a screw bore's wall and floor
    screen = 4,
    glass = 5,
    keyBody = 6,
    keyTop = 7,
    screwFace = 8,
    screwEdge = 9,  // and the crown's stem
    ground = 10,
    socketFloor = 11,
    socketWall = 12,
    crownCap = 13,
    crownBarrel = 14,
    crownEdge = 16,
    scoop = 17,
};
inline constexpr int kMaterialCodes = 17;  // 0 to 17 but 15

enum class DeviceProgram {
    main,  // vmain + fmain: every piece and the floor
    bake,  // vbake + fbake: the studio's prefiltered levels
};

// The embedded text of the file `name` ("env", "fmain"), or an empty view when there is none. Any thread.
std::string_view deviceShaderFile(std::string_view name);

// The files of each stage of `program`, in order (the prelude first).
std::vector<std::string_view> vertexFiles(DeviceProgram program);
std::vector<std::string_view> fragmentFiles(DeviceProgram program);

// A program, or the driver's log when it does not build.
struct DeviceProgramBuild {
    std::optional<gl::Program> program;
    std::string log;
};

// Compiles and links `program` from the files read through `file` (the embedded ones unless given), with
// its samplers tied to their units and the block U to its binding. A main program made for one
// `material` code draws only parts of that material, as the program for all draws them, at a fraction
// of the cost a pixel on a software rasteriser; made `quick` as well, it is the variant a frame drawn while
// the device turns takes (QUICK defined: without the grain and the bead-blast maps, finer than that
// frame's pixels). Thread of the current GL context.
DeviceProgramBuild buildDeviceProgram(DeviceProgram program,
                                      const std::function<std::string(std::string_view)>& file = {},
                                      std::optional<int> material = std::nullopt, bool quick = false);

// Texture units of fmain (fbake reads the studio at unit 0) and the binding of U.
inline constexpr int kUnitPicture = 0;
inline constexpr int kUnitStudio = 1;
inline constexpr int kUnitBlastNormal = 2;
inline constexpr int kUnitBlastRough = 3;
inline constexpr int kUnitGalvColour = 4;
inline constexpr int kUnitGalvNormal = 5;
inline constexpr int kUnitGalvRough = 6;
inline constexpr int kUnitPlasticNormal = 9;
inline constexpr int kUnitPlasticRough = 10;
inline constexpr int kUnitPrefiltered = 11;
inline constexpr int kUnitBakeStudio = 0;
inline constexpr int kUnitCount = 12;  // units 0 to 11: those a frame binds
inline constexpr int kBindingU = 1;

}  // namespace tessaron::device
