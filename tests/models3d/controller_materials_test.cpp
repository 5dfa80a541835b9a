// The controller shader's material steps on Mesa's EGL: one quad drawn with one block U into a float
// target and its pixels read back, either through the real fragment stage (what is cut away reads alpha 0;
// an overlay reads its premultiplied colour and coverage) or through a probe that runs the material steps
// and shows what they leave for the lighting (base, glow, ao, the normal).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models3d/controller_shader.h"
#include "models3d/controller_shader_records.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/program.h"
#include "platform/gl/uniform_buffer.h"

namespace tessaron::models3d {
namespace {

using Rgba = std::array<float, 4>;

// Which two of the mesh's own axes the quad spans (the third is fixed at its depth).
enum class Plane { xy, xz, yz };

struct Quad {
    Plane plane = Plane::xy;
    float a0 = -10, a1 = 10;  // the first axis across the target, left to right
    float b0 = -10, b1 = 10;  // the second, bottom to top
    float depth = 0;          // the third coordinate
    int width = 100, height = 100;
};

// A texture uploaded top row first, with its mip levels.
struct Picture {
    int width = 1, height = 1;
    std::vector<float> rgba;  // width × height × 4
};

class ControllerMaterialsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        m_context = gl::OffscreenContext::create(&error);
        if (!m_context) GTEST_FAIL() << error.message();
        // Every texture a probe does not choose is clear, so no mask or print shows by accident.
        m_clear = upload({1, 1, {0, 0, 0, 0}});
    }
    void TearDown() override {
        m_programs.clear();
        for (GLuint t : m_textures) glDeleteTextures(1, &t);
    }

    GLuint upload(const Picture& picture) {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, picture.width, picture.height, 0, GL_RGBA, GL_FLOAT,
                     picture.rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        m_textures.push_back(id);
        return id;
    }

    // Draws `quad` with `u` and reads the target back. With `probe` empty the fragment stage is the real
    // one; otherwise the material steps run and `probe` (a vec4 expression) is the pixel.
    std::vector<Rgba> draw(const Quad& quad, U u, const std::string& probe = {}, GLuint tex = 0,
                           GLuint scan = 0) {
        const std::string probeFile =
            "out vec4 fragColor;\nvoid main() {\n m = int(u.base.w);\n cutOuts();\n materialSetUp();\n"
            " vec4 over;\n if (overlay(over)) { fragColor = over; return; }\n caseSurfaces();\n "
            "scannedGrain();\n"
            " sidesTowardFoot();\n playingParts();\n if (cutAway) discard;\n fragColor = " +
            probe + ";\n}\n";
        // Without a probe, the real fragment stage: the program for all, or m_material's own.
        const std::optional<int> material = probe.empty() ? m_material : std::nullopt;
        const std::string key = material ? "material " + std::to_string(*material) : probe;
        auto built = m_programs.find(key);
        if (built == m_programs.end()) {
            std::vector<std::string_view> files = fragmentFiles(ControllerProgram::main);
            if (!probe.empty()) files.back() = "probe";
            const std::string fragment = composeShader(
                files,
                [&](std::string_view name) {
                    return name == "probe" ? probeFile : std::string(controllerShaderFile(name));
                },
                material);
            gl::Program::Build build =
                gl::Program::build(composeShader(vertexFiles(ControllerProgram::main)), fragment);
            EXPECT_TRUE(build) << build.error.message();
            if (!build) return {};
            built = m_programs.emplace(key, std::move(*build.program)).first;
        }
        gl::Program& program = built->second;
        glUniformBlockBinding(program.id(), glGetUniformBlockIndex(program.id(), "U"), kBindingU);
        program.use();
        program.setInt("tex", kUnitTex);
        program.setInt("plN", kUnitScanNormal);
        program.setInt("plR", kUnitScanRough);

        // The quad's axes map straight onto the target; depth sits mid-range.
        const float ca = (quad.a0 + quad.a1) / 2, cb = (quad.b0 + quad.b1) / 2;
        const float sa = 2 / (quad.a1 - quad.a0), sb = 2 / (quad.b1 - quad.b0);
        const int ia = quad.plane == Plane::yz ? 1 : 0;
        const int ib = quad.plane == Plane::xy ? 1 : 2;
        u.mvp = {};
        u.mvp[ia * 4 + 0] = sa;
        u.mvp[ib * 4 + 1] = sb;
        u.mvp[12] = -ca * sa;
        u.mvp[13] = -cb * sb;
        u.mvp[14] = 0.5f;
        u.mvp[15] = 1;
        if (u.model == Float4x4{}) u.model = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        if (u.eye == Float4{}) u.eye = {ca, cb, 1000, 1};

        std::vector<CV> vertices;
        const float corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corners) {
            const float a = quad.a0 + c[0] * (quad.a1 - quad.a0), b = quad.b0 + c[1] * (quad.b1 - quad.b0);
            CV v;
            float* p[3] = {&v.px, &v.py, &v.pz};
            *p[ia] = a;
            *p[ib] = b;
            *p[3 - ia - ib] = quad.depth;
            v.nz = 1;  // every probe is lit as a top facing the camera
            v.u = c[0];
            v.v = 1 - c[1];  // v = 0 at the top row
            vertices.push_back(v);
        }
        GLuint vao = 0, vbo = 0, target = 0, framebuffer = 0;
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(CV)), vertices.data(),
                     GL_STATIC_DRAW);
        for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(CV), nullptr);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(CV),
                              reinterpret_cast<void*>(offsetof(CV, nx)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(CV), reinterpret_cast<void*>(offsetof(CV, u)));

        gl::UniformBuffer buffer(sizeof(U));
        buffer.update(&u, sizeof(U));
        buffer.bind(kBindingU);
        for (int unit = 0; unit < 5; ++unit) {
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
            glBindTexture(GL_TEXTURE_2D, unit == kUnitTex && tex           ? tex
                                         : unit == kUnitScanNormal && scan ? scan
                                                                           : m_clear);
        }

        glActiveTexture(GL_TEXTURE7);  // the target is bound on a unit no probe samples
        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, quad.width, quad.height, 0, GL_RGBA, GL_FLOAT, nullptr);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        glViewport(0, 0, quad.width, quad.height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        std::vector<Rgba> pixels(static_cast<std::size_t>(quad.width * quad.height));
        glReadPixels(0, 0, quad.width, quad.height, GL_RGBA, GL_FLOAT, pixels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &target);
        glActiveTexture(GL_TEXTURE0);
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
        m_quad = quad;
        return pixels;
    }

    // The pixel whose square holds the point (a, b) of the last quad drawn.
    static Rgba at(const std::vector<Rgba>& pixels, const Quad& quad, float a, float b) {
        int i = static_cast<int>(
            std::floor((a - quad.a0) / (quad.a1 - quad.a0) * static_cast<float>(quad.width)));
        int j = static_cast<int>(
            std::floor((b - quad.b0) / (quad.b1 - quad.b0) * static_cast<float>(quad.height)));
        i = std::clamp(i, 0, quad.width - 1);
        j = std::clamp(j, 0, quad.height - 1);
        return pixels[static_cast<std::size_t>(j * quad.width + i)];
    }
    Rgba at(const std::vector<Rgba>& pixels, float a, float b) const { return at(pixels, m_quad, a, b); }

    std::unique_ptr<gl::OffscreenContext> m_context;
    GLuint m_clear = 0;
    std::vector<GLuint> m_textures;
    std::map<std::string, gl::Program> m_programs;  // built once per probe or material
    std::optional<int> m_material;                  // draw() without a probe uses this material's program
    Quad m_quad;
};

Float4 f4(float x, float y, float z, float w) { return {x, y, z, w}; }

// The face's openings: dials with their rings of holes, the screen pocket and the pad apertures, the ports
// in the back edge, the power switch in the right end. Alpha 0 where the pixel was cut away.
TEST_F(ControllerMaterialsTest, CutOutsOpenOnlyWhereTheyAre) {
    struct Case {
        const char* name;
        Plane plane;
        float depth;
        float a, b;  // the point, in the plane's two axes
        bool cut;
    };
    U u;
    u.base = f4(0.5f, 0.5f, 0.5f, 1);
    // One dial at (20, 0) with 11 holes over 270 degrees on a ring of 8 mm; (0, 0) is no dial.
    u.dials0 = f4(20, 0, 0, 0);
    u.dialSpec = f4(5, 8, 11, 0.6f);
    // A 2 × 2 grid of 6 mm apertures from (-20, 10), 10 mm apart; a screen pocket round (0, -20).
    u.cutScreen = f4(0, -20, 6, 3);
    u.padGrid = f4(-20, 10, 10, 3);
    u.padGrid2 = f4(2, 2, 10, 0);
    u.cutSpec = f4(1, 0.5f, 30, 40);  // back edge at y 30, right end at x 40
    const Case face[] = {
        {"no dial at the origin", Plane::xy, 0, 0, 0, false},
        {"dial counterbore", Plane::xy, 0, 20, 5.2f, true},
        {"ring hole straight up", Plane::xy, 0, 20, 8, true},
        {"ring between two holes", Plane::xy, 0, 20 + 8 * std::sin(13.5f * 0.0174533f),
         8 * std::cos(13.5f * 0.0174533f), false},
        {"screen pocket", Plane::xy, 0, 4, -19, true},
        {"first aperture", Plane::xy, 0, -20, 10, true},
        {"last aperture", Plane::xy, 0, -10.5f, 0.5f, true},
        {"between apertures", Plane::xy, 0, -15, 10, false},
        {"where a third column would be", Plane::xy, 0, 0, 10, false},
    };
    Quad q{Plane::xy, -40, 40, -40, 40, 0, 160, 160};
    for (const bool dialsOff : {false, true}) {
        U v = u;
        if (dialsOff) v.dialSpec[0] = 0;
        const auto pixels = draw(q, v);
        for (const Case& c : face) {
            const bool dial = std::string(c.name).find("dial") != std::string::npos ||
                              std::string(c.name).find("ring") != std::string::npos;
            const bool expected = c.cut && !(dialsOff && dial);
            EXPECT_EQ(at(pixels, c.a, c.b)[3] == 0.0f, expected)
                << c.name << (dialsOff ? " (no counterbore)" : "");
        }
    }

    // The ports, in the back edge's x-z plane: only within 0.6 mm of it; a port with z 0 is skipped.
    U side;
    side.base = f4(0.5f, 0.5f, 0.5f, 0);
    side.cutSpec = u.cutSpec;
    side.port0 = f4(10, -5, 4, 1.5f);
    side.port1 = f4(-10, -5, 0, 1.5f);
    side.power = f4(0, -5, 3, 1.2f);
    const Case sides[] = {
        {"port on the back edge", Plane::xz, 30.5f, 10, -5, true},
        {"port 0.7 mm in", Plane::xz, 30.7f, 10, -5, false},
        {"port with z 0", Plane::xz, 30, -10, -5, false},
        {"switch on the right end", Plane::yz, 39.4f, 0, -5, true},
        {"switch 0.8 mm in", Plane::yz, 39.2f, 0, -5, false},
    };
    for (const Case& c : sides) {
        Quad s{c.plane, -20, 20, -10, 0, c.depth, 80, 20};
        const auto pixels = draw(s, side);
        EXPECT_EQ(at(pixels, c.a, c.b)[3] == 0.0f, c.cut) << c.name;
    }
}

// Material 19 style 2: a black base is a plain slot, a coloured one the milled groove in its own metal.
TEST_F(ControllerMaterialsTest, SideSlotIsPlainOnBlackAndMilledOnColour) {
    U u;
    u.rect = f4(0, 0, 6, 2);
    u.sheen = f4(0, 2, 0, 0);
    const Quad q{Plane::xz, -10, 10, -5, 5, 0, 80, 40};
    u.base = f4(0, 0, 0, 19);
    Rgba slot = at(draw(q, u), q, 0.1f, 0.1f);
    // Half way up the slot: mix(dark, lighter, ~0.5), coverage 0.95.
    EXPECT_NEAR(slot[0], 0.08f, 0.003f);
    EXPECT_NEAR(slot[3], 0.95f, 1e-4f);
    u.base = f4(0.8f, 0.2f, 0.1f, 19);
    Rgba groove = at(draw(q, u), q, 0.1f, 0.1f);
    EXPECT_NEAR(groove[0], 0.36f * 0.8f, 1e-3f);
    EXPECT_NEAR(groove[1], 0.36f * 0.2f, 1e-3f);
    EXPECT_NEAR(groove[3], 1.0f, 1e-4f);
    EXPECT_EQ(at(draw(q, u), q, 9, 4)[3], 0.0f);  // nothing outside
}

// The own controller's ring of holes: value 0 lights none; value 1 lights every hole, the last the current
// one in the LED colour, the others warm white.
TEST_F(ControllerMaterialsTest, OwnDialRingLightsHolesUpToItsValue) {
    U u;
    u.base = f4(0, 0, 0, 13);
    u.ink = f4(0, 0, 0, 1);
    u.led = f4(0, 0, 1, 0);
    u.rect = f4(0, 0, 10, 10);
    u.params = f4(0, 5, 0, 0);
    const float ringR = 12.3f;
    const Quad q{Plane::xy, -15, 15, -15, 15, 0, 300, 300};
    auto holeAt = [&](int k) {
        const float angle = (-135.0f + 67.5f * static_cast<float>(k)) * 0.0174533f;
        return std::array<float, 2>{std::sin(angle) * ringR, std::cos(angle) * ringR};
    };
    const auto dark = draw(q, u);
    for (int k = 0; k < 5; ++k) {
        const Rgba p = at(dark, q, holeAt(k)[0], holeAt(k)[1]);
        EXPECT_NEAR(p[3], 1.0f, 1e-3f) << "hole " << k;
        EXPECT_LT(p[0] + p[1] + p[2], 0.1f) << "hole " << k;
    }
    u.params[0] = 1;
    const auto full = draw(q, u);
    for (int k = 0; k < 4; ++k) {
        const Rgba p = at(full, q, holeAt(k)[0], holeAt(k)[1]);
        EXPECT_NEAR(p[0], 1.1f * 0.55f, 0.01f) << "hole " << k;  // warm white at 55 %
        EXPECT_GT(p[0], p[2]) << "hole " << k;
    }
    const Rgba current = at(full, q, holeAt(4)[0], holeAt(4)[1]);
    EXPECT_NEAR(current[2], 1.1f, 0.01f);
    EXPECT_NEAR(current[0], 1.1f * 0.12f, 0.01f);
}

// A knob's LED ring at 0.5: lit from the lower left through the left up to the top, dim beyond; the quarter
// below the knob is never drawn.
TEST_F(ControllerMaterialsTest, KnobRingLightsClockwiseToItsValue) {
    U u;
    u.base = f4(0, 0, 0, 13);
    u.emit = f4(1, 0, 0, 1);
    u.rect = f4(0, 0, 10, 10);
    u.params = f4(0.5f, 0, 0, 0);
    const Quad q{Plane::xy, -15, 15, -15, 15, 0, 300, 300};
    const auto pixels = draw(q, u);
    struct Case {
        float t;  // degrees clockwise from the lower left
        float coverage;
    };
    const Case cases[] = {{5, 1},       {45, 1},      {130, 1}, {140, 0.22f},
                          {225, 0.22f}, {265, 0.22f}, {300, 0}, {330, 0}};
    for (const Case& c : cases) {
        const float angle = (c.t + 135) * 0.0174533f;
        const Rgba p = at(pixels, q, 12.3f * std::cos(angle), -12.3f * std::sin(angle));
        EXPECT_NEAR(p[3], c.coverage, 0.02f) << c.t;
        EXPECT_NEAR(p[0], c.coverage * (c.coverage == 1 ? 1.15f : 0.6f), 0.02f) << c.t;
    }
}

// The speaker's field (22) draws whole holes or none: every hole's middle is dark all over or not at all.
TEST_F(ControllerMaterialsTest, SpeakerFieldNeverShowsAPartialHole) {
    U u;
    u.base = f4(0.6f, 0.6f, 0.6f, 22);
    u.rect = f4(0, 0, 20, 8);
    u.params = f4(2, 0, 0, 8);  // 2 mm pitch in a pill of radius 8
    const Quad q{Plane::xy, -21, 21, -9, 9, 0, 420, 180};
    const auto pixels = draw(q, u, "vec4(ao, 0.0, 0.0, 1.0)");
    int whole = 0, none = 0;
    const float rh = 0.64f;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 8; ++j) {
            const float cx = -19.0f + 2.0f * static_cast<float>(i), cy = -7.0f + 2.0f * static_cast<float>(j);
            int dark = 0, total = 0;
            for (float dx = -0.5f * rh; dx <= 0.5f * rh; dx += 0.1f)
                for (float dy = -0.5f * rh; dy <= 0.5f * rh; dy += 0.1f) {
                    ++total;
                    if (at(pixels, cx + dx, cy + dy)[0] < 0.35f) ++dark;
                }
            EXPECT_TRUE(dark == 0 || dark == total) << "hole at " << cx << ", " << cy;
            (dark == total ? whole : none) += 1;
        }
    EXPECT_GT(whole, 100);  // the field is mostly holes
    EXPECT_GT(none, 0);     // but the pill's corners drop some
}

// The back plate (28): the mark pressed in, read from behind (x runs the other way); the cell at row 0
// column 6 has no dimple and holds the orange dot with its hairline.
TEST_F(ControllerMaterialsTest, BackPlatePressesTheMarkFromBehind) {
    U u;
    u.base = f4(0.5f, 0.5f, 0.5f, 28);
    u.rect = f4(0, 0, 2, 0);  // the mark's centre and its 2 mm pitch
    u.hole = f4(20, 20, 0, 0);
    const Quad q{Plane::xy, -8, 8, -8, 8, 0, 320, 320};
    const auto pixels = draw(q, u, "vec4(base, pressed)");
    struct Case {
        const char* name;
        float x, y;
        float pressed;
        float red;
    };
    const float hair = 4.8f * 2.0f / 17.0f;
    const Case cases[] = {
        {"orange dot, row 0 column 6", -6, 6, 0, 0.9f},
        {"its hairline", -6 + hair, 6, 0, 0.425f},
        {"small dimple, row 0 column 0", 6, 6, 0.017f / 0.042f, 0.5f},
        {"large dot, row 2 column 4", -2, 2, 1, 0.5f},
        {"small dimple, row 2 column 2", 2, 2, 0.017f / 0.042f, 0.5f},
        {"large dot, row 6 column 0", 6, -6, 1, 0.5f},
        {"between the dots", 1, 1, 0, 0.5f},
    };
    for (const Case& c : cases) {
        const Rgba p = at(pixels, c.x, c.y);
        EXPECT_NEAR(p[3], c.pressed, 0.02f) << c.name;
        EXPECT_NEAR(p[0], c.red, 0.01f) << c.name;
    }
}

// Scanned grain tilts the normal where it resolves, and is gone (not weaker) seen nearly edge-on or where a
// pixel covers four or more of the scan's texels.
TEST_F(ControllerMaterialsTest, GrainIsGoneEdgeOnAndWhereItIsFinerThanAPixel) {
    Picture scan{64, 64, {}};
    for (int i = 0; i < 64 * 64; ++i) scan.rgba.insert(scan.rgba.end(), {1.0f, 0.5f, 0.5f, 1.0f});  // tilt +x
    const GLuint normals = upload(scan);
    struct Case {
        const char* name;
        float tile;    // mm; the quad's pixels are 0.1 mm
        float facing;  // N·V
        bool grain;
    };
    const Case cases[] = {
        {"facing, resolved", 20, 1, true},
        {"edge-on", 20, 0.07f, false},
        {"four and a half texels a pixel", 2, 1, false},
    };
    const Quad q{Plane::xy, -5, 5, -5, 5, 0, 100, 100};
    for (const Case& c : cases) {
        U u;
        u.base = f4(0.5f, 0.5f, 0.5f, 51);
        u.surface = f4(c.tile, 1, 0.3f, 0.7f);
        u.eye = f4(0, 1000 * std::sqrt(1 - c.facing * c.facing), 1000 * c.facing, 1);
        const Rgba n = at(draw(q, u, "vec4(N, rough)", 0, normals), q, 0.05f, 0.05f);
        if (c.grain)
            EXPECT_GT(n[0], 0.5f) << c.name;
        else
            EXPECT_EQ(n[0], 0.0f) << c.name;
    }
}

// A knob's pointer turns clockwise from the lower left: at 0.5 it points straight up.
TEST_F(ControllerMaterialsTest, KnobPointerFollowsItsValue) {
    struct Case {
        float value;
        float x, y;
        bool line;
    };
    const Case cases[] = {
        {0.5f, 0, 5, true},      {0.5f, 0, -5, false},    {0.5f, 5, 0, false},    {0.5f, -5, 0, false},
        {0, -3.5f, -3.5f, true}, {0, 3.5f, -3.5f, false}, {1, 3.5f, -3.5f, true},
    };
    const Quad q{Plane::xy, -10, 10, -10, 10, 0, 200, 200};
    for (const Case& c : cases) {
        U u;
        u.base = f4(0.9f, 0.9f, 0.9f, 7);
        u.rect = f4(0, 0, 10, 10);
        u.params = f4(c.value, 0, 0, 0);
        const Rgba p = at(draw(q, u, "vec4(base, 1.0)"), q, c.x, c.y);
        EXPECT_NEAR(p[0], c.line ? 0.08f : 0.9f, 0.01f) << c.value << " at " << c.x << ", " << c.y;
    }
}

// A dot picture on a pad or key: centred, its pitch the side over the span (12 for 12 columns or more),
// the side 52 % of the pad on a maker's controller, 30 % on the own pad, 55 % on the own key; an empty
// scene's pad shows it at 30 %.
TEST_F(ControllerMaterialsTest, DotPictureIsLaidOutOnItsPitch) {
    struct Case {
        const char* name;
        int material;
        bool own;
        int cols, rows;
        float side;  // mm
        float span;
        float scene;     // params.x
        float strength;  // how far the dot's base moves toward its ink
    };
    const Case cases[] = {
        {"maker's pad, 5 x 7", 3, false, 5, 7, 5.2f, 9, 0, 0.85f},
        {"own pad, 5 x 7", 3, true, 5, 7, 3, 9, 0, 0.92f},
        {"own key, 5 x 7", 5, true, 5, 7, 5.5f, 9, 0, 0.55f},
        {"maker's pad, 16 x 8", 3, false, 16, 8, 5.2f, 12, 0, 0.85f},
        {"empty scene", 3, false, 5, 7, 5.2f, 9, -1, 0.85f * 0.3f},
    };
    const Quad q{Plane::xy, -5, 5, -5, 5, 0, 400, 400};
    for (const Case& c : cases) {
        U u;
        u.base = f4(0, 0, 0, static_cast<float>(c.material));
        u.emit = f4(1, 0, 0, 0);
        u.rect = f4(0, 0, 5, 5);
        u.params = f4(c.scene, static_cast<float>(c.cols), static_cast<float>(c.rows), 1);
        u.ink = f4(1, 0, 0, c.own ? 1.0f : 0.0f);
        u.led = f4(1, 0, 0, 0);
        const std::uint32_t row = (1u << c.cols) - 1u;
        u.g0 = {row, row, row, row};
        u.g1 = {row, row, row, row};
        const auto pixels = draw(q, u, "vec4(base, 1.0)");
        const float pitch = c.side / c.span;
        const float left = -static_cast<float>(c.cols) * pitch / 2,
                    top = static_cast<float>(c.rows) * pitch / 2;
        auto dotRed = [&](float col, float r) {
            return at(pixels, left + (col + 0.5f) * pitch, top - (r + 0.5f) * pitch)[0];
        };
        EXPECT_NEAR(dotRed(0, 0), c.strength, 0.03f) << c.name << ": first dot";
        EXPECT_NEAR(dotRed(static_cast<float>(c.cols - 1), static_cast<float>(c.rows - 1)), c.strength, 0.03f)
            << c.name << ": last dot";
        EXPECT_LT(dotRed(-1, 0), 0.02f) << c.name << ": left of the picture";
        EXPECT_LT(dotRed(static_cast<float>(c.cols), 0), 0.02f) << c.name << ": right of the picture";
        EXPECT_LT(dotRed(-0.5f, 0), 0.02f) << c.name << ": between dots";
    }
    // A 16-column picture is 4/3 of the side wide.
    EXPECT_NEAR(16 * 5.2f / 12, 5.2f * 4 / 3, 1e-5f);
}

// A screen: powering with one ring open shows only the middle dot; with every large dot in and none out, all
// fifteen large dots and the live dot in its colour; dark and unpowered it gives no light.
TEST_F(ControllerMaterialsTest, ScreenLightsTheMarkAsItPowers) {
    const float pt = 10 * 2 * 0.6f / 7;
    auto cellAt = [&](int row, int col) {
        return std::array<float, 2>{static_cast<float>(col - 3) * pt, -static_cast<float>(row - 3) * pt};
    };
    const Quad q{Plane::xy, -20, 20, -10, 10, 0, 400, 200};
    U u;
    u.base = f4(0, 0, 0, 10);
    u.rect = f4(0, 0, 20, 10);
    u.emit = f4(1, 0.3f, 0.1f, 0);
    const float white = std::pow(0.92f, 2.2f) * 2.6f;

    u.glyph = f4(1, 0, 0, 1);
    u.params = f4(0, 1, 0, 0);
    auto pixels = draw(q, u, "vec4(glow, 1.0)");
    EXPECT_NEAR(at(pixels, cellAt(3, 3)[0], cellAt(3, 3)[1])[0], 0.3f * white, 0.02f);
    for (const auto& [row, col] : {std::pair{3, 2}, {2, 3}, {0, 0}, {6, 6}})
        EXPECT_EQ(at(pixels, cellAt(row, col)[0], cellAt(row, col)[1])[0], 0.0f) << row << ", " << col;

    u.glyph = f4(1, 16, 0, 1);
    u.params = f4(0, 0, 0, 0);
    pixels = draw(q, u, "vec4(glow, 1.0)");
    for (int cell : {18, 19, 20, 30, 31, 32, 33, 34, 42, 43, 44, 45, 46, 47, 48})
        EXPECT_NEAR(at(pixels, cellAt(cell / 7, cell % 7)[0], cellAt(cell / 7, cell % 7)[1])[0], white, 0.02f)
            << "cell " << cell;
    const Rgba live = at(pixels, cellAt(0, 6)[0], cellAt(0, 6)[1]);
    EXPECT_NEAR(live[0], 2.6f, 0.02f);
    EXPECT_NEAR(live[1], 2.6f * std::pow(0.3f, 2.2f), 0.02f);
    EXPECT_EQ(at(pixels, cellAt(0, 0)[0], cellAt(0, 0)[1])[0], 0.0f);  // a small dot, no ring open

    u.glyph = f4(1, 16, 1, 0);  // not powering, nothing shown
    pixels = draw(q, u, "vec4(glow, base.r)");
    float most = 0;
    for (const Rgba& p : pixels) most = std::max({most, p[0], p[1], p[2]});
    EXPECT_EQ(most, 0.0f);
    EXPECT_NEAR(at(pixels, 0.45f, 0.45f)[3], 0.03f, 1e-4f);  // the faint pixel grid

    // Rounded corners cut the screen's outline; the corner's pixel is gone, the middle drawn.
    u.params = f4(0, 0, 0, 3);
    pixels = draw(q, u);
    EXPECT_EQ(at(pixels, 19.9f, 9.9f)[3], 0.0f);
    EXPECT_EQ(at(pixels, 0, 0)[3], 1.0f);
}

// A program made for one material draws what the program for all draws with that material's blocks: a
// case side, the face with its openings, a lit dial ring, a slot, a speaker field and the back plate,
// drawn both ways, each pixel the same within a float's rounding.
TEST_F(ControllerMaterialsTest, AMaterialsOwnProgramDrawsWhatTheProgramForAllDraws) {
    struct Case {
        const char* name;
        U u;
        Quad quad;
    };
    std::vector<Case> cases;
    U side;
    side.base = f4(0.3f, 0.4f, 0.5f, 0);
    side.extra = f4(0.5f, 0, 0, 0);
    cases.push_back({"case side", side, Quad{Plane::xz, -10, 10, -5, 5, 0, 60, 30}});
    U face;
    face.base = f4(0.5f, 0.5f, 0.5f, 1);
    face.dials0 = f4(20, 0, 0, 0);
    face.dialSpec = f4(5, 8, 11, 0.6f);
    face.cutScreen = f4(0, -20, 6, 3);
    face.padGrid = f4(-20, 10, 10, 3);
    face.padGrid2 = f4(2, 2, 10, 0);
    face.cutSpec = f4(1, 0.5f, 30, 40);
    cases.push_back({"face with openings", face, Quad{Plane::xy, -40, 40, -40, 40, 0, 80, 80}});
    U ring;
    ring.base = f4(0, 0, 0, 13);
    ring.ink = f4(0, 0, 0, 1);
    ring.led = f4(0, 0, 1, 0);
    ring.rect = f4(0, 0, 10, 10);
    ring.params = f4(0.6f, 5, 0, 0);
    cases.push_back({"dial ring", ring, Quad{Plane::xy, -15, 15, -15, 15, 0, 90, 90}});
    U slot;
    slot.base = f4(0.8f, 0.2f, 0.1f, 19);
    slot.rect = f4(0, 0, 6, 2);
    slot.sheen = f4(0, 2, 0, 0);
    cases.push_back({"slot", slot, Quad{Plane::xz, -10, 10, -5, 5, 0, 80, 40}});
    U speaker;
    speaker.base = f4(0.6f, 0.6f, 0.6f, 22);
    speaker.rect = f4(0, 0, 20, 8);
    speaker.params = f4(2, 0, 0, 8);
    cases.push_back({"speaker", speaker, Quad{Plane::xy, -21, 21, -9, 9, 0, 126, 54}});
    U plate;
    plate.base = f4(0.5f, 0.5f, 0.5f, 28);
    plate.rect = f4(0, 0, 2, 0);
    plate.hole = f4(20, 20, 0, 0);
    cases.push_back({"back plate", plate, Quad{Plane::xy, -8, 8, -8, 8, 0, 96, 96}});

    for (const Case& c : cases) {
        m_material.reset();
        const std::vector<Rgba> forAll = draw(c.quad, c.u);
        m_material = static_cast<int>(c.u.base[3]);
        const std::vector<Rgba> own = draw(c.quad, c.u);
        ASSERT_EQ(own.size(), forAll.size()) << c.name;
        int differing = 0, lit = 0;
        for (std::size_t i = 0; i < own.size(); ++i) {
            lit += forAll[i][3] > 0;
            for (int k = 0; k < 4; ++k)
                differing += std::abs(own[i][static_cast<std::size_t>(k)] -
                                      forAll[i][static_cast<std::size_t>(k)]) > 1e-4f;
        }
        EXPECT_EQ(differing, 0) << c.name;
        EXPECT_GT(lit, 0) << c.name;  // something was drawn
    }
}

}  // namespace
}  // namespace tessaron::models3d
