/*
 * Blends a card's picture, its blurred copies and its face into one target, in a single pass of a
 * full-screen triangle. A face must have been set, and the programs built by ready, before compose
 * gives anything. When the card fades, compose first runs blur twice; both runs share the scratch
 * targets m_small and m_pass, so they go one after the other, each ending in a target of its own.
 * CardGlState surrounds this work and puts the caller's GL state back however compose returns.
 */
#include "device_views/card_composer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/gl/full_screen_triangle.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/program.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texture.h"
#include "platform/media/picture_orientation.h"
#include "shaders/card/card_shaders.h"

namespace tessaron {

namespace {

// The GL state a card's composition changes, put back when it is done.
class CardGlState {
public:
    // Each value is read before it is changed. Blending, scissor and depth test then go off, so
    // that the caller's settings cannot mix, clip or reject the pixels of the card's draws.
    CardGlState() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_framebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_readFramebuffer);
        glGetIntegerv(GL_VIEWPORT, m_viewport);
        glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &m_active);
        // Texture and sampler bindings belong to a unit, so each unit is made active before it is
        // asked. compose uses units 0 to 4; a sampler on unit 6 or above would need a longer loop
        // and longer arrays.
        for (int i = 0; i < 6; ++i) {
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_textures[static_cast<std::size_t>(i)]);
            // Sampler objects left on the units (the device renderer's) would override the textures' own
            // filtering: none while the card is composed.
            glGetIntegerv(GL_SAMPLER_BINDING, &m_samplers[static_cast<std::size_t>(i)]);
            glBindSampler(static_cast<GLuint>(i), 0);
        }
        m_blend = glIsEnabled(GL_BLEND);
        m_scissor = glIsEnabled(GL_SCISSOR_TEST);
        m_depth = glIsEnabled(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
    }
    ~CardGlState() {
        // Draw and read framebuffers go back separately, since the caller may have had two
        // different ones bound.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_framebuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_readFramebuffer));
        glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
        glUseProgram(static_cast<GLuint>(m_program));
        for (int i = 0; i < 6; ++i) {
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_textures[static_cast<std::size_t>(i)]));
            glBindSampler(static_cast<GLuint>(i),
                          static_cast<GLuint>(m_samplers[static_cast<std::size_t>(i)]));
        }
        // Must follow the loop, which leaves unit 5 active.
        glActiveTexture(static_cast<GLenum>(m_active));
        m_blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        m_scissor ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
        m_depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    }
    CardGlState(const CardGlState&) = delete;
    CardGlState& operator=(const CardGlState&) = delete;

private:
    GLint m_framebuffer = 0, m_readFramebuffer = 0, m_viewport[4] = {}, m_program = 0, m_active = GL_TEXTURE0;
    std::array<GLint, 6> m_textures{}, m_samplers{};
    GLboolean m_blend = GL_FALSE, m_scissor = GL_FALSE, m_depth = GL_FALSE;
};

void bindCardTexture(int unit, unsigned texture) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture);
}

// A target of that size, remade when the size differs; false when none can be had.
bool sizedCardTarget(std::unique_ptr<gl::RenderTarget>& target, int width, int height) {
    if (target && target->width() == width && target->height() == height) return true;
    // A failed make leaves the target null, so the next call tries again. A new size destroys the
    // old target, so pointers to it end here.
    target = gl::RenderTarget::make(width, height);
    return target != nullptr;
}

// Packs the stops as (location, amount) pairs: three stops fill values 0 to 5 and the other 36
// stay 0, while stops past the 21st are dropped. glUniform2fv writes to the program in use, so
// `program` must be current.
void setCardStops(const gl::Program& program, const char* name, const std::vector<BlurStop>& stops) {
    std::array<float, 42> values{};
    const std::size_t n = std::min<std::size_t>(stops.size(), 21);
    for (std::size_t i = 0; i < n; ++i) {
        values[2 * i] = static_cast<float>(stops[i].location);
        values[2 * i + 1] = static_cast<float>(stops[i].amount);
    }
    glUniform2fv(program.uniformLocation(name), 21, values.data());
}

}  // namespace

// Constructor and destructor stand here because the header only declares the gl types, and
// unique_ptr needs the full type to delete one.
CardComposer::CardComposer() = default;
CardComposer::~CardComposer() = default;

// m_tried is set before building, so a failed build is not repeated on every frame. The programs
// are stored only after both have built.
bool CardComposer::ready() {
    if (m_tried) return m_blur && m_compose;
    m_tried = true;
    gl::Program::Build blurBuild = gl::Program::buildFullScreen(card_shaders::source("card_blur"));
    if (!blurBuild) {
        m_failure = blurBuild.error.message();
        return false;
    }
    gl::Program::Build composeBuild = gl::Program::buildFullScreen(card_shaders::source("card_compose"));
    if (!composeBuild) {
        m_failure = composeBuild.error.message();
        return false;
    }
    m_blur = std::make_unique<gl::Program>(std::move(*blurBuild.program));
    m_compose = std::make_unique<gl::Program>(std::move(*composeBuild.program));
    m_triangle = std::make_unique<gl::FullScreenTriangle>();
    return true;
}

void CardComposer::setFace(const RgbaImage& face) {
    // A face without a size or with too few bytes is ignored and the last one stays: 2 × 2 pixels
    // need 16 bytes.
    if (face.width < 1 || face.height < 1 ||
        face.rgba.size() < static_cast<std::size_t>(face.width) * static_cast<std::size_t>(face.height) * 4)
        return;
    if (!m_face || m_face->width() != face.width || m_face->height() != face.height)
        m_face = std::make_unique<gl::Texture>(face.width, face.height, gl::TextureFormat::rgba8);
    // Rows go up top row first; the compose shader reads the face from the top.
    m_face->upload(face.rgba.data());
}

// `out` must have the quarter size too and be neither scratch target, as GL leaves reading a
// texture while drawing into it undefined. Leaves `out` bound.
bool CardComposer::blur(unsigned source, int width, int height, double radius, gl::RenderTarget& out) {
    // The art at a quarter of its pixels, blurred across and then down with σ shrunk alike.
    const int w = std::max(1, width / 4), h = std::max(1, height / 4);
    if (!sizedCardTarget(m_small, w, h) || !sizedCardTarget(m_pass, w, h)) return false;
    // Sigma counts in pixels of the small target, so a radius of 20 becomes 5. The floor keeps a
    // radius of 0 from giving a sigma of 0.
    const float sigma = static_cast<float>(std::max(radius / 4, 0.01));
    m_blur->use();
    m_blur->setInt("picture", 0);
    m_blur->setFloat("sigma", 0.01f);  // the plain copy that downsamples
    m_blur->setVec2("texelStep", 0, 0);
    m_small->framebuffer().bind();
    bindCardTexture(0, source);
    m_triangle->draw();
    m_blur->setFloat("sigma", sigma);
    m_pass->framebuffer().bind();
    bindCardTexture(0, m_small->texture().id());
    m_blur->setVec2("texelStep", 1.0f / static_cast<float>(w), 0);
    m_triangle->draw();
    out.framebuffer().bind();
    bindCardTexture(0, m_pass->texture().id());
    m_blur->setVec2("texelStep", 0, 1.0f / static_cast<float>(h));
    m_triangle->draw();
    return true;
}

const gl::RenderTarget* CardComposer::compose(const Layers& layers) {
    if (!ready() || !m_face || layers.width < 1 || layers.height < 1) return nullptr;
    CardGlState saved;
    if (!sizedCardTarget(m_out, layers.width, layers.height)) return nullptr;
    const bool fades = layers.fades && layers.art != 0;
    if (fades) {
        // The same rounding as in blur, which draws into these: 750 × 1050 gives 187 × 262, and a
        // side below 4 gives 1.
        const int w = std::max(1, layers.width / 4), h = std::max(1, layers.height / 4);
        if (!sizedCardTarget(m_blurA, w, h) || !sizedCardTarget(m_blurB, w, h)) return nullptr;
        if (!blur(layers.art, layers.width, layers.height, layers.radiusA, *m_blurA)) return nullptr;
        if (!blur(layers.art, layers.width, layers.height, layers.radiusB, *m_blurB)) return nullptr;
    }
    // blur leaves its own target bound and its own program in use, so both are set again before
    // the final draw.
    m_out->framebuffer().bind();
    m_compose->use();
    m_compose->setInt("art", 0);
    m_compose->setInt("art2", 1);
    m_compose->setInt("blurA", 2);
    m_compose->setInt("blurB", 3);
    m_compose->setInt("overlay", 4);
    const unsigned any = layers.art ? layers.art : m_face->id();  // every sampler bound to something
    bindCardTexture(0, any);
    bindCardTexture(1, layers.art2 ? layers.art2 : any);
    bindCardTexture(2, fades ? m_blurA->texture().id() : any);
    bindCardTexture(3, fades ? m_blurB->texture().id() : any);
    bindCardTexture(4, m_face->id());
    m_compose->setInt("hasArt", layers.art ? 1 : 0);
    m_compose->setVec3("ground", layers.ground[0], layers.ground[1], layers.ground[2]);
    m_compose->setInt("hasArt2", layers.art ? (layers.art2 ? 1 : 0) : 0);
    m_compose->setVec4("art2Rect", static_cast<float>(layers.art2Rect.x),
                       static_cast<float>(layers.art2Rect.y), static_cast<float>(layers.art2Rect.width),
                       static_cast<float>(layers.art2Rect.height));
    m_compose->setInt("fades", fades ? 1 : 0);
    // The one count sent comes from stopsA, so stopsB needs as many stops; the cap matches
    // setCardStops.
    m_compose->setInt("stopCount", static_cast<int>(std::min<std::size_t>(21, layers.stopsA.size())));
    setCardStops(*m_compose, "stopsA", layers.stopsA);
    setCardStops(*m_compose, "stopsB", layers.stopsB);
    m_compose->setVec2("size", static_cast<float>(layers.width), static_cast<float>(layers.height));
    m_compose->setFloat("corner", static_cast<float>(layers.corner));
    m_triangle->draw();
    // The composer keeps ownership: the next compose draws over this target, or replaces it when
    // the size differs.
    return m_out.get();
}

}  // namespace tessaron
