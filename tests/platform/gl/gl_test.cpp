// The offscreen GL layer on Mesa's surfaceless EGL: contexts, programs and their error logs, textures,
// framebuffers and top-left read-back, and every shader of the stage's library.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gl/framebuffer.h"
#include "platform/gl/full_screen_triangle.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/mip_texture.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/program.h"
#include "platform/gl/record_frame.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texture.h"
#include "shaders/shader_library.h"

namespace tessaron::gl {
namespace {

std::unique_ptr<OffscreenContext> makeContext() {
    ContextError error;
    auto context = OffscreenContext::create(&error);
    EXPECT_TRUE(context) << error.message();
    return context;
}

Program buildOrFail(std::string_view fragment) {
    auto build = Program::buildFullScreen(fragment);
    EXPECT_TRUE(build) << build.error.message();
    if (!build) std::abort();
    return std::move(*build.program);
}

// Draws `fragment` over a width × height RGBA8 target and reads it back.
Image renderRgba8(std::string_view fragment, int width, int height) {
    Program program = buildOrFail(fragment);
    Texture target(width, height, TextureFormat::rgba8);
    Framebuffer framebuffer(target);
    EXPECT_TRUE(framebuffer.complete());
    FullScreenTriangle triangle;
    framebuffer.bind();
    program.use();
    triangle.draw();
    return framebuffer.read();
}

std::array<int, 4> px(const Image& image, int x, int y) {
    const std::uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = makeContext();
        if (!m_context) GTEST_FAIL() << "no offscreen GL context";
    }
    std::unique_ptr<OffscreenContext> m_context;
};

TEST_F(GlTest, ContextIsOpenGl33CoreOrLater) {
    EXPECT_FALSE(m_context->renderer().empty());
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_GE(major * 10 + minor, 33) << m_context->version();
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
}

// Each pixel writes its own window coordinates, so every byte read back is known exactly: red is the
// column, green the GL row (counted from the bottom). Read-back must put GL's top row first.
TEST_F(GlTest, ReadBackIsTopRowFirstWithExactPixels) {
    const Image image = renderRgba8(R"(#version 330 core
in vec2 vUv;
out vec4 fragColor;
void main() {
    fragColor = vec4(floor(gl_FragCoord.x) / 255.0, floor(gl_FragCoord.y) / 255.0,
                     vUv.y > 0.5 ? 1.0 : 0.0, 1.0);
}
)",
                                    5, 3);
    ASSERT_EQ(image.width, 5);
    ASSERT_EQ(image.height, 3);
    ASSERT_EQ(image.rgba.size(), 5u * 3u * 4u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const int glRow = 2 - y;
            const int top = glRow == 2 ? 255 : 0;  // vUv.y > 0.5 only in the top row (vUv.y = 5/6)
            EXPECT_EQ(px(image, x, y), (std::array<int, 4>{x, glRow, top, 255})) << x << "," << y;
        }
}

// A recorded frame read back through its pixel buffer, kept mapped or copied out: every pixel where
// bgra() says (top row first, BGRA), again after the frame is drawn anew (the kept mapping shows the new
// picture), a part of a larger picture read from its own corner, and copies deferred until the drawing
// is done.
TEST_F(GlTest, RecordFramesReadBackTopRowFirstKeptMappedOrCopied) {
    const Program coordinates = buildOrFail(R"(#version 330 core
uniform float uShift;
out vec4 fragColor;
void main() {
    fragColor = vec4(floor(gl_FragCoord.x) / 255.0, floor(gl_FragCoord.y) / 255.0, uShift / 255.0, 1.0);
}
)");
    const auto drawInto = [&](const Framebuffer& framebuffer, float shift) {
        framebuffer.bind();
        coordinates.use();
        coordinates.setFloat("uShift", shift);
        FullScreenTriangle().draw();
        Framebuffer::unbind();
    };
    // The frame's pixel (x, y from the top) as {column, GL row, shift, alpha} of what was drawn.
    const auto pixel = [](const RecordFrame& frame, int x, int y) {
        const std::uint8_t* p = frame.bgra() + static_cast<std::size_t>(y) * frame.stride() + x * 4;
        return std::array<int, 4>{p[2], p[1], p[0], p[3]};
    };
    for (const RecordFrame::Readback mode : {RecordFrame::Readback::inPlace, RecordFrame::Readback::copied}) {
        SCOPED_TRACE(mode == RecordFrame::Readback::inPlace ? "kept mapped" : "copied");
        std::unique_ptr<RecordFrame> frame = RecordFrame::make(5, 3, mode);
        ASSERT_TRUE(frame);
        // Mesa, which the tests run on, can keep the buffer mapped.
        EXPECT_EQ(frame->readsInPlace(), mode == RecordFrame::Readback::inPlace);
        for (const float shift : {7.0f, 9.0f}) {
            drawInto(frame->target().framebuffer(), shift);
            frame->beginReadback();
            ASSERT_TRUE(frame->endReadback());
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    EXPECT_EQ(pixel(*frame, x, y),
                              (std::array<int, 4>{x, 2 - y, static_cast<int>(shift), 255}))
                        << x << "," << y << " shift " << shift;
        }
        // A 5 x 3 part of a 9 x 6 picture whose lower-left corner is at column 3, GL row 2.
        const std::unique_ptr<RenderTarget> larger = RenderTarget::make(9, 6);
        ASSERT_TRUE(larger);
        drawInto(larger->framebuffer(), 11);
        frame->beginReadback(larger->framebuffer(), 3, 2);
        ASSERT_TRUE(frame->endReadback());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(pixel(*frame, x, y), (std::array<int, 4>{x + 3, 2 + 2 - y, 11, 255}))
                    << x << "," << y;
        // A deferred copy is not ready until it is begun, once the GPU has drawn the picture; ending one
        // that was never begun begins it first.
        drawInto(frame->target().framebuffer(), 13);
        frame->deferReadback(frame->target().framebuffer(), 0, 0);
        EXPECT_FALSE(frame->readbackReady());
        EXPECT_TRUE(frame->beginDeferredReadback(5.0));
        ASSERT_TRUE(frame->endReadback());
        EXPECT_EQ(pixel(*frame, 4, 0), (std::array<int, 4>{4, 2, 13, 255}));
        drawInto(larger->framebuffer(), 15);
        frame->deferReadback(larger->framebuffer(), 3, 2);
        ASSERT_TRUE(frame->endReadback());
        EXPECT_EQ(pixel(*frame, 0, 2), (std::array<int, 4>{3, 2, 15, 255}));
        // Nothing begun: nothing to end.
        EXPECT_FALSE(frame->endReadback());
    }
}

TEST_F(GlTest, ClearColourReadsBackExactly) {
    Texture target(2, 2, TextureFormat::rgba8);
    Framebuffer framebuffer(target);
    framebuffer.bind();
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const Image image = framebuffer.read();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(px(image, x, y), (std::array<int, 4>{255, 0, 255, 255}));
}

// An uploaded texture keeps GL's row order: the first row given is the bottom one, so it is read back
// last. texelFetch keeps filtering out of the picture.
TEST_F(GlTest, UploadedTextureIsSampledInGlRowOrder) {
    const std::uint8_t pixels[] = {10, 20, 30, 255, 40,  50,  60,  255,  // bottom row
                                   70, 80, 90, 255, 100, 110, 120, 255};
    Texture source(2, 2, TextureFormat::rgba8);
    source.upload(pixels);
    source.bind(0);
    Program program = buildOrFail(R"(#version 330 core
uniform sampler2D source;
out vec4 fragColor;
void main() { fragColor = texelFetch(source, ivec2(gl_FragCoord.xy), 0); }
)");
    program.use();
    program.setInt("source", 0);
    Texture target(2, 2, TextureFormat::rgba8);
    Framebuffer framebuffer(target);
    FullScreenTriangle triangle;
    framebuffer.bind();
    triangle.draw();
    const Image image = framebuffer.read();
    EXPECT_EQ(px(image, 0, 0), (std::array<int, 4>{70, 80, 90, 255}));
    EXPECT_EQ(px(image, 1, 0), (std::array<int, 4>{100, 110, 120, 255}));
    EXPECT_EQ(px(image, 0, 1), (std::array<int, 4>{10, 20, 30, 255}));
    EXPECT_EQ(px(image, 1, 1), (std::array<int, 4>{40, 50, 60, 255}));
}

// A chain made on the CPU is the driver's own, for sides even and odd, down to 1 × 1: within two steps of
// rounding in RGBA8 (each level rounds once), within half floats' precision in RGBA16F.
TEST_F(GlTest, MipmapsAreTheDriversLevels) {
    for (const TextureFormat format : {TextureFormat::rgba8, TextureFormat::rgba16f}) {
        for (const auto& [width, height] :
             {std::pair{16, 8}, std::pair{7, 5}, std::pair{13, 1}, std::pair{1, 9}, std::pair{30, 11}}) {
            std::vector<float> pixels(static_cast<std::size_t>(width) * height * 4);
            std::uint32_t seed = 12345;
            for (float& p : pixels) {
                seed = seed * 1664525u + 1013904223u;
                p = static_cast<float>(seed >> 24) / 255.0f * (format == TextureFormat::rgba8 ? 1.0f : 6.0f);
            }
            MipTexture ours(width, height, format);
            MipTexture drivers(width, height, format);
            ours.upload(0, pixels.data());
            drivers.upload(0, pixels.data());
            ours.generateMipmaps();
            glBindTexture(GL_TEXTURE_2D, drivers.id());
            glGenerateMipmap(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, 0);
            ASSERT_EQ(ours.levels(), MipTexture::fullChain(width, height));
            for (int level = 1; level < ours.levels(); ++level) {
                const std::vector<float> a = ours.readFloats(level);
                const std::vector<float> b = drivers.readFloats(level);
                ASSERT_EQ(a.size(), b.size());
                float worst = 0;
                for (std::size_t i = 0; i < a.size(); ++i)
                    worst = std::max(worst, std::abs(a[i] - b[i]) / std::max(1.0f, std::abs(b[i])));
                EXPECT_LE(worst, format == TextureFormat::rgba8 ? 2.5f / 255 : 0.004f)
                    << width << " x " << height << ", level " << level;
            }
        }
    }
}

// A picture put into a plain texture with its levels gets the driver's chain: the first upload gives the
// levels their storage, a later one writes them again, and the chain ends at 1 × 1.
TEST_F(GlTest, AnUploadWithLevelsGivesTheDriversChainAndWritesItAgain) {
    for (const auto& [width, height] : {std::pair{16, 8}, std::pair{7, 5}, std::pair{1, 9}}) {
        const auto picture = [&](std::uint32_t seed) {
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
            for (std::uint8_t& p : pixels) {
                seed = seed * 1664525u + 1013904223u;
                p = static_cast<std::uint8_t>(seed >> 24);
            }
            return pixels;
        };
        const std::vector<std::uint8_t> first = picture(7), second = picture(99);
        Texture ours(width, height, TextureFormat::rgba8);
        uploadWithLevels(ours, first.data());
        uploadWithLevels(ours, second.data());
        MipTexture drivers(width, height, TextureFormat::rgba8);
        drivers.upload(0, second.data());
        glBindTexture(GL_TEXTURE_2D, drivers.id());
        glGenerateMipmap(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, ours.id());
        for (int level = 1; level < drivers.levels(); ++level) {
            std::vector<std::uint8_t> a(static_cast<std::size_t>(drivers.width(level)) *
                                        drivers.height(level) * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, a.data());
            const std::vector<std::uint8_t> b = drivers.readBytes(level);
            int worst = 0;
            for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
            EXPECT_LE(worst, 2) << width << " x " << height << ", level " << level;
        }
        GLint past = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, drivers.levels(), GL_TEXTURE_WIDTH, &past);
        EXPECT_EQ(past, 0) << width << " x " << height;
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// A half-float target keeps values above 1, which a second pass can scale back down; an 8-bit target
// would have clamped 3.0 to 1.0 and the second pass would read 85.
TEST_F(GlTest, HalfFloatTargetKeepsValuesAboveOne) {
    FullScreenTriangle triangle;
    Texture bright(4, 4, TextureFormat::rgba16f);
    Framebuffer brightTarget(bright);
    ASSERT_TRUE(brightTarget.complete());
    Program write = buildOrFail(R"(#version 330 core
out vec4 fragColor;
void main() { fragColor = vec4(3.0, 0.5, 0.0, 1.0); }
)");
    brightTarget.bind();
    write.use();
    triangle.draw();

    Program scale = buildOrFail(R"(#version 330 core
uniform sampler2D bright;
uniform float scale;
in vec2 vUv;
out vec4 fragColor;
void main() { fragColor = vec4(texture(bright, vUv).rg * vec2(scale, 2.0), 0.0, 1.0); }
)");
    Texture result(4, 4, TextureFormat::rgba8);
    Framebuffer resultTarget(result);
    resultTarget.bind();
    scale.use();
    bright.bind(0);
    scale.setInt("bright", 0);
    scale.setFloat("scale", 1.0f / 3.0f);
    triangle.draw();
    EXPECT_EQ(px(resultTarget.read(), 2, 1), (std::array<int, 4>{255, 255, 0, 255}));
}

TEST_F(GlTest, FailedBuildsSayWhichStageAndGiveTheDriversLog) {
    const std::string goodVertex = FullScreenTriangle::vertexSource();
    const std::string goodFragment =
        "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0); }\n";
    struct Case {
        const char* name;
        std::string vertex;
        std::string fragment;
        ProgramError::Stage stage;
    };
    const Case cases[] = {
        {"vertex syntax", "#version 330 core\nvoid main() { gl_Position = vec4(1.0) }\n", goodFragment,
         ProgramError::Stage::vertex},
        {"fragment undeclared name", goodVertex,
         "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(notDeclared); }\n",
         ProgramError::Stage::fragment},
        {"fragment stage without main", goodVertex,
         "#version 330 core\nout vec4 fragColor;\nvoid helper() { fragColor = vec4(1.0); }\n",
         ProgramError::Stage::link},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto build = Program::build(c.vertex, c.fragment);
        ASSERT_FALSE(build);
        EXPECT_EQ(build.error.stage, c.stage);
        EXPECT_NE(build.error.log.find("error"), std::string::npos) << build.error.log;
        EXPECT_NE(build.error.message().find(build.error.log), std::string::npos);
    }
    const char* named =
        "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(notDeclared); }\n";
    EXPECT_NE(Program::buildFullScreen(named).error.log.find("notDeclared"), std::string::npos);
}

// Every fragment shader of the stage's library builds over its vertex stage (the shared full-screen one,
// or the grown effects' own), and every vertex shader with a plain fragment stage.
TEST_F(GlTest, EveryLibraryShaderBuilds) {
    const char* plainFragment =
        "#version 330 core\nin vec2 vUv;\nout vec4 fragColor;\nvoid main() { fragColor = vec4(vUv, 0.0, "
        "1.0); }\n";
    for (std::string_view name : shaders::names()) {
        SCOPED_TRACE(std::string(name));
        const std::string_view source = shaders::source(name);
        EXPECT_FALSE(source.empty());
        const std::string_view vertex = shaders::source(shaders::vertexFor(name));
        const std::string fragment = shaders::withPrelude(source);
        auto build = shaders::isVertexStage(name)              ? Program::build(source, plainFragment)
                     : shaders::vertexFor(name) == "fx_vertex" ? Program::buildFullScreen(fragment)
                                                               : Program::build(vertex, fragment);
        EXPECT_TRUE(build) << build.error.message();
    }
}

// Contexts share one EGL display: closing one must leave the others working, and a context moves
// between threads.
TEST(OffscreenContext, ContextsOutliveEachOtherAndMoveBetweenThreads) {
    const char* green =
        "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
    auto first = makeContext();
    auto second = makeContext();
    ASSERT_TRUE(first && second);
    first.reset();
    ASSERT_TRUE(second->makeCurrent());
    EXPECT_EQ(px(renderRgba8(green, 2, 2), 1, 1), (std::array<int, 4>{0, 255, 0, 255}));
    second->releaseCurrent();

    std::array<int, 4> seen{};
    std::thread worker([&] {
        if (!second->makeCurrent()) return;
        seen = px(renderRgba8(green, 2, 2), 0, 0);
        second->releaseCurrent();
    });
    worker.join();
    EXPECT_EQ(seen, (std::array<int, 4>{0, 255, 0, 255}));

    second.reset();
    auto third = makeContext();  // a context after the last one went
    ASSERT_TRUE(third);
    EXPECT_EQ(px(renderRgba8(green, 1, 1), 0, 0), (std::array<int, 4>{0, 255, 0, 255}));
}

// A context apart draws as any other, beside one of the shared display, and one sharing its objects
// sees its textures: it stands for a window next to the offscreen contexts.
TEST(OffscreenContext, AContextApartDrawsAndSharesItsObjects) {
    const char* green =
        "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
    auto alone = makeContext();
    ASSERT_TRUE(alone);
    ContextError error;
    auto apart = OffscreenContext::createApart(&error);
    ASSERT_TRUE(apart) << error.message();
    EXPECT_EQ(px(renderRgba8(green, 2, 2), 1, 1), (std::array<int, 4>{0, 255, 0, 255}));

    Texture texture(1, 1, TextureFormat::rgba8);
    const std::uint8_t red[4] = {255, 0, 0, 255};
    texture.upload(red);
    glFinish();
    auto sharing = OffscreenContext::createSharing(&error);
    ASSERT_TRUE(sharing) << error.message();
    ASSERT_TRUE(sharing->makeCurrent());
    const Image seen = Framebuffer(texture).read();
    EXPECT_EQ(seen.pixel(0, 0)[0], 255);
    EXPECT_EQ(seen.pixel(0, 0)[1], 0);
    sharing->releaseCurrent();
    ASSERT_TRUE(alone->makeCurrent());
    EXPECT_EQ(px(renderRgba8(green, 1, 1), 0, 0), (std::array<int, 4>{0, 255, 0, 255}));
}

}  // namespace
}  // namespace tessaron::gl
