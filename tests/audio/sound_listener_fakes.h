// Fake back ends for the listening manager's timing tests: a sound server whose capture, devices and
// events the test sets and fires, and music players whose answers the test hands back. Time runs on a
// fake host clock; delayed tasks run when the test drains the main queue.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "audio/sound_listener.h"
#include "platform/core/clock.h"
#include "platform/core/main_queue.h"

namespace tessaron::listentest {

// Tap and input share one `handler` slot here. The listener owns the fake, so a test reaches it
// through the fixture's raw pointer, sets the fields below and then calls `fire` or `deliver`.
class FakeSound : public ListenerSound {
public:
    // What the next starts find.
    std::optional<ComputerSoundTap::Failure> tapFailure;
    // Copied into `current` at each tap start, so changing it has no effect until the listener
    // restarts. Device 7 matches a key in `rates`, and 0.05 is the latency added to the stamps a
    // recorder gets.
    TapInfo nextTap{CaptureFormat{48000, 2}, 0.05, "sinkA", "Speakers A", 7, {}};
    std::optional<InputTap::Failure> inputFailure;
    std::optional<CaptureFormat> nextInputFormat = CaptureFormat{44100, 1};
    // The devices now.
    std::optional<std::uint32_t> inputIndex = 3;
    // Keyed by device index alone: 7 is the output of `nextTap`, 3 the input in `inputIndex`.
    // `nominalRate` ignores the device kind, so an output and an input need different numbers.
    std::map<std::uint32_t, double> rates{{7, 48000}, {3, 44100}};
    std::optional<std::string> defaultSink = "sinkA";
    std::vector<std::string> apps;
    std::vector<std::uint32_t> processes;

    // What the listener did.
    int tapStarts = 0;
    int tapTeardowns = 0;
    int inputStarts = 0;
    int inputStops = 0;
    std::optional<std::string> lastOnly;
    // Set by the last start that succeeded. Neither a teardown nor a failed start clears it, so
    // `deliver` can still reach the old handler afterwards.
    CaptureHandler handler;
    TapInfo current;
    std::optional<CaptureFormat> inputNow;

    std::optional<ComputerSoundTap::Failure> startTap(CaptureHandler h,
                                                      const std::optional<std::string>& only) override {
        ++tapStarts;
        lastOnly = only;
        current = nextTap;
        if (tapFailure) {
            // A failed start still takes the output and device from `nextTap`; only the format is
            // missing, which is how the listener sees a tap without one.
            current.format.reset();
            return tapFailure;
        }
        // Records the processes as they were at the start. When a test changes `processes` later,
        // `appProcesses` answers differently from `heardProcesses`, and the listener can notice
        // that the application's streams changed.
        if (only) current.heardProcesses = processes;
        handler = std::move(h);
        return std::nullopt;
    }
    void teardownTap() override { ++tapTeardowns; }
    TapInfo tap() const override { return current; }
    std::optional<InputTap::Failure> startInput(CaptureHandler h) override {
        ++inputStarts;
        // A set `inputFailure` wins over an absent device; with no failure set, an empty
        // `inputIndex` reports the input as missing.
        if (inputFailure || !inputIndex) {
            inputNow.reset();
            return inputFailure ? inputFailure : InputTap::Failure{InputTap::Failure::Kind::missing, 0};
        }
        inputNow = nextInputFormat;
        handler = std::move(h);
        return std::nullopt;
    }
    void stopInput() override { ++inputStops; }
    std::optional<CaptureFormat> inputFormat() const override { return inputNow; }
    // Whatever UID is asked for resolves to `inputIndex`, so resetting that field unplugs the
    // input and setting it plugs it back in.
    std::optional<std::uint32_t> inputWithUID(const std::string&) override { return inputIndex; }
    std::optional<double> nominalRate(DeviceKind, std::uint32_t device) override {
        auto it = rates.find(device);
        // Written as a negated comparison so that NaN, like zero and negative rates, counts as
        // unknown.
        if (it == rates.end() || !(it->second > 0)) return std::nullopt;
        return it->second;
    }
    std::optional<std::string> defaultOutput() override { return defaultSink; }
    std::vector<std::string> appsPlayingAudio() override { return apps; }
    std::vector<std::uint32_t> appProcesses(const std::string&) override { return processes; }

    struct Watch {
        enum class Kind { server, inputs, device } kind;
        std::uint32_t device = 0;
        std::function<void()> callback;
    };
    std::map<WatchId, Watch> watches;
    WatchId next = 1;
    WatchId watchServer(std::function<void()> c) override {
        return add({Watch::Kind::server, 0, std::move(c)});
    }
    WatchId watchInputs(std::function<void()> c) override {
        return add({Watch::Kind::inputs, 0, std::move(c)});
    }
    WatchId watchDevice(DeviceKind, std::uint32_t device, std::function<void()> c) override {
        return add({Watch::Kind::device, device, std::move(c)});
    }
    void unwatch(WatchId id) override { watches.erase(id); }

    // Delivers one event to every watch of that kind (and device), as the main queue would.
    void fire(Watch::Kind kind, std::uint32_t device = 0) {
        // The ids are gathered before a callback runs, because a callback may restart the listener
        // and so add or remove watches in the map. Each id is looked up again below: a watch
        // removed by an earlier callback is skipped, and one added meanwhile waits for the next
        // event.
        std::vector<WatchId> due;
        for (auto& [id, w] : watches)
            if (w.kind == kind && (kind != Watch::Kind::device || w.device == device)) due.push_back(id);
        for (WatchId id : due)
            if (auto it = watches.find(id); it != watches.end()) it->second.callback();
    }
    int count(Watch::Kind kind) const {
        int n = 0;
        for (auto& [id, w] : watches) n += w.kind == kind;
        return n;
    }

    // Hands the capture handler `frames` frames of a 440 Hz sine (or silence) at host time `at`.
    void deliver(double at, int frames, float amplitude = 0) {
        // The tap's format comes first, then the input's, then 48000 Hz stereo when neither has
        // one.
        const int channels = current.format ? current.format->channels : (inputNow ? inputNow->channels : 2);
        const double rate =
            current.format ? current.format->sampleRate : (inputNow ? inputNow->sampleRate : 48000);
        // Samples are interleaved: 480 stereo frames take 960 floats, and channel 1 of frame 3
        // lies at index 3 * 2 + 1 = 7.
        std::vector<float> samples(static_cast<size_t>(frames * channels));
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                samples[static_cast<size_t>(i * channels + c)] =
                    amplitude * static_cast<float>(std::sin(2 * M_PI * 440 * (m_phase + i) / rate));
        // Carried from buffer to buffer, so the sine runs on without a jump where two buffers
        // meet.
        m_phase += frames;
        PcmBuffer buffer{samples.data(), frames, channels, rate, true};
        ASSERT_TRUE(handler);
        // The samples live only until this call returns, so a handler that wants them later must
        // copy them.
        handler(buffer, at);
    }

private:
    WatchId add(Watch w) {
        watches.emplace(next, std::move(w));
        return next++;
    }
    long m_phase = 0;
};

// Questions and commands are stored with their completions and not answered here; the test picks
// the moment and the answer by calling a stored completion itself.
class FakeRemote : public ListenerRemote {
public:
    std::set<MusicApp> runningApps;
    std::vector<std::pair<MusicApp, MusicRemote::AnswerCompletion>> questions;
    std::vector<std::pair<MusicApp, MusicRemote::PositionCompletion>> positionQuestions;
    std::vector<std::pair<MusicRemote::Command, MusicRemote::SendCompletion>> sent;
    std::vector<std::pair<MusicApp, double>> moves;  // setPosition calls
    NowPlaying::Callback announce;
    int watches = 0;

    bool running(MusicApp app) override { return runningApps.count(app) > 0; }
    std::optional<MusicApp> appNamed(const std::string& name) override {
        if (name == "Spotify") return MusicApp::spotify;
        if (name == "Music") return MusicApp::music;
        return std::nullopt;
    }
    std::string displayName(MusicApp app) override { return app == MusicApp::spotify ? "Spotify" : "Music"; }
    void nowPlaying(MusicApp app, MusicRemote::AnswerCompletion c) override {
        questions.emplace_back(app, c);
    }
    void position(MusicApp app, MusicRemote::PositionCompletion c) override {
        positionQuestions.emplace_back(app, c);
    }
    void send(MusicRemote::Command command, MusicApp, MusicRemote::SendCompletion c) override {
        sent.emplace_back(command, c);
    }
    void setPosition(MusicApp app, double seconds) override { moves.emplace_back(app, seconds); }
    // `watches` counts calls, not live watches, and `announce` holds only the latest callback.
    std::unique_ptr<Watch> watch(NowPlaying::Callback callback) override {
        ++watches;
        announce = std::move(callback);
        return std::make_unique<Watch>();
    }
    // Counts `nowPlaying` questions only; those about position are kept apart.
    int asked(MusicApp app) const {
        int n = 0;
        for (auto& q : questions) n += q.first == app;
        return n;
    }
};

// A listener on fake back ends, a fake host clock, and a main queue drained by the test.
class ListenerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setHostClockForTesting([this] { return now; });
        MainQueue::shared().drain();
    }
    void TearDown() override {
        // The listener goes first, so the tasks it left behind run without it. Time then jumps 10
        // s a round to make delayed tasks due until the queue is empty. The clock is reset last
        // because its lambda reads this fixture's `now`.
        listener.reset();
        while (MainQueue::shared().pending() > 0) {
            now += 10;
            MainQueue::shared().drain();
        }
        setHostClockForTesting({});
    }

    // A second call replaces the listener, which ends the earlier reference and moves `sound` and
    // `remote` to the new fakes. `speakers` and `refusals` carry on from their old values.
    SoundListener& make(std::optional<InputChoice> input = std::nullopt) {
        auto s = std::make_unique<FakeSound>();
        auto r = std::make_unique<FakeRemote>();
        sound = s.get();
        remote = r.get();
        listener = std::make_unique<SoundListener>(std::move(input), std::move(s), std::move(r));
        listener->onSpeakers = [this] { ++speakers; };
        listener->onRefused = [this](MusicApp app) { refusals.push_back(app); };
        return *listener;
    }

    // Draws frames of `dt` seconds until `until`, draining the main queue after each.
    void frames(double until, double dt = 1.0 / 60) {
        // Only whole steps are drawn, and the 1e-9 keeps rounding from losing the last: 0.1 s at
        // 1/60 gives six frames, while 0.01 s gives none. The drain follows `reading` because that
        // call posts tasks.
        while (now + dt <= until + 1e-9) {
            now += dt;
            listener->reading(now, dt);
            MainQueue::shared().drain();
        }
    }

    // Draws frames of 10 ms until `until`, each after one 10 ms buffer of the capture.
    void play(double until, float amplitude = 0) {
        while (now + 0.01 <= until + 1e-9) {
            // 480 frames last 10 ms at the tap's 48000 Hz, so the buffers join without gaps as the
            // clock moves on.
            sound->deliver(now, 480, amplitude);
            frames(now + 0.01, 0.01);
        }
    }

    static InputChoice mic() { return InputChoice{"alsa_input.usb-mic", {0}, "USB Mic", std::nullopt, true}; }

    double now = 100;
    FakeSound* sound = nullptr;
    FakeRemote* remote = nullptr;
    std::unique_ptr<SoundListener> listener;
    int speakers = 0;
    std::vector<MusicApp> refusals;
};

}  // namespace tessaron::listentest
