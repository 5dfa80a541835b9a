// The live analyser's inbox, frames, levels and bands.
#include "audio/live_analyzer.h"

#include "live_analyzer_signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace tessaron {
namespace {

using testing::Capture;

TEST(LiveAnalyzer, SetUpPerSampleRate) {
    struct Case {
        double rate;
        int hop;
        int history, flux, onset;
    };
    const Case cases[] = {
        {48000, 480, 4500, 50, 800}, {44100, 441, 4500, 50, 800}, {22050, 221, 4489, 49, 798}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        LiveAnalyzer a(std::nullopt, c.rate, 0);
        EXPECT_EQ(a.hop(), c.hop);
        EXPECT_DOUBLE_EQ(a.frameRate(), c.rate / c.hop);
        EXPECT_EQ(a.history()[0].size(), c.history);
        EXPECT_EQ(a.history()[11].size(), c.history);
        EXPECT_EQ(a.fluxRing().size(), c.flux);
        EXPECT_EQ(a.onsetRing().size(), c.onset);
        EXPECT_EQ(a.lowFluxRing().size(), c.onset);
        EXPECT_EQ(a.bandRanges().low, SpectrumBands::forRate(c.rate).low);
        EXPECT_FLOAT_EQ(a.silence(), -70.0f);
        EXPECT_EQ(a.scales()[5], (std::array<float, 2>{-70.0f, 18.0f}));
        EXPECT_FALSE(a.sounding());
    }
    LiveAnalyzer mic(-52.0f, 48000, 0);
    EXPECT_EQ(mic.scales()[0], (std::array<float, 2>{-52.0f, 18.0f}));
}

TEST(LiveAnalyzer, LatencySplitsIntoDelayAndBeatLag) {
    const double half = 1024.0 / 48000;
    struct Case {
        double latency, delay, beatLag;
    };
    const Case cases[] = {
        {0.05, 0.05 - half, half}, {0.01, 0, 0.01}, {half, 0, half}, {-0.3, 0, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.latency);
        LiveAnalyzer a(std::nullopt, 48000, c.latency);
        EXPECT_NEAR(a.delay(), c.delay, 1e-12);
        EXPECT_NEAR(a.beatLag(), c.beatLag, 1e-12);
    }
}

TEST(LiveAnalyzer, RingWrapsAroundKeepingItsSum) {
    LiveAnalyzer::Ring ring(4);
    for (float v : {1.0f, 2.0f, 3.0f}) ring.push(v);
    EXPECT_EQ(ring.last(10), (std::vector<float>{1, 2, 3}));
    for (float v : {4.0f, 5.0f, 6.0f}) ring.push(v);
    EXPECT_EQ(ring.count, 4);
    EXPECT_DOUBLE_EQ(ring.sum, 3 + 4 + 5 + 6);
    EXPECT_EQ(ring.last(4), (std::vector<float>{3, 4, 5, 6}));
    EXPECT_EQ(ring.last(2), (std::vector<float>{5, 6}));
    EXPECT_TRUE(ring.last(0).empty());
}

TEST(LiveAnalyzer, FeedMixesToMonoInEitherLayout) {
    LiveAnalyzer a(std::nullopt, 48000, 0);
    const float interleaved[] = {1, 0, 1, 0, 0.5f, -0.5f};  // three stereo frames
    a.feed({interleaved, 3, 2, 48000, true}, 10.0);
    const float planar[] = {1, 1, 1, 0, 0, 0.25f};  // left then right
    a.feed({planar, 3, 2, 48000, false}, 10.1);
    const float expected[] = {0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.625f};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(a.inboxSample(i), expected[i]) << i;

    auto marks = a.marks();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].count, 3);
    EXPECT_DOUBLE_EQ(marks[0].time, 10.0 + 3 / 48000.0);
    EXPECT_EQ(marks[1].count, 6);

    // Buffers without frames, channels or samples leave no trace.
    a.feed({interleaved, 0, 2, 48000, true}, 11.0);
    a.feed({interleaved, 3, 0, 48000, true}, 11.0);
    a.feed({nullptr, 3, 2, 48000, true}, 11.0);
    EXPECT_EQ(a.marks().size(), 2u);
    EXPECT_EQ(a.written(), 6);
}

TEST(LiveAnalyzer, KeepsTheNewest256Marks) {
    LiveAnalyzer a(std::nullopt, 48000, 0);
    std::vector<float> buf(100, 0.1f);
    for (int i = 0; i < 300; ++i) a.feed({buf.data(), 100, 1, 48000, true}, i * 0.01);
    auto marks = a.marks();
    ASSERT_EQ(marks.size(), 256u);
    EXPECT_EQ(marks.front().count, 45 * 100);
    EXPECT_EQ(marks.back().count, 300 * 100);
    EXPECT_NEAR(marks.back().time, 299 * 0.01 + 100 / 48000.0, 1e-12);
}

TEST(LiveAnalyzer, DrainTakesUpToTheLastArrivedMarkAndAnalysesWholeFrames) {
    LiveAnalyzer a(std::nullopt, 48000, 0);
    std::vector<float> buf(1000, 0.1f);
    a.feed({buf.data(), 1000, 1, 48000, true}, 1.0);  // mark (1000, 1.0208)
    a.feed({buf.data(), 1000, 1, 48000, true}, 1.1);  // mark (2000, 1.1208)
    a.reading(1.05, 1.0 / 60);                        // between the two marks: the older one counts
    EXPECT_EQ(a.taken(), 1000);
    a.reading(0.5, 1.0 / 60);  // earlier than every mark: nothing
    EXPECT_EQ(a.taken(), 1000);
    a.reading(1.2, 1.0 / 60);
    EXPECT_EQ(a.taken(), 2000);
    EXPECT_EQ(a.frames(), 0);  // fewer than 2048 pending

    // Buffers of one hop each: the first frame once 2048 samples are in, then one frame per hop.
    Capture cap(a, 480, 2.0);
    std::vector<std::int64_t> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back((a.reading(cap.feedBlock(testing::sine(440, 0.1, 48000)), 0.01), a.frames()));
    EXPECT_EQ(frames, (std::vector<std::int64_t>{1, 2, 3, 4}));  // 2000 + 480 ≥ 2048 already
    // The first frame has nothing to rise from: no flux, no false onset.
    EXPECT_EQ(a.onsetRing().last(4)[0], 0.0f);
    EXPECT_EQ(a.lowFluxRing().last(4)[0], 0.0f);
}

TEST(LiveAnalyzer, ReaderFallingBehindSkipsToHalfTheRing) {
    LiveAnalyzer a(std::nullopt, 48000, 0);
    Capture cap(a, 1000, 0.0);
    for (int i = 0; i < 10; ++i) cap.feedBlock(testing::sine(440, 0.1, 48000));
    a.reading(cap.now(), 0.01);
    const auto framesBefore = a.frames();
    EXPECT_EQ(framesBefore, (10000 - 2048) / 480 + 1);
    for (int i = 0; i < 100; ++i) cap.feedBlock(testing::sine(440, 0.1, 48000));  // 100,000 more
    a.reading(cap.now(), 0.01);
    EXPECT_EQ(a.taken(), 110000);
    // The partial frame was dropped: only the newest 65,536 samples were analysed.
    EXPECT_EQ(a.frames() - framesBefore, (65536 - 2048) / 480 + 1);
}

TEST(LiveAnalyzer, NeverReadsSamplesThatNewerSoundOverwrote) {
    LiveAnalyzer a(std::nullopt, 48000, 0);
    std::vector<float> buf(65536, 0.25f);
    a.feed({buf.data(), 65536, 1, 48000, true}, 0.0);  // mark at 1.365 s
    a.feed({buf.data(), 65536, 1, 48000, true}, 1.4);
    a.feed({buf.data(), 65536, 1, 48000, true}, 2.8);  // written 196,608: samples below 65,536 are gone
    a.reading(1.37, 0.01);                             // the drain point sits at the first mark
    EXPECT_EQ(a.taken(), 0);
    EXPECT_EQ(a.frames(), 0);
    a.reading(2.8, 0.01);  // the second mark: only samples still held
    EXPECT_EQ(a.taken(), 131072);
    EXPECT_EQ(a.frames(), (65536 - 2048) / 480 + 1);
}

TEST(LiveAnalyzer, DrainLagStaysWithinWhatTheInboxHolds) {
    // An idle output reports seconds of latency; the drain point lags no more than half the ring.
    LiveAnalyzer a(std::nullopt, 48000, 2.5);
    EXPECT_NEAR(a.maxLag(), 65536 / 48000.0, 1e-12);
    Capture cap(a, 480, 0.0);
    for (int i = 0; i < 500; ++i) cap.feedBlock(testing::sine(440, 0.1, 48000));  // 5 s
    a.reading(cap.now(), 0.01);
    const double drain = cap.now() - a.maxLag();
    EXPECT_EQ(a.taken(), std::int64_t(std::floor(drain * 48000 / 480)) * 480);
    EXPECT_GT(a.frames(), 0);

    // Small buffers: once marks are dropped, a drain point behind the oldest mark is served from it
    // rather than starving while sound keeps arriving.
    LiveAnalyzer b(std::nullopt, 48000, 0);
    b.sync = 1.0;
    Capture small(b, 64, 0.0);
    for (int i = 0; i < 1000; ++i) small.feedBlock(testing::sine(440, 0.1, 48000));
    b.reading(small.now(), 0.01);
    EXPECT_EQ(b.taken(), b.marks().front().count);

    // A negative sync never drains past the present.
    LiveAnalyzer c(std::nullopt, 48000, 0);
    c.sync = -0.2;
    Capture now(c, 480, 0.0);
    now.feedBlock(testing::sine(440, 0.1, 48000));
    c.reading(now.now() - 0.001, 0.01);
    EXPECT_EQ(c.taken(), 0);
}

TEST(LiveAnalyzer, SinesAtBandCentresLightTheirBand) {
    const double rate = 44100;
    for (int band = 0; band < 8; ++band) {
        SCOPED_TRACE(band);
        LiveAnalyzer a(std::nullopt, rate, 0);
        const double centre = std::sqrt(kBandEdges[band] * kBandEdges[band + 1]);
        Capture cap(a, 441, 0.0);
        cap.run(0.1, testing::sine(centre, 0.5, rate));
        ASSERT_GT(a.frames(), 0);
        const auto& v = a.latest();
        int loudest = 0;
        for (int i = 1; i < 8; ++i) {
            if (v[i] > v[loudest]) loudest = i;
        }
        EXPECT_EQ(loudest, band);
        EXPECT_NEAR(v[11], 20 * std::log10(0.5 / std::sqrt(2.0)), 0.2);  // the frame level
        const int group = band < 3 ? 8 : band < 6 ? 9 : 10;
        for (int g = 8; g <= 10; ++g) {
            if (g != group) {
                EXPECT_GT(v[group], v[g]);
            }
        }
    }
}

// Frame counts follow Int(frameRate × seconds): at 22,050 Hz (99.77 frames a second) they fall one
// short of the round numbers of 48,000 Hz.
TEST(LiveAnalyzer, SilenceGateRescaleAndTempoStepsCountFrames) {
    struct Case {
        double rate;
        int firstRescale;  // the first half-second multiple with at least 21 sounding frames
        int firstTempo;    // the first whole-second multiple with more than 4 × 85 onsets
        int clearsAt;      // quiet frames that clear sounding
        int resetsAt;      // quiet frames that reset the tempo search
    };
    const Case cases[] = {{48000, 50, 400, 26, 150}, {22050, 49, 396, 25, 149}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        LiveAnalyzer a(std::nullopt, c.rate, 0);
        Capture cap(a, a.hop(), 0.0);
        const auto initial = a.scales();
        std::int64_t rescaledAt = 0, tempoAt = 0;
        const auto loud = testing::noise(0.1);
        while (a.frames() < 450) {
            const auto before = a.frames();
            a.reading(cap.feedBlock(loud), 0.01);
            ASSERT_LE(a.frames() - before, 1);  // one frame per hop
            if (!rescaledAt && a.scales() != initial) rescaledAt = a.frames();
            if (!tempoAt && !a.tally().empty()) tempoAt = a.frames();
        }
        EXPECT_EQ(rescaledAt, c.firstRescale);
        EXPECT_EQ(tempoAt, c.firstTempo);
        ASSERT_TRUE(a.sounding());

        // Silence, one hop at a time: up to a quarter second of quiet keeps sounding.
        int historyAtClear = -1;
        while (a.quietFrames() < c.resetsAt + 10) {
            a.reading(cap.feedBlock(testing::silence()), 0.01);
            if (historyAtClear < 0 && !a.sounding()) historyAtClear = a.history()[0].count;
            EXPECT_EQ(a.sounding(), a.quietFrames() < c.clearsAt) << a.quietFrames();
            EXPECT_EQ(a.tally().empty(), a.quietFrames() >= c.resetsAt) << a.quietFrames();
        }
        // While silent nothing enters the histories; the rings take zeros.
        EXPECT_EQ(a.onsetRing().last(1), std::vector<float>{0.0f});
        EXPECT_EQ(a.history()[0].count, historyAtClear);
        while (a.quietFrames() > 0) a.reading(cap.feedBlock(loud), 0.01);
        EXPECT_TRUE(a.sounding());
    }
}

TEST(LiveAnalyzer, RescaleWaitsFor21SoundingFramesOnTheHalfSecond) {
    LiveAnalyzer a(std::nullopt, 48000, 0);
    Capture cap(a, 480, 0.0);
    // 750 Hz sits exactly on bin 32: its band, mid and frame level stay constant frame after frame.
    const auto tone = testing::sine(750, 0.3, 48000);
    for (int i = 0; i < 4 + 39; ++i) a.reading(cap.feedBlock(testing::silence()), 0.01);
    ASSERT_EQ(a.frames(), 39);
    // Sound from frame 44: 7 sounding frames by frame 50, which is too few to rescale.
    while (a.frames() < 50) a.reading(cap.feedBlock(tone), 0.01);
    EXPECT_EQ(a.scales()[4], (std::array<float, 2>{-70.0f, 18.0f}));
    while (a.frames() < 99) a.reading(cap.feedBlock(tone), 0.01);
    EXPECT_EQ(a.scales()[4], (std::array<float, 2>{-70.0f, 18.0f}));
    a.reading(cap.feedBlock(tone), 0.01);
    ASSERT_EQ(a.frames(), 100);
    // A constant channel gets the minimum span from its constant value (8 dB for low, mid, high).
    const auto& v = a.latest();
    EXPECT_NEAR(a.scales()[4][0], v[4], 1e-3);
    EXPECT_FLOAT_EQ(a.scales()[4][1], 18.0f);
    EXPECT_NEAR(a.scales()[9][0], v[9], 1e-3);
    EXPECT_FLOAT_EQ(a.scales()[9][1], 8.0f);
    // The level's 5th percentile still holds the frames that straddled the start; by frame 150 it does not.
    while (a.frames() < 150) a.reading(cap.feedBlock(tone), 0.01);
    EXPECT_NEAR(a.scales()[11][0], a.latest()[11], 1e-3);
    EXPECT_FLOAT_EQ(a.scales()[11][1], 18.0f);
}

TEST(LiveAnalyzer, SensitivityShapesTheLevels) {
    LiveAnalyzer a(std::nullopt, 48000, 0);
    Capture cap(a, 480, 0.0);
    // Noise stepping between two loudnesses 4 dB apart gives every channel a spread to scale over.
    auto quiet = testing::noise(0.05, 3), loud = testing::noise(0.08, 4);
    testing::Signal stepping = [&](std::int64_t s) { return (s / 24000) % 2 ? loud(s) : quiet(s); };
    cap.run(3.0, stepping);
    const double t = cap.now();
    a.sensitivity = 0.5;
    auto mid = a.reading(t, 0.01);
    a.sensitivity = 0.0;
    auto dull = a.reading(t, 0.01);
    a.sensitivity = 1.0;
    auto keen = a.reading(t, 0.01);
    int between = 0;
    for (int j = 0; j < 8; ++j) {
        EXPECT_NEAR(dull.spectrum[j], std::pow(mid.spectrum[j], 2.0), 1e-6);
        EXPECT_NEAR(keen.spectrum[j], std::pow(mid.spectrum[j], 0.5), 1e-6);
        between += mid.spectrum[j] > 0.01 && mid.spectrum[j] < 0.99;
    }
    EXPECT_GT(between, 0);
    // low, mid and high take 1.3 times the exponent: n^1.3, n^2.6 and n^0.65 of the same n.
    const double n = std::pow(mid.low, 1 / 1.3);
    EXPECT_NEAR(dull.low, std::pow(n, 2.6), 1e-5);
    EXPECT_NEAR(keen.low, std::pow(n, 0.65), 1e-5);
}

TEST(LiveAnalyzer, CarryOverContinuesTheTimeLineAndTheBeats) {
    LiveAnalyzer old(std::nullopt, 48000, 0);
    Capture cap(old, 480, 100.0);
    cap.run(2.0, testing::noise(0.1));
    old.fixTempo(std::nullopt, 120);
    const double beatsThen = old.reading(cap.now(), 0.01).beats.value();
    const double oldTime = old.analysisTime();

    // The capture is rebuilt at another rate half a second later.
    LiveAnalyzer fresh(std::nullopt, 22050, 0);
    fresh.carryOver(old);
    EXPECT_EQ(fresh.fixedBPM(), 120);
    EXPECT_DOUBLE_EQ(fresh.analysisTime(), oldTime);
    EXPECT_EQ(fresh.history()[0].count, 0);  // another frame rate: histories and scales start afresh
    EXPECT_EQ(fresh.scales()[0], (std::array<float, 2>{-70.0f, 18.0f}));
    Capture cap2(fresh, 441, cap.now() + 0.5);
    cap2.run(1.0, testing::noise(0.1));
    auto r = fresh.reading(cap2.now(), 0.01);
    // Its analysis time sits on the old time line (host time less the old stream's start), within a hop.
    EXPECT_NEAR(fresh.analysisTime(), cap2.now() - 100.0, 221 / 22050.0);
    ASSERT_TRUE(r.beats);
    EXPECT_NEAR(*r.beats - beatsThen, 2.0 * 1.5, 0.05);  // 1.5 s at 120 BPM

    // Same frame rate: the scales and histories come along.
    LiveAnalyzer same(std::nullopt, 22050, 0);
    same.carryOver(fresh);
    EXPECT_EQ(same.history()[3].count, fresh.history()[3].count);
    EXPECT_EQ(same.scales(), fresh.scales());
}

TEST(LiveAnalyzer, NoBufferForAQuarterSecondStopsSounding) {
    LiveAnalyzer a(std::nullopt, 48000, 0);
    Capture cap(a, 480, 0.0);
    cap.run(2.0, testing::noise(0.1));
    a.fixTempo(std::nullopt, 120);
    const double t = cap.now();
    auto r = a.reading(t, 0.01);
    ASSERT_TRUE(r.sounding);
    const double beats = r.beats.value();
    auto later = a.reading(t + 0.2, 0.01);
    EXPECT_TRUE(later.sounding);
    later = a.reading(t + 0.26, 0.01);
    EXPECT_FALSE(later.sounding);
    EXPECT_EQ(later.low, 0);
    EXPECT_EQ(later.high, 0);
    EXPECT_EQ(later.spectrum, (std::array<double, 8>{}));
    later = a.reading(t + 3, 0.01);
    EXPECT_DOUBLE_EQ(later.beats.value(), beats);  // the clock moves only with analysed frames

    // Quiet sound that keeps arriving keeps the beat count moving.
    Capture quiet(a, 480, t + 3);
    double last = beats;
    quiet.run(1.0, testing::silence(),
              [&](const LiveAnalyzer::Reading& q, double) { last = q.beats.value(); });
    EXPECT_FALSE(a.sounding());
    EXPECT_NEAR(last - beats, 2.0, 0.1);
}

// The capture thread feeds while the main thread reads: every sample is taken once, in order, and frames
// are analysed at one per hop. Host times are simulated, so the threads agree through the marks only.
TEST(LiveAnalyzer, CaptureThreadFeedsWhileTheMainThreadReads) {
    LiveAnalyzer a(std::nullopt, 48000, 0);
    constexpr int kBuffers = 2000, kBlock = 240;  // 10 s of sound
    std::atomic<int> fed{0};
    std::atomic<std::int64_t> taken{0};
    std::thread capture([&] {
        std::vector<float> buf(kBlock * 2);
        for (int b = 0; b < kBuffers; ++b) {
            // Real capture runs at the sound's pace: never more than 100 buffers ahead of the reader.
            while (std::int64_t(b - 100) * kBlock > taken.load(std::memory_order_acquire))
                std::this_thread::yield();
            for (int i = 0; i < kBlock; ++i)
                buf[2 * i] = buf[2 * i + 1] = 0.1f * float((b * kBlock + i) % 100);
            a.feed({buf.data(), kBlock, 2, 48000, true}, b * kBlock / 48000.0);
            fed.store(b + 1, std::memory_order_release);
        }
    });
    while (fed.load(std::memory_order_acquire) < kBuffers) {
        a.reading(fed.load(std::memory_order_acquire) * kBlock / 48000.0, 1.0 / 60);
        taken.store(a.taken(), std::memory_order_release);
    }
    capture.join();
    a.reading(kBuffers * kBlock / 48000.0 + 1e-9, 1.0 / 60);
    EXPECT_EQ(a.taken(), std::int64_t(kBuffers) * kBlock);
    EXPECT_EQ(a.frames(), (kBuffers * kBlock - 2048) / 480 + 1);
}

}  // namespace
}  // namespace tessaron
