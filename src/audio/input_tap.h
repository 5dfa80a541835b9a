// Capture of one audio input: the inputs that can be chosen (every source that is not a sink's
// monitor, split into channel pairs on devices with three or more channels), and a record stream on
// the chosen source whose chosen channels are copied into a reused buffer and handed, with the host
// time of the first frame, to the capture callback on the tap's own thread, "tessaron.input".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/computer_sound_tap.h"
#include "audio/input_choice.h"

namespace tessaron {

class PulseLoop;
class PulseRecordStream;
struct PulseSource;

class InputTap {
public:
    // Why a start failed; `status` is the sound server's error code (PA_ERR_…), 0 for the others.
    struct Failure {
        enum class Kind {
            device,   // the record stream could not be made or connected (or the server is unreachable)
            start,    // the record stream did not start
            missing,  // no input has the choice's uid
            format,   // the input's rate is unknown, or a chosen channel does not exist
        };
        Kind kind;
        int32_t status = 0;
        bool operator==(const Failure&) const = default;
    };

    // The buffer the captured channels are copied into, reused from cycle to cycle. Capture thread.
    class Scratch {
    public:
        explicit Scratch(int channels) : m_channels(channels) {}
        // Room for `frames` frames: the kept buffer when it holds enough, else a new one of `frames`
        // but at least kMinFrames frames, which is kept from then on.
        float* buffer(int frames);
        int capacity() const { return m_capacity; }  // frames
        static constexpr int kMinFrames = 4096;

    private:
        int m_channels;
        int m_capacity = 0;
        std::vector<float> m_samples;
    };

    // Starts the thread "tessaron.input"; nothing is recorded yet. Main thread.
    explicit InputTap(InputChoice choice);
    // Stops first. Main thread.
    ~InputTap();
    InputTap(const InputTap&) = delete;
    InputTap& operator=(const InputTap&) = delete;

    // Stops, then records the choice's channels. Returns no value on success, else the failure; a
    // failed start leaves nothing running. Main thread; waits for the server.
    std::optional<Failure> start(CaptureHandler handler);
    // Stops and releases the record stream; no callback follows once it returns. Safe when idle.
    // Main thread (never from the capture callback).
    void stop();
    bool running() const;

    InputChoice choice;                   // the input captured
    std::optional<CaptureFormat> format;  // set by a successful start: rate of the source, one channel
                                          // per chosen channel, interleaved
    double outputLatency = 0;             // always 0 for an input
    std::optional<uint32_t> deviceID;     // the source's index while capturing

    // Every choice of every input, in the server's order, each device's in channel order. Never fails:
    // an unreachable server gives the empty list. Any thread but a capture thread.
    static std::vector<InputChoice> inputDevices();
    // The index of the input (non-monitor source) whose name is `uid`, or none. Any thread but a
    // capture thread.
    static std::optional<uint32_t> deviceWithUID(const std::string& uid);

    // The choices of one source (none for a monitor, a source without channels or a meeting
    // application's virtual device). Any thread.
    static std::vector<InputChoice> deviceChoices(const PulseSource& source);
    // The label of a pair: the shared cleaned channel name ("Front" for Front Left and Front Right),
    // else the channel numbers from 1 joined with an en dash ("1–2", or "5" alone). `names` holds the
    // chosen channels' names in order (may be empty).
    static std::string pairLabel(const std::vector<int>& channels, const std::vector<std::string>& names);
    // Cuts one of " Left", " Right", " L", " R", "-L", "-R" off the end, then trims spaces and tabs.
    static std::string cleanChannelName(const std::string& name);

    // Hands the answer of a microphone permission request to `callback` on the main queue. Plain
    // Linux asks nothing (the caller passes true); a portal or sandbox may refuse. Any thread.
    static void permissionAnswer(bool granted, std::function<void(bool)> callback);

private:
    std::unique_ptr<PulseLoop> m_loop;
    std::unique_ptr<PulseRecordStream> m_stream;
    std::unique_ptr<Scratch> m_scratch;  // one per start; touched only on the capture thread meanwhile
};

}  // namespace tessaron
