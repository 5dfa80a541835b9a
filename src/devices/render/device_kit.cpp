// The device kit: its pixels made once per process, its GL half once per device.
//
// Renderers hold the GL half; the cache keeps only a weak reference per device, so the textures go when
// the last renderer on a device goes, in that device's context (renderers live on their context's
// thread).
#include "devices/render/device_kit.h"

#include <stb_image.h>

#include <cstring>
#include <mutex>
#include <utility>

#include "devices/render/device_shader.h"
#include "models3d/model_device.h"
#include "models3d/upload_image.h"
#include "platform/core/resources.h"
#include "platform/gl/current_context.h"
#include "platform/gl/full_screen_triangle.h"
#include "platform/gl/gl_api.h"

namespace tessaron {
namespace {

// GL_EXT_texture_filter_anisotropic's GL_TEXTURE_MAX_ANISOTROPY_EXT.
constexpr GLenum kMaxAnisotropy = 0x84FE;

// The mutex is not recursive, so nothing that runs while it is held may call pixels() or shared().
std::mutex& kitLock() {
    static std::mutex lock;
    return lock;
}
std::shared_ptr<DeviceKit::Pixels> g_pixels;                     // guarded by kitLock()
// An entry outlives its kit: lock() then gives null, and the next kit built for that device id
// overwrites it.
std::map<std::uint64_t, std::weak_ptr<const DeviceKit>> g_kits;  // guarded by kitLock()

// Callers may pass a null failure, in which case the text is dropped.
void fail(std::string* failure, std::string text) {
    if (failure) *failure = std::move(text);
}

// Anisotropic filtering where the driver offers it, except on Mesa's software rasterisers, which offer
// it but sample it so slowly (a frame several times slower) that the device could not be drawn there.
bool offersAnisotropy() {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
                     std::strstr(renderer, "swrast")))
        return false;
    // Extensions are asked for one by one because a core profile context no longer accepts
    // GL_EXTENSIONS in glGetString.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name && std::strcmp(name, "GL_EXT_texture_filter_anisotropic") == 0) return true;
    }
    return false;
}

std::optional<BytePixels> loadMap(const std::filesystem::path& path) {
    int width = 0, height = 0, channels = 0;
    // The last argument forces four channels whatever the file holds, so the copy below can count
    // on width × height × 4 bytes. A 1024 × 1024 map takes 4,194,304 bytes. The file's own channel
    // count lands in channels and is not used.
    stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!data) return std::nullopt;
    BytePixels pixels{width, height,
                      std::vector<std::uint8_t>(data, data + static_cast<std::size_t>(width) *
                                                                 static_cast<std::size_t>(height) * 4)};
    // stb_image owns its buffer, so it is released only after the vector has copied it.
    stbi_image_free(data);
    return pixels;
}

// Gives none for an empty map or a failed upload. The mip chain is derived from level 0, so it has
// to be generated after the upload.
std::optional<gl::MipTexture> mapTexture(const BytePixels& map) {
    if (map.width < 1 || map.height < 1) return std::nullopt;
    gl::MipTexture texture(map.width, map.height, gl::TextureFormat::rgba8);
    const ImageBytes image{
        .width = map.width, .height = map.height, .pixels = map.rgba.data(), .size = map.rgba.size()};
    if (!uploadImage(texture, image)) return std::nullopt;
    texture.generateMipmaps();
    return texture;
}

// Keeps the bindings the bake changes, for a bake drawn in a context that draws other things.
class BindingKeeper {
public:
    // Only the draw framebuffer, viewport, program and three switches are kept. A bake that
    // changes further state must either restore it itself or add it here.
    BindingKeeper() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_framebuffer);
        glGetIntegerv(GL_VIEWPORT, m_viewport);
        glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
        m_blend = glIsEnabled(GL_BLEND);
        m_depth = glIsEnabled(GL_DEPTH_TEST);
        m_scissor = glIsEnabled(GL_SCISSOR_TEST);
    }
    ~BindingKeeper() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_framebuffer));
        glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
        glUseProgram(static_cast<GLuint>(m_program));
        m_blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        m_depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        m_scissor ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
    }
    // A copy would restore the same state a second time, at a later and possibly wrong moment.
    BindingKeeper(const BindingKeeper&) = delete;
    BindingKeeper& operator=(const BindingKeeper&) = delete;

private:
    GLint m_framebuffer = 0;
    GLint m_viewport[4] = {};
    GLint m_program = 0;
    GLboolean m_blend = GL_FALSE, m_depth = GL_FALSE, m_scissor = GL_FALSE;
};

// Only a missing studio is fatal here. Maps that cannot be read are left out, and shared() reports
// them by name, so a caller that wants just the studio still gets its pixels.
std::shared_ptr<DeviceKit::Pixels> readPixels(const std::filesystem::path& folder, std::string* failure) {
    auto pixels = std::make_shared<DeviceKit::Pixels>();
    pixels->folder = folder;
    std::optional<FloatPixels> studio = loadStudioHDR(folder / "studio.hdr");
    if (!studio) {
        fail(failure, "the studio (studio.hdr) is missing or unreadable");
        return nullptr;
    }
    pixels->studio = std::move(*studio);
    for (std::string_view name : kDeviceMaps)
        if (std::optional<BytePixels> map = loadMap(folder / (std::string(name) + ".jpg")))
            pixels->maps.emplace(std::string(name), std::move(*map));
    return pixels;
}

}  // namespace

DeviceKit::Hooks& DeviceKit::hooks() {
    static Hooks hooks;
    return hooks;
}

std::optional<std::array<FloatPixels, kBakedLevels>> DeviceKit::bake(const FloatPixels& studio,
                                                                     std::string* failure) {
    if (!gl::hasCurrentContext()) {
        fail(failure, "the studio bake has no GL context");
        return std::nullopt;
    }
    if (studio.width < 1 || studio.height < 1 ||
        studio.rgba.size() <
            static_cast<std::size_t>(studio.width) * static_cast<std::size_t>(studio.height) * 4) {
        fail(failure, "the studio has no pixels");
        return std::nullopt;
    }
    // The hook runs after the checks on the context and the studio, so a refused call is not
    // counted, but a bake whose program then fails to build is. Through pixels() it runs with
    // kitLock() held.
    if (hooks().baking) hooks().baking();
    // Declared before the bake's GL objects so that it is destroyed after them, and the caller's
    // state comes back on every return below.
    const BindingKeeper keep;
    device::DeviceProgramBuild program =
        device::buildDeviceProgram(device::DeviceProgram::bake, hooks().file);
    if (!program.program) {
        fail(failure, "the device shader's bake does not build: " + program.log);
        return std::nullopt;
    }
    // The studio is uploaded as half floats so that light above 1 survives, which an 8-bit format
    // would clip.
    gl::MipTexture map(studio.width, studio.height, gl::TextureFormat::rgba16f);
    map.upload(0, studio.rgba.data());
    map.generateMipmaps();
    gl::MipTexture target(kBakedWidth, kBakedHeight, gl::TextureFormat::rgba16f, kBakedLevels);
    const gl::Sampler sampler(gl::SamplerSettings{.repeat = true, .mipmaps = true});
    const gl::FullScreenTriangle triangle;

    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    // Blending, depth testing or a scissor box left on by the caller would alter or cut off the
    // baked pixels.
    for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST}) glDisable(cap);
    program.program->use();
    map.bind(device::kUnitBakeStudio);
    sampler.bind(device::kUnitBakeStudio);
    bool drawn = true;
    // Each pass attaches one mip level of the target and fills it for one roughness: level 0 at
    // 512 × 256 with 0, level 3 at 64 × 32 with 0.6, level 5 at 16 × 8 with 1. The divisor 5 is
    // kBakedLevels - 1, so a different level count needs a different divisor.
    for (int level = 0; level < kBakedLevels; ++level) {
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.id(), level);
        if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            drawn = false;
            break;
        }
        // The viewport does not follow the attached level by itself, so it is set for each one.
        glViewport(0, 0, target.width(level), target.height(level));
        program.program->setFloat("rough", static_cast<float>(level) / 5.0f);
        triangle.draw();
    }
    // A sampler bound to a unit overrides the settings of whatever texture is bound there later,
    // so it must not stay behind.
    gl::Sampler::unbind(device::kUnitBakeStudio);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    // The failure is reported only after the loop, so that the framebuffer is deleted on this path
    // too.
    if (!drawn) {
        fail(failure, "the studio bake's target cannot be drawn");
        return std::nullopt;
    }
    // Every level is read back at its own size, which lets shared() upload the bake for another
    // device without drawing it again.
    std::array<FloatPixels, kBakedLevels> levels;
    for (int level = 0; level < kBakedLevels; ++level) {
        FloatPixels& out = levels[static_cast<std::size_t>(level)];
        out.width = target.width(level);
        out.height = target.height(level);
        out.rgba = target.readFloats(level);
    }
    return levels;
}

std::shared_ptr<const DeviceKit::Pixels> DeviceKit::pixels(bool baked, std::string* failure) {
    // The lock is held through the reading and the bake, so a second thread waits for the result
    // instead of repeating the work.
    const std::lock_guard lock(kitLock());
    const std::filesystem::path folder = resourceFolder();
    // A changed resource folder replaces the whole set, bake included, since the bake belongs to
    // the studio it was drawn from. If the new folder cannot be read, the earlier pixels stay
    // cached.
    if (!g_pixels || g_pixels->folder != folder) {
        std::shared_ptr<Pixels> read = readPixels(folder, failure);
        if (!read) return nullptr;
        g_pixels = std::move(read);
    }
    // A failed bake leaves this empty, so the next call that wants it tries again.
    if (baked && !g_pixels->baked) {
        g_pixels->baked = bake(g_pixels->studio, failure);
        if (!g_pixels->baked) return nullptr;
    }
    return g_pixels;
}

DeviceKit::DeviceKit(gl::Program mainProgram, gl::MipTexture studio, gl::MipTexture blurred)
    : program(std::move(mainProgram)),
      studioMap(std::move(studio)),
      studioBlurred(std::move(blurred)),
      sampler(gl::SamplerSettings{.repeat = true, .mipmaps = true}),
      clampSampler(gl::SamplerSettings{.repeat = false, .mipmaps = true}),
      blank(1, 1, gl::TextureFormat::rgba8, 1) {
    // A new texture's contents are undefined, so the single pixel is written as transparent black.
    const std::uint8_t clear[4] = {0, 0, 0, 0};
    blank.upload(0, clear);
    if (offersAnisotropy()) {
        glSamplerParameterf(sampler.id(), kMaxAnisotropy, 8.0f);
        glSamplerParameterf(clampSampler.id(), kMaxAnisotropy, 8.0f);
    }
}

namespace {

// The turning variants are kept beside the materials' programs, under their code plus this.
constexpr int kQuickVariant = 64;

}  // namespace

// There are two fallbacks: the material's own program falls back to the common one, and the
// turning variant falls back to whichever of those was chosen. The variant of material 3 is kept
// under 67, so material codes must stay below 64 or they would meet the variants' keys.
const gl::Program& DeviceKit::programFor(int material, bool quick) const {
    const gl::Program& own = m_materialPrograms.programFor(material, program);
    return quick ? m_materialPrograms.programFor(material + kQuickVariant, own) : own;
}

bool DeviceKit::triedMaterialProgram(int material, bool quick) const {
    return m_materialPrograms.tried(quick ? material + kQuickVariant : material);
}

// The build's log is dropped here, since a failure only means that programFor() keeps giving the
// fallback.
void DeviceKit::makeMaterialProgram(int material, bool quick) const {
    m_materialPrograms.make(quick ? material + kQuickVariant : material, [material, quick] {
        return device::buildDeviceProgram(device::DeviceProgram::main, hooks().file, material, quick).program;
    });
}

std::shared_ptr<const DeviceKit> DeviceKit::shared(const std::shared_ptr<ModelDevice>& device,
                                                   std::string* failure) {
    if (!device) {
        fail(failure, "there is no graphics device");
        return nullptr;
    }
    {
        // This lock ends with the block because pixels() below takes the same mutex. Holding the
        // kit through lock() also keeps it alive if its last renderer goes meanwhile.
        const std::lock_guard lock(kitLock());
        if (const auto found = g_kits.find(device->id()); found != g_kits.end())
            if (std::shared_ptr<const DeviceKit> kit = found->second.lock()) return kit;
    }
    device::DeviceProgramBuild main = device::buildDeviceProgram(device::DeviceProgram::main, hooks().file);
    if (!main.program) {
        fail(failure, "the device shader does not build: " + main.log);
        return nullptr;
    }
    // The pixels are first taken without the bake, so that a missing map is reported before the
    // costly drawing starts.
    std::shared_ptr<const Pixels> made = pixels(false, failure);
    if (!made) return nullptr;
    for (std::string_view name : kDeviceMaps) {
        if (!made->maps.contains(name)) {
            fail(failure, "the map " + std::string(name) + ".jpg is missing");
            return nullptr;
        }
    }
    made = pixels(true, failure);
    if (!made) return nullptr;
    gl::MipTexture studio(made->studio.width, made->studio.height, gl::TextureFormat::rgba16f);
    studio.upload(0, made->studio.rgba.data());
    studio.generateMipmaps();
    // Each level is uploaded from the bake. Generating mips here would overwrite the levels
    // filtered for roughness with plain averages.
    gl::MipTexture blurred(kBakedWidth, kBakedHeight, gl::TextureFormat::rgba16f, kBakedLevels);
    for (int level = 0; level < kBakedLevels; ++level)
        blurred.upload(level, (*made->baked)[static_cast<std::size_t>(level)].rgba.data());
    // The constructor is private, so make_shared cannot reach it. The pointer stays non-const
    // until the id and the maps are filled in.
    std::shared_ptr<DeviceKit> kit(
        new DeviceKit(std::move(*main.program), std::move(studio), std::move(blurred)));
    kit->deviceId = device->id();
    for (std::string_view name : kDeviceMaps) {
        // find() cannot miss, since every name was checked above. A failed upload drops the
        // unfinished kit, which has not been entered in g_kits yet.
        std::optional<gl::MipTexture> texture = mapTexture(made->maps.find(name)->second);
        if (!texture) {
            fail(failure, "the map " + std::string(name) + ".jpg cannot be uploaded");
            return nullptr;
        }
        kit->maps.emplace(std::string(name), std::move(*texture));
    }
    // The kit is published only when complete, so a lookup never finds one with maps missing.
    const std::lock_guard lock(kitLock());
    g_kits[device->id()] = kit;
    return kit;
}

void DeviceKit::bindShared() const {
    studioMap.bind(device::kUnitStudio);
    studioBlurred.bind(device::kUnitPrefiltered);
    const std::pair<std::string_view, int> units[] = {
        {"brushed-normal", device::kUnitBlastNormal}, {"brushed-rough", device::kUnitBlastRough},
        {"galv-color", device::kUnitGalvColour},      {"galv-normal", device::kUnitGalvNormal},
        {"galv-rough", device::kUnitGalvRough},       {"plastic-normal", device::kUnitPlasticNormal},
        {"plastic-rough", device::kUnitPlasticRough}};
    // The iterator is used unchecked, which relies on shared() having filled in all seven maps. A
    // name added here must also be in kDeviceMaps.
    for (const auto& [name, unit] : units) maps.find(name)->second.bind(unit);
    // Ten units get the sampler but only nine get a texture above: kUnitPicture is left for the
    // picture of the part being drawn.
    for (int unit :
         {device::kUnitPicture, device::kUnitStudio, device::kUnitBlastNormal, device::kUnitBlastRough,
          device::kUnitGalvColour, device::kUnitGalvNormal, device::kUnitGalvRough,
          device::kUnitPlasticNormal, device::kUnitPlasticRough, device::kUnitPrefiltered})
        sampler.bind(unit);
}

}  // namespace tessaron
