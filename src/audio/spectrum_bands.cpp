#include "audio/spectrum_bands.h"

#include <fftw3.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <vector>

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
// Loops that treat each value alone are also built for AVX-512, sixteen values at a time (the sums keep
// their lanes, where wider vectors only add shuffling).
#if defined(__SANITIZE_THREAD__)
#define TESSARON_CLONES
#define TESSARON_WIDE_CLONES
#else
#define TESSARON_CLONES __attribute__((target_clones("avx2", "default")))
#define TESSARON_WIDE_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#endif

// The sums below run four doubles at a time where the processor has AVX2: the four partial sums are the
// vector's lanes, so the values are the same on every processor.
TESSARON_CLONES double sumOfSquares(const float* values, int count) { return sumOf<true>(values, count); }

TESSARON_CLONES double sumOfValues(const float* values, int count) { return sumOf<false>(values, count); }

// The windowed frame, eight or sixteen values at a time where the processor has AVX2 or AVX-512; each value
// is computed alone, so the same on every processor.
TESSARON_WIDE_CLONES void windowFrame(const float* __restrict samples, const float* __restrict window,
                                      float* __restrict out) {
    for (int n = 0; n < kAnalysisFrame; ++n) out[n] = samples[n] * window[n];
}

// The power of the 2048-point spectrum from the 1024-point complex transform Z of the frame's even and
// odd samples (z_n = x_2n + i x_2n+1): with E_k = Z_k + conj Z_1024−k and O_k = (Z_k − conj Z_1024−k) / i,
// 2 X_k = E_k + W^k O_k, W = e^(−2πi/2048), and the analysis's power 4 |X_k|² is |2 X_k|². `twiddle`
// holds cos and −sin of 2πk/2048, interleaved. The plain version is the reference; the AVX2 version does
// the very same operations on eight bins at once.
void powerFromHalfPlain(const float* __restrict z, const float* __restrict twiddle, float* __restrict power,
                        int from, int to) {
    constexpr int m = kAnalysisBins;
    for (int k = from; k < to; ++k) {
        const float ar = z[2 * k], ai = z[2 * k + 1], br = z[2 * (m - k)], bi = z[2 * (m - k) + 1];
        const float er = ar + br, ei = ai - bi, odr = ai + bi, odi = br - ar;
        const float c = twiddle[2 * k], s = twiddle[2 * k + 1];
        const float xr = er + (c * odr - s * odi), xi = ei + (c * odi + s * odr);
        power[k] = xr * xr + xi * xi;
    }
}

#if defined(__x86_64__)
// Four complex values from `at` on, last first.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 reversedPairs(const float* at) {
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(_mm256_loadu_ps(at)), 0x1b));
}

// The middle two of four pairs of lanes swapped.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 middlePairsSwapped(__m256 v) {
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), 0xd8));
}

[[gnu::target("avx2")]] void powerFromHalfAvx2(const float* __restrict z, const float* __restrict twiddle,
                                               float* __restrict power) {
    constexpr int m = kAnalysisBins;
    // Bins k…k+7 against Z_1024−k…Z_1017−k, loaded forwards and reversed by whole complex values. The
    // lanes are worked on in the order k, k+1, k+4, k+5, k+2, k+3, k+6, k+7 (what the unpacking gives),
    // and put back in order before the store.
    int k = 1;
    for (; k + 8 <= m; k += 8) {
        const __m256 a0 = _mm256_loadu_ps(z + 2 * k), a1 = _mm256_loadu_ps(z + 2 * k + 8);
        const __m256 b0 = reversedPairs(z + 2 * (m - k - 3)), b1 = reversedPairs(z + 2 * (m - k - 7));
        const __m256 ar = _mm256_shuffle_ps(a0, a1, 0x88), ai = _mm256_shuffle_ps(a0, a1, 0xdd);
        const __m256 br = _mm256_shuffle_ps(b0, b1, 0x88), bi = _mm256_shuffle_ps(b0, b1, 0xdd);
        const __m256 t0 = _mm256_loadu_ps(twiddle + 2 * k), t1 = _mm256_loadu_ps(twiddle + 2 * k + 8);
        const __m256 c = _mm256_shuffle_ps(t0, t1, 0x88), s = _mm256_shuffle_ps(t0, t1, 0xdd);
        const __m256 er = _mm256_add_ps(ar, br), ei = _mm256_sub_ps(ai, bi);
        const __m256 odr = _mm256_add_ps(ai, bi), odi = _mm256_sub_ps(br, ar);
        const __m256 xr = _mm256_add_ps(er, _mm256_sub_ps(_mm256_mul_ps(c, odr), _mm256_mul_ps(s, odi)));
        const __m256 xi = _mm256_add_ps(ei, _mm256_add_ps(_mm256_mul_ps(c, odi), _mm256_mul_ps(s, odr)));
        const __m256 p = _mm256_add_ps(_mm256_mul_ps(xr, xr), _mm256_mul_ps(xi, xi));
        _mm256_storeu_ps(power + k, middlePairsSwapped(p));
    }
    powerFromHalfPlain(z, twiddle, power, k, m);
}
#endif

void powerFromHalf(const float* z, const float* twiddle, float* power) {
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        powerFromHalfAvx2(z, twiddle, power);
    } else {
        powerFromHalfPlain(z, twiddle, power, 1, kAnalysisBins);
    }
#else
    powerFromHalfPlain(z, twiddle, power, 1, kAnalysisBins);
#endif
    // X_0 = Re Z_0 + Im Z_0; the Nyquist term (k = 1024) is dropped.
    const float dc = 2.0f * (z[0] + z[1]);
    power[0] = dc * dc;
}

// cos and −sin of 2πk/2048 for k = 0…1023, interleaved.
const std::array<float, 2 * kAnalysisBins>& halfTwiddles() {
    static const std::array<float, 2 * kAnalysisBins> table = [] {
        std::array<float, 2 * kAnalysisBins> t{};
        for (int k = 0; k < kAnalysisBins; ++k) {
            const double angle = 2.0 * std::numbers::pi * k / kAnalysisFrame;
            t[2 * k] = static_cast<float>(std::cos(angle));
            t[2 * k + 1] = static_cast<float>(-std::sin(angle));
        }
        return t;
    }();
    return table;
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
    // The real 2048-point transform is done as a complex 1024-point one over the frame's sample pairs,
    // then unfolded here: FFTW's own real transform spends half its time in that last step.
    m_in = fftwf_alloc_real(kAnalysisFrame);
    m_out = reinterpret_cast<float*>(fftwf_alloc_complex(kAnalysisBins));
    m_plan = fftwf_plan_dft_1d(kAnalysisBins, reinterpret_cast<fftwf_complex*>(m_in),
                               reinterpret_cast<fftwf_complex*>(m_out), FFTW_FORWARD, FFTW_ESTIMATE);
    // Without a plan nothing can be measured; the rest of the program relies on creation succeeding.
    assert(m_in && m_out && m_plan && "FFTW could not make the 1024-point plan");
    halfTwiddles();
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
    powerFromHalf(m_out, halfTwiddles().data(), power);
}

namespace {

// ln(y) for finite y > 0 of at least the smallest normal float, within a few units in the last place.
// Written without branches or library calls so that loops over many values are vectorised: the logarithm
// of every bin of every frame was the analysis's largest single cost. y = m × 2^e with m in [√½, √2), and
// ln m from the series 2 atanh(s), s = (m − 1) / (m + 1), |s| ≤ 0.172.
inline float lnOf(float y) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(y), mantissa = bits & 0x007fffffu;
    const std::uint32_t high = mantissa > 0x003504f3u ? 1u : 0u;  // m ≥ √2: halve it
    const auto e = static_cast<float>(static_cast<std::int32_t>((bits >> 23) + high) - 127);
    const float m = std::bit_cast<float>(mantissa | (0x3f800000u - (high << 23)));
    const float s = (m - 1.0f) / (m + 1.0f), s2 = s * s;
    const float series = s * (2.0f + s2 * (2.0f / 3 + s2 * (2.0f / 5 + s2 * (2.0f / 7 + s2 * (2.0f / 9)))));
    return e * 0.693147181f + series;
}

}  // namespace

// Sixteen bins at a time with AVX-512, eight with AVX2, four elsewhere; the same operations in the same
// order every way (this file is built without contraction into fused multiply-adds), so the same values.
TESSARON_WIDE_CLONES void logMagnitude(const float* __restrict power, float* __restrict logMag) {
    for (int k = 0; k < kAnalysisBins; ++k) logMag[k] = lnOf(1.0f + 100.0f * std::sqrt(power[k]));
}

TESSARON_WIDE_CLONES void tenLog10(float* values, int count) {
    constexpr float kTenOverLn10 = 4.34294482f;  // 10 / ln 10
    for (int i = 0; i < count; ++i) values[i] = kTenOverLn10 * lnOf(values[i]);
}

void frameRms(const float* samples, int frames, int hop, std::vector<double>& scratch, float* out,
              int stride) {
    if (frames < 1 || hop < 1) return;
    // A frame is `whole` stretches of `hop` samples from its start on, then the first `part` samples of the
    // next stretch. Each stretch is summed once, in its first `part` samples and the rest.
    const int whole = kAnalysisFrame / hop, part = kAnalysisFrame - whole * hop;
    const int stretches = frames + whole;
    scratch.resize(2 * static_cast<std::size_t>(stretches));
    double* heads = scratch.data();
    double* rests = heads + stretches;
    for (int b = 0; b < stretches; ++b) {
        const float* at = samples + static_cast<std::ptrdiff_t>(b) * hop;
        heads[b] = sumOfSquares(at, part);
        // The last stretch is only ever needed in part, and may not be there in whole.
        rests[b] = whole > 0 && b + 1 < stretches ? sumOfSquares(at + part, hop - part) : 0.0;
    }
    for (int i = 0; i < frames; ++i) {
        double sum = heads[i + whole];
        for (int j = 0; j < whole; ++j) sum += heads[i + j] + rests[i + j];
        out[static_cast<std::ptrdiff_t>(i) * stride] =
            static_cast<float>(std::sqrt(sum * (1.0 / kAnalysisFrame)));
    }
}

namespace {

// The sum of each piece of the power spectrum, in eight interleaved partial sums of floats that the compiler
// keeps in one vector (the same on every processor); a piece holds at most a few hundred bins, so the
// sums keep about six digits, far finer than the levels need.
TESSARON_CLONES void sumsOfPieces(const float* __restrict power, const BinRange* pieces, std::size_t count,
                                  double* __restrict out) {
    for (std::size_t p = 0; p < count; ++p) {
        float lanes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        int k = pieces[p].lo;
        const int hi = pieces[p].hi;
        for (; k + 8 <= hi; k += 8) {
            for (int l = 0; l < 8; ++l) lanes[l] += power[k + l];
        }
        float sum =
            ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
        for (; k < hi; ++k) sum += power[k];
        out[p] = sum;
    }
}

}  // namespace

BandMeans::BandMeans(const SpectrumBands& bands) {
    m_ranges = {bands.bands[0], bands.bands[1], bands.bands[2], bands.bands[3],
                bands.bands[4], bands.bands[5], bands.bands[6], bands.bands[7],
                bands.low,      bands.mid,      bands.high};
    std::vector<int> edges;
    for (const BinRange& r : m_ranges) {
        edges.push_back(std::clamp(r.lo, 0, kAnalysisBins));
        edges.push_back(std::clamp(r.hi, 0, kAnalysisBins));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    for (std::size_t e = 0; e + 1 < edges.size(); ++e) m_pieces.push_back({edges[e], edges[e + 1]});
    for (std::size_t r = 0; r < m_ranges.size(); ++r) {
        const int lo = std::clamp(m_ranges[r].lo, 0, kAnalysisBins),
                  hi = std::clamp(m_ranges[r].hi, lo, kAnalysisBins);
        int first = 0;
        while (first < static_cast<int>(m_pieces.size()) && m_pieces[first].lo < lo) ++first;
        int last = first;
        while (last < static_cast<int>(m_pieces.size()) && m_pieces[last].hi <= hi) ++last;
        m_spans[r] = {first, last};
    }
}

void BandMeans::measure(const float* power, float* out) const {
    std::array<double, 22> sums{};  // at most 21 pieces between the 22 edges of 11 ranges
    sumsOfPieces(power, m_pieces.data(), m_pieces.size(), sums.data());
    for (std::size_t r = 0; r < m_ranges.size(); ++r) {
        double sum = 0;
        for (int p = m_spans[r].first; p < m_spans[r].second; ++p) sum += sums[static_cast<std::size_t>(p)];
        out[r] = m_ranges[r].size() > 0 ? static_cast<float>(sum / m_ranges[r].size()) : 0.0f;
    }
}

namespace {

// Σ max(a[k] − b[k], 0) over [lo, hi) in eight interleaved partial sums, which the compiler keeps in one
// vector; the same on every processor.
[[gnu::always_inline]] inline float risesOver(const float* __restrict a, const float* __restrict b, int lo,
                                              int hi) {
    float lanes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int k = lo;
    for (; k + 8 <= hi; k += 8) {
        for (int l = 0; l < 8; ++l) lanes[l] += std::max(a[k + l] - b[k + l], 0.0f);
    }
    float sum =
        ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
    for (; k < hi; ++k) sum += std::max(a[k] - b[k], 0.0f);
    return sum;
}

}  // namespace

TESSARON_CLONES Flux fluxBetween(const float* logMag, const float* prevLog, BinRange lowRange) {
    const int lo = std::clamp(lowRange.lo, 0, kAnalysisBins), hi = std::clamp(lowRange.hi, lo, kAnalysisBins);
    return {risesOver(logMag, prevLog, 0, kAnalysisBins), risesOver(logMag, prevLog, lo, hi)};
}

Flux spectralFlux(const float* logMag, float* prevLog, BinRange lowRange) {
    const Flux flux = fluxBetween(logMag, prevLog, lowRange);
    std::copy(logMag, logMag + kAnalysisBins, prevLog);
    return flux;
}

}  // namespace tessaron
