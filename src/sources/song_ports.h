// What the song and clock operations of the central model need of the song player, the live engine and
// the listener held in the model. The model holds each through a small port of the application core;
// these are the fuller forms that the application puts there, and that tests replace with fakes. A
// model whose player, engine or listener is not one of these (the inert first-launch ports) treats it as
// absent: no song opens, the frame stays empty, there is no active listener.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/app_ports.h"
#include "audio/input_choice.h"
#include "audio/live_analyzer.h"
#include "audio/live_track.h"
#include "audio/music_app.h"
#include "audio/music_remote.h"
#include "audio/pcm_buffer.h"
#include "audio/pcm_recorder.h"
#include "stage/live_engine.h"

namespace tessaron {

class AudioPlayer;
class SoundListener;

// The song player as the playlist drives it. Main thread.
class SongPlayer : public SongPlayerPort {
public:
    // Opens a song, paused at 0. Returns the reason in a few words ("unreadable data") when the file
    // cannot be played; the message line shows it.
    virtual std::optional<std::string> load(const std::filesystem::path& file) = 0;
    // Stops and lets the song go; duration becomes 0.
    virtual void unload() = 0;
    // Plays from the paused position; returns whether it plays now.
    virtual bool play() = 0;
    virtual void pause() = 0;
    // Moves to `seconds` (limited to the song), playing on when it played.
    virtual void seek(double seconds) = 0;
    // Stops and goes back to 0.
    virtual void stop() = 0;
    // The song time in seconds: the paused position, or the time heard now.
    virtual double currentTime() = 0;
    // The playing volume, 0…1; setVolume clamps to 0…1 and keeps it for later songs.
    virtual double volume() const = 0;
    virtual void setVolume(double volume) = 0;
    // Starts handing the sound it plays to `tap` with the host time (seconds) at which each buffer will
    // be heard; an empty tap stops it. The tap runs on the playback thread, the buffer valid only during
    // the call.
    using Tap = std::function<void(const PcmBuffer& buffer, double hostTime)>;
    virtual void setTap(Tap tap) = 0;

    // The player on the sound server (AudioPlayer). Its end of song reaches onFinished.
    static std::unique_ptr<SongPlayer> make();
};

// The window stage's live engine. Main thread.
class StageClock : public LiveEnginePort {
public:
    LiveEngine engine;
};

// The active listener: the listening manager while the model listens. Main thread.
class ActiveListener : public ListenerPort {
public:
    // The beat grid of the live analyser.
    struct BeatGrid {
        std::optional<double> fixedBPM;
        std::optional<double> heardBPM;
        double anchorTime = 0;   // analyser seconds
        double anchorBeats = 0;  // beats at anchorTime
        double clock = 0;        // analyser seconds reached
    };

    // The reading of this drawn frame (now: host seconds; dt: seconds since the last step), or none.
    virtual std::optional<LiveAnalyzer::Reading> reading(double now, double dt) = 0;
    // Sound above the silence gate now.
    virtual bool sounding() const = 0;
    // The tempo in use (fixed, else heard), the heard one, and whether a fixed one is in force, as
    // last published.
    virtual std::optional<double> bpm() const = 0;
    virtual std::optional<double> heardBPM() const = 0;
    virtual bool tempoFixed() const = 0;
    // The analyser's beat grid; none while there is no analyser.
    virtual std::optional<BeatGrid> beatGrid() const = 0;
    // (elapsed, duration) in seconds of the track heard at host time `now`, or none.
    virtual std::optional<std::pair<double, double>> trackProgress(double now) const = 0;
    // The track announced by the player heard, when it belongs to what is heard.
    virtual std::optional<LiveTrack> track() const = 0;
    // The input listened to; none while listening to this computer's sound.
    virtual std::optional<InputChoice> input() const = 0;
    // The name of the sound device in use, under whose key the sync offset is kept; none before known.
    virtual std::optional<std::string> timingName() const = 0;
    // Shifts the live beat by `seconds` (later when positive); nothing without a tempo.
    virtual void nudgeBeat(double seconds) = 0;
    // Fixes the analyser's tempo; with a beat time (analyser seconds) a whole beat falls on it. Nothing
    // without an analyser.
    virtual void fixTempo(std::optional<double> beatTime, double bpm) = 0;
    // Brings the beat count up to the analyser's clock and drops a fixed tempo. Nothing without one.
    virtual void releaseFixedTempo() = 0;
    // Copies the analyser's tempo state into bpm, heardBPM and tempoFixed.
    virtual void publishTempo() = 0;
    // Puts the recording into the listener's recorder slot (null empties it): every captured buffer then
    // reaches it, stamped with its capture time plus the latency. Main thread.
    virtual void setRecorder(std::shared_ptr<PcmRecorder> recorder) = 0;
    // Sends a transport command to a music app; play/pause shows at once on the announced track.
    virtual void send(MusicRemote::Command command, MusicApp app) = 0;

    // ---- Starting, stopping and what is heard --------------------------------------------------
    // Starts capture and the watch of the players heard; false when the sound server refuses or the
    // device cannot be opened, and then nothing runs. Waits for the sound server.
    virtual bool start() = 0;
    // Ends capture and the watches and forgets the track; the flags keep their values.
    virtual void stop() = 0;
    // The one application listened to (a name of apps()), or none for all.
    virtual std::optional<std::string> only() const = 0;
    // Listens to that application alone (none: to all) and rebuilds the capture afresh for it.
    virtual void setOnly(std::optional<std::string> app) = 0;
    // The input listened to has gone; sound above the gate has been missing for more than 1.5 s;
    // more than 6 s of that with nothing heard since the start.
    virtual bool lost() const = 0;
    virtual bool waiting() const = 0;
    virtual bool deaf() const = 0;
    // The applications heard playing, by their shown names.
    virtual std::vector<std::string> apps() const = 0;
    // The cover of the announced track, or null.
    virtual std::shared_ptr<const MusicRemote::Picture> artwork() const = 0;
    // The players that refused to be steered.
    virtual std::set<MusicApp> refused() const = 0;
    // The player that takes transport commands, or none (always none while listening to an input).
    virtual std::optional<MusicApp> remoteApp() const = 0;
    // Moves the heard player to `seconds` into its track, shown at once; nothing for a track of a
    // player that cannot be steered.
    virtual void seek(double seconds) = 0;

    // Called after the sound device in use changed (its timing key), and with the player that refused
    // to be steered the first time it refused. Set by the model.
    std::function<void()> onSpeakers;
    std::function<void(MusicApp)> onRefused;

    // The active listener on the listening manager, which it owns.
    static std::shared_ptr<ActiveListener> wrap(std::unique_ptr<SoundListener> listener);
};

}  // namespace tessaron
