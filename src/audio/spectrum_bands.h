// The frame analysis shared by the live analyser and the song analysis: 2048-sample frames at a hop of
// a hundredth of a second, the normalised Hann window, the power spectrum of one frame, the eight bands
// with low, mid and high, and the spectral flux between frames. Both analysers use these so that a song
// and live sound drive the stage alike.
#pragma once

#include <array>
#include <utility>
#include <vector>

struct fftwf_plan_s;

namespace tessaron {

inline constexpr int kAnalysisFrame = 2048;  // samples per analysed frame
inline constexpr int kAnalysisBins = 1024;   // power bins per frame (the Nyquist term is dropped)

// Band edges in Hz; band i lies between edges i and i + 1.
inline constexpr std::array<double, 9> kBandEdges{25, 60, 125, 250, 500, 1000, 2000, 4500, 16000};

// A half-open range of bins [lo, hi).
struct BinRange {
    int lo = 0;
    int hi = 0;
    int size() const { return hi - lo; }
    bool operator==(const BinRange&) const = default;
};

// The bin nearest to hz at this sample rate (bin width sampleRate / 2048), limited to 1…1023.
int binIndex(double hz, double sampleRate);

// Samples from one frame's start to the next: max(round(sampleRate / 100), 1), halves away from zero.
int analysisHop(double sampleRate);

// The bins of the eight bands and of low (25–250 Hz), mid (250–2000 Hz) and high (2000 Hz to the lower
// of 16 kHz and the Nyquist limit less 1 Hz). Every range holds at least one bin; ranges may overlap at
// high sample rates.
struct SpectrumBands {
    std::array<BinRange, 8> bands;
    BinRange low;
    BinRange mid;
    BinRange high;

    static SpectrumBands forRate(double sampleRate);
};

// The normalised Hann window: w[n] = 0.8165 × (1 − cos(2πn / 2048)), a mean square of about 1. Made once;
// any thread.
const std::array<float, kAnalysisFrame>& analysisWindow();

// Level of a frame in dB: 20 × log10(rms + 1e-7).
float levelDb(const float* samples, int count);

// 10 × log10(mean of power over the range + 1e-12).
float rangeDb(const float* power, BinRange range);

// The root mean square of each of `frames` frames of kAnalysisFrame samples that start `hop` samples apart,
// the first at samples[0]: out[i × stride] for the frame at samples + i × hop, the rms inside levelDb up to
// rounding. Each stretch of samples between two frame starts is summed once rather than once for every
// frame that holds it. `scratch` is working space, kept by the caller so that nothing is allocated.
void frameRms(const float* samples, int frames, int hop, std::vector<double>& scratch, float* out,
              int stride);

// The mean power over the eight bands, low, mid and high of a frame (the means inside rangeDb up to
// rounding), summing the bins that several ranges share once.
class BandMeans {
public:
    explicit BandMeans(const SpectrumBands& bands);
    // Writes 11 means: the eight bands, low, mid, high.
    void measure(const float* power, float* out) const;

private:
    std::array<BinRange, 11> m_ranges;
    std::vector<BinRange> m_pieces;               // between consecutive edges of the ranges
    std::array<std::pair<int, int>, 11> m_spans;  // the pieces [first, second) of each range
};

// 10 × log10(v) in place for each of `count` positive values (at least the smallest normal float), within a
// few units in the last place, many at once.
void tenLog10(float* values, int count);

// The windowed power spectrum of one frame. Owns an FFTW plan made at construction (planning is
// serialised across threads) and its buffers, so compute() allocates nothing. One object per thread.
class FrameSpectrum {
public:
    FrameSpectrum();
    ~FrameSpectrum();
    FrameSpectrum(const FrameSpectrum&) = delete;
    FrameSpectrum& operator=(const FrameSpectrum&) = delete;

    // Windows 2048 samples and writes 1024 power values: power[k] = 4 × |X_k|² for k = 0…1023, where
    // X_k = Σ w[n] x[n] e^(−2πikn/2048) (the factor 2 per component that the analysis has always used).
    void compute(const float* samples, float* power);

private:
    float* m_in = nullptr;   // 2048 windowed samples, read as 1024 complex values
    float* m_out = nullptr;  // their 1024-point transform, interleaved re, im
    fftwf_plan_s* m_plan = nullptr;
};

// The compressed magnitude per bin: ln(1 + 100 × √power).
void logMagnitude(const float* power, float* logMag);

// Spectral flux against the previous frame: the sum of the rectified increase of logMag over all bins and
// over the low range. prevLog is then replaced by logMag.
struct Flux {
    float all = 0;
    float low = 0;
};
Flux spectralFlux(const float* logMag, float* prevLog, BinRange lowRange);

// The flux that spectralFlux gives, leaving prevLog as it is.
Flux fluxBetween(const float* logMag, const float* prevLog, BinRange lowRange);

}  // namespace tessaron
