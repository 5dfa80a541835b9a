#include "platform/pulse/pulse_playback.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>
#include <pulse/volume.h>

#include <algorithm>
#include <chrono>

namespace tessaron {
namespace {

// About a tenth of a second buffered: enough against hiccups of the decoder, little to wait for when
// the stream is replaced.
constexpr pa_usec_t kTargetBuffer = 100000;

// The clock the timing reports are carried on with: monotonic, and the same on every thread.
double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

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
    pa_stream_set_latency_update_callback(stream, onTiming, this);

    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kTargetBuffer, &spec));
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    // No PA_STREAM_INTERPOLATE_TIMING: its estimate runs on while a sink that starts late has not read
    // a frame of the stream yet, then stands still until the sound catches up. The reports themselves
    // (onTiming) say what was heard.
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY |
                                                (corked ? PA_STREAM_START_CORKED : 0));
    const pa_cvolume cv = volumeFor(m_volume, format.channels);
    if (pa_stream_connect_playback(stream, m_sink.empty() ? nullptr : m_sink.c_str(), &attr, flags, &cv,
                                   nullptr) < 0) {
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_moved_callback(stream, nullptr, nullptr);
        pa_stream_set_latency_update_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
        return 0;
    }
    m_stream = stream;
    m_serial = ++m_lastSerial;
    m_format = format;
    m_source = std::move(source);
    m_draining = false;
    m_written = 0;
    m_heard.reset();
    m_lastTime = 0;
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
    pa_stream_set_latency_update_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
    m_serial = 0;
    m_source = nullptr;
    m_draining = false;
    m_written = 0;
    m_heard.reset();
    m_lastTime = 0;
}

std::uint64_t PulsePlayback::stream() {
    PulseLoop::Lock lock(m_loop);
    return m_serial;
}

std::optional<double> PulsePlayback::streamTime() {
    PulseLoop::Lock lock(m_loop);
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY) return std::nullopt;
    const std::optional<double> heard = heardLocked(monotonicSeconds());
    if (!heard) return std::nullopt;
    // A fresh report may put the stream a little behind the last estimate: hold until it catches up.
    m_lastTime = std::max({*heard, 0.0, m_lastTime});
    return m_lastTime;
}

std::optional<double> PulsePlayback::heardLocked(double now) const {
    if (!m_heard) return std::nullopt;
    // The sink's clock runs on whether or not it takes the stream's sound: a sink holding sound ahead of
    // the stream (one that started late) comes nearer to it with every moment. But a stream that does
    // not play has nothing more heard than what the sink has read of it, and no stream more than was
    // written.
    const double written = static_cast<double>(m_written) / m_format.sampleRate;
    return std::min(m_heard->seconds + (now - m_heard->at), m_heard->playing ? written : m_heard->read);
}

std::optional<double> PulsePlayback::untilHeardLocked(double now) const {
    const std::optional<double> heard = heardLocked(now);
    if (!heard) return std::nullopt;
    return static_cast<double>(m_written) / m_format.sampleRate - *heard;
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
    // Until the server reports the stream playing, ask it how far it is at every request rather than
    // at the slowing pace of the automatic reports: the stream's clock stands still until it does.
    if (!self->m_heard || !self->m_heard->playing) {
        if (pa_operation* op = pa_stream_update_timing_info(stream, nullptr, nullptr)) pa_operation_unref(op);
    }
    while (bytes >= frameBytes) {
        void* data = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(stream, &data, &size) < 0 || !data) return;
        const int frames = static_cast<int>(std::min(size, bytes) / frameBytes);
        const std::optional<double> until = self->untilHeardLocked(monotonicSeconds());
        const int got = std::clamp(self->m_source(static_cast<float*>(data), frames, until), 0, frames);
        if (got > 0) {
            pa_stream_write(stream, data, static_cast<std::size_t>(got) * frameBytes, nullptr, 0,
                            PA_SEEK_RELATIVE);
            self->m_written += got;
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

void PulsePlayback::onTiming(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulsePlayback*>(userdata);
    if (stream != self->m_stream) return;
    const pa_timing_info* info = pa_stream_get_timing_info(stream);
    if (!info || info->read_index_corrupt || info->read_index < 0) return;
    // What the sink has read of the stream, less what it still holds before that is heard, as it stood
    // when the server took the report. The report's age is kept within reason should the wall clock
    // it is stamped with step meanwhile.
    const double frameBytes = sizeof(float) * static_cast<double>(self->m_format.channels);
    const double age = std::min(static_cast<double>(pa_timeval_age(&info->timestamp)) / 1e6, 0.5);
    Heard heard;
    heard.at = monotonicSeconds() - age;
    heard.read = static_cast<double>(info->read_index) / frameBytes / self->m_format.sampleRate;
    heard.seconds = heard.read - static_cast<double>(info->sink_usec) / 1e6;
    heard.playing = info->playing != 0;
    self->m_heard = heard;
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
