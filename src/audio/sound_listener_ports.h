// What the listening manager needs of the sound server and of the music players, as two small
// interfaces: the real ones run on PulseAudio (the system sound tap, the input tap, device events) and
// on MPRIS (the now-playing watch and the remote); tests put fakes in their place to drive timing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/computer_sound_tap.h"
#include "audio/input_choice.h"
#include "audio/input_tap.h"
#include "audio/music_remote.h"
#include "audio/now_playing.h"

namespace tessaron {

// Capture and devices. Every member is called on the main thread.
class ListenerSound {
public:
    using WatchId = std::uint64_t;  // 0: no watch was registered

    enum class DeviceKind { output, input };  // a sink, or a source that is no monitor

    // What the system sound tap measured at its last start (kept after a teardown).
    struct TapInfo {
        std::optional<CaptureFormat> format;
        double outputLatency = 0;               // seconds
        std::optional<std::string> outputUID;   // the default output's stable name
        std::optional<std::string> outputName;  // its name as shown to people
        std::optional<std::uint32_t> outputDevice;
        std::vector<std::uint32_t> heardProcesses;  // playback streams recorded for one application
    };

    virtual ~ListenerSound() = default;

    // The system sound tap: every application's sound, or only `only`'s (a name of appsPlayingAudio()).
    virtual std::optional<ComputerSoundTap::Failure> startTap(CaptureHandler handler,
                                                              const std::optional<std::string>& only) = 0;
    virtual void teardownTap() = 0;
    virtual TapInfo tap() const = 0;

    // The input tap (only a listener of an input calls these).
    virtual std::optional<InputTap::Failure> startInput(CaptureHandler handler) = 0;
    virtual void stopInput() = 0;
    virtual std::optional<CaptureFormat> inputFormat() const = 0;

    // The index of the input whose uid this is, or none.
    virtual std::optional<std::uint32_t> inputWithUID(const std::string& uid) = 0;
    // A device's sample rate in Hz; none when it cannot be read or is not above 0.
    virtual std::optional<double> nominalRate(DeviceKind kind, std::uint32_t device) = 0;
    // The default output's stable name; none when there is none or the server cannot be reached.
    virtual std::optional<std::string> defaultOutput() = 0;
    // Names of the applications playing sound now, each once, Tessaron left out.
    virtual std::vector<std::string> appsPlayingAudio() = 0;
    // The playback streams of the application shown as `name`, in the server's order.
    virtual std::vector<std::uint32_t> appProcesses(const std::string& name) = 0;

    // Event watches. The callback runs on the main queue and carries no values: the watcher reads
    // what it needs anew. A removed watch is never called again, also for events already posted.
    // The server changed (a new default output or input, among others).
    virtual WatchId watchServer(std::function<void()> callback) = 0;
    // An input appeared or went away.
    virtual WatchId watchInputs(std::function<void()> callback) = 0;
    // One device changed (its sample rate, among others) or went away.
    virtual WatchId watchDevice(DeviceKind kind, std::uint32_t device, std::function<void()> callback) = 0;
    virtual void unwatch(WatchId id) = 0;
};

// The music players. Every member is called on the main thread; completions come on the main queue.
class ListenerRemote {
public:
    // A running now-playing watch; it stops when destroyed.
    class Watch {
    public:
        virtual ~Watch() = default;
    };

    virtual ~ListenerRemote() = default;

    // True while a player stands for `app`.
    virtual bool running(MusicApp app) = 0;
    // The MusicApp shown as `name`, or none.
    virtual std::optional<MusicApp> appNamed(const std::string& name) = 0;
    virtual std::string displayName(MusicApp app) = 0;

    // MusicRemote's questions and commands.
    virtual void nowPlaying(MusicApp app, MusicRemote::AnswerCompletion completion) = 0;
    virtual void position(MusicApp app, MusicRemote::PositionCompletion completion) = 0;
    virtual void send(MusicRemote::Command command, MusicApp app, MusicRemote::SendCompletion completion) = 0;
    // Moves the player to `seconds` into its track when it runs; nothing is reported.
    virtual void setPosition(MusicApp app, double seconds) = 0;

    // Starts following what the players announce.
    virtual std::unique_ptr<Watch> watch(NowPlaying::Callback callback) = 0;
};

// The real ones: PulseAudio capture and device events (an input tap when `input` is given), and MPRIS.
std::unique_ptr<ListenerSound> makePulseListenerSound(const std::optional<InputChoice>& input);
std::unique_ptr<ListenerRemote> makeMprisListenerRemote();

}  // namespace tessaron
