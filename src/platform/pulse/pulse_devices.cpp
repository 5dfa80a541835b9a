/*
 * Turns PulseAudio's callback-based introspection into blocking calls that return plain values.
 * query() puts a Collect on the caller's stack, starts one request with the loop's lock held and
 * sleeps; the callbacks, on the loop's thread, copy what arrives into it and signal once the
 * answer is finished. The overloads without a loop connect a temporary one first and give an empty
 * answer if that fails. The channel position helpers at the end need no server.
 */
#include "platform/pulse/pulse_devices.h"

#include <pulse/channelmap.h>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>

#include <cctype>
#include <cstdlib>

#include "platform/pulse/pulse_loop.h"

namespace tessaron {

namespace {

// Collects a list answer; the last call (eol) wakes the waiting thread.
template <typename T>
struct Collect {
    PulseLoop* loop;
    std::vector<T> items;
};

std::string prop(const pa_proplist* list, const char* key) {
    // A missing key comes back as null, which callers see as an empty string.
    const char* value = list ? pa_proplist_gets(list, key) : nullptr;
    return value ? value : "";
}

// Copies everything out, since PulseAudio keeps the entry alive only during the callback. A
// std::string cannot be built from null, hence the fallbacks to empty text.
PulseSink makeSink(const pa_sink_info* i) {
    PulseSink s;
    s.index = i->index;
    s.name = i->name ? i->name : "";
    s.description = i->description ? i->description : "";
    s.monitorSource = i->monitor_source_name ? i->monitor_source_name : "";
    s.rate = i->sample_spec.rate;
    s.channels = i->sample_spec.channels;
    s.latencyUsec = i->latency;
    return s;
}

void sinkListed(pa_context*, const pa_sink_info* i, int eol, void* userdata) {
    auto* c = static_cast<Collect<PulseSink>*>(userdata);
    // `eol` is positive at the end of the list and negative on failure. Neither call carries an
    // entry, so this must return before `i` is read. A lookup by name that finds nothing ends here
    // too, with no items collected.
    if (eol) {
        c->loop->signal();
        return;
    }
    c->items.push_back(makeSink(i));
}

void sourceListed(pa_context*, const pa_source_info* i, int eol, void* userdata) {
    auto* c = static_cast<Collect<PulseSource>*>(userdata);
    if (eol) {
        c->loop->signal();
        return;
    }
    PulseSource s;
    s.index = i->index;
    s.name = i->name ? i->name : "";
    s.description = i->description ? i->description : "";
    // PA_INVALID_INDEX marks a source that belongs to no sink.
    s.monitor = i->monitor_of_sink != PA_INVALID_INDEX;
    s.rate = i->sample_spec.rate;
    // The map array has a fixed size; only its first `channels` entries mean anything.
    for (int ch = 0; ch < i->channel_map.channels; ++ch) s.positions.push_back(i->channel_map.map[ch]);
    s.formFactor = prop(i->proplist, PA_PROP_DEVICE_FORM_FACTOR);
    s.bus = prop(i->proplist, PA_PROP_DEVICE_BUS);
    c->items.push_back(std::move(s));
}

void sinkInputListed(pa_context*, const pa_sink_input_info* i, int eol, void* userdata) {
    auto* c = static_cast<Collect<PulseSinkInput>*>(userdata);
    if (eol) {
        c->loop->signal();
        return;
    }
    PulseSinkInput s;
    s.index = i->index;
    s.sink = i->sink;
    s.appName = prop(i->proplist, PA_PROP_APPLICATION_NAME);
    std::string pid = prop(i->proplist, PA_PROP_APPLICATION_PROCESS_ID);
    // An empty string would pass the check below, as strtoll stops at once on its terminator, and
    // would record pid 0. "1234" is read to its end and gives 1234; "12ab" stops at 'a' and leaves
    // the pid absent.
    if (!pid.empty()) {
        char* end = nullptr;
        long long value = std::strtoll(pid.c_str(), &end, 10);
        if (end && *end == '\0') s.pid = value;
    }
    s.corked = i->corked != 0;
    c->items.push_back(std::move(s));
}

// Unlike the list callbacks this one is called once, with no end marker, so it signals every time.
// On failure `i` is null and the items stay empty, but the waiting thread still has to wake.
void serverAnswered(pa_context*, const pa_server_info* i, void* userdata) {
    auto* c = static_cast<Collect<PulseServer>*>(userdata);
    if (i) {
        PulseServer s;
        s.defaultSink = i->default_sink_name ? i->default_sink_name : "";
        s.defaultSource = i->default_source_name ? i->default_source_name : "";
        c->items.push_back(std::move(s));
    }
    c->loop->signal();
}

// Runs one query with the lock held; an unready context gives nothing.
template <typename T, typename Start>
std::vector<T> query(PulseLoop& loop, Start start) {
    // The callback writes here through a bare pointer, so this frame must outlast the operation:
    // waitFor() returns only once it has stopped running. T must match the type the callback casts
    // its userdata to, because the void pointer hides a mismatch from the compiler.
    Collect<T> c{&loop, {}};
    PulseLoop::Lock lock(loop);
    if (!loop.ready()) return {};
    // Entries gathered before an operation was cancelled are dropped, so a partial list is not
    // returned.
    if (!loop.waitFor(start(loop.context(), &c))) return {};
    return std::move(c.items);
}

}  // namespace

PulseServer pulseServer(PulseLoop& loop) {
    auto answer = query<PulseServer>(
        loop, [](pa_context* ctx, void* c) { return pa_context_get_server_info(ctx, serverAnswered, c); });
    return answer.empty() ? PulseServer{} : answer.front();
}

std::vector<PulseSink> pulseSinks(PulseLoop& loop) {
    return query<PulseSink>(
        loop, [](pa_context* ctx, void* c) { return pa_context_get_sink_info_list(ctx, sinkListed, c); });
}

std::optional<PulseSink> pulseSinkByName(PulseLoop& loop, const std::string& name) {
    if (name.empty()) return std::nullopt;
    // Capturing `name` by reference is enough, as query() calls the lambda before it returns.
    auto answer = query<PulseSink>(loop, [&name](pa_context* ctx, void* c) {
        return pa_context_get_sink_info_by_name(ctx, name.c_str(), sinkListed, c);
    });
    if (answer.empty()) return std::nullopt;
    return answer.front();
}

std::vector<PulseSource> pulseSources(PulseLoop& loop) {
    return query<PulseSource>(
        loop, [](pa_context* ctx, void* c) { return pa_context_get_source_info_list(ctx, sourceListed, c); });
}

std::vector<PulseSinkInput> pulseSinkInputs(PulseLoop& loop) {
    return query<PulseSinkInput>(loop, [](pa_context* ctx, void* c) {
        return pa_context_get_sink_input_info_list(ctx, sinkInputListed, c);
    });
}

PulseServer pulseServer() {
    PulseLoop loop("tessaron.pulse");
    if (loop.connect() != 0) return {};
    // The result owns its strings, so it outlives the loop, which is disconnected on return.
    return pulseServer(loop);
}

std::vector<PulseSource> pulseSources() {
    PulseLoop loop("tessaron.pulse");
    if (loop.connect() != 0) return {};
    return pulseSources(loop);
}

std::vector<PulseSinkInput> pulseSinkInputs() {
    PulseLoop loop("tessaron.pulse");
    if (loop.connect() != 0) return {};
    return pulseSinkInputs(loop);
}

std::vector<int> pulseStereoPositions() {
    return {PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_FRONT_RIGHT};
}

bool pulseIsAuxPosition(int position) {
    return position >= PA_CHANNEL_POSITION_AUX0 && position <= PA_CHANNEL_POSITION_AUX31;
}

std::string pulsePositionName(int position) {
    // Handled first because the capitalising below would give "Lfe".
    if (position == PA_CHANNEL_POSITION_LFE) return "LFE";
    const char* raw = pa_channel_position_to_string(static_cast<pa_channel_position_t>(position));
    if (!raw) return "";
    std::string name(raw);
    // "aux3" loses its first three characters and becomes "Auxiliary 3".
    if (name.rfind("aux", 0) == 0) return "Auxiliary " + name.substr(3);
    // "front-left-of-center" → "Front Left Of Center"
    std::string out;
    bool startWord = true;
    for (char ch : name) {
        if (ch == '-') {
            out += ' ';
            startWord = true;
            continue;
        }
        // The cast to unsigned char matters: toupper is undefined for negative values other than
        // EOF.
        out += startWord ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
        startWord = false;
    }
    return out;
}

}  // namespace tessaron
