/*
 * Steps a live engine through made-up time stamps and checks the frame that each step leaves. A
 * step takes the stamp, a flag for whether sound is running, a song or an analyzer reading, the
 * song time and a tempo; from these come the clock, pulses, felt levels, beats and growth. State
 * carries over from step to step, so a test first brings the engine to a known point and then
 * makes the one step it examines. Stamps drive the engine's clock, while song time moves
 * separately and may jump.
 */
#include "stage/live_engine.h"

#include <cmath>

#include <gtest/gtest.h>

#include "audio/song_analysis.h"

namespace tessaron {
namespace {

constexpr double kT0 = 800000000.0;  // a moment in reference-date seconds

LiveAnalyzer::Reading readingWithHit(double hit) {
    LiveAnalyzer::Reading r;
    r.hit = hit;
    return r;
}

// One hit sample per analysis frame: 60 s × 100 = 6000, and index 1000 is 10.0 s. At 100 bpm a
// beat lasts 0.6 s, counted from 0.5 s.
std::shared_ptr<SongAnalysis> songAt100Bpm() {
    auto s = std::make_shared<SongAnalysis>();
    s->duration = 60;
    s->frameRate = 100;
    s->offset = 0;
    s->bpm = 100;
    s->beatOffset = 0.5;
    s->hits.assign(6000, 0.0f);
    s->hits[1000] = 0.9f;  // a hit at 10.0 s
    return s;
}

}  // namespace

TEST(LiveEngine, StepsOnlyOutsideTheReuseWindowWithLimitedDt) {
    LiveEngine e;
    auto f = e.step(kT0, false, nullptr, std::nullopt, 0, 120);
    // The gap from stamp 0 is enormous, and the limit of 0.1 s keeps the clock from leaping by it.
    EXPECT_DOUBLE_EQ(f.dt, 0.1);  // a new engine's last stamp is 0
    EXPECT_DOUBLE_EQ(f.clock, 0.1);

    struct Case {
        double offset;  // from the last stamp
        bool steps;
        double dt;
    } cases[] = {
        {0.003, false, 0}, {-0.3, false, 0}, {-0.6, true, 0}, {2.0, true, 0.1}, {0.005, true, 0.005},
    };
    for (const auto& c : cases) {
        double before = e.frame().clock;
        const auto& g = e.step(e.lastStamp() + c.offset, false, nullptr, std::nullopt, 0, 120);
        if (c.steps) {
            // Stamps near 8e8 are about 1e-7 apart as doubles, so a difference of two cannot be
            // checked more tightly.
            EXPECT_NEAR(g.dt, c.dt, 1e-6) << c.offset;
            EXPECT_NEAR(g.clock, before + c.dt, 1e-6) << c.offset;
        } else {
            EXPECT_DOUBLE_EQ(g.clock, before) << c.offset;
        }
    }
}

TEST(LiveEngine, ReadingHitsRaiseTheHitTargetFromAQuarter) {
    struct Case {
        double hit;
        bool raises;
        double target;
    } cases[] = {{0.2, false, 0}, {0.25, true, 0.7}, {1.5, true, 1.0}};
    for (const auto& c : cases) {
        LiveEngine e;
        e.step(kT0, true, nullptr, readingWithHit(0), 0, 120);
        const auto& f = e.step(kT0 + 0.1, true, nullptr, readingWithHit(c.hit), 0, 120);
        if (c.raises) {
            EXPECT_DOUBLE_EQ(f.hitAge, 0) << c.hit;
            EXPECT_NEAR(f.pulses[3], c.target, 1e-6) << c.hit;  // the hit follower rises within a millisecond
        } else {
            EXPECT_GT(f.hitAge, 1) << c.hit;
            EXPECT_DOUBLE_EQ(f.pulses[3], 0) << c.hit;
        }
        EXPECT_DOUBLE_EQ(f.songTime, f.clock);  // listening: the song time is the engine clock
        EXPECT_EQ(f.song, nullptr);
    }
}

TEST(LiveEngine, SongBeatsAndHitsFollowTheSongTime) {
    auto song = songAt100Bpm();
    LiveEngine e;
    const auto& f = e.step(kT0, true, song, std::nullopt, 2.0, 120);
    // (2.0 - 0.5) / 0.6 = 2.5: the song's own 100 bpm counts, not the 120 passed in.
    EXPECT_DOUBLE_EQ(f.beats, 2.5);
    EXPECT_NEAR(f.pulses[4], std::exp(-2.5), 1e-12);
    EXPECT_EQ(f.song, song);
    EXPECT_NEAR(f.progress, 2.0 / 60, 1e-12);

    // Playing on from 9.98 to 10.0 finds the hit at 10.0 s.
    e.step(kT0 + 1, true, song, std::nullopt, 9.98, 120);
    EXPECT_DOUBLE_EQ(e.step(kT0 + 1.02, true, song, std::nullopt, 10.0, 120).hitAge, 0);

    // A seek back, or a jump of 0.3 s or more, finds none.
    for (double from : {10.05, 9.7}) {
        // A new engine for each case, so the hit found above cannot leave a recent age behind.
        LiveEngine g;
        g.step(kT0, true, song, std::nullopt, from, 120);
        EXPECT_GT(g.step(kT0 + 0.02, true, song, std::nullopt, 10.0, 120).hitAge, 1) << from;
    }
}

TEST(LiveEngine, BeatOnsetSetsTheBeatAgeOnlyEarlyInTheBeat) {
    auto song = songAt100Bpm();  // 0.6 s per beat, beat 0 at 0.5 s
    LiveEngine e;
    e.step(kT0, true, song, std::nullopt, 0.5 + 0.6 * 2.5, 120);         // beat 2.5
    e.step(kT0 + 0.05, true, song, std::nullopt, 0.5 + 0.6 * 3.1, 120);  // enters beat 3 at fraction 0.1
    EXPECT_DOUBLE_EQ(e.frame().beatAge, 0);
    e.step(kT0 + 0.1, true, song, std::nullopt, 0.5 + 0.6 * 4.3, 120);  // enters beat 4 at fraction 0.3
    // The 0.3 is too late in the beat to count as an onset, so the age just grows by the 0.05 s
    // since beat 3 was entered.
    EXPECT_NEAR(e.frame().beatAge, 0.05, 1e-6);

    // With no beat source the beat level decays and the position stays.
    double level = e.frame().pulses[4], beats = e.frame().beats;
    e.step(kT0 + 0.15, false, song, std::nullopt, 0.5 + 0.6 * 4.3, 120);
    EXPECT_NEAR(e.frame().pulses[4], level * std::exp(-0.05 / 0.12), 1e-6);
    EXPECT_DOUBLE_EQ(e.frame().beats, beats);
}

TEST(LiveEngine, SnapFeelJumpsAndHoldsHalfABeat) {
    struct Case {
        // Half a beat is 30 / bpm seconds, kept within 0.1 to 0.3: 120 gives 0.25, 400 would give
        // 0.075 and is raised to 0.1, 60 would give 0.5 and is cut to 0.3. A tempo of 0 has no
        // beat length and takes 0.2.
        double bpm, hold;
    } cases[] = {{120, 0.25}, {300, 0.1}, {400, 0.1}, {100, 0.3}, {60, 0.3}, {0, 0.2}};
    for (const auto& c : cases) {
        LiveEngine e;
        LiveAnalyzer::Reading quiet, loud;
        quiet.low = 0.1;
        loud.low = 0.5;
        double t = kT0;
        // Four seconds of quiet let the levels settle, so the loud reading is a clear jump.
        for (int i = 0; i < 40; ++i) e.step(t += 0.1, true, nullptr, quiet, 0, c.bpm);
        e.step(t += 0.1, true, nullptr, loud, 0, c.bpm);
        double snapped = e.frame().felt[2][0];
        EXPECT_NEAR(snapped, e.frame().pulses[0], 1e-12) << c.bpm;  // jumped to the pulse
        // Held while the hold lasts (steps of 10 ms), then free to fall.
        double held = 0;
        // Exact comparison works because a held level is left untouched. The limit of 1 s ends the
        // loop should it never fall.
        while (e.frame().felt[2][0] == snapped && held < 1) {
            e.step(t += 0.01, true, nullptr, quiet, 0, c.bpm);
            held += 0.01;
        }
        // The step in which the level falls is counted too, hence the extra 0.01.
        EXPECT_NEAR(held, c.hold + 0.01, 0.011) << c.bpm;
    }
}

TEST(LiveEngine, LevelFallsBackToPulsesThenZero) {
    LiveEngine::Frame f = LiveEngine::Frame::empty();
    // With no felt levels the pulse itself answers, index 3 being the hit; with no pulses either,
    // the level is 0 and nothing is read out of range.
    f.felt.clear();
    f.pulses = {0, 0, 0, 0.7, 0};
    EXPECT_DOUBLE_EQ(f.level(Pulse::hit, Feel::snap), 0.7);
    f.pulses.clear();
    EXPECT_DOUBLE_EQ(f.level(Pulse::hit, Feel::snap), 0);
}

TEST(LiveEngine, ResetClearsFeelsWhileTheClockRuns) {
    LiveEngine e;
    LiveAnalyzer::Reading loud;
    loud.low = loud.mid = 0.8;
    double t = kT0;
    for (int i = 0; i < 10; ++i) e.step(t += 0.1, true, nullptr, loud, 0, 120);
    double clock = e.frame().clock;
    e.reset();
    LiveAnalyzer::Reading quiet;
    e.step(t += 0.1, true, nullptr, quiet, 0, 120);
    // Exactly 0 shows that the loud second was forgotten; a level merely falling from 0.8 would
    // still be above it.
    EXPECT_DOUBLE_EQ(e.frame().felt[0][0], 0);
    EXPECT_DOUBLE_EQ(e.frame().pulses[0], 0);
    EXPECT_NEAR(e.frame().clock, clock + 0.1, 1e-9);
}

TEST(LiveEngine, GrowthAndProgressWithoutASong) {
    LiveEngine e;
    double t = kT0;
    for (int i = 0; i < 300; ++i) e.step(t += 0.1, false, nullptr, std::nullopt, 0, 120);  // 30 s
    EXPECT_NEAR(e.frame().progress, 0.5, 1e-6);  // halfway up the 60 s rise
    EXPECT_EQ(e.frame().grown[0], e.frame().progress);

    auto song = songAt100Bpm();
    // Progress is a share of the duration, so a length of 0 needs an answer without dividing by
    // it.
    song->duration = 0;
    const auto& f = e.step(t += 0.1, true, song, std::nullopt, 3, 120);
    EXPECT_EQ(f.progress, 0);
    EXPECT_EQ(f.sun, (std::array<double, 3>{0, 0, 0}));
}

TEST(LiveEngine, NonFiniteInputsNeverReachTheFrame) {
    LiveEngine e;
    auto song = songAt100Bpm();
    song->bpm = std::nan("");
    double t = kT0;
    // Song time, passed tempo and the song's own bpm are all NaN here while the stamps stay good;
    // the step after the loop turns it round with a NaN stamp.
    for (int i = 0; i < 5; ++i) e.step(t += 0.1, true, song, std::nullopt, std::nan(""), std::nan(""));
    e.step(std::nan(""), true, song, std::nullopt, 1, 120);
    const auto& f = e.frame();
    // One NaN kept in a follower or in the clock would spread to every later frame, so the whole
    // carried state is checked.
    for (double v : f.pulses) EXPECT_TRUE(std::isfinite(v));
    for (const auto& feel : f.felt)
        for (double v : feel) EXPECT_TRUE(std::isfinite(v));
    EXPECT_TRUE(std::isfinite(f.beats));
    EXPECT_TRUE(std::isfinite(f.clock));
}

}  // namespace tessaron
