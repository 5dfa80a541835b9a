// Playing sound through the sound server: one PulseAudio playback stream at a time on a connection and
// threaded main loop of its own ("tessaron.play"). The stream pulls its sound from a source function on
// the loop's thread, reports when that sound has been played out, and reports when the server moved it
// to another sink or lost it. One clock says how much of the stream's sound has been heard: the
// server's last timing report (the sink's read position less the sink's latency), carried on with the
// monotonic clock up to what the sink had read (a stream that does not play) or what was written. The
// stream's time and the time until a frame being written is heard both come from it, so they agree with
// each other even when the sink starts late.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/pulse/pulse_loop.h"

struct pa_stream;

namespace tessaron {

class PulsePlayback {
public:
    struct Format {
        int sampleRate = 44100;  // Hz
        int channels = 2;        // 1 or 2; samples are interleaved 32-bit floats
    };
    // Fills up to `frames` frames at `out` and returns how many it wrote; fewer than asked ends the
    // stream's sound, which then plays out. secondsUntilHeard: how long until the first of these frames
    // is heard; nothing while the server has not reported the stream's timing yet (the first request of
    // a stream). Runs on the loop's thread with its lock held: it must not call back into this object.
    using Source = std::function<int(float* out, int frames, std::optional<double> secondsUntilHeard)>;
    enum class Event {
        drained,  // the stream's sound has been played out to its end
        moved,    // the server moved the stream to another sink (new streams go there too)
        lost,     // the stream failed: its sink went away or the server was lost
    };
    // Runs on the loop's thread with its lock held; `stream` is the serial that openStream() gave.
    using EventHandler = std::function<void(Event event, std::uint64_t stream)>;

    PulsePlayback();
    // Closes the stream and stops the loop. Not from the loop's thread.
    ~PulsePlayback();
    PulsePlayback(const PulsePlayback&) = delete;
    PulsePlayback& operator=(const PulsePlayback&) = delete;

    // Connects to the sound server unless connected; 0, or the PulseAudio error code. Blocks until the
    // server answers. Main thread.
    int connect();
    bool connected();
    // PulseAudio's text for one of its error codes. Any thread.
    static std::string errorText(int code);
    void setEventHandler(EventHandler handler);

    // Replaces the stream with a new one in this format at `volume` (0…1), on the sink the last stream was
    // moved to or else the default sink, starting paused when `corked`. An empty source makes a silent
    // stream that only holds the place on the sink. Returns the new stream's serial (from 1), or 0 when
    // not connected or the server refused. Main thread.
    std::uint64_t openStream(Format format, Source source, bool corked, double volume);
    // Silences the stream at once and drops its source; it stays connected, paused, and reports no
    // `drained` for the sound it had. Main thread.
    void stopStream();
    // Closes the stream; no event comes for it any more. Main thread.
    void closeStream();
    // The serial of the present stream; 0 when there is none.
    std::uint64_t stream();

    // Seconds of the stream's sound heard so far, the sink's latency taken off; nothing before the server
    // has sent its first timing. Carried on between timings, never beyond what the sink had read while
    // the stream does not play nor beyond what was written, and never decreasing. Main thread.
    std::optional<double> streamTime();
    // Sets the stream's volume, 0…1, and keeps it for later streams. Main thread.
    void setVolume(double volume);

private:
    static void onWrite(pa_stream* stream, std::size_t bytes, void* self);
    static void onState(pa_stream* stream, void* self);
    static void onMoved(pa_stream* stream, void* self);
    static void onDrained(pa_stream* stream, int success, void* self);
    static void onTiming(pa_stream* stream, void* self);
    void closeLocked();
    std::optional<double> heardLocked(double now) const;
    std::optional<double> untilHeardLocked(double now) const;
    void applyVolumeLocked();
    void emitLocked(Event event);

    PulseLoop m_loop;
    // Guarded by the loop's lock:
    pa_stream* m_stream = nullptr;
    std::uint64_t m_serial = 0;
    std::uint64_t m_lastSerial = 0;
    Format m_format;
    Source m_source;
    bool m_draining = false;
    std::int64_t m_written = 0;  // frames written to the present stream
    // The server's last timing report on the present stream: seconds of its sound heard by `at`
    // (monotonic seconds), less than 0 while the sink still holds sound ahead of it; seconds of it the
    // sink had read; whether it played.
    struct Heard {
        double at = 0;
        double seconds = 0;
        double read = 0;
        bool playing = false;
    };
    std::optional<Heard> m_heard;
    double m_lastTime = 0;  // what streamTime() gave last, for this stream
    double m_volume = 1.0;
    std::string m_sink;  // where new streams go; empty for the default sink
    EventHandler m_handler;
};

}  // namespace tessaron
