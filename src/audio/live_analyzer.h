// The live analyser: turns captured sound (this computer's own sound or an audio input) into one reading
// per drawn frame: levels, eight bands, hits, tempo, beats and sun.
//
// The capture thread only feeds: each buffer is mixed to mono into a fixed inbox ring with a time mark,
// under the inbox mutex held for that one pass. All analysis happens inside reading() on the main thread,
// which drains the samples that arrived up to a point in time and analyses every whole 2048-sample frame
// at a hop of a hundredth of a second.
#pragma once

#include "audio/pcm_buffer.h"
#include "audio/spectrum_bands.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tessaron {

class LiveAnalyzer {
public:
    // One measurement per drawn frame; a plain value that crosses threads as a copy.
    struct Reading {
        double low = 0;                    // 0…1, 25 to 250 Hz, scaled and shaped
        double mid = 0;                    // 0…1, 250 to 2000 Hz
        double high = 0;                   // 0…1, 2000 Hz to 16 kHz or the Nyquist limit
        std::array<double, 8> spectrum{};  // 0…1 each, the eight bands
        double hit = 0;                    // 0…1, strongest hit since the previous reading
        std::optional<double> beats;       // beat count at the clock; absent while no tempo is known
        std::array<double, 3> sun{};       // 0…1 each, short- against long-term energy of low, mid, high
        bool sounding = false;             // sound is present
    };

    // A fixed ring of floats with a running sum.
    struct Ring {
        std::vector<float> storage;  // fixed size, made at creation
        int next = 0;                // slot of the next value
        int count = 0;               // values held, at most storage.size()
        double sum = 0;              // sum of the values held

        explicit Ring(int size = 1);
        int size() const { return static_cast<int>(storage.size()); }
        void push(float v);
        // The last min(n, count) values, oldest first, written into out (resized).
        void last(int n, std::vector<float>& out) const;
        std::vector<float> last(int n) const;
    };

    // A time mark: the stream's first `count` samples had all arrived by host time `time` (seconds).
    struct Mark {
        std::int64_t count = 0;
        double time = 0;
    };

    static constexpr int kInboxSize = 131072;  // mono samples in the inbox ring
    static constexpr int kMaxTake = 65536;     // at most half the ring is taken per drain
    static constexpr int kMaxMarks = 256;
    static constexpr int kChannels = 12;  // 0…7 bands, 8 low, 9 mid, 10 high, 11 frame level
    static constexpr int kMaxPeaks = 128;

    // silence: threshold in dB of the frame level (−70 when absent); sampleRate of the captured stream in
    // Hz (> 0); latency: output latency in seconds, split into the drain delay and the beat lag. Main thread.
    LiveAnalyzer(std::optional<float> silence, double sampleRate, double latency);
    ~LiveAnalyzer();
    LiveAnalyzer(const LiveAnalyzer&) = delete;
    LiveAnalyzer& operator=(const LiveAnalyzer&) = delete;

    // Mixes one buffer to mono into the inbox and adds a mark at hostTime (seconds, host clock, of the
    // buffer's first sample) + frames / sampleRate. Capture thread; allocates nothing, holds the inbox
    // mutex for one pass over the buffer. A buffer without data, frames or channels is ignored.
    void feed(const PcmBuffer& buffer, double hostTime);

    // Drains the inbox up to hostTime less the delay and sync offset, analyses every whole frame and
    // returns the reading. frameInterval: seconds since the previous drawn frame. Main thread.
    Reading reading(double hostTime, double frameInterval);

    // Takes over the state of the analyser this one replaces (same tempo and beat grid; histories, scales,
    // peaks, tally and energies only when the frame rates agree). Main thread.
    void carryOver(LiveAnalyzer& old);

    // Fixes the tempo at bpm. With a beat time (seconds on the analyser's clock) a whole beat falls on it,
    // nearest to the present count; without one the count runs on continuously. Main thread.
    void fixTempo(std::optional<double> beatTime, double bpm);
    // Moves the beat anchor to the present analysis time without changing the count. Main thread.
    void advanceBeats();
    // Releases a fixed tempo: the grid goes on with the heard tempo from the present count. Main thread.
    void releaseFixedTempo();
    // Moves every beat `seconds` later (earlier when negative); nothing without a tempo. Main thread.
    void nudgeBeats(double seconds);

    // Analysis time: the end of the last analysed frame (offset before any), in seconds. Main thread.
    double analysisTime() const;
    // The beat clock: analysis time less the beat lag, in seconds. Main thread.
    double clock() const;

    // The user's settings, main thread: sync offset in seconds (positive shows the sound later) and
    // sensitivity 0…1 (0.5: the levels read linearly).
    double sync = 0;
    double sensitivity = 0.5;

    std::optional<double> heardBPM() const { return m_heardBPM; }
    std::optional<double> fixedBPM() const { return m_fixedBPM; }
    double anchorBeats() const { return m_anchorBeats; }
    double anchorTime() const { return m_anchorTime; }
    double phaseDebt() const { return m_phaseDebt; }
    std::optional<double> candidate() const { return m_candidate; }

    float silence() const { return m_silence; }
    double sampleRate() const { return m_sampleRate; }
    double delay() const { return m_delay; }      // seconds the drain point is held back
    double beatLag() const { return m_beatLag; }  // seconds taken off the analysis time for the clock
    int hop() const { return m_hop; }
    double frameRate() const { return m_frameRate; }
    std::int64_t frames() const { return m_frames; }
    bool sounding() const { return m_sounding; }
    int quietFrames() const { return m_quietFrames; }
    const SpectrumBands& bandRanges() const { return m_bands; }
    const std::array<float, kChannels>& latest() const { return m_latest; }
    const std::array<std::array<float, 2>, kChannels>& scales() const { return m_scales; }  // (lo, span) dB
    const std::array<Ring, kChannels>& history() const { return m_history; }
    const Ring& fluxRing() const { return m_flux; }
    const Ring& onsetRing() const { return m_onset; }
    const Ring& lowFluxRing() const { return m_lowFlux; }
    const std::vector<double>& tally() const { return m_tally; }
    int farRuns() const { return m_farRuns; }
    // The marks held in the inbox, oldest first, and the samples ever written. Any thread (takes the lock).
    std::vector<Mark> marks() const;
    std::int64_t written() const;
    // The inbox sample at a stream index (modulo the ring). Any thread (takes the lock).
    float inboxSample(std::int64_t index) const;
    // Stream index of the next sample to take out of the inbox. Main thread.
    std::int64_t taken() const { return m_taken; }

    // The longest drain lag the inbox can serve at this sample rate, in seconds: half the ring.
    double maxLag() const;

    // Tempo and phase internals, main thread; exposed so that their rules can be checked on set values.
    void setOnsetForTesting(const std::vector<float>& values);
    void setLowFluxForTesting(const std::vector<float>& values, std::int64_t frames);
    void setTempoStateForTesting(std::optional<double> heard, double anchorTime, double anchorBeats,
                                 std::optional<double> candidate = std::nullopt);
    void setPhaseDebtForTesting(double debt) { m_phaseDebt = debt; }
    void detectHit();
    void estimateTempo();
    void alignPhase(bool snap, double tempo);
    double tallyScore(double bpm) const;

private:
    struct Inbox {
        std::vector<float> samples;           // kInboxSize mono samples, by stream index modulo the size
        std::int64_t written = 0;             // samples ever written
        std::array<Mark, kMaxMarks> marks{};  // a ring: oldest at markStart
        int markStart = 0;
        int markCount = 0;
        const Mark& newest() const { return marks[(markStart + markCount - 1) % kMaxMarks]; }
        const Mark& mark(int i) const { return marks[(markStart + i) % kMaxMarks]; }
    };

    void drainInbox(double drainTime);
    void analyzeFrame(const float* x);
    void rescale();
    std::optional<double> tempo() const;
    double beatsAt(double analysisTime) const;
    double tempoWeight(double bpm) const;
    void resetTempoSearch();

    float m_silence;
    double m_sampleRate;
    double m_delay;
    double m_beatLag;

    mutable std::mutex m_inboxLock;  // held only for one pass of feeding or one copy out of the inbox
    Inbox m_inbox;                   // guarded by m_inboxLock

    std::int64_t m_taken = 0;
    std::vector<float> m_takeBuf;  // kMaxTake samples copied out under the lock
    std::vector<float> m_pending;
    std::int64_t m_pendingStart = 0;
    int m_hop;
    double m_frameRate;
    std::int64_t m_frames = 0;
    double m_offset = 0;
    std::optional<double> m_zero;

    FrameSpectrum m_spectrum;
    SpectrumBands m_bands;
    std::vector<float> m_power, m_logMag, m_prevLog;

    std::array<Ring, kChannels> m_history;
    std::array<std::array<float, 2>, kChannels> m_scales{};
    std::array<float, kChannels> m_latest{};
    bool m_sounding = false;
    int m_quietFrames = 0;
    Ring m_flux, m_onset, m_lowFlux;
    std::vector<float> m_peaks;
    double m_heldHit = 0;
    std::array<double, 3> m_shortEnergy{}, m_longEnergy{};
    std::optional<double> m_heardBPM, m_fixedBPM;
    std::optional<double> m_candidate;
    int m_candidateRuns = 0;
    std::vector<double> m_tally;
    int m_farRuns = 0;
    double m_anchorTime = 0;
    double m_anchorBeats = 0;
    double m_phaseDebt = 0;

    std::vector<float> m_scratch, m_sorted;  // reused by hit detection, rescale and the tempo step
};

}  // namespace tessaron
