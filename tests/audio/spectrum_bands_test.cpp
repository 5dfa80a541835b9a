#include "audio/spectrum_bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace tessaron {
namespace {

struct RateCase {
    double rate;
    int hop;
    std::array<BinRange, 8> bands;
    BinRange low, mid, high;
};

TEST(SpectrumBands, HopAndBinsPerSampleRate) {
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
    EXPECT_EQ(binIndex(0, 48000), 1);
    EXPECT_EQ(binIndex(30000, 48000), 1023);
}

TEST(SpectrumBands, WindowIsNormalisedHann) {
    const auto& w = analysisWindow();
    EXPECT_FLOAT_EQ(w[0], 0.0f);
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
    const double expectedDb = 10 * std::log10(peak * 1.5 / band.size());
    EXPECT_NEAR(rangeDb(power.data(), band), expectedDb, 0.01);
    EXPECT_NEAR(levelDb(x.data(), kAnalysisFrame), 20 * std::log10(amplitude / std::sqrt(2.0)), 0.01);
    EXPECT_NEAR(levelDb(std::vector<float>(kAnalysisFrame).data(), kAnalysisFrame), -140, 0.01);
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
    for (int k = 0; k < kAnalysisBins; ++k)
        power[k] = k == 0 ? 0.0f : std::pow(10.0f, -16.0f + 30.0f * k / kAnalysisBins);
    logMagnitude(power.data(), logMag.data());
    for (int k = 0; k < kAnalysisBins; ++k) {
        const double exact = std::log1p(100.0 * std::sqrt(double(power[k])));
        EXPECT_NEAR(logMag[k], exact, 4e-7 * std::max(exact, 1.0)) << power[k];
    }
}

// Many frames at once give the very values of one pair at a time, whatever the number of frames.
TEST(SpectrumBands, FluxOfManyFramesIsTheFluxOfEachPair) {
    std::uint32_t seed = 7;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 1677721.6f;  // 0…10
    };
    for (int rows : {1, 2, 4, 5, 8, 11}) {
        SCOPED_TRACE(rows);
        std::vector<float> logMags(static_cast<std::size_t>(rows) * kAnalysisBins);
        for (float& v : logMags) v = next();
        std::vector<Flux> fluxes(static_cast<std::size_t>(rows));
        spectralFluxes(logMags.data(), rows, BinRange{1, 12}, fluxes.data());
        for (int r = 1; r < rows; ++r) {
            std::vector<float> previous(logMags.begin() + (r - 1) * kAnalysisBins,
                                        logMags.begin() + r * kAnalysisBins);
            const Flux one =
                spectralFlux(logMags.data() + r * kAnalysisBins, previous.data(), BinRange{1, 12});
            EXPECT_EQ(fluxes[r - 1].all, one.all) << r;
            EXPECT_EQ(fluxes[r - 1].low, one.low) << r;
        }
    }
}

}  // namespace
}  // namespace tessaron
