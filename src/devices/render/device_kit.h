// What every device renderer on one graphics device shares and what is slow to make: the device
// shader's program, the studio with its prefiltered bake, and the seven material maps. The pixels (the
// studio and its six baked levels as floats, the maps as bytes) are made once per process from the
// resource folder, the bake drawn by the device shader in the context current then; the GL half is
// uploaded once per ModelDevice and kept while any renderer on that device holds it.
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

#include "models3d/controller_kit.h"
#include "models3d/material_programs.h"
#include "platform/gl/mip_texture.h"
#include "platform/gl/program.h"
#include "platform/gl/sampler.h"

namespace tessaron {

class ModelDevice;

// The seven maps, by resource name ("<name>.jpg").
inline constexpr std::array<std::string_view, 7> kDeviceMaps = {
    "brushed-normal", "brushed-rough", "plastic-normal", "plastic-rough",
    "galv-color",     "galv-normal",   "galv-rough"};

class DeviceKit {
public:
    struct Pixels {
        std::filesystem::path folder;
        FloatPixels studio;  // linear light, values above 1 kept
        std::optional<std::array<FloatPixels, kBakedLevels>>
            baked;                                            // level i for roughness i ÷ 5, once drawn
        std::map<std::string, BytePixels, std::less<>> maps;  // those found, by name
    };

    // Seams for tests: where the shader's files are read from, and a call made each time a bake starts.
    struct Hooks {
        std::function<std::string(std::string_view)> file;  // empty: the embedded files
        std::function<void()> baking;
    };
    static Hooks& hooks();

    // The pixels from resourceFolder(): those read already from that folder, else read now, with the
    // maps found there; with `baked`, also the studio's bake, drawn now in the calling thread's current
    // context unless drawn before. Null when the studio is missing or unreadable or the bake fails, with
    // `failure` saying which. Any thread (with a current GL context for the bake).
    static std::shared_ptr<const Pixels> pixels(bool baked, std::string* failure = nullptr);

    // The prefiltered studio of `studio`: six levels of 512 × 256 drawn by the device shader's bake (192
    // GGX samples a pixel, roughness i ÷ 5) in the current context and read back. None when the bake
    // program does not build (its log in `failure`) or the target cannot be drawn. Thread of the
    // current context.
    static std::optional<std::array<FloatPixels, kBakedLevels>> bake(const FloatPixels& studio,
                                                                     std::string* failure = nullptr);

    // The kit for `device`, whose context must be current: the one a renderer on the device holds now,
    // else built: the main program compiled, the pixels taken, the studio, its bake and the seven maps
    // uploaded with their mip chains, the samplers made. None when a step fails, `failure` naming it
    // (the compiler's log, the missing map). Thread of the device's context.
    static std::shared_ptr<const DeviceKit> shared(const std::shared_ptr<ModelDevice>& device,
                                                   std::string* failure = nullptr);

    DeviceKit(const DeviceKit&) = delete;
    DeviceKit& operator=(const DeviceKit&) = delete;

    std::uint64_t deviceId = 0;
    gl::Program program;                                      // vmain + fmain
    gl::MipTexture studioMap;                                 // RGBA16F, whole mip chain
    gl::MipTexture studioBlurred;                             // RGBA16F, 512 × 256, 6 levels
    std::map<std::string, gl::MipTexture, std::less<>> maps;  // the seven maps, RGBA8 with mip chains
    gl::Sampler sampler;       // linear with mips, repeating, anisotropy 8 where a hardware driver offers it
    gl::Sampler clampSampler;  // the same clamped to the edge: a live screen's picture
    gl::MipTexture blank;      // 1 × 1 clear: the picture of a part without one

    // Binds the studio, its bake and the maps to their units, and the repeating sampler to every unit.
    void bindShared() const;

    // The main program made for parts of one material code, once made (makeMaterialProgram), else the
    // one for all; `quick`, its variant for the frames while the device turns, else that program.
    // Thread of the kit's context.
    const gl::Program& programFor(int material, bool quick = false) const;
    // Whether a program for `material` (`quick`: its turning variant) was tried yet (made, or failed).
    bool triedMaterialProgram(int material, bool quick = false) const;
    // Makes the program for `material` (`quick`: its turning variant) now, unless one was tried: compiling
    // one costs a frame or more on a software rasteriser, so a view makes one a frame. A failure leaves
    // the program for all (a turning variant's: the material's program) to draw that material. Thread of
    // the kit's context.
    void makeMaterialProgram(int material, bool quick = false) const;

private:
    DeviceKit(gl::Program program, gl::MipTexture studioMap, gl::MipTexture studioBlurred);
    mutable models3d::MaterialPrograms m_materialPrograms;
};

}  // namespace tessaron
