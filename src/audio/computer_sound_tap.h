// The tap on this computer's own sound: everything the applications play (a record stream on the
// default output's monitor) or only what one application plays (one record stream per playback
// stream of that application, mixed here into one buffer sequence). Every buffer goes, with the host
// time of its first sample, to a capture callback on the tap's own thread, "tessaron.listen". The tap
// also measures the default output (its name, description and latency) for synchronisation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/pcm_buffer.h"

namespace tessaron {

class PulseLoop;
class PulseRecordStream;
struct PulseSinkInput;

// The capture callback of the taps: a buffer (valid only during the call) and the host time in
// seconds (hostSeconds()) of its first frame. Runs on the capture thread of the tap that calls it.
using CaptureHandler = std::function<void(const PcmBuffer& buffer, double hostSeconds)>;

// The shape of the buffers a capture hands out: 32-bit float, interleaved.
struct CaptureFormat {
    double sampleRate = 0;  // samples per second
    int channels = 0;
    bool operator==(const CaptureFormat&) const = default;
};

class ComputerSoundTap {
public:
    // Why a start failed; `status` is the sound server's error code (PA_ERR_…), 0 for `format`.
    struct Failure {
        enum class Kind {
            tap,     // the sound server could not be reached
            device,  // a record stream could not be made or connected
            start,   // a record stream did not start
            format,  // no default output to record, or its format is unusable
        };
        Kind kind;
        int32_t status = 0;
        bool operator==(const Failure&) const = default;
    };

    // Starts the thread "tessaron.listen"; nothing is recorded yet. Main thread.
    ComputerSoundTap();
    // Tears down first. Main thread.
    ~ComputerSoundTap();
    ComputerSoundTap(const ComputerSoundTap&) = delete;
    ComputerSoundTap& operator=(const ComputerSoundTap&) = delete;

    // Tears down whatever runs, then records every application's sound, or only the sound of the
    // application whose name is `only` (`application.name`; exact match). An application with no
    // playback stream falls back to every application's sound. Returns no value on success, else the
    // failure; a failed start leaves nothing running. Main thread; waits for the server.
    std::optional<Failure> start(CaptureHandler handler, const std::optional<std::string>& only = {});
    // Stops and releases every record stream; no callback follows once it returns. Safe when idle.
    // Main thread (never from the capture callback).
    void teardown();
    // True while record streams run.
    bool running() const;

    // Kept after a teardown, overwritten by the next start:
    std::optional<CaptureFormat> format;    // the buffers' format
    double outputLatency = 0;               // latency of the default output, seconds
    std::optional<std::string> outputUID;   // the default output's (sink's) name
    std::optional<std::string> outputName;  // its description, as shown to people
    std::optional<uint32_t> outputDevice;   // its sink index; absent when there is no default output
    std::vector<uint32_t> heardProcesses;   // sink inputs recorded for `only`; empty for everything

    // The application name of a sink input: absent for Tessaron's own process (by
    // `application.process.id`) and for a stream without an application name. Any thread.
    static std::optional<std::string> processAppName(const PulseSinkInput& input);
    // The names of the applications playing sound now (uncorked sink inputs), each once, in the
    // server's order, Tessaron itself left out. Empty when the server cannot be reached. Any thread
    // but a capture thread; it opens a short connection of its own.
    static std::vector<std::string> appsPlayingAudio();

private:
    class Mixer;

    std::unique_ptr<PulseLoop> m_loop;
    std::vector<std::unique_ptr<PulseRecordStream>> m_streams;
    std::unique_ptr<Mixer> m_mixer;  // only while several streams are mixed
};

}  // namespace tessaron
