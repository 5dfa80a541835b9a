// What the sound server knows about its devices and streams, read once per call: the default sink
// and source, the sinks with their monitors and latencies, the sources with their channel maps, and
// the sink inputs (every application's playback stream) with the names that tie them to applications.
// Each query takes a connected PulseLoop and must be called without its lock held, from any thread
// but the loop's own; it waits for the server's answer. A failed query gives an empty answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessaron {

class PulseLoop;

struct PulseServer {
    std::string defaultSink;    // the default sink's name; empty when there is none
    std::string defaultSource;  // the default source's name; empty when there is none
};

struct PulseSink {
    uint32_t index = 0;
    std::string name;           // stable name, e.g. "alsa_output.pci-0000_00_1f.3.analog-stereo"
    std::string description;    // the name shown to people
    std::string monitorSource;  // name of the source that carries what the sink plays
    uint32_t rate = 0;          // samples per second
    int channels = 0;
    uint64_t latencyUsec = 0;  // the sink's present latency, microseconds
};

struct PulseSource {
    uint32_t index = 0;
    std::string name;
    std::string description;
    bool monitor = false;  // the monitor of a sink, not an input
    uint32_t rate = 0;
    std::vector<int> positions;  // one pa_channel_position_t per channel, in channel order
    std::string formFactor;  // "device.form_factor": "internal", "microphone", "webcam", …; may be empty
    std::string bus;         // "device.bus": "pci", "usb", "bluetooth", …; may be empty
};

// One playback stream of an application: the row that ties an application name and a process to the
// stream that carries its sound.
struct PulseSinkInput {
    uint32_t index = 0;
    uint32_t sink = 0;           // index of the sink it plays to
    std::string appName;         // "application.name"; empty when the client set none
    std::optional<int64_t> pid;  // "application.process.id"; absent when unknown
    bool corked = false;         // paused: the stream plays nothing now
};

PulseServer pulseServer(PulseLoop& loop);
std::vector<PulseSink> pulseSinks(PulseLoop& loop);
std::optional<PulseSink> pulseSinkByName(PulseLoop& loop, const std::string& name);
std::vector<PulseSource> pulseSources(PulseLoop& loop);
// Every sink input, in the server's index order.
std::vector<PulseSinkInput> pulseSinkInputs(PulseLoop& loop);

// The same queries on a short-lived connection of their own (for callers that hold no loop). An
// unreachable server gives the empty answer. Any thread.
PulseServer pulseServer();
std::vector<PulseSource> pulseSources();
std::vector<PulseSinkInput> pulseSinkInputs();

// The channel positions of plain stereo: front left, front right.
std::vector<int> pulseStereoPositions();
// True for the numbered auxiliary positions (aux0 … aux31), which carry no name of their own.
bool pulseIsAuxPosition(int position);

// English name of a channel position ("Front Left", "Rear Right", "Mono", "LFE", "Auxiliary 3"),
// independent of the user's locale. Empty for an invalid position.
std::string pulsePositionName(int position);

}  // namespace tessaron
