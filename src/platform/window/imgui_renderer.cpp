/*
 * Draws ImGui's draw data with OpenGL, cutting the work to the rectangles that changed. The
 * programs, buffers and font texture hang on one state object that shutdown frees; render packs
 * the lists into shared buffers, walks their commands in order and puts back the GL state it
 * noted. Some callbacks in a draw list serve as marks, known by their function's address: they
 * have render clear a rectangle, take a shortcut or blend two pictures itself. Rectangles are held
 * in framebuffer pixels counted from the top left and are turned over only when handed to GL.
 */
#include "platform/window/imgui_renderer.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/gl/gl_api.h"
#include "platform/gl/program.h"
#include "platform/gl/texture.h"

namespace tessaron {
namespace {

// The attribute locations 0, 1 and 2 are fixed here and repeated by number in init's vertex array;
// change both together.
constexpr const char* kVertexShader = R"(#version 330 core
layout (location = 0) in vec2 Position;
layout (location = 1) in vec2 UV;
layout (location = 2) in vec4 Color;
uniform mat4 ProjMtx;
out vec2 Frag_UV;
out vec4 Frag_Color;
void main() {
    Frag_UV = UV;
    Frag_Color = Color;
    gl_Position = ProjMtx * vec4(Position.xy, 0, 1);
}
)";

constexpr const char* kFragmentShader = R"(#version 330 core
in vec2 Frag_UV;
in vec4 Frag_Color;
uniform sampler2D Texture;
layout (location = 0) out vec4 Out_Color;
void main() { Out_Color = Frag_Color * texture(Texture, Frag_UV.st); }
)";

// The layered pass: one triangle over the whole viewport, cut to the pixels wanted by the scissor.
constexpr const char* kLayeredVertexShader = R"(#version 330 core
void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1));
    gl_Position = vec4(corner - 1.0, 0, 1);
}
)";

// Each texel as the blending would meet it, in bytes: the opaque picture drawn with ImGui's blending
// stays as it is (its alpha is 1), then the premultiplied one over it adds the one under times
// (255 - alpha) / 255, rounded as Mesa's software renderer rounds it.
constexpr const char* kLayeredExactShader = R"(#version 330 core
uniform sampler2D Base;
uniform sampler2D Over;
uniform ivec2 BaseOrigin;
uniform ivec2 OverOrigin;
layout (location = 0) out vec4 Out_Color;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    uvec4 base = uvec4(texelFetch(Base, p - BaseOrigin, 0) * 255.0 + 0.5);
    uvec4 over = uvec4(texelFetch(Over, ivec2(p.x - OverOrigin.x, OverOrigin.y - p.y), 0) * 255.0 + 0.5);
    uvec4 under = base * (255u - over.a);
    Out_Color = vec4(min(over + ((under + (under >> 8u) + 128u) >> 8u), uvec4(255u))) / 255.0;
}
)";

// A picture whose texture is not one texel a pixel of its box is stretched over it, and the two are
// blended in floating point. A program of its own: the software renderer runs both sides of a branch
// on a uniform, so one program for both ways would cost the exact one the stretched one's sampling.
constexpr const char* kLayeredStretchedShader = R"(#version 330 core
uniform sampler2D Base;
uniform sampler2D Over;
uniform vec4 BaseBox;
uniform vec4 OverBox;
layout (location = 0) out vec4 Out_Color;
void main() {
    vec4 base = texture(Base, (gl_FragCoord.xy - BaseBox.xy) / BaseBox.zw);
    vec2 at = (gl_FragCoord.xy - OverBox.xy) / OverBox.zw;
    vec4 over = texture(Over, vec2(at.x, 1.0 - at.y));
    Out_Color = over + base * (1.0 - over.a);
}
)";

// Storage for `needed` bytes: a half again as much, so a frame a little larger than the last does not
// grow it again.
GLsizeiptr grown(GLsizeiptr needed) { return needed + needed / 2 + 4096; }

}  // namespace

// The programs are held by value and go with this struct. The plain GL numbers do not free
// themselves, so shutdown deletes them before it drops the struct.
struct ImGuiRenderer::Gl {
    std::optional<gl::Program> program;
    GLint projection = -1;
    GLint texture = -1;
    // The layered pass's programs: [0] stretches the pictures, [1] lays them one texel a pixel.
    struct Layered {
        // Each of the two shaders declares just one pair of these uniforms, the origins or the
        // boxes. The other pair stays at -1, a location GL silently ignores, so render can set all
        // four whichever program it picked.
        std::optional<gl::Program> program;
        GLint baseOrigin = -1;
        GLint overOrigin = -1;
        GLint baseBox = -1;
        GLint overBox = -1;
    };
    std::array<Layered, 2> layered;
    GLuint emptyArray = 0;  // the layered pass reads no vertices
    GLuint vertexArray = 0;
    GLuint vertices = 0;
    GLuint indices = 0;
    // The size allocated, not the size used by the last frame; render compares each frame's need
    // with it.
    GLsizeiptr vertexBytes = 0;  // storage held
    GLsizeiptr indexBytes = 0;
    GLuint fontTexture = 0;
};

ImGuiRenderer::ImGuiRenderer() = default;

ImGuiRenderer::~ImGuiRenderer() = default;

// Needs a current GL context and an ImGui context. All three programs are built before the state
// object is made, so a failure returns with nothing set up, and the other methods that need the
// state do nothing while it is null.
bool ImGuiRenderer::init() {
    gl::Program::Build build = gl::Program::build(kVertexShader, kFragmentShader);
    gl::Program::Build stretched = gl::Program::build(kLayeredVertexShader, kLayeredStretchedShader);
    gl::Program::Build exact = gl::Program::build(kLayeredVertexShader, kLayeredExactShader);
    if (!build || !stretched || !exact) return false;
    m_gl = std::make_unique<Gl>();
    Gl& g = *m_gl;
    g.program = std::move(build.program);
    g.projection = g.program->uniformLocation("ProjMtx");
    g.texture = g.program->uniformLocation("Texture");
    g.layered[0].program = std::move(stretched.program);
    g.layered[1].program = std::move(exact.program);
    GLint lastProgram = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &lastProgram);
    for (Gl::Layered& l : g.layered) {
        l.baseOrigin = l.program->uniformLocation("BaseOrigin");
        l.overOrigin = l.program->uniformLocation("OverOrigin");
        l.baseBox = l.program->uniformLocation("BaseBox");
        l.overBox = l.program->uniformLocation("OverBox");
        // glUniform acts on the program in use, hence the switch. The sampler units are part of
        // the program's own state, so setting them once is enough: the picture below on unit 0,
        // the one above on unit 1, as render binds them.
        glUseProgram(l.program->id());
        glUniform1i(l.program->uniformLocation("Base"), 0);
        glUniform1i(l.program->uniformLocation("Over"), 1);
    }
    glUseProgram(static_cast<GLuint>(lastProgram));

    GLint lastArrayBuffer = 0, lastVertexArray = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &lastArrayBuffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &lastVertexArray);

    // One vertex array for the renderer's life, its attributes laid out as ImDrawVert is.
    glGenBuffers(1, &g.vertices);
    glGenBuffers(1, &g.indices);
    glGenVertexArrays(1, &g.vertexArray);
    glBindVertexArray(g.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, g.vertices);
    // The vertex array remembers this binding, so render reaches the index buffer just by binding
    // the vertex array. GL_ARRAY_BUFFER is not remembered that way and must be bound again before
    // each upload.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
    // Normalised, so a colour byte of 255 reaches the shader as 1.0 and not as 255.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, col)));

    // The core profile draws nothing without a vertex array bound, even when the shader makes its
    // corners from gl_VertexID alone.
    glGenVertexArrays(1, &g.emptyArray);

    glBindVertexArray(static_cast<GLuint>(lastVertexArray));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(lastArrayBuffer));

    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "tessaron_opengl3";
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;  // lists of more than 64K vertices
    return true;
}

// Keeps the font texture in step with ImGui's atlas. The atlas's texture id is the only sign of a
// change: while it still equals the number made here, nothing is uploaded. Needs the GL context
// current, since it may delete and create a texture.
void ImGuiRenderer::newFrame() {
    if (!m_gl) return;
    Gl& g = *m_gl;
    ImGuiIO& io = ImGui::GetIO();
    // Made the first time, and again when the atlas was built anew (it grew by new characters), which
    // clears its texture id.
    if (g.fontTexture &&
        io.Fonts->TexID == reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(g.fontTexture)))
        return;
    if (g.fontTexture) {
        // Forgotten before the delete, because GL may hand the same number to the next texture,
        // which would then inherit the old mark.
        gl::forgetSteady(g.fontTexture);
        glDeleteTextures(1, &g.fontTexture);
        g.fontTexture = 0;
    }
    GLint lastTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // Builds the atlas if that has not been done yet. The pixels stay the atlas's property and are
    // only read here.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    glGenTextures(1, &g.fontTexture);
    glBindTexture(GL_TEXTURE_2D, g.fontTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A row length left over from another upload would make GL step through the pixels with the
    // wrong stride and shear the glyphs.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(g.fontTexture)));
    gl::markSteady(g.fontTexture);  // never written again: a grown atlas gets a new texture
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(lastTexture));
}

// Needs the GL context current. A second call, or one without a successful init, finds no state
// and returns.
void ImGuiRenderer::shutdown() {
    if (!m_gl) return;
    Gl& g = *m_gl;
    if (g.vertexArray) glDeleteVertexArrays(1, &g.vertexArray);
    if (g.emptyArray) glDeleteVertexArrays(1, &g.emptyArray);
    if (g.vertices) glDeleteBuffers(1, &g.vertices);
    if (g.indices) glDeleteBuffers(1, &g.indices);
    if (g.fontTexture) {
        gl::forgetSteady(g.fontTexture);
        glDeleteTextures(1, &g.fontTexture);
    }
    // The ImGui context may already be gone by now; the GL objects above are freed either way.
    // Where it is still there, the atlas must not go on holding the number of a deleted texture.
    if (ImGui::GetCurrentContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.Fonts->SetTexID(nullptr);
        io.BackendRendererName = nullptr;
        io.BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
    }
    m_gl.reset();
}

long long ImGuiRenderer::bufferBytes() const {
    return m_gl ? static_cast<long long>(m_gl->vertexBytes + m_gl->indexBytes) : 0;
}

// Turns an ImGui clip rectangle into pixels from the top left, cut exactly as glScissor would be
// given it. With height 100, scale 1 and a clip of (10.5, 20.25) to (30.75, 40.5): x = 10, y =
// int(59.5) = 59, and both sides are int(20.25) = 20, which gives {10, 21, 30, 41}. The top is row
// 21, not 20, because the truncation happens in GL's upward coordinates.
ImGuiRenderer::Scissor ImGuiRenderer::scissorOf(const ImVec4& clip, ImVec2 origin, ImVec2 scale, int height) {
    const ImVec2 clipMin((clip.x - origin.x) * scale.x, (clip.y - origin.y) * scale.y);
    const ImVec2 clipMax((clip.z - origin.x) * scale.x, (clip.w - origin.y) * scale.y);
    // GL's box: from the bottom left, its width and height each cut on their own.
    const int x = static_cast<int>(clipMin.x);
    const int y = static_cast<int>(static_cast<float>(height) - clipMax.y);
    const int w = static_cast<int>(clipMax.x - clipMin.x);
    const int h = static_cast<int>(clipMax.y - clipMin.y);
    // Turned back to rows from the top, so that scissorTo gives GL the very same box again.
    return {x, height - y - h, x + w, height - y};
}

namespace {

// The pixels of `a` and `b` both (empty when none).
ImGuiRenderer::Scissor overlap(const ImGuiRenderer::Scissor& a, const ImGuiRenderer::Scissor& b) {
    // Rectangles that do not meet give a right edge left of the left one, or a bottom above the
    // top, so the result has to be checked for being empty before use.
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// GL counts rows from the bottom: with height 100, rows 21 to 41 become y = 59 and 20 rows. A
// negative width or height is a GL error that leaves the old box standing, so the callers drop
// empty rectangles first.
void scissorTo(const ImGuiRenderer::Scissor& s, int height) {
    glScissor(s.x0, height - s.y1, s.x1 - s.x0, s.y1 - s.y0);
}

// Clears the pixels of `pixels` that lie within the rectangles drawn to the clear colour set.
void clearWithin(const ImGuiRenderer::Scissor& pixels, const std::vector<ImGuiRenderer::Scissor>& drawn,
                 int height) {
    // glClear ignores the viewport and heeds only the scissor, so the scissor test has to be on
    // here or the whole framebuffer would be cleared.
    for (const ImGuiRenderer::Scissor& r : drawn) {
        const ImGuiRenderer::Scissor part = overlap(pixels, r);
        if (part.empty()) continue;
        scissorTo(part, height);
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

// A fill's clear of `pixels` within the rectangles drawn.
void clearFill(const ImGuiRenderer::Scissor& pixels, ImU32 colour, int height,
               const std::vector<ImGuiRenderer::Scissor>& drawn) {
    const auto channel = [colour](int shift) {
        return static_cast<float>((colour >> shift) & 0xFF) / 255.0f;
    };
    // The clear colour belongs to the whole program and is not among the state render puts back,
    // so it is kept and restored here.
    GLfloat last[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, last);
    glClearColor(channel(IM_COL32_R_SHIFT), channel(IM_COL32_G_SHIFT), channel(IM_COL32_B_SHIFT),
                 channel(IM_COL32_A_SHIFT));
    clearWithin(pixels, drawn, height);
    glClearColor(last[0], last[1], last[2], last[3]);
}

// The fill of ImGuiRenderer::fillClip, its colour in the callback's data, as ImGui's own back end meets it.
void clearClip(const ImDrawList*, const ImDrawCmd* command) {
    GLint viewport[4] = {0, 0, 0, 0};  // the renderer's: the framebuffer's size
    glGetIntegerv(GL_VIEWPORT, viewport);
    // There is no draw data before ImGui's first render; the main display's scale and an origin of
    // zero stand in then.
    const ImDrawData* data = ImGui::GetDrawData();
    const ImVec2 origin = data ? data->DisplayPos : ImVec2(0, 0);
    const ImVec2 scale = data ? data->FramebufferScale : ImGui::GetIO().DisplayFramebufferScale;
    const int height = viewport[3];
    const ImGuiRenderer::Scissor kept = ImGuiRenderer::scissorOf(command->ClipRect, origin, scale, height);
    if (kept.empty()) return;
    const auto colour = static_cast<ImU32>(reinterpret_cast<std::uintptr_t>(command->UserCallbackData));
    // Run as an ordinary callback, it knows of no damage, so the clip rectangle itself is the one
    // rectangle drawn.
    clearFill(kept, colour, height, {kept});
}

}  // namespace

// Fills the list's current clip rectangle. An opaque colour needs no blending, so a clear gives
// the same result without running a shader for each pixel; a translucent one has to mix with what
// is below and stays an ordinary rectangle.
void ImGuiRenderer::fillClip(ImDrawList* list, ImU32 colour) {
    if (((colour >> IM_COL32_A_SHIFT) & 0xFF) != 0xFF) {
        list->AddRectFilled(list->GetClipRectMin(), list->GetClipRectMax(), colour);
        return;
    }
    // AddCallback records the clip rectangle in force with the command. The colour travels in the
    // pointer's own bits, so there is no memory to keep alive until the list is drawn.
    list->AddCallback(clearClip, reinterpret_cast<void*>(static_cast<std::uintptr_t>(colour)));
}

bool ImGuiRenderer::isClipFill(const ImDrawCmd& command) { return command.UserCallback == clearClip; }

// Meaningful only for commands that carry a colour in their callback data; for others the same
// bits are an address or something else.
ImU32 ImGuiRenderer::fillColourOf(const ImDrawCmd& command) {
    return static_cast<ImU32>(reinterpret_cast<std::uintptr_t>(command.UserCallbackData));
}

namespace {

// The mark of ImGuiRenderer::fillsCoverClip, its colour in the callback's data: the fills after it do
// the work wherever the renderer does not take the mark's shortcut.
void coverMark(const ImDrawList*, const ImDrawCmd*) {}

ImU32 colourOf(const ImDrawCmd& command) {
    return static_cast<ImU32>(reinterpret_cast<std::uintptr_t>(command.UserCallbackData));
}

}  // namespace

// A promise by the caller: the fills that follow cover the current clip rectangle with this
// colour. It must go into the list before them. A translucent colour gets no mark, and the fills
// then simply draw as usual.
void ImGuiRenderer::fillsCoverClip(ImDrawList* list, ImU32 colour) {
    if (((colour >> IM_COL32_A_SHIFT) & 0xFF) != 0xFF) return;
    list->AddCallback(coverMark, reinterpret_cast<void*>(static_cast<std::uintptr_t>(colour)));
}

bool ImGuiRenderer::isCoverMark(const ImDrawCmd& command) { return command.UserCallback == coverMark; }

// The area of the rectangles, added one by one; a pixel in two of them would count twice, so they
// have to be disjoint. The width is widened before the multiplication, so a large product does not
// overflow an int.
long long ImGuiRenderer::Damage::pixels() const {
    long long total = 0;
    for (const Scissor& r : rects)
        if (!r.empty()) total += static_cast<long long>(r.x1 - r.x0) * (r.y1 - r.y0);
    return total;
}

namespace {

// The mark of ImGuiRenderer::drawLayered's commands: the renderer draws them itself, with its program.
void layeredMark(const ImDrawList*, const ImDrawCmd*) {}

ImGuiRenderer::Scissor intersected(ImGuiRenderer::Scissor a, const ImGuiRenderer::Scissor& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The pixels of `outer` around `hole`: the rows above and below the hole, then the columns either side of
// it; a band can be empty.
std::array<ImGuiRenderer::Scissor, 4> bandsAround(const ImGuiRenderer::Scissor& outer,
                                                  const ImGuiRenderer::Scissor& hole) {
    // Together the bands cover the outer rectangle less the hole, with no pixel in two of them.
    // For {0, 0, 100, 80} and a hole {20, 10, 60, 50} they are rows 0 to 10, rows 50 to 80, then
    // columns 0 to 20 and 60 to 100 of rows 10 to 50: 1000 + 3000 + 800 + 1600 = 6400 pixels,
    // which is 8000 - 1600. The min and max keep a hole that sticks out from widening a band.
    return {
        {{outer.x0, outer.y0, outer.x1, std::min(outer.y1, hole.y0)},
         {outer.x0, std::max(outer.y0, hole.y1), outer.x1, outer.y1},
         {outer.x0, std::max(outer.y0, hole.y0), std::min(outer.x1, hole.x0), std::min(outer.y1, hole.y1)},
         {std::max(outer.x0, hole.x1), std::max(outer.y0, hole.y0), outer.x1, std::min(outer.y1, hole.y1)}}};
}

}  // namespace

// The list keeps the pointer and not a copy, so what it points to must stay alive and unchanged
// until the list has been rendered. The const is cast away only to fit ImGui's signature;
// layeredOf gives it back.
void ImGuiRenderer::drawLayered(ImDrawList* list, const Layered* layered) {
    list->AddCallback(layeredMark, const_cast<Layered*>(layered));
}

const ImGuiRenderer::Layered* ImGuiRenderer::layeredOf(const ImDrawCmd& command) {
    return command.UserCallback == layeredMark ? static_cast<const Layered*>(command.UserCallbackData)
                                               : nullptr;
}

// The only pixels a layered command writes: its clip rectangle cut to both pictures' boxes, as the
// blend needs a texel from each.
ImGuiRenderer::Scissor ImGuiRenderer::layeredPixels(const ImDrawCmd& command, ImVec2 origin, ImVec2 scale,
                                                    int height) {
    const Layered* layered = layeredOf(command);
    if (!layered) return {};
    return intersected(intersected(scissorOf(command.ClipRect, origin, scale, height), layered->baseAt),
                       layered->overAt);
}

namespace {

// The state ImGui draws with; also what ImDrawCallback_ResetRenderState asks for.
void setUp(const ImDrawData& data, int width, int height, GLuint program, GLint projection, GLint texture,
           GLuint vertexArray) {
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha has factors of its own so that the framebuffer's alpha adds up as coverage: alpha 0.5
    // over 1 gives 0.5 + 1 × 0.5 = 1. With the colour's factors it would fall to 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_PRIMITIVE_RESTART);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Must stay the size of the framebuffer: clearClip reads its height from the viewport to turn
    // the rows over.
    glViewport(0, 0, width, height);
    const float l = data.DisplayPos.x;
    const float r = data.DisplayPos.x + data.DisplaySize.x;
    const float t = data.DisplayPos.y;
    const float b = data.DisplayPos.y + data.DisplaySize.y;
    // Column by column, as GL reads it. For a display of 800 × 600 at the origin, x = 800 gives 2
    // - 1 = 1, y = 0 gives 1, the top edge, and y = 600 gives -2 + 1 = -1, so ImGui's downward
    // rows come out the right way up.
    const float ortho[16] = {
        2.0f / (r - l),    0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, -1, 0, (r + l) / (l - r),
        (t + b) / (b - t), 0, 1};
    glUseProgram(program);
    glUniform1i(texture, 0);
    glUniformMatrix4fv(projection, 1, GL_FALSE, ortho);
    // A sampler object left on the unit would override the textures' own filters.
    glBindSampler(0, 0);
    glBindVertexArray(vertexArray);
}

}  // namespace

namespace {

// Whether the texture bound to the active unit has one texel for each pixel of `at`.
bool texelsCover(const ImGuiRenderer::Scissor& at) {
    // Asks about whichever texture is bound at the moment, so the caller has to bind the picture
    // and leave its unit active first.
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    return width == at.x1 - at.x0 && height == at.y1 - at.y0;
}

// A cover mark's shortcut, within the rectangles drawn: the whole framebuffer cleared to its colour, then
// the pixels outside its clip rectangle cleared back to `clearedTo`.
void fillWhole(const ImDrawCmd* mark, ImVec2 origin, ImVec2 scale, int width, int height,
               const ImVec4& clearedTo, const std::vector<ImGuiRenderer::Scissor>& drawn) {
    // Right only while the framebuffer still holds nothing but the clear colour, since everything
    // outside the clip rectangle is cleared again; render checks that before it calls.
    const ImU32 colour = colourOf(*mark);
    const auto channel = [colour](int shift) {
        return static_cast<float>((colour >> shift) & 0xFF) / 255.0f;
    };
    GLfloat last[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, last);
    glClearColor(channel(IM_COL32_R_SHIFT), channel(IM_COL32_G_SHIFT), channel(IM_COL32_B_SHIFT), 1);
    clearWithin({0, 0, width, height}, drawn, height);
    const ImGuiRenderer::Scissor kept = ImGuiRenderer::scissorOf(mark->ClipRect, origin, scale, height);
    // The upper edges are clamped from the lower ones, so the hole cannot turn inside out. A clip
    // from -20 to -5 becomes x0 = x1 = 0, and the bands then give the whole framebuffer its clear
    // colour back.
    const int x0 = std::clamp(kept.x0, 0, width), x1 = std::clamp(kept.x1, x0, width);
    const int y0 = std::clamp(kept.y0, 0, height), y1 = std::clamp(kept.y1, y0, height);
    glClearColor(clearedTo.x, clearedTo.y, clearedTo.z, clearedTo.w);
    for (const ImGuiRenderer::Scissor& band : bandsAround({0, 0, width, height}, {x0, y0, x1, y1}))
        clearWithin(band, drawn, height);
    glClearColor(last[0], last[1], last[2], last[3]);
}

}  // namespace

// Clears the damaged rectangles except the parts listed as written. It works on its own, outside
// render, and so switches the scissor test on itself.
void ImGuiRenderer::clear(const Damage& damage, int height, const ImVec4& colour) {
    GLfloat last[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, last);
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(colour.x, colour.y, colour.z, colour.w);
    std::vector<Scissor> left;
    for (const Scissor& r : damage.rects)
        if (!r.empty()) left.push_back(r);
    // Each written rectangle is cut out of what the earlier ones left. A rectangle of 100 × 80
    // with a written {20, 10, 60, 50} becomes four bands, and the next written rectangle is then
    // cut from those. The pieces stay disjoint, so no pixel is cleared twice.
    for (const Scissor& w : damage.written) {
        std::vector<Scissor> parts;
        for (const Scissor& r : left) {
            // Cutting around a hole that misses the piece would still be right, but could split it
            // into several bands and cost more clears.
            if (overlap(r, w).empty()) {
                parts.push_back(r);
                continue;
            }
            for (const Scissor& part : bandsAround(r, w))
                if (!part.empty()) parts.push_back(part);
        }
        left = std::move(parts);
    }
    for (const Scissor& r : left) {
        scissorTo(r, height);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glClearColor(last[0], last[1], last[2], last[3]);
    if (!scissored) glDisable(GL_SCISSOR_TEST);
}

// Without damage the whole framebuffer is drawn. The clear colour, when given, has to be the one
// the framebuffer was really cleared to, for the cover mark's shortcut paints with it; when null,
// that shortcut is off and the fills do the work.
void ImGuiRenderer::render(ImDrawData* data, const ImVec4* clearedTo, const Damage* damage) {
    if (!m_gl || !data) return;
    Gl& g = *m_gl;
    const int width = static_cast<int>(data->DisplaySize.x * data->FramebufferScale.x);
    const int height = static_cast<int>(data->DisplaySize.y * data->FramebufferScale.y);
    // A minimised window has no pixels. Returning here, before any GL call, leaves the state
    // untouched.
    if (width <= 0 || height <= 0 || data->CmdListsCount == 0) return;

    // What is put back afterwards.
    GLint lastActiveTexture = 0, lastProgram = 0, lastTexture = 0, lastSampler = 0, lastArrayBuffer = 0,
          lastVertexArray = 0;
    GLint lastPolygonMode[2] = {0, 0}, lastViewport[4] = {0, 0, 0, 0}, lastScissor[4] = {0, 0, 0, 0};
    GLint lastBlendSrcRgb = 0, lastBlendDstRgb = 0, lastBlendSrcAlpha = 0, lastBlendDstAlpha = 0;
    GLint lastBlendEquationRgb = 0, lastBlendEquationAlpha = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &lastActiveTexture);
    // The active unit is noted first and then set to 0, because the texture and sampler queries
    // below answer for the active unit, and unit 0 is the one drawn with.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_CURRENT_PROGRAM, &lastProgram);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
    glGetIntegerv(GL_SAMPLER_BINDING, &lastSampler);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &lastArrayBuffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &lastVertexArray);
    // This query can write two values, one for each side of a polygon, so it needs room for both.
    glGetIntegerv(GL_POLYGON_MODE, lastPolygonMode);
    glGetIntegerv(GL_VIEWPORT, lastViewport);
    glGetIntegerv(GL_SCISSOR_BOX, lastScissor);
    glGetIntegerv(GL_BLEND_SRC_RGB, &lastBlendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &lastBlendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &lastBlendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &lastBlendDstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &lastBlendEquationRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &lastBlendEquationAlpha);
    const GLboolean lastBlend = glIsEnabled(GL_BLEND);
    const GLboolean lastCullFace = glIsEnabled(GL_CULL_FACE);
    const GLboolean lastDepthTest = glIsEnabled(GL_DEPTH_TEST);
    const GLboolean lastStencilTest = glIsEnabled(GL_STENCIL_TEST);
    const GLboolean lastScissorTest = glIsEnabled(GL_SCISSOR_TEST);
    const GLboolean lastPrimitiveRestart = glIsEnabled(GL_PRIMITIVE_RESTART);

    const GLuint program = g.program->id();
    setUp(*data, width, height, program, g.projection, g.texture, g.vertexArray);

    // Every list into the one pair of buffers, before any draw: the storage grows when a frame needs
    // more than it holds and is otherwise written in place.
    GLsizeiptr vertexBytes = 0, indexBytes = 0;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        vertexBytes +=
            static_cast<GLsizeiptr>(list->VtxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawVert));
        indexBytes +=
            static_cast<GLsizeiptr>(list->IdxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawIdx));
    }
    glBindBuffer(GL_ARRAY_BUFFER, g.vertices);
    if (vertexBytes > g.vertexBytes) {
        // Room for half as much again: 100,000 bytes needed allocate 100,000 + 50,000 + 4,096 =
        // 154,096. New storage drops the old contents, which is harmless because every list is
        // uploaded afresh below.
        g.vertexBytes = grown(vertexBytes);
        glBufferData(GL_ARRAY_BUFFER, g.vertexBytes, nullptr, GL_STREAM_DRAW);
    }
    // No bind is needed here, as setUp has bound the vertex array that holds the index buffer.
    if (indexBytes > g.indexBytes) {
        g.indexBytes = grown(indexBytes);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, g.indexBytes, nullptr, GL_STREAM_DRAW);
    }
    // Lists lie one after another without gaps, in the order of CmdLists. The draw loop counts
    // through the same order to find each list's start again.
    GLsizeiptr vertexAt = 0, indexAt = 0;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        const auto vb =
            static_cast<GLsizeiptr>(list->VtxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawVert));
        const auto ib =
            static_cast<GLsizeiptr>(list->IdxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawIdx));
        if (vb > 0) glBufferSubData(GL_ARRAY_BUFFER, vertexAt, vb, list->VtxBuffer.Data);
        if (ib > 0) glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, indexAt, ib, list->IdxBuffer.Data);
        vertexAt += vb;
        indexAt += ib;
    }

    const ImVec2 clipOffset = data->DisplayPos;
    const ImVec2 clipScale = data->FramebufferScale;
    // The pixels drawn: the damage's rectangles, or the whole framebuffer. Every command is drawn
    // within each rectangle it reaches, cut to it: the rectangles are disjoint, so no pixel is drawn
    // twice, and a scissor changes no pixel's value.
    const Scissor everything{0, 0, width, height};
    const std::vector<Scissor> wholeFrame{everything};
    const std::vector<Scissor>& drawn = damage ? damage->rects : wholeFrame;
    std::size_t commands = 0;
    for (int n = 0; n < data->CmdListsCount; ++n)
        commands += static_cast<std::size_t>(data->CmdLists[n]->CmdBuffer.Size);
    // The bounds are used only if there is one for every command in all the lists. A count that
    // differs was made for other draw data, and each command is then taken to reach everywhere.
    const bool bounded = damage && damage->bounds.size() == commands;
    // One entry more than there are commands, so that command i owns the pieces from firstPiece[i]
    // up to firstPiece[i + 1], the last command included.
    const bool inPieces = bounded && damage->firstPiece.size() == commands + 1;
    std::size_t commandIndex = 0;
    GLint firstVertex = 0;  // of the list, in the shared buffer
    GLsizeiptr firstIndexByte = 0;
    GLuint boundTexture = 0;
    bool textureBound = false;
    bool drawnYet = false;  // whether anything has been drawn on the cleared framebuffer
    // The clip rectangle a cover mark filled whole, and its colour: its fills have nothing left to do.
    std::optional<std::pair<Scissor, ImU32>> filledWhole;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        // The command index runs on across the lists and is stepped in the loop's head, so the
        // commands skipped by a continue still count and the bounds stay matched to their
        // commands.
        for (int c = 0; c < list->CmdBuffer.Size; ++c, ++commandIndex) {
            const ImDrawCmd* cmd = &list->CmdBuffer[c];
            // The pixels the command may touch, as far as is known.
            const Scissor reach = bounded ? overlap(damage->bounds[commandIndex], everything) : everything;
            if (cmd->UserCallback == coverMark) {
                // Once something has been drawn, clearing the whole framebuffer would wipe it out,
                // so a later mark does nothing and its fills run as usual.
                if (!drawnYet && clearedTo) {
                    fillWhole(cmd, clipOffset, clipScale, width, height, *clearedTo, drawn);
                    filledWhole = {scissorOf(cmd->ClipRect, clipOffset, clipScale, height), colourOf(*cmd)};
                }
                continue;
            }
            // The mark's own fills, until something else is drawn, have been done.
            if (filledWhole && cmd->UserCallback == clearClip && colourOf(*cmd) == filledWhole->second) {
                const Scissor kept = scissorOf(cmd->ClipRect, clipOffset, clipScale, height);
                const Scissor& whole = filledWhole->first;
                if (kept.x0 >= whole.x0 && kept.y0 >= whole.y0 && kept.x1 <= whole.x1 && kept.y1 <= whole.y1)
                    continue;
            }
            // Callbacks count as drawing, since they may touch any pixel, save the one that only
            // resets the state. An empty draw command changes nothing and leaves the shortcut
            // open.
            if (cmd->UserCallback ? cmd->UserCallback != ImDrawCallback_ResetRenderState
                                  : cmd->ElemCount > 0) {
                drawnYet = true;
                filledWhole.reset();
            }
            if (cmd->UserCallback == clearClip) {
                // A clear binds no texture and changes no program, so the next command can go on
                // with the state as it stands.
                clearFill(overlap(scissorOf(cmd->ClipRect, clipOffset, clipScale, height), everything),
                          colourOf(*cmd), height, drawn);
                continue;
            }
            if (const Layered* layered = layeredOf(*cmd)) {
                const Scissor kept = overlap(layeredPixels(*cmd, clipOffset, clipScale, height), reach);
                if (kept.x1 > kept.x0 && kept.y1 > kept.y0) {
                    // Written, not blended: each pixel is the two pictures' blend.
                    glDisable(GL_BLEND);
                    glBindVertexArray(g.emptyArray);
                    GLint lastOver = 0;
                    glActiveTexture(GL_TEXTURE1);
                    glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastOver);
                    // The order matters: the texture above is bound and measured while unit 1 is
                    // active, then the one below on unit 0, because texelsCover looks at the
                    // active unit.
                    glBindTexture(GL_TEXTURE_2D, layered->over);
                    const bool overExact = texelsCover(layered->overAt);
                    glActiveTexture(GL_TEXTURE0);
                    glBindTexture(GL_TEXTURE_2D, layered->base);
                    // The exact program needs both pictures at one texel a pixel. If either is
                    // stretched, say a texture of 400 × 300 over a box of 800 × 600, both go
                    // through the stretching one.
                    const Gl::Layered& pass = g.layered[overExact && texelsCover(layered->baseAt) ? 1 : 0];
                    glUseProgram(pass.program->id());
                    // The picture below has its bottom row first, like the framebuffer. With
                    // height 100 and a box ending at row 41 the origin is 59, so the box's lowest
                    // pixel, at 59, reads texel row 0.
                    glUniform2i(pass.baseOrigin, layered->baseAt.x0, height - layered->baseAt.y1);
                    // The picture above has its top row first, so the shader subtracts the pixel's
                    // row from this origin. With height 100 and a box starting at row 21 it is 78,
                    // which is also the box's top pixel row, and 78 - 78 reads texel row 0.
                    glUniform2i(pass.overOrigin, layered->overAt.x0, height - 1 - layered->overAt.y0);
                    const auto box = [height](const Scissor& at) {
                        return std::array<float, 4>{
                            static_cast<float>(at.x0), static_cast<float>(height - at.y1),
                            static_cast<float>(at.x1 - at.x0), static_cast<float>(at.y1 - at.y0)};
                    };
                    const std::array<float, 4> baseBox = box(layered->baseAt), overBox = box(layered->overAt);
                    glUniform4f(pass.baseBox, baseBox[0], baseBox[1], baseBox[2], baseBox[3]);
                    glUniform4f(pass.overBox, overBox[0], overBox[1], overBox[2], overBox[3]);
                    for (const Scissor& r : drawn) {
                        const Scissor part = overlap(kept, r);
                        if (part.empty()) continue;
                        scissorTo(part, height);
                        // Three vertices make one triangle larger than the viewport; the scissor
                        // alone decides which of its pixels are written.
                        glDrawArrays(GL_TRIANGLES, 0, 3);
                    }
                    glActiveTexture(GL_TEXTURE1);
                    // Put back here because the restoring at the end of render deals with unit 0
                    // only.
                    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(lastOver));
                    glActiveTexture(GL_TEXTURE0);
                    // Brings back blending, ImGui's program and its vertex array. It binds no
                    // texture, so the remembered one is dropped below and the next command binds
                    // its own.
                    setUp(*data, width, height, program, g.projection, g.texture, g.vertexArray);
                    textureBound = false;
                }
                continue;
            }
            if (cmd->UserCallback) {
                if (cmd->UserCallback == ImDrawCallback_ResetRenderState) {
                    setUp(*data, width, height, program, g.projection, g.texture, g.vertexArray);
                } else {
                    // Other callbacks run once and are not cut to the damage; they see the scissor
                    // box the last draw left.
                    cmd->UserCallback(list, cmd);
                }
                textureBound = false;  // a callback may bind textures of its own
                continue;
            }
            const ImVec2 clipMin((cmd->ClipRect.x - clipOffset.x) * clipScale.x,
                                 (cmd->ClipRect.y - clipOffset.y) * clipScale.y);
            const ImVec2 clipMax((cmd->ClipRect.z - clipOffset.x) * clipScale.x,
                                 (cmd->ClipRect.w - clipOffset.y) * clipScale.y);
            // Tested before the truncation to whole pixels, so a clip that is empty or reversed
            // never gets as far as a box.
            if (clipMax.x <= clipMin.x || clipMax.y <= clipMin.y) continue;
            const Scissor kept = overlap(scissorOf(cmd->ClipRect, clipOffset, clipScale, height), reach);
            if (kept.empty()) continue;
            const auto texture = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(cmd->GetTexID()));
            // Neighbouring commands mostly share the font texture, so a bind is made only when the
            // texture changes or may have been changed.
            if (!textureBound || texture != boundTexture) {
                glBindTexture(GL_TEXTURE_2D, texture);
                boundTexture = texture;
                textureBound = true;
            }
            // Where the command's indices start in the shared buffer, in bytes: if earlier lists
            // took 1200 bytes, an offset of 30 two-byte indices gives 1260.
            const GLsizeiptr indexByte = firstIndexByte + static_cast<GLsizeiptr>(cmd->IdxOffset) *
                                                              static_cast<GLsizeiptr>(sizeof(ImDrawIdx));
            const GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
            // GL adds this to every index it reads. That is how indices that count from their own
            // list's start, and may be only 16 bits wide, reach vertices far along in the shared
            // buffer.
            const GLint baseVertex = firstVertex + static_cast<GLint>(cmd->VtxOffset);
            if (inPieces) {
                // Only the runs of triangles that reach each rectangle.
                int scissored = -1;
                for (unsigned p = damage->firstPiece[commandIndex]; p < damage->firstPiece[commandIndex + 1];
                     ++p) {
                    // The piece's rectangle is an index into the damage's rectangles, and that is
                    // what is being drawn here, since pieces are used only when there is damage.
                    const Piece& piece = damage->pieces[p];
                    const Scissor part = overlap(kept, drawn[static_cast<std::size_t>(piece.rect)]);
                    if (part.empty()) continue;
                    // The clip is the same for the whole command, so the box depends on the
                    // rectangle alone. Pieces grouped by rectangle save scissor calls; any other
                    // grouping draws the same.
                    if (piece.rect != scissored) {
                        scissorTo(part, height);
                        scissored = piece.rect;
                    }
                    const GLsizeiptr at = indexByte + static_cast<GLsizeiptr>(piece.firstElement) *
                                                          static_cast<GLsizeiptr>(sizeof(ImDrawIdx));
                    glDrawElementsBaseVertex(
                        GL_TRIANGLES, static_cast<GLsizei>(piece.elementCount), indexType,
                        reinterpret_cast<void*>(static_cast<std::intptr_t>(at)), baseVertex);
                }
                continue;
            }
            // The command's triangles are sent again for each rectangle, and the scissor keeps
            // each pass to its own pixels.
            for (const Scissor& r : drawn) {
                const Scissor part = overlap(kept, r);
                if (part.empty()) continue;
                scissorTo(part, height);
                glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(cmd->ElemCount), indexType,
                                         reinterpret_cast<void*>(static_cast<std::intptr_t>(indexByte)),
                                         baseVertex);
            }
        }
        // Stepped after the list's last command, by the same sizes the upload used; the two must
        // agree or later lists would read another's vertices.
        firstVertex += list->VtxBuffer.Size;
        firstIndexByte +=
            static_cast<GLsizeiptr>(list->IdxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawIdx));
    }

    glUseProgram(static_cast<GLuint>(lastProgram));
    // The texture and the sampler go back while unit 0 is still active, as they were read from it;
    // only then is the caller's unit made active again.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(lastTexture));
    glBindSampler(0, static_cast<GLuint>(lastSampler));
    glActiveTexture(static_cast<GLenum>(lastActiveTexture));
    glBindVertexArray(static_cast<GLuint>(lastVertexArray));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(lastArrayBuffer));
    glBlendEquationSeparate(static_cast<GLenum>(lastBlendEquationRgb),
                            static_cast<GLenum>(lastBlendEquationAlpha));
    glBlendFuncSeparate(static_cast<GLenum>(lastBlendSrcRgb), static_cast<GLenum>(lastBlendDstRgb),
                        static_cast<GLenum>(lastBlendSrcAlpha), static_cast<GLenum>(lastBlendDstAlpha));
    const auto restore = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
    restore(GL_BLEND, lastBlend);
    restore(GL_CULL_FACE, lastCullFace);
    restore(GL_DEPTH_TEST, lastDepthTest);
    restore(GL_STENCIL_TEST, lastStencilTest);
    restore(GL_SCISSOR_TEST, lastScissorTest);
    restore(GL_PRIMITIVE_RESTART, lastPrimitiveRestart);
    glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(lastPolygonMode[0]));
    glViewport(lastViewport[0], lastViewport[1], lastViewport[2], lastViewport[3]);
    glScissor(lastScissor[0], lastScissor[1], lastScissor[2], lastScissor[3]);
}

// Calls the drawing once for each band around the hole that is not empty: up to four times, or not
// at all when the hole covers the clip rectangle. The function must therefore give the same
// commands at every call and must not count on running exactly once.
void ImGuiRenderer::drawAroundHole(ImVec2 holeMin, ImVec2 holeMax, const std::function<void()>& draw) {
    // Written as negated comparisons so that a NaN in a corner also counts as no hole.
    if (!(holeMax.x > holeMin.x) || !(holeMax.y > holeMin.y)) {
        draw();
        return;
    }
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 scale = io.DisplayFramebufferScale;
    const ImVec2 origin = ImGui::GetMainViewport()->Pos;
    const int height = static_cast<int>(io.DisplaySize.y * scale.y);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 clipMin = list->GetClipRectMin(), clipMax = list->GetClipRectMax();
    const Scissor kept = scissorOf({clipMin.x, clipMin.y, clipMax.x, clipMax.y}, origin, scale, height);
    // The hole's edges go to the nearest pixel, whereas the clip is cut as the scissor cuts it. At
    // scale 2 and origin 0, an edge at 10.3 gives lround(20.6) = 21.
    const auto pixel = [](float v, float o, float s) { return static_cast<int>(std::lround((v - o) * s)); };
    const int hx0 = pixel(holeMin.x, origin.x, scale.x), hy0 = pixel(holeMin.y, origin.y, scale.y);
    const int hx1 = pixel(holeMax.x, origin.x, scale.x), hy1 = pixel(holeMax.y, origin.y, scale.y);
    for (const Scissor& band : bandsAround(kept, {hx0, hy0, hx1, hy1})) {
        if (band.x1 <= band.x0 || band.y1 <= band.y0) continue;
        // Back from pixels to ImGui's units: pixel 21 at scale 2 is 10.5. The bands already lie
        // within the clip rectangle, so there is no need to intersect with it again.
        ImGui::PushClipRect({origin.x + static_cast<float>(band.x0) / scale.x,
                             origin.y + static_cast<float>(band.y0) / scale.y},
                            {origin.x + static_cast<float>(band.x1) / scale.x,
                             origin.y + static_cast<float>(band.y1) / scale.y},
                            false);
        draw();
        ImGui::PopClipRect();
    }
}

// Shrinks a box to the whole pixels inside it, in ImGui's units. At scale 2, origin 0 and an inset
// of 1, a left edge at 10.3 gives ceil(20.6) + 1 = 22, thus 11, and a right edge at 30.3 gives
// floor(60.6) - 1 = 59, thus 29.5. A box too small for its inset comes out with its edges crossed.
std::pair<ImVec2, ImVec2> ImGuiRenderer::wholePixelsInside(ImVec2 min, ImVec2 max, float inset,
                                                           float insetRows) {
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    const ImVec2 origin = ImGui::GetMainViewport()->Pos;
    const auto in = [](float v, float o, float s, float pixels) {
        return o + (std::ceil((v - o) * s) + pixels) / s;
    };
    const auto out = [](float v, float o, float s, float pixels) {
        return o + (std::floor((v - o) * s) - pixels) / s;
    };
    // The two insets differ in unit: the one for the columns is in pixels and applied after the
    // rounding, the one for the rows is in ImGui's units and applied before it.
    return {{in(min.x, origin.x, scale.x, inset), in(min.y + insetRows, origin.y, scale.y, 0)},
            {out(max.x, origin.x, scale.x, inset), out(max.y - insetRows, origin.y, scale.y, 0)}};
}

}  // namespace tessaron
