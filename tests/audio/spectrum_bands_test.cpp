/*
 * Holds the frame analysis to known values or to a direct calculation in double precision: band
 * edges per sample rate, window, powers, levels, flux and the array logarithms. The samples of a
 * frame go through FrameSpectrum::compute() into powers per bin, and these into band levels, by
 * rangeDb() for one range or by BandMeans for eleven at once. The inputs are sines placed on a bin
 * or noise from a fixed seed, so that a failure repeats. Order matters for flux, since
 * spectralFlux() overwrites the previous frame it is given.
 */
#include "audio/spectrum_bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace tessaron {
namespace {

// Ranges are half open, so in the table each band begins where the one before ends. Low covers
// bands 0 to 2, mid 3 to 5 and high 6 and 7: at 48000 that is [1, 11), [11, 85) and [85, 683).
struct RateCase {
    double rate;
    int hop;
    std::array<BinRange, 8> bands;
    BinRange low, mid, high;
};

TEST(SpectrumBands, HopAndBinsPerSampleRate) {
    // The hop is a hundredth of the rate, rounded: 22050 gives 220.5 and so 221. A bin is rate /
    // 2048 wide, so the upper edge near 16 kHz is bin 683 at 48000, but at 22050 it would be about
    // bin 1486 and is held at 1023.
    const RateCase cases[] = {
        {48000,
         480,
         {{{1, 3}, {3, 5}, {5, 11}, {11, 21}, {21, 43}, {43, 85}, {85, 192}, {192, 683}}},
         {1, 11},
         {11, 85},
         {85, 683}},
        {44100,
         441,
         {{{1, 3}, {3, 6}, {6, 12}, {12, 23}, {23, 46}, {46, 93}, {93, 209}, {209, 743}}},
         {1, 12},
         {12, 93},
         {93, 743}},
        {22050,
         221,
         {{{2, 6}, {6, 12}, {12, 23}, {23, 46}, {46, 93}, {93, 186}, {186, 418}, {418, 1023}}},
         {2, 23},
         {23, 186},
         {186, 1023}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(analysisHop(c.rate), c.hop);
        auto bands = SpectrumBands::forRate(c.rate);
        EXPECT_EQ(bands.bands, c.bands);
        EXPECT_EQ(bands.low, c.low);
        EXPECT_EQ(bands.mid, c.mid);
        EXPECT_EQ(bands.high, c.high);
    }
    // At high rates the lowest bands collapse onto bin 1 but never become empty.
    auto high = SpectrumBands::forRate(96000);
    EXPECT_EQ(high.bands[0], (BinRange{1, 2}));
    EXPECT_EQ(high.bands[1], (BinRange{1, 3}));
    EXPECT_EQ(analysisHop(50), 1);
    // The index is kept within 1 to 1023: 0 Hz is lifted off bin 0, and 30000 Hz at a rate of
    // 48000 would be bin 1280.
    EXPECT_EQ(binIndex(0, 48000), 1);
    EXPECT_EQ(binIndex(30000, 48000), 1023);
}

TEST(SpectrumBands, WindowIsNormalisedHann) {
    const auto& w = analysisWindow();
    EXPECT_FLOAT_EQ(w[0], 0.0f);
    // The middle of the window, where Hann is 1, shows the gain 1.633. Squared that is 2.667,
    // which times Hann's own mean square of 3/8 gives the mean square of 1 checked below.
    EXPECT_FLOAT_EQ(w[1024], 2 * 0.8165f);
    double meanSquare = 0;
    for (float v : w) meanSquare += double(v) * v;
    EXPECT_NEAR(meanSquare / w.size(), 1.0, 1e-3);
}

// A sine of amplitude A on bin k gives |X_k| = A / 2 × Σ w = A × 0.8165 × 1024, so power 4 |X_k|² there
// and a quarter of it on each neighbour (the Hann window's main lobe).
TEST(SpectrumBands, SineLandsAtItsAbsoluteLevel) {
    const double rate = 48000;
    const int bin = 32;  // 750 Hz, inside band 4 [21, 43)
    const double amplitude = 0.25;
    std::vector<float> x(kAnalysisFrame);
    for (int n = 0; n < kAnalysisFrame; ++n) {
        x[n] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * bin * n / kAnalysisFrame));
    }
    FrameSpectrum spectrum;
    std::vector<float> power(kAnalysisBins);
    spectrum.compute(x.data(), power.data());
    const double peak = 4 * std::pow(amplitude * 0.8165 * 1024, 2);
    EXPECT_NEAR(power[bin] / peak, 1.0, 1e-4);
    EXPECT_NEAR(power[bin - 1] / peak, 0.25, 1e-4);
    EXPECT_NEAR(power[bin + 2] / peak, 0.0, 1e-6);

    auto band = SpectrumBands::forRate(rate).bands[4];
    // The peak and its two quarters make 1.5 peaks, averaged over the 22 bins of the band: 174763
    // × 1.5 / 22 is about 40.8 dB.
    const double expectedDb = 10 * std::log10(peak * 1.5 / band.size());
    EXPECT_NEAR(rangeDb(power.data(), band), expectedDb, 0.01);
    EXPECT_NEAR(levelDb(x.data(), kAnalysisFrame), 20 * std::log10(amplitude / std::sqrt(2.0)), 0.01);
    EXPECT_NEAR(levelDb(std::vector<float>(kAnalysisFrame).data(), kAnalysisFrame), -140, 0.01);
}

// Every bin of a frame of noise and tones against the transform worked out directly in double precision.
TEST(SpectrumBands, PowerIsTheWindowedTransformAtEveryBin) {
    std::uint32_t seed = 11;
    std::vector<float> x(kAnalysisFrame);
    for (int n = 0; n < kAnalysisFrame; ++n) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.2;
        x[n] = static_cast<float>(noise + 0.5 * std::sin(0.3 * n) + 0.1 * std::cos(2.9 * n + 1));
    }
    FrameSpectrum spectrum;
    std::vector<float> power(kAnalysisBins);
    spectrum.compute(x.data(), power.data());

    const auto& w = analysisWindow();
    std::vector<double> exact(kAnalysisBins);
    double greatest = 0;
    for (int k = 0; k < kAnalysisBins; ++k) {
        double re = 0, im = 0;
        for (int n = 0; n < kAnalysisFrame; ++n) {
            // k × n is reduced modulo the frame length in integers first, so the angle stays below
            // one turn and the reference keeps its precision at high bins.
            const double angle =
                2 * std::numbers::pi * ((static_cast<long>(k) * n) % kAnalysisFrame) / kAnalysisFrame;
            re += double(w[n]) * x[n] * std::cos(angle);
            im -= double(w[n]) * x[n] * std::sin(angle);
        }
        exact[k] = 4 * (re * re + im * im);
        greatest = std::max(greatest, exact[k]);
    }
    // The second term allows for bins that are nearly empty: float rounding from the strongest
    // tone reaches them, and a tolerance relative to their own tiny value would be too strict.
    for (int k = 0; k < kAnalysisBins; ++k)
        EXPECT_NEAR(power[k], exact[k], 1e-4 * exact[k] + 1e-6 * greatest) << "bin " << k;
}

// The song analysis's levels, worked out a run of frames at a time, against one frame at a time.
TEST(SpectrumBands, LevelsOfManyFramesAreEachFramesLevel) {
    std::uint32_t seed = 3;
    std::vector<float> x(40000);
    for (std::size_t n = 0; n < x.size(); ++n) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        // Loud, then silent, then quiet: a sum over a loud stretch must not spill into a silent frame.
        x[n] = n < 12000 ? noise : n < 26000 ? 0.0f : 1e-4f * noise;
    }
    std::vector<double> scratch;
    for (int hop : {441, 480, 221, 512, 80, 1, 960, 2100}) {
        SCOPED_TRACE(hop);
        const int frames = std::min(static_cast<int>((x.size() - kAnalysisFrame) / hop) + 1, 300);
        std::vector<float> rms(static_cast<std::size_t>(frames) * 2, -1.0f);
        // Every second frame from the first: the rest must be left alone.
        const int from = hop == 1 ? 25000 : 0;
        frameRms(x.data() + from, frames, hop, scratch, rms.data(), 2);
        for (int i = 0; i < frames; ++i) {
            const float* frame = x.data() + from + static_cast<std::ptrdiff_t>(i) * hop;
            const float db = 20 * std::log10(rms[2 * i] + 1e-7f);
            ASSERT_NEAR(db, levelDb(frame, kAnalysisFrame), 1e-4) << "frame " << i;
            ASSERT_EQ(rms[2 * i + 1], -1.0f);
        }
    }
}

TEST(SpectrumBands, BandMeansAreTheRangeLevels) {
    // 37 and 101 have no common factor, so the exponents jump about between -6 and 4 from bin to
    // bin, and a mean taken over the wrong bins tends to show.
    std::vector<float> power(kAnalysisBins);
    for (int k = 0; k < kAnalysisBins; ++k)
        power[k] = std::pow(10.0f, static_cast<float>((k * 37) % 101) / 10 - 6);
    for (double rate : {44100.0, 48000.0, 22050.0, 96000.0, 8000.0, 192000.0}) {
        SCOPED_TRACE(rate);
        const SpectrumBands bands = SpectrumBands::forRate(rate);
        std::array<float, 11> means{};
        BandMeans(bands).measure(power.data(), means.data());
        tenLog10(means.data(), 11);  // no zero among these powers
        const BinRange ranges[11] = {bands.bands[0], bands.bands[1], bands.bands[2], bands.bands[3],
                                     bands.bands[4], bands.bands[5], bands.bands[6], bands.bands[7],
                                     bands.low,      bands.mid,      bands.high};
        for (int r = 0; r < 11; ++r) EXPECT_NEAR(means[r], rangeDb(power.data(), ranges[r]), 1e-4) << r;
    }
}

TEST(SpectrumBands, TenLog10FollowsTheLogarithm) {
    std::vector<float> values;
    for (float v = 1.2e-38f; v < 1e30f; v *= 1.37f) values.push_back(v);
    for (float v : {1e-12f, 1e-7f, 1.0f, 0.70710677f, 1.4142135f, 2.0f}) values.push_back(v);
    std::vector<float> db = values;
    tenLog10(db.data(), static_cast<int>(db.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double exact = 10 * std::log10(double(values[i]));
        // Relative for large results, but between -10 and 10 dB a fixed 4e-6, because at 1.0 the
        // exact result is 0.
        EXPECT_NEAR(db[i], exact, 4e-7 * std::max(std::abs(exact), 10.0)) << values[i];
    }
}

TEST(SpectrumBands, FluxCountsOnlyIncreases) {
    std::vector<float> a(kAnalysisBins, 0.0f), prev(kAnalysisBins, 1.0f);
    a[2] = 3.0f;   // +2 in the low range [1, 11)
    a[50] = 1.5f;  // +0.5 outside it; every other bin falls by 1 and counts nothing
    Flux f = spectralFlux(a.data(), prev.data(), BinRange{1, 11});
    EXPECT_FLOAT_EQ(f.all, 2.5f);
    EXPECT_FLOAT_EQ(f.low, 2.0f);
    EXPECT_EQ(prev, a);

    std::vector<float> power(kAnalysisBins, 1.0f), logMag(kAnalysisBins);
    logMagnitude(power.data(), logMag.data());
    EXPECT_FLOAT_EQ(logMag[7], std::log(101.0f));
}

// Over the whole span of powers a frame can hold, from silence to beyond full scale.
TEST(SpectrumBands, LogMagnitudeFollowsTheLogarithm) {
    std::vector<float> power(kAnalysisBins), logMag(kAnalysisBins);
    // Bin 0 is a true zero, where the result must be log(1) = 0; the others go from just above
    // 1e-16 to almost 1e14.
    for (int k = 0; k < kAnalysisBins; ++k)
        power[k] = k == 0 ? 0.0f : std::pow(10.0f, -16.0f + 30.0f * k / kAnalysisBins);
    logMagnitude(power.data(), logMag.data());
    for (int k = 0; k < kAnalysisBins; ++k) {
        const double exact = std::log1p(100.0 * std::sqrt(double(power[k])));
        EXPECT_NEAR(logMag[k], exact, 4e-7 * std::max(exact, 1.0)) << power[k];
    }
}

// The flux of two frames of noise over low ranges of every length and place, against sums in double.
TEST(SpectrumBands, FluxIsTheSumOfEveryRise) {
    std::uint32_t seed = 7;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 1677721.6f;  // 0…10
    };
    std::vector<float> current(kAnalysisBins), previous(kAnalysisBins);
    for (int k = 0; k < kAnalysisBins; ++k) {
        current[k] = next();
        previous[k] = next();
    }
    auto exactRises = [&](int lo, int hi) {
        double sum = 0;
        for (int k = std::clamp(lo, 0, kAnalysisBins); k < std::clamp(hi, 0, kAnalysisBins); ++k)
            sum += std::max(double(current[k]) - previous[k], 0.0);
        return sum;
    };
    const double all = exactRises(0, kAnalysisBins);
    // The list includes an empty range and two that reach outside the bins, one past the top and
    // one below zero. The reference clamps them, and the functions must come to the same sums.
    for (BinRange low : {BinRange{1, 12}, BinRange{2, 23}, BinRange{0, 8}, BinRange{3, 4}, BinRange{5, 5},
                         BinRange{1000, 1100}, BinRange{-3, 9}}) {
        SCOPED_TRACE(testing::Message() << low.lo << "…" << low.hi);
        const Flux between = fluxBetween(current.data(), previous.data(), low);
        EXPECT_NEAR(between.all, all, 1e-5 * all);
        EXPECT_NEAR(between.low, exactRises(low.lo, low.hi), 1e-5 * std::max(all / 100, 1.0));
        // spectralFlux() overwrites its previous frame, so it works on a copy; the next range
        // needs previous unchanged, which fluxBetween() must respect as well.
        std::vector<float> replaced = previous;
        const Flux flux = spectralFlux(current.data(), replaced.data(), low);
        EXPECT_EQ(flux.all, between.all);
        EXPECT_EQ(flux.low, between.low);
        EXPECT_EQ(replaced, current);
    }
}

}  // namespace
}  // namespace tessaron
