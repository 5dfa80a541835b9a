// The offline analysis of song files generated here with sox, and its lookups on hand-made records.
#include "audio/song_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>

#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

void run(const std::string& command) {
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

SongAnalysis analysed(const fs::path& path, std::vector<double>* progress = nullptr) {
    auto outcome = SongAnalysis::analyse(path, [&](double p) {
        if (progress) progress->push_back(p);
    });
    if (auto* a = std::get_if<SongAnalysis>(&outcome)) return std::move(*a);
    ADD_FAILURE() << path << " was not analysed";
    return {};
}

// A PCM WAV file, 8-bit mono at 8 kHz, whose header declares `dataBytes` followed by `actualBytes`.
void writeWav(const fs::path& path, std::uint32_t dataBytes, std::uint32_t actualBytes) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    u32(36 + dataBytes);
    out << "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(8000), u32(8000), u16(1), u16(8);
    out << "data";
    u32(dataBytes);
    for (std::uint32_t i = 0; i < actualBytes; ++i) out.put(static_cast<char>(128 + (i % 7) * 10));
}

// A loop of `seconds` at 44.1 kHz, 16-bit mono: a kick on every beat and a hat halfway between, each
// starting on its exact sample.
void writeLoop(const fs::path& path, double bpm, double seconds) {
    const int rate = 44100;
    std::vector<float> pcm(static_cast<std::size_t>(seconds * rate), 0.0f);
    auto place = [&](double at, int length, const auto& sample) {
        const auto start = static_cast<std::size_t>(std::llround(at * rate));
        for (int i = 0; i < length && start + i < pcm.size(); ++i) pcm[start + i] += sample(i / double(rate));
    };
    std::uint32_t noise = 12345;
    auto white = [&] {
        noise = noise * 1664525u + 1013904223u;
        return static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
    };
    const double beat = 60.0 / bpm;
    for (long k = 0; k * beat < seconds; ++k) {
        place(k * beat, rate / 8, [](double t) {  // a falling 110 → 50 Hz thump
            return static_cast<float>(
                0.7 * std::exp(-t / 0.05) *
                std::sin(2 * std::numbers::pi * (50 * t + 0.6 * (1 - std::exp(-t / 0.01)))));
        });
        float last = 0;
        place((k + 0.5) * beat, rate / 30, [&](double t) {  // a short burst of high noise
            const float w = white(), high = w - last;
            last = w;
            return static_cast<float>(0.25 * std::exp(-t / 0.008)) * high;
        });
    }
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<std::uint32_t>(pcm.size() * 2);
    out << "RIFF";
    u32(36 + bytes);
    out << "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    out << "data";
    u32(bytes);
    for (float v : pcm)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(v, -1.0f, 1.0f) * 32767)));
}

class SongAnalysisTest : public ::testing::Test {
protected:
    testkit::TempXdg xdg;
};

TEST_F(SongAnalysisTest, ThreeMinuteSongGivesTheFrameGridAndEveryCurveInRange) {
    const fs::path path = xdg.root() / "three-minutes.wav";
    run("sox -r 44100 -n -c 2 '" + path.string() + "' synth 180 pinknoise synth 180 sine amod 2 vol 0.5");
    std::vector<double> progress;
    const SongAnalysis a = analysed(path, &progress);
    EXPECT_DOUBLE_EQ(a.duration, 180.0);
    EXPECT_DOUBLE_EQ(a.frameRate, 100.0);
    EXPECT_NEAR(a.offset, 0.02322, 1e-5);
    const std::size_t n = 17996;
    for (const auto* curve : {&a.low, &a.mid, &a.high, &a.level, &a.hits, &a.spectrum[0], &a.spectrum[7],
                              &a.growthCurves[0], &a.growthCurves[2]}) {
        ASSERT_EQ(curve->size(), n);
        for (float v : *curve) ASSERT_TRUE(v >= 0 && v <= 1.0001f) << v;
    }
    EXPECT_NEAR(a.growthCurves[1].back(), 1.0f, 1e-3);
    for (float v : a.overview) EXPECT_TRUE(v >= 0 && v <= 1);
    for (std::size_t i = 1; i < a.strikes.size(); ++i)
        EXPECT_GE(a.strikes[i].time - a.strikes[i - 1].time, 0.33);

    // Progress: rising, at most about a hundred reports, 0.95 after the hits and 1 at the end.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_LE(progress.size(), 100u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GE(progress.front(), 0.0);
    EXPECT_DOUBLE_EQ(progress[progress.size() - 2], 0.95);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_LE(progress[progress.size() - 3], 0.9);
}

TEST_F(SongAnalysisTest, FileShorterThanOneFrameGivesOneFrameAndNoTempo) {
    const fs::path path = xdg.root() / "short.wav";
    run("sox -r 44100 -n -c 1 '" + path.string() + "' synth 1000s sine 440");
    const SongAnalysis a = analysed(path);
    EXPECT_EQ(a.level.size(), 1u);
    EXPECT_EQ(a.hits.size(), 1u);
    EXPECT_FALSE(a.bpm.has_value());
    EXPECT_DOUBLE_EQ(a.beatOffset, a.offset);
    EXPECT_DOUBLE_EQ(a.duration, 1000.0 / 44100.0);
}

TEST_F(SongAnalysisTest, ClickTrackAt120BpmFindsTheTempoAndTheBeat) {
    const fs::path click = xdg.root() / "click.wav", path = xdg.root() / "clicks.wav";
    // A short low thump every half second, starting 0.2 s in, for 30 s.
    run("sox -r 44100 -n -c 1 '" + click.string() + "' synth 0.04 sine 80 fade 0 0.04 0.03 pad 0 0.46");
    run("sox '" + click.string() + "' '" + path.string() + "' repeat 59 pad 0.2 0");
    const SongAnalysis a = analysed(path);
    ASSERT_TRUE(a.bpm.has_value());
    EXPECT_NEAR(*a.bpm, 120.0, 1.5);
    // The beat grid's origin lies within half a window of a click, modulo the beat period.
    const double phase = std::fmod(a.beatOffset - 0.2 + 10.0, 0.5);
    EXPECT_LT(std::min(phase, 0.5 - phase), 0.025) << a.beatOffset;
    // Each click is a strike.
    EXPECT_NEAR(static_cast<double>(a.strikes.size()), 60.0, 2.0);
}

// Five-minute loops, at tempos whose beat is and is not a whole number of frames: the grid found must meet
// the beat all through the song, not only where it was placed. One test per tempo, so that they run side
// by side.
class SongBeatGridTest : public SongAnalysisTest, public ::testing::WithParamInterface<double> {};

TEST_P(SongBeatGridTest, StaysOnTheBeatForAWholeSong) {
    const double truth = GetParam();
    const fs::path path = xdg.root() / "loop.wav";
    writeLoop(path, truth, 300);
    const SongAnalysis a = analysed(path);
    fs::remove(path);
    ASSERT_TRUE(a.bpm.has_value());
    EXPECT_NEAR(*a.bpm, truth, truth * 0.0002);
    const double grid = 60.0 / *a.bpm, beat = 60.0 / truth;
    for (int minute = 0; minute < 5; ++minute) {
        int beats = 0, met = 0;
        for (long k = 0; k * beat < 300; ++k) {
            const double t = k * beat;
            if (t < minute * 60 || t >= (minute + 1) * 60) continue;
            double d = std::fmod(t - a.beatOffset, grid);
            if (d < 0) d += grid;
            ++beats;
            met += std::min(d, grid - d) <= 0.07;
        }
        EXPECT_GE(met, beats * 0.95) << "minute " << minute << ": " << met << " of " << beats;
    }
}

INSTANTIATE_TEST_SUITE_P(Tempos, SongBeatGridTest, ::testing::Values(90.0, 110.0, 128.0, 140.0, 100.0, 120.0),
                         [](const ::testing::TestParamInfo<double>& tempo) {
                             return std::to_string(static_cast<int>(tempo.param)) + "bpm";
                         });

// Analyses share the measuring threads: two at once must each give what it gives alone.
TEST_F(SongAnalysisTest, AnalysesAtOnceGiveWhatEachGivesAlone) {
    const fs::path one = xdg.root() / "one.flac", two = xdg.root() / "two.wav";
    run("sox -r 44100 -n -c 2 '" + one.string() + "' synth 25 pinknoise synth 25 sine amod 2.2 vol 0.5");
    run("sox -r 48000 -n -c 1 '" + two.string() + "' synth 20 brownnoise synth 20 sine amod 1.7");
    const SongAnalysis aloneOne = analysed(one), aloneTwo = analysed(two);
    SongAnalysis atOnceOne;
    std::thread other([&] { atOnceOne = analysed(one); });
    const SongAnalysis atOnceTwo = analysed(two);
    other.join();
    using Pair = std::pair<const SongAnalysis*, const SongAnalysis*>;
    for (const auto& [alone, atOnce] : {Pair{&aloneOne, &atOnceOne}, Pair{&aloneTwo, &atOnceTwo}}) {
        EXPECT_EQ(atOnce->level, alone->level);
        EXPECT_EQ(atOnce->spectrum, alone->spectrum);
        EXPECT_EQ(atOnce->hits, alone->hits);
        EXPECT_EQ(atOnce->bpm, alone->bpm);
        EXPECT_EQ(atOnce->beatOffset, alone->beatOffset);
        EXPECT_EQ(atOnce->strikes, alone->strikes);
    }
    EXPECT_NE(aloneOne.level, aloneTwo.level);
}

TEST_F(SongAnalysisTest, FailuresNameTheirCause) {
    const fs::path text = xdg.root() / "notes.wav", empty = xdg.root() / "empty.wav";
    std::ofstream(text) << "not a song\n";
    writeWav(empty, 0, 0);
    EXPECT_TRUE(std::holds_alternative<MediaError>(SongAnalysis::analyse(text, {})));
    EXPECT_TRUE(std::holds_alternative<MediaError>(SongAnalysis::analyse(xdg.root() / "missing.mp3", {})));
    auto outcome = SongAnalysis::analyse(empty, {});
    ASSERT_TRUE(std::holds_alternative<AnalyzerError>(outcome));
    EXPECT_EQ(std::get<AnalyzerError>(outcome), AnalyzerError::empty);
}

TEST_F(SongAnalysisTest, LongerThanThreeHoursIsRefused) {
    // A FLAC header that claims 4 hours over 3 s of sound is refused before anything is read or held.
    const fs::path path = xdg.root() / "claims-long.flac";
    run("sox -r 8000 -n -c 1 '" + path.string() + "' synth 3 sine 300");
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // STREAMINFO: 18 bytes in, 20 bits of rate, 3 of channels, 5 of bits per sample, 36 of frames.
        unsigned char info[8];
        file.seekg(18);
        file.read(reinterpret_cast<char*>(info), 8);
        const std::uint64_t frames = 8000ull * 3600 * 4;
        info[3] = static_cast<unsigned char>((info[3] & 0xF0) | ((frames >> 32) & 0x0F));
        for (int i = 0; i < 4; ++i) info[4 + i] = static_cast<unsigned char>(frames >> (24 - 8 * i));
        file.seekp(18);
        file.write(reinterpret_cast<const char*>(info), 8);
    }
    auto outcome = SongAnalysis::analyse(path, {});
    ASSERT_TRUE(std::holds_alternative<AnalyzerError>(outcome));
    EXPECT_EQ(std::get<AnalyzerError>(outcome), AnalyzerError::unreadable);
}

// ---- Lookups and helpers on records made by hand ----

SongAnalysis record(std::vector<float> hits) {
    SongAnalysis a;
    a.frameRate = 100;
    a.offset = 0.02;
    a.duration = hits.size() / 100.0;
    a.hits = std::move(hits);
    return a;
}

TEST(SongAnalysisLookups, ValueClampsAndInterpolates) {
    SongAnalysis a = record({});
    const std::vector<float> curve{0.2f, 0.6f, 1.0f};
    EXPECT_DOUBLE_EQ(a.value({}, 1.0), 0.0);
    EXPECT_NEAR(a.value(curve, -3.0), 0.2, 1e-6);   // before the first frame
    EXPECT_NEAR(a.value(curve, 0.02), 0.2, 1e-6);   // the first frame's centre
    EXPECT_NEAR(a.value(curve, 0.025), 0.4, 1e-6);  // halfway between frames 0 and 1
    EXPECT_NEAR(a.value(curve, 0.035), 0.8, 1e-6);  // halfway between frames 1 and 2
    EXPECT_NEAR(a.value(curve, 50.0), 1.0, 1e-6);   // after the end
    EXPECT_NEAR(a.value(curve, std::nan("")), 0.2, 1e-6);
}

TEST(SongAnalysisLookups, GrowthComparesTheLastFiveSecondsWithTheSong) {
    SongAnalysis a = record(std::vector<float>(6000, 0.0f));  // 60 s
    a.offset = 0;
    a.growthCurves[0] = growthCurve(std::vector<float>(6000, 0.5f));  // rises evenly
    std::vector<float> late(6000, 0.0f);
    for (int i = 5000; i < 6000; ++i) late[i] = 1;  // all of it in the last 10 s
    a.growthCurves[1] = growthCurve(late);
    EXPECT_DOUBLE_EQ(a.growth(0, 0.4), 0.0);  // window not above 0.5 s
    EXPECT_NEAR(a.growth(0, 30.0), 1.0 / 1.5, 1e-3);
    EXPECT_NEAR(a.growth(0, 3.0), 1.0 / 1.5, 1e-3);  // window cut at 0
    EXPECT_DOUBLE_EQ(a.growth(1, 30.0), 0.0);
    EXPECT_DOUBLE_EQ(a.growth(1, 58.0), 1.0);
    EXPECT_DOUBLE_EQ(a.growth(3, 30.0), 0.0);
    a.duration = 0;
    EXPECT_DOUBLE_EQ(a.growth(0, 30.0), 0.0);
}

TEST(SongAnalysisLookups, PeakHitSeesEachHitOnceOverAdjacentIntervals) {
    std::vector<float> hits(100, 0.0f);
    hits[10] = 0.7f;  // centred at 0.12 s
    hits[11] = 0.4f;
    hits[50] = 1.0f;  // centred at 0.52 s
    const SongAnalysis a = record(hits);
    EXPECT_DOUBLE_EQ(a.peakHit(0.3, 0.3), 0.0);
    EXPECT_DOUBLE_EQ(a.peakHit(0.4, 0.3), 0.0);
    EXPECT_DOUBLE_EQ(record({}).peakHit(0, 1), 0.0);
    EXPECT_NEAR(a.peakHit(0.0, 0.12), 0.7, 1e-6);   // frame under b included
    EXPECT_NEAR(a.peakHit(0.12, 0.14), 0.4, 1e-6);  // frame under a excluded
    EXPECT_NEAR(a.peakHit(0.0, 10.0), 1.0, 1e-6);
    // Stepping through in slices shorter than a frame sees 0.7, 0.4 and 1.0 once each.
    double seen = 0;
    for (int k = 0; k < 300; ++k) seen += a.peakHit(k / 300.0, (k + 1) / 300.0);
    EXPECT_NEAR(seen, 2.1, 1e-6);
}

TEST(SongAnalysisHelpers, StrikesCloserThanAThirdOfASecondMerge) {
    struct Case {
        std::vector<std::pair<int, float>> hits;  // frame, strength
        std::vector<SongAnalysis::Strike> strikes;
    };
    const double offset = 0.02;
    const Case cases[] = {
        {{{100, 0.5f}, {120, 0.8f}}, {{1.2 + offset, 0.8}}},  // the stronger second one wins
        {{{100, 0.8f}, {120, 0.5f}}, {{1.0 + offset, 0.8}}},  // the stronger first one stays
        {{{100, 0.5f}, {140, 0.8f}}, {{1.0 + offset, 0.5}, {1.4 + offset, 0.8}}},
        {{{100, 0.34f}, {200, 0.35f}}, {{2.0 + offset, 0.35}}},  // below 0.35 is no strike
    };
    for (const Case& c : cases) {
        std::vector<float> hits(300, 0.0f);
        for (auto [frame, strength] : c.hits) hits[frame] = strength;
        const auto strikes = SongAnalysis::findStrikes(hits, 100, offset);
        ASSERT_EQ(strikes.size(), c.strikes.size());
        for (std::size_t i = 0; i < strikes.size(); ++i) {
            EXPECT_NEAR(strikes[i].time, c.strikes[i].time, 1e-9);
            EXPECT_NEAR(strikes[i].strength, c.strikes[i].strength, 1e-6);
        }
    }
}

TEST(SongAnalysisHelpers, ScalingPeaksAndGrowth) {
    std::vector<float> flat(50, -30.0f);
    scaleCurve(flat, 0.1, 0.995, 18, 1.0f);
    for (float v : flat) EXPECT_EQ(v, 0.0f);  // the span is pushed up to 18 dB above the value itself

    std::vector<float> ramp{0, 10, 20, 30, 40};
    scaleCurve(ramp, 0, 1, 12, 2.0f);
    EXPECT_FLOAT_EQ(ramp[2], 0.25f);

    // Rising to a plateau of two equal maxima: one hit, at the first.
    const std::vector<float> onset{0, 0.1f, 0.3f, 0.5f, 0.5f, 0.2f, 0, 0, 0, 0};
    const auto peaks = songPeaks(onset, 100);
    EXPECT_FLOAT_EQ(peaks[3], 0.5f);
    EXPECT_EQ(std::count_if(peaks.begin(), peaks.end(), [](float v) { return v > 0; }), 1);

    EXPECT_TRUE(growthCurve({}).empty());
    const auto g = growthCurve({1, -1, 1, 2});
    EXPECT_FLOAT_EQ(g[0], 0.25f);
    EXPECT_FLOAT_EQ(g[1], 0.25f);
    EXPECT_FLOAT_EQ(g[3], 1.0f);
    const auto silent = growthCurve({0, 0});
    EXPECT_FLOAT_EQ(silent[1], 0.0f);

    // Too short for a tempo: n must exceed four times the longest lag (85 frames at 100 per second).
    EXPECT_FALSE(songTempo(340, std::vector<float>(340, 1.0f), 100).has_value());
}

}  // namespace
}  // namespace tessaron
