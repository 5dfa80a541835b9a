// The live analyser's inbox, frames, levels and bands. Hits, tempo, beats and the reading live in
// live_analyzer_tempo.cpp.
#include "audio/live_analyzer.h"

#include "platform/core/main_queue.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace tessaron {
namespace {

constexpr int kHalfFrame = kAnalysisFrame / 2;
// Erasing the front of m_pending moves everything behind it, so consumed samples pile up to this
// limit before they are cut.
constexpr std::int64_t kTrimAfter = 16384;  // consumed samples that may pile up in pending

int truncated(double x) { return static_cast<int>(x); }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Ring

LiveAnalyzer::Ring::Ring(int size) : storage(static_cast<size_t>(std::max(size, 1)), 0.0f) {}

void LiveAnalyzer::Ring::push(float v) {
    if (count == size()) {
        // The old value leaves the sum before its slot is overwritten, else it could no longer be
        // subtracted.
        sum -= storage[next];
    } else {
        ++count;
    }
    storage[next] = v;
    sum += v;
    next = (next + 1) % size();
}

void LiveAnalyzer::Ring::last(int n, std::vector<float>& out) const {
    const int m = std::clamp(n, 0, count);
    out.resize(static_cast<size_t>(m));
    // The walk starts m slots behind next. With size 4, next 1 and m 3 the first index is −2; a
    // remainder keeps that sign in C++, so the added size makes it 2, and slots 2, 3 and 0 are
    // read.
    for (int k = 0; k < m; ++k) out[k] = storage[((next - m + k) % size() + size()) % size()];
}

std::vector<float> LiveAnalyzer::Ring::last(int n) const {
    std::vector<float> out;
    last(n, out);
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Set-up

LiveAnalyzer::LiveAnalyzer(std::optional<float> silence, double sampleRate, double latency)
    : m_silence(silence.value_or(-70.0f)),
      m_sampleRate(sampleRate),
      m_delay(std::max(latency - kHalfFrame / sampleRate, 0.0)),
      m_beatLag(std::max(latency, 0.0) - m_delay),
      m_hop(analysisHop(sampleRate)),
      m_frameRate(sampleRate / m_hop),
      m_bands(SpectrumBands::forRate(sampleRate)),
      m_flux(std::max(truncated(m_frameRate * 0.5), 1)),
      m_onset(std::max(truncated(m_frameRate * 8), 1)),
      m_lowFlux(std::max(truncated(m_frameRate * 8), 1)) {
    assert(sampleRate > 0 && "the analyser needs a positive sample rate");
    m_inbox.samples.assign(kInboxSize, 0.0f);
    m_takeBuf.assign(kMaxTake, 0.0f);
    // A drain leaves at most kTrimAfter consumed samples plus less than one frame, and a take adds
    // at most kMaxTake, so m_pending does not reallocate while sound is drained.
    m_pending.reserve(kTrimAfter + kMaxTake + kAnalysisFrame);
    m_power.assign(kAnalysisBins, 0.0f);
    m_logMag.assign(kAnalysisBins, 0.0f);
    m_prevLog.assign(kAnalysisBins, 0.0f);
    const int historySize = std::max(truncated(m_frameRate * 45), 1);
    for (auto& ring : m_history) ring = Ring(historySize);
    // Until rescale() has enough history, levels are read from the silence threshold to 18 dB
    // above it, −70 to −52 dB by default.
    for (auto& scale : m_scales) scale = {m_silence, 18.0f};
    m_peaks.reserve(kMaxPeaks + 1);
}

LiveAnalyzer::~LiveAnalyzer() = default;

double LiveAnalyzer::maxLag() const { return kMaxTake / m_sampleRate; }

// ---------------------------------------------------------------------------------------------------
// Feeding (capture thread)

void LiveAnalyzer::feed(const PcmBuffer& buffer, double hostTime) {
    if (!buffer.data || buffer.frames <= 0 || buffer.channels <= 0) return;
    const float scale = 1.0f / static_cast<float>(buffer.channels);
    std::lock_guard lock(m_inboxLock);
    float* samples = m_inbox.samples.data();
    const std::int64_t written = m_inbox.written;
    for (int i = 0; i < buffer.frames; ++i) {
        float sum = 0.0f;
        for (int c = 0; c < buffer.channels; ++c) sum += buffer.at(i, c);
        samples[(written + i) % kInboxSize] = sum * scale;
    }
    m_inbox.written = written + buffer.frames;
    // The marks live in a fixed ring: a full ring overwrites its oldest mark, so 256 remain.
    Mark mark{m_inbox.written, hostTime + buffer.frames / m_sampleRate};
    if (m_inbox.markCount < kMaxMarks) {
        m_inbox.marks[(m_inbox.markStart + m_inbox.markCount) % kMaxMarks] = mark;
        ++m_inbox.markCount;
    } else {
        m_inbox.marks[m_inbox.markStart] = mark;
        m_inbox.markStart = (m_inbox.markStart + 1) % kMaxMarks;
    }
}

std::vector<LiveAnalyzer::Mark> LiveAnalyzer::marks() const {
    std::lock_guard lock(m_inboxLock);
    std::vector<Mark> out;
    for (int i = 0; i < m_inbox.markCount; ++i) out.push_back(m_inbox.mark(i));
    return out;
}

std::int64_t LiveAnalyzer::written() const {
    std::lock_guard lock(m_inboxLock);
    return m_inbox.written;
}

float LiveAnalyzer::inboxSample(std::int64_t index) const {
    std::lock_guard lock(m_inboxLock);
    return m_inbox.samples[static_cast<size_t>(((index % kInboxSize) + kInboxSize) % kInboxSize)];
}

// ---------------------------------------------------------------------------------------------------
// Draining (main thread)

void LiveAnalyzer::drainInbox(double drainTime) {
    std::int64_t start = 0;
    int count = 0;
    std::optional<Mark> newest;
    {
        std::lock_guard lock(m_inboxLock);
        const Inbox& in = m_inbox;
        double t = drainTime;
        // Once marks have been dropped, a drain point behind the oldest one would find no mark until the
        // sound stops; it is served from the oldest mark held instead.
        if (in.markCount == kMaxMarks && t < in.mark(0).time) t = in.mark(0).time;
        // Without a mark old enough, upto stays at m_taken and nothing is taken. Otherwise whole
        // buffers are released: with marks of 480 samples at 1.00 s and 960 at 1.01 s, a drain
        // point of 1.005 s gives 480.
        std::int64_t upto = m_taken;
        for (int i = in.markCount - 1; i >= 0; --i) {
            if (in.mark(i).time <= t) {
                upto = in.mark(i).count;
                break;
            }
        }
        // At most half the ring per drain, and never samples that newer sound has already overwritten.
        start = std::max({upto - kMaxTake, m_taken, in.written - kInboxSize});
        if (upto > start) {
            count = static_cast<int>(upto - start);
            for (int i = 0; i < count; ++i) m_takeBuf[i] = in.samples[(start + i) % kInboxSize];
        }
        if (in.markCount > 0) newest = in.newest();
    }
    if (count == 0) return;

    // Must run on the first take, before m_taken moves. The newest mark's time less the duration
    // of its samples is the host time of this stream's sample 0; m_zero, set by carryOver(), is
    // the host time at which the old analyser's time read 0. Their difference puts this stream on
    // the old time line, where the inherited beat anchor still holds.
    if (m_taken == 0 && m_zero && newest) m_offset = newest->time - newest->count / m_sampleRate - *m_zero;
    if (start != m_taken) {
        // The reader fell behind: the partial frame no longer joins the new samples.
        m_pending.clear();
        m_pendingStart = 0;
    }
    m_taken = start + count;
    m_pending.insert(m_pending.end(), m_takeBuf.begin(), m_takeBuf.begin() + count);
    // Frames overlap, as the start moves by a hop and not by a frame. With a hop of 480, 2528
    // pending samples give two frames, from 0 and from 480; the rest waits for the next drain.
    while (static_cast<std::int64_t>(m_pending.size()) - m_pendingStart >= kAnalysisFrame) {
        analyzeFrame(m_pending.data() + m_pendingStart);
        m_pendingStart += m_hop;
    }
    if (m_pendingStart > kTrimAfter) {
        const auto cut = std::min<std::int64_t>(m_pendingStart, static_cast<std::int64_t>(m_pending.size()));
        m_pending.erase(m_pending.begin(), m_pending.begin() + cut);
        m_pendingStart -= cut;
    }
}

// ---------------------------------------------------------------------------------------------------
// One frame

void LiveAnalyzer::analyzeFrame(const float* x) {
    const float level = levelDb(x, kAnalysisFrame);
    m_spectrum.compute(x, m_power.data());
    for (int i = 0; i < 8; ++i) m_latest[i] = rangeDb(m_power.data(), m_bands.bands[i]);
    m_latest[8] = rangeDb(m_power.data(), m_bands.low);
    m_latest[9] = rangeDb(m_power.data(), m_bands.mid);
    m_latest[10] = rangeDb(m_power.data(), m_bands.high);
    m_latest[11] = level;
    logMagnitude(m_power.data(), m_logMag.data());
    Flux flux = spectralFlux(m_logMag.data(), m_prevLog.data(), m_bands.low);
    // The first frame has no previous one to rise from: measured against zeros its flux would be the
    // whole spectrum, a false onset far above any real one that skews the first tempo steps. It counts
    // as no rise, as in the song analysis.
    if (m_frames == 0) flux = {};
    ++m_frames;

    if (level < m_silence) {
        ++m_quietFrames;
        // Short gaps are ridden over: at 100 frames a second the 26th quiet frame in a row ends
        // the sounding state, while a single loud one restores it.
        if (m_quietFrames > truncated(m_frameRate * 0.25)) m_sounding = false;
        // Tested for equality so that a quiet stretch resets the search once, at its 150th frame
        // for 100 frames a second. The heard tempo is kept.
        if (m_quietFrames == truncated(m_frameRate * 1.5)) resetTempoSearch();
    } else {
        m_quietFrames = 0;
        m_sounding = true;
    }
    if (!m_sounding) {
        // Silent frames still push zeros: alignPhase() dates the values of m_lowFlux by counting
        // back from m_frames, and a skipped push would shift them. The histories get nothing, so
        // silence does not drag the level scales down.
        m_flux.push(0);
        m_onset.push(0);
        m_lowFlux.push(0);
        return;
    }
    for (int i = 0; i < kChannels; ++i) m_history[i].push(m_latest[i]);
    if (m_frames % std::max(truncated(m_frameRate * 0.5), 1) == 0) rescale();

    // The mean is taken before the new flux enters, so a rise does not lift its own threshold. A
    // mean of 2 gives a threshold of 2.3, and a flux of 3 then leaves an onset of 0.7.
    const float mean = m_flux.count > 0 ? static_cast<float>(m_flux.sum / m_flux.count) * 1.15f : 0.0f;
    m_flux.push(flux.all);
    m_onset.push(std::max(flux.all - mean, 0.0f));
    m_lowFlux.push(flux.low);
    detectHit();
    if (m_frames % std::max(truncated(m_frameRate), 1) == 0) estimateTempo();
}

void LiveAnalyzer::rescale() {
    for (int i = 0; i < kChannels; ++i) {
        m_history[i].last(m_history[i].count, m_sorted);
        const int count = static_cast<int>(m_sorted.size());
        if (count < 21) continue;
        std::sort(m_sorted.begin(), m_sorted.end());
        const double p = i == 11 ? 0.05 : 0.10;
        // Percentiles keep single outliers from setting the scale. For 101 values of a band the
        // ends are the sorted values 10 and 98.
        const float lo = m_sorted[truncated((count - 1) * p)];
        float hi = m_sorted[truncated((count - 1) * 0.98)];
        const float minSpan = (i >= 8 && i <= 10) ? 8.0f : 18.0f;
        // A steady sound has a narrow spread; without a least span its small changes would fill
        // the whole range, and a span of zero would make reading() divide by zero.
        if (hi - lo < minSpan) hi = lo + minSpan;
        m_scales[i] = {lo, hi - lo};
    }
}

// ---------------------------------------------------------------------------------------------------
// Time

double LiveAnalyzer::analysisTime() const {
    if (m_frames == 0) return m_offset;
    // The first term reaches the centre of the last frame, the second its end. At 48000 Hz the
    // first frame ends 2048 / 48000 s = 42.7 ms after m_offset.
    return m_offset + (static_cast<double>(m_frames - 1) * m_hop + kHalfFrame) / m_sampleRate +
           kHalfFrame / m_sampleRate;
}

// The beat lag is the part of the latency that the drain delay leaves over, at most half a frame.
// At 48000 Hz a latency of 100 ms splits into 78.7 ms of delay and 21.3 ms of lag; one of 10 ms is
// all lag.
double LiveAnalyzer::clock() const { return analysisTime() - m_beatLag; }

// ---------------------------------------------------------------------------------------------------
// Hand-over

void LiveAnalyzer::carryOver(LiveAnalyzer& old) {
    TESSARON_ASSERT_MAIN();
    // Taking over from itself would add the time already analysed to m_offset and make the clock
    // jump ahead.
    if (&old == this) return;
    // Ring sizes follow the frame rate and the tally is indexed by lag in frames, so at another
    // rate the same slots would stand for other durations.
    if (old.m_frameRate == m_frameRate) {
        m_history = old.m_history;
        m_scales = old.m_scales;
        m_peaks = old.m_peaks;
        m_tally = old.m_tally;
        m_shortEnergy = old.m_shortEnergy;
        m_longEnergy = old.m_longEnergy;
    }
    {
        std::lock_guard lock(old.m_inboxLock);
        if (old.m_inbox.markCount > 0) {
            const Mark& newest = old.m_inbox.newest();
            m_zero = newest.time - old.m_offset - newest.count / old.m_sampleRate;
        } else {
            m_zero = old.m_zero;
        }
    }
    // Time goes on from where the old analyser stopped until the first take replaces this offset
    // with the exact one, provided m_zero is known.
    m_offset = old.analysisTime();
    m_heardBPM = old.m_heardBPM;
    m_fixedBPM = old.m_fixedBPM;
    m_anchorTime = old.m_anchorTime;
    m_anchorBeats = old.m_anchorBeats;
    m_phaseDebt = old.m_phaseDebt;
}

}  // namespace tessaron
