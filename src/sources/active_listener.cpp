// The active listener port on the listening manager (SoundListener) and its live analyser.
#include <cstdio>

#include "audio/sound_listener.h"
#include "sources/song_ports.h"

namespace tessaron {

namespace {

constexpr int kRestartRetries = 3;  // further tries, 1 s apart, of a capture rebuilt without a format

// Serves the ActiveListener port from a SoundListener that it owns. Plain questions and commands
// pass straight through, while the beat grid and the tempo calls go to the listener's analyser.
// That analyser can be null, so those calls fetch it afresh each time and test it before use.
class ActiveSoundListener final : public ActiveListener {
public:
    explicit ActiveSoundListener(std::unique_ptr<SoundListener> listener) : m_listener(std::move(listener)) {
        // The listener is ours and goes first, so its callbacks never outlive this object.
        m_listener->onSpeakers = [this] {
            // Tested when the event arrives, so the callback may be set after wrap() or left
            // unset.
            if (onSpeakers) onSpeakers();
        };
        m_listener->onRefused = [this](MusicApp app) {
            if (onRefused) onRefused(app);
        };
    }

    void setSensitivity(double sensitivity) override { m_listener->setSensitivity(sensitivity); }
    std::optional<std::string> timingKey() const override { return m_listener->timingKey(); }
    void setSync(double seconds) override { m_listener->setSync(seconds); }

    std::optional<LiveAnalyzer::Reading> reading(double now, double dt) override {
        return m_listener->reading(now, dt);
    }
    bool sounding() const override { return m_listener->sounding(); }
    std::optional<double> bpm() const override { return m_listener->bpm(); }
    std::optional<double> heardBPM() const override { return m_listener->heardBPM(); }
    bool tempoFixed() const override { return m_listener->tempoFixed(); }
    std::optional<BeatGrid> beatGrid() const override {
        const LiveAnalyzer* analyzer = m_listener->analyzer();
        if (!analyzer) {
            return std::nullopt;
        }
        // The values are given by position, with the anchor's time before its beat count.
        // AppModel::beatNow() works out the beat from them, taking the fixed tempo before the
        // heard one: at 120 BPM, with an anchor of 8 beats at 10 s and the clock at 11.5 s, it is
        // 8 + 120 × 1.5 / 60 = 11.
        return BeatGrid{analyzer->fixedBPM(), analyzer->heardBPM(), analyzer->anchorTime(),
                        analyzer->anchorBeats(), analyzer->clock()};
    }
    std::optional<std::pair<double, double>> trackProgress(double now) const override {
        return m_listener->trackProgress(now);
    }
    std::optional<LiveTrack> track() const override { return m_listener->track(); }
    std::optional<InputChoice> input() const override { return m_listener->input(); }
    std::optional<std::string> timingName() const override { return m_listener->timingName(); }
    void nudgeBeat(double seconds) override { m_listener->nudgeBeat(seconds); }
    // Without an analyser the call does nothing, and the tempo is not kept for a later one.
    void fixTempo(std::optional<double> beatTime, double bpm) override {
        if (LiveAnalyzer* analyzer = m_listener->analyzer()) {
            analyzer->fixTempo(beatTime, bpm);
        }
    }
    void releaseFixedTempo() override {
        LiveAnalyzer* analyzer = m_listener->analyzer();
        if (analyzer && analyzer->fixedBPM()) {
            // The beats are advanced while the fixed tempo still holds, and only then is it
            // released; the other way round they would be advanced without it. With no fixed tempo
            // neither call is made.
            analyzer->advanceBeats();
            analyzer->releaseFixedTempo();
        }
    }
    void publishTempo() override {
        if (const LiveAnalyzer* analyzer = m_listener->analyzer()) {
            m_listener->publishTempo(*analyzer);
        }
    }
    void setRecorder(std::shared_ptr<PcmRecorder> recorder) override {
        m_listener->setRecorder(std::move(recorder));
    }
    void send(MusicRemote::Command command, MusicApp app) override { m_listener->send(command, app); }

    bool start() override {
        if (!m_listener->start()) return true;
        std::fprintf(stderr, "Tessaron: listening could not start\n");
        return false;
    }
    void stop() override { m_listener->stop(); }
    std::optional<std::string> only() const override { return m_listener->only(); }
    void setOnly(std::optional<std::string> app) override {
        // The choice is set before the restart, so that the rebuilt capture starts with it. There
        // is no test for an unchanged app, so setting the same one again restarts too.
        m_listener->setOnly(std::move(app));
        m_listener->restart(true, kRestartRetries);
    }
    bool lost() const override { return m_listener->lost(); }
    bool waiting() const override { return m_listener->waiting(); }
    bool deaf() const override { return m_listener->deaf(); }
    std::vector<std::string> apps() const override { return m_listener->apps(); }
    std::shared_ptr<const MusicRemote::Picture> artwork() const override { return m_listener->artwork(); }
    std::set<MusicApp> refused() const override { return m_listener->refused(); }
    std::optional<MusicApp> remoteApp() const override { return m_listener->remoteApp(); }
    void seek(double seconds) override { m_listener->seek(seconds); }

private:
    // Destroyed before the base class's members, so the inherited onSpeakers and onRefused still
    // exist while the listener is torn down.
    std::unique_ptr<SoundListener> m_listener;
};

}  // namespace

// Takes over the listener, which must not be null, as the constructor sets its callbacks at once.
// Those callbacks hold the new object's address, which stays the same for as long as the shared
// pointer keeps it.
std::shared_ptr<ActiveListener> ActiveListener::wrap(std::unique_ptr<SoundListener> listener) {
    return std::make_shared<ActiveSoundListener>(std::move(listener));
}

}  // namespace tessaron
