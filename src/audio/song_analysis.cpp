#include "audio/song_analysis.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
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
// later frame still needs. Frames are measured in batches on worker threads while the caller goes on
// decoding the next batch. Each worker takes a run of frames and the flux between them; the flux of the
// first frame of each run, which compares it with a frame of another run or batch, is taken when the
// batch is collected.
class FrameMeter {
public:
    FrameMeter(double sampleRate, RawCurves& out)
        : m_hop(analysisHop(sampleRate)), m_bands(SpectrumBands::forRate(sampleRate)), m_out(out) {
        // One core stays with the decoder. The workers live as long as the meter: starting threads for
        // every batch cost more than some of the batches' measuring.
        const unsigned cores = std::thread::hardware_concurrency();
        const int wanted = static_cast<int>(std::clamp(cores, 2u, 9u)) - 1;
        for (int w = 0; w < wanted; ++w) m_spectra.push_back(std::make_unique<FrameSpectrum>());
        m_runs.resize(static_cast<std::size_t>(wanted));
        for (int w = 0; w < wanted; ++w) {
            try {
                m_threads.emplace_back([this, w] { work(w); });
            } catch (const std::system_error&) {
                break;  // fewer workers; with none, the caller measures
            }
        }
        m_prevLog.assign(kAnalysisBins, 0.0f);
    }
    ~FrameMeter() {
        collect();
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads) t.join();
    }
    FrameMeter(const FrameMeter&) = delete;
    FrameMeter& operator=(const FrameMeter&) = delete;

    int hop() const { return m_hop; }
    long frames() const { return m_frame; }

    // Adds samples and starts measuring the frames that they complete, a batch at a time.
    void add(const float* samples, int count) {
        m_window.insert(m_window.end(), samples, samples + count);
        while (completeFrames() >= kBatch) start(kBatch);
    }

    // Measures the frames still owed for a song of `total` samples and collects every batch. A song
    // shorter than one frame has one, read against zeros.
    void finish(long total) {
        const long n = (std::max(total, static_cast<long>(kAnalysisFrame)) - kAnalysisFrame) / m_hop + 1;
        if (completeFrames() > 0) start(completeFrames());
        collect();
        if (m_frame < n) {
            m_window.resize(kAnalysisFrame, 0.0f);
            start(1);
            collect();
        }
    }

private:
    static constexpr int kBatch = 512;  // frames measured together
    static constexpr int kRow = 14;     // level, eight bands, low, mid, high, flux, low flux

    int completeFrames() const {
        const long size = static_cast<long>(m_window.size());
        return size < kAnalysisFrame ? 0 : static_cast<int>((size - kAnalysisFrame) / m_hop + 1);
    }

    // Level, band levels and log magnitudes of frames [from, to) of the batch in flight; a worker thread.
    void measureRange(FrameSpectrum& spectrum, int from, int to) {
        std::vector<float> power(kAnalysisBins), previous(kAnalysisBins);
        for (int f = from; f < to; ++f) {
            const float* frame = m_samples.data() + static_cast<std::size_t>(f) * m_hop;
            float* row = m_rows.data() + static_cast<std::size_t>(f) * kRow;
            row[0] = levelDb(frame, kAnalysisFrame);
            spectrum.compute(frame, power.data());
            for (int b = 0; b < 8; ++b) row[1 + b] = rangeDb(power.data(), m_bands.bands[b]);
            row[9] = rangeDb(power.data(), m_bands.low);
            row[10] = rangeDb(power.data(), m_bands.mid);
            row[11] = rangeDb(power.data(), m_bands.high);
            float* logMag = m_logMags.data() + static_cast<std::size_t>(f) * kAnalysisBins;
            logMagnitude(power.data(), logMag);
            if (f > from) {
                std::copy(logMag - kAnalysisBins, logMag, previous.begin());
                const Flux flux = spectralFlux(logMag, previous.data(), m_bands.low);
                row[12] = flux.all;
                row[13] = flux.low;
            }
        }
    }

    // A worker: measures its run of each batch until the meter goes.
    void work(int w) {
        long seen = 0;
        for (;;) {
            std::pair<int, int> run;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stopping || m_batch != seen; });
                if (m_stopping) return;
                seen = m_batch;
                run = m_runs[static_cast<std::size_t>(w)];
            }
            if (run.first < run.second)
                measureRange(*m_spectra[static_cast<std::size_t>(w)], run.first, run.second);
            {
                std::lock_guard lock(m_mutex);
                --m_busy;
            }
            m_done.notify_one();
        }
    }

    // Collects the batch in flight, then hands the next `count` frames to the workers and returns.
    void start(int count) {
        collect();
        const std::size_t needed = static_cast<std::size_t>(count - 1) * m_hop + kAnalysisFrame;
        m_samples.assign(m_window.begin(),
                         m_window.begin() + static_cast<long>(std::min(needed, m_window.size())));
        m_samples.resize(needed, 0.0f);
        const std::size_t used = std::min(static_cast<std::size_t>(count) * m_hop, m_window.size());
        m_window.erase(m_window.begin(), m_window.begin() + static_cast<long>(used));
        m_rows.resize(static_cast<std::size_t>(count) * kRow);
        m_logMags.resize(static_cast<std::size_t>(count) * kAnalysisBins);
        m_inFlight = count;

        const int threads = static_cast<int>(m_threads.size());
        const int runs = std::min(std::max(threads, 1), std::max(count / 32, 1));
        m_runStarts.clear();
        for (int r = 0; r < runs; ++r) m_runStarts.push_back(count * r / runs);
        if (threads == 0) {
            measureRange(*m_spectra[0], 0, count);
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            for (int w = 0; w < threads; ++w) {
                m_runs[static_cast<std::size_t>(w)] =
                    w < runs ? std::pair{count * w / runs, count * (w + 1) / runs} : std::pair{0, 0};
            }
            m_busy = threads;
            ++m_batch;
        }
        m_wake.notify_all();
    }

    // Waits for the batch in flight and appends its measures and flux in frame order.
    void collect() {
        {
            std::unique_lock lock(m_mutex);
            m_done.wait(lock, [&] { return m_busy == 0; });
        }
        for (const int f : m_runStarts) {
            float* row = m_rows.data() + static_cast<std::size_t>(f) * kRow;
            const float* logMag = m_logMags.data() + static_cast<std::size_t>(f) * kAnalysisBins;
            if (f > 0) std::copy(logMag - kAnalysisBins, logMag, m_prevLog.begin());
            const Flux flux = spectralFlux(logMag, m_prevLog.data(), m_bands.low);
            row[12] = flux.all;
            row[13] = flux.low;
        }
        m_runStarts.clear();
        if (m_inFlight > 0) {
            const float* last = m_logMags.data() + static_cast<std::size_t>(m_inFlight - 1) * kAnalysisBins;
            std::copy(last, last + kAnalysisBins, m_prevLog.begin());
        }
        for (int f = 0; f < m_inFlight; ++f) {
            const float* row = m_rows.data() + static_cast<std::size_t>(f) * kRow;
            m_out.level.push_back(row[0]);
            for (int b = 0; b < 8; ++b) m_out.bands[b].push_back(row[1 + b]);
            m_out.low.push_back(row[9]);
            m_out.mid.push_back(row[10]);
            m_out.high.push_back(row[11]);
            const bool first = m_frame == 0;  // nothing before the first frame to rise from
            m_out.flux.push_back(first ? 0.0f : row[12]);
            m_out.lowFlux.push_back(first ? 0.0f : row[13]);
            ++m_frame;
        }
        m_inFlight = 0;
    }

    int m_hop;
    SpectrumBands m_bands;
    RawCurves& m_out;
    std::vector<std::unique_ptr<FrameSpectrum>> m_spectra;  // one per worker
    std::vector<float> m_window;                            // samples from the start of the next frame on
    std::vector<int> m_runStarts;                           // the first frame of each run of the batch
    int m_inFlight = 0;                                     // frames of the batch in flight
    // The workers, and under m_mutex the batch they are given: its number, each worker's run of frames
    // [first, second), and how many have yet to finish.
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    long m_batch = 0;
    std::vector<std::pair<int, int>> m_runs;
    int m_busy = 0;
    bool m_stopping = false;
    // The batch in flight, owned by its workers until collect(): its samples, and per frame its kRow
    // measures and 1024 log magnitudes.
    std::vector<float> m_samples;
    std::vector<float> m_rows;
    std::vector<float> m_logMags;
    std::vector<float> m_prevLog;  // log magnitudes of the last frame collected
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
        const auto at = peaks.begin() + truncated((peaks.size() - 1) * 0.95);
        std::nth_element(peaks.begin(), at, peaks.end());
        float ref = *at;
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
        // The autocorrelation's tempo is only as fine as its whole-frame lags, a few tenths of a percent:
        // enough for the tempo shown, not for a grid laid over minutes of music.
        if (std::optional<SongBeatGrid> grid =
                songBeatGrid(*a.bpm, onset, raw.lowFlux, a.frameRate, a.offset)) {
            a.bpm = grid->bpm;
            a.beatOffset = grid->beatOffset;
        }
    }

    report(1.0);
    for (int g = 0; g < 3; ++g) a.growthCurves[g] = growthCurve(g == 0 ? a.low : g == 1 ? a.mid : a.high);
    a.strikes = findStrikes(a.hits, a.frameRate, a.offset);
    return a;
}

void scaleCurve(std::vector<float>& curve, double pl, double ph, float minSpan, float exponent) {
    if (curve.empty()) return;
    // The two percentiles are the values a full sort would put at their places; selecting them costs a
    // pass or two over the curve rather than a sort.
    std::vector<float> sorted = curve;
    const auto at = [&](double p) {
        return sorted.begin() +
               std::clamp<long>(truncated((sorted.size() - 1) * p), 0, static_cast<long>(sorted.size()) - 1);
    };
    const auto loAt = at(std::min(pl, ph)), hiAt = at(std::max(pl, ph));
    std::nth_element(sorted.begin(), loAt, sorted.end());
    if (hiAt != loAt) std::nth_element(loAt + 1, hiAt, sorted.end());  // among the values above the first
    const float lo = pl <= ph ? *loAt : *hiAt;
    float hi = pl <= ph ? *hiAt : *loAt;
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

namespace {

struct CombEvent {
    double frame;   // sub-frame position
    double weight;  // onset strength
};

struct CombPeak {
    double score = -1;  // the strength gathered at the best phase
    double phase = 0;   // frames, 0 ≤ phase < period
};

// Folds weighted positions onto one period and finds the phase where a triangular window of half-width
// `width` frames gathers the most weight. The fold's bins are a quarter of the window wide, each value
// split linearly between its two nearest bins.
template <class Each>
CombPeak combPeak(double period, double width, const Each& each, std::vector<double>& bins,
                  std::vector<double>& smooth) {
    const int count = std::max(static_cast<int>(std::ceil(4 * period / width)), 8);
    const double binWidth = period / count;
    bins.assign(static_cast<std::size_t>(count), 0.0);
    each([&](double x, double w) {
        double u = (x - period * std::floor(x / period)) / binWidth;
        if (!(u >= 0)) u = 0;
        const int b = std::min(static_cast<int>(u), count - 1);
        const double f = std::min(u - b, 1.0);
        bins[static_cast<std::size_t>(b)] += w * (1 - f);
        bins[static_cast<std::size_t>((b + 1) % count)] += w * f;
    });
    smooth.assign(static_cast<std::size_t>(count), 0.0);
    for (int b = 0; b < count; ++b) {
        double sum = 0;
        for (int k = -3; k <= 3; ++k)
            sum += (4 - std::abs(k)) * bins[static_cast<std::size_t>((b + k + count) % count)];
        smooth[static_cast<std::size_t>(b)] = sum;
    }
    const auto top = std::max_element(smooth.begin(), smooth.end());
    const int b = static_cast<int>(top - smooth.begin());
    const double y0 = smooth[static_cast<std::size_t>((b + count - 1) % count)], y1 = *top;
    const double y2 = smooth[static_cast<std::size_t>((b + 1) % count)];
    const double d = y0 - 2 * y1 + y2;
    const double shift = std::abs(d) > 1e-12 ? std::clamp(0.5 * (y0 - y2) / d, -0.5, 0.5) : 0.0;
    double phase = (b + shift) * binWidth;
    if (phase < 0) phase += period;
    if (phase >= period) phase -= period;
    return {y1, phase};
}

}  // namespace

std::optional<SongBeatGrid> songBeatGrid(double bpm, const std::vector<float>& onset,
                                         const std::vector<float>& lowFlux, double frameRate, double offset) {
    const int n = static_cast<int>(std::min(onset.size(), lowFlux.size()));
    if (!(bpm > 0) || n < 1 || !(frameRate > 0)) return std::nullopt;
    const double estimate = frameRate * 60.0 / bpm;

    // The onset peaks, each placed between frames by the parabola through it and its neighbours.
    std::vector<CombEvent> events;
    const std::vector<float> peaks = songPeaks(onset, frameRate);
    for (int i = 0; i < n; ++i) {
        if (!(peaks[i] > 0)) continue;
        const double y0 = i > 0 ? onset[i - 1] : 0.0, y1 = onset[i], y2 = i + 1 < n ? onset[i + 1] : 0.0;
        const double d = y0 - 2 * y1 + y2;
        const double shift = std::abs(d) > 1e-12 ? std::clamp(0.5 * (y0 - y2) / d, -0.5, 0.5) : 0.0;
        events.push_back({i + shift, y1});
    }
    auto eachEvent = [&](const auto& add) {
        for (const CombEvent& e : events) add(e.frame, e.weight);
    };

    // Coarse to fine: at each level the candidates are spaced so that neighbours drift apart by about the
    // comb's width over the whole song, and the next level searches two spacings either side of the best.
    // The comb never grows past a sixth of the period, so that the off-beats stay apart from the beats.
    std::vector<double> bins, smooth;
    double period = estimate;
    if (!events.empty()) {
        const double widest = estimate / 6, finest = 1.0;  // frames
        double lo = estimate * 0.99, hi = estimate * 1.01;
        for (;;) {
            const double span = (hi - lo) * n / estimate;  // frames of drift across the range
            const int candidates = std::max(static_cast<int>(std::ceil(span / widest)), 16) + 1;
            const double step = (hi - lo) / (candidates - 1);
            const double drift = step * n / estimate;
            const double width = std::clamp(drift, finest, widest);
            double best = -1;
            for (int c = 0; c < candidates; ++c) {
                const double p = lo + step * c;
                const double score = combPeak(p, width, eachEvent, bins, smooth).score;
                if (score > best) {
                    best = score;
                    period = p;
                }
            }
            if (drift <= 0.25) break;
            lo = period - 2 * step;
            hi = period + 2 * step;
        }
    }

    // The phase: where the comb at that period meets the most low-band flux, the kick's band.
    auto eachLow = [&](const auto& add) {
        for (int i = 0; i < n; ++i) {
            if (lowFlux[i] > 0) add(static_cast<double>(i), static_cast<double>(lowFlux[i]));
        }
    };
    const CombPeak peak = combPeak(period, 1.0, eachLow, bins, smooth);
    return SongBeatGrid{frameRate * 60.0 / period, offset + peak.phase / frameRate};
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
