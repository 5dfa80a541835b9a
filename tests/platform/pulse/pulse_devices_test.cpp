// The connection and the device lists against the test PulseAudio server: the table of playback
// streams that ties application names and processes to streams, sinks and sources as they are set up.
#include "platform/pulse/pulse_devices.h"

#include <gtest/gtest.h>
#include <pulse/channelmap.h>
#include <unistd.h>

#include <algorithm>

#include "platform/pulse/pulse_loop.h"
#include "platform/pulse/pulse_test_kit.h"

namespace tessaron {
namespace {

using namespace pulsetest;

// Checks the device queries and the connection by setting up known conditions on the server and
// then asking about them. Streams and a remapped source come from test kit objects whose
// destructors take them away again, so those objects have to outlive the queries. Streams show up
// on the server only some time after they are started, so the code polls for them before it reads
// a field. Tests that need a server begin with TESSARON_NEED_PULSE, which skips them when `pactl
// info` fails.
TEST(PulseDevices, PositionNamesDoNotDependOnTheLocale) {
    // Auxiliary channels are named by their distance from AUX0, so AUX0 + 3 must give "Auxiliary
    // 3"; the invalid position must give an empty name.
    struct Case {
        int position;
        const char* name;
    } cases[] = {
        {PA_CHANNEL_POSITION_MONO, "Mono"},
        {PA_CHANNEL_POSITION_FRONT_LEFT, "Front Left"},
        {PA_CHANNEL_POSITION_REAR_RIGHT, "Rear Right"},
        {PA_CHANNEL_POSITION_FRONT_CENTER, "Front Center"},
        {PA_CHANNEL_POSITION_LFE, "LFE"},
        {PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER, "Front Left Of Center"},
        {PA_CHANNEL_POSITION_AUX0 + 3, "Auxiliary 3"},
        {PA_CHANNEL_POSITION_INVALID, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(pulsePositionName(c.position), c.name) << c.position;
}

TEST(PulseDevices, SinkInputsCarryNameProcessAndPause) {
    TESSARON_NEED_PULSE();
    Player other(toneCommand("other-player", {440}));
    StreamPlayer own("own-player", false);
    StreamPlayer paused("paused-player", true);
    // Asks the server anew at each call and gives nothing while no stream has that name, so it
    // also serves as the condition to poll.
    auto find = [](const std::string& app) -> std::optional<PulseSinkInput> {
        for (const PulseSinkInput& input : pulseSinkInputs())
            if (input.appName == app) return input;
        return std::nullopt;
    };
    // The shell pipeline needs time to start, and StreamPlayer returns without waiting for its
    // stream to be set up.
    ASSERT_TRUE(
        waitUntil([&] { return find("other-player") && find("own-player") && find("paused-player"); }));

    // The poll kept no results, so the streams are looked up once more and checked before use.
    std::optional<PulseSinkInput> theirs = find("other-player"), mine = find("own-player"),
                                  resting = find("paused-player");
    ASSERT_TRUE(theirs && mine && resting);
    EXPECT_EQ(mine->pid, static_cast<int64_t>(getpid()));
    ASSERT_TRUE(theirs->pid);
    EXPECT_NE(*theirs->pid, static_cast<int64_t>(getpid()));
    EXPECT_FALSE(theirs->corked);
    EXPECT_TRUE(resting->corked);
    EXPECT_NE(theirs->index, mine->index);

    // Every one plays to the test sink.
    PulseLoop loop("tessaron.test");
    ASSERT_EQ(loop.connect(), 0);
    // The player named no device, so its stream lands on the default sink, which must be ci_sink
    // on this server.
    std::optional<PulseSink> sink = pulseSinkByName(loop, pulseServer(loop).defaultSink);
    ASSERT_TRUE(sink);
    EXPECT_EQ(sink->name, "ci_sink");
    EXPECT_EQ(sink->description, "CI-Sink");
    EXPECT_EQ(sink->monitorSource, "ci_sink.monitor");
    EXPECT_EQ(sink->rate, 48000u);
    EXPECT_EQ(theirs->sink, sink->index);
    EXPECT_EQ(pulseSinkByName(loop, "no_such_sink"), std::nullopt);
}

TEST(PulseDevices, SourcesListMonitorsAndInputsWithTheirChannels) {
    TESSARON_NEED_PULSE();
    // The escaped double quotes are for the shell: they keep the property list, spaces included,
    // in one argument.
    Module input(
        "module-remap-source source_name=test_quad master=ci_sink.monitor channels=4 "
        "channel_map=front-left,front-right,lfe,aux7 "
        "master_channel_map=front-left,front-right,front-left,front-right "
        "\"source_properties='device.description=Quad device.bus=usb device.form_factor=microphone'\"");
    ASSERT_TRUE(input.ok());
    std::vector<PulseSource> sources = pulseSources();
    auto quad = std::find_if(sources.begin(), sources.end(),
                             [](const PulseSource& s) { return s.name == "test_quad"; });
    auto monitor = std::find_if(sources.begin(), sources.end(),
                                [](const PulseSource& s) { return s.name == "ci_sink.monitor"; });
    // Both iterators are checked before they are followed, as an end iterator must not be.
    ASSERT_NE(quad, sources.end());
    ASSERT_NE(monitor, sources.end());
    EXPECT_TRUE(monitor->monitor);
    EXPECT_FALSE(quad->monitor);
    EXPECT_EQ(quad->description, "Quad");
    EXPECT_EQ(quad->bus, "usb");
    EXPECT_EQ(quad->formFactor, "microphone");
    EXPECT_EQ(quad->positions,
              (std::vector<int>{PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_FRONT_RIGHT,
                                PA_CHANNEL_POSITION_LFE, PA_CHANNEL_POSITION_AUX0 + 7}));
}

TEST(PulseLoop, NamesItsThreadAndReportsAnUnreachableServer) {
    PulseLoop loop("tessaron.listen.long-name");
    EXPECT_EQ(loop.threadName(), "tessaron.listen.long-name");
    const char* saved = std::getenv("PULSE_SERVER");
    // The value is copied because setenv may invalidate the pointer that getenv gave.
    std::string keep = saved ? saved : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/tessaron-no-server", 1);
    int error = loop.connect();
    // Restored before any check; a variable that was unset is unset again, not left empty.
    if (saved)
        setenv("PULSE_SERVER", keep.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
    EXPECT_NE(error, 0);
    {
        PulseLoop::Lock lock(loop);
        EXPECT_FALSE(loop.ready());
    }
    // Queries on a connection that is not up answer with nothing.
    EXPECT_TRUE(pulseSinkInputs(loop).empty());
    EXPECT_TRUE(pulseServer(loop).defaultSink.empty());
}

}  // namespace
}  // namespace tessaron
