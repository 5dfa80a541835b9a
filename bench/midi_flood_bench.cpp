// A MIDI controller flooding Tessaron in Live mode, on the running JACK server (the test services'
// dummy one): a client named like a known controller sends a given number of messages a second (knob
// sweeps on its eight knobs with a pad struck now and then) for a few seconds while this program plays
// the app loop's part: a frame every 1/60 s that drains the main queue, with the real AppModel and its
// controller watch. It prints one JSON object: the main queue's largest backlog before a drain, the
// longest gap between frame starts and the longest drain (ms), the same with no flood as the baseline,
// events that reached Live mode and how long leaving (releasing the model with the flood still on) took.
//
//   . scripts/test_services.sh; start_services; build/release/bench/midi_flood_bench [messages/s] [s]
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/app_model.h"
#include "controllers/controller_watch.h"
#include "platform/core/main_queue.h"
#include "platform/midi/midi_transport.h"
#include "platform/store/defaults.h"

using namespace tessaron;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The flooding device: `rate` messages a second spread over the server's cycles.
struct Flood {
    jack_client_t* client = nullptr;
    jack_port_t* out = nullptr;
    std::atomic<double> rate{0};
    double owed = 0;  // messages due but not yet sent (process thread only)
    std::uint32_t step = 0;

    static int process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<Flood*>(arg);
        void* buffer = jack_port_get_buffer(self->out, frames);
        jack_midi_clear_buffer(buffer);
        self->owed += self->rate.load() * frames / jack_get_sample_rate(self->client);
        for (; self->owed >= 1; self->owed -= 1, ++self->step) {
            std::uint8_t message[3];
            if (self->step % 64 == 0) {  // a pad, struck and let go
                const bool on = self->step % 128 == 0;
                message[0] = on ? 0x90 : 0x80;
                message[1] = static_cast<std::uint8_t>(36 + (self->step / 128) % 8);
                message[2] = on ? 100 : 0;
            } else {  // the knobs sweeping
                message[0] = 0xB0;
                message[1] = static_cast<std::uint8_t>(70 + self->step % 8);
                message[2] = static_cast<std::uint8_t>(self->step / 8 % 128);
            }
            if (jack_midi_event_write(buffer, 0, message, 3) != 0) break;  // the cycle's buffer is full
        }
        return 0;
    }
};

struct Frames {
    double longestGap = 0;    // ms between frame starts
    double longestDrain = 0;  // ms
    std::size_t largestBacklog = 0;
    int frames = 0;
};

Frames runFrames(double seconds) {
    Frames f;
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Clock::time_point last = Clock::now();
    while (Clock::now() < end) {
        const Clock::time_point start = Clock::now();
        f.longestGap =
            std::max(f.longestGap, std::chrono::duration<double, std::milli>(start - last).count());
        last = start;
        f.largestBacklog = std::max(f.largestBacklog, MainQueue::shared().pending());
        MainQueue::shared().drain();
        f.longestDrain = std::max(f.longestDrain, msSince(start));
        ++f.frames;
        std::this_thread::sleep_until(start + std::chrono::microseconds(16'667));
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const double rate = argc > 1 ? std::atof(argv[1]) : 30000;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 5;
    MainQueue::adoptMainThread();
    setenv("TESSARON_MIDI", "jack", 1);
    char folder[] = "/tmp/tessaron-midi-flood-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        setenv(name, folder, 1);

    Flood flood;
    jack_status_t status{};
    flood.client = jack_client_open(
        "LPD8 mk2", static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), &status);
    if (!flood.client) {
        std::fprintf(stderr, "no JACK server runs\n");
        return 1;
    }
    flood.out = jack_port_register(flood.client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(flood.client, &Flood::process, &flood);
    jack_activate(flood.client);

    auto store = std::make_unique<Defaults>(std::filesystem::path(folder) / "settings.sqlite");
    AppServices services;
    services.makeControllerWatch = [] {
        return std::make_unique<ControllerWatch>([](std::function<void()> onSetupChanged) {
            return openMidiTransport("Tessaron Controllers", std::move(onSetupChanged));
        });
    };
    auto model = std::make_unique<AppModel>(*store, std::move(services));
    std::uint64_t performed = 0;
    // The pads' scenes are saved first, as a player's are: a pad on an empty slot saves a scene, a
    // durable write that would fall into the flood's first drains.
    for (std::int64_t slot = 0; slot < 8; ++slot) model->saveScene(slot);
    model->setLiveMode(true);
    runFrames(1.0);  // the watch lists the controller and connects it
    const bool listed = !model->liveWatch->controllers.get().empty();
    const auto counted = model->liveWatch->struck.observe([&] { ++performed; });

    const Frames quiet = runFrames(seconds / 2);
    flood.rate = rate;
    const Frames flooded = runFrames(seconds);
    model->liveWatch->struck.forget(counted);

    const Clock::time_point leaving = Clock::now();
    model.reset();
    MainQueue::shared().drain();
    const double leaveMs = msSince(leaving);
    flood.rate = 0;
    jack_client_close(flood.client);

    std::printf(
        "{\"messagesPerSecond\": %.0f, \"seconds\": %.1f, \"controllerListed\": %s, "
        "\"quiet\": {\"frames\": %d, \"longestGapMs\": %.1f, \"longestDrainMs\": %.2f, \"largestBacklog\": "
        "%zu}, "
        "\"flood\": {\"frames\": %d, \"longestGapMs\": %.1f, \"longestDrainMs\": %.2f, \"largestBacklog\": "
        "%zu, "
        "\"eventsApplied\": %llu}, \"gapRatio\": %.2f, \"leaveMs\": %.1f}\n",
        rate, seconds, listed ? "true" : "false", quiet.frames, quiet.longestGap, quiet.longestDrain,
        quiet.largestBacklog, flooded.frames, flooded.longestGap, flooded.longestDrain,
        flooded.largestBacklog, static_cast<unsigned long long>(performed),
        flooded.longestGap / std::max(quiet.longestGap, 1e-9), leaveMs);
    std::filesystem::remove_all(folder);
    return 0;
}
