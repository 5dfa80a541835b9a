// The pass layer on surfaceless EGL: a full-screen pass with its three kinds of texture and two uniform
// blocks, load actions, render targets that cannot be had, blits into array slices, and fences.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gl/blit.h"
#include "platform/gl/buffer_texture.h"
#include "platform/gl/fence.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/full_screen_triangle.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/pass.h"
#include "platform/gl/program.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texture.h"
#include "platform/gl/texture_array.h"

namespace tessaron::gl {
namespace {

using Rgba = std::array<int, 4>;

Rgba passPx(const Image& image, int x, int y) {
    const std::uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// Every pixel of a w × h RGBA8 image set to one colour.
std::vector<std::uint8_t> flat(int width, int height, Rgba colour) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        for (int c : colour) pixels.push_back(static_cast<std::uint8_t>(c));
    return pixels;
}

Program buildPass(const char* fragment) {
    auto build = Program::buildFullScreen(fragment);
    EXPECT_TRUE(build) << build.error.message();
    if (!build) std::abort();
    PassEncoder::bindSlots(*build.program);
    return std::move(*build.program);
}

class PassTest : public ::testing::Test {
protected:
    void SetUp() override {
        ContextError error;
        m_context = OffscreenContext::create(&error);
        if (!m_context) GTEST_FAIL() << error.message();
    }
    std::unique_ptr<OffscreenContext> m_context;
};

// One pass reads a 2D texture, slice 1 of an array, texel 1 of a buffer texture and both uniform blocks;
// each lands in its own channel, so a slot tied to the wrong unit or binding shows at once.
TEST_F(PassTest, ReadsThreeKindsOfTextureAndTwoUniformBlocks) {
    Texture plain(2, 2, TextureFormat::rgba8);
    plain.upload(flat(2, 2, {51, 0, 0, 255}).data());
    TextureArray array(2, 2, 3);
    for (int layer = 0; layer < 3; ++layer)
        array.upload(layer, flat(2, 2, {0, layer == 1 ? 102 : 7, 0, 255}).data());
    BufferTexture records;
    const float values[] = {0, 0, 0, 0, 0, 0, 0.6f, 0};
    records.upload(values, 8);
    EXPECT_EQ(records.texels(), 2u);

    Program program = buildPass(R"(#version 330 core
uniform sampler2D texture0;
uniform sampler2DArray texture1;
uniform samplerBuffer texture2;
layout(std140) uniform Buffer0 { vec2 size; float time; float phase; vec4 params; } first;
layout(std140) uniform Buffer1 { vec4 veil; } second;
in vec2 vUv;
out vec4 fragColor;
void main() {
    fragColor = vec4(texture(texture0, vUv).r, texture(texture1, vec3(vUv, 1.0)).g,
                     texelFetch(texture2, 1).b, first.params.z * second.veil.w);
}
)");
    struct {
        float size[2] = {2, 2};
        float time = 0;
        float phase = 0;
        float params[4] = {0, 0, 0.5f, 0};
    } block0;
    const float block1[4] = {0, 0, 0, 0.8f};

    auto target = RenderTarget::make(2, 2);
    ASSERT_TRUE(target);
    PassEncoder encoder;
    FullScreenPass pass;
    pass.textures = {plain, array, records};
    pass.buffers = {PassBytes::of(block0), PassBytes::of(block1)};
    encoder.draw(target->framebuffer(), program, pass);
    EXPECT_EQ(passPx(target->framebuffer().read(), 1, 1), (Rgba{51, 102, 153, 102}));
}

// clear fills first and load keeps what was there; a pass that draws only the right half shows which.
TEST_F(PassTest, LoadActionsClearOrKeepThePixelsTheyDoNotDraw) {
    Program rightHalf = buildPass(R"(#version 330 core
in vec2 vUv;
out vec4 fragColor;
void main() { if (vUv.x < 0.5) discard; fragColor = vec4(0.0, 0.0, 1.0, 1.0); }
)");
    auto target = RenderTarget::make(4, 2);
    ASSERT_TRUE(target);
    PassEncoder encoder;
    PassEncoder::clear(target->framebuffer(), {0, 1, 0, 1});

    FullScreenPass keep;
    keep.load = LoadAction::load;
    encoder.draw(target->framebuffer(), rightHalf, keep);
    Image image = target->framebuffer().read();
    EXPECT_EQ(passPx(image, 0, 0), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(passPx(image, 3, 1), (Rgba{0, 0, 255, 255}));

    FullScreenPass clear;
    clear.load = LoadAction::clear;
    clear.clearColour = {1, 0, 0, 1};
    encoder.draw(target->framebuffer(), rightHalf, clear);
    image = target->framebuffer().read();
    EXPECT_EQ(passPx(image, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(passPx(image, 3, 1), (Rgba{0, 0, 255, 255}));
}

TEST_F(PassTest, RenderTargetsThatCannotBeHadAreNull) {
    EXPECT_FALSE(RenderTarget::make(0, 4));
    EXPECT_FALSE(RenderTarget::make(4, -1));
    EXPECT_FALSE(RenderTarget::make(1 << 20, 4));  // beyond any driver's largest texture
    auto ok = RenderTarget::make(3, 5, TextureFormat::rgba16f);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->width(), 3);
    EXPECT_EQ(ok->height(), 5);
    EXPECT_EQ(ok->texture().format(), TextureFormat::rgba16f);
}

// A same-size blit is exact, also into one slice of an array, and leaves the other slices alone.
TEST_F(PassTest, BlitCopiesExactlyIntoAnArraySlice) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 3 * 2; ++i)
        for (int c = 0; c < 4; ++c) pixels.push_back(static_cast<std::uint8_t>(i * 40 + c * 3));
    Texture source(3, 2, TextureFormat::rgba8);
    source.upload(pixels.data());
    const Framebuffer from(source);
    TextureArray slices(3, 2, 2);
    slices.upload(0, flat(3, 2, {9, 9, 9, 9}).data());
    const Framebuffer slice1(slices, 1);
    ASSERT_TRUE(slice1.complete());
    blit(from, slice1);
    EXPECT_EQ(slice1.read().rgba, from.read().rgba);
    EXPECT_EQ(passPx(Framebuffer(slices, 0).read(), 2, 1), (Rgba{9, 9, 9, 9}));
}

TEST_F(PassTest, FenceSignalsOnceTheWorkBeforeItIsDone) {
    auto target = RenderTarget::make(64, 64);
    ASSERT_TRUE(target);
    PassEncoder::clear(target->framebuffer(), {1, 1, 1, 1});
    const Fence fence = Fence::insert();
    EXPECT_TRUE(fence.wait(5.0));
    EXPECT_TRUE(fence.signalled());
    Fence moved = Fence::insert();
    Fence taken(std::move(moved));
    EXPECT_TRUE(taken.wait(5.0));
}

// The buffer grows for a longer upload and keeps its contents readable at the new length.
TEST_F(PassTest, BufferTextureGrowsForLongerUploads) {
    BufferTexture records;
    const float two[8] = {};
    records.upload(two, 8);
    std::vector<float> many(4 * 100, 0.0f);
    many[4 * 99 + 0] = 1.0f;
    records.upload(many.data(), many.size());
    EXPECT_EQ(records.texels(), 100u);
    Program program = buildPass(R"(#version 330 core
uniform samplerBuffer texture0;
out vec4 fragColor;
void main() { fragColor = vec4(texelFetch(texture0, 99).r, texelFetch(texture0, 98).r, 0.0, 1.0); }
)");
    auto target = RenderTarget::make(1, 1);
    ASSERT_TRUE(target);
    PassEncoder encoder;
    FullScreenPass pass;
    pass.textures[0] = records;
    encoder.draw(target->framebuffer(), program, pass);
    EXPECT_EQ(passPx(target->framebuffer().read(), 0, 0), (Rgba{255, 0, 0, 255}));
}

// Instanced quads: each instance reads its own record and covers its own half of the target; source-over
// blending lays a half-transparent quad over an opaque one, the max blending keeps the larger channel,
// and a pass of no instances still clears.
TEST_F(PassTest, InstancedQuadsReadTheirRecordsAndBlendAsAsked) {
    const char* vertex = R"(#version 330 core
uniform samplerBuffer texture1;
flat out vec4 record;
const vec2 kCorners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 0), vec2(1, 1), vec2(0, 1));
void main() {
    record = texelFetch(texture1, gl_InstanceID);
    vec2 c = kCorners[gl_VertexID];
    float x0 = gl_InstanceID == 0 ? -1.0 : 0.0;  // instance 0 covers the whole width, 1 the right half
    gl_Position = vec4(mix(x0, 1.0, c.x), c.y * 2.0 - 1.0, 0.0, 1.0);
}
)";
    const char* fragment = R"(#version 330 core
flat in vec4 record;
out vec4 fragColor;
void main() { fragColor = record; }
)";
    auto build = Program::build(vertex, fragment);
    ASSERT_TRUE(build) << build.error.message();
    PassEncoder::bindSlots(*build.program);
    BufferTexture records;
    const float data[8] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.0f, 0.5f};  // opaque red; half green
    records.upload(data, 8);
    auto target = RenderTarget::make(2, 1);
    ASSERT_TRUE(target);
    PassEncoder encoder;
    InstancedPass pass;
    pass.load = LoadAction::clear;
    pass.clearColour = {0, 0, 1, 1};
    pass.textures[1] = records;
    pass.instances = 2;
    encoder.drawInstanced(target->framebuffer(), *build.program, pass);
    Image image = target->framebuffer().read();
    EXPECT_EQ(passPx(image, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_NEAR(passPx(image, 1, 0)[0], 128, 1) << "red under the half-covering green";
    EXPECT_NEAR(passPx(image, 1, 0)[1], 128, 1);

    pass.blending = Blending::max;
    pass.clearColour = {0, 0, 0, 0};
    encoder.drawInstanced(target->framebuffer(), *build.program, pass);
    image = target->framebuffer().read();
    EXPECT_EQ(passPx(image, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(passPx(image, 1, 0)[0], 255);
    EXPECT_NEAR(passPx(image, 1, 0)[1], 128, 1);

    pass.instances = 0;
    encoder.drawInstanced(target->framebuffer(), *build.program, pass);
    EXPECT_EQ(passPx(target->framebuffer().read(), 1, 0), (Rgba{0, 0, 0, 0}));
}

}  // namespace
}  // namespace tessaron::gl
