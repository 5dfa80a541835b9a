#include "platform/pulse/pulse_playback.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/volume.h>

#include <algorithm>

namespace tessaron {
namespace {

// About a tenth of a second buffered: enough against hiccups of the decoder, little to wait for when
// the stream is replaced.
constexpr pa_usec_t kTargetBuffer = 100000;

pa_cvolume volumeFor(double volume, int channels) {
    pa_cvolume cv;
    pa_cvolume_set(&cv, static_cast<unsigned>(channels),
                   pa_sw_volume_from_linear(std::clamp(volume, 0.0, 1.0)));
    return cv;
}

}  // namespace

PulsePlayback::PulsePlayback() : m_loop("tessaron.play") {}

PulsePlayback::~PulsePlayback() { closeStream(); }

int PulsePlayback::connect() { return m_loop.connect(); }

std::string PulsePlayback::errorText(int code) {
    const char* text = pa_strerror(code);
    return text ? text : "";
}

bool PulsePlayback::connected() {
    PulseLoop::Lock lock(m_loop);
    return m_loop.ready();
}

void PulsePlayback::setEventHandler(EventHandler handler) {
    PulseLoop::Lock lock(m_loop);
    m_handler = std::move(handler);
}

std::uint64_t PulsePlayback::openStream(Format format, Source source, bool corked, double volume) {
    PulseLoop::Lock lock(m_loop);
    closeLocked();
    m_volume = std::clamp(volume, 0.0, 1.0);
    if (!m_loop.ready() || format.sampleRate <= 0 || format.channels < 1 || format.channels > 2) return 0;

    pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(format.sampleRate),
                        static_cast<std::uint8_t>(format.channels)};
    pa_channel_map map;
    pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
    pa_stream* stream = pa_stream_new_with_proplist(m_loop.context(), "Tessaron song", &spec, &map, props);
    pa_proplist_free(props);
    if (!stream) return 0;
    pa_stream_set_write_callback(stream, onWrite, this);
    pa_stream_set_state_callback(stream, onState, this);
    pa_stream_set_moved_callback(stream, onMoved, this);

    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kTargetBuffer, &spec));
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                       PA_STREAM_ADJUST_LATENCY | (corked ? PA_STREAM_START_CORKED : 0));
    const pa_cvolume cv = volumeFor(m_volume, format.channels);
    if (pa_stream_connect_playback(stream, m_sink.empty() ? nullptr : m_sink.c_str(), &attr, flags, &cv,
                                   nullptr) < 0) {
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_moved_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
        return 0;
    }
    m_stream = stream;
    m_serial = ++m_lastSerial;
    m_format = format;
    m_source = std::move(source);
    m_draining = false;
    return m_serial;
}

void PulsePlayback::stopStream() {
    PulseLoop::Lock lock(m_loop);
    if (!m_stream) return;
    m_source = nullptr;
    m_draining = false;
    if (pa_stream_get_state(m_stream) != PA_STREAM_READY) return;
    if (pa_operation* op = pa_stream_cork(m_stream, 1, nullptr, nullptr)) pa_operation_unref(op);
    if (pa_operation* op = pa_stream_flush(m_stream, nullptr, nullptr)) pa_operation_unref(op);
}

void PulsePlayback::closeStream() {
    PulseLoop::Lock lock(m_loop);
    closeLocked();
}

void PulsePlayback::closeLocked() {
    if (!m_stream) return;
    // The server only lets go of a stream it has finished making: a stream still being made would stay
    // behind on the sink. onState() signals each change.
    while (pa_stream_get_state(m_stream) == PA_STREAM_CREATING) m_loop.wait();
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_moved_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
    m_serial = 0;
    m_source = nullptr;
    m_draining = false;
}

std::uint64_t PulsePlayback::stream() {
    PulseLoop::Lock lock(m_loop);
    return m_serial;
}

std::optional<double> PulsePlayback::streamTime() {
    PulseLoop::Lock lock(m_loop);
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY) return std::nullopt;
    pa_usec_t usec = 0;
    if (pa_stream_get_time(m_stream, &usec) < 0) return std::nullopt;
    return static_cast<double>(usec) / 1e6;
}

double PulsePlayback::latency() {
    PulseLoop::Lock lock(m_loop);
    return latencyLocked();
}

double PulsePlayback::latencyLocked() {
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY) return 0;
    pa_usec_t usec = 0;
    int negative = 0;
    if (pa_stream_get_latency(m_stream, &usec, &negative) < 0 || negative) return 0;
    return static_cast<double>(usec) / 1e6;
}

void PulsePlayback::setVolume(double volume) {
    PulseLoop::Lock lock(m_loop);
    m_volume = std::clamp(volume, 0.0, 1.0);
    applyVolumeLocked();
}

void PulsePlayback::applyVolumeLocked() {
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY) return;
    const pa_cvolume cv = volumeFor(m_volume, m_format.channels);
    if (pa_operation* op = pa_context_set_sink_input_volume(m_loop.context(), pa_stream_get_index(m_stream),
                                                            &cv, nullptr, nullptr)) {
        pa_operation_unref(op);
    }
}

void PulsePlayback::emitLocked(Event event) {
    if (m_handler) m_handler(event, m_serial);
}

void PulsePlayback::onWrite(pa_stream* stream, std::size_t bytes, void* userdata) {
    auto* self = static_cast<PulsePlayback*>(userdata);
    if (stream != self->m_stream || !self->m_source || self->m_draining) return;
    const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(self->m_format.channels);
    while (bytes >= frameBytes) {
        void* data = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(stream, &data, &size) < 0 || !data) return;
        const int frames = static_cast<int>(std::min(size, bytes) / frameBytes);
        const int got =
            std::clamp(self->m_source(static_cast<float*>(data), frames, self->latencyLocked()), 0, frames);
        if (got > 0) {
            pa_stream_write(stream, data, static_cast<std::size_t>(got) * frameBytes, nullptr, 0,
                            PA_SEEK_RELATIVE);
        } else {
            pa_stream_cancel_write(stream);
        }
        if (got < frames) {
            // The sound ends here: play out what is buffered, then report it.
            self->m_draining = true;
            if (pa_operation* op = pa_stream_drain(stream, onDrained, self)) pa_operation_unref(op);
            return;
        }
        bytes -= static_cast<std::size_t>(got) * frameBytes;
    }
}

void PulsePlayback::onDrained(pa_stream* stream, int success, void* userdata) {
    auto* self = static_cast<PulsePlayback*>(userdata);
    if (!success || stream != self->m_stream || !self->m_draining) return;
    self->m_draining = false;
    self->emitLocked(Event::drained);
}

void PulsePlayback::onState(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulsePlayback*>(userdata);
    self->m_loop.signal();
    if (stream != self->m_stream) return;
    switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            self->applyVolumeLocked();
            break;
        case PA_STREAM_FAILED:
            // Its sink went away (there is no rescue on every server) or the server itself did: the next
            // stream goes to the default sink.
            self->m_sink.clear();
            self->emitLocked(Event::lost);
            break;
        default:
            break;
    }
}

void PulsePlayback::onMoved(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulsePlayback*>(userdata);
    if (stream != self->m_stream) return;
    if (const char* sink = pa_stream_get_device_name(stream)) self->m_sink = sink;
    self->emitLocked(Event::moved);
}

}  // namespace tessaron
