// The kit's pixels: the studio and scans read from the resource folder, and the studio's bake drawn by
// the controller shader in whatever context is current and read back as floats, so that any device can
// upload them without drawing again.
#include <stb_image.h>

#include <string>
#include <utility>

#include "models3d/controller_kit.h"
#include "models3d/controller_kit_lock.h"
#include "models3d/controller_shader.h"
#include "models3d/surface.h"
#include "platform/core/resources.h"
#include "platform/gl/current_context.h"
#include "platform/gl/full_screen_triangle.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/mip_texture.h"
#include "platform/gl/sampler.h"

namespace tessaron {
namespace models3d {

// Hands out one shared set of pixels and remakes it when the resource folder changes.
// ControllerKit::pixels holds the kit lock while it compares folders and, if they differ, runs
// makePixels, which cannot do without the studio and its bake but skips a scan that does not load.
// bakeStudio needs a current GL context: it uploads the studio, draws one roughness into each mip
// level and reads the levels back. A failure travels up as an empty result and leaves the cached
// set untouched, so the next request tries again.
std::recursive_mutex& kitLock() {
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace models3d

namespace {

// Replaced only after a successful make; callers holding the earlier set keep it alive through
// their own pointers.
std::shared_ptr<const ControllerKit::Pixels> g_pixels;  // guarded by kitLock()

// Four channels are requested whatever the file holds, so the copy is width * height * 4 bytes;
// the file's own count lands in channels and is not used. The sizes are widened before multiplying
// so the product is not formed in int.
std::optional<BytePixels> loadScan(const std::filesystem::path& path) {
    int width = 0, height = 0, channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!data) return std::nullopt;
    BytePixels pixels{width, height,
                      std::vector<std::uint8_t>(data, data + static_cast<std::size_t>(width) *
                                                                 static_cast<std::size_t>(height) * 4)};
    stbi_image_free(data);
    return pixels;
}

// Puts back the GL state the bake changes, for a bake drawn in a context that draws other things (the
// window's).
class ControllerKitPixelsStateKeeper {
public:
    ControllerKitPixelsStateKeeper() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_framebuffer);
        glGetIntegerv(GL_VIEWPORT, m_viewport);
        glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &m_activeTexture);
        // The texture and sampler queries answer for the active unit, so the bake's unit is
        // selected first, after the caller's active unit has been saved.
        glActiveTexture(GL_TEXTURE0 + models3d::kUnitBakeStudio);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_texture);
        glGetIntegerv(GL_SAMPLER_BINDING, &m_sampler);
        for (std::size_t i = 0; i < std::size(kCaps); ++i) m_enabled[i] = glIsEnabled(kCaps[i]);
        glGetBooleanv(GL_COLOR_WRITEMASK, m_colourMask);
    }
    // The bindings go back while the bake's unit is active; only then is the caller's active unit
    // restored. The other order would put the texture on the wrong unit.
    ~ControllerKitPixelsStateKeeper() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_framebuffer));
        glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
        glUseProgram(static_cast<GLuint>(m_program));
        glActiveTexture(GL_TEXTURE0 + models3d::kUnitBakeStudio);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_texture));
        glBindSampler(models3d::kUnitBakeStudio, static_cast<GLuint>(m_sampler));
        glActiveTexture(static_cast<GLenum>(m_activeTexture));
        for (std::size_t i = 0; i < std::size(kCaps); ++i) {
            if (m_enabled[i])
                glEnable(kCaps[i]);
            else
                glDisable(kCaps[i]);
        }
        glColorMask(m_colourMask[0], m_colourMask[1], m_colourMask[2], m_colourMask[3]);
    }
    ControllerKitPixelsStateKeeper(const ControllerKitPixelsStateKeeper&) = delete;
    ControllerKitPixelsStateKeeper& operator=(const ControllerKitPixelsStateKeeper&) = delete;

private:
    // These must cover every capability bakeStudio disables, or the bake would leave one switched
    // off for the caller.
    static constexpr GLenum kCaps[] = {GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_CULL_FACE,
                                       GL_STENCIL_TEST};
    GLint m_framebuffer = 0;
    GLint m_viewport[4] = {};
    GLint m_program = 0;
    GLint m_activeTexture = GL_TEXTURE0;
    GLint m_texture = 0;
    GLint m_sampler = 0;
    GLboolean m_enabled[std::size(kCaps)] = {};
    GLboolean m_colourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
};

std::shared_ptr<const ControllerKit::Pixels> makePixels(const std::filesystem::path& folder) {
    if (ControllerKit::hooks().makingPixels) ControllerKit::hooks().makingPixels();
    auto pixels = std::make_shared<ControllerKit::Pixels>();
    pixels->folder = folder;
    std::optional<FloatPixels> studio = loadStudioHDR(folder / "studio.hdr");
    // Nothing can be drawn or baked without the studio, so the whole set fails here, unlike a
    // scan.
    if (!studio) return nullptr;
    pixels->studio = std::move(*studio);
    auto baked = bakeStudio(pixels->studio, ControllerKit::hooks().file);
    if (!baked) return nullptr;
    pixels->baked = std::move(*baked);
    std::vector<std::string> names;
    for (models3d::Surface surface : models3d::kAllSurfaces) {
        names.push_back(std::string(models3d::resourceBaseName(surface)) + "-normal");
        names.push_back(std::string(models3d::resourceBaseName(surface)) + "-rough");
    }
    names.emplace_back("galv-color");
    // A scan that cannot be read simply has no entry, so readers of the map must allow for an
    // absent name. Keys carry no extension, as in "galv-color".
    for (const std::string& name : names)
        if (std::optional<BytePixels> scan = loadScan(folder / (name + ".jpg")))
            pixels->scans.emplace(name, std::move(*scan));
    return pixels;
}

}  // namespace

std::optional<FloatPixels> loadStudioHDR(const std::filesystem::path& path) {
    int width = 0, height = 0, channels = 0;
    float* data = stbi_loadf(path.c_str(), &width, &height, &channels, 4);
    if (!data) return std::nullopt;
    FloatPixels pixels{width, height,
                       std::vector<float>(data, data + static_cast<std::size_t>(width) *
                                                           static_cast<std::size_t>(height) * 4)};
    stbi_image_free(data);
    return pixels;
}

std::optional<std::array<FloatPixels, kBakedLevels>> bakeStudio(
    const FloatPixels& studio, const std::function<std::string(std::string_view)>& file) {
    if (!gl::hasCurrentContext()) return std::nullopt;
    // The upload reads through a bare pointer, so the buffer must really hold the stated size: a 4
    // by 2 studio needs at least 32 floats.
    if (studio.width < 1 || studio.height < 1 ||
        studio.rgba.size() <
            static_cast<std::size_t>(studio.width) * static_cast<std::size_t>(studio.height) * 4)
        return std::nullopt;
    // Declared before the GL objects below, so it is destroyed after them and puts the caller's
    // bindings back last, on the early returns as well.
    const ControllerKitPixelsStateKeeper keep;
    std::optional<gl::Program> program =
        models3d::buildControllerProgram(models3d::ControllerProgram::bake, file);
    if (!program) return std::nullopt;

    gl::MipTexture map(studio.width, studio.height, gl::TextureFormat::rgba16f);
    map.upload(0, studio.rgba.data());
    map.generateMipmaps();
    gl::MipTexture target(kBakedWidth, kBakedHeight, gl::TextureFormat::rgba16f, kBakedLevels);
    const gl::Sampler sampler(gl::SamplerSettings{});  // linear within and between levels, clamped
    const gl::FullScreenTriangle triangle;

    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    // Left on by other drawing, any of these could drop or mix fragments, and the levels would
    // then hold something other than the shader's output.
    for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_CULL_FACE, GL_STENCIL_TEST})
        glDisable(cap);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    program->use();
    map.bind(models3d::kUnitBakeStudio);
    sampler.bind(models3d::kUnitBakeStudio);
    bool drawn = true;
    // Each pass attaches a single level of the target, so the viewport has to shrink with it.
    for (int level = 0; level < kBakedLevels && drawn; ++level) {
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.id(), level);
        if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            drawn = false;
            break;
        }
        glViewport(0, 0, target.width(level), target.height(level));
        // Roughness climbs by a fifth per level: level 0 is drawn at 0, level 3 at 0.6 and level 5
        // would be 1.
        program->setFloat("roughness", static_cast<float>(level) / 5.0f);
        triangle.draw();
    }
    // The loop breaks instead of returning, so the framebuffer is deleted after a failed level
    // too.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    if (!drawn) return std::nullopt;

    std::array<FloatPixels, kBakedLevels> levels;
    for (int level = 0; level < kBakedLevels; ++level) {
        FloatPixels& out = levels[static_cast<std::size_t>(level)];
        out.width = target.width(level);
        out.height = target.height(level);
        out.rgba = target.readFloats(level);
    }
    return levels;
}

std::shared_ptr<const ControllerKit::Pixels> ControllerKit::pixels() {
    // Held through the whole make, so a second thread waits and then finds the finished set
    // instead of baking its own.
    const std::lock_guard lock(models3d::kitLock());
    const std::filesystem::path folder = resourceFolder();
    if (g_pixels && g_pixels->folder == folder) return g_pixels;
    std::shared_ptr<const Pixels> made = makePixels(folder);
    // When a make fails the caller gets null, not the set of another folder. That older set stays
    // cached and is served again if the folder changes back.
    if (made) g_pixels = made;
    return made;
}

}  // namespace tessaron
