// Every effect kind, the way the app draws it: a stack holding one card of the kind, drawn by
// an offline StageRenderer over a moving picture with fixed live frames, must look different from the
// same stack without the card, and a setting the card holds must reach the kind's shaders (changing it
// changes the picture). This checks the effect passes' packing end to end, kind by kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/song_analysis.h"
#include "model/effect_kind.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texture.h"
#include "stage/beads.h"
#include "stage/stage_renderer.h"

namespace tessaron {
namespace {

constexpr int kSize = 64;
constexpr int kFrames = 3;

// Frame k of the picture under the cards (GL row order): colour bands, a bright disc that moves from
// frame to frame, and fine dark lines, so tones, colours, edges and motion all occur.
std::vector<std::uint8_t> pictureFrame(int k) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSize) * kSize * 4);
    const double cx = 0.3 + 0.12 * k, cy = 0.55 - 0.05 * k;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double u = (x + 0.5) / kSize, v = (y + 0.5) / kSize;
            double r = 0.15 + 0.7 * u, g = 0.2 + 0.5 * v, b = 0.8 - 0.6 * u;
            if (std::hypot(u - cx, v - cy) < 0.16) r = g = b = 0.97;
            if (x % 11 == 0 || y % 13 == 0) r = g = b = 0.05;
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kSize + x) * 4];
            p[0] = static_cast<std::uint8_t>(r * 255 + 0.5);
            p[1] = static_cast<std::uint8_t>(g * 255 + 0.5);
            p[2] = static_cast<std::uint8_t>(b * 255 + 0.5);
            p[3] = 255;
        }
    }
    return rgba;
}

// A model whose stage shows a picture source (a texture the test fills, as a video's frames are) under
// the stack's cards.
class PictureModel : public StageRenderer::Model {
public:
    explicit PictureModel(const gl::Texture& picture) : m_picture(picture) {}
    Stack stack;
    Stack stageStack() override { return stack; }
    SourceKind sourceKind() override { return SourceKind::picture; }
    std::optional<Media> media() override { return Media{&m_picture, &m_picture, "moving.png"}; }

private:
    const gl::Texture& m_picture;
};

// Frames are a quarter of a second apart, so the renderer's first-frame fade is over by the last one.
constexpr double kStep = 0.25;

// Frame k of the music: fixed levels with a hit on the first frame. The last frame falls on a beat (not
// playing, beats run at two a second), so the stutter holds there.
// With `song`, the frames are 150 s into it.
LiveEngine::Frame liveFrame(int k, const std::shared_ptr<const SongAnalysis>& song = nullptr) {
    LiveEngine::Frame frame = LiveEngine::Frame::empty();
    frame.clock = 10.0 - kStep * (kFrames - 1 - k);
    frame.pulses = {0.6, 0.4, 0.3, k == 0 ? 1.0 : 0.9, 0.5};
    if (song) {
        frame.song = song;
        frame.songTime = 150 - kStep * (kFrames - 1 - k);
        frame.progress = frame.songTime / song->duration;
    }
    return frame;
}

// The song the bead kinds grow on: three minutes whose growth curves rise over the first 30 s, with a
// strike every 1.5 s of a strength between 0.35 and 1. Its spots, threads and ferns are grown by 150 s.
std::shared_ptr<const SongAnalysis> grownSong() {
    auto analysis = std::make_shared<SongAnalysis>();
    analysis->duration = 180;
    analysis->frameRate = 10;
    for (auto& curve : analysis->growthCurves)
        for (int i = 0; i <= 1800; ++i) curve.push_back(static_cast<float>(std::min(i / 300.0, 1.0)));
    for (double t = 1; t < 180; t += 1.5)
        analysis->strikes.push_back({t, 0.35 + 0.65 * unitHash(static_cast<std::int64_t>(t * 10))});
    return analysis;
}

class EffectKindsRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        m_context = gl::OffscreenContext::create(&error);
        ASSERT_TRUE(m_context) << error.message();
        m_picture = std::make_unique<gl::Texture>(kSize, kSize, gl::TextureFormat::rgba8);
    }
    void TearDown() override {
        m_picture.reset();
        m_context.reset();
    }

    // The last of kFrames frames of `stack` drawn by a new offline renderer, as the stage shows it, over
    // `song` when given; `passes` takes the names of the effect passes drawn.
    gl::Image draw(const Stack& stack, std::vector<std::string>* passes = nullptr,
                   const std::shared_ptr<const SongAnalysis>& song = nullptr) {
        PictureModel model(*m_picture);
        model.stack = stack;
        StageRenderer renderer(model, StageRenderer::Mode::offline());
        EXPECT_TRUE(renderer.ensureTargets(kSize, kSize));
        std::optional<int> output;
        for (int k = 0; k < kFrames; ++k) {
            m_picture->upload(pictureFrame(k).data());
            const auto look = renderer.look();
            EXPECT_TRUE(look);
            if (!look) return {};
            output = renderer.renderStack(liveFrame(k, song), kSize, kSize, *look, std::nullopt, std::nullopt,
                                          kStep);
        }
        EXPECT_TRUE(output);
        if (!output) return {};
        if (passes)
            for (const auto& pass : renderer.effects().passes()) passes->push_back(pass.name);
        return renderer.targets()[static_cast<std::size_t>(*output)]->framebuffer().read();
    }

    std::unique_ptr<gl::OffscreenContext> m_context;
    std::unique_ptr<gl::Texture> m_picture;
};

// The share of channel values that differ by more than a few levels.
double changedShare(const gl::Image& a, const gl::Image& b) {
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 1.0;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i)
        if (std::abs(int(a.rgba[i]) - int(b.rgba[i])) > 3) ++changed;
    return static_cast<double>(changed) / static_cast<double>(a.rgba.size());
}

bool visiblyDifferent(const gl::Image& a, const gl::Image& b) { return changedShare(a, b) > 0.002; }

// Per kind, one setting of the card and the value that moves it away from its initial one: chosen, where
// the kind has them, among the fields only that kind packs (paper and ink, inks, palette, style), so a
// field packed in the wrong place shows here.
struct KindCase {
    EffectKind kind;
    std::string setting;
    std::function<void(EffectLayer&)> change;
};

const std::vector<KindCase>& kindCases() {
    const auto value = [](int i, double v) { return [i, v](EffectLayer& card) { card.values.at(i) = v; }; };
    static const std::vector<KindCase> cases{
        {EffectKind::lumaBars, "Grid X", value(0, 0.9)},
        {EffectKind::tileEcho, "Columns", value(0, 0.6)},
        {EffectKind::mirror, "Folds", value(0, 1.0)},
        {EffectKind::halftone, "ink from the palette (a new card takes it from the picture)",
         [](EffectLayer& card) { card.printColour = PrintColour::palette; }},
        {EffectKind::ascii, "picked ink",
         [](EffectLayer& card) {
             card.printColour = PrintColour::pick;
             card.inkColour = std::vector<double>{1.0, 0.1, 0.1};
         }},
        {EffectKind::grain, "Amount", value(0, 1.0)},
        {EffectKind::dither, "Paper", value(3, 1.0)},
        {EffectKind::riso, "second ink from the picture",
         [](EffectLayer& card) { card.printColour = PrintColour::picture; }},
        {EffectKind::crt, "Bulge", value(0, 1.0)},
        {EffectKind::bloom, "Threshold", value(2, 0.0)},
        {EffectKind::flow, "Amount", value(0, 1.0)},
        {EffectKind::swirl, "Twist", value(0, 0.0)},
        {EffectKind::ripple, "Depth", value(2, 1.0)},
        {EffectKind::gradientMap, "Palette", value(3, 1.0)},
        {EffectKind::trails, "Length", value(0, 1.0)},
        {EffectKind::stutter, "Hold", value(0, 0.0)},
        {EffectKind::slitscan, "Direction", value(1, 1.0)},
        {EffectKind::flower, "Style", value(4, 1.0)},
        {EffectKind::poppies, "Stems", value(0, 0.0)},
        {EffectKind::mycelium, "Threads", value(0, 1.0)},
        {EffectKind::colony, "Size", value(1, 1.0)},
        {EffectKind::flock, "Count", value(0, 1.0)},
        {EffectKind::frost, "Reach", value(1, 1.0)},
    };
    return cases;
}

// Every kind is in the table, the grown ones too (drawn grown), so a kind that stops drawing fails.
TEST(EffectKindsTable, EveryKindIsListed) {
    for (EffectKind kind : allEffectKinds()) {
        const bool listed = std::any_of(kindCases().begin(), kindCases().end(),
                                        [&](const KindCase& c) { return c.kind == kind; });
        EXPECT_TRUE(listed) << rawName(kind) << " is missing from the table";
    }
}

// One test per kind, so the kinds are drawn side by side.
class EffectKindDrawsTest : public EffectKindsRendererTest,
                            public ::testing::WithParamInterface<std::size_t> {};

TEST_P(EffectKindDrawsTest, ItDrawsAndItsSettingReachesTheShader) {
    const KindCase& c = kindCases().at(GetParam());
    SCOPED_TRACE(std::string(rawName(c.kind)) + ", " + c.setting);
    EffectLayer card(c.kind);
    card.mixReacts = false;
    card.reacts.assign(card.reacts.size(), false);
    card.pointX = 0.4;
    card.pointY = 0.45;
    // Drawn grown: the poppies grown all along, the bead kinds late in a song whose growth has risen.
    const std::shared_ptr<const SongAnalysis> song = drawsBeads(c.kind) ? grownSong() : nullptr;
    if (!song) card.start = 0.0;
    Stack with;
    with.layers = {card};

    const gl::Image without = draw(Stack{}, nullptr, song);
    std::vector<std::string> passes;
    const gl::Image drawn = draw(with, &passes, song);
    // The kind's own program drew, or one of its variants ("fx_flower+studio").
    const std::string program(fragmentName(c.kind));
    EXPECT_GT(std::count_if(passes.begin(), passes.end(),
                            [&](const std::string& pass) {
                                return pass == program || pass.starts_with(program + "+");
                            }),
              0);
    EXPECT_TRUE(visiblyDifferent(drawn, without))
        << "the card changes nothing: " << changedShare(drawn, without);

    c.change(with.layers[0]);
    const gl::Image changed = draw(with, nullptr, song);
    EXPECT_TRUE(visiblyDifferent(changed, drawn))
        << "the setting does not reach the shader: " << changedShare(changed, drawn);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EffectKindDrawsTest, ::testing::Range<std::size_t>(0, kindCases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& kindInfo) {
                             std::string name(rawName(kindCases().at(kindInfo.param).kind));
                             std::replace_if(
                                 name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });

}  // namespace
}  // namespace tessaron
