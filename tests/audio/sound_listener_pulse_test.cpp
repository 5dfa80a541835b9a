// The listening manager end to end on the test sound server: a tone played by another process is
// captured from the default output, analysed and recorded, the device's timing key is known, and stop
// ends the readings. PulseAudio may deliver its first audio up to about 2 s late, so a revive may come
// first; the wait allows for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "audio/sound_listener.h"
#include "platform/core/clock.h"
#include "platform/core/main_queue.h"
#include "platform/pulse/pulse_test_kit.h"

namespace tessaron {
namespace {

using namespace pulsetest;

class CountingRecorder : public PcmRecorder {
public:
    void appendPCM(const PcmBuffer& buffer, double hostTime) override {
        std::lock_guard<std::mutex> lock(m_lock);
        ++buffers;
        frames += buffer.frames;
        lastStamp = hostTime;
    }
    int count() {
        std::lock_guard<std::mutex> lock(m_lock);
        return buffers;
    }
    int buffers = 0;
    long frames = 0;
    double lastStamp = 0;

private:
    std::mutex m_lock;
};

TEST(SoundListenerPulse, HearsAToneOnTheDefaultOutput) {
    TESSARON_NEED_PULSE();
    Player tone(toneCommand("listener-tone", {440}));

    SoundListener listener(std::nullopt);
    int speakers = 0;
    listener.onSpeakers = [&] { ++speakers; };
    ASSERT_FALSE(listener.start());
    EXPECT_EQ(listener.timingKey(),
              "out:" + std::string(std::getenv("CI_SINK") ? std::getenv("CI_SINK") : "ci_sink"));
    EXPECT_GE(speakers, 1);
    auto recorder = std::make_shared<CountingRecorder>();
    listener.setRecorder(recorder);

    bool heard = false;
    bool sawApp = false;
    double last = hostSeconds();
    waitUntil(
        [&] {
            const double now = hostSeconds();
            auto r = listener.reading(now, std::min(now - last, 0.1));
            last = now;
            MainQueue::shared().drain();
            heard = heard || (r && r->sounding && listener.sounding());
            for (const std::string& app : listener.apps()) sawApp = sawApp || app == "listener-tone";
            return heard && sawApp && recorder->count() > 0;
        },
        8.0);
    EXPECT_TRUE(heard);
    EXPECT_TRUE(sawApp);
    EXPECT_GT(recorder->count(), 0);
    EXPECT_FALSE(listener.waiting());

    listener.stop();
    EXPECT_FALSE(listener.reading(hostSeconds(), 0.016));
    const int after = recorder->count();
    EXPECT_TRUE(listener.sounding());  // stop keeps the flags
    EXPECT_EQ(recorder->count(), after);
}

// A new default output reaches the listener as a bare server event: it restarts on the new sink's
// monitor, under the new timing key.
TEST(SoundListenerPulse, FollowsANewDefaultOutput) {
    TESSARON_NEED_PULSE();
    const std::string before = run("pactl get-default-sink");
    Module other(
        "module-null-sink sink_name=listener_b rate=44100 sink_properties=device.description=Listener-B");
    ASSERT_TRUE(other.ok());

    SoundListener listener(std::nullopt);
    int speakers = 0;
    listener.onSpeakers = [&] { ++speakers; };
    ASSERT_FALSE(listener.start());
    ASSERT_TRUE(listener.timingKey());
    EXPECT_NE(*listener.timingKey(), "out:listener_b");
    const int first = speakers;

    run("pactl set-default-sink listener_b");
    const bool moved = waitUntil([&] {
        listener.reading(hostSeconds(), 1.0 / 60);
        MainQueue::shared().drain();
        return listener.timingKey() == "out:listener_b";
    });
    EXPECT_TRUE(moved);
    EXPECT_EQ(listener.timingName(), "Listener-B");
    EXPECT_GT(speakers, first);
    EXPECT_TRUE(listener.analyzer());
    listener.stop();
    if (!before.empty()) run("pactl set-default-sink " + before.substr(0, before.find('\n')));
}

// An input that goes away marks the listener lost; when it comes back the capture restarts on it.
TEST(SoundListenerPulse, AnUnpluggedInputIsLostUntilItComesBack) {
    TESSARON_NEED_PULSE();
    // A source remapped from the test sink's monitor: PipeWire's PulseAudio service has no null source.
    const std::string source =
        "module-remap-source source_name=listener_in master=ci_sink.monitor channels=1 channel_map=mono "
        "master_channel_map=front-left";
    auto plugged = std::make_unique<Module>(source);
    ASSERT_TRUE(plugged->ok());

    SoundListener listener(InputChoice{"listener_in", {0}, "Listener In", std::nullopt, false});
    ASSERT_FALSE(listener.start());
    EXPECT_FALSE(listener.lost());
    EXPECT_EQ(listener.timingKey(), "input:listener_in");
    auto frame = [&] {
        listener.reading(hostSeconds(), 1.0 / 60);
        MainQueue::shared().drain();
    };

    plugged.reset();
    EXPECT_TRUE(waitUntil([&] { return frame(), listener.lost(); }));
    LiveAnalyzer* whileLost = listener.analyzer();
    plugged = std::make_unique<Module>(source);
    EXPECT_TRUE(waitUntil([&] { return frame(), !listener.lost(); }));
    EXPECT_NE(listener.analyzer(), whileLost);
    EXPECT_TRUE(listener.running());
    listener.stop();
}

}  // namespace
}  // namespace tessaron
