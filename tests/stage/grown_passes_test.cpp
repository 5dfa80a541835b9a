// What the grown effects share on the renderer's side: a card's motion clock and its growth, the rings of
// buffer textures, the grown programs, and the poppies upload, on an offscreen EGL context.
#include "stage/grown_passes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/song_analysis.h"
#include "platform/gl/buffer_texture.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/pass.h"
#include "stage/pipeline_cache.h"

namespace tessaron {
namespace {

// The shared starting card. With start at 0 it counts as fully grown at any time, so tests of
// growth itself set their own start.
EffectLayer grownPassesPoppies() {
    EffectLayer card(EffectKind::poppies);
    card.start = 0;  // grown all along
    return card;
}

// Sets the clock alone; beats, song and felt levels stay as Frame::empty() gives them until a test
// fills in what it needs.
LiveEngine::Frame grownPassesFrameAt(double clock) {
    LiveEngine::Frame frame = LiveEngine::Frame::empty();
    frame.clock = clock;
    return frame;
}

// A song of 100 s whose three growth curves rise at their own pace: low stays flat, mid rises evenly,
// high rises over the first half.
std::shared_ptr<SongAnalysis> grownPassesSong() {
    auto analysis = std::make_shared<SongAnalysis>();
    analysis->duration = 100;
    analysis->frameRate = 10;
    analysis->offset = 0;
    // Runs to 1000 inclusive, so there are 1001 samples and the last one, at 100 s, reaches
    // exactly 1. At 25 s, i is 250: low is 0, mid 0.25 and high 0.5.
    for (int i = 0; i <= 1000; ++i) {
        const float t = static_cast<float>(i) / 1000;
        analysis->growthCurves[0].push_back(0);
        analysis->growthCurves[1].push_back(t);
        analysis->growthCurves[2].push_back(std::min(2 * t, 1.0f));
    }
    return analysis;
}

TEST(MotionClock, StepsEaseIntoEachBeatAndHold) {
    // No encoder and no pipeline lookup are given: reading a motion clock needs no GL context.
    GrownPasses grown(false, nullptr, {});
    EffectLayer card = grownPassesPoppies();
    card.rhythm = Rhythm::beat;
    card.speed = 0.5;  // rate 1
    LiveEngine::Frame frame = grownPassesFrameAt(0);
    frame.playing = true;
    // Takes card and frame by reference, so the later change of card.rhythm applies to its next
    // call without a new lambda.
    const auto at = [&](double beats) {
        frame.beats = beats;
        return grown.motionClock(card, frame);
    };
    EXPECT_DOUBLE_EQ(at(2.0).rate, 1.0);
    EXPECT_DOUBLE_EQ(at(2.0).time, 1.0);
    // A beat is worth 0.5 × rate and its step takes the first 40 % of the beat. At 2.2 the step is
    // half done, so 0.25 of 0.5 is added to the 1.0 reached at beat 2.
    EXPECT_DOUBLE_EQ(at(2.2).time, 1.25);
    EXPECT_DOUBLE_EQ(at(2.4).time, 1.5);
    EXPECT_DOUBLE_EQ(at(2.99).time, 1.5) << "flat over the last 60 % of the beat";
    // The end of one beat and the start of the next must agree, or the motion would jump at the
    // beat line.
    EXPECT_DOUBLE_EQ(at(3.0).time, 1.5);

    card.rhythm = Rhythm::bar;
    EXPECT_DOUBLE_EQ(at(8.0).time - at(4.0).time, 2.0) << "2 × rate a bar";
    // A bar is four beats, so the step that begins at beat 4 ends at 5.6; both 6.0 and 7.9 lie in
    // the hold.
    EXPECT_DOUBLE_EQ(at(6.0).time, at(7.9).time) << "held after the first 40 % of the bar";

    frame.playing = false;  // beats are the clock × 2: 120 a minute
    card.rhythm = Rhythm::beat;
    frame.clock = 1.0;
    EXPECT_DOUBLE_EQ(grown.motionClock(card, frame).time, 1.0);

    card.rhythm = Rhythm::free;
    // Speeds beyond 0 to 1 are limited before they become a rate: 3 gives the 1.75 of full speed
    // and -1 the 0.25 of none, so the motion neither stops nor runs backwards.
    card.speed = 3;
    EXPECT_DOUBLE_EQ(grown.motionClock(card, frame).rate, 1.75);
    card.speed = -1;
    EXPECT_DOUBLE_EQ(grown.motionClock(card, frame).rate, 0.25);
    EXPECT_DOUBLE_EQ(grown.motionClock(card, frame).time, 0.25);
    // Each time above follows from the frame and the card alone, so no clock is stored for the
    // card. Only a card that follows its pulse, as in the next test, needs one.
    EXPECT_TRUE(grown.objectClocks().empty());
}

TEST(MotionClock, PulseFollowingCardAccumulatesAndRestartsAfterAJump) {
    GrownPasses grown(false, nullptr, {});
    EffectLayer card = grownPassesPoppies();
    card.speedReacts = true;
    card.speed = 0.5;  // rate 1
    card.pulse = Pulse::mid;
    LiveEngine::Frame frame = grownPassesFrameAt(10);
    // Index 1 is the mid band, the one the card's pulse selects.
    frame.felt[static_cast<std::size_t>(Feel::float_)][1] = 0.5;
    EXPECT_DOUBLE_EQ(grown.motionClock(card, frame).time, 10);
    frame.clock = 10.5;
    // Half a second passes at a factor of 0.5 × 1.3 + 0.35 = 1.0, so the stored time moves from 10
    // to 10.5.
    EXPECT_DOUBLE_EQ(grown.motionClock(card, frame).time, 10 + 0.5 * (0.5 * 1.3 + 0.35));
    frame.clock = 12;  // more than 1 s on
    EXPECT_DOUBLE_EQ(grown.motionClock(card, frame).time, 12);
    frame.clock = 11;  // backwards
    EXPECT_DOUBLE_EQ(grown.motionClock(card, frame).time, 11);
    // All four calls were for the same card, and a restart reuses its entry instead of adding
    // another.
    EXPECT_EQ(grown.objectClocks().size(), 1u);
}

TEST(Growth, LiveGrowthFollowsTheClockTriangle) {
    EffectLayer card = grownPassesPoppies();
    // Start, grownBy and clock go in; grown is the expected result. The clock folds into a rise of
    // 60 s and a fall of 60 s: 90 s is 30 s before the bottom, so 30 / 60 = 0.5. At 240.03 s the
    // third rise is only 0.03 / 60 = 0.0005 along, yet with grownBy 0 that is already half grown.
    const struct {
        double start, grownBy, clock, grown;
    } cases[] = {
        {0, 1, 0, 1},                              // start 0: grown at all times
        {0, 1, 61, 1},         {0.5, 0, 30, 1},    // grown all along but near each 120-second boundary
        {0.5, 0, 240.03, 0.5}, {0.5, 1, 30, 0.5},  // up over 60 s
        {0.5, 1, 90, 0.5},                         // and down over the next 60
        {0.25, 1, 0, 0.5},                         // half grown from the beginning
        {1, 1, 30, 0},                             // waits for 90 % of the rise
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " " << c.grownBy << " " << c.clock);
        card.start = c.start;
        card.grownBy = c.grownBy;
        const GrownPasses::Growth growth = GrownPasses::growth(card, grownPassesFrameAt(c.clock));
        EXPECT_NEAR(growth.grown, c.grown, 1e-9);
        // The time is passed on unfolded: 240.03 stays 240.03 although the triangle repeats every
        // 120 s.
        EXPECT_EQ(growth.at, c.clock);
    }
}

TEST(Growth, SongGrowthFollowsTheBandsCurveBetweenStartAndFull) {
    EffectLayer card = grownPassesPoppies();
    LiveEngine::Frame frame = grownPassesFrameAt(5);
    frame.song = grownPassesSong();
    // Changes only the song time. The frame's clock stays at 5 throughout, so a growth taken from
    // the clock by mistake would show.
    const auto grownAt = [&](double songTime) {
        frame.songTime = songTime;
        return GrownPasses::growth(card, frame);
    };

    card.start = 0;  // grown all along, even before the curve rises
    card.pulse = Pulse::low;
    EXPECT_EQ(grownAt(0).grown, 1);

    card.start = 0.5;
    card.grownBy = 0;  // fully grown once the curve rose by 0.0001 above its start
    card.pulse = Pulse::mid;
    EXPECT_EQ(grownAt(0).grown, 0);
    // At 0.5 s the mid curve stands at 0.005, far above the 0.0001 that is enough here.
    EXPECT_EQ(grownAt(0.5).grown, 1);
    card.pulse = Pulse::low;  // a flat curve never rises
    EXPECT_EQ(grownAt(50).grown, 0);

    card.grownBy = 1;
    card.pulse = Pulse::mid;
    EXPECT_NEAR(grownAt(25).grown, 0.25, 1e-6);
    EXPECT_EQ(grownAt(25).at, 25);
    // At 25 s the high curve is at 2 × 0.25 = 0.5, twice the mid curve, which tells the two apart.
    for (Pulse pulse : {Pulse::high, Pulse::hit, Pulse::beat}) {  // hits and beats grow with the highs
        card.pulse = pulse;
        EXPECT_NEAR(grownAt(25).grown, 0.5, 1e-6);
    }

    card.start = 1;  // growing begins at 90 % of the song
    card.pulse = Pulse::mid;
    EXPECT_EQ(grownAt(89).grown, 0);
    // Growth is measured from the curve's height at the starting point: mid is 0.9 at 90 s and 1
    // at the end, so at 95 s it is (0.95 - 0.9) / 0.1 = 0.5.
    EXPECT_NEAR(grownAt(95).grown, 0.5, 1e-4);

    // energy(t) is the growth of a frame at t.
    card.start = 0.3;
    card.grownBy = 0.8;
    // Taken at 10 s and then asked about other moments, earlier and later. The loop moves
    // frame.songTime between the questions, so energy must answer from its argument and not from
    // the frame.
    const GrownPasses::Growth now = grownAt(10);
    for (double t : {0.0, 20.0, 61.0, 99.0}) EXPECT_DOUBLE_EQ(now.energy(t), grownAt(t).grown);
    // Without a song, growth goes back to the clock triangle. The times below reach its falling
    // side (100 s) and its second rise (170 s).
    frame.song.reset();
    frame.clock = 7;
    const GrownPasses::Growth live = GrownPasses::growth(card, frame);
    for (double t : {0.0, 33.0, 100.0, 170.0})
        EXPECT_DOUBLE_EQ(live.energy(t), GrownPasses::growth(card, grownPassesFrameAt(t)).grown);
}

// Holds what the GL tests share: a context, an encoder, a pipeline cache whose log lines are
// gathered in `lines`, and the GrownPasses built on them. SetUp makes them in order of need and
// TearDown undoes them while the context still exists.
class GrownPassesGl : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        context = gl::OffscreenContext::create(&error);
        ASSERT_TRUE(context) << error.message();
        encoder = std::make_unique<gl::PassEncoder>();
        library.log = [this](const std::string& line) { lines.push_back(line); };
        cache = std::make_unique<PipelineCache>(true, library);
        // The encoder is passed as a plain pointer and the lookup goes through the fixture's
        // cache, so both have to outlive this object.
        grown = std::make_unique<GrownPasses>(
            true, encoder.get(), [this](std::string_view name) { return cache->pipeline(name); });
    }
    void TearDown() override {
        // First to go, because it refers to the cache and the encoder.
        grown.reset();
        cache.reset();
        encoder.reset();
    }
    // Declared first and therefore destroyed last, after the other members that may hold GL
    // objects.
    std::unique_ptr<gl::OffscreenContext> context;
    std::unique_ptr<gl::PassEncoder> encoder;
    PipelineCache::Library library;
    std::vector<std::string> lines;
    std::unique_ptr<PipelineCache> cache;
    std::unique_ptr<GrownPasses> grown;
};

// A ring is three buffers made once, one per frame slot; it is made anew, whole, for a longer length
// and never shrinks; floats beyond its length are not written.
TEST_F(GrownPassesGl, RingsAreMadeOnceGrownWholeAndNeverOverrun) {
    const Uuid card = Uuid::random();
    // 10,000 floats are 40,000 bytes, more than either ring length used below, so each write of
    // them must be cut to fit.
    const std::vector<float> many(10'000, 1.0f);
    const gl::BufferTexture* slot0 = grown->grownBuffer(card, GrownPasses::kBloomRingBytes, many, 0);
    ASSERT_NE(slot0, nullptr);
    // A texel is four floats, 16 bytes, hence the division.
    EXPECT_EQ(slot0->texels(), GrownPasses::kBloomRingBytes / 16);
    const gl::BufferTexture* slot1 = grown->grownBuffer(card, GrownPasses::kBloomRingBytes, many, 1);
    EXPECT_NE(slot1, slot0);
    EXPECT_EQ(grown->grownBuffer(card, GrownPasses::kBloomRingBytes, {1, 2, 3, 4}, 0), slot0);
    // texels() tells how much the latest write filled: four floats make one texel, while the
    // capacity stays that of the ring.
    EXPECT_EQ(slot0->texels(), 1u);
    for (const auto& buffer : grown->rings().at(card).buffers)
        EXPECT_EQ(buffer->capacity(), GrownPasses::kBloomRingBytes);

    // A longer length asked through slot 2 alone must enlarge the buffers of all three slots.
    grown->grownBuffer(card, 30'000, many, 2);
    const GrownPasses::Ring& ring = grown->rings().at(card);
    EXPECT_EQ(ring.length, 30'000u);
    for (const auto& buffer : ring.buffers) EXPECT_EQ(buffer->capacity(), 30'000u);
    const gl::BufferTexture* kept = grown->grownBuffer(card, GrownPasses::kBloomRingBytes, many, 2);
    EXPECT_EQ(grown->rings().at(card).length, 30'000u);
    // The write is cut at the ring's kept length, not at the shorter one asked for: 30,000 / 16 =
    // 1875 texels.
    EXPECT_EQ(kept->texels(), 30'000u / 16);

    // An empty set of cards to keep drops every ring.
    grown->prune({});
    EXPECT_TRUE(grown->rings().empty());
}

TEST_F(GrownPassesGl, UnionProgramIsCachedApartAndAMissingFunctionIsSilent) {
    const gl::Program* normal = grown->grownPipeline(EffectKind::poppies, false);
    const gl::Program* merged = grown->grownPipeline(EffectKind::poppies, true);
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(merged, nullptr);
    EXPECT_NE(normal, merged);
    EXPECT_EQ(grown->grownPipeline(EffectKind::poppies, true), merged);

    // The copy also takes over the log function, so `lines` would catch messages from this second
    // cache too.
    PipelineCache::Library missing = library;
    missing.source = [](std::string_view name) -> std::string_view {
        return name == "bloom_vertex" ? std::string_view() : PipelineCache::Library::standard().source(name);
    };
    PipelineCache bare(true, missing);
    EXPECT_EQ(bare.pipeline("grown_bloom"), nullptr);
    EXPECT_EQ(bare.pipeline("grown_bloom+union"), nullptr);
    EXPECT_EQ(bare.pipeline("grown_nothing"), nullptr);
    EXPECT_TRUE(lines.empty());
}

TEST_F(GrownPassesGl, PoppiesUploadWritesItsRecordsAndUniforms) {
    EffectLayer first = grownPassesPoppies(), second = grownPassesPoppies();
    // Differs from the first card's value so that params[3] shows which card wrote the uniforms.
    second.values[3] = 0.8;
    const LiveEngine::Frame frame = grownPassesFrameAt(3);
    StageUniforms uniforms;
    Theme theme = Theme::dusk();
    const GrownPasses::Upload upload = grown->uploadBloom(first, frame, 64, 36, uniforms, 1.0 / 60, theme, 0);
    ASSERT_NE(upload.buffer, nullptr);
    EXPECT_GT(upload.count, 0);
    // Each record takes 21 texels, that is 84 floats, and the draw count must match what was
    // written.
    EXPECT_EQ(upload.buffer->texels(), static_cast<std::size_t>(upload.count) * 21);
    EXPECT_EQ(uniforms.params, (std::array<float, 4>{static_cast<float>(upload.count), 0, 0,
                                                     static_cast<float>(first.values[3])}));
    EXPECT_EQ(uniforms.colourC[0], static_cast<float>(theme.palette[1].r));
    EXPECT_EQ(uniforms.colourA[3], 1.0f);

    theme.palette.resize(1);  // one colour: the petals take it
    grown->uploadBloom(second, frame, 64, 36, uniforms, 1.0 / 60, theme, 0);
    EXPECT_EQ(uniforms.colourC[0], static_cast<float>(theme.palette[0].r));
    EXPECT_EQ(uniforms.params[3], 0.8f);
    // Both uploads used slot 0; with a common ring the second would have overwritten the first
    // card's records.
    EXPECT_EQ(grown->rings().size(), 2u) << "each card its own ring";
    EXPECT_EQ(grown->bloomMotions().size(), 2u) << "and its own motion";

    EffectLayer short3 = grownPassesPoppies();
    // Leaves no values[3]. Such a card must be turned away before a ring is made or a uniform
    // written, as the checks below confirm.
    short3.values.resize(3);
    StageUniforms untouched;
    const GrownPasses::Upload nothing =
        grown->uploadBloom(short3, frame, 64, 36, untouched, 1.0 / 60, theme, 0);
    EXPECT_EQ(nothing.buffer, nullptr);
    EXPECT_EQ(nothing.count, 0);
    EXPECT_EQ(untouched.params[0], 0.0f);
    EXPECT_EQ(grown->rings().size(), 2u);
}

}  // namespace
}  // namespace tessaron
