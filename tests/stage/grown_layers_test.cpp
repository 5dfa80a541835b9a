// Grown cards through the effect passes on an offscreen EGL context: the poppies drawn into a transparent
// picture and laid on through "fx_layer", what their shapes are made of, the grown region of the cards
// after them, and the flower's motion time.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/gl/blit.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/pass.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texture.h"
#include "stage/effect_passes.h"
#include "stage/pipeline_cache.h"

namespace tessaron {
namespace {

constexpr int kGrownLayersSize = 64;

EffectLayer grownLayersCard(EffectKind kind) {
    EffectLayer layer(kind);
    layer.mixReacts = false;
    std::fill(layer.reacts.begin(), layer.reacts.end(), false);
    layer.blendSteps = false;
    return layer;
}

// A poppies card grown all along, with one plant.
EffectLayer poppies() {
    EffectLayer layer = grownLayersCard(EffectKind::poppies);
    layer.start = 0;
    layer.values[0] = 0;
    return layer;
}

int difference(const gl::Image& a, const gl::Image& b, int x, int y) {
    int most = 0;
    for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(a.pixel(x, y)[c] - b.pixel(x, y)[c]));
    return most;
}

class GrownLayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        context = gl::OffscreenContext::create(&error);
        ASSERT_TRUE(context) << error.message();
        encoder = std::make_unique<gl::PassEncoder>();
        cache = std::make_unique<PipelineCache>(true, PipelineCache::Library::standard());
        for (int i = 0; i < 3; ++i)
            targets.push_back(gl::RenderTarget::make(kGrownLayersSize, kGrownLayersSize));
        frame = LiveEngine::Frame::empty();
        frame.sun = {1, 1, 1};  // open flowers
        passes = std::make_unique<EffectPasses>(
            true, encoder.get(), [this](std::string_view name) { return cache->pipeline(name); });
    }
    void TearDown() override {
        passes.reset();
        targets.clear();
        cache.reset();
        encoder.reset();
    }

    // A gradient under the cards: red across, green up, opaque.
    void paintPicture() {
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < kGrownLayersSize; ++y)
            for (int x = 0; x < kGrownLayersSize; ++x)
                for (int v : {x * 4, y * 4, 128, 255}) rgba.push_back(static_cast<std::uint8_t>(v));
        gl::Texture picture(kGrownLayersSize, kGrownLayersSize, gl::TextureFormat::rgba8);
        picture.upload(rgba.data());
        gl::blit(gl::Framebuffer(picture), targets[0]->framebuffer());
    }

    // Draws `cards` over the picture; answers the result.
    gl::Image render(const std::vector<EffectLayer>& cards) {
        paintPicture();
        passes->clearPasses();
        list = Uuid::random();  // a list of its own: no ghosts of the cards drawn before
        const EffectPasses::Canvas canvas{targets, frame,    theme,        groups,           previewing,
                                          {},      1.0 / 60, std::nullopt, kGrownLayersSize, kGrownLayersSize,
                                          {},      0};
        std::set<Uuid> drawn;
        StageUniforms base;
        base.size = {kGrownLayersSize, kGrownLayersSize};
        result = passes->renderLayers(canvas, cards, list, 0, base, drawn);
        return image(result);
    }
    gl::Image image(int index) const {
        return targets[static_cast<std::size_t>(index)]->framebuffer().read();
    }

    std::unique_ptr<gl::OffscreenContext> context;
    std::unique_ptr<gl::PassEncoder> encoder;
    std::unique_ptr<PipelineCache> cache;
    std::vector<std::unique_ptr<gl::RenderTarget>> targets;
    std::unique_ptr<EffectPasses> passes;
    LiveEngine::Frame frame;
    Theme theme = Theme::dusk();
    std::vector<CardGroup> groups;
    std::set<Uuid> previewing;
    Uuid list;
    int result = 0;
};

// The card's own picture is transparent outside its shapes; laid on at any mix and of any making, it
// leaves the picture there exactly as it was, and changes it where it drew.
TEST_F(GrownLayersTest, ShapesChangeThePictureOnlyWhereTheyAre) {
    for (Made made : {Made::ink, Made::picture, Made::window, Made::glass}) {
        // Where the shapes are: their own picture, drawn apart when the card is laid on by half.
        EffectLayer flowers = poppies();
        flowers.made = made;
        flowers.mix = 0.5;
        render({flowers});
        const gl::Image own = image(1);
        for (double mix : {1.0, 0.5}) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(made) << " at " << mix);
            flowers.mix = mix;
            const gl::Image out = render({flowers});
            // At full mix the shapes are drawn straight over a copy of the picture.
            EXPECT_EQ(result, mix < 1 ? 2 : 1);
            const gl::Image under = image(0);
            int outside = 0, changed = 0;
            for (int y = 0; y < kGrownLayersSize; ++y) {
                for (int x = 0; x < kGrownLayersSize; ++x) {
                    if (own.pixel(x, y)[3] == 0) {
                        ++outside;
                        EXPECT_EQ(difference(out, under, x, y), 0) << x << "," << y;
                    } else if (own.pixel(x, y)[3] > 200 && difference(out, under, x, y) > 0) {
                        ++changed;
                    }
                }
            }
            EXPECT_GT(outside, kGrownLayersSize * kGrownLayersSize / 2);
            EXPECT_GT(changed, 20);
        }
    }
}

TEST_F(GrownLayersTest, EveryMakingAndTheGrainLookTheirOwn) {
    std::vector<gl::Image> looks;
    for (Made made : {Made::ink, Made::picture, Made::window, Made::glass}) {
        EffectLayer flowers = poppies();
        flowers.made = made;
        looks.push_back(render({flowers}));
    }
    EffectLayer grainy = poppies();
    grainy.values[3] = 1;
    looks.push_back(render({grainy}));
    EffectLayer smooth = poppies();
    smooth.values[3] = 0;
    looks.push_back(render({smooth}));
    for (std::size_t a = 0; a < looks.size(); ++a) {
        for (std::size_t b = a + 1; b < looks.size(); ++b) {
            int changed = 0;
            for (int y = 0; y < kGrownLayersSize; ++y)
                for (int x = 0; x < kGrownLayersSize; ++x)
                    changed += difference(looks[a], looks[b], x, y) > 6;
            EXPECT_GT(changed, 15) << a << " and " << b;
        }
    }
}

// Stage y runs up: a point high on the stage raises the flower's head into its upper part, while the
// stem still stands on the ground below the bottom edge.
TEST_F(GrownLayersTest, APointHighUpBloomsInTheUpperStage) {
    const auto coverage = [&](double pointY) {
        EffectLayer flowers = poppies();
        flowers.mix = 0.5;  // laid on: its own picture is its shapes alone
        flowers.pointY = pointY;
        render({flowers});
        const gl::Image own = image(1);
        int top = 0, bottom = 0;
        for (int x = 0; x < kGrownLayersSize; ++x) {
            for (int y = 0; y < 20; ++y) top += own.pixel(x, y)[3] > 0;
            bottom += own.pixel(x, kGrownLayersSize - 1)[3] > 0;
        }
        return std::pair{top, bottom};
    };
    const auto high = coverage(0.2);
    EXPECT_GT(high.first, 40);
    EXPECT_GT(high.second, 0);
    EXPECT_EQ(coverage(0.8).first, 0);
}

// A card of the grown region lays on only where the grown cards before it drew, widened by its spread;
// the shapes are gathered into the matte by the union program.
TEST_F(GrownLayersTest, GrownRegionFollowsTheShapesBeforeIt) {
    EffectLayer flowers = poppies();
    const gl::Image alone = render({flowers});
    const gl::Image own = image(1);
    const auto changedBy = [&](double spread, bool nearOnly) {
        EffectLayer map = grownLayersCard(EffectKind::gradientMap);
        map.region = Region::grown;
        map.spread = spread;
        const gl::Image both = render({flowers, map});
        EXPECT_EQ(passes->passes().at(2).name, "grown_bloom+union");
        int changed = 0;
        for (int y = 0; y < kGrownLayersSize; ++y) {
            for (int x = 0; x < kGrownLayersSize; ++x) {
                if (difference(both, alone, x, y) <= 2) continue;
                ++changed;
                if (!nearOnly) continue;
                bool near = false;
                for (int dy = -3; dy <= 3 && !near; ++dy)
                    for (int dx = -3; dx <= 3 && !near; ++dx) {
                        const int px = std::clamp(x + dx, 0, kGrownLayersSize - 1),
                                  py = std::clamp(y + dy, 0, kGrownLayersSize - 1);
                        near = own.pixel(px, py)[3] > 0;
                    }
                EXPECT_TRUE(near) << x << "," << y;
            }
        }
        return changed;
    };
    const int tight = changedBy(0, true);
    EXPECT_GT(tight, 20);
    EXPECT_GT(changedBy(1, false), tight + 50);
}

TEST_F(GrownLayersTest, FlowerTimeStepsWithTheBeat) {
    EffectLayer flower = grownLayersCard(EffectKind::flower);
    flower.rhythm = Rhythm::beat;
    flower.speed = 0.5;
    frame.playing = true;
    const auto timeAt = [&](double beats) {
        frame.beats = beats;
        render({flower});
        return passes->lastUniforms().at(flower.id).time;
    };
    EXPECT_FLOAT_EQ(timeAt(2.5), 1.5f);
    EXPECT_FLOAT_EQ(timeAt(2.9), 1.5f);
    EXPECT_GT(timeAt(3.2), 1.5f);
}

}  // namespace
}  // namespace tessaron
