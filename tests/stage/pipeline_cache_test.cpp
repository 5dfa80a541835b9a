// The pipeline cache on surfaceless EGL: one program per name for the cache's life, silent misses that
// ask again, build failures logged once and never retried, no device, the shared prelude, and the copy
// shader's exactness.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/framebuffer.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/pass.h"
#include "platform/gl/program.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texture.h"
#include "shaders/shader_library.h"
#include "stage/pipeline_cache.h"
#include "stage/stage_uniforms.h"

namespace tessaron {
namespace {

// A library of a few sources that counts how often each name is asked for, and a log that keeps its lines.
struct FakeLibrary {
    std::map<std::string, std::string, std::less<>> sources;
    std::map<std::string, int, std::less<>> asked;
    std::vector<std::string> lines;

    PipelineCache::Library library() {
        PipelineCache::Library out;
        out.source = [this](std::string_view name) -> std::string_view {
            ++asked[std::string(name)];
            auto found = sources.find(name);
            return found == sources.end() ? std::string_view() : std::string_view(found->second);
        };
        out.log = [this](const std::string& line) { lines.push_back(line); };
        return out;
    }
};

const char* kRed =
    "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";
const char* kBroken =
    "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(notDeclared); }\n";

class PipelineCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        m_context = gl::OffscreenContext::create(&error);
        if (!m_context) GTEST_FAIL() << error.message();
        m_fake.sources["fx_vertex"] = std::string(shaders::source("fx_vertex"));
        m_fake.sources["fx_red"] = kRed;
        m_fake.sources["fx_broken"] = kBroken;
    }
    std::unique_ptr<gl::OffscreenContext> m_context;
    FakeLibrary m_fake;
};

TEST_F(PipelineCacheTest, SameNameGivesTheSameProgramBuiltOnce) {
    PipelineCache cache(true, m_fake.library());
    const gl::Program* first = cache.pipeline("fx_red");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.pipeline("fx_red"), first);
    EXPECT_EQ(m_fake.asked["fx_red"], 1);
    EXPECT_TRUE(m_fake.lines.empty());
}

TEST_F(PipelineCacheTest, VariantIsItsOwnProgramBuiltWithItsDefine) {
    // Builds only where VARIANT_WARM is defined, right after the #version line.
    m_fake.sources["fx_tint"] =
        "#version 330 core\n#ifndef VARIANT_WARM\n#error the plain shader\n#endif\nout vec4 fragColor;\n"
        "void main() { fragColor = vec4(1.0); }\n";
    PipelineCache cache(true, m_fake.library());
    const gl::Program* warm = cache.pipeline("fx_tint+warm");
    ASSERT_NE(warm, nullptr);
    EXPECT_EQ(cache.pipeline("fx_tint+warm"), warm);
    EXPECT_NE(cache.pipeline("fx_red+warm"), nullptr) << "an unused variant changes nothing";
    EXPECT_TRUE(m_fake.lines.empty());
    EXPECT_EQ(cache.pipeline("fx_tint"), nullptr);
    EXPECT_EQ(m_fake.lines.size(), 1u);
}

TEST_F(PipelineCacheTest, UnknownNameGivesNothingSilentlyAndIsAskedAgain) {
    PipelineCache cache(true, m_fake.library());
    EXPECT_EQ(cache.pipeline("fx_missing"), nullptr);
    EXPECT_EQ(cache.pipeline("fx_missing"), nullptr);
    EXPECT_EQ(m_fake.asked["fx_missing"], 2);
    EXPECT_TRUE(m_fake.lines.empty());

    m_fake.sources.erase("fx_vertex");  // no vertex stage: nothing for any name, still silent
    PipelineCache withoutVertex(true, m_fake.library());
    EXPECT_EQ(withoutVertex.pipeline("fx_red"), nullptr);
    EXPECT_TRUE(m_fake.lines.empty());
}

// A build error is logged as one line naming the pipeline, then remembered: later requests neither
// rebuild nor log. A second cache (another renderer) logs it once more.
TEST_F(PipelineCacheTest, BuildFailureIsLoggedOnceAndNotRetried) {
    PipelineCache cache(true, m_fake.library());
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(cache.pipeline("fx_broken"), nullptr);
    ASSERT_EQ(m_fake.lines.size(), 1u);
    const std::string& line = m_fake.lines[0];
    EXPECT_EQ(line.rfind("Tessaron: pipeline fx_broken failed: ", 0), 0u) << line;
    EXPECT_NE(line.find("notDeclared"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line, ended by a line feed";
    EXPECT_EQ(m_fake.asked["fx_broken"], 1);
    EXPECT_TRUE(cache.failed().contains("fx_broken"));
    EXPECT_NE(cache.pipeline("fx_red"), nullptr);  // other names are unaffected

    PipelineCache other(true, m_fake.library());
    EXPECT_EQ(other.pipeline("fx_broken"), nullptr);
    EXPECT_EQ(m_fake.lines.size(), 2u);
}

// A shader without its own "#version" starts from the shared prelude: it reads the block `u` and
// texture0 without declaring them, and the driver's messages count the lines of the file itself.
TEST_F(PipelineCacheTest, ShadersWithoutAVersionStartFromTheSharedPrelude) {
    m_fake.sources["fx_tint"] =
        "// Tints the picture by params.\nvoid main() { fragColor = texture(texture0, vUv) * u.params; }\n";
    m_fake.sources["fx_third_line_broken"] =
        "// one\n// two\nvoid main() { fragColor = vec4(notDeclared); }\n";
    PipelineCache cache(true, m_fake.library());
    const gl::Program* tint = cache.pipeline("fx_tint");
    ASSERT_NE(tint, nullptr) << (m_fake.lines.empty() ? "" : m_fake.lines[0]);

    gl::Texture white(1, 1, gl::TextureFormat::rgba8);
    const std::uint8_t opaqueWhite[4] = {255, 255, 255, 255};
    white.upload(opaqueWhite);
    auto target = gl::RenderTarget::make(2, 2);
    ASSERT_TRUE(target);
    StageUniforms block;
    block.params = {0.0f, 1.0f, 0.5f, 1.0f};
    gl::FullScreenPass pass;
    pass.textures[0] = white;
    pass.buffers[0] = gl::PassBytes::of(block);
    gl::PassEncoder encoder;
    encoder.draw(target->framebuffer(), *tint, pass);
    const gl::Image drawn = target->framebuffer().read();
    const std::uint8_t* p = drawn.pixel(0, 0);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 255);
    EXPECT_NEAR(p[2], 128, 1);

    EXPECT_EQ(cache.pipeline("fx_third_line_broken"), nullptr);
    ASSERT_EQ(m_fake.lines.size(), 1u);
    EXPECT_NE(m_fake.lines[0].find("0:3("), std::string::npos) << m_fake.lines[0];
}

TEST_F(PipelineCacheTest, AProgramReadsThePictureThroughTheShaderBeforeIt) {
    // The reader multiplies what it samples by its params; the shader read through multiplies the
    // picture by its own, which arrive in Buffer1.
    m_fake.sources["fx_reader"] =
        "#if defined(THROUGH)\n#define PICTURE(uv) throughPicture(uv)\n#else\n"
        "#define PICTURE(uv) texture(texture0, uv)\n#endif\n"
        "void main() { fragColor = PICTURE(vUv) * u.params; }\n";
    m_fake.sources["fx_scaled"] =
        "vec4 scaled(vec2 uv) { return texture(texture0, uv) * u.params; }\n"
        "#if defined(THROUGH)\nvec4 throughPicture(vec2 uv) { return scaled(uv); }\n#endif\n"
        "void main() { fragColor = scaled(vUv); }\n";
    m_fake.sources["fx_tail"] =
        "vec4 pointwise(vec4 c) { return c; }\n#if !defined(TAIL)\nvoid main() {}\n#endif\n";
    PipelineCache cache(true, m_fake.library());
    const gl::Program* reader = cache.pipeline("fx_reader<fx_scaled");
    ASSERT_NE(reader, nullptr) << (m_fake.lines.empty() ? "" : m_fake.lines[0]);

    gl::Texture white(1, 1, gl::TextureFormat::rgba8);
    const std::uint8_t opaqueWhite[4] = {255, 255, 255, 255};
    white.upload(opaqueWhite);
    auto target = gl::RenderTarget::make(2, 2);
    ASSERT_TRUE(target);
    StageUniforms own, before;
    own.params = {1.0f, 1.0f, 0.0f, 1.0f};
    before.params = {0.5f, 1.0f, 1.0f, 1.0f};
    gl::FullScreenPass pass;
    pass.textures[0] = white;
    pass.buffers[0] = gl::PassBytes::of(own);
    pass.buffers[1] = gl::PassBytes::of(before);
    gl::PassEncoder encoder;
    encoder.draw(target->framebuffer(), *reader, pass);
    const gl::Image drawn = target->framebuffer().read();
    const std::uint8_t* p = drawn.pixel(0, 0);
    EXPECT_NEAR(p[0], 128, 1) << "the shader read through scaled it";
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[2], 0) << "then the reader";

    for (const char* refused : {"fx_reader<fx_scaled>fx_tail", "fx_reader<fx_reader", "fx_reader<fx_red",
                                "fx_reader<fx_missing", "fx_red<fx_scaled"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(cache.pipeline(refused), nullptr);
    }
    EXPECT_TRUE(m_fake.lines.empty()) << "refused, not failed";
}

TEST_F(PipelineCacheTest, WithoutADeviceEveryNameGivesNothing) {
    PipelineCache cache(false, m_fake.library());
    EXPECT_EQ(cache.pipeline("fx_red"), nullptr);
    EXPECT_EQ(cache.pipeline("fx_broken"), nullptr);
    EXPECT_TRUE(m_fake.lines.empty());
}

// fx_copy over fx_vertex reproduces a texture of the same size pixel for pixel, every channel and
// every row in place, and scales a one-colour texture to any target.
TEST_F(PipelineCacheTest, CopyIntoTheSameSizeIsPixelExact) {
    PipelineCache cache(true, PipelineCache::Library::standard());
    const gl::Program* copy = cache.pipeline("fx_copy");
    ASSERT_NE(copy, nullptr);

    const int width = 37;
    const int height = 23;
    std::vector<std::uint8_t> pixels;
    std::uint32_t seed = 12345;
    for (int i = 0; i < width * height * 4; ++i) {
        seed = seed * 1664525u + 1013904223u;
        pixels.push_back(static_cast<std::uint8_t>(seed >> 24));
    }
    gl::Texture source(width, height, gl::TextureFormat::rgba8);
    source.upload(pixels.data());
    const gl::Framebuffer sourceReader(source);
    auto target = gl::RenderTarget::make(width, height);
    ASSERT_TRUE(target);
    gl::PassEncoder encoder;
    gl::FullScreenPass pass;
    pass.textures[0] = source;
    encoder.draw(target->framebuffer(), *copy, pass);
    EXPECT_EQ(target->framebuffer().read().rgba, sourceReader.read().rgba);

    gl::Texture flat(2, 2, gl::TextureFormat::rgba8);
    const std::uint8_t orange[16] = {250, 120, 10, 255, 250, 120, 10, 255,
                                     250, 120, 10, 255, 250, 120, 10, 255};
    flat.upload(orange);
    auto larger = gl::RenderTarget::make(9, 5);
    ASSERT_TRUE(larger);
    pass.textures[0] = flat;
    encoder.draw(larger->framebuffer(), *copy, pass);
    const gl::Image scaled = larger->framebuffer().read();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(scaled.pixel(x, y)[0], 250);
}

}  // namespace
}  // namespace tessaron
