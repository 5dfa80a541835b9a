// The controller kit: what every controller model drawn on one device shares and what is slow to make,
// namely the controller shader's programs, the studio light map and its prefiltered bake, and the scanned
// surface maps of the five finishes. It comes in two halves:
//  - the pixels (the studio and its six baked levels as floats, the scans as bytes), made once per process
//    from the resource folder on whichever thread first needs them, the bake drawn in the GL context
//    current there; the prewarm makes them ahead of need on a worker with a context of its own;
//  - the GL kit, shared(device): the programs compiled and the pixels uploaded in that device's context,
//    kept for each device until the device goes.
// One lock (the kit lock) covers both, so a request waits for pixels being made and never makes a
// second set.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models3d/material_programs.h"
#include "models3d/surface.h"
#include "platform/gl/mip_texture.h"
#include "platform/gl/program.h"

namespace tessaron {

class ModelDevice;

// Linear-light pixels, 4 floats a pixel (RGBA), row 0 first: row 0 is v = 0, the top of a studio map.
struct FloatPixels {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;
};

// 8-bit pixels, 4 bytes a pixel (RGBA, straight alpha), row 0 first (v = 0).
struct BytePixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// The studio map in the file `path` (Radiance HDR or any format stb reads as floats), or none when it is
// missing or unreadable. Any thread.
std::optional<FloatPixels> loadStudioHDR(const std::filesystem::path& path);

// The size of the prefiltered studio's first level and its number of levels: 512 × 256 down to 16 × 8,
// level i for roughness i ÷ 5.
inline constexpr int kBakedWidth = 512;
inline constexpr int kBakedHeight = 256;
inline constexpr int kBakedLevels = 6;

// The prefiltered studio: what a surface of roughness i ÷ 5 reflects, for each level i, drawn by the
// controller shader's bake in the GL context current on the calling thread and read back. The bake
// program's files are read through `file` (the embedded ones unless given). None when no context is
// current, the bake program does not build (its "controller shader:" line printed) or the target cannot
// be drawn. Thread of the current context; the objects it makes are gone when it returns.
std::optional<std::array<FloatPixels, kBakedLevels>> bakeStudio(
    const FloatPixels& studio, const std::function<std::string(std::string_view)>& file = {});

// A program with the fixed state it draws with: blending, colour writes and samples a pixel.
struct ControllerPipeline {
    enum class Blending {
        none,
        premultiplied,  // source over: one, one minus the source's alpha
    };
    std::shared_ptr<const gl::Program> program;
    Blending blending = Blending::none;
    bool writesColour = true;  // false: depth only (the shadow map)
    int samples = 1;           // samples a pixel of the target it draws into

    // Uses the program and sets blending and colour writes (depth testing is the renderer's). Thread of
    // the program's context.
    void apply() const;
};

class ControllerKit {
public:
    // The pixels every kit is uploaded from, and the resource folder they were read from.
    struct Pixels {
        std::filesystem::path folder;
        FloatPixels studio;
        std::array<FloatPixels, kBakedLevels> baked;
        std::map<std::string, BytePixels, std::less<>>
            scans;  // by resource name: "ctl-grey-normal", "galv-color"
    };

    // Seams for tests: where the shader's files are read from, and a call made on the thread that starts
    // making pixels (under the kit lock). Set them before any kit is asked for.
    struct Hooks {
        std::function<std::string(std::string_view)> file;  // empty: the embedded files
        std::function<void()> makingPixels;
    };
    static Hooks& hooks();

    // The kit for `device`, whose context must be current on the calling thread: the one cached for this
    // device, else a new one built now (other devices' kits stay cached beside it).
    // Builds under the kit lock: compiles the main program (an error prints one "controller shader:" line:
    // no kit), takes the pixels (made now if no one has; none: no kit), uploads the studio with its mip
    // chain and the bake's six levels, then for each surface its normal and roughness scans with mip
    // chains (a surface without both: no kit), the galvanized colour scan when there is one, and last the
    // shadow program (a failure leaves the kit without it). The cache keeps the result, also when it is
    // none, so a failed build is tried again at the next request. A success sets the setting
    // controllersDrawn. Any thread that has the device's context current.
    static std::shared_ptr<const ControllerKit> shared(const std::shared_ptr<ModelDevice>& device);

    // Makes the kit ahead of need: returns at once when the application has no device
    // (ModelDevice::shared()), or when `onlyIfDrawn` and no kit was ever built here (controllersDrawn);
    // otherwise after `delay` seconds the main queue hands the work on. With the application's room
    // thread (RoomThread::shared()), where the views draw, the room makes the kit of its own device and
    // draws the own controller there once, turning and at rest, with every material's own program, so
    // that a view's first frames there find the kit and the pipeline variants of the room's context made
    // rather than making them (seconds). Without one, the serial queue "tessaron.kit" does: when the
    // application's device has a worker context (ModelDevice::workerContext) and no kit yet, the worker
    // makes the device's own kit there, with the programs of every material of the own controller, and
    // waits for the driver to finish them (preparing() is true until then); else it makes the pixels in
    // an OffscreenContext of its own, then draws the own controller there once and lets that context
    // go, so that the driver's shader cache (Mesa's, on disk) holds the programs for the window's first
    // frames of a model. Main thread.
    static void prewarm(bool onlyIfDrawn, double delay);
    // Whether the kit for `device` is being made on the kit's worker and is not ready yet: a view shows
    // its placeholder meanwhile rather than wait for it (or build a second one). Any thread.
    static bool preparing(const ModelDevice& device);
    // Ends the prewarm for the rest of the run, before the window's context and the GL driver go: one
    // not yet begun never begins, one under way stops at its next step (a shader being compiled is
    // finished first) and lets its context go, and this waits for it. Later prewarms do nothing. Main
    // thread.
    static void endPrewarm();

    // The pixels from resourceFolder(): those made already from that folder, else made now under the
    // kit lock, the bake drawn in the calling thread's current context. Null when the studio is missing
    // or unreadable or the bake fails; nothing is kept then. Any thread with a current GL context.
    static std::shared_ptr<const Pixels> pixels();

    // Drops the kit cached for device `id` (ModelDevice's destructor, its context current).
    static void forgetDevice(std::uint64_t id);

    ControllerKit(const ControllerKit&) = delete;
    ControllerKit& operator=(const ControllerKit&) = delete;

    std::uint64_t deviceId = 0;                        // the device it was made for
    ControllerPipeline opaque;                         // vmain + fmain, no blending
    ControllerPipeline blend;                          // the same program, premultiplied blending
    std::optional<ControllerPipeline> shadowPipeline;  // vshadow + fshadow, depth only; none when it failed
    std::optional<gl::MipTexture> studioMap;           // RGBA16F, whole mip chain
    std::optional<gl::MipTexture> studioBlurred;       // RGBA16F, 512 × 256, 6 levels
    // Each surface's two maps: [0] the normal scan, [1] the roughness scan; RGBA8 with mip chains.
    std::map<models3d::Surface, std::vector<gl::MipTexture>> surfaceMaps;
    std::optional<gl::MipTexture> galvanizedColour;  // none when the resource is missing

    // The main program made for meshes of one material number, once made (makeMaterialProgram), else
    // the one made for all (opaque's). Thread of the kit's context.
    const gl::Program& programFor(int material) const;
    // Whether a program for `material` was tried yet (made, or failed).
    bool triedMaterialProgram(int material) const;
    // Makes the program for `material` now, unless one was tried: compiling one costs a frame or more on a
    // software rasteriser, so a view makes one a frame. A failure (its "controller shader:" line printed)
    // leaves the program for all to draw that material. Thread of the kit's context.
    void makeMaterialProgram(int material) const;

private:
    ControllerKit() = default;
    mutable models3d::MaterialPrograms m_materialPrograms;
    static std::shared_ptr<ControllerKit> build(const std::shared_ptr<ModelDevice>& device);
};

}  // namespace tessaron
