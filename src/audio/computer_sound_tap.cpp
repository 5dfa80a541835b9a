#include "audio/computer_sound_tap.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/pulse/pulse_devices.h"
#include "platform/pulse/pulse_loop.h"
#include "platform/pulse/pulse_record_stream.h"

namespace tessaron {

namespace {

constexpr int kTapChannels = 2;  // stereo, as the analyser and the recorder expect
constexpr double kComputerSoundTapFragmentSeconds = 0.010;

}  // namespace

// Mixes the record streams of one application's playback streams into one buffer sequence. The
// streams deliver on the same loop thread, each at its own pace: a lane keeps what its stream brought
// until every lane has something, and the common part is summed and handed on. A lane that stays
// empty while another holds more than `kLagSeconds` (a paused or ended stream) counts as silent until
// it delivers again. Everything is allocated up front; the loop thread allocates nothing.
class ComputerSoundTap::Mixer {
public:
    static constexpr double kLagSeconds = 0.1;
    static constexpr double kKeepSeconds = 1.0;  // at most this much waits in a lane; older sound goes

    Mixer(size_t lanes, CaptureFormat format, CaptureHandler handler)
        : m_format(format),
          m_handler(std::move(handler)),
          m_capacity(static_cast<size_t>(format.sampleRate * kKeepSeconds)),
          m_lag(static_cast<size_t>(format.sampleRate * kLagSeconds)),
          m_lanes(lanes),
          m_mix(m_capacity * static_cast<size_t>(format.channels)) {
        for (Lane& lane : m_lanes) lane.samples.resize(m_capacity * static_cast<size_t>(format.channels));
    }

    // Loop thread.
    void add(size_t laneIndex, const float* samples, int frames, double stamp) {
        Lane& lane = m_lanes[laneIndex];
        const size_t ch = static_cast<size_t>(m_format.channels);
        size_t n = static_cast<size_t>(frames);
        if (n > m_capacity) {  // only the newest part fits
            samples += (n - m_capacity) * ch;
            stamp += static_cast<double>(n - m_capacity) / m_format.sampleRate;
            n = m_capacity;
        }
        if (lane.count + n > m_capacity) consume(lane, lane.count + n - m_capacity);
        if (lane.start + lane.count + n > m_capacity) {  // move what waits to the front
            std::memmove(lane.samples.data(), lane.samples.data() + lane.start * ch,
                         lane.count * ch * sizeof(float));
            lane.start = 0;
        }
        if (lane.count == 0) lane.headTime = stamp;
        std::memcpy(lane.samples.data() + (lane.start + lane.count) * ch, samples, n * ch * sizeof(float));
        lane.count += n;
        lane.idle = false;
        emit();
    }

private:
    struct Lane {
        std::vector<float> samples;
        size_t start = 0;     // first waiting frame
        size_t count = 0;     // waiting frames
        double headTime = 0;  // host time of the first waiting frame
        bool idle = false;    // counted as silent until it delivers again
    };

    void consume(Lane& lane, size_t frames) {
        frames = std::min(frames, lane.count);
        lane.start += frames;
        lane.count -= frames;
        lane.headTime += static_cast<double>(frames) / m_format.sampleRate;
        if (lane.count == 0) lane.start = 0;
    }

    void emit() {
        for (;;) {
            size_t most = 0;
            bool waiting = false;  // a lane that is not idle has nothing yet
            for (const Lane& lane : m_lanes) {
                most = std::max(most, lane.count);
                if (lane.count == 0 && !lane.idle) waiting = true;
            }
            if (most == 0) return;
            if (waiting) {
                if (most < m_lag) return;
                for (Lane& lane : m_lanes)
                    if (lane.count == 0) lane.idle = true;
            }
            size_t frames = m_capacity;
            const Lane* first = nullptr;
            for (const Lane& lane : m_lanes) {
                if (lane.count == 0) continue;
                frames = std::min(frames, lane.count);
                if (!first) first = &lane;
            }
            const size_t ch = static_cast<size_t>(m_format.channels);
            // The lanes' clocks differ a little, and the first lane holding sound can change from one
            // buffer to the next: the mixed sequence keeps a clock of its own that never runs back.
            const double stamp = std::max(first->headTime, m_nextStamp);
            m_nextStamp = stamp + static_cast<double>(frames) / m_format.sampleRate;
            std::fill(m_mix.begin(), m_mix.begin() + static_cast<long>(frames * ch), 0.0f);
            for (Lane& lane : m_lanes) {
                if (lane.count == 0) continue;
                const float* from = lane.samples.data() + lane.start * ch;
                for (size_t i = 0; i < frames * ch; ++i) m_mix[i] += from[i];
                consume(lane, frames);
            }
            PcmBuffer buffer;
            buffer.data = m_mix.data();
            buffer.frames = static_cast<int>(frames);
            buffer.channels = m_format.channels;
            buffer.sampleRate = m_format.sampleRate;
            buffer.interleaved = true;
            m_handler(buffer, stamp);
        }
    }

    CaptureFormat m_format;
    CaptureHandler m_handler;
    size_t m_capacity;  // frames per lane
    size_t m_lag;       // frames
    std::vector<Lane> m_lanes;
    std::vector<float> m_mix;
    double m_nextStamp = 0;  // host time just after the last buffer handed on
};

ComputerSoundTap::ComputerSoundTap() : m_loop(std::make_unique<PulseLoop>("tessaron.listen")) {}

ComputerSoundTap::~ComputerSoundTap() { teardown(); }

bool ComputerSoundTap::running() const { return !m_streams.empty(); }

void ComputerSoundTap::teardown() {
    assert(!m_loop->isLoopThread() && "the tap cannot be torn down from its own capture callback");
    for (auto& stream : m_streams) stream->close();  // no delivery follows a close
    m_streams.clear();
    m_mixer.reset();
}

std::optional<ComputerSoundTap::Failure> ComputerSoundTap::start(CaptureHandler handler,
                                                                 const std::optional<std::string>& only) {
    teardown();

    if (int error = m_loop->connect()) return Failure{Failure::Kind::tap, error};

    // Measure the default output: its monitor is what "every application" sounds like.
    PulseServer server = pulseServer(*m_loop);
    std::optional<PulseSink> sink = pulseSinkByName(*m_loop, server.defaultSink);
    outputDevice.reset();
    outputUID.reset();
    outputName.reset();
    outputLatency = 0;
    heardProcesses.clear();
    if (sink) {
        outputDevice = sink->index;
        outputUID = sink->name;
        if (!sink->description.empty()) outputName = sink->description;
        outputLatency = static_cast<double>(sink->latencyUsec) / 1e6;
    }
    // Without a default output there is nothing to record; the default source may be a microphone,
    // so it is never taken instead.
    if (!sink || sink->monitorSource.empty() || sink->rate == 0) return Failure{Failure::Kind::format, 0};
    format = CaptureFormat{static_cast<double>(sink->rate), kTapChannels};

    // One application: every playback stream of it, each heard on the monitor of the sink it plays to.
    std::vector<std::pair<std::string, std::optional<uint32_t>>> plan;  // source, sink input
    if (only) {
        std::vector<PulseSink> sinks = pulseSinks(*m_loop);
        for (const PulseSinkInput& input : pulseSinkInputs(*m_loop)) {
            if (processAppName(input) != *only) continue;
            auto on = std::find_if(sinks.begin(), sinks.end(),
                                   [&](const PulseSink& s) { return s.index == input.sink; });
            if (on == sinks.end() || on->monitorSource.empty()) continue;
            heardProcesses.push_back(input.index);
            plan.emplace_back(on->monitorSource, input.index);
        }
    }
    if (plan.empty()) plan.emplace_back(sink->monitorSource, std::nullopt);

    const CaptureFormat shape = *format;
    if (plan.size() > 1) m_mixer = std::make_unique<Mixer>(plan.size(), shape, handler);
    for (size_t i = 0; i < plan.size(); ++i) {
        PulseRecordStream::Options options;
        options.source = plan[i].first;
        options.sinkInput = plan[i].second;
        options.rate = sink->rate;
        options.positions = pulseStereoPositions();
        options.fragmentSeconds = kComputerSoundTapFragmentSeconds;
        PulseRecordStream::Deliver deliver;
        if (m_mixer) {
            Mixer* mixer = m_mixer.get();
            deliver = [mixer, i](const float* samples, int frames, double stamp) {
                mixer->add(i, samples, frames, stamp);
            };
        } else {
            deliver = [handler, shape](const float* samples, int frames, double stamp) {
                PcmBuffer buffer;
                buffer.data = samples;
                buffer.frames = frames;
                buffer.channels = shape.channels;
                buffer.sampleRate = shape.sampleRate;
                buffer.interleaved = true;
                handler(buffer, stamp);
            };
        }
        auto stream = std::make_unique<PulseRecordStream>(*m_loop);
        int error = stream->open(options, std::move(deliver));
        m_streams.push_back(std::move(stream));
        if (error) {
            teardown();
            return Failure{Failure::Kind::device, error};
        }
    }
    for (auto& stream : m_streams) {
        if (int error = stream->waitReady()) {
            teardown();
            return Failure{Failure::Kind::start, error};
        }
    }
    return std::nullopt;
}

std::optional<std::string> ComputerSoundTap::processAppName(const PulseSinkInput& input) {
    if (input.pid && *input.pid == static_cast<int64_t>(getpid())) return std::nullopt;
    if (input.appName.empty()) return std::nullopt;
    return input.appName;
}

std::vector<std::string> ComputerSoundTap::appsPlayingAudio() {
    std::vector<std::string> names;
    for (const PulseSinkInput& input : pulseSinkInputs()) {
        if (input.corked) continue;
        std::optional<std::string> name = processAppName(input);
        if (name && std::find(names.begin(), names.end(), *name) == names.end()) names.push_back(*name);
    }
    return names;
}

}  // namespace tessaron
