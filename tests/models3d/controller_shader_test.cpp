// The controller shader on Mesa's EGL: its three programs build, the block U's offsets as GL lays them out
// equal the C++ record's, and the lighting steps, each run in a one-pixel probe, agree with a CPU mirror
// and with the values worked out by hand.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "lighting_mirror.h"
#include "models3d/controller_shader.h"
#include "models3d/controller_shader_records.h"
#include "platform/gl/full_screen_triangle.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/mip_texture.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/program.h"
#include "platform/gl/uniform_buffer.h"

namespace tessaron::models3d {
namespace {

namespace m = mirror;

// googletest makes a fresh fixture for each test, so no GL object or binding carries over from one
// test to the next. The programs, buffers and textures made in a test or in probe() are locals,
// destroyed while m_context still exists, and GL calls need that.
class ControllerShaderTest : public ::testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so no GL call runs without a
    // context.
    void SetUp() override {
        gl::ContextError error;
        m_context = gl::OffscreenContext::create(&error);
        if (!m_context) GTEST_FAIL() << error.message();
    }

    // Runs `body` (GLSL statements ending in `fragColor = …;`) in a fragment stage that has every lighting
    // file before it and `u` as its block, over one pixel, and reads the pixel back.
    std::array<float, 4> probe(const std::string& body, const U& u = {}) {
        // The body becomes a shader file of its own, named "probe", which stands last in the list
        // so that the functions of the files before it are already declared when main() calls
        // them.
        const std::string probeFile = "out vec4 fragColor;\nvoid main() {\n" + body + "\n}\n";
        const std::string fragment =
            composeShader({"prelude", "helpers", "env", "shading", "softboxes", "shadow", "tone", "probe"},
                          [&](std::string_view name) {
                              // composeShader asks for the text of a file by name. The name
                              // "probe" gets the text made above and any other name gets the real
                              // shader file, so a probe runs the same lighting code as the
                              // programs.
                              return name == "probe" ? probeFile : std::string(controllerShaderFile(name));
                          });
        gl::Program::Build build = gl::Program::buildFullScreen(fragment);
        EXPECT_TRUE(build) << build.error.message();
        // EXPECT_TRUE does not stop the function, so this return keeps the lines below from using
        // a program that was not built. The caller then sees four zeros beside the failure already
        // recorded.
        if (!build) return {};
        const GLuint block = glGetUniformBlockIndex(build.program->id(), "U");
        // The index is GL_INVALID_INDEX when the linked program has no active block U, and there
        // is then nothing to bind. Otherwise the block is tied to the binding point that the
        // buffer below uses.
        if (block != GL_INVALID_INDEX) glUniformBlockBinding(build.program->id(), block, kBindingU);
        gl::UniformBuffer buffer(sizeof(U));
        buffer.update(&u, sizeof(U));
        buffer.bind(kBindingU);
        // Half floats keep values below 0 and above 1, which a normalised 8-bit target would
        // clamp. Their spacing just under 1 is about 0.0005, so the checks on pixels read back
        // allow 2e-3.
        gl::MipTexture target(1, 1, gl::TextureFormat::rgba16f, 1);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.id(), 0);
        glViewport(0, 0, 1, 1);
        build.program->use();
        gl::FullScreenTriangle triangle;
        triangle.draw();
        // What was bound before is not restored: a probe leaves framebuffer 0 bound and a viewport
        // of one pixel, so a test that draws by itself must set both again afterwards.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        const std::vector<float> pixel = target.readFloats(0);
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }

    std::unique_ptr<gl::OffscreenContext> m_context;
};

TEST_F(ControllerShaderTest, EveryProgramBuilds) {
    for (ControllerProgram program :
         {ControllerProgram::main, ControllerProgram::shadow, ControllerProgram::bake}) {
        // googletest allows one stdout capture at a time, so each one is closed before the next
        // begins. It is also closed before the expectations, so that their own messages are not
        // swallowed. A program that builds but prints something fails as well.
        testing::internal::CaptureStdout();
        const bool built = buildControllerProgram(program).has_value();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(built) << printed;
        EXPECT_EQ(printed, "");
    }
    // The main program made for each material number the meshes use (the shadow and bake programs take
    // none).
    for (int material = 0; material <= 53; ++material) {
        testing::internal::CaptureStdout();
        const bool built = buildControllerProgram(ControllerProgram::main, {}, material).has_value();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(built) << material << ": " << printed;
    }
    // The newline belongs to the searched text: without it, a define for 70 would pass as one for
    // 7.
    EXPECT_NE(composeShader(fragmentFiles(ControllerProgram::main), {}, 7).find("#define MATERIAL 7\n"),
              std::string::npos);
    EXPECT_EQ(composeShader(fragmentFiles(ControllerProgram::shadow)).find("MATERIAL"), std::string::npos);
}

TEST_F(ControllerShaderTest, BlockOffsetsFromGlEqualTheRecord) {
    std::optional<gl::Program> program = buildControllerProgram(ControllerProgram::main);
    ASSERT_TRUE(program);
    const GLuint id = program->id();
    const GLuint block = glGetUniformBlockIndex(id, "U");
    // An assertion, because the queries below would otherwise be given an invalid block index.
    ASSERT_NE(block, GL_INVALID_INDEX);
    GLint size = 0;
    glGetActiveUniformBlockiv(id, block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    // The total size also covers the end of the record, where a missing or extra member would move
    // none of the offsets before it.
    EXPECT_EQ(size, static_cast<GLint>(sizeof(U)));

    // GL reports a member under the block's name and not the instance name u used in the shader
    // code, and an array under its first element, hence "U.boxes[0]". A member added to the record
    // needs a row here to be checked.
    const std::pair<const char*, std::size_t> members[] = {
        {"U.mvp", offsetof(U, mvp)},
        {"U.model", offsetof(U, model)},
        {"U.eye", offsetof(U, eye)},
        {"U.base", offsetof(U, base)},
        {"U.emit", offsetof(U, emit)},
        {"U.rect", offsetof(U, rect)},
        {"U.params", offsetof(U, params)},
        {"U.g0", offsetof(U, g0)},
        {"U.g1", offsetof(U, g1)},
        {"U.g2", offsetof(U, g2)},
        {"U.extra", offsetof(U, extra)},
        {"U.surface", offsetof(U, surface)},
        {"U.sheen", offsetof(U, sheen)},
        {"U.light", offsetof(U, light)},
        {"U.ink", offsetof(U, ink)},
        {"U.hole", offsetof(U, hole)},
        {"U.glyph", offsetof(U, glyph)},
        {"U.room", offsetof(U, room)},
        {"U.boxes[0]", offsetof(U, boxes)},
        {"U.led", offsetof(U, led)},
        {"U.dials0", offsetof(U, dials0)},
        {"U.dials1", offsetof(U, dials1)},
        {"U.dialSpec", offsetof(U, dialSpec)},
        {"U.cutScreen", offsetof(U, cutScreen)},
        {"U.padGrid", offsetof(U, padGrid)},
        {"U.padGrid2", offsetof(U, padGrid2)},
        {"U.cutSpec", offsetof(U, cutSpec)},
        {"U.port0", offsetof(U, port0)},
        {"U.port1", offsetof(U, port1)},
        {"U.port2", offsetof(U, port2)},
        {"U.power", offsetof(U, power)},
    };
    for (const auto& [name, offset] : members) {
        // GL writes GL_INVALID_INDEX for a name it does not know, so a renamed member stops the
        // test with its name. The offset below starts at -1, which no member has, so a query that
        // writes nothing cannot pass as offset 0.
        GLuint index = GL_INVALID_INDEX;
        glGetUniformIndices(id, 1, &name, &index);
        ASSERT_NE(index, GL_INVALID_INDEX) << name;
        GLint glOffset = -1;
        glGetActiveUniformsiv(id, 1, &index, GL_UNIFORM_OFFSET, &glOffset);
        EXPECT_EQ(glOffset, static_cast<GLint>(offset)) << name;
    }
}

// Below the shoulder only the smallest channel's offset comes off; a low smallest channel takes off less;
// above the shoulder the peak rolls off toward white.
TEST_F(ControllerShaderTest, NeutralCurveMatchesItsMirrorAndHandValues) {
    struct Case {
        m::Vec3 in;
        m::Vec3 expected;
    };
    // In the first row 0.04 comes off every channel, as 0.5 − 0.04 = 0.46 shows. In the second,
    // equal channels stay equal and 2 ends below 1.
    const Case cases[] = {
        {{0.5, 0.3, 0.1}, {0.46, 0.26, 0.06}},
        {{2, 2, 2}, {0.96, 0.96, 0.96}},
        {{0.5, 0.3, 0.04}, {0.47, 0.27, 0.01}},  // 0.04 − 6.25 × 0.0016 = 0.03 off
    };
    for (const Case& c : cases) {
        // The mirror works in doubles and is held to the hand values within 1e-9; the shader is
        // held to the same hand values, not to the mirror.
        const m::Vec3 cpu = m::neutral(c.in);
        EXPECT_NEAR(cpu.x, c.expected.x, 1e-9);
        EXPECT_NEAR(cpu.y, c.expected.y, 1e-9);
        EXPECT_NEAR(cpu.z, c.expected.z, 1e-9);
        // std::to_string writes a double with six decimals, such as 2.000000, which GLSL reads as
        // a float literal.
        const auto gpu = probe("fragColor = vec4(neutral(vec3(" + std::to_string(c.in.x) + ", " +
                               std::to_string(c.in.y) + ", " + std::to_string(c.in.z) + ")), 1.0);");
        EXPECT_NEAR(gpu[0], c.expected.x, 2e-3);
        EXPECT_NEAR(gpu[1], c.expected.y, 2e-3);
        EXPECT_NEAR(gpu[2], c.expected.z, 2e-3);
    }
}

// The shadow light's map covers -1…1 of its clip space; a point projected past it is lit.
TEST_F(ControllerShaderTest, PointOutsideTheShadowMapIsLit) {
    U u;
    // With the identity as the light's matrix, a point's coordinates are its clip coordinates: 1.5
    // leaves the map on x and -1.2 on y, while z stays at 0.5.
    u.light = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const char* point : {"vec3(1.5, 0.0, 0.5)", "vec3(0.0, -1.2, 0.5)"}) {
        const auto gpu = probe(std::string("fragColor = vec4(sunlit(") + point + "), 0.0, 0.0, 1.0);", u);
        EXPECT_FLOAT_EQ(gpu[0], 1.0f) << point;
    }
}

TEST_F(ControllerShaderTest, GlyphBitReadsTheRowsWordFromItsHighestUsedBit) {
    U u;
    // The second lane is the picture's width in columns. Column c is bit width − 1 − c, so width 5
    // makes column 0 bit 4.
    u.params = {0, 5, 0, 0};
    std::array<std::uint32_t, 12> rows{};
    // Rows 0, 5 and 11 land in g0[0], g1[1] and g2[3], so each of the three vectors is read, at a
    // different lane. None of the patterns reads the same backwards, so a reversed column order
    // shows.
    rows[0] = 0b10110;
    rows[5] = 0b01001;
    rows[11] = 0b11100;
    u.g0 = {rows[0], rows[1], rows[2], rows[3]};
    u.g1 = {rows[4], rows[5], rows[6], rows[7]};
    u.g2 = {rows[8], rows[9], rows[10], rows[11]};
    for (int row : {0, 5, 11}) {
        const std::string r = std::to_string(row);
        // One pixel carries four floats, so columns 0 to 3 come from one probe and column 4 needs
        // a second.
        const auto first = probe("fragColor = vec4(glyphBit(" + r + ", 0), glyphBit(" + r +
                                     ", 1), glyphBit(" + r + ", 2), glyphBit(" + r + ", 3));",
                                 u);
        const auto last = probe("fragColor = vec4(glyphBit(" + r + ", 4), 0.0, 0.0, 1.0);", u);
        for (int column = 0; column < 5; ++column) {
            const float gpu = column < 4 ? first[static_cast<std::size_t>(column)] : last[0];
            EXPECT_EQ(gpu == 1.0f, m::glyphBit(rows, 5, row, column))
                << "row " << row << " column " << column;
        }
    }
    // Column 0 is bit 4: the row 0b10110 reads 1, 0, 1, 1, 0.
    EXPECT_TRUE(m::glyphBit(rows, 5, 0, 0));
    // These two checks tie the mirror to known bits, since the loop above would also pass if
    // shader and mirror both read from the low end. Read that way, column 0 would be 0 and column
    // 4 would be 1.
    EXPECT_FALSE(m::glyphBit(rows, 5, 0, 4));
}

// A box lit at 1 facing the surface reflects; at brightness 0, or with the ray running along its plane, it
// adds nothing.
TEST_F(ControllerShaderTest, SoftboxAddsNothingWhenDarkOrParallel) {
    struct Case {
        const char* name;
        m::Vec3 facing;
        double brightness;
        bool lit;
    };
    const Case cases[] = {
        {"facing the surface", {0, 0, 1}, 1.0, true},
        {"dark", {0, 0, 1}, 0.0, false},
        {"parallel", {1, 0, 0}, 1.0, false},
    };
    // The ray from (10, 5, 0) along −z meets the plane z = −100 at (10, 5, −100), 10 and 5 away
    // from the box's centre. With the box facing x, the ray and the facing are at right angles and
    // never meet in a point.
    const m::Vec3 centre{0, 0, -100}, p{10, 5, 0}, r{0, 0, -1};
    for (const Case& c : cases) {
        U u;
        // A box takes two slots: its centre with the brightness in the fourth lane, then its
        // facing with 0.3 there. The mirror gets the same numbers as separate arguments, and 650
        // and 240 where the shader uses kBoxSize[0].
        u.boxes[0] = {static_cast<float>(centre.x), static_cast<float>(centre.y),
                      static_cast<float>(centre.z), static_cast<float>(c.brightness)};
        u.boxes[1] = {static_cast<float>(c.facing.x), static_cast<float>(c.facing.y),
                      static_cast<float>(c.facing.z), 0.3f};
        const double cpu = m::nearBox(p, r, 0.5, centre, c.brightness, c.facing, 0.3, 650, 240);
        const auto gpu = probe(
            "fragColor = vec4(nearBox(vec3(10.0, 5.0, 0.0), vec3(0.0, 0.0, -1.0), 0.5, u.boxes[0], "
            "u.boxes[1], "
            "kBoxSize[0]), 0.0, 0.0, 1.0);",
            u);
        EXPECT_NEAR(gpu[0], cpu, 2e-3) << c.name;
        // Agreement alone would let two zeros pass, so the lit case must also exceed 0.5. The
        // other two must be exactly 0, with no tolerance.
        if (c.lit)
            EXPECT_GT(cpu, 0.5) << c.name;
        else
            EXPECT_EQ(cpu, 0.0) << c.name;
    }
}

}  // namespace
}  // namespace tessaron::models3d
