#include "audio/spectrum_bands.h"

#include <fftw3.h>

#include <algorithm>
#include <cassert>
#include <cmath>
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

float levelDb(const float* samples, int count) {
    double squares = 0;
    for (int i = 0; i < count; ++i) squares += double(samples[i]) * samples[i];
    float rms = count > 0 ? static_cast<float>(std::sqrt(squares / count)) : 0.0f;
    return 20.0f * std::log10(rms + 1e-7f);
}

float rangeDb(const float* power, BinRange range) {
    double sum = 0;
    for (int k = range.lo; k < range.hi; ++k) sum += power[k];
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
    const auto& window = analysisWindow();
    for (int n = 0; n < kAnalysisFrame; ++n) m_in[n] = samples[n] * window[n];
    fftwf_execute(m_plan);
    // FFTW gives X_k itself; the analysis scale is 2 X_k per component, so the power is 4 |X_k|². The
    // Nyquist term (k = 1024) is dropped and the DC term has no imaginary part.
    power[0] = 4.0f * m_out[0] * m_out[0];
    for (int k = 1; k < kAnalysisBins; ++k) {
        float re = m_out[2 * k], im = m_out[2 * k + 1];
        power[k] = 4.0f * (re * re + im * im);
    }
}

void logMagnitude(const float* power, float* logMag) {
    for (int k = 0; k < kAnalysisBins; ++k) logMag[k] = std::log1p(100.0f * std::sqrt(power[k]));
}

Flux spectralFlux(const float* logMag, float* prevLog, BinRange lowRange) {
    Flux flux;
    for (int k = 0; k < kAnalysisBins; ++k) {
        float d = std::max(logMag[k] - prevLog[k], 0.0f);
        flux.all += d;
        if (k >= lowRange.lo && k < lowRange.hi) flux.low += d;
        prevLog[k] = logMag[k];
    }
    return flux;
}

}  // namespace tessaron
