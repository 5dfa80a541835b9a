// One record stream of 32-bit float samples on a source (a microphone, an interface, or a sink's
// monitor), optionally narrowed to the sound of one sink input. It hands every fragment the server
// delivers, without copying, to a callback on the loop's thread, stamped with the host time of the
// fragment's first sample.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct pa_stream;

namespace tessaron {

class PulseLoop;

// The stamps of one stream's fragments. A fragment's measured time (now less the latency the server
// reports) wanders: the latency is interpolated between the server's timing replies, and on a busy
// machine a reply can move it by a second. The sound itself is contiguous, so a stamp never falls back:
// it follows the measure when that is later, and when the measure lies earlier it catches up by at most
// half of each fragment (the sound's own length is still all there, at half speed in host time).
// A hole in the stream moves the next stamp on by its length.
class FragmentStamps {
public:
    explicit FragmentStamps(double rate) : m_rate(rate) {}
    // The stamp of the next `frames` frames, measured at `measured`.
    double stamp(double measured, int frames);
    // `frames` frames that the server left out.
    void skip(int frames);
    double rate() const { return m_rate; }

private:
    double m_rate;
    bool m_started = false;
    double m_floor = 0;  // the earliest the next stamp may be
};

class PulseRecordStream {
public:
    // samples: `frames` interleaved frames of the stream's channels, valid only during the call;
    // firstSampleSeconds: host time (hostSeconds()) at which the first frame entered the source — for
    // a monitor, when the sink played it out of its mix, before the sink's own latency.
    using Deliver = std::function<void(const float* samples, int frames, double firstSampleSeconds)>;

    struct Options {
        std::string source;                       // source name (a sink's monitor for its sound)
        uint32_t rate = 48000;                    // samples per second asked for
        std::vector<int> positions;               // channel map asked for, one pa_channel_position_t each
        std::optional<uint32_t> sinkInput;        // only this sink input's sound (on its sink's monitor)
        std::string name = "Tessaron Listening";  // the stream's name as the server shows it
        double fragmentSeconds = 0.010;           // how much sound each delivery should carry
    };

    explicit PulseRecordStream(PulseLoop& loop);
    // Closes the stream. Not from the loop's thread.
    ~PulseRecordStream();
    PulseRecordStream(const PulseRecordStream&) = delete;
    PulseRecordStream& operator=(const PulseRecordStream&) = delete;

    // Creates the stream and asks the server to connect it. Returns 0 or a PulseAudio error code
    // (the stream could not be made, or the server refused the request). Without the lock, not on
    // the loop's thread. `deliver` is called on the loop's thread from then on, until close().
    int open(const Options& options, Deliver deliver);
    // Waits until the opened stream runs. Returns 0, or the error code with which it failed.
    int waitReady();
    // Disconnects and releases the stream; no delivery follows once it returns. Safe when nothing is
    // open. Without the lock, not on the loop's thread.
    void close();

    // True between a successful open() and close(). Lock held or on the loop's thread.
    bool isOpen() const { return m_stream != nullptr; }
    int channels() const { return m_channels; }

private:
    static void stateChanged(pa_stream* s, void* userdata);
    static void readable(pa_stream* s, size_t bytes, void* userdata);
    void release();

    PulseLoop& m_loop;
    pa_stream* m_stream = nullptr;  // guarded by the loop's lock
    Deliver m_deliver;              // fixed while the stream is open
    int m_channels = 0;
    FragmentStamps m_stamps{48000};  // made anew by open()
};

}  // namespace tessaron
