#include "audio/song_analysis.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <pthread.h>
#include <sched.h>

#include "audio/spectrum_bands.h"

namespace tessaron {
namespace {

constexpr int kReadFrames = 65536;  // frames read from the file at a time

// Int(x) of the analysis: truncation toward zero, kept inside int.
int songAnalysisTruncated(double x) {
    if (!(x == x)) return 0;
    return static_cast<int>(std::clamp(x, -2.0e9, 2.0e9));
}

// An allocator whose resize() leaves new floats unset: the samples' buffer is grown before every read
// only for the decoder to write into, and clearing it first cost a pass over every sample.
template <class T>
struct UnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <class U>
    explicit UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using Samples = std::vector<float, UnsetAllocator<float>>;

// The raw measures of one song, grown frame by frame while the file is read.
struct RawCurves {
    std::array<std::vector<float>, 8> bands;
    std::vector<float> low, mid, high, level, flux, lowFlux;
};

// What a thread needs to measure runs of frames: its own spectrum (FFTW's planning is serialised by
// FrameSpectrum) and buffers.
struct Workspace {
    FrameSpectrum spectrum;
    std::vector<float> power = std::vector<float>(kAnalysisBins);
    std::vector<float> logMags;  // two rows of kAnalysisBins
    std::vector<float> levels;   // per frame of a run
    std::vector<double> sums;
};

// The threads that measure songs' frames, started once for the whole program and shared by every
// analysis: starting a set of threads for each song cost as much as measuring a short one. Each thread
// keeps its own workspace. Work is posted in small tasks with the owner that waits for them; an owner that
// must wait runs its own tasks rather than sleep, so an analysis goes on even while the shared threads are
// busy elsewhere or not yet scheduled.
class MeasuringThreads {
public:
    using Task = std::function<void(Workspace&)>;

    // The program's threads: one fewer than the cores it may run on (one core stays with the decoder), at
    // least one and at most eight. Never destroyed: an analysis still running while the program exits
    // keeps them.
    static MeasuringThreads& shared() {
        static MeasuringThreads* const threads = new MeasuringThreads(std::clamp(usableCores(), 2, 9) - 1);
        return *threads;
    }

    // Queues a task of `owner`; `pending` (guarded by this object's mutex, see locked()) is counted down
    // once it has run.
    void post(const void* owner, int* pending, Task task) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back({owner, pending, std::move(task)});
        }
        m_work.notify_one();
    }

    // Runs `owner`'s queued tasks on the calling thread, in its workspace, until done() holds (checked
    // under the mutex).
    template <class Done>
    void waitFor(const void* owner, Workspace& workspace, const Done& done) {
        std::unique_lock lock(m_mutex);
        while (!done()) {
            const auto mine = std::find_if(m_queue.begin(), m_queue.end(),
                                           [&](const Entry& e) { return e.owner == owner; });
            if (mine == m_queue.end()) {
                m_finished.wait(lock);  // the last of them are being run elsewhere
                continue;
            }
            Entry entry = std::move(*mine);
            m_queue.erase(mine);
            lock.unlock();
            entry.task(workspace);
            lock.lock();
            --*entry.pending;
        }
    }

    // Calls f with the mutex held: the only way to read the pending counts.
    template <class F>
    auto locked(const F& f) {
        std::lock_guard lock(m_mutex);
        return f();
    }

private:
    struct Entry {
        const void* owner;
        int* pending;
        Task task;
    };

    // The cores this process may run on: fewer than the machine's when it is confined to some of them
    // (taskset, a container's CPU set), where more threads than cores would only take turns.
    static int usableCores() {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
        return static_cast<int>(std::thread::hardware_concurrency());
    }

    explicit MeasuringThreads(int count) {
        for (int t = 0; t < count; ++t) {
            try {
                std::thread([this] { run(); }).detach();
            } catch (const std::system_error&) {
                break;  // fewer threads; with none, each analysis measures on its own thread
            }
        }
    }

    void run() {
        pthread_setname_np(pthread_self(), "tessaron.frames");
        Workspace workspace;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [&] { return !m_queue.empty(); });
            Entry entry = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            entry.task(workspace);
            lock.lock();
            --*entry.pending;
            m_finished.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_work, m_finished;
    std::deque<Entry> m_queue;
};

// Workspaces for the threads that run analyses, made once and handed from one analysis to the next.
class SpareWorkspaces {
public:
    static std::unique_ptr<Workspace> take() {
        {
            std::lock_guard lock(mutex());
            if (!spares().empty()) {
                std::unique_ptr<Workspace> workspace = std::move(spares().back());
                spares().pop_back();
                return workspace;
            }
        }
        return std::make_unique<Workspace>();
    }
    static void give(std::unique_ptr<Workspace> workspace) {
        std::lock_guard lock(mutex());
        spares().push_back(std::move(workspace));
    }

private:
    static std::mutex& mutex() {
        static std::mutex* const m = new std::mutex;
        return *m;
    }
    static std::vector<std::unique_ptr<Workspace>>& spares() {
        static auto* const s = new std::vector<std::unique_ptr<Workspace>>;
        return *s;
    }
};

// Measures 2048-sample frames at the hop as the mono samples arrive. The frames that reads complete form a
// batch once there are kBatch of them, cut into runs of up to kRun frames that the measuring threads take
// while the caller goes on decoding; several batches may be in flight, and finished ones are collected in
// order. Each run measures its frames and the flux between them; the flux of a run's first frame, which
// compares it with the last frame of the run before, is taken when its batch is collected, from the two
// frames' log magnitudes that the runs keep.
class FrameMeter {
public:
    FrameMeter(double sampleRate, RawCurves& out)
        : m_hop(analysisHop(sampleRate)),
          m_bands(SpectrumBands::forRate(sampleRate)),
          m_bandMeans(m_bands),
          m_out(out),
          m_threads(MeasuringThreads::shared()),
          m_workspace(SpareWorkspaces::take()) {
        m_prevLog.assign(kAnalysisBins, 0.0f);
        {
            std::lock_guard lock(sparesMutex());
            std::swap(m_spare, spareBatches());
            m_window.swap(spareWindow());
        }
        m_window.clear();
        m_window.reserve(m_room);
    }
    ~FrameMeter() {
        // Nothing may still be measuring into this meter's batches once it goes.
        m_threads.waitFor(this, *m_workspace, [&] { return allMeasured(); });
        SpareWorkspaces::give(std::move(m_workspace));
        // A few batches are kept for the next song: fresh buffers cost a page fault every few thousand
        // samples, as much as the copying into them.
        for (std::unique_ptr<Batch>& batch : m_inFlight) m_spare.push_back(std::move(batch));
        m_spare.resize(std::min<std::size_t>(m_spare.size(), kKeptBatches));
        std::lock_guard lock(sparesMutex());
        if (spareBatches().size() < m_spare.size()) std::swap(m_spare, spareBatches());
        if (spareWindow().capacity() < m_window.capacity()) m_window.swap(spareWindow());
    }
    FrameMeter(const FrameMeter&) = delete;
    FrameMeter& operator=(const FrameMeter&) = delete;

    int hop() const { return m_hop; }
    long frames() const { return m_frame; }

    // Room for `count` more samples, to be written by the caller and then committed.
    float* space(int count) {
        m_window.resize(m_filled + static_cast<std::size_t>(count));
        return m_window.data() + m_filled;
    }

    // Takes `count` samples written into space() and starts measuring the frames that they complete.
    void commit(int count) {
        m_filled += static_cast<std::size_t>(count);
        if (completeFrames() >= kBatch) start(completeFrames());
        collectFinished();
    }

    // Measures the frames still owed for a song of `total` samples and collects every batch. A song
    // shorter than one frame has one, read against zeros.
    void finish(long total) {
        const long n = (std::max(total, static_cast<long>(kAnalysisFrame)) - kAnalysisFrame) / m_hop + 1;
        if (completeFrames() > 0) start(completeFrames());
        if (m_frame + m_queued < n) {
            m_window.resize(m_filled);
            m_window.resize(kAnalysisFrame, 0.0f);
            m_filled = kAnalysisFrame;
            start(1);
        }
        m_threads.waitFor(this, *m_workspace, [&] { return allMeasured(); });
        collectFinished();
    }

private:
    // Frames gathered before they are handed out as a batch (two reads' worth at 44.1 and 48 kHz), and
    // frames per task: a whole batch at usual rates, so that a batch wakes one measuring thread (waking a
    // thread costs as much as measuring several frames).
    static constexpr int kBatch = 256;
    static constexpr int kRun = 512;
    static constexpr int kInFlight = 16;  // batches measured at once, at most; then the caller helps
    static constexpr int kRow = 14;       // level, eight bands, low, mid, high, flux, low flux
    static constexpr std::size_t kKeptBatches = 4;  // for the next song

    // The frames of one batch: their samples, and per frame its kRow measures; per run, the log
    // magnitudes of its first and last frames. `pending` counts its runs not yet measured, under the
    // measuring threads' mutex.
    struct Batch {
        int count = 0;
        int pending = 0;
        Samples samples;
        std::vector<float> rows;
        std::vector<float> firstLogs, lastLogs;
    };

    // Batches and a window kept from one song to the next, with their buffers.
    static std::mutex& sparesMutex() {
        static std::mutex* const m = new std::mutex;
        return *m;
    }
    static std::vector<std::unique_ptr<Batch>>& spareBatches() {
        static auto* const s = new std::vector<std::unique_ptr<Batch>>;
        return *s;
    }
    static Samples& spareWindow() {
        static auto* const s = new Samples;
        return *s;
    }

    // Whether every run in flight has been measured; under the measuring threads' mutex.
    bool allMeasured() const {
        return std::all_of(m_inFlight.begin(), m_inFlight.end(),
                           [](const std::unique_ptr<Batch>& b) { return b->pending == 0; });
    }

    int completeFrames() const {
        const long size = static_cast<long>(m_filled);
        return size < kAnalysisFrame ? 0 : static_cast<int>((size - kAnalysisFrame) / m_hop + 1);
    }

    // Level, band levels, log magnitudes and flux of run r of a batch; any thread. The log magnitudes are
    // kept for two frames at a time (the flux compares each frame with the one before), and for the run's
    // first and last frames in the batch.
    void measureRun(Batch& batch, int r, Workspace& work) const {
        const int from = r * kRun, count = std::min(kRun, batch.count - from);
        work.logMags.resize(2 * static_cast<std::size_t>(kAnalysisBins));
        // The levels in dB of each frame, kept linear until all of the run's are there: level, eight
        // bands, low, mid, high.
        constexpr int kLevels = 12;
        work.levels.resize(static_cast<std::size_t>(count) * kLevels);
        const float* samples = batch.samples.data() + static_cast<std::size_t>(from) * m_hop;
        frameRms(samples, count, m_hop, work.sums, work.levels.data(), kLevels);
        float* logMag = work.logMags.data();
        float* previous = logMag + kAnalysisBins;
        for (int i = 0; i < count; ++i) {
            float* levels = work.levels.data() + static_cast<std::size_t>(i) * kLevels;
            work.spectrum.compute(samples + static_cast<std::size_t>(i) * m_hop, work.power.data());
            m_bandMeans.measure(work.power.data(), levels + 1);
            levels[0] += 1e-7f;  // so that silence is −140 dB
            for (int b = 1; b < kLevels; ++b) levels[b] += 1e-12f;
            logMagnitude(work.power.data(), logMag);
            float* row = batch.rows.data() + static_cast<std::size_t>(from + i) * kRow;
            if (i == 0) {
                std::copy(logMag, logMag + kAnalysisBins,
                          batch.firstLogs.begin() + std::ptrdiff_t{r} * kAnalysisBins);
            } else {
                const Flux flux = fluxBetween(logMag, previous, m_bands.low);
                row[12] = flux.all;
                row[13] = flux.low;
            }
            std::swap(logMag, previous);
        }
        std::copy(previous, previous + kAnalysisBins,
                  batch.lastLogs.begin() + std::ptrdiff_t{r} * kAnalysisBins);
        tenLog10(work.levels.data(), count * kLevels);
        for (int i = 0; i < count; ++i) {
            const float* levels = work.levels.data() + static_cast<std::size_t>(i) * kLevels;
            float* row = batch.rows.data() + static_cast<std::size_t>(from + i) * kRow;
            row[0] = 2 * levels[0];  // 20 log10 of an amplitude
            std::copy(levels + 1, levels + kLevels, row + 1);
        }
    }

    // Hands the next `count` frames to the measuring threads as a new batch. When kInFlight batches are
    // already out, first waits for the oldest, measuring its runs here.
    void start(int count) {
        if (static_cast<int>(m_inFlight.size()) >= kInFlight) {
            Batch& oldest = *m_inFlight.front();
            m_threads.waitFor(this, *m_workspace, [&] { return oldest.pending == 0; });
            collectFinished();
        }
        std::unique_ptr<Batch> batch;
        if (!m_spare.empty()) {
            batch = std::move(m_spare.back());
            m_spare.pop_back();
        } else {
            batch = std::make_unique<Batch>();
        }
        const int runs = (count + kRun - 1) / kRun;
        batch->count = count;
        batch->pending = runs;
        batch->rows.resize(static_cast<std::size_t>(count) * kRow);
        batch->firstLogs.resize(static_cast<std::size_t>(runs) * kAnalysisBins);
        batch->lastLogs.resize(static_cast<std::size_t>(runs) * kAnalysisBins);
        // The batch takes the samples; the window keeps those from the next frame's start on.
        const std::size_t used = static_cast<std::size_t>(count) * m_hop;
        batch->samples.swap(m_window);
        m_window.reserve(m_room);
        m_window.assign(batch->samples.begin() + static_cast<std::ptrdiff_t>(std::min(used, m_filled)),
                        batch->samples.begin() + static_cast<std::ptrdiff_t>(m_filled));
        m_filled = m_window.size();
        m_queued += count;
        Batch* posted = batch.get();
        m_inFlight.push_back(std::move(batch));
        for (int r = 0; r < runs; ++r) {
            m_threads.post(this, &posted->pending,
                           [this, posted, r](Workspace& work) { measureRun(*posted, r, work); });
        }
    }

    // Appends the measures and flux of the finished batches at the front, in frame order.
    void collectFinished() {
        while (!m_inFlight.empty() && m_threads.locked([&] { return m_inFlight.front()->pending == 0; })) {
            std::unique_ptr<Batch> batch = std::move(m_inFlight.front());
            m_inFlight.pop_front();
            collect(*batch);
            m_spare.push_back(std::move(batch));
        }
    }

    void collect(Batch& batch) {
        const int runs = (batch.count + kRun - 1) / kRun;
        for (int r = 0; r < runs; ++r) {
            float* row = batch.rows.data() + static_cast<std::size_t>(r) * kRun * kRow;
            const float* previous =
                r == 0 ? m_prevLog.data()
                       : batch.lastLogs.data() + static_cast<std::size_t>(r - 1) * kAnalysisBins;
            std::copy(previous, previous + kAnalysisBins, m_scratchLog.begin());
            const Flux flux =
                spectralFlux(batch.firstLogs.data() + static_cast<std::size_t>(r) * kAnalysisBins,
                             m_scratchLog.data(), m_bands.low);
            row[12] = flux.all;
            row[13] = flux.low;
        }
        const float* last = batch.lastLogs.data() + static_cast<std::size_t>(runs - 1) * kAnalysisBins;
        std::copy(last, last + kAnalysisBins, m_prevLog.begin());
        // Each curve grows by the batch at once, then takes its column of the rows.
        const std::size_t at = static_cast<std::size_t>(m_frame);
        auto column = [&](std::vector<float>& curve, int c) {
            curve.resize(at + static_cast<std::size_t>(batch.count));
            for (int f = 0; f < batch.count; ++f)
                curve[at + f] = batch.rows[static_cast<std::size_t>(f) * kRow + c];
        };
        column(m_out.level, 0);
        for (int b = 0; b < 8; ++b) column(m_out.bands[b], 1 + b);
        column(m_out.low, 9);
        column(m_out.mid, 10);
        column(m_out.high, 11);
        column(m_out.flux, 12);
        column(m_out.lowFlux, 13);
        if (m_frame == 0)
            m_out.flux[0] = m_out.lowFlux[0] = 0;  // nothing before the first frame to rise from
        m_frame += batch.count;
        m_queued -= batch.count;
    }

    int m_hop;
    SpectrumBands m_bands;
    BandMeans m_bandMeans;
    RawCurves& m_out;
    MeasuringThreads& m_threads;
    std::unique_ptr<Workspace> m_workspace;  // for the runs measured on the caller's thread
    // Every samples' buffer is made this large at once (the most that a window holds before it is
    // handed out, and one read), so that none is ever copied to grow.
    std::size_t m_room = static_cast<std::size_t>(kBatch) * m_hop + kAnalysisFrame + kReadFrames;
    Samples m_window;          // samples from the start of the next frame on
    std::size_t m_filled = 0;  // samples of m_window written and committed
    std::deque<std::unique_ptr<Batch>> m_inFlight;
    std::vector<std::unique_ptr<Batch>> m_spare;  // collected batches, kept for their buffers
    long m_queued = 0;                            // frames in flight
    std::vector<float> m_prevLog;                 // log magnitudes of the last frame collected
    std::vector<float> m_scratchLog = std::vector<float>(kAnalysisBins);
    long m_frame = 0;
};

// Runs independent jobs on the measuring threads and the calling thread, and returns once all have run.
void runTogether(const std::vector<std::function<void()>>& jobs) {
    MeasuringThreads& threads = MeasuringThreads::shared();
    int pending = static_cast<int>(jobs.size());
    for (const std::function<void()>& job : jobs)
        threads.post(&jobs, &pending, [&job](Workspace&) { job(); });
    std::unique_ptr<Workspace> workspace = SpareWorkspaces::take();
    threads.waitFor(&jobs, *workspace, [&] { return pending == 0; });
    SpareWorkspaces::give(std::move(workspace));
}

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
    // file declares. The curves start with room for the declared length up to ten minutes, so that a
    // song of usual length is never copied as they grow.
    RawCurves raw;
    FrameMeter meter(sr, raw);
    {
        const auto room = static_cast<std::size_t>(
            std::min<std::int64_t>(length, static_cast<std::int64_t>(600 * sr)) / meter.hop() + 2);
        for (std::vector<float>& curve : raw.bands) curve.reserve(room);
        for (std::vector<float>* curve : {&raw.low, &raw.mid, &raw.high, &raw.level, &raw.flux, &raw.lowFlux})
            curve->reserve(room);
    }
    std::int64_t pos = 0;
    double last = -1;
    for (;;) {
        const int k = file->read(meter.space(kReadFrames), kReadFrames);
        if (k < 0) {
            if (pos < 1) return file->lastError();
            break;  // analyse what was read
        }
        if (k < 1) break;
        pos += k;
        if (pos > longest) return AnalyzerError::unreadable;
        meter.commit(k);
        const double p = std::min(static_cast<double>(pos) / static_cast<double>(length), 1.0) * 0.9;
        if (p - last > 0.01) {
            report(p);
            last = p;
        }
    }
    meter.finish(static_cast<long>(pos));

    SongAnalysis a;
    a.frameRate = sr / meter.hop();
    a.offset = 1024.0 / sr;
    a.duration = static_cast<double>(length) / sr;
    const int n = static_cast<int>(meter.frames());

    // The curves are made on the measuring threads too, each on its own.
    std::vector<float> onset;
    std::vector<std::function<void()>> jobs;
    for (int b = 0; b < 8; ++b)
        jobs.emplace_back([&raw, b] { scaleCurve(raw.bands[b], 0.1, 0.995, 18, 1.0f); });
    for (std::vector<float>* curve : {&raw.low, &raw.mid, &raw.high})
        jobs.emplace_back([curve] { scaleCurve(*curve, 0.1, 0.995, 12, 1.3f); });
    jobs.emplace_back([&raw] { scaleCurve(raw.level, 0.05, 0.995, 18, 1.0f); });
    jobs.emplace_back([&] { onset = songOnsets(raw.flux, a.frameRate); });
    runTogether(jobs);
    for (int b = 0; b < 8; ++b) a.spectrum[b] = std::move(raw.bands[b]);
    a.low = std::move(raw.low);
    a.mid = std::move(raw.mid);
    a.high = std::move(raw.high);
    a.level = std::move(raw.level);
    raw.flux = {};

    a.hits = songPeaks(onset, a.frameRate);
    std::vector<float> peaks;
    for (float v : a.hits) {
        if (v > 0) peaks.push_back(v);
    }
    if (!peaks.empty()) {
        const auto at = peaks.begin() + songAnalysisTruncated((peaks.size() - 1) * 0.95);
        std::nth_element(peaks.begin(), at, peaks.end());
        float ref = *at;
        if (ref <= 1e-6f) ref = 1e-6f;
        for (float& h : a.hits) {
            if (h > 0) h = std::min(h / ref, 1.0f);
        }
    }
    report(0.95);

    jobs.clear();
    jobs.emplace_back([&] {
        for (int b = 0; b < 240; ++b) {
            const int lo = static_cast<int>(static_cast<long>(b) * n / 240);
            const int hi =
                std::min(std::max(lo + 1, static_cast<int>(static_cast<long>(b + 1) * n / 240)), n);
            float greatest = 0;
            for (int i = lo; i < hi; ++i) greatest = std::max(greatest, a.level[i]);
            a.overview[b] = greatest;
        }
    });
    jobs.emplace_back([&] {
        a.bpm = songTempo(n, onset, a.frameRate);
        a.beatOffset = a.offset;
        if (a.bpm && *a.bpm > 0) {
            // The autocorrelation's tempo is only as fine as its whole-frame lags, a few tenths of a
            // percent: enough for the tempo shown, not for a grid laid over minutes of music.
            if (std::optional<SongBeatGrid> grid =
                    songBeatGrid(*a.bpm, onset, raw.lowFlux, a.frameRate, a.offset)) {
                a.bpm = grid->bpm;
                a.beatOffset = grid->beatOffset;
            }
        }
    });
    for (int g = 0; g < 3; ++g) {
        jobs.emplace_back([&a, g] {
            a.growthCurves[g] = growthCurve(g == 0 ? a.low : g == 1 ? a.mid : a.high);
        });
    }
    jobs.emplace_back([&a] { a.strikes = findStrikes(a.hits, a.frameRate, a.offset); });
    runTogether(jobs);
    report(1.0);
    return a;
}

void scaleCurve(std::vector<float>& curve, double pl, double ph, float minSpan, float exponent) {
    if (curve.empty()) return;
    // The two percentiles are the values a full sort would put at their places; selecting them costs a
    // pass or two over the curve rather than a sort.
    std::vector<float> sorted = curve;
    const auto at = [&](double p) {
        return sorted.begin() + std::clamp<long>(songAnalysisTruncated((sorted.size() - 1) * p), 0,
                                                 static_cast<long>(sorted.size()) - 1);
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
    const int w = std::max(songAnalysisTruncated(frameRate * 0.25), 1);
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
    const int m = std::max(songAnalysisTruncated(frameRate * 0.05), 2);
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
    const int minLag = std::max(songAnalysisTruncated(f / 180.0), 2);
    const int maxLag = songAnalysisTruncated(f / 70.0);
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
    const int lo = std::max(songAnalysisTruncated(std::floor((a - offset) * frameRate)) + 1, 0);
    const int hi = std::min(songAnalysisTruncated(std::floor((b - offset) * frameRate)),
                            static_cast<int>(hits.size()) - 1);
    if (hi < lo) return 0;
    float greatest = 0;
    for (int i = lo; i <= hi; ++i) greatest = std::max(greatest, hits[i]);
    return greatest;
}

}  // namespace tessaron
