// The layer composite on flat colours: amounts 0 and 1, every blend mode against its formula in the
// W3C Compositing and Blending recommendation, the alpha of the picture laid over, the regions as the
// shader's comment defines them, the matte and the normal blend's own program; and the veil and the
// look-change blend.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/layer_enums.h"
#include "stack_composition_test_fixture.h"
#include "stage/stage_uniforms.h"

namespace tessaron {
namespace {

using testing::byte;
using testing::GlStage;
using testing::near;
using testing::Rgba;
using Colour = std::array<double, 3>;

double softLightD(double b) { return b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b); }

// The blend function B(Cb, Cs) per channel, from the recommendation.
double blendChannel(BlendMode mode, double b, double s) {
    switch (mode) {
        case BlendMode::normal:
            return s;
        case BlendMode::multiply:
            return b * s;
        case BlendMode::screen:
            return b + s - b * s;
        case BlendMode::overlay:
            return b <= 0.5 ? s * 2 * b : s + (2 * b - 1) - s * (2 * b - 1);
        case BlendMode::add:
            return std::min(b + s, 1.0);
        case BlendMode::lighten:
            return std::max(b, s);
        case BlendMode::darken:
            return std::min(b, s);
        case BlendMode::difference:
            return std::abs(b - s);
        case BlendMode::softLight:
            return s <= 0.5 ? b - (1 - 2 * s) * b * (1 - b) : b + (2 * s - 1) * (softLightD(b) - b);
    }
    return s;
}

class FxLayer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(stage.ok()) << stage.failure; }

    // Runs fx_layer over the flat colours and answers the centre pixel.
    Rgba run(const std::array<double, 4>& under, const std::array<double, 4>& over, const StageUniforms& u,
             const gl::Texture* matte = nullptr) {
        const gl::Texture a = testing::flatTexture(8, 8, under);
        const gl::Texture b = testing::flatTexture(8, 8, over);
        return runTextures(a, b, u, matte);
    }
    Rgba runTextures(const gl::Texture& under, const gl::Texture& over, const StageUniforms& u,
                     const gl::Texture* matte = nullptr, int x = -1, int y = -1,
                     std::string_view name = "fx_layer") {
        const gl::Program* program = stage.pipeline(name);
        EXPECT_NE(program, nullptr);
        if (!program) return {};
        gl::FullScreenPass pass;
        pass.textures[0] = under;
        pass.textures[1] = over;
        pass.textures[2] = matte ? *matte : over;
        pass.buffers[0] = gl::PassBytes::of(u);
        const auto& out = *stage.targets[0];
        stage.encoder->draw(out.framebuffer(), *program, pass);
        if (x < 0) return testing::centreOf(out.framebuffer());
        return testing::pixelAt(out.framebuffer(), x, y);
    }
    static StageUniforms block(double amount, BlendMode mode, Region region = Region::all,
                               double spread = 0.5) {
        StageUniforms u;
        u.size = {8, 8};
        u.params = {static_cast<float>(amount), static_cast<float>(static_cast<int>(mode)),
                    static_cast<float>(static_cast<int>(region)), static_cast<float>(spread)};
        u.point = {0.5f, 0.5f};
        return u;
    }

    GlStage stage;
};

TEST_F(FxLayer, AmountZeroGivesThePictureUnderAndOneInNormalThePictureOver) {
    const std::array<double, 4> under{0.2, 0.4, 0.6, 1}, over{0.9, 0.1, 0.3, 1};
    EXPECT_TRUE(
        near(run(under, over, block(0, BlendMode::difference)), {byte(0.2), byte(0.4), byte(0.6), 255}));
    EXPECT_TRUE(near(run(under, over, block(1, BlendMode::normal)), {byte(0.9), byte(0.1), byte(0.3), 255}));
}

TEST_F(FxLayer, EveryBlendModeOnFlatColoursMatchesItsFormula) {
    // Pairs chosen so that every branch is taken: under at or below 0.25 and 0.5 and above, over below
    // and above one half.
    const std::array<std::pair<Colour, Colour>, 3> pairs{{
        {{0.2, 0.5, 0.8}, {0.6, 0.3, 0.9}},
        {{0.1, 0.7, 0.45}, {0.4, 0.8, 0.2}},
        {{0.9, 0.25, 0.6}, {0.7, 0.55, 0.05}},
    }};
    for (int m = 0; m <= static_cast<int>(BlendMode::softLight); ++m) {
        const auto mode = static_cast<BlendMode>(m);
        for (const auto& [cb, cs] : pairs) {
            for (double amount : {1.0, 0.5}) {
                Rgba want{0, 0, 0, 255};
                for (int i = 0; i < 3; ++i)
                    want[static_cast<std::size_t>(i)] =
                        byte(cb[i] + (blendChannel(mode, cb[i], cs[i]) - cb[i]) * amount);
                const Rgba got = run({cb[0], cb[1], cb[2], 1}, {cs[0], cs[1], cs[2], 1}, block(amount, mode));
                EXPECT_TRUE(near(got, want, 3)) << "mode " << m << " amount " << amount;
            }
        }
    }
}

TEST_F(FxLayer, ThePictureOverCountsByItsAlpha) {
    // Premultiplied: half-transparent red over blue in normal blend shows half of each; fully
    // transparent shows the picture under.
    EXPECT_TRUE(near(run({0, 0, 1, 1}, {0.5, 0, 0, 0.5}, block(1, BlendMode::normal)), {128, 0, 128, 255}));
    EXPECT_TRUE(near(run({0, 0, 1, 1}, {0, 0, 0, 0}, block(1, BlendMode::screen)), {0, 0, 255, 255}));
}

TEST_F(FxLayer, RegionsMaskByLumaAndByDistanceFromThePoint) {
    // Under: the left half dark grey (luma 0.1), the right half light grey (luma 0.9). Over: white.
    gl::Texture under(8, 8, gl::TextureFormat::rgba8);
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const auto v = static_cast<std::uint8_t>(x < 4 ? byte(0.1) : byte(0.9));
            pixels.insert(pixels.end(), {v, v, v, 255});
        }
    under.upload(pixels.data());
    const gl::Texture white = testing::flatTexture(8, 8, {1, 1, 1, 1});
    const int dark = byte(0.1), light = byte(0.9);
    struct Case {
        Region region;
        double spread;
        int left;   // the dark side's result
        int right;  // the light side's result
    };
    const Case cases[] = {
        {Region::all, 0.5, 255, 255},
        {Region::lights, 0.5, dark, 255},    // edge at 0.5: only the light side
        {Region::lights, 0.0, dark, light},  // edge at 1: neither
        {Region::shadows, 0.5, 255, light},  // edge at 0.5: only the dark side
        {Region::shadows, 1.0, 255, 255},    // edge at 1: both
        {Region::grown, 0.5, 255, 255},      // without a matte: everywhere
    };
    for (const Case& c : cases) {
        const StageUniforms u = block(1, BlendMode::normal, c.region, c.spread);
        EXPECT_TRUE(near(runTextures(under, white, u, nullptr, 1, 4), {c.left, c.left, c.left, 255}))
            << "region " << static_cast<int>(c.region) << " spread " << c.spread;
        EXPECT_TRUE(near(runTextures(under, white, u, nullptr, 6, 4), {c.right, c.right, c.right, 255}))
            << "region " << static_cast<int>(c.region) << " spread " << c.spread;
    }

    // Center, spread 0.2: a radius of 0.19 stage heights (fully inside 0.152) around the point a quarter
    // from the left and from the top: the pixel there takes the white, a far corner does not.
    StageUniforms centre = block(1, BlendMode::normal, Region::center, 0.2);
    centre.point = {0.25f, 0.25f};
    const gl::Texture black = testing::flatTexture(8, 8, {0, 0, 0, 1});
    EXPECT_TRUE(near(runTextures(black, white, centre, nullptr, 2, 2), {255, 255, 255, 255}));
    EXPECT_TRUE(near(runTextures(black, white, centre, nullptr, 7, 7), {0, 0, 0, 255}));
}

TEST_F(FxLayer, AMatteLimitsTheLayerOnlyWhenExtraSaysSo) {
    const gl::Texture empty = testing::flatTexture(8, 8, {0, 0, 0, 0});
    StageUniforms u = block(1, BlendMode::normal);
    EXPECT_TRUE(near(run({0, 0, 1, 1}, {1, 0, 0, 1}, u, &empty), {255, 0, 0, 255}));  // not a matte
    u.extra = {0, 1};
    EXPECT_TRUE(near(run({0, 0, 1, 1}, {1, 0, 0, 1}, u, &empty), {0, 0, 255, 255}));
    const gl::Texture half = testing::flatTexture(8, 8, {0.5, 0.5, 0.5, 0.5});
    EXPECT_TRUE(near(run({0, 0, 1, 1}, {1, 0, 0, 1}, u, &half), {128, 0, 127, 255}));
}

TEST_F(FxLayer, TheNormalVariantLaysOnAsTheFullProgramDoesInNormalOverTheWholeStage) {
    // Premultiplied pictures that change across the texture, the one over partly transparent.
    const auto picture = [](int seed) {
        gl::Texture texture(8, 8, gl::TextureFormat::rgba8);
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int a = 255 - ((x * 29 + y * 13 + seed * 71) % 256);
                const auto part = [&](int k) {
                    return static_cast<std::uint8_t>(a * ((x * k + y * seed + k) % 9) / 8);
                };
                pixels.insert(pixels.end(), {part(3), part(5), part(7), static_cast<std::uint8_t>(a)});
            }
        texture.upload(pixels.data());
        return texture;
    };
    const gl::Texture under = picture(1), over = picture(2);
    for (double amount : {0.3, 1.0}) {
        const StageUniforms u = block(amount, BlendMode::normal);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(runTextures(under, over, u, nullptr, x, y, "fx_layer+normal"),
                          runTextures(under, over, u, nullptr, x, y))
                    << x << "," << y << " amount " << amount;
    }
}

TEST_F(FxLayer, VeilAndBlendRunFromOnePictureToTheOther) {
    const gl::Texture red = testing::flatTexture(8, 8, {1, 0, 0, 1});
    const gl::Texture blue = testing::flatTexture(8, 8, {0, 0, 1, 1});
    const auto& out = *stage.targets[1];
    for (double amount : {0.0, 0.25, 1.0}) {
        const std::array<float, 4> veil{static_cast<float>(amount), 0, 1, 0};  // toward green
        gl::FullScreenPass pass;
        pass.textures[0] = red;
        pass.buffers[0] = gl::PassBytes::of(veil);
        stage.encoder->draw(out.framebuffer(), *stage.pipeline("fx_veil"), pass);
        EXPECT_TRUE(near(testing::centreOf(out.framebuffer()), {byte(1 - amount), byte(amount), 0, 255}));

        StageUniforms u;
        u.params[0] = static_cast<float>(amount);
        gl::FullScreenPass fade;
        fade.textures[0] = red;   // the new frame
        fade.textures[1] = blue;  // the snapshot
        fade.buffers[0] = gl::PassBytes::of(u);
        stage.encoder->draw(out.framebuffer(), *stage.pipeline("fx_blend"), fade);
        EXPECT_TRUE(near(testing::centreOf(out.framebuffer()), {byte(1 - amount), 0, byte(amount), 255}));
    }
}

}  // namespace
}  // namespace tessaron
