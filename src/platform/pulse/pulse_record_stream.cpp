/*
 * Opens a PulseAudio record stream and passes each fragment to the caller's callback with a host
 * time that never runs backwards. open() asks for the connection and waitReady() blocks for its
 * outcome, woken by the state callback. From then on the read callback peeks a fragment, works out
 * when its first frame was captured, smooths that time through the stamps, delivers and drops.
 * Stream, channel count and stamps are set up under the loop's lock before the callbacks are
 * attached.
 */
#include "platform/pulse/pulse_record_stream.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>

#include <algorithm>
#include <cassert>

#include "platform/core/clock.h"
#include "platform/pulse/pulse_loop.h"

namespace tessaron {

PulseRecordStream::PulseRecordStream(PulseLoop& loop) : m_loop(loop) {}

// The loop must outlive this object, since close() takes its lock here.
PulseRecordStream::~PulseRecordStream() { close(); }

void PulseRecordStream::stateChanged(pa_stream*, void* userdata) {
    static_cast<PulseRecordStream*>(userdata)->m_loop.signal();
}

// At 48000 Hz, 480 frames last 0.010 s. A first measure of 5.000 is taken as it is and sets the
// floor to 5.005; a next measure of 4.990 is raised to 5.005 and the floor becomes 5.010; a later
// 5.020 passes unchanged.
double FragmentStamps::stamp(double measured, int frames) {
    const double length = static_cast<double>(frames) / m_rate;
    const double stamp = m_started ? std::max(measured, m_floor) : measured;
    m_started = true;
    m_floor = stamp + length / 2;
    return stamp;
}

// Before the first stamp this has no effect, because stamp() ignores the floor until it has
// started.
void FragmentStamps::skip(int frames) { m_floor += static_cast<double>(frames) / m_rate; }

void PulseRecordStream::readable(pa_stream* s, size_t, void* userdata) {
    auto* self = static_cast<PulseRecordStream*>(userdata);
    const size_t frameBytes = sizeof(float) * static_cast<size_t>(self->m_channels);
    for (;;) {
        const void* data = nullptr;
        size_t bytes = 0;
        // Zero bytes means the buffer is empty, and then there is nothing to drop.
        if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) return;
        const int frames = static_cast<int>(bytes / frameBytes);
        // A hole still has to be dropped below, or the next peek would return it again.
        if (!data) {  // a null pointer with a length is a hole in the stream: nothing to hand on
            self->m_stamps.skip(frames);
        } else if (frames > 0) {
            // The latency read before the fragment is dropped reaches back to its first frame. On a
            // monitor it also holds the sink's latency (the server counts to when the sound is heard),
            // which is taken off again to stamp when the sink mixed it. Without timing yet: the newest
            // frame waiting here was made by now at the latest, so this fragment's first frame came at
            // least all that waits (it included) before now.
            double measured = hostSeconds();
            pa_usec_t usec = 0;
            int negative = 0;
            if (pa_stream_get_latency(s, &usec, &negative) == 0) {
                double latency = static_cast<double>(usec) / 1e6;
                // PulseAudio gives the size and the sign apart; a negative latency moves the stamp
                // later than now.
                if (negative) latency = -latency;
                if (const pa_timing_info* timing = pa_stream_get_timing_info(s))
                    latency -= static_cast<double>(timing->sink_usec) / 1e6;
                measured -= latency;
            } else if (const size_t waiting = pa_stream_readable_size(s);
                       waiting != static_cast<size_t>(-1)) {
                // With two channels a frame is 8 bytes, so 7680 waiting bytes are 960 frames, or
                // 0.020 s at 48000 Hz.
                measured -= static_cast<double>(waiting / frameBytes) / self->m_stamps.rate();
            }
            self->m_deliver(static_cast<const float*>(data), frames, self->m_stamps.stamp(measured, frames));
        }
        // The peeked memory is valid only until this call, so delivery comes first.
        pa_stream_drop(s);
    }
}

int PulseRecordStream::open(const Options& options, Deliver deliver) {
    close();
    PulseLoop::Lock lock(m_loop);
    if (!m_loop.ready()) return PA_ERR_CONNECTIONTERMINATED;
    // Checked before the count is narrowed to a byte and used to fill the fixed-size channel map.
    if (options.positions.empty() || options.positions.size() > PA_CHANNELS_MAX) return PA_ERR_INVALID;

    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = options.rate;
    spec.channels = static_cast<uint8_t>(options.positions.size());
    pa_channel_map map{};
    map.channels = spec.channels;
    for (size_t i = 0; i < options.positions.size(); ++i)
        map.map[i] = static_cast<pa_channel_position_t>(options.positions[i]);
    if (!pa_sample_spec_valid(&spec) || !pa_channel_map_valid(&map)) return PA_ERR_INVALID;

    m_stream = pa_stream_new(m_loop.context(), options.name.c_str(), &spec, &map);
    if (!m_stream) return m_loop.lastError() ? m_loop.lastError() : PA_ERR_INTERNAL;
    m_channels = spec.channels;
    m_deliver = std::move(deliver);
    m_stamps = FragmentStamps(spec.rate);
    pa_stream_set_state_callback(m_stream, stateChanged, this);
    pa_stream_set_read_callback(m_stream, readable, this);

    // PulseAudio accepts this only before the stream is connected.
    if (options.sinkInput && pa_stream_set_monitor_stream(m_stream, *options.sinkInput) < 0) {
        // Read before release(), whose own calls could change the last error.
        int error = m_loop.lastError();
        release();
        return error ? error : PA_ERR_INVALID;
    }

    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    // 0.010 s of mono floats at 48000 Hz comes to 1920 bytes.
    attr.fragsize =
        static_cast<uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(options.fragmentSeconds * 1e6), &spec));
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                PA_STREAM_NOT_MONOTONIC | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_record(m_stream, options.source.empty() ? nullptr : options.source.c_str(), &attr,
                                 flags) < 0) {
        int error = m_loop.lastError();
        release();
        return error ? error : PA_ERR_INVALID;
    }
    // Only the request has been made; a later failure shows in waitReady().
    return 0;
}

int PulseRecordStream::waitReady() {
    PulseLoop::Lock lock(m_loop);
    if (!m_stream) return PA_ERR_BADSTATE;
    for (;;) {
        pa_stream_state_t state = pa_stream_get_state(m_stream);
        if (state == PA_STREAM_READY) return 0;
        // Checked again after each wake, as a signal need not mean that this stream is ready.
        if (!PA_STREAM_IS_GOOD(state)) {
            int error = m_loop.lastError();
            return error ? error : PA_ERR_UNKNOWN;
        }
        m_loop.wait();
    }
}

// Needs the loop's lock held, which is why open() calls it directly on failure. Callbacks go
// first, so that disconnecting cannot call back into this object.
void PulseRecordStream::release() {
    if (!m_stream) return;
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)) &&
        pa_stream_get_state(m_stream) != PA_STREAM_UNCONNECTED)
        pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
}

void PulseRecordStream::close() {
    PulseLoop::Lock lock(m_loop);
    release();
}

}  // namespace tessaron
