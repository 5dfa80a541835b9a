/*
 * Records chosen channels of one input source and turns the server's sources into the choices
 * offered for it. A start looks the source up by name, checks the chosen channels against its
 * present layout, and opens a stream whose callback copies those channels into a scratch buffer
 * and passes it to the handler on the loop thread. The stream is kept only after it is ready, so
 * running() means a completed start. The listing side splits sources into channel pairs and labels
 * them from their channel names or numbers.
 */
#include "audio/input_tap.h"

#include <algorithm>
#include <cassert>
#include <cctype>

#include "platform/core/main_queue.h"
#include "platform/pulse/pulse_devices.h"
#include "platform/pulse/pulse_loop.h"
#include "platform/pulse/pulse_record_stream.h"

namespace tessaron {

namespace {

constexpr double kFragmentSeconds = 0.010;

std::string lower(std::string text) {
    // The cast matters for UTF-8 names: a negative char passed to tolower is undefined behaviour.
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

bool contains(const std::string& haystack, const char* needle) {
    return lower(haystack).find(lower(needle)) != std::string::npos;
}

std::string trimSpaces(const std::string& text) {
    size_t from = text.find_first_not_of(" \t");
    if (from == std::string::npos) return "";
    size_t to = text.find_last_not_of(" \t");
    return text.substr(from, to - from + 1);
}

bool wholeNumber(const std::string& text) {
    size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    // An empty text or a lone sign has no digits and is no number.
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

}  // namespace

// Reallocates only when a block exceeds the present capacity, so later blocks of that size or less
// reuse the memory. Growing invalidates the pointer from an earlier call.
float* InputTap::Scratch::buffer(int frames) {
    if (frames > m_capacity) {
        m_capacity = std::max(frames, kMinFrames);
        m_samples.assign(static_cast<size_t>(m_capacity) * static_cast<size_t>(m_channels), 0.0f);
    }
    return m_samples.data();
}

InputTap::InputTap(InputChoice c)
    : choice(std::move(c)), m_loop(std::make_unique<PulseLoop>("tessaron.input")) {}

InputTap::~InputTap() { stop(); }

bool InputTap::running() const { return m_stream != nullptr; }

// Leaves format and the scratch buffer in place; the next start replaces them.
void InputTap::stop() {
    assert(!m_loop->isLoopThread() && "the input tap cannot be stopped from its own capture callback");
    if (m_stream) m_stream->close();  // no delivery follows a close
    m_stream.reset();
    deviceID.reset();
}

std::optional<InputTap::Failure> InputTap::start(CaptureHandler handler) {
    stop();

    if (int error = m_loop->connect()) return Failure{Failure::Kind::device, error};
    std::vector<PulseSource> sources = pulseSources(*m_loop);
    auto source = std::find_if(sources.begin(), sources.end(),
                               [&](const PulseSource& s) { return !s.monitor && s.name == choice.uid; });
    if (source == sources.end()) return Failure{Failure::Kind::missing, 0};
    if (source->rate == 0 || source->positions.empty()) return Failure{Failure::Kind::format, 0};

    // Which of the source's interleaved channels go to which place of the buffer handed out.
    const int sourceChannels = static_cast<int>(source->positions.size());
    // Keeps the order of the choice: entry i is the source channel that goes to output channel i.
    std::vector<int> map;
    for (int c : choice.channels)
        if (c >= 0 && c < sourceChannels) map.push_back(c);
    // Channels the source lacks were dropped above, so a shorter map means the choice no longer
    // fits the device. Channels 2 and 3 on a stereo source leave the map empty; 1 and 2 leave one
    // entry, which is refused too rather than recorded as mono.
    if (map.empty() || map.size() < choice.channels.size()) return Failure{Failure::Kind::format, 0};

    const CaptureFormat shape{static_cast<double>(source->rate), static_cast<int>(map.size())};
    format = shape;
    // The earlier stream's callback holds a bare pointer to the old scratch, so this must come
    // after stop() has closed that stream.
    m_scratch = std::make_unique<Scratch>(shape.channels);

    // The source is recorded in its own rate and channel layout, so the server neither resamples
    // nor remixes; the chosen channels are picked out here.
    PulseRecordStream::Options options;
    options.source = source->name;
    options.rate = source->rate;
    options.positions = source->positions;
    options.fragmentSeconds = kFragmentSeconds;
    Scratch* scratch = m_scratch.get();
    auto deliver = [handler = std::move(handler), map, scratch, shape, sourceChannels](
                       const float* samples, int frames, double stamp) {
        float* out = scratch->buffer(frames);
        const size_t width = map.size();
        // Copies one output channel per pass, striding over whole frames. With map {2, 3} on a
        // four-channel source, output samples 0 and 1 come from input samples 2 and 3, and the
        // next frame's from 6 and 7.
        for (size_t i = 0; i < width; ++i) {
            const float* from = samples + map[i];
            float* to = out + i;
            for (int f = 0; f < frames; ++f)
                to[static_cast<size_t>(f) * width] =
                    from[static_cast<size_t>(f) * static_cast<size_t>(sourceChannels)];
        }
        PcmBuffer buffer;
        buffer.data = out;
        buffer.frames = frames;
        buffer.channels = shape.channels;
        buffer.sampleRate = shape.sampleRate;
        buffer.interleaved = true;
        handler(buffer, stamp);
    };

    auto stream = std::make_unique<PulseRecordStream>(*m_loop);
    if (int error = stream->open(options, std::move(deliver))) return Failure{Failure::Kind::device, error};
    if (int error = stream->waitReady()) {
        stream->close();
        return Failure{Failure::Kind::start, error};
    }
    // Set last, so a failed start leaves m_stream and deviceID empty, as stop() left them.
    m_stream = std::move(stream);
    deviceID = source->index;
    return std::nullopt;
}

std::vector<InputChoice> InputTap::deviceChoices(const PulseSource& source) {
    const int total = static_cast<int>(source.positions.size());
    if (source.monitor || total < 1 || source.name.empty()) return {};
    const std::string name = source.description.empty() ? "Input" : source.description;
    // Devices whose shown name contains one of these are left out of the list, whatever the letter
    // case.
    for (const char* meeting : {"ZoomAudioDevice", "Microsoft Teams Audio", "WebexMediaAudioDevice"})
        if (contains(name, meeting)) return {};
    // Built in: the computer's own sound card. A device that says it is a microphone counts as one.
    const bool builtIn = source.formFactor == "internal" || source.bus == "pci";
    // The space before "mic" lets "USB Mic" match but not "Ceramic".
    const bool mic = builtIn || source.formFactor == "microphone" || contains(name, "microphone") ||
                     contains(name, " mic");

    // A mono or stereo source gives a single choice with all its channels and needs no pair label.
    if (total <= 2) {
        InputChoice c{source.name, {}, name, std::nullopt, mic};
        for (int ch = 0; ch < total; ++ch) c.channels.push_back(ch);
        return {c};
    }
    std::vector<InputChoice> choices;
    // Steps through the channels two at a time; an odd last one stands alone. Five channels give
    // {0, 1}, {2, 3} and {4}.
    for (int first = 0; first < total; first += 2) {
        InputChoice c{source.name, {first}, name, std::nullopt, mic};
        if (first + 1 < total) c.channels.push_back(first + 1);
        std::vector<std::string> names;
        for (int ch : c.channels) {
            // Auxiliary channels are only numbered, like channels without a name: their pairs are
            // labelled by number ("1–2", "5"); named positions give "Front", "Rear", "Front Center".
            const int position = source.positions[static_cast<size_t>(ch)];
            names.push_back(pulseIsAuxPosition(position) ? "" : trimSpaces(pulsePositionName(position)));
        }
        c.pair = pairLabel(c.channels, names);
        choices.push_back(std::move(c));
    }
    return choices;
}

std::string InputTap::cleanChannelName(const std::string& name) {
    std::string cut = name;
    // Removes at most one side ending, with exact letter case: "Front Left" becomes "Front", while
    // "Front Center" stays whole.
    for (const char* ending : {" Left", " Right", " L", " R", "-L", "-R"}) {
        const std::string e(ending);
        if (cut.size() >= e.size() && cut.compare(cut.size() - e.size(), e.size(), e) == 0) {
            cut.erase(cut.size() - e.size());
            break;
        }
    }
    return trimSpaces(cut);
}

// Prefers a name shared by all the channels and otherwise counts them from 1. Channels {2, 3}
// named "Rear Left" and "Rear Right" give "Rear"; named "Rear Left" and "Side Right" they give
// "3–4". A name that is empty or just a number once cleaned also falls back to the numbers.
std::string InputTap::pairLabel(const std::vector<int>& channels, const std::vector<std::string>& names) {
    std::string numbers;
    for (size_t i = 0; i < channels.size(); ++i) {
        if (i) numbers += "\u2013";
        numbers += std::to_string(channels[i] + 1);
    }
    if (names.empty()) return numbers;
    const std::string first = cleanChannelName(names.front());
    if (first.empty() || wholeNumber(first)) return numbers;
    for (const std::string& n : names)
        if (cleanChannelName(n) != first) return numbers;
    return first;
}

std::vector<InputChoice> InputTap::inputDevices() {
    std::vector<InputChoice> all;
    for (const PulseSource& source : pulseSources()) {
        std::vector<InputChoice> some = deviceChoices(source);
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

// Skips monitors just as start() does, so a monitor's name yields no value.
std::optional<uint32_t> InputTap::deviceWithUID(const std::string& uid) {
    for (const PulseSource& source : pulseSources())
        if (!source.monitor && source.name == uid) return source.index;
    return std::nullopt;
}

// The answer goes out as a main-queue task that owns the callback. The callback must not be empty,
// since the task calls it unchecked.
void InputTap::permissionAnswer(bool granted, std::function<void(bool)> callback) {
    MainQueue::shared().post([granted, callback = std::move(callback)] { callback(granted); });
}

}  // namespace tessaron
