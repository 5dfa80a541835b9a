// The beads drive: the strikes and seed the bead kinds grow on, what their growth follows, the per-card
// objects and uniforms, growing frame by frame against building at once, and the bead kinds' cards
// drawn through the effect passes on an offscreen EGL context.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "audio/song_analysis.h"
#include "platform/gl/buffer_texture.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/pass.h"
#include "platform/gl/render_target.h"
#include "stage/effect_passes.h"
#include "stage/grown_passes.h"
#include "stage/pipeline_cache.h"

namespace tessaron {
namespace {

using Strike = SongAnalysis::Strike;

// A three-minute song whose growth curves rise evenly over its first `rise` seconds, with a strike every
// 1.5 s of a strength that varies between 0.35 and 1.
std::shared_ptr<SongAnalysis> song(double rise = 180) {
    // A song of fixed content, so expected counts can be worked out by hand: strikes fall at 1,
    // 2.5, 4 and so on up to 179.5, which makes 120.
    const double duration = 180;
    auto analysis = std::make_shared<SongAnalysis>();
    analysis->duration = duration;
    analysis->frameRate = 10;
    // Ten samples a second with both ends included: 1801 for 180 s. With `rise` at 30, sample 150
    // holds 0.5 and every sample from 300 on holds 1.
    const int frames = static_cast<int>(duration * 10) + 1;
    for (auto& curve : analysis->growthCurves)
        for (int i = 0; i < frames; ++i) curve.push_back(static_cast<float>(std::min(i / 10.0 / rise, 1.0)));
    // The times are multiples of a half and so exact in binary; times ten they give whole,
    // distinct hash keys (10, 25, 40), and the strengths are the same in every run.
    for (double t = 1; t < duration; t += 1.5)
        analysis->strikes.push_back({t, 0.35 + 0.65 * unitHash(static_cast<std::int64_t>(t * 10))});
    return analysis;
}

// A card with its reactions to the music switched off, so that two results differ only by what a
// test sets itself.
EffectLayer bead(EffectKind kind) {
    EffectLayer layer(kind);
    layer.mixReacts = false;
    std::fill(layer.reacts.begin(), layer.reacts.end(), false);
    return layer;
}

// Without a song the strikes come from the clock. At 125 the window began at 120, its first strike
// is at 122, and the one at 125 is not yet due, which leaves one. The seed is the window's number,
// 125 / 120 rounded down.
TEST(BeadsDrive, ClockStrikesEveryThreeSecondsInTwoMinuteWindows) {
    std::vector<Strike> scratch;
    LiveEngine::Frame frame = LiveEngine::Frame::empty();
    frame.clock = 125;
    GrownPasses::Strikes strikes = GrownPasses::strikesOf(frame, scratch);
    ASSERT_EQ(strikes.strikes.size(), 1u);
    EXPECT_EQ(strikes.strikes[0].time, 122);
    EXPECT_GE(strikes.strikes[0].strength, 0.5);
    EXPECT_EQ(strikes.seed, 1);
    frame.clock = 121.99;
    EXPECT_TRUE(GrownPasses::strikesOf(frame, scratch).strikes.empty());
    EXPECT_EQ(GrownPasses::strikesOf(frame, scratch).seed, 1);
    frame.clock = 122;  // a strike at the clock itself is not yet due
    EXPECT_TRUE(GrownPasses::strikesOf(frame, scratch).strikes.empty());
    frame.clock = 60;
    // Strikes at 2, 5, 8 and so on up to 59 make twenty.
    EXPECT_EQ(GrownPasses::strikesOf(frame, scratch).strikes.size(), 20u);

    // With a song the seed is its length in rounded milliseconds plus seven for each strike. This
    // one has no strikes, so 61.2345 s gives 61235 alone.
    auto quiet = std::make_shared<SongAnalysis>();
    quiet->duration = 61.2345;
    frame.song = quiet;
    EXPECT_EQ(GrownPasses::strikesOf(frame, scratch).seed, 61235);
    frame.song = song();
    EXPECT_EQ(GrownPasses::strikesOf(frame, scratch).seed, 180'000 + 7 * 120);
    // The clock still stands at 60, yet the song's strikes are all there: the clock no longer cuts
    // them off.
    EXPECT_EQ(GrownPasses::strikesOf(frame, scratch).strikes.size(), 120u);
}

// The value compared here identifies what growth follows. Low, mid and high each have their own,
// while hit and beat share the one of high.
TEST(BeadsDrive, CurveFollowsTheBandNotHowItIsFelt) {
    EffectLayer card = bead(EffectKind::colony);
    LiveEngine::Frame frame = LiveEngine::Frame::empty();
    const auto curveWith = [&](Pulse pulse) {
        card.pulse = pulse;
        return GrownPasses::curveOf(card, frame);
    };
    EXPECT_NE(curveWith(Pulse::low), curveWith(Pulse::mid));
    EXPECT_NE(curveWith(Pulse::mid), curveWith(Pulse::high));
    EXPECT_EQ(curveWith(Pulse::high), curveWith(Pulse::hit));
    EXPECT_EQ(curveWith(Pulse::high), curveWith(Pulse::beat));
    // Kept from before a song is set, to show that the same band gives another value once the
    // song's own curves are there.
    const std::size_t live = curveWith(Pulse::low);
    frame.song = song();
    EXPECT_NE(curveWith(Pulse::low), live);
    card.values[3] = 0.9;  // Glow is only drawn
    EXPECT_EQ(curveWith(Pulse::low), GrownPasses::curveOf(card, frame));
    card.start = 0.3;
    EXPECT_NE(curveWith(Pulse::low), GrownPasses::curveOf(bead(EffectKind::colony), frame));
}

// Growing on every frame of a song ends with the spots that building once at its end gives; a seek back
// keeps only the spots due by then, and playing on grows them all again.
TEST(BeadsDrive, ColonyGrownFrameByFrameMatchesBuildingOnce) {
    // The inputs differ in `now` alone, so any difference between two growers comes from the path
    // by which they reached that time.
    const auto analysis = song();
    const auto inputs = [&](double now) {
        Colony::Inputs in;
        in.energy = [analysis](double t) { return analysis->value(analysis->growthCurves[1], t); };
        in.now = now;
        in.strikes = analysis->strikes;
        in.seed = 77;
        in.aspect = 16.0 / 9;
        return in;
    };
    // Compares exactly, without tolerance and in order: growing in steps must give the very same
    // numbers, not merely similar spots.
    const auto same = [](const std::vector<Colony::Spot>& a, const std::vector<Colony::Spot>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].centre != b[i].centre || a[i].birth != b[i].birth || a[i].maxRadius != b[i].maxRadius ||
                a[i].time != b[i].time || a[i].seed != b[i].seed)
                return false;
        return true;
    };
    Colony::Grower stepped, once;
    for (double t = 0; t <= 180; t += 1.0 / 30) stepped.prepare(inputs(t));
    // Adding 1/30 over and over gathers rounding error, so the loop may stop just short of 180.
    // This call brings both growers to the same final time.
    stepped.prepare(inputs(180));
    once.prepare(inputs(180));
    // The fixed count also keeps the comparison below from passing on two empty lists.
    ASSERT_EQ(once.spots().size(), 40u);
    EXPECT_TRUE(same(stepped.spots(), once.spots()));

    // A jump from 180 back to 60 in one call. The result is held against a grower that has never
    // seen a later time, so nothing of the future may linger.
    stepped.prepare(inputs(60));
    for (const auto& spot : stepped.spots()) EXPECT_LE(spot.time, 60);
    Colony::Grower upTo60;
    upTo60.prepare(inputs(60));
    EXPECT_TRUE(same(stepped.spots(), upTo60.spots()));
    // Quarter-second steps this time, against 1/30 s before: the end result must not depend on the
    // frame rate.
    for (double t = 60; t <= 180; t += 0.25) stepped.prepare(inputs(t));
    stepped.prepare(inputs(180));
    EXPECT_TRUE(same(stepped.spots(), once.spots()));
}

// Draws single bead cards at 64 by 64 pixels and measures the pictures by summed light and alpha.
// The context is made first, since the other GL objects need it, and TearDown releases those
// objects while it still exists. `passes` goes first, because it holds a plain pointer to the
// encoder and reaches the cache through this fixture.
class BeadsDriveGl : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        context = gl::OffscreenContext::create(&error);
        ASSERT_TRUE(context) << error.message();
        encoder = std::make_unique<gl::PassEncoder>();
        cache = std::make_unique<PipelineCache>(true, PipelineCache::Library::standard());
        for (int i = 0; i < 3; ++i) targets.push_back(gl::RenderTarget::make(kSize, kSize));
        passes = std::make_unique<EffectPasses>(
            true, encoder.get(), [this](std::string_view name) { return cache->pipeline(name); });
        frame = LiveEngine::Frame::empty();
        // The curves are full after 30 s, so at 150 s growth has long levelled off. `songTime` and
        // `progress` are set separately, which lets a test move one and leave the other.
        frame.song = song(30);
        frame.songTime = 150;
        frame.progress = 150.0 / 180;
    }
    void TearDown() override {
        passes.reset();
        targets.clear();
        cache.reset();
        encoder.reset();
    }
    // Draws the card over black; answers its own picture (transparent outside its beads).
    gl::Image draw(const EffectLayer& card) {
        // Under a transparent picture, the card's result is its shapes alone.
        gl::PassEncoder::clear(targets[0]->framebuffer(), {0, 0, 0, 0});
        // Empties the record of passes, so that indices into it count from this draw.
        passes->clearPasses();
        const EffectPasses::Canvas canvas{targets,  frame,        theme, groups, previewing, {},
                                          1.0 / 60, std::nullopt, kSize, kSize,  {},         0};
        std::set<Uuid> drawn;
        StageUniforms base;
        base.size = {kSize, kSize};
        // A new list id for each draw keeps the cards of earlier draws from leaving ghosts in this
        // one.
        passes->renderLayers(canvas, {card}, Uuid::random(), 0, base, drawn);
        return targets[1]->framebuffer().read();
    }
    static double light(const gl::Image& image) {
        double sum = 0;
        for (std::size_t i = 0; i < image.rgba.size(); i += 4)
            sum += image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2];
        return sum;
    }
    // Sums alpha only; one fully opaque pixel counts 255.
    static double cover(const gl::Image& image) {
        double sum = 0;
        for (std::size_t i = 3; i < image.rgba.size(); i += 4) sum += image.rgba[i];
        return sum;
    }

    static constexpr int kSize = 64;
    std::unique_ptr<gl::OffscreenContext> context;
    std::unique_ptr<gl::PassEncoder> encoder;
    std::unique_ptr<PipelineCache> cache;
    std::vector<std::unique_ptr<gl::RenderTarget>> targets;
    std::unique_ptr<EffectPasses> passes;
    LiveEngine::Frame frame;
    Theme theme = Theme::dusk();
    std::vector<CardGroup> groups;
    std::set<Uuid> previewing;
};

TEST_F(BeadsDriveGl, UniformsObjectsAndTheirLife) {
    GrownPasses grown(true, encoder.get(), [this](std::string_view name) { return cache->pipeline(name); });
    EffectLayer a = bead(EffectKind::colony), b = bead(EffectKind::colony), birds = bead(EffectKind::flock);
    a.values[3] = 0.37;
    StageUniforms uniforms;
    const GrownPasses::Upload upload = grown.grownBeads(a, frame, kSize, kSize, uniforms, 1.0 / 60, theme, 0);
    ASSERT_NE(upload.buffer, nullptr);
    EXPECT_GT(upload.count, 0);
    EXPECT_LE(upload.count, Beads::kMaxBeads);
    // Each bead takes two texels in the buffer.
    EXPECT_EQ(upload.buffer->texels(), static_cast<std::size_t>(upload.count) * 2);
    EXPECT_EQ(uniforms.params, (std::array<float, 4>{static_cast<float>(upload.count), 0, 0, 0.37f}));
    EXPECT_EQ(uniforms.colourB,
              (std::array<float, 4>{static_cast<float>(theme.ink.r), static_cast<float>(theme.ink.g),
                                    static_cast<float>(theme.ink.b), 1}));
    EXPECT_EQ(uniforms.colourC[0], static_cast<float>(theme.live.r));
    EXPECT_EQ(grown.rings().at(a.id).length, GrownPasses::kBeadRingBytes);

    grown.grownBeads(b, frame, kSize, kSize, uniforms, 1.0 / 60, theme, 0);
    birds.values[0] = 1;  // the largest flock
    const GrownPasses::Upload flock =
        grown.grownBeads(birds, frame, kSize, kSize, uniforms, 1.0 / 60, theme, 0);
    EXPECT_EQ(flock.count, 1500);
    EXPECT_EQ(grown.colonyGrowers().size(), 2u);
    EXPECT_EQ(grown.flockMotions().size(), 1u);
    // The ids passed are those that stay. Only `b` is named, so the grower and ring of `a` and
    // everything held for `birds` go.
    grown.prune({b.id});
    EXPECT_EQ(grown.colonyGrowers().size(), 1u);
    EXPECT_TRUE(grown.flockMotions().empty());
    EXPECT_EQ(grown.rings().size(), 1u);

    EffectLayer few = bead(EffectKind::flock);
    // A card with only three settings gets no buffer at all.
    few.values.resize(3);
    EXPECT_EQ(grown.grownBeads(few, frame, kSize, kSize, uniforms, 1.0 / 60, theme, 0).buffer, nullptr);
}

TEST_F(BeadsDriveGl, BeadKindsDrawWithTheBeadProgram) {
    for (EffectKind kind : {EffectKind::colony, EffectKind::flock, EffectKind::frost, EffectKind::mycelium}) {
        const gl::Image own = draw(bead(kind));
        // Entry 0 is the copy of the picture. All four kinds are drawn by this one program,
        // whatever their own name.
        EXPECT_EQ(passes->passes().at(1).name, "grown_mycelium") << "drawn over a copy of the picture";
        // The alpha of at least twenty opaque pixels, out of 4096.
        EXPECT_GT(cover(own), 255.0 * 20) << rawName(kind);
    }
    // Glow and a hit's flash brighten the beads.
    EffectLayer colony = bead(EffectKind::colony);
    colony.values[3] = 0;
    const double dim = light(draw(colony));
    colony.values[3] = 1;
    EXPECT_GT(light(draw(colony)), dim * 1.2);
    // A hit just after the strike that seeded a spot flashes it.
    colony.values[3] = 0;
    colony.amount = 1;
    auto single = song(3);
    // One strike at 1 s, seen at 1.6 s. The two draws differ only in `pulses[3]`, so the extra
    // light is the flash.
    single->strikes = {{1, 0.9}};
    frame.song = single;
    frame.songTime = 1.6;
    frame.pulses[3] = 1;
    const double flashed = light(draw(colony));
    frame.pulses[3] = 0;
    EXPECT_GT(flashed, light(draw(colony)) * 1.05);
    frame.song = song(30);
    frame.songTime = 150;

    // From 86 % of the song the spots empty from their centres.
    frame.progress = 0.5;
    const double full = cover(draw(colony));
    frame.progress = 0.97;
    EXPECT_LT(cover(draw(colony)), full * 0.9);
}

}  // namespace
}  // namespace tessaron
