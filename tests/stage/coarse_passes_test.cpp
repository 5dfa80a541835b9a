// The glow and the flow drawn through their smaller targets, against the same effect drawn in one pass
// over the same picture, on an offscreen EGL context.
#include "stage/coarse_passes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/effect_kind.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/pass.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texture.h"
#include "stage/pipeline_cache.h"

namespace tessaron {
namespace {

// Compares effects drawn with the help of smaller targets with the same effects drawn directly.
// CoarsePasses::draw turns a picture and a card's uniforms into a prepared texture and the name of
// the program that finishes the card from it; the tests run that program over the full picture,
// read the pixels back and measure how far they are from a reference. Each comparison is paired
// with a check that the effect changes the picture, since two draws that did nothing would agree
// as well.
constexpr int kWidth = 192;
constexpr int kHeight = 108;

// A sky darkening upward with a bright sun, and a row of white posts on a dark ground: soft light for
// the glow to gather and sharp edges for the flow to bend.
std::vector<std::uint8_t> picture(int width = kWidth, int height = kHeight) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width, v = (y + 0.5) / height;
            // Scaling dx by the aspect ratio keeps the sun round on a wide picture. Its light
            // falls to 1/e at √0.006 ≈ 0.077 of the height, some 8 pixels of 108.
            const double dx = (u - 0.6) * width / height, dy = v - 0.65;
            const double sun = std::exp(-(dx * dx + dy * dy) / 0.006);
            double rgb[3] = {0.2 + 0.4 * v + sun, 0.25 + 0.3 * v + 0.9 * sun, 0.5 + 0.3 * v + 0.6 * sun};
            if (v < 0.3) {
                // A post is 9 pixels wide and a new one starts every 27: columns 0 to 8 are white,
                // 9 to 26 dark, 27 to 35 white again.
                const bool post = (x / 9) % 3 == 0;
                rgb[0] = rgb[1] = rgb[2] = post ? 0.95 : 0.1;
            }
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            // Near the sun the sums pass 1 (red at its centre is 0.2 + 0.26 + 1 = 1.46, or 372
            // levels), so they are cut to 1 before they go into a byte.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(std::lround(255 * std::fmin(rgb[c], 1.0)));
            p[3] = 255;
        }
    }
    return pixels;
}

// The mean of |a − b| over every colour channel, in levels, after averaging each `block` × `block`
// square of pixels: the one-pass glow dithers its taps per pixel, which the comparison must not count.
double meanDifference(const gl::Image& a, const gl::Image& b, int block = 1) {
    double sum = 0;
    int count = 0;
    // Blocks that would reach past an edge are left out. The 192 × 108 stage divides evenly into
    // 48 × 27 blocks of 4, so nothing is lost there.
    for (int y0 = 0; y0 + block <= a.height; y0 += block) {
        for (int x0 = 0; x0 + block <= a.width; x0 += block) {
            for (int c = 0; c < 3; ++c) {
                // The differences keep their sign until the block is summed, so noise of +3 and −3
                // within a block cancels while a shift of the whole block remains. With a block of
                // 1 this is the plain mean of absolute differences.
                double mean = 0;
                for (int y = y0; y < y0 + block; ++y)
                    for (int x = x0; x < x0 + block; ++x) mean += a.pixel(x, y)[c] - b.pixel(x, y)[c];
                sum += std::abs(mean) / (block * block);
                ++count;
            }
        }
    }
    // An image smaller than one block counts nothing and gives 0 instead of a division by zero.
    return count ? sum / count : 0.0;
}

// A large flower in the middle of the stage, tumbling, in the style `style` (Dots 0, Studio 0.5).
void flowerLook(StageUniforms& u, float style) {
    // A fixed time holds the tumbling flower in one pose, so separate draws of it can be compared.
    u.time = 2.3f;
    u.point = {0.5f, 0.5f};
    u.extra = {0.6f, style};
    u.colourA = {0.95f, 0.9f, 0.8f, 1.0f};
    u.colourB = {0.8f, 0.2f, 0.4f, 1.0f};
}

class CoarsePassesTest : public ::testing::Test {
protected:
    // The context comes first because the objects made after it need a current GL context.
    // CoarsePasses keeps a plain pointer to the encoder and a callback that looks programs up in
    // the fixture's cache, so both must outlive it.
    void SetUp() override {
        gl::ContextError error;
        context = gl::OffscreenContext::create(&error);
        ASSERT_TRUE(context) << error.message();
        encoder = std::make_unique<gl::PassEncoder>();
        cache = std::make_unique<PipelineCache>(true, PipelineCache::Library::standard());
        coarse = std::make_unique<CoarsePasses>(
            true, encoder.get(), [this](std::string_view name) { return cache->pipeline(name); });
        input = gl::RenderTarget::make(kWidth, kHeight);
        output = gl::RenderTarget::make(kWidth, kHeight);
        ASSERT_TRUE(input && output);
        const std::vector<std::uint8_t> pixels = picture();
        const_cast<gl::Texture&>(input->texture()).upload(pixels.data());
    }
    // Releases the GL objects while the context still exists, with coarse going before the cache
    // and the encoder it refers to.
    void TearDown() override {
        input.reset();
        output.reset();
        coarse.reset();
        cache.reset();
        encoder.reset();
    }

    // The card's own pass with the program `name` over the picture, reading `aux` as texture 1.
    gl::Image drawCard(std::string_view name, const StageUniforms& uniforms, const gl::Texture& aux) {
        const gl::Program* program = cache->pipeline(name);
        // A fatal assertion cannot be used in a function that returns a value, so a missing
        // program is recorded as a failure and an empty image is returned.
        EXPECT_NE(program, nullptr);
        if (!program) return {};
        gl::FullScreenPass pass;
        pass.textures[0] = input->texture();
        pass.textures[1] = aux;
        pass.buffers[0] = gl::PassBytes::of(uniforms);
        encoder->draw(output->framebuffer(), *program, pass);
        // The next call draws into the same output target, so the pixels are copied out here.
        return output->framebuffer().read();
    }

    // Declared first and thus destroyed last, since members go in reverse order. TearDown does not
    // reset it.
    std::unique_ptr<gl::OffscreenContext> context;
    std::unique_ptr<gl::PassEncoder> encoder;
    std::unique_ptr<PipelineCache> cache;
    std::unique_ptr<CoarsePasses> coarse;
    std::unique_ptr<gl::RenderTarget> input;
    std::unique_ptr<gl::RenderTarget> output;
};

TEST_F(CoarsePassesTest, ShowWhatTheOnePassEffectShows) {
    struct Case {
        const char* name;
        EffectKind kind;
        std::array<float, 4> params;
        int passes;                              // drawn on smaller targets
        void (*more)(StageUniforms&) = nullptr;  // the kind's other fields
    };
    const Case cases[] = {
        {"glow, narrow", EffectKind::bloom, {0.6f, 0.05f, 0.4f, 0.0f}, 3},
        {"glow, initial", EffectKind::bloom, {0.35f, 0.4f, 0.55f, 0.0f}, 3},
        {"glow, widest and tinted", EffectKind::bloom, {1.0f, 1.0f, 0.3f, 1.0f}, 3},
        {"flow, broad eddies", EffectKind::flow, {1.0f, 0.0f, 0.3f, 0.2f}, 1},
        {"flow, one octave", EffectKind::flow, {0.6f, 0.3f, 0.3f, 0.0f}, 1},
        {"flower, studio",
         EffectKind::flower,
         {0.8f, 0.5f, 1.0f, 0.4f},
         2,
         [](StageUniforms& u) { flowerLook(u, 0.5f); }},
        {"flower, dots, shut",
         EffectKind::flower,
         {0.1f, 1.0f, 0.7f, 1.0f},
         2,
         [](StageUniforms& u) { flowerLook(u, 0.0f); }},
        {"halftone, initial",
         EffectKind::halftone,
         {0.2f, 0.5f, 0.5f, 0.0f},
         2,
         [](StageUniforms& u) {
             u.colourA = {1, 1, 1, 1};
             u.colourB = {0.1f, 0.1f, 0.2f, 1};
         }},
        {"halftone, large, dark paper, ink from the picture",
         EffectKind::halftone,
         {0.8f, 0.2f, 0.9f, 1.0f},
         2,
         [](StageUniforms& u) {
             u.colourA = {0.1f, 0.1f, 0.2f, 1};
             u.colourC = {1, 0, 0, 0};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageUniforms uniforms;
        uniforms.size = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
        uniforms.phase = 1.7f;
        uniforms.params = c.params;
        if (c.more) c.more(uniforms);
        // The reference is drawn while the uniforms are still as the case filled them. The same
        // object then goes to coarse->draw and on to the second drawCard, so the order matters if
        // draw writes to it.
        const gl::Image onePass = drawCard(fragmentName(c.kind), uniforms, input->texture());

        // The result goes together: the program named in it expects the prepared texture as
        // texture 1. A null texture would mean that the kind is to be drawn in one pass.
        const CoarsePasses::Prepared prepared = coarse->draw(c.kind, input->texture(), kHeight, uniforms);
        ASSERT_NE(prepared.texture, nullptr);
        EXPECT_EQ(prepared.passes, c.passes);
        const gl::Image coarsely = drawCard(prepared.program, uniforms, *prepared.texture);
        EXPECT_GT(meanDifference(onePass, input->framebuffer().read()), 3.0) << "the effect shows";
        EXPECT_LE(meanDifference(onePass, coarsely, 4), 2.0) << "levels of 255, on average";
    }
}

// Drawn in tiles, the flower is the flower drawn whole, and each tile is drawn once, by its own class:
// on a stage whose sides fill neither its blocks nor its tiles, with a small flower off to one side so
// that some tiles are far from it.
TEST_F(CoarsePassesTest, AFlowerDrawnInTilesIsTheFlowerDrawnWhole) {
    // 421 = 6 × 64 + 37 and 238 = 3 × 64 + 46, so the last column of tiles is 37 pixels wide and
    // the last row 46 high, which makes 7 × 4 tiles with cut ones on two sides. The fixture's
    // targets have another size, hence the two made here.
    constexpr int width = 421, height = 238;
    auto stage = gl::RenderTarget::make(width, height);
    auto drawn = gl::RenderTarget::make(width, height);
    ASSERT_TRUE(stage && drawn);
    const std::vector<std::uint8_t> pixels = picture(width, height);
    const_cast<gl::Texture&>(stage->texture()).upload(pixels.data());
    constexpr std::array<std::uint8_t, 4> kMarker{255, 0, 255, 255};
    // Counts the pixels that no longer hold the marker colour. The clear to {1, 0, 1, 1} below
    // gives exactly these bytes, so a pixel left alone compares equal.
    const auto unmarked = [&](const gl::Image& image) {
        int count = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                count += !std::equal(kMarker.begin(), kMarker.end(), image.pixel(x, y));
        return count;
    };
    for (const float style : {0.5f, 1.0f}) {  // Studio, and Print with its keyline
        SCOPED_TRACE(style);
        StageUniforms uniforms;
        uniforms.size = {static_cast<float>(width), static_cast<float>(height)};
        uniforms.params = {0.8f, 0.5f, 0.25f, 0.4f};
        flowerLook(uniforms, style);
        // Must follow flowerLook, which sets the point to the middle of the stage.
        uniforms.point = {0.3f, 0.45f};
        const CoarsePasses::Prepared flower =
            coarse->draw(EffectKind::flower, stage->texture(), height, uniforms);
        ASSERT_NE(flower.tiles, nullptr);
        EXPECT_EQ(flower.tileCount, 7 * 4) << "tiles of 64 pixels over 421 × 238";
        gl::FullScreenPass pass;
        pass.textures[0] = stage->texture();
        pass.textures[1] = *flower.texture;
        pass.buffers[0] = gl::PassBytes::of(uniforms);
        const gl::Program* whole = cache->pipeline(flower.program);
        ASSERT_NE(whole, nullptr);
        encoder->draw(drawn->framebuffer(), *whole, pass);
        const gl::Image drawnWhole = drawn->framebuffer().read();

        std::array<const gl::Program*, 3> programs{};
        for (std::size_t i = 0; i < programs.size(); ++i) {
            programs[i] = cache->pipeline(flower.tilePrograms[i]);
            ASSERT_NE(programs[i], nullptr) << flower.tilePrograms[i];
        }
        int written = 0;
        for (std::size_t i = 0; i < programs.size(); ++i) {
            SCOPED_TRACE(flower.tilePrograms[i]);
            gl::PassEncoder::clear(drawn->framebuffer(), {1, 0, 1, 1});
            // Only the program of class i is filled in. The null entries leave the tiles of the
            // other classes undrawn, so the count that follows belongs to one class.
            std::array<const gl::Program*, 3> one{};
            one[i] = programs[i];
            coarse->drawTiles(flower, drawn->framebuffer(), one, pass);
            const int count = unmarked(drawn->framebuffer().read());
            EXPECT_GT(count, 0) << "some tiles are of this class";
            EXPECT_LT(count, width * height) << "and some are not";
            written += count;
        }
        // The stage has 421 × 238 = 100198 pixels. A tile that no class draws makes the sum too
        // small, and one drawn by two classes makes it too large.
        EXPECT_EQ(written, width * height) << "every pixel drawn once";

        // All three classes now draw over what the last round left. No clear is needed, as the sum
        // above has shown that together they cover the stage.
        coarse->drawTiles(flower, drawn->framebuffer(), programs, pass);
        const gl::Image inTiles = drawn->framebuffer().read();
        int off = 0;
        // Counts single channels, not pixels. A difference of one level is let through as
        // rounding, and the limit of 20 stands against some 400000 channels.
        for (std::size_t i = 0; i < inTiles.rgba.size(); ++i)
            off += std::abs(inTiles.rgba[i] - drawnWhole.rgba[i]) > 1;
        EXPECT_LE(off, 20) << "channels more than a level apart (rays grazing the outline)";
        EXPECT_GT(meanDifference(drawnWhole, stage->framebuffer().read()), 1.0) << "the flower shows";
    }
    EXPECT_TRUE(cache->failed().empty());
}

TEST_F(CoarsePassesTest, AHalftoneReadThroughAFlowShowsTheDotsOfTheFlowDrawn) {
    StageUniforms flow;
    flow.size = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
    flow.phase = 1.7f;
    flow.params = {1.0f, 0.0f, 0.3f, 0.2f};  // broad eddies, pushed far
    struct Case {
        const char* name;
        std::array<float, 4> params;
        bool inkFromPicture;
    };
    const Case cases[] = {
        {"fine dots", {0.05f, 0.5f, 0.5f, 0.0f}, false},
        {"large dots on dark paper, ink from the picture", {0.6f, 0.2f, 0.9f, 1.0f}, true},
    };
    // Starts from a copy of the flow's uniforms, so size and phase carry over and only the
    // halftone's own fields are replaced. Each draw below gets a fresh copy, so nothing written by
    // one call reaches the next.
    const auto halftone = [&](const Case& c) {
        StageUniforms u = flow;
        u.params = c.params;
        u.colourA = {1, 1, 1, 1};
        u.colourB = {0.1f, 0.1f, 0.2f, 1};
        u.colourC = {c.inkFromPicture ? 1.0f : 0.0f, 0, 0, 0};
        return u;
    };
    auto flowing = gl::RenderTarget::make(kWidth, kHeight);
    ASSERT_TRUE(flowing);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Apart: the flow's field and the flowing picture drawn whole, then the halftone's passes over it.
        StageUniforms flowUniforms = flow;
        const CoarsePasses::Prepared field =
            coarse->draw(EffectKind::flow, input->texture(), kHeight, flowUniforms);
        ASSERT_NE(field.texture, nullptr);
        const gl::Program* warp = cache->pipeline(field.program);
        ASSERT_NE(warp, nullptr);
        gl::FullScreenPass pass;
        pass.textures[0] = input->texture();
        pass.textures[1] = *field.texture;
        pass.buffers[0] = gl::PassBytes::of(flowUniforms);
        encoder->draw(flowing->framebuffer(), *warp, pass);
        StageUniforms apartUniforms = halftone(c);
        const CoarsePasses::Prepared apart =
            coarse->draw(EffectKind::halftone, flowing->texture(), kHeight, apartUniforms);
        ASSERT_NE(apart.texture, nullptr);
        // drawCard binds the unflowed input as texture 0 here too. The flow reaches these dots
        // through the prepared texture, whose tones were taken from the flowing picture.
        const gl::Image drawnApart = drawCard(apart.program, apartUniforms, *apart.texture);

        // Through: the tones read the picture under the flow through it.
        const CoarsePasses::Through through{flowUniforms, field.texture};
        StageUniforms throughUniforms = halftone(c);
        // Takes the unflowed picture and applies the flow while reading it, which saves drawing
        // the flowing picture. The field texture made at the top of the loop is used again here,
        // so it must still hold its content after the halftone draw in between.
        const CoarsePasses::Prepared tones =
            coarse->draw(EffectKind::halftone, input->texture(), kHeight, throughUniforms, &through);
        ASSERT_NE(tones.texture, nullptr);
        EXPECT_EQ(tones.program, "fx_halftone+dots");
        const gl::Image readThrough = drawCard(tones.program, throughUniforms, *tones.texture);

        // A third draw without any flow gives the yardstick: unless it differs clearly from the
        // dots over the flowing picture, the close match asked for below would say nothing about
        // the flow.
        StageUniforms stillUniforms = halftone(c);
        const CoarsePasses::Prepared still =
            coarse->draw(EffectKind::halftone, input->texture(), kHeight, stillUniforms);
        ASSERT_NE(still.texture, nullptr);
        const gl::Image unflowed = drawCard(still.program, stillUniforms, *still.texture);
        EXPECT_GT(meanDifference(unflowed, drawnApart, 4), 3.0) << "the flow shows in the dots";
        EXPECT_LE(meanDifference(drawnApart, readThrough, 4), 0.5) << "levels of 255, on average";
    }
    EXPECT_TRUE(cache->failed().empty());
}

TEST_F(CoarsePassesTest, FineFlowAndOtherKindsDrawInOnePass) {
    StageUniforms uniforms;
    uniforms.size = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
    uniforms.params = {0.5f, 1.0f, 0.3f, 1.0f};  // eddies of a pixel or two: nothing to save
    EXPECT_EQ(coarse->draw(EffectKind::flow, input->texture(), kHeight, uniforms).texture, nullptr);
    // When draw declines a flow it has to leave this field at 0, so that the same uniforms can go
    // straight to the one-pass program.
    EXPECT_EQ(uniforms.extra[0], 0.0f) << "the flow works out its field itself";
    EXPECT_EQ(coarse->draw(EffectKind::grain, input->texture(), kHeight, uniforms).passes, 0);
}

}  // namespace
}  // namespace tessaron
