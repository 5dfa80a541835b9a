// Each face goes through the graphics card rather than ImGui: ImGui's textured triangles interpolate
// affinely and would warp a face seen in perspective. The face pictures come from the tapes library; the
// front's and back's are repainted as the turn moves their glint, the spine's and edge's only when the
// tape changes.
#include "library/tape_case_drawing.h"

#include <cmath>
#include <cstdio>

#include "platform/gl/current_context.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/program.h"
#include "platform/gl/texture.h"
#include "shaders/tape/tape_shaders.h"

namespace tessaron {

// Named rather than file-local, as TapeCaseDrawing::Gl holds them.
namespace tape_case_drawing_detail {

// A face's picture with the share of the texture it fills (its pixel size is rounded up).
struct FacePicture {
    // Stays null when the painted face gave no pixels; draw() then leaves that face out.
    std::unique_ptr<gl::Texture> texture;
    double u = 1;  // share of the texture's width the picture fills
    double v = 1;
};

}  // namespace tape_case_drawing_detail

namespace {

// The GL state a drawing changes, put back when it is done.
class StateKeeper {
public:
    // Has to be made before the first GL call that changes any of this, so both drawing paths
    // create it just ahead of binding their framebuffer. The draw and read framebuffers are kept
    // apart because they may differ, and binding the target can replace both.
    StateKeeper() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_framebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_readFramebuffer);
        glGetIntegerv(GL_VIEWPORT, m_viewport);
        glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &m_vertexArray);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &m_arrayBuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &m_activeTexture);
        // The active unit is already saved, so it can be switched here: a texture binding is read
        // for the active unit, and unit 0 is the one the faces are drawn with. The bindings of
        // other units are not saved, so a drawing must not touch them.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_texture);
        m_blend = glIsEnabled(GL_BLEND);
        m_scissor = glIsEnabled(GL_SCISSOR_TEST);
        m_depth = glIsEnabled(GL_DEPTH_TEST);
        m_cull = glIsEnabled(GL_CULL_FACE);
        glGetIntegerv(GL_BLEND_SRC_RGB, &m_srcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &m_dstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &m_srcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &m_dstAlpha);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &m_eqRgb);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &m_eqAlpha);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, m_clear);
    }
    ~StateKeeper() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_framebuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_readFramebuffer));
        glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
        glUseProgram(static_cast<GLuint>(m_program));
        glBindVertexArray(static_cast<GLuint>(m_vertexArray));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(m_arrayBuffer));
        // Goes to whichever unit is active, which is unit 0 as long as the drawing has not
        // selected another. It therefore comes before the caller's unit is made active again.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_texture));
        glActiveTexture(static_cast<GLenum>(m_activeTexture));
        auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
        set(GL_BLEND, m_blend);
        set(GL_SCISSOR_TEST, m_scissor);
        set(GL_DEPTH_TEST, m_depth);
        set(GL_CULL_FACE, m_cull);
        glBlendEquationSeparate(static_cast<GLenum>(m_eqRgb), static_cast<GLenum>(m_eqAlpha));
        glBlendFuncSeparate(static_cast<GLenum>(m_srcRgb), static_cast<GLenum>(m_dstRgb),
                            static_cast<GLenum>(m_srcAlpha), static_cast<GLenum>(m_dstAlpha));
        glClearColor(m_clear[0], m_clear[1], m_clear[2], m_clear[3]);
    }
    StateKeeper(const StateKeeper&) = delete;
    StateKeeper& operator=(const StateKeeper&) = delete;

private:
    GLint m_framebuffer = 0, m_readFramebuffer = 0, m_viewport[4] = {}, m_program = 0, m_vertexArray = 0,
          m_arrayBuffer = 0;
    GLint m_activeTexture = GL_TEXTURE0, m_texture = 0;
    GLboolean m_blend = GL_FALSE, m_scissor = GL_FALSE, m_depth = GL_FALSE, m_cull = GL_FALSE;
    GLint m_srcRgb = GL_ONE, m_dstRgb = GL_ZERO, m_srcAlpha = GL_ONE, m_dstAlpha = GL_ZERO;
    GLint m_eqRgb = GL_FUNC_ADD, m_eqAlpha = GL_FUNC_ADD;
    GLfloat m_clear[4] = {};
};

// Turns a painted surface into a texture. `width` and `height` are the picture's size in points
// before rounding, `scale` its pixels a point. A surface without pixels gives a FacePicture with
// no texture, which callers have to check.
tape_case_drawing_detail::FacePicture upload(const TapeSurface& surface, double width, double height,
                                             double scale) {
    tape_case_drawing_detail::FacePicture face;
    const PremultipliedPixels pixels = pixelsOf(surface.get());
    if (pixels.rgba.empty()) return face;
    face.texture = std::make_unique<gl::Texture>(pixels.width, pixels.height, gl::TextureFormat::rgba8);
    face.texture->upload(pixels.rgba.data());  // rows from the top: texture coordinate 0 is the top
    // The rounded-up pixel size leaves a strip the picture does not fill, and the quad must stop
    // short of it. A picture 130.5 pixels wide in a texture of 131 gives u ≈ 0.996.
    face.u = width * scale / pixels.width;
    face.v = height * scale / pixels.height;
    return face;
}

}  // namespace

// Everything made in the GL context. The context has to be current when this is destroyed, since
// the names are deleted with GL calls.
struct TapeCaseDrawing::Gl {
    std::optional<gl::Program> program;
    std::optional<gl::Program> placeProgram;  // made when places are first drawn
    GLuint vertexArray = 0;
    GLuint buffer = 0;
    std::unique_ptr<gl::Texture> target;
    // Declared after `target`, so it is destroyed first: the framebuffer goes before the texture
    // attached to it. The drawing paths keep the same order when they replace the two.
    std::unique_ptr<gl::Framebuffer> framebuffer;
    std::array<tape_case_drawing_detail::FacePicture, 4> faces;  // by CaseSide
    // No value means not painted yet. Only the front and back are compared with it, as the other
    // two faces do not depend on the turn.
    std::array<std::optional<double>, 4> facesTurn;              // the turn each face picture was painted at
    tape_case_drawing_detail::FacePicture shadow;
    double frameWidth = 0;  // points
    double frameHeight = 0;

    ~Gl() {
        if (buffer) glDeleteBuffers(1, &buffer);
        if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
    }
};

TapeCaseDrawing::TapeCaseDrawing() = default;
TapeCaseDrawing::~TapeCaseDrawing() = default;

// Makes the shader program and the vertex buffer at the first drawing and returns true at once
// afterwards. A missing context is not remembered, so a later call tries again; a failed build is,
// so that the shaders are not built and the message not printed every frame.
bool TapeCaseDrawing::prepare() {
    if (m_gl) return true;
    if (m_failed || !gl::hasCurrentContext()) return false;
    auto made = std::make_unique<Gl>();
    gl::Program::Build build =
        gl::Program::build(tape_shaders::source("tape_face_vertex"), tape_shaders::source("tape_face"));
    if (!build) {
        std::fprintf(stderr, "tape case: %s\n", build.error.message().c_str());
        m_failed = true;
        return false;
    }
    made->program = std::move(build.program);
    glGenVertexArrays(1, &made->vertexArray);
    glGenBuffers(1, &made->buffer);
    // No StateKeeper exists yet at this point, so the two bindings changed below are saved and put
    // back by hand.
    GLint previousArray = 0, previousBuffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    glBindVertexArray(made->vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, made->buffer);
    // Room for one quad, 4 corners of 6 floats or 96 bytes; drawQuad() overwrites it for each
    // face.
    glBufferData(GL_ARRAY_BUFFER, 4 * 6 * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    // A vertex is 24 bytes: four floats of clip position, then two of texture coordinate starting
    // at byte 16. The vertex array records the buffer bound at this call, so the buffer has to be
    // bound first.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<const void*>(4 * sizeof(float)));  // NOLINT: GL's offset
    glBindVertexArray(static_cast<GLuint>(previousArray));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
    // Handed over only when complete, as a set m_gl is what tells later calls that everything is
    // ready.
    m_gl = std::move(made);
    return true;
}

// Draws one quad with the program, vertex array and framebuffer its caller has bound. With `side`
// at 0 or more it draws places and ignores texture, shade and gloss; otherwise it draws the
// picture. The caller must have made the matching program current, since only uniforms are set
// here.
void TapeCaseDrawing::drawQuad(const std::array<std::array<double, 4>, 4>& corners, double u, double v,
                               unsigned texture, double shade, double gloss, int side) {
    // Corners are in the frame's points, multiplied through by their divisor w; clip space keeps that
    // divisor so that the card interpolates the picture in perspective.
    const double fw = m_gl->frameWidth, fh = m_gl->frameHeight;
    const std::array<std::array<double, 2>, 4> uvs{{{0, 0}, {u, 0}, {u, v}, {0, v}}};
    float data[4 * 6];
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& [X, Y, Z, W] = corners[i];
        (void)Z;
        // The card divides by W, so this ends as 2x / fw − 1 with x = X / W. With fw = 87, X = 87
        // and W = 2 the point lies at x = 43.5: the line gives 0, the middle of the frame. The
        // next line does the same for Y with its sign turned, so that y = 0 lands at the top.
        data[i * 6 + 0] = static_cast<float>(2 * X / fw - W);
        data[i * 6 + 1] = static_cast<float>(W - 2 * Y / fh);
        // Depth is left at 0: there is no depth test, and what covers what follows from the order
        // of the calls.
        data[i * 6 + 2] = 0;
        data[i * 6 + 3] = static_cast<float>(W);
        data[i * 6 + 4] = static_cast<float>(uvs[i][0]);
        data[i * 6 + 5] = static_cast<float>(uvs[i][1]);
    }
    // The array buffer binding is not part of the vertex array, so binding that array in the
    // caller does not bring this buffer along for the upload below.
    glBindBuffer(GL_ARRAY_BUFFER, m_gl->buffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(data), data);
    if (side >= 0) {
        // Sides count from 0, so 1 is added to keep 0 free for pixels the clear left without a
        // face.
        m_gl->placeProgram->setFloat("side", static_cast<float>(side + 1));
    } else {
        glBindTexture(GL_TEXTURE_2D, texture);
        m_gl->program->setFloat("shade", static_cast<float>(shade));
        m_gl->program->setFloat("gloss", static_cast<float>(gloss));
    }
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

const gl::Texture* TapeCaseDrawing::draw(const Input& input) {
    if (!prepare()) return nullptr;
    // Equal input costs no GL drawing. The returned texture belongs to this object and is replaced
    // when the size or format changes, so callers should not hold it past the next call.
    if (m_last && *m_last == input && m_gl->target) return m_gl->target.get();
    const double u = CaseLayout::unit(input.width);
    const double scale = input.scale;
    const double fw = CaseLayout::kFrameWidth * u, fh = CaseLayout::kFrameHeight * u;
    // Rounds up so that no part of the frame is cut off: 87 points at scale 1.5 are 130.5 pixels
    // and become 131. The small subtraction keeps floating-point noise just above a whole number
    // from adding a pixel.
    const int pw = static_cast<int>(std::ceil(fw * scale - 1e-6));
    const int ph = static_cast<int>(std::ceil(fh * scale - 1e-6));
    // Returns before anything is changed, so the last picture and its input stay as they were.
    if (!(u > 0) || pw < 1 || ph < 1 || pw > 8192 || ph > 8192) return nullptr;
    // A failed build is not remembered here, unlike in prepare(): the next request for places
    // tries again, and coloured drawings go on working.
    if (input.places && !m_gl->placeProgram) {
        gl::Program::Build build = gl::Program::build(tape_shaders::source("tape_face_vertex"),
                                                      tape_shaders::source("tape_face_place"));
        if (!build) {
            std::fprintf(stderr, "tape case: %s\n", build.error.message().c_str());
            return nullptr;
        }
        m_gl->placeProgram = std::move(build.program);
    }
    if (input.places) return drawPlaces(input, pw, ph);

    // A new tape, style, size or scale makes every face anew; a new turn only the front and back.
    const bool sameFaces = m_last && m_last->facts == input.facts && m_last->style == input.style &&
                           m_last->width == input.width && m_last->scale == input.scale &&
                           m_last->cards == input.cards && !m_last->places;
    // The shadow flag is left out of the comparison because it changes no face picture. A places
    // drawing in between counts as a change, so all faces are painted again after it.
    if (!sameFaces) {
        for (auto& face : m_gl->faces) face = {};
        m_gl->facesTurn = {};
    }
    // A places drawing leaves a target of another format, so size alone is not enough to reuse it.
    if (!m_gl->target || m_gl->target->width() != pw || m_gl->target->height() != ph ||
        m_gl->target->format() != gl::TextureFormat::rgba8) {
        m_gl->framebuffer.reset();
        m_gl->target = std::make_unique<gl::Texture>(pw, ph, gl::TextureFormat::rgba8);
        m_gl->framebuffer = std::make_unique<gl::Framebuffer>(*m_gl->target);
    }
    // drawQuad() reads these to turn points into clip space, so they have to be set before the
    // first quad.
    m_gl->frameWidth = fw;
    m_gl->frameHeight = fh;

    const StateKeeper keep;
    m_gl->framebuffer->bind();
    glViewport(0, 0, pw, ph);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied
    m_gl->program->use();
    m_gl->program->setInt("face", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(m_gl->vertexArray);

    // The floor shadow, flat under the case.
    const CaseLayout::Shadow shadow =
        input.shadow ? CaseLayout::floorShadow(u, input.turn, scale) : CaseLayout::Shadow{};
    // Made anew at every drawing, because its shape depends on the turn. It is drawn before the
    // faces so that they cover it.
    m_gl->shadow = upload(shadow.picture, shadow.width, shadow.height, scale);
    if (input.shadow && m_gl->shadow.texture) {
        const double cx = fw / 2, cy = fh / 2 + CaseLayout::kShadowDrop * u;
        const double x0 = cx - shadow.width / 2, y0 = cy - shadow.height / 2;
        const double x1 = x0 + shadow.width, y1 = y0 + shadow.height;
        drawQuad({{{x0, y0, 0, 1}, {x1, y0, 0, 1}, {x1, y1, 0, 1}, {x0, y1, 0, 1}}}, m_gl->shadow.u,
                 m_gl->shadow.v, m_gl->shadow.texture->id(), 0, 0);
    }

    m_facesDrawn.clear();
    // Without a depth test a later face paints over an earlier one, so the order faces() returns
    // decides what is in front.
    for (const CaseLayout::Face& face : CaseLayout::faces(u, input.turn)) {
        const Placed& placed = face.placed;
        if (!placed.shown()) continue;
        const auto side = static_cast<std::size_t>(face.side);
        const bool turns = face.side == CaseSide::front || face.side == CaseSide::back;
        tape_case_drawing_detail::FacePicture& picture = m_gl->faces[side];
        // A front or back that was turned away keeps its old picture and turn; the comparison
        // makes it anew when it shows again. Going from a turn of 0.1 to 0.2 repaints these two if
        // shown and reuses the spine and edge.
        if (!picture.texture || (turns && m_gl->facesTurn[side] != input.turn)) {
            const TapeSurface painted = paintCaseFace(face.side, input.facts, input.style, u, input.turn,
                                                      scale, m_pictures, input.cards);
            picture = upload(painted, placed.width, placed.height, scale);
            m_gl->facesTurn[side] = input.turn;
        }
        if (!picture.texture) continue;
        // Each face's frame is centred in the case's frame.
        auto corners = placed.corners();
        // Corners are already multiplied by their divisor, so the shift has to be too. With a
        // frame 87 wide and a face 70 wide, ox is 8.5; a corner whose divisor is 2 gets 17 added,
        // which the later division brings back to 8.5.
        const double ox = (fw - placed.width) / 2, oy = (fh - placed.height) / 2;
        for (auto& c : corners) {
            c[0] += ox * c[3];
            c[1] += oy * c[3];
        }
        drawQuad(corners, picture.u, picture.v, picture.texture->id(), placed.shade(), placed.gloss());
        m_facesDrawn.push_back(face.side);
    }
    m_last = input;
    ++m_drawings;
    return m_gl->target.get();
}

// The places counterpart of draw(), which has checked the size and built the program before
// calling it. It draws the same faces at the same corners but paints no pictures and no shadow.
// The half-float target holds fractions finer than 8 bits and face numbers above 1.
const gl::Texture* TapeCaseDrawing::drawPlaces(const Input& input, int pw, int ph) {
    const double u = CaseLayout::unit(input.width);
    if (!m_gl->target || m_gl->target->width() != pw || m_gl->target->height() != ph ||
        m_gl->target->format() != gl::TextureFormat::rgba16f) {
        m_gl->framebuffer.reset();
        m_gl->target = std::make_unique<gl::Texture>(pw, ph, gl::TextureFormat::rgba16f);
        m_gl->framebuffer = std::make_unique<gl::Framebuffer>(*m_gl->target);
    }
    const double fw = CaseLayout::kFrameWidth * u, fh = CaseLayout::kFrameHeight * u;
    m_gl->frameWidth = fw;
    m_gl->frameHeight = fh;
    const StateKeeper keep;
    m_gl->framebuffer->bind();
    glViewport(0, 0, pw, ph);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);  // a later face takes the pixel whole
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    m_gl->placeProgram->use();
    glBindVertexArray(m_gl->vertexArray);
    m_facesDrawn.clear();
    for (const CaseLayout::Face& face : CaseLayout::faces(u, input.turn)) {
        const Placed& placed = face.placed;
        if (!placed.shown()) continue;
        auto corners = placed.corners();
        const double ox = (fw - placed.width) / 2, oy = (fh - placed.height) / 2;
        for (auto& c : corners) {
            c[0] += ox * c[3];
            c[1] += oy * c[3];
        }
        // Full texture coordinates, 0 to 1 both ways, since they stand for the share across and
        // down the face and not for a padded picture.
        drawQuad(corners, 1, 1, 0, 0, 0, static_cast<int>(face.side));
        m_facesDrawn.push_back(face.side);
    }
    m_last = input;
    ++m_drawings;
    return m_gl->target.get();
}

gl::Image TapeCaseDrawing::read() const {
    // Refuses a places picture, whose pixels are not colours.
    if (!m_gl || !m_gl->framebuffer || !m_last || m_last->places) return {};
    return m_gl->framebuffer->read();
}

std::vector<float> TapeCaseDrawing::placesOf() const {
    if (!m_gl || !m_gl->framebuffer || !m_last || !m_last->places) return {};
    const int w = m_gl->framebuffer->width(), h = m_gl->framebuffer->height();
    std::vector<float> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    // Only the read framebuffer is changed here, so it is put back by hand and without a
    // StateKeeper.
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_gl->framebuffer->id());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    std::vector<float> places(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    for (int y = 0; y < h; ++y) {
        // GL gives the bottom row first, so rows are taken from the end: with h = 3, output row 0
        // comes from row 2. The fourth float of each pixel is dropped.
        const float* row =
            rgba.data() + static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w) * 4;
        float* out = places.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 3;
        for (int x = 0; x < w; ++x) {
            out[x * 3] = row[x * 4];
            out[x * 3 + 1] = row[x * 4 + 1];
            out[x * 3 + 2] = row[x * 4 + 2];
        }
    }
    return places;
}

}  // namespace tessaron
