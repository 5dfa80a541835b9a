// The live analyser's hits, tempo, beat phase and reading.
#include "audio/live_analyzer.h"

#include "live_analyzer_signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaron {
namespace {

using testing::Capture;

// A reading that drains nothing (nothing was fed) but reports and clears the held hit.
double heldHit(LiveAnalyzer& a) { return a.reading(0, 1.0 / 60).hit; }

TEST(LiveAnalyzerHits, PeakOneFrameAfterItsTop) {
    struct Case {
        std::vector<float> onset;
        double hit;
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 5, 5, 4}, 1.0},  // a plateau hits on its last equal value, before the fall
        {{0, 1, 2, 6, 5, 5, 4}, 0.0},  // an earlier value is greater
        {{0, 1, 2, 3, 4, 5, 5}, 0.0},  // the newest is not lower yet
        {{0, 0, 0, 0, 0, 0, 0}, 0.0}, {{0, 0, 0, 0, 3, 2}, 0.0},  // fewer than w + 2 values
    };
    for (const auto& c : cases) {
        LiveAnalyzer a(std::nullopt, 48000, 0);  // w = 5
        a.setOnsetForTesting(c.onset);
        a.detectHit();
        EXPECT_EQ(heldHit(a), c.hit) << ::testing::PrintToString(c.onset);
    }
}

TEST(LiveAnalyzerHits, StrengthAgainstThe95thPercentileOfRecentHits) {
    LiveAnalyzer a(std::nullopt, 48000, 0);
    const std::vector<float> strong{0, 0, 0, 0, 0, 10, 0}, weak{0, 0, 0, 0, 0, 5, 0};
    a.setOnsetForTesting(weak);
    a.detectHit();
    EXPECT_EQ(heldHit(a), 1.0);  // the first hit is its own 95th percentile
    a.setOnsetForTesting(strong);
    for (int i = 0; i < 20; ++i) a.detectHit();
    EXPECT_EQ(heldHit(a), 1.0);
    a.setOnsetForTesting(weak);
    a.detectHit();
    EXPECT_DOUBLE_EQ(heldHit(a), 0.5);
    EXPECT_EQ(heldHit(a), 0.0);  // held until one reading takes it
    // The 128 newest peaks count: after 128 weak hits the strong ones are forgotten.
    for (int i = 0; i < 128; ++i) a.detectHit();
    heldHit(a);
    a.detectHit();
    EXPECT_DOUBLE_EQ(heldHit(a), 1.0);
    // The sensitivity shapes levels only, never the hit.
    a.sensitivity = 0.0;
    a.setOnsetForTesting(strong);
    a.detectHit();
    EXPECT_DOUBLE_EQ(heldHit(a), 1.0);
}

// Onset impulses every `period` frames (fractional periods land on the nearest frame), 800 values.
std::vector<float> pulses(double period, int count = 800) {
    std::vector<float> v(size_t(count), 0.0f);
    for (double f = 3; f < count; f += period) v[size_t(std::lround(f)) % v.size()] = 1.0f;
    return v;
}

TEST(LiveAnalyzerTempo, NeedsMoreThanFourLongestLagsOfOnsets) {
    LiveAnalyzer a(std::nullopt, 48000, 0);  // maxLag 85: 340 values are not enough
    a.setOnsetForTesting(pulses(50, 340));
    a.estimateTempo();
    EXPECT_FALSE(a.candidate());
    EXPECT_TRUE(a.tally().empty());
    a.setOnsetForTesting(pulses(50, 341));
    a.estimateTempo();
    ASSERT_TRUE(a.candidate());
    EXPECT_NEAR(*a.candidate(), 120, 1);
    EXPECT_EQ(a.tally().size(), 87u);
}

TEST(LiveAnalyzerTempo, OctavesOfTheHeardTempoAreIgnored) {
    struct Case {
        double heard, period;  // the onsets' period in frames at 100 frames a second
    };
    const Case cases[] = {{150, 80}, {75, 40}};  // they find 75 and 150
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heard);
        LiveAnalyzer a(std::nullopt, 48000, 0);
        a.setTempoStateForTesting(c.heard, 0, 0, 100.0);
        a.setOnsetForTesting(pulses(c.period));
        a.estimateTempo();
        EXPECT_EQ(a.heardBPM(), c.heard);
        EXPECT_FALSE(a.candidate());
    }
}

TEST(LiveAnalyzerTempo, ANewTempoReplacesTheHeardOneAfterThreeAgreeingSteps) {
    LiveAnalyzer a(std::nullopt, 48000, 0);
    a.setTempoStateForTesting(100.0, 0, 0);
    a.setOnsetForTesting(pulses(50));
    a.estimateTempo();
    EXPECT_EQ(a.heardBPM(), 100.0);
    EXPECT_NEAR(a.candidate().value_or(0), 120, 1);
    a.estimateTempo();
    EXPECT_EQ(a.heardBPM(), 100.0);
    a.estimateTempo();
    EXPECT_NEAR(a.heardBPM().value(), 120, 1);
    EXPECT_FALSE(a.candidate());
    // A step near the heard tempo follows it slowly.
    a.setTempoStateForTesting(118.0, 0, 0);
    a.estimateTempo();
    EXPECT_NEAR(a.heardBPM().value(), 0.98 * 118 + 0.02 * 120, 0.05);
}

// Low-band flux impulses on frames whose centre falls `phase` of a beat past the grid at 120 BPM
// (100 frames a second, anchor 0 at time 0: frame f's centre is at beat f / 50 + 0.0427).
void placeLowFlux(LiveAnalyzer& a, int frameInBeat) {
    std::vector<float> v(800, 0.0f);
    for (int j = frameInBeat; j < 800; j += 50) v[size_t(j)] = 1.0f;
    a.setLowFluxForTesting(v, 800);
}

TEST(LiveAnalyzerTempo, LargePhaseErrorsWaitForTheEighthStep) {
    LiveAnalyzer a(std::nullopt, 48000, 0);
    a.setTempoStateForTesting(120.0, 0, 0);
    placeLowFlux(a, 28);  // centres at 0.603 of a beat: bin 28, shift +0.406
    for (int step = 1; step <= 7; ++step) {
        a.alignPhase(false, 120);
        EXPECT_EQ(a.farRuns(), step);
        EXPECT_EQ(a.phaseDebt(), 0.0);
    }
    a.alignPhase(false, 120);
    EXPECT_EQ(a.farRuns(), 0);
    EXPECT_NEAR(a.phaseDebt(), 0.3 * (1 - 28.5 / 48), 1e-9);
    EXPECT_NEAR(a.heardBPM().value(), 120 * (1 + 0.01 * (1 - 28.5 / 48)), 1e-9);

    // A small one is set at once (replacing what was left), and paid off at half a beat a second.
    a.setTempoStateForTesting(120.0, 0, 0);
    placeLowFlux(a, 8);  // 0.203 of a beat: shift −0.198
    a.alignPhase(false, 120);
    const double debt = 0.3 * -9.5 / 48;
    EXPECT_NEAR(a.phaseDebt(), debt, 1e-9);
    const double before = a.anchorBeats();
    int readings = 0;
    while (a.phaseDebt() != 0 && readings < 100) {
        a.reading(0, 0.01);
        ++readings;
    }
    EXPECT_EQ(readings, 12);  // 0.0594 beats at 0.005 a reading
    EXPECT_NEAR(a.anchorBeats() - before, debt, 1e-12);

    // With a fixed tempo the phase is not followed.
    a.setTempoStateForTesting(120.0, 0, 0);
    a.fixTempo(std::nullopt, 120);
    a.alignPhase(false, 120);
    EXPECT_EQ(a.heardBPM(), 120.0);

    // Too few frames for four beats: nothing happens.
    LiveAnalyzer b(std::nullopt, 48000, 0);
    b.setTempoStateForTesting(120.0, 0, 0);
    b.setLowFluxForTesting(std::vector<float>(200, 1.0f), 200);
    b.alignPhase(true, 120);
    EXPECT_EQ(b.phaseDebt(), 0.0);
}

TEST(LiveAnalyzerTempo, PhaseDebtIsPaidAtHalfABeatPerSecond) {
    LiveAnalyzer a(std::nullopt, 48000, 0);
    a.setPhaseDebtForTesting(0.1);
    for (int i = 1; i <= 12; ++i) {
        a.reading(0, 1.0 / 60);
        EXPECT_NEAR(a.anchorBeats(), i / 120.0, 1e-12);
    }
    a.reading(0, 1.0 / 60);
    EXPECT_NEAR(a.anchorBeats(), 0.1, 1e-12);
    EXPECT_NEAR(a.phaseDebt(), 0.0, 1e-15);
}

TEST(LiveAnalyzerTempo, FixTempoPutsAWholeBeatOnTheBeatTime) {
    struct Case {
        std::optional<double> beatTime;
        double countBefore, countAfter;
    };
    const Case cases[] = {
        {0.0, 10.26, 10.0},   // 0.26 past a whole beat: lowered by 0.26
        {0.0, 10.74, 11.0},   // 0.74 past: raised by 0.26
        {-0.3, 10.26, 10.5},  // the beat 0.3 s ago at 100 BPM: half a beat back
        {std::nullopt, 10.26, 10.26},
    };
    for (const auto& c : cases) {
        LiveAnalyzer a(std::nullopt, 48000, 0);  // analysis time 0
        a.setTempoStateForTesting(120.0, 0, c.countBefore);
        a.fixTempo(c.beatTime, 100);
        EXPECT_NEAR(a.anchorBeats(), c.countAfter, 1e-9);
        EXPECT_EQ(a.fixedBPM(), 100.0);
        EXPECT_EQ(a.phaseDebt(), 0.0);
    }
    // Without any tempo the count starts from 0.
    LiveAnalyzer fresh(std::nullopt, 48000, 0);
    EXPECT_FALSE(fresh.reading(0, 0.01).beats);
    fresh.fixTempo(std::nullopt, 90);
    EXPECT_EQ(fresh.reading(0, 0.01).beats, 0.0);
}

TEST(LiveAnalyzerTempo, NudgesAndReleaseKeepTheCountContinuous) {
    LiveAnalyzer a(std::nullopt, 48000, 0);
    Capture cap(a, 480, 0.0);
    cap.run(1.0, testing::noise(0.1));
    a.fixTempo(std::nullopt, 120);
    cap.run(1.0, testing::noise(0.1));
    const double t = cap.now();
    const double before = a.reading(t, 0.01).beats.value();
    a.nudgeBeats(0.1);  // every beat 0.1 s later: 0.2 beats fewer now
    EXPECT_NEAR(a.reading(t, 0.01).beats.value(), before - 0.2, 1e-9);
    a.setTempoStateForTesting(90.0, a.anchorTime(), a.anchorBeats());
    a.releaseFixedTempo();
    EXPECT_FALSE(a.fixedBPM());
    EXPECT_NEAR(a.reading(t, 0.01).beats.value(), before - 0.2, 1e-9);
    cap.run(2.0, testing::noise(0.1));
    // At 90 BPM from here on (the heard tempo may drift a little with the noise's own steps).
    EXPECT_NEAR(a.reading(cap.now(), 0.01).beats.value() - (before - 0.2), 3.0, 0.2);
}

TEST(LiveAnalyzerTempo, SunComparesShortAndLongEnergy) {
    LiveAnalyzer a(std::nullopt, 48000, 0);
    Capture cap(a, 480, 0.0);
    // A loud low tone for under half a second: no rescale yet, so low reads 1 on every reading.
    for (int i = 0; i < 30; ++i) a.reading(cap.feedBlock(testing::sine(100, 0.5, 48000)), 0.01);
    const double t = cap.now();
    auto first = a.reading(t, 0.01);
    ASSERT_EQ(first.low, 1.0);
    EXPECT_EQ(first.sun[0], 0.0);  // long energy still at most 0.01
    LiveAnalyzer::Reading r;
    for (int i = 0; i < 1000; ++i) r = a.reading(t, 1.0);  // no new sound: the same levels for 1000 s
    EXPECT_NEAR(r.sun[0], 1 / 1.5, 1e-6);
    EXPECT_TRUE(r.sounding);
}

// The whole road: a kick drum at 120 BPM from the start of listening.
TEST(LiveAnalyzerTempo, KickTrainAt120FindsTempoAndBeatsOnTheKicks) {
    const double rate = 48000;
    LiveAnalyzer a(std::nullopt, rate, 0.05);  // a typical output latency
    Capture cap(a, 512, 0.0);
    // The grid's distance from a whole beat at a kick: kicks sit every 0.5 s on the analysis time line,
    // which starts at the first sample.
    auto offKick = [&](double kickTime) {
        const double b = a.anchorBeats() + a.heardBPM().value() * (kickTime - a.anchorTime()) / 60;
        return b - std::round(b);
    };
    std::int64_t candidateAt = -1, heardAt = -1;
    double offAtLock = 1;
    int hits = 0;
    cap.run(12.0, testing::kicks(120, rate), [&](const LiveAnalyzer::Reading& r, double) {
        if (candidateAt < 0 && a.candidate()) candidateAt = a.frames();
        if (heardAt < 0 && a.heardBPM()) {
            heardAt = a.frames();
            offAtLock = offKick(std::ceil(a.analysisTime() * 2) / 2);
        }
        hits += r.hit > 0.5;
    });
    // Tempo steps run every 100 frames; the first with more than 340 onsets (4 s) gives the candidate,
    // the next confirms it. Readings come at 60 a second, so a step shows within two frames.
    EXPECT_GE(candidateAt, 400);
    EXPECT_LE(candidateAt, 402);
    EXPECT_GE(heardAt, 500);
    EXPECT_LE(heardAt, 502);
    ASSERT_TRUE(a.heardBPM());
    EXPECT_NEAR(*a.heardBPM(), 120, 1.0);
    EXPECT_NEAR(hits, 24, 2);  // one strong hit per kick

    // Whole beats fall on the kicks within 0.05 beat (25 ms): snapped when the tempo is first heard,
    // and still there seven seconds on.
    EXPECT_NEAR(offAtLock, 0.0, 0.05);
    EXPECT_NEAR(offKick(11.5), 0.0, 0.05);
    // The reading's beats run on the clock: the analysis time less the beat lag (half a window).
    auto r = a.reading(cap.now(), 0.01);
    EXPECT_NEAR(a.clock(), a.analysisTime() - 1024 / rate, 1e-12);
    EXPECT_NEAR(r.beats.value(), a.anchorBeats() + *a.heardBPM() * (a.clock() - a.anchorTime()) / 60, 1e-9);
}

}  // namespace
}  // namespace tessaron
