// The tap on this computer's sound, against the test PulseAudio server: tones played by other
// processes into the null sink, judged by frequency.
#include "audio/computer_sound_tap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/core/clock.h"
#include "platform/pulse/pulse_devices.h"
#include "platform/pulse/pulse_loop.h"
#include "platform/pulse/pulse_test_kit.h"

namespace tessaron {
namespace {

using namespace pulsetest;

// A paused playback stream of another process: mpv, started paused, holds its stream corked.
std::string pausedPlayer(const std::string& app) {
    return "sox -q -n -t wav -r 48000 -c 2 - synth 30 sine 440 | mpv --no-config --really-quiet --no-video "
           "--pause --ao=pulse --audio-client-name='" +
           app + "' - >/dev/null 2>&1";
}

// Plays silence into the default sink and, once asked, one click (1 ms at full scale) at the start of
// a write, noting the host time at which the sink mixes it: the write's time plus the stream's latency
// to the click (the time until it is heard) less the sink's own latency.
class ClickPlayer {
public:
    ClickPlayer() {
        m_loop = pa_threaded_mainloop_new();
        pa_threaded_mainloop_start(m_loop);
        pa_threaded_mainloop_lock(m_loop);
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "click-player");
        pa_context_set_state_callback(m_context, &ClickPlayer::wake, m_loop);
        pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
        while (PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)) &&
               pa_context_get_state(m_context) != PA_CONTEXT_READY)
            pa_threaded_mainloop_wait(m_loop);
        pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 48000, 1};
        m_stream = pa_stream_new(m_context, "click", &spec, nullptr);
        pa_stream_set_write_callback(m_stream, &ClickPlayer::write, this);
        pa_buffer_attr attr{static_cast<uint32_t>(-1), static_cast<uint32_t>(pa_usec_to_bytes(40000, &spec)),
                            static_cast<uint32_t>(-1), static_cast<uint32_t>(-1), static_cast<uint32_t>(-1)};
        auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING |
                                                    PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr);
        pa_threaded_mainloop_unlock(m_loop);
    }
    ~ClickPlayer() {
        pa_threaded_mainloop_lock(m_loop);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        pa_threaded_mainloop_unlock(m_loop);
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
    }
    // Again after an earlier click: a new one, timed anew. The click waits for a timing report asked
    // for now: the latency it is timed by is then read a moment after the server's own report rather
    // than carried on from one up to seconds old, which a busy machine's stalls put out by milliseconds.
    void click() {
        m_mixedAt = 0;
        m_fresh = false;
        pa_threaded_mainloop_lock(m_loop);
        if (pa_operation* op = pa_stream_update_timing_info(m_stream, &ClickPlayer::timingCame, this))
            pa_operation_unref(op);
        pa_threaded_mainloop_unlock(m_loop);
        m_want = true;
    }
    double mixedAt() const { return m_mixedAt.load(); }  // 0 until the click was written

private:
    static void wake(pa_context*, void* loop) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }
    static void timingCame(pa_stream*, int success, void* userdata) {
        if (success) static_cast<ClickPlayer*>(userdata)->m_fresh = true;
    }
    static void write(pa_stream* s, size_t bytes, void* userdata) {
        auto* self = static_cast<ClickPlayer*>(userdata);
        std::vector<float> buf(bytes / sizeof(float), 0.0f);
        pa_usec_t usec = 0;
        int negative = 0;
        // Only with timing known: the click's time comes from it.
        bool timed = pa_stream_get_latency(s, &usec, &negative) == 0 && pa_stream_get_timing_info(s);
        bool now = self->m_want && self->m_fresh && timed && self->m_mixedAt.load() == 0 && buf.size() >= 48;
        if (now) std::fill(buf.begin(), buf.begin() + 48, 1.0f);
        pa_stream_write(s, buf.data(), buf.size() * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
        if (now && pa_stream_get_latency(s, &usec, &negative) == 0) {
            double heard = hostSeconds() + (negative ? -1.0 : 1.0) * static_cast<double>(usec) / 1e6 -
                           static_cast<double>(buf.size()) / 48000.0;
            double sink = static_cast<double>(pa_stream_get_timing_info(s)->sink_usec) / 1e6;
            self->m_mixedAt = heard - sink;
        }
    }

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    std::atomic<bool> m_want{false};
    std::atomic<bool> m_fresh{false};  // a timing report asked for by click() has come
    std::atomic<double> m_mixedAt{0};
};

// An application's playback streams that play to a sink: on PipeWire a new stream is listed a moment
// before the session manager links it to one, and a tap started then finds nothing of it to record.
int streamsOf(const std::string& app) {
    PulseLoop loop("tessaron.test");
    if (loop.connect() != 0) return 0;
    const std::vector<PulseSink> sinks = pulseSinks(loop);
    int n = 0;
    for (const PulseSinkInput& input : pulseSinkInputs(loop))
        n += input.appName == app && std::any_of(sinks.begin(), sinks.end(), [&](const PulseSink& sink) {
                 return sink.index == input.sink;
             });
    return n;
}

std::vector<uint32_t> sinkInputsOf(const std::string& app) {
    std::vector<uint32_t> out;
    for (const PulseSinkInput& input : pulseSinkInputs())
        if (input.appName == app) out.push_back(input.index);
    return out;
}

CaptureHandler collectInto(Collector& c) {
    return [&c](const PcmBuffer& b, double t) { c.add(b, t); };
}

// Waits for the first captured sound (the server may take up to ~2 s), then for `seconds` more.
bool hear(const Collector& c, double seconds) {
    if (!waitUntil([&] { return c.samples() > 0; }, 3.0)) return false;
    return c.waitForMore(static_cast<size_t>(48000 * seconds));
}

constexpr size_t kJudge = 24000;  // half a second of the newest sound

TEST(ComputerSoundTap, WholeOutputDeliversStampedFloatBuffersOnItsThread) {
    TESSARON_NEED_PULSE();
    Player tone(toneCommand("tone-whole", {1000}));
    ASSERT_TRUE(waitUntil([] { return streamsOf("tone-whole") == 1; }));

    Collector c;
    ComputerSoundTap tap;
    ASSERT_EQ(tap.start(collectInto(c)), std::nullopt);
    EXPECT_TRUE(tap.running());
    ASSERT_TRUE(hear(c, 0.5)) << "no sound captured";

    ASSERT_TRUE(tap.format);
    EXPECT_EQ(*tap.format, (CaptureFormat{48000, 2}));
    EXPECT_EQ(c.channels(), 2);
    EXPECT_EQ(c.rate(), 48000);
    EXPECT_FALSE(c.missingData());
    EXPECT_EQ(c.threadNames(), std::vector<std::string>{"tessaron.listen"});
    std::vector<double> stamps = c.stamps();
    for (size_t i = 1; i < stamps.size(); ++i) ASSERT_GT(stamps[i], stamps[i - 1]) << "buffer " << i;

    std::vector<float> x = steadyTail(c, 0, {1000}, kJudge);
    ASSERT_EQ(x.size(), kJudge) << "the tone never played steadily for half a second";
    EXPECT_GT(db(goertzel(x, 48000, 1000) / goertzel(x, 48000, 1500)), 40);
    EXPECT_GT(goertzel(x, 48000, 1000), 0.001);

    EXPECT_EQ(tap.outputUID, std::optional<std::string>("ci_sink"));
    EXPECT_EQ(tap.outputName, std::optional<std::string>("CI-Sink"));
    EXPECT_TRUE(tap.outputDevice);
    EXPECT_GE(tap.outputLatency, 0);
    EXPECT_LT(tap.outputLatency, 2.0);
    EXPECT_TRUE(tap.heardProcesses.empty());
}

TEST(ComputerSoundTap, StampsTellWhenTheSinkMixedTheSound) {
    TESSARON_NEED_PULSE();
    ClickPlayer player;
    ASSERT_TRUE(waitUntil([] { return streamsOf("click-player") == 1; }));
    Collector c;
    ComputerSoundTap tap;
    ASSERT_EQ(tap.start(collectInto(c)), std::nullopt);
    ASSERT_TRUE(hear(c, 0.2));
    // The first loud frame captured from `after` on, timed by its buffer's stamp (stamps are read first: the
    // frames and samples read after them cover at least those buffers).
    auto firstLoud = [&c](double after) -> std::optional<double> {
        std::vector<double> stamps = c.stamps();
        std::vector<int> frames = c.frames();
        std::vector<float> x = c.channel(0);
        size_t at = 0;
        for (size_t b = 0; b < stamps.size(); ++b) {
            for (int i = 0; i < frames[b]; ++i) {
                const double t = stamps[b] + i / 48000.0;
                if (t >= after && std::abs(x[at + static_cast<size_t>(i)]) > 0.5f) return t;
            }
            at += static_cast<size_t>(frames[b]);
        }
        return std::nullopt;
    };
    // A click the player's own stream loses (it ran dry on a busy machine, and the server drops what
    // then comes too late) is clicked again; the click heard is timed against its own mixing time. So
    // is one whose mixing time the player took across a stall of its own (a loaded machine holds its
    // writer between reading the latency and writing the click): a fault of the stamps shows in every
    // click, a stall in one. The click closest to its mixing time is judged.
    std::optional<double> heardAt;
    double mixedAt = 0;
    for (int attempt = 0; attempt < 3 && !(heardAt && std::abs(*heardAt - mixedAt) <= 0.03); ++attempt) {
        player.click();
        ASSERT_TRUE(waitUntil([&] { return player.mixedAt() > 0; }));
        // Until the capture has reached well past the click's time: a busy server hands it over late.
        ASSERT_TRUE(waitUntil(
            [&] {
                std::vector<double> stamps = c.stamps();
                std::vector<int> frames = c.frames();
                return !stamps.empty() &&
                       stamps.back() + frames[stamps.size() - 1] / 48000.0 > player.mixedAt() + 0.5;
            },
            10.0));
        // Clicks are half a second apart at least: this one's, not an earlier one's.
        const std::optional<double> heard = firstLoud(player.mixedAt() - 0.25);
        if (heard && (!heardAt || std::abs(*heard - player.mixedAt()) < std::abs(*heardAt - mixedAt))) {
            heardAt = heard;
            mixedAt = player.mixedAt();
        }
    }
    tap.teardown();
    ASSERT_TRUE(heardAt) << "none of three clicks was captured";
    EXPECT_NEAR(*heardAt, mixedAt, 0.03);
}

TEST(ComputerSoundTap, StartingTwiceLeavesOneStreamAndTeardownLeavesNone) {
    TESSARON_NEED_PULSE();
    Collector c;
    ComputerSoundTap tap;
    tap.teardown();  // idle: nothing to do
    ASSERT_EQ(tap.start(collectInto(c)), std::nullopt);
    ASSERT_EQ(tap.start(collectInto(c)), std::nullopt);
    EXPECT_TRUE(waitUntil([] { return sourceOutputsNamed("Tessaron Listening") == 1; }));
    EXPECT_EQ(sourceOutputsNamed("Tessaron Listening"), 1);
    tap.teardown();
    EXPECT_FALSE(tap.running());
    EXPECT_TRUE(waitUntil([] { return sourceOutputsNamed("Tessaron Listening") == 0; }));
    // The measurements stay after a teardown.
    EXPECT_EQ(tap.outputUID, std::optional<std::string>("ci_sink"));
    ASSERT_EQ(tap.start(collectInto(c)), std::nullopt);
    EXPECT_TRUE(waitUntil([] { return sourceOutputsNamed("Tessaron Listening") == 1; }));
}

TEST(ComputerSoundTap, OneApplicationHearsOnlyItsOwnStreams) {
    TESSARON_NEED_PULSE();
    Player a(toneCommand("tone-a", {700}));
    Player b(toneCommand("tone-b", {1900}));
    Player c1(toneCommand("tone-c", {500}));
    Player c2(toneCommand("tone-c", {1300}));
    ASSERT_TRUE(waitUntil(
        [] { return streamsOf("tone-a") == 1 && streamsOf("tone-b") == 1 && streamsOf("tone-c") == 2; }));

    Collector one, two, none;  // outlive the tap
    ComputerSoundTap tap;
    {
        Collector& c = one;
        ASSERT_EQ(tap.start(collectInto(c), std::string("tone-a")), std::nullopt);
        EXPECT_EQ(tap.heardProcesses, sinkInputsOf("tone-a"));
        EXPECT_EQ(sourceOutputsNamed("Tessaron Listening"), 1);
        ASSERT_TRUE(hear(c, 0.6));
        std::vector<float> x = steadyTail(c, 0, {700}, kJudge);
        ASSERT_EQ(x.size(), kJudge) << "the tone never played steadily for half a second";
        double own = goertzel(x, 48000, 700);
        EXPECT_GT(own, 0.001);
        EXPECT_GT(db(own / goertzel(x, 48000, 1900)), 40) << "the other application leaks in";
        EXPECT_GT(db(own / goertzel(x, 48000, 500)), 40);
        tap.teardown();
    }
    {
        // Two streams of one application come as one sequence holding both.
        Collector& c = two;
        ASSERT_EQ(tap.start(collectInto(c), std::string("tone-c")), std::nullopt);
        EXPECT_EQ(tap.heardProcesses, sinkInputsOf("tone-c"));
        EXPECT_EQ(tap.heardProcesses.size(), 2u);
        ASSERT_TRUE(hear(c, 0.6));
        std::vector<float> x = steadyTail(c, 0, {500, 1300}, kJudge);
        tap.teardown();
        ASSERT_EQ(x.size(), kJudge) << "the tones never played steadily for half a second";
        double low = goertzel(x, 48000, 500), high = goertzel(x, 48000, 1300);
        EXPECT_GT(low, 0.001);
        EXPECT_GT(high, 0.001);
        EXPECT_GT(db(std::min(low, high) / goertzel(x, 48000, 1900)), 40);
        EXPECT_GT(db(std::min(low, high) / goertzel(x, 48000, 700)), 40);
        std::vector<double> stamps = c.stamps();
        for (size_t i = 1; i < stamps.size(); ++i) ASSERT_GT(stamps[i], stamps[i - 1]) << "buffer " << i;
        EXPECT_EQ(c.threadNames(), std::vector<std::string>{"tessaron.listen"});
    }
    {
        // An application without a stream falls back to everything.
        Collector& c = none;
        ASSERT_EQ(tap.start(collectInto(c), std::string("nobody")), std::nullopt);
        EXPECT_TRUE(tap.heardProcesses.empty());
        ASSERT_TRUE(hear(c, 0.6));
        std::vector<float> x = c.tail(0, kJudge);
        EXPECT_GT(goertzel(x, 48000, 700), 0.0005);
        EXPECT_GT(goertzel(x, 48000, 1900), 0.0005);
        tap.teardown();
    }
}

TEST(ComputerSoundTap, AppsPlayingNameEachOnceAndSkipOwnAndPausedStreams) {
    TESSARON_NEED_PULSE();
    Player paused(pausedPlayer("gamma"));
    Player a1(toneCommand("alpha", {300}));
    Player a2(toneCommand("alpha", {600}));
    Player b(toneCommand("beta", {900}));
    StreamPlayer own("tessaron-self", false);
    // Four players starting at once on a busy machine take a while, on PipeWire longer.
    ASSERT_TRUE(waitUntil(
        [] {
            return streamsOf("alpha") == 2 && streamsOf("beta") == 1 && streamsOf("gamma") == 1 &&
                   streamsOf("tessaron-self") == 1;
        },
        20));
    for (const PulseSinkInput& input : pulseSinkInputs()) {
        if (input.appName == "gamma") {
            EXPECT_TRUE(input.corked);
        }
        if (input.appName == "tessaron-self") {
            EXPECT_EQ(ComputerSoundTap::processAppName(input), std::nullopt);
        }
        if (input.appName == "beta") {
            EXPECT_EQ(ComputerSoundTap::processAppName(input), std::optional<std::string>("beta"));
        }
    }
    // Each name once, in the server's order (the players start together, so either order).
    std::vector<std::string> apps = ComputerSoundTap::appsPlayingAudio();
    std::sort(apps.begin(), apps.end());
    EXPECT_EQ(apps, (std::vector<std::string>{"alpha", "beta"}));
}

TEST(ComputerSoundTap, NoDefaultOutputFailsWithFormatAndLeavesNothingRunning) {
    TESSARON_NEED_PULSE();
    // Only a server without any sink has no default output: take the test sink away for a moment
    // and put it back as it was. PipeWire's PulseAudio service keeps a stand-in sink while there is no
    // other (module-always-sink): that goes for the moment too.
    std::string modules = run("pactl list short modules");
    auto unload = [&](const std::string& what) {
        const size_t at = modules.find(what);
        if (at == std::string::npos) return false;
        const size_t line = modules.rfind('\n', at);
        run("pactl unload-module " +
            std::to_string(std::atoi(modules.c_str() + (line == std::string::npos ? 0 : line + 1))));
        return true;
    };
    ASSERT_TRUE(unload("sink_name=ci_sink")) << modules;
    struct Restore {
        bool standIn = false;
        ~Restore() {
            run("pactl load-module module-null-sink sink_name=ci_sink rate=48000 "
                "sink_properties=device.description=CI-Sink");
            if (standIn) run("pactl load-module module-always-sink");
            run("pactl set-default-sink ci_sink");
        }
    } restore;
    restore.standIn = unload("module-always-sink");
    ASSERT_TRUE(waitUntil([] { return run("pactl list short sinks").empty(); }));

    Collector c;
    ComputerSoundTap tap;
    std::optional<ComputerSoundTap::Failure> failure = tap.start(collectInto(c));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, ComputerSoundTap::Failure::Kind::format);
    EXPECT_FALSE(tap.running());
    EXPECT_EQ(tap.outputDevice, std::nullopt);
    EXPECT_EQ(tap.outputUID, std::nullopt);
    EXPECT_EQ(tap.outputLatency, 0);
    EXPECT_EQ(sourceOutputsNamed("Tessaron Listening"), 0);
}

TEST(ComputerSoundTap, UnreachableServerFailsWithTap) {
    TESSARON_NEED_PULSE();
    const char* saved = std::getenv("PULSE_SERVER");
    std::string keep = saved ? saved : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/tessaron-no-server", 1);
    Collector c;
    ComputerSoundTap tap;
    std::optional<ComputerSoundTap::Failure> failure = tap.start(collectInto(c));
    if (saved)
        setenv("PULSE_SERVER", keep.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, ComputerSoundTap::Failure::Kind::tap);
    EXPECT_NE(failure->status, 0);
    EXPECT_FALSE(tap.running());
}

}  // namespace
}  // namespace tessaron
