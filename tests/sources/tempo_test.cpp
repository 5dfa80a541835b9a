// Tempo corrections: the rules on their own (taps, typed text, stored fixes) and on the central model
// (saving and applying fixes per song, across a restart, and while listening).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/json.h"
#include "song_fakes.h"
#include "sources/tempo_rules.h"

namespace tessaron {
namespace {

// Checks tempo corrections on two levels: plain functions that turn taps, typed text or a stored
// pair of numbers into a tempo or nothing, then a model driven by a fake player and a fake
// analysis. The model tests open a song, let its analysis finish, correct the tempo and read the
// result back from the published analysis, the fixed flag and a touch counter. A correction lies
// over what the analysis heard, so clearing it brings the heard values back. While listening, the
// same calls go to a listener instead and leave the fixes stored per song alone.
TEST(TempoRules, TappedTempo) {
    struct Case {
        std::vector<double> taps;
        std::optional<double> heard;
        std::optional<double> tempo;
    };
    // The tempo is 60 divided by the middle gap. Gaps of 0.4 and 0.6 s give 60 / 0.6 = 100. With
    // 62 heard, the tapped 120 is about 3 % off 2 × 62, so 124 wins. One gap alone is not enough.
    const Case cases[] = {
        {{0.0, 0.5, 1.0}, std::nullopt, 120.0},
        {{0.0, 0.5, 1.0}, 62.0, 124.0},          // within 4 % of twice the heard tempo
        {{0.0, 0.5, 1.0}, 120.0, 120.0},         // the heard one itself
        {{0.0, 0.4, 1.0}, std::nullopt, 100.0},  // the upper middle gap
        {{0.0, 0.5}, std::nullopt, std::nullopt},
        {{0.0, 0.1, 0.2}, std::nullopt, std::nullopt},  // 600 BPM
        {{0.0, 0.35, 0.7}, std::nullopt, 171.4},        // rounded to 0.1
    };
    for (const Case& c : cases) {
        std::optional<double> got = tappedTempo(c.taps, c.heard);
        // Fatal on a mismatch, so the expected value below is not dereferenced when it is empty.
        ASSERT_EQ(got.has_value(), c.tempo.has_value()) << c.taps.size();
        if (got) {
            EXPECT_NEAR(*got, *c.tempo, 1e-9);
        }
    }
}

TEST(TempoRules, TapRuns) {
    std::vector<double> taps;
    for (double t : {0.0, 0.5, 1.0}) addTap(taps, t);
    addTap(taps, 3.5);  // 2.5 s later: a new run
    EXPECT_EQ(taps, (std::vector<double>{3.5}));
    addTap(taps, 5.5);  // exactly 2.0 s continues
    EXPECT_EQ(taps.size(), 2u);
    addTap(taps, 5.0);  // earlier than the last: a new run
    EXPECT_EQ(taps, (std::vector<double>{5.0}));
    taps.clear();
    // Nine taps, 0 to 8 s, in one run: the oldest falls out, leaving eight that start at 1.0.
    for (int i = 0; i < 9; ++i) addTap(taps, i * 1.0);
    EXPECT_EQ(taps.size(), 8u);
    EXPECT_EQ(taps.front(), 1.0);
}

// Digits with one decimal point pass, spaces around them included. The value is rounded to 0.1 and
// then held within 30 to 300, while signs, exponents, hex and trailing letters are refused
// outright rather than read in part.
TEST(TempoRules, TypedTempo) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"128", 128.0},        {" 99.95 ", 100.0},      {"29.96", 30.0},          {"312", 300.0},
        {"0", 30.0},           {"nan", std::nullopt},   {"inf", std::nullopt},    {"0x7F", std::nullopt},
        {"1e2", std::nullopt}, {"-120", std::nullopt},  {"120bpm", std::nullopt}, {"", std::nullopt},
        {".", std::nullopt},   {"1.2.3", std::nullopt},
    };
    for (const auto& [text, tempo] : cases) {
        EXPECT_EQ(parseTypedTempo(text), tempo) << text;
    }
}

// A usable fix has exactly two numbers, tempo then beat offset. A wrong length, a NaN, a negative
// tempo or an unknown song gives nothing.
TEST(TempoRules, OnlyPairsOfNumbersAreUsableFixes) {
    std::map<std::string, std::vector<double>> fixes{
        {"a", {128, 0.5}}, {"b", {128}}, {"c", {128, 0.5, 1}}, {"d", {std::nan(""), 0.5}}, {"e", {-3, 0}}};
    EXPECT_EQ(usableFix(fixes, "a"), std::make_pair(128.0, 0.5));
    for (const char* song : {"b", "c", "d", "e", "missing"}) EXPECT_FALSE(usableFix(fixes, song)) << song;
}

class TempoTest : public SongModelTest {
protected:
    // A model with one song whose analysis heard `bpm`.
    void songHeard(std::optional<double> bpm, double offset = 0.25) {
        startSongs();
        std::string song = touch("song.mp3");
        model->openGathered({song}, false);
        finishAnalysis(analysisWith(bpm, offset));
    }
    // Sets the clock that times taps while nothing plays; during playback the player's own
    // position is used instead.
    void tapAt(double t) {
        now = t;
        model->tapTempo();
    }
};

TEST_F(TempoTest, TappingWhilePausedKeepsTheBeatOffset) {
    songHeard(std::nullopt, 0.25);
    // Gaps of 0.5 s make 120 BPM. With the song paused a tap says nothing about where a beat lies,
    // so the analysed offset of 0.25 stays.
    for (double t : {10.0, 10.5, 11.0}) tapAt(t);
    ASSERT_TRUE(model->analysis.get());
    EXPECT_EQ(model->analysis.get()->bpm, 120.0);
    EXPECT_EQ(model->analysis.get()->beatOffset, 0.25);
    EXPECT_TRUE(model->tempoFixed());
    // Each tap counts as a touch, also the first two, which give no tempo yet.
    EXPECT_EQ(model->tempoTouches.get(), 3);

    tapAt(13.5);  // a new run: no change
    EXPECT_EQ(model->analysis.get()->bpm, 120.0);
    EXPECT_EQ(model->taps.size(), 1u);
}

TEST_F(TempoTest, TappingWhilePlayingPutsABeatOnTheLastTap) {
    songHeard(62.0);
    fake->playing = true;
    for (double t : {4.0, 4.5, 5.0}) {
        // While playing, the tap's time is the song position, so the last tap at 5.0 can become
        // the beat offset. The tapped 120 moves to 124, twice the heard 62.
        fake->time = t;
        model->tapTempo();
    }
    EXPECT_EQ(model->analysis.get()->bpm, 124.0);
    EXPECT_EQ(model->analysis.get()->beatOffset, 5.0);
}

TEST_F(TempoTest, TypingScalingAndNudging) {
    songHeard(160.0, 0.5);
    // Scaling past 300 is refused and changes nothing, whereas a typed 312 further down is brought
    // to 300.
    model->scaleTempo(2);  // 320: refused
    EXPECT_EQ(model->tempoTouches.get(), 0);
    EXPECT_FALSE(model->tempoFixed());

    model->setTempo(29.96);
    EXPECT_EQ(model->analysis.get()->bpm, 30.0);
    model->setTempo(312);
    EXPECT_EQ(model->analysis.get()->bpm, 300.0);
    // Taken after the accepted changes, so the three calls below must add no touch: one repeats
    // the tempo in force, two are not finite.
    std::int64_t touches = model->tempoTouches.get();
    model->setTempo(300);  // already in force
    model->setTempo(std::numeric_limits<double>::quiet_NaN());
    model->setTempo(std::numeric_limits<double>::infinity());
    EXPECT_EQ(model->tempoTouches.get(), touches);
    EXPECT_EQ(model->analysis.get()->bpm, 300.0);

    model->scaleTempo(0.5);
    EXPECT_EQ(model->analysis.get()->bpm, 150.0);
    // The nudge is in seconds and adds to the offset, which the typed tempos left at 0.5 because
    // nothing plays.
    model->nudgeBeat(0.01);
    EXPECT_NEAR(model->analysis.get()->beatOffset, 0.51, 1e-12);

    model->clearTempoFix();
    EXPECT_EQ(model->analysis.get()->bpm, 160.0);
    EXPECT_EQ(model->analysis.get()->beatOffset, 0.5);
    EXPECT_FALSE(model->tempoFixed());
    // Clearing erases this song's entry from the store, while the tempo setting itself is still
    // there to be found.
    EXPECT_FALSE(store().find(settings::tempo)->contains(*model->currentSong()));
}

TEST_F(TempoTest, TypingWhilePlayingKeepsTheBeatPositionNow) {
    songHeard(120.0, 0.0);
    fake->playing = true;
    fake->time = 10;  // beat 20 at 120 BPM
    // With the offset left at 0, 10 s at 100 BPM would be beat 16.7. The offset has to move with
    // the tempo for the beat to stay at 20.
    model->setTempo(100);
    EXPECT_NEAR(model->beatNow().value(), 20.0, 1e-9);
}

TEST_F(TempoTest, WithoutATempoNudgingDoesNothing) {
    songHeard(std::nullopt);
    // Nothing was heard and nothing is fixed, so there is no tempo to double and no beat to shift.
    model->nudgeBeat(0.01);
    model->scaleTempo(2);
    EXPECT_EQ(model->tempoTouches.get(), 0);
    EXPECT_FALSE(model->tempoFixed());
}

TEST_F(TempoTest, AFixSurvivesARestart) {
    songHeard(100.0, 0.1);
    model->setTempo(128);
    model->nudgeBeat(-0.01);
    restart();
    startSongs();
    ASSERT_EQ(model->currentSong(), (xdg.home() / "song.mp3").string());
    // The song is back but its analysis is not, and a stored fix takes hold only once there is an
    // analysis to lay it over.
    EXPECT_FALSE(model->tempoFixed());
    // The analysis hears the same 100 BPM and 0.1 again. The fix turns them into 128 and 0.1 −
    // 0.01 = 0.09, while the heard tempo stays readable beside it.
    finishAnalysis(analysisWith(100.0, 0.1));
    EXPECT_TRUE(model->tempoFixed());
    EXPECT_EQ(model->analysis.get()->bpm, 128.0);
    EXPECT_NEAR(model->analysis.get()->beatOffset, 0.09, 1e-12);
    EXPECT_EQ(model->heardBPM(), 100.0);
}

TEST_F(TempoTest, WhileListeningTheControlsActOnTheListener) {
    startSongs();
    auto listener = std::make_shared<FakeActiveListener>();
    listener->heard = 62.0;
    listener->tempo = 62.0;
    listener->grid = ActiveListener::BeatGrid{std::nullopt, 62.0, 0, 0, 0};
    model->listenerBox.set(listener);
    model->listening.set(true);

    for (double t : {20.0, 20.5, 21.0}) {
        // Taps are timed by the listener's own clock here, not by the player or the paused clock.
        listener->grid->clock = t;
        model->tapTempo();
    }
    // Three taps make one fix, as the first two give no tempo. It carries the last tap's time,
    // 21.0, as the beat, and 124 from the heard 62.
    ASSERT_EQ(listener->fixes.size(), 1u);
    EXPECT_EQ(listener->fixes[0], std::make_pair(std::optional<double>(21.0), 124.0));
    EXPECT_TRUE(model->tempoFixed());

    model->scaleTempo(0.5);
    // Half of the tapped 124. Scaling names no beat time, so the first value is empty.
    EXPECT_EQ(listener->fixes.back(), std::make_pair(std::optional<double>(), 62.0));
    model->nudgeBeat(-0.01);
    EXPECT_EQ(listener->nudges, (std::vector<double>{-0.01}));
    model->clearTempoFix();
    EXPECT_EQ(listener->releases, 1);
    EXPECT_TRUE(model->taps.empty());
    EXPECT_FALSE(model->tempoFixed());
    EXPECT_EQ(listener->publishes, 3);
    EXPECT_TRUE(model->tempoFixes.empty());
}

}  // namespace
}  // namespace tessaron
