#include "audio/spectrum_bands.h"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <numbers>

namespace tessaron {
namespace {

// FFTW's planner and plan destruction are not thread-safe; every plan of the program goes through here.
std::mutex& planMutex() {
    static std::mutex mutex;
    return mutex;
}

int binIndexForWidth(double hz, double width) {
    long bin = std::lround(hz / width);
    return static_cast<int>(std::clamp(bin, 1L, static_cast<long>(kAnalysisBins - 1)));
}

BinRange rangeBetween(int lo, int hi) { return {lo, std::max(lo + 1, hi)}; }

}  // namespace

int binIndex(double hz, double sampleRate) {
    return binIndexForWidth(hz, sampleRate * (1.0 / kAnalysisFrame));
}

int analysisHop(double sampleRate) { return static_cast<int>(std::max(std::lround(sampleRate / 100.0), 1L)); }

SpectrumBands SpectrumBands::forRate(double sampleRate) {
    const double width = sampleRate * (1.0 / kAnalysisFrame);
    SpectrumBands out;
    for (size_t i = 0; i < out.bands.size(); ++i) {
        int lo = binIndexForWidth(kBandEdges[i], width);
        long hi = std::lround(kBandEdges[i + 1] / width);
        out.bands[i] = rangeBetween(lo, static_cast<int>(std::min(hi, static_cast<long>(kAnalysisBins - 1))));
    }
    auto bin = [&](double hz) { return binIndexForWidth(hz, width); };
    out.low = rangeBetween(bin(25), bin(250));
    out.mid = rangeBetween(bin(250), bin(2000));
    out.high = rangeBetween(bin(2000), bin(std::min(sampleRate * 0.5 - 1, 16000.0)));
    return out;
}

const std::array<float, kAnalysisFrame>& analysisWindow() {
    static const std::array<float, kAnalysisFrame> window = [] {
        std::array<float, kAnalysisFrame> w{};
        for (int n = 0; n < kAnalysisFrame; ++n) {
            w[n] = static_cast<float>(0.8165 * (1.0 - std::cos(2.0 * std::numbers::pi * n / kAnalysisFrame)));
        }
        return w;
    }();
    return window;
}

namespace {

// Σ x² (or Σ x) in double, over four interleaved partial sums that the compiler can keep in one vector.
template <bool kSquare>
[[gnu::always_inline]] inline double sumOf(const float* values, int count) {
    double lanes[4] = {0, 0, 0, 0};
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        for (int l = 0; l < 4; ++l) {
            const double v = values[i + l];
            lanes[l] += kSquare ? v * v : v;
        }
    }
    double sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    for (; i < count; ++i) sum += kSquare ? double(values[i]) * values[i] : double(values[i]);
    return sum;
}

// A function built twice, for AVX2 and for any x86-64, the loader picking one at start. ThreadSanitizer
// would instrument the picking function, which runs before the sanitizer is up: its builds take the
// plain version only.
#if defined(__SANITIZE_THREAD__)
#define TESSARON_CLONES
#else
#define TESSARON_CLONES __attribute__((target_clones("avx2", "default")))
#endif

// The sums below run four doubles at a time where the processor has AVX2: the four partial sums are the
// vector's lanes, so the values are the same on every processor.
TESSARON_CLONES double sumOfSquares(const float* values, int count) { return sumOf<true>(values, count); }

TESSARON_CLONES double sumOfValues(const float* values, int count) { return sumOf<false>(values, count); }

// The windowed frame and the power of its spectrum, eight values at a time where the processor has AVX2;
// each value is computed alone, so the same on every processor.
TESSARON_CLONES void windowFrame(const float* __restrict samples, const float* __restrict window,
                                 float* __restrict out) {
    for (int n = 0; n < kAnalysisFrame; ++n) out[n] = samples[n] * window[n];
}

TESSARON_CLONES void powerOf(const float* __restrict spectrum, float* __restrict power) {
    // FFTW gives X_k itself; the analysis scale is 2 X_k per component, so the power is 4 |X_k|². The
    // Nyquist term (k = 1024) is dropped and the DC term has no imaginary part. The loop runs over whole
    // vectors and the DC term is set after it.
    for (int k = 0; k < kAnalysisBins; ++k) {
        const float re = spectrum[2 * k], im = spectrum[2 * k + 1];
        power[k] = 4.0f * (re * re + im * im);
    }
    power[0] = 4.0f * spectrum[0] * spectrum[0];
}

}  // namespace

float levelDb(const float* samples, int count) {
    const double squares = sumOfSquares(samples, count);
    float rms = count > 0 ? static_cast<float>(std::sqrt(squares / count)) : 0.0f;
    return 20.0f * std::log10(rms + 1e-7f);
}

float rangeDb(const float* power, BinRange range) {
    const double sum = range.size() > 0 ? sumOfValues(power + range.lo, range.size()) : 0.0;
    float mean = range.size() > 0 ? static_cast<float>(sum / range.size()) : 0.0f;
    return 10.0f * std::log10(mean + 1e-12f);
}

FrameSpectrum::FrameSpectrum() {
    std::lock_guard lock(planMutex());
    m_in = fftwf_alloc_real(kAnalysisFrame);
    m_out = reinterpret_cast<float*>(fftwf_alloc_complex(kAnalysisFrame / 2 + 1));
    m_plan =
        fftwf_plan_dft_r2c_1d(kAnalysisFrame, m_in, reinterpret_cast<fftwf_complex*>(m_out), FFTW_ESTIMATE);
    // Without a plan nothing can be measured; the rest of the program relies on creation succeeding.
    assert(m_in && m_out && m_plan && "FFTW could not make the 2048-point plan");
}

FrameSpectrum::~FrameSpectrum() {
    std::lock_guard lock(planMutex());
    if (m_plan) fftwf_destroy_plan(m_plan);
    fftwf_free(m_out);
    fftwf_free(m_in);
}

void FrameSpectrum::compute(const float* samples, float* power) {
    windowFrame(samples, analysisWindow().data(), m_in);
    fftwf_execute(m_plan);
    powerOf(m_out, power);
}

namespace {

// ln(y) for finite y ≥ 1, within about one unit in the last place of log1pf over the magnitudes a frame
// holds. Written without branches or library calls so that the loop over a frame's bins is vectorised:
// the logarithm of every bin of every frame was the analysis's largest single cost. y = m × 2^e with m in
// [√½, √2), and ln m from the series 2 atanh(s), s = (m − 1) / (m + 1), |s| ≤ 0.172.
inline float lnAtLeastOne(float y) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(y), mantissa = bits & 0x007fffffu;
    const std::uint32_t high = mantissa > 0x003504f3u ? 1u : 0u;  // m ≥ √2: halve it
    const auto e = static_cast<float>(static_cast<std::int32_t>((bits >> 23) + high) - 127);
    const float m = std::bit_cast<float>(mantissa | (0x3f800000u - (high << 23)));
    const float s = (m - 1.0f) / (m + 1.0f), s2 = s * s;
    const float series = s * (2.0f + s2 * (2.0f / 3 + s2 * (2.0f / 5 + s2 * (2.0f / 7 + s2 * (2.0f / 9)))));
    return e * 0.693147181f + series;
}

}  // namespace

// Eight bins at a time where the processor has AVX2, four elsewhere; the same operations in the same order
// either way (this file is built without contraction into fused multiply-adds), so the same values.
TESSARON_CLONES void logMagnitude(const float* __restrict power, float* __restrict logMag) {
    for (int k = 0; k < kAnalysisBins; ++k) logMag[k] = lnAtLeastOne(1.0f + 100.0f * std::sqrt(power[k]));
}

Flux spectralFlux(const float* __restrict logMag, float* __restrict prevLog, BinRange lowRange) {
    Flux flux;
    const int lo = std::clamp(lowRange.lo, 0, kAnalysisBins), hi = std::clamp(lowRange.hi, lo, kAnalysisBins);
    for (int k = lo; k < hi; ++k) flux.low += std::max(logMag[k] - prevLog[k], 0.0f);
    for (int k = 0; k < kAnalysisBins; ++k) {
        flux.all += std::max(logMag[k] - prevLog[k], 0.0f);
        prevLog[k] = logMag[k];
    }
    return flux;
}

void spectralFluxes(const float* logMags, int rows, BinRange lowRange, Flux* out) {
    const int lo = std::clamp(lowRange.lo, 0, kAnalysisBins), hi = std::clamp(lowRange.hi, lo, kAnalysisBins);
    auto row = [&](int r) { return logMags + static_cast<std::ptrdiff_t>(r) * kAnalysisBins; };
    int r = 1;
    // Four rows at once: four running sums that do not wait on each other, each added up in bin order
    // exactly as spectralFlux does.
    for (; r + 4 <= rows; r += 4) {
        const float* a[5] = {row(r - 1), row(r), row(r + 1), row(r + 2), row(r + 3)};
        float low[4] = {0, 0, 0, 0}, all[4] = {0, 0, 0, 0};
        for (int k = lo; k < hi; ++k) {
            for (int j = 0; j < 4; ++j) low[j] += std::max(a[j + 1][k] - a[j][k], 0.0f);
        }
        for (int k = 0; k < kAnalysisBins; ++k) {
            for (int j = 0; j < 4; ++j) all[j] += std::max(a[j + 1][k] - a[j][k], 0.0f);
        }
        for (int j = 0; j < 4; ++j) out[r - 1 + j] = {all[j], low[j]};
    }
    for (; r < rows; ++r) {
        const float *previous = row(r - 1), *current = row(r);
        Flux flux;
        for (int k = lo; k < hi; ++k) flux.low += std::max(current[k] - previous[k], 0.0f);
        for (int k = 0; k < kAnalysisBins; ++k) flux.all += std::max(current[k] - previous[k], 0.0f);
        out[r - 1] = flux;
    }
}

}  // namespace tessaron
