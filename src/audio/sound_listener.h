// The listening manager: while the user listens to live sound (this computer's sound, one application's
// sound, or an audio input) it runs the capture, feeds one live analyser made for the capture's sample
// rate, hands the stage one reading per drawn frame, revives a capture whose buffers stop, restarts it
// when the default output or the device's sample rate changes, and marks an unplugged input lost. It
// publishes the tempo and the listening state, and, for this computer's sound, follows and steers the
// music player that is heard (track, artwork, progress, play/pause, next, previous).
//
// Everything runs on the main thread except the capture handler, which runs on the capture thread and
// touches only two boxes (the analyser to feed, the recorder to feed), each under its own mutex held for
// one copy. Tasks the listener posts hold it weakly and carry the analyser they were made for: they do
// nothing once the listener is gone or has replaced that analyser.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "audio/input_choice.h"
#include "audio/live_analyzer.h"
#include "audio/live_track.h"
#include "audio/music_app.h"
#include "audio/music_remote.h"
#include "audio/pcm_recorder.h"
#include "audio/sound_listener_ports.h"

namespace tessaron {

class SoundListener {
public:
    // The observable properties; onChange names the one that changed.
    enum class Property {
        lost,
        timingKey,
        timingName,
        sync,
        sensitivity,
        apps,
        only,
        sounding,
        bpm,
        heardBPM,
        tempoFixed,
        waiting,
        deaf,
        announced,
        artwork,
        refused,
    };

    // A playing position: `seconds` into the track, valid at host time `at`.
    struct Position {
        double seconds = 0;
        double at = 0;
        bool operator==(const Position&) const = default;
    };

    // A cover picture; compared as an object (a new answer's picture is a new object).
    using Artwork = std::shared_ptr<const MusicRemote::Picture>;

    using StartFailure = std::variant<ComputerSoundTap::Failure, InputTap::Failure>;

    // A listener of `input`, or of this computer's sound when none, on PulseAudio and MPRIS. Main thread.
    explicit SoundListener(std::optional<InputChoice> input);
    // The same on the given back ends (tests).
    SoundListener(std::optional<InputChoice> input, std::unique_ptr<ListenerSound> sound,
                  std::unique_ptr<ListenerRemote> remote);
    // Stops first. Main thread.
    ~SoundListener();
    SoundListener(const SoundListener&) = delete;
    SoundListener& operator=(const SoundListener&) = delete;

    // ---- Listening -------------------------------------------------------------------------------

    // Starts capture, makes the analyser and the watches. Returns the tap's failure, in which case
    // nothing runs and nothing was stored. A missing input is no failure: `lost` is set and the
    // analyser runs at 48 kHz until the input comes back. Main thread; waits for the sound server.
    std::optional<StartFailure> start();
    // Ends capture, the watches and the now-playing watch; forgets the track. The tempo and the
    // listening flags keep their values. Main thread.
    void stop();
    // Rebuilds the capture and the analyser (only between start and stop). fresh: the new analyser
    // starts without the old one's tempo and beat grid. A restart that gets no format tries again 1 s
    // later, `retries` times. Main thread.
    void restart(bool fresh, int retries);

    // The reading of this drawn frame, or none while no analyser exists. now: host seconds; dt: the
    // frame's time step in seconds. Watches the capture (revive, quiet, never heard) and posts changes
    // of the published state to the main queue. Main thread.
    std::optional<LiveAnalyzer::Reading> reading(double now, double dt);

    // Store the value (told only when it differs) and hand it to the current analyser. Main thread.
    void setSensitivity(double sensitivity);  // 0…1
    void setSync(double seconds);
    // Copies an analyser's tempo into bpm, heardBPM and tempoFixed (rounded to 0.1 BPM). Main thread.
    void publishTempo(const LiveAnalyzer& analyzer);
    // Moves the live beat `seconds` later (earlier when negative); nothing without a tempo. Main thread.
    void nudgeBeat(double seconds);
    // The one application listened to (a name of `apps`), or every one; the caller restarts (fresh).
    void setOnly(std::optional<std::string> only);

    // The current analyser (the live clock, fixing the tempo), or null. Main thread.
    LiveAnalyzer* analyzer() const { return m_analyzer.get(); }
    // Puts the recorder into the recorder slot (null empties it). While it is there every captured
    // buffer reaches it, stamped with its time plus the tap's output latency. Any thread.
    void setRecorder(std::shared_ptr<PcmRecorder> recorder);

    // Called after timingKey or timingName changed. Main thread.
    std::function<void()> onSpeakers;
    // Called the first time a player refuses to be steered. Main thread.
    std::function<void(MusicApp)> onRefused;
    // Called after an observable property changed (never for a write of the same value). Main thread.
    std::function<void(Property)> onChange;

    // ---- Published state (main thread) ---------------------------------------------------------

    const std::optional<InputChoice>& input() const { return m_input; }
    bool lost() const { return m_lost; }
    const std::optional<std::string>& timingKey() const { return m_timingKey; }
    const std::optional<std::string>& timingName() const { return m_timingName; }
    double sync() const { return m_sync; }
    double sensitivity() const { return m_sensitivity; }
    const std::vector<std::string>& apps() const { return m_apps; }
    const std::optional<std::string>& only() const { return m_only; }
    bool sounding() const { return m_sounding; }
    std::optional<double> bpm() const { return m_bpm; }
    std::optional<double> heardBPM() const { return m_heardBPM; }
    bool tempoFixed() const { return m_tempoFixed; }
    bool waiting() const { return m_waiting; }  // nothing above the silence gate for more than 1.5 s
    bool deaf() const { return m_deaf; }        // more than 6 s of that, and never anything heard
    bool running() const { return static_cast<bool>(m_handler); }  // between a good start and stop

    // ---- Track and transport (main thread; this computer's sound only) ------------------------

    const std::optional<LiveTrack>& announced() const { return m_announced; }
    const Artwork& artwork() const { return m_artwork; }
    const std::optional<Position>& position() const { return m_position; }
    double lastClock() const { return m_lastClock; }
    const std::set<MusicApp>& refused() const { return m_refused; }
    // Written by the caller when the user seeks the followed player, before it asks it to move.
    void setPosition(std::optional<Position> position) { m_position = position; }
    void setLastClock(double now) { m_lastClock = now; }

    // What a player announced (the now-playing watch's callback): the track (none when it stopped),
    // the player's display name and the position in seconds when the announcement carried one.
    void trackNoticed(const std::optional<LiveTrack>& track, const std::string& app,
                      std::optional<double> position);
    // Asks the player what it plays, unless it refused or does not run.
    void refreshTrack(MusicApp app);
    // The completion of refreshTrack.
    void takeAnswer(const std::variant<MusicRemote::Answer, MusicRemote::Failure>& result, MusicApp app);
    // The completion of the position question.
    void takePosition(std::optional<double> position, std::optional<double> duration, MusicApp app);
    // The announced track when it belongs to what is heard, else none.
    std::optional<LiveTrack> track() const;
    // The player that takes transport commands, or none.
    std::optional<MusicApp> remoteApp() const;
    // Sends play/pause, next or previous; play/pause shows at once on the announced track.
    void send(MusicRemote::Command command, MusicApp app);
    // Moves the heard player to `seconds` into its track: the position shows it at once (taken now,
    // which is also the last clock) and the player is asked to follow. Nothing when no track is heard
    // or its player is not one that can be steered.
    void seek(double seconds);
    // (elapsed, duration) of the heard track in seconds at host time `now`, or none.
    std::optional<std::pair<double, double>> trackProgress(double now) const;
    // Remembers that `app` refused; tells onRefused the first time.
    void refuse(MusicApp app);

private:
    // What the capture handler holds: the analyser and recorder to feed, and the latency added to the
    // recorder's stamps. Shared with the handler, so the capture thread never touches the listener.
    struct Boxes {
        std::mutex analyzerLock;  // held only to copy or swap `analyzer`
        std::shared_ptr<LiveAnalyzer> analyzer;
        std::mutex recorderLock;  // held only to copy or swap `recorder`
        std::shared_ptr<PcmRecorder> recorder;
        std::atomic<double> latency{0};  // seconds
    };

    using Self = std::weak_ptr<SoundListener*>;

    // A task or callback that runs `f(listener, args…)` only while this listener exists.
    template <class F>
    auto weakly(F f) {
        return [self = Self(m_self), f = std::move(f)](auto&&... args) {
            if (auto s = self.lock()) f(**s, std::forward<decltype(args)>(args)...);
        };
    }

    std::shared_ptr<LiveAnalyzer> makeAnalyzer(double sampleRate);
    void putAnalyzer(std::shared_ptr<LiveAnalyzer> analyzer);
    void updateTimingKey();
    void watchOutputDevice();
    void outputChanged();
    void watchDevices();
    void devicesChanged();
    void watchSampleRate();
    void sampleRateChanged(ListenerSound::DeviceKind kind, std::uint32_t device, std::optional<double> first);
    void scheduleRestart();
    void revive(const std::shared_ptr<LiveAnalyzer>& analyzer);
    void publishReading(const std::shared_ptr<LiveAnalyzer>& analyzer, bool sounding, bool waiting,
                        bool deaf);
    void lookAtApps();
    void pollPosition(double now);
    void unwatchAll();

    template <class T>
    void write(T& field, T value, Property property) {
        if (field == value) return;
        field = std::move(value);
        if (onChange) onChange(property);
    }
    void setAnnounced(std::optional<LiveTrack> track) {
        write(m_announced, std::move(track), Property::announced);
    }
    void setArtwork(Artwork artwork) { write(m_artwork, std::move(artwork), Property::artwork); }

    std::shared_ptr<SoundListener*> m_self;  // tasks hold it weakly
    std::unique_ptr<ListenerSound> m_sound;
    std::unique_ptr<ListenerRemote> m_remote;
    std::shared_ptr<Boxes> m_boxes;

    const std::optional<InputChoice> m_input;
    bool m_lost = false;
    std::optional<std::string> m_timingKey;
    std::optional<std::string> m_timingName;
    double m_sync = 0;           // seconds
    double m_sensitivity = 0.5;  // 0…1
    std::vector<std::string> m_apps;
    std::optional<std::string> m_only;
    bool m_sounding = false;
    std::optional<double> m_bpm;
    std::optional<double> m_heardBPM;
    bool m_tempoFixed = false;
    bool m_waiting = false;
    bool m_deaf = false;
    std::optional<LiveTrack> m_announced;
    Artwork m_artwork;
    std::optional<Position> m_position;
    double m_lastClock = 0;  // host seconds
    std::set<MusicApp> m_refused;

    ListenerSound::WatchId m_devicesWatch = 0;
    ListenerSound::WatchId m_rateWatch = 0;
    ListenerSound::WatchId m_outputWatch = 0;
    std::optional<std::string> m_outputSink;  // the default output when its watch was registered
    std::shared_ptr<LiveAnalyzer> m_analyzer;
    CaptureHandler m_handler;
    double m_lastLook = 0;  // host seconds
    bool m_heardAnything = false;
    double m_quietFor = 0;  // seconds
    std::unique_ptr<ListenerRemote::Watch> m_nowPlaying;
    std::optional<LiveTrack> m_lastSong;
    double m_analyzerStarted = 0;  // host seconds
    double m_nextRevive = 0;       // host seconds
    double m_reviveWait = 2.0;     // seconds
    bool m_restartPending = false;
};

}  // namespace tessaron
