#include "audio/song_analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>

#include "audio/spectrum_bands.h"

namespace tessaron {
namespace {

constexpr int kReadFrames = 65536;  // frames read from the file at a time

// Int(x) of the analysis: truncation toward zero, kept inside int.
int truncated(double x) {
    if (!(x == x)) return 0;
    return static_cast<int>(std::clamp(x, -2.0e9, 2.0e9));
}

// The raw measures of one song, grown frame by frame while the file is read.
struct RawCurves {
    std::array<std::vector<float>, 8> bands;
    std::vector<float> low, mid, high, level, flux, lowFlux;
};

// Measures 2048-sample frames at the hop as the mono samples arrive, keeping only the samples that a
// later frame still needs. Frames are measured in batches spread over the machine's cores: each frame's
// spectrum stands alone, and only the flux, which compares a frame with the one before, runs in order.
class FrameMeter {
public:
    FrameMeter(double sampleRate, RawCurves& out)
        : m_hop(analysisHop(sampleRate)), m_bands(SpectrumBands::forRate(sampleRate)), m_out(out) {
        const unsigned cores = std::thread::hardware_concurrency();
        m_workers = static_cast<int>(std::clamp(cores, 1u, 8u));
        for (int w = 0; w < m_workers; ++w) m_spectra.push_back(std::make_unique<FrameSpectrum>());
        m_prevLog.assign(kAnalysisBins, 0.0f);
    }

    int hop() const { return m_hop; }
    long frames() const { return m_frame; }

    // Adds samples and measures the frames that they complete, a batch at a time.
    void add(const float* samples, int count) {
        m_window.insert(m_window.end(), samples, samples + count);
        while (completeFrames() >= kBatch) measureBatch(kBatch);
    }

    // Measures the frames still owed for a song of `total` samples. A song shorter than one frame has
    // one, read against zeros.
    void finish(long total) {
        const long n = (std::max(total, static_cast<long>(kAnalysisFrame)) - kAnalysisFrame) / m_hop + 1;
        if (completeFrames() > 0) measureBatch(completeFrames());
        if (m_frame < n) {
            m_window.resize(kAnalysisFrame, 0.0f);
            measureBatch(1);
        }
    }

private:
    static constexpr int kBatch = 512;  // frames measured together

    int completeFrames() const {
        const long size = static_cast<long>(m_window.size());
        return size < kAnalysisFrame ? 0 : static_cast<int>((size - kAnalysisFrame) / m_hop + 1);
    }

    // Level, band levels and log magnitudes of frames [from, to) of the batch; any thread.
    void measureRange(FrameSpectrum& spectrum, int from, int to) {
        std::vector<float> power(kAnalysisBins);
        for (int f = from; f < to; ++f) {
            const float* frame = m_window.data() + static_cast<std::size_t>(f) * m_hop;
            float* row = m_rows.data() + static_cast<std::size_t>(f) * kRow;
            row[0] = levelDb(frame, kAnalysisFrame);
            spectrum.compute(frame, power.data());
            for (int b = 0; b < 8; ++b) row[1 + b] = rangeDb(power.data(), m_bands.bands[b]);
            row[9] = rangeDb(power.data(), m_bands.low);
            row[10] = rangeDb(power.data(), m_bands.mid);
            row[11] = rangeDb(power.data(), m_bands.high);
            logMagnitude(power.data(), m_logMags.data() + static_cast<std::size_t>(f) * kAnalysisBins);
        }
    }

    void measureBatch(int count) {
        m_rows.resize(static_cast<std::size_t>(count) * kRow);
        m_logMags.resize(static_cast<std::size_t>(count) * kAnalysisBins);
        const int workers = std::min(m_workers, std::max(count / 32, 1));
        std::vector<std::thread> threads;
        for (int w = 1; w < workers; ++w) {
            const int from = count * w / workers, to = count * (w + 1) / workers;
            try {
                threads.emplace_back([this, w, from, to] { measureRange(*m_spectra[w], from, to); });
            } catch (const std::system_error&) {
                measureRange(*m_spectra[0], from, to);  // no thread to be had: measure it here
            }
        }
        measureRange(*m_spectra[0], 0, count / workers);
        for (std::thread& t : threads) t.join();

        for (int f = 0; f < count; ++f) {
            const float* row = m_rows.data() + static_cast<std::size_t>(f) * kRow;
            m_out.level.push_back(row[0]);
            for (int b = 0; b < 8; ++b) m_out.bands[b].push_back(row[1 + b]);
            m_out.low.push_back(row[9]);
            m_out.mid.push_back(row[10]);
            m_out.high.push_back(row[11]);
            Flux flux = spectralFlux(m_logMags.data() + static_cast<std::size_t>(f) * kAnalysisBins,
                                     m_prevLog.data(), m_bands.low);
            if (m_frame == 0) flux = {};  // nothing before the first frame to rise from
            m_out.flux.push_back(flux.all);
            m_out.lowFlux.push_back(flux.low);
            ++m_frame;
        }
        const std::size_t used = std::min(static_cast<std::size_t>(count) * m_hop, m_window.size());
        m_window.erase(m_window.begin(), m_window.begin() + static_cast<long>(used));
    }

    static constexpr int kRow = 12;  // level, eight bands, low, mid, high

    int m_hop;
    SpectrumBands m_bands;
    RawCurves& m_out;
    int m_workers = 1;
    std::vector<std::unique_ptr<FrameSpectrum>> m_spectra;  // one per worker
    std::vector<float> m_window;                            // samples from the start of the next frame on
    std::vector<float> m_rows;                              // per frame of the batch: kRow measures
    std::vector<float> m_logMags;                           // per frame of the batch: 1024 log magnitudes
    std::vector<float> m_prevLog;
    long m_frame = 0;
};

}  // namespace

std::variant<std::unique_ptr<AudioFile>, MediaError> openAudioFile(const std::filesystem::path& path,
                                                                   AudioFile::Channels channels) {
    return AudioFile::open(path, channels);
}

SongAnalysis::Outcome SongAnalysis::analyse(const std::filesystem::path& path,
                                            const std::function<void(double)>& progress) {
    auto report = [&](double p) {
        if (progress) progress(p);
    };
    auto opened = openAudioFile(path, AudioFile::Channels::mono);
    if (auto* error = std::get_if<MediaError>(&opened)) return *error;
    std::unique_ptr<AudioFile> file = std::move(std::get<std::unique_ptr<AudioFile>>(opened));
    const double sr = file->fileSampleRate();
    const std::int64_t length = file->length();
    if (length < 1 || file->fileChannels() == 0 || !(sr > 0)) return AnalyzerError::empty;
    // A longer file, or a header that claims one, would take more memory than a song deserves.
    const auto longest = static_cast<std::int64_t>(kLongestSong * sr);
    if (length > longest) return AnalyzerError::unreadable;

    // Read, mix and measure in one pass: memory follows the frames actually read, never the length the
    // file declares.
    RawCurves raw;
    FrameMeter meter(sr, raw);
    std::vector<float> chunk(kReadFrames);
    std::int64_t pos = 0;
    double last = -1;
    for (;;) {
        const int k = file->read(chunk.data(), kReadFrames);
        if (k < 0) {
            if (pos < 1) return file->lastError();
            break;  // analyse what was read
        }
        if (k < 1) break;
        pos += k;
        if (pos > longest) return AnalyzerError::unreadable;
        meter.add(chunk.data(), k);
        const double p = std::min(static_cast<double>(pos) / static_cast<double>(length), 1.0) * 0.9;
        if (p - last > 0.01) {
            report(p);
            last = p;
        }
    }
    meter.finish(static_cast<long>(pos));
    chunk = {};

    SongAnalysis a;
    a.frameRate = sr / meter.hop();
    a.offset = 1024.0 / sr;
    a.duration = static_cast<double>(length) / sr;
    const int n = static_cast<int>(meter.frames());

    for (int b = 0; b < 8; ++b) {
        scaleCurve(raw.bands[b], 0.1, 0.995, 18, 1.0f);
        a.spectrum[b] = std::move(raw.bands[b]);
    }
    scaleCurve(raw.low, 0.1, 0.995, 12, 1.3f);
    scaleCurve(raw.mid, 0.1, 0.995, 12, 1.3f);
    scaleCurve(raw.high, 0.1, 0.995, 12, 1.3f);
    scaleCurve(raw.level, 0.05, 0.995, 18, 1.0f);
    a.low = std::move(raw.low);
    a.mid = std::move(raw.mid);
    a.high = std::move(raw.high);
    a.level = std::move(raw.level);

    const std::vector<float> onset = songOnsets(raw.flux, a.frameRate);
    raw.flux = {};
    a.hits = songPeaks(onset, a.frameRate);
    std::vector<float> peaks;
    for (float v : a.hits) {
        if (v > 0) peaks.push_back(v);
    }
    if (!peaks.empty()) {
        std::sort(peaks.begin(), peaks.end());
        float ref = peaks[static_cast<std::size_t>(truncated((peaks.size() - 1) * 0.95))];
        if (ref <= 1e-6f) ref = 1e-6f;
        for (float& h : a.hits) {
            if (h > 0) h = std::min(h / ref, 1.0f);
        }
    }
    report(0.95);

    for (int b = 0; b < 240; ++b) {
        const int lo = static_cast<int>(static_cast<long>(b) * n / 240);
        const int hi = std::min(std::max(lo + 1, static_cast<int>(static_cast<long>(b + 1) * n / 240)), n);
        float greatest = 0;
        for (int i = lo; i < hi; ++i) greatest = std::max(greatest, a.level[i]);
        a.overview[b] = greatest;
    }

    a.bpm = songTempo(n, onset, a.frameRate);
    a.beatOffset = a.offset;
    if (a.bpm && *a.bpm > 0) {
        const double period = a.frameRate * 60.0 / *a.bpm;
        const int phases = std::max(static_cast<int>(std::lround(period)), 1);
        double best = -1;
        int bestPhase = 0;
        for (int phase = 0; phase < phases; ++phase) {
            double sum = 0;
            for (double t = phase; t < n; t += period) sum += raw.lowFlux[static_cast<std::size_t>(t)];
            if (sum > best) {
                best = sum;
                bestPhase = phase;
            }
        }
        a.beatOffset = a.offset + bestPhase / a.frameRate;
    }

    report(1.0);
    for (int g = 0; g < 3; ++g) a.growthCurves[g] = growthCurve(g == 0 ? a.low : g == 1 ? a.mid : a.high);
    a.strikes = findStrikes(a.hits, a.frameRate, a.offset);
    return a;
}

void scaleCurve(std::vector<float>& curve, double pl, double ph, float minSpan, float exponent) {
    if (curve.empty()) return;
    std::vector<float> sorted = curve;
    std::sort(sorted.begin(), sorted.end());
    const float lo = sorted[static_cast<std::size_t>(truncated((sorted.size() - 1) * pl))];
    float hi = sorted[static_cast<std::size_t>(truncated((sorted.size() - 1) * ph))];
    if (hi - lo < minSpan) hi = lo + minSpan;
    for (float& v : curve) {
        v = std::min(std::max((v - lo) / (hi - lo), 0.0f), 1.0f);
        if (exponent != 1.0f) v = std::pow(v, exponent);
    }
}

std::vector<float> songOnsets(const std::vector<float>& flux, double frameRate) {
    const int n = static_cast<int>(flux.size());
    const int w = std::max(truncated(frameRate * 0.25), 1);
    std::vector<double> sum(static_cast<std::size_t>(n) + 1, 0.0);
    for (int i = 0; i < n; ++i) sum[i + 1] = sum[i] + flux[i];
    std::vector<float> onset(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int lo = std::max(i - w, 0), hi = std::min(i + w + 1, n);
        const double mean = (sum[hi] - sum[lo]) / (hi - lo);
        onset[i] = static_cast<float>(std::max(flux[i] - 1.15 * mean, 0.0));
    }
    return onset;
}

std::vector<float> songPeaks(const std::vector<float>& onset, double frameRate) {
    const int n = static_cast<int>(onset.size());
    const int m = std::max(truncated(frameRate * 0.05), 2);
    std::vector<float> hits(static_cast<std::size_t>(n), 0.0f);
    for (int i = 0; i < n; ++i) {
        const float v = onset[i];
        if (!(v > 0)) continue;
        bool peak = true;
        for (int j = std::max(i - m, 0); j <= std::min(i + m, n - 1) && peak; ++j) {
            if (j == i) continue;
            if (onset[j] > v || (j < i && onset[j] == v)) peak = false;
        }
        if (peak) hits[i] = v;
    }
    return hits;
}

std::optional<double> songTempo(int n, const std::vector<float>& onset, double frameRate) {
    const double f = frameRate * 60.0;
    const int minLag = std::max(truncated(f / 180.0), 2);
    const int maxLag = truncated(f / 70.0);
    if (n <= 4 * maxLag || static_cast<int>(onset.size()) < n) return std::nullopt;

    double mean = 0;
    for (int i = 0; i < n; ++i) mean += onset[i];
    mean /= n;
    std::vector<float> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) x[i] = static_cast<float>(onset[i] - mean);

    std::vector<double> ac(static_cast<std::size_t>(maxLag) + 2, 0.0);
    for (int k = std::max(minLag - 1, 0); k <= maxLag + 1; ++k) {
        double dot = 0;
        for (int i = 0; i < n - k; ++i) dot += static_cast<double>(x[i]) * x[i + k];
        ac[k] = dot / (n - k);
    }
    int best = 0;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (int k = minLag; k <= maxLag; ++k) {
        const double octaves = std::log2(f / k / 120.0) / 0.8;
        const double score = std::exp(-0.5 * octaves * octaves) * ac[k];
        if (score > bestScore) {
            bestScore = score;
            best = k;
        }
    }
    if (best < 1 || !(bestScore > 0)) return std::nullopt;
    const double y0 = ac[best - 1], y1 = ac[best], y2 = ac[best + 1];
    const double d = y0 - 2 * y1 + y2;
    const double p = std::abs(d) > 1e-12 ? std::clamp(0.5 * (y0 - y2) / d, -0.5, 0.5) : 0.0;
    return f / (best + p);
}

std::vector<float> growthCurve(const std::vector<float>& curve) {
    float total = 0;
    for (float v : curve) total += std::max(v, 0.0f);
    const float divisor = total <= 0.0001f ? 0.0001f : total;
    std::vector<float> out(curve.size());
    float running = 0;
    for (std::size_t i = 0; i < curve.size(); ++i) {
        running += std::max(curve[i], 0.0f);
        out[i] = running / divisor;
    }
    return out;
}

std::vector<SongAnalysis::Strike> SongAnalysis::findStrikes(const std::vector<float>& hits, double frameRate,
                                                            double offset) {
    std::vector<Strike> strikes;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        if (!(hits[i] >= 0.35f)) continue;
        const double t = static_cast<double>(i) / std::max(frameRate, 1.0) + offset;
        if (!strikes.empty() && t - strikes.back().time < 0.33) {
            if (hits[i] > strikes.back().strength) strikes.back() = {t, hits[i]};
        } else {
            strikes.push_back({t, hits[i]});
        }
    }
    return strikes;
}

double SongAnalysis::value(const std::vector<float>& curve, double t) const {
    if (curve.empty()) return 0;
    const double last = static_cast<double>(curve.size() - 1);
    double x = (t - offset) * frameRate;
    x = x == x ? std::clamp(x, 0.0, last) : 0.0;
    const auto i = static_cast<std::size_t>(x);
    const std::size_t j = std::min(i + 1, curve.size() - 1);
    const double f = x - static_cast<double>(i);
    return (1 - f) * curve[i] + f * curve[j];
}

double SongAnalysis::growth(int g, double t) const {
    if (g < 0 || g > 2 || !(duration > 0)) return 0;
    const double start = std::max(t - 5, 0.0);
    const double window = t - start;
    if (!(window > 0.5)) return 0;
    const double rise = value(growthCurves[g], t) - value(growthCurves[g], start);
    return std::min(std::max(rise / (window / duration) / 1.5, 0.0), 1.0);
}

double SongAnalysis::peakHit(double a, double b) const {
    if (hits.empty() || !(a < b)) return 0;
    const int lo = std::max(truncated(std::floor((a - offset) * frameRate)) + 1, 0);
    const int hi =
        std::min(truncated(std::floor((b - offset) * frameRate)), static_cast<int>(hits.size()) - 1);
    if (hi < lo) return 0;
    float greatest = 0;
    for (int i = lo; i <= hi; ++i) greatest = std::max(greatest, hits[i]);
    return greatest;
}

}  // namespace tessaron
