// The controller watch on a MIDI system of the tests' own and a stepped host clock: what a scan lists
// and connects from endpoints with unreadable properties, refusals, the parser, the state each message
// leaves, the clock tempo, glows, simulated presses and turns, and what send hands the client.
#include "controllers/controller_watch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/clock.h"
#include "platform/core/main_queue.h"
#include "testkit/fake_midi.h"

namespace tessaron {
namespace {

using testkit::fakeEndpoint;
using testkit::FakeMidi;
using Event = ControllerWatch::Event;
using Kind = ControllerWatch::Event::Kind;

// One onEvent call as the watch made it. The defaulted equality lets a test compare a whole
// sequence of calls, so a missing, extra or reordered call fails as plainly as a wrong value.
struct ControllerWatchHeard {
    std::int32_t id;
    MIDIControlKey key;
    bool down;
    double value;
    friend bool operator==(const ControllerWatchHeard&, const ControllerWatchHeard&) = default;
};

class ControllerWatchTest : public ::testing::Test {
protected:
    // The main queue is shared by the whole process, so work left by an earlier test is run off
    // before this one counts or plays anything. The host clock reads `now` through the fixture, so
    // changing the member is enough to move time.
    void SetUp() override {
        MainQueue::shared().drain();
        setHostClockForTesting([this] { return now; });
        watch.onEvent = [this](std::int32_t id, MIDIControlKey key, bool down, double value) {
            heard.push_back({id, key, down, value});
        };
    }
    // The watch stops before the drain, so whatever is still queued runs while the fixture exists
    // and finds a stopped watch. The clock function captures the fixture and must be taken out
    // before the fixture is destroyed.
    void TearDown() override {
        watch.stop();
        MainQueue::shared().drain();
        setHostClockForTesting(nullptr);
    }
    // Plays words from the source connected under `connection` and runs what they queued.
    void play(std::int64_t connection, const std::vector<std::uint32_t>& words) {
        // Playing only queues the parsed events; the drain applies them. Tests that need to look
        // at the queue, or to stop the watch in between, call midi.play directly instead.
        midi.play(connection, words);
        MainQueue::shared().drain();
    }
    // A started watch with one controller (id 7) of two sources (connections 71 and 72).
    void startWithPads() {
        // The arguments are the endpoint's ref, name, device id and endpoint id. Sources are
        // connected under the endpoint id, so words played on 71 or 72 both belong to controller
        // 7.
        midi.sources = {fakeEndpoint(1, "Pads", 7, 71), fakeEndpoint(2, "Pads", 7, 72)};
        midi.destinations = {fakeEndpoint(3, "Pads", 7, 73), fakeEndpoint(4, "Pads", 7, 74)};
        watch.start();
        ASSERT_EQ(watch.controllers().size(), 1u);
    }

    // Host time in seconds; it moves only when a test changes it.
    double now = 1000;
    FakeMidi midi;
    // Declared after `midi` because its initializer uses it: members are built in order and
    // destroyed in reverse, so the MIDI system outlives the watch.
    ControllerWatch watch{midi.opener()};
    std::vector<ControllerWatchHeard> heard;
};

TEST_F(ControllerWatchTest, AScanListsOneControllerPerDeviceWithTheFallbacksOfUnreadableProperties) {
    EXPECT_EQ(midi.opens, 0) << "making a watch opens no client";
    MidiEndpoint bare;  // nothing readable: named and numbered by its place (the third source)
    bare.ref = 12;
    // With no device id, the endpoint id 90 serves both as the controller's id and as the
    // connection.
    MidiEndpoint ownEndpoint;  // no device: the endpoint is its own owner
    ownEndpoint.ref = 14;
    ownEndpoint.endpointName = "Knobs";
    ownEndpoint.endpointId = 90;
    MidiEndpoint offline = fakeEndpoint(13, "Gone", 8, 80);
    offline.offline = true;
    MidiEndpoint lpd8 = fakeEndpoint(10, "LPD8 mk2", 5, 50);
    lpd8.maker = "Akai";
    MidiEndpoint lpd8Second = fakeEndpoint(11, "LPD8 mk2", 5, 51);
    lpd8Second.offline.reset();  // an unreadable flag counts as online
    midi.sources = {lpd8,
                    lpd8Second,
                    bare,
                    offline,
                    ownEndpoint,
                    fakeEndpoint(15, "Midi Through", 9, 91),
                    fakeEndpoint(16, "My Tessaron", 10, 92)};
    // Loses its device id but keeps endpoint id 52. It must appear nowhere among the destinations,
    // neither under 5 nor under 52, while `knobsOut` below, built without a device, is filed under
    // its endpoint id 90.
    MidiEndpoint noId = fakeEndpoint(22, "LPD8 mk2", 5, 52);
    noId.deviceId.reset();
    MidiEndpoint offlineOut = fakeEndpoint(23, "LPD8 mk2", 5, 53);
    offlineOut.offline = true;
    MidiEndpoint knobsOut;
    knobsOut.ref = 24;
    knobsOut.endpointId = 90;
    midi.destinations = {
        fakeEndpoint(20, "LPD8 mk2", 5, 54), noId,     offlineOut,
        fakeEndpoint(21, "LPD8 mk2", 5, 55), knobsOut, fakeEndpoint(25, "Midi Through", 9, 93)};

    watch.start();
    EXPECT_EQ(midi.portNames,
              (std::vector<std::string>{"Tessaron Controllers In", "Tessaron Controllers Out"}));
    // Controllers stand in the order of their first source, and the two LPD8 sources make one
    // entry. The bare endpoint gets id 3 because places count sources, not controllers: it is
    // third in the listing though second in this list.
    EXPECT_EQ(watch.controllers(),
              (std::vector<MIDIController>{
                  {5, "LPD8 mk2", "Akai"}, {3, "MIDI controller", ""}, {90, "Knobs", ""}}));
    // Each ref maps to its connection. Ref 12 has no endpoint id, so the ref itself is used; 13 is
    // offline, and 15 and 16 are passed over by name, so none of these three is connected.
    EXPECT_EQ(midi.connected,
              (std::map<MidiEndpointRef, std::int64_t>{{10, 50}, {11, 51}, {12, 12}, {14, 90}}));
    EXPECT_EQ(watch.owners, (std::map<std::int64_t, std::int32_t>{{50, 5}, {51, 5}, {12, 3}, {90, 90}}));
    EXPECT_EQ(watch.destinations,
              (std::map<std::int32_t, std::vector<MidiEndpointRef>>{{5, {20, 21}}, {90, {24}}, {9, {25}}}))
        << "destinations are not filtered by name";

    watch.start();
    EXPECT_EQ(midi.opens, 1);
    EXPECT_EQ(midi.listings, 1) << "a second start neither opens nor scans";

    // A later setup change: one source goes, one comes; the one that stays is not connected again.
    midi.sources = {lpd8, fakeEndpoint(17, "Keys", 6, 60)};
    // If the rescan connected ref 10 again, the fake would overwrite this -1 with 50; finding -1
    // afterwards proves that the connection was left alone.
    midi.connected[10] = -1;  // marks the standing connection
    midi.changed();
    EXPECT_EQ(watch.controllers().size(), 3u) << "the scan waits for the main queue";
    MainQueue::shared().drain();
    EXPECT_EQ(watch.controllers(), (std::vector<MIDIController>{{5, "LPD8 mk2", "Akai"}, {6, "Keys", ""}}));
    // The refs 11, 12 and 14 have left the map, so the rescan also disconnects sources that are no
    // longer listed.
    EXPECT_EQ(midi.connected, (std::map<MidiEndpointRef, std::int64_t>{{10, -1}, {17, 60}}));
    EXPECT_EQ(watch.sources, (std::set<MidiEndpointRef>{10, 17}));
}

// The three refusals run on one watch in turn, so what an earlier start left behind matters to the
// later checks. Each stop is needed because a start on an open watch does nothing.
TEST_F(ControllerWatchTest, RefusalsLeaveTheirHalfSilent) {
    midi.sources = {fakeEndpoint(1, "Pads", 7, 71)};
    midi.destinations = {fakeEndpoint(3, "Pads", 7, 73)};
    const std::uint32_t word = 0x20902464;

    midi.refuseClient = true;
    watch.start();
    EXPECT_EQ(watch.client, nullptr);
    EXPECT_TRUE(watch.controllers().empty());
    midi.refuseClient = false;
    watch.start();
    EXPECT_NE(watch.client, nullptr) << "a later start tries again";
    EXPECT_EQ(watch.controllers().size(), 1u);
    watch.stop();

    midi.refuseInput = true;
    watch.start();
    EXPECT_EQ(watch.port, 0u);
    // The one controller is left from the previous start, since stop keeps the list, and the one
    // listing is that start's scan. A scan now would raise the count to 2.
    EXPECT_TRUE(watch.controllers().size() == 1u && midi.listings == 1) << "no input port: no scan";
    EXPECT_TRUE(midi.connected.empty());
    EXPECT_NE(watch.outPort, 0u);
    watch.stop();

    midi.refuseInput = false;
    midi.refuseOutput = true;
    watch.start();
    EXPECT_EQ(watch.outPort, 0u);
    watch.send(7, std::span(&word, 1));
    EXPECT_TRUE(midi.sent.empty()) << "no output port: nothing sent";
    // The input half works without the output port: 0x20902464 is a note on with note 0x24 = 36
    // and velocity 0x64 = 100, heard as 100 / 127.
    play(71, {word});
    EXPECT_EQ(heard, (std::vector<ControllerWatchHeard>{{7, MIDIControlKey::note(36), true, 100 / 127.0}}));
}

// The parser is static and keeps no state between lists, so each case hands it raw words and a
// fresh vector. In 0x20992464 the digits are message type 2, group 0, status 9 on channel 10, then
// note 0x24 and velocity 0x64; group and channel leave no trace in the event.
TEST_F(ControllerWatchTest, ParsesNotesControlChangesAndTheClockOfAnyChannelAndGroup) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> words;
        std::vector<Event> events;
    };
    // A note off and a note on of velocity 0 give the same event, without the release velocity
    // 0x40, and continue counts as start. Types 3 and 4 take two words each, so the second word is
    // data of the first and not a message of its own.
    const Case cases[] = {
        {"note on, channel 10", {0x20992464}, {{Kind::on, 36, 100}}},
        {"note on in group 3", {0x23902464}, {{Kind::on, 36, 100}}},
        {"note on of velocity 0", {0x20902400}, {{Kind::off, 36}}},
        {"note off", {0x20802440}, {{Kind::off, 36}}},
        {"control change", {0x20B5077F}, {{Kind::cc, 7, 127}}},
        {"clock, start, continue, stop",
         {0x10F80000, 0x10FA0000, 0x10FB0000, 0x10FC0000},
         {{Kind::tick}, {Kind::start}, {Kind::start}, {Kind::stop}}},
        {"active sensing, song position", {0x10FE0000, 0x10F20102}, {}},
        {"a System Exclusive pair", {0x30160020, 0x29020D0E}, {}},
        {"pitch bend, program change, pressure", {0x20E00040, 0x20C10500, 0x20A02410}, {}},
        {"a MIDI 2.0 note on", {0x40902400, 0x7F000000}, {}},
    };
    for (const Case& c : cases) {
        std::vector<Event> events;
        ControllerWatch::parseWords(c.words, events);
        EXPECT_EQ(events, c.events) << c.what;
    }

    // A list that carries no event queues nothing.
    startWithPads();
    // Played without the helper's drain, so that the queue can be checked for work before anything
    // would have run it off.
    midi.play(71, {0x10FE0000, 0x30160020, 0x29020D0E});
    EXPECT_EQ(MainQueue::shared().pending(), 0u);
}

TEST_F(ControllerWatchTest, ReceivedMessagesLeaveTheirState) {
    startWithPads();
    play(71, {0x20902464});  // note 36 at 100
    EXPECT_EQ(watch.held(),
              (std::map<std::int32_t, std::map<std::uint8_t, double>>{{7, {{36, 100 / 127.0}}}}));
    EXPECT_EQ(watch.lastEvent().at(7), "Note 36, velocity 100");
    EXPECT_EQ(watch.lastTouched(), 7);

    // A note on of velocity 0 releases it and leaves the text.
    play(71, {0x20902400});
    // The controller keeps its entry in `held` with no notes in it; at(7) would throw if the
    // release removed the entry.
    EXPECT_TRUE(watch.held().at(7).empty());
    EXPECT_EQ(heard.back(), (ControllerWatchHeard{7, MIDIControlKey::note(36), false, 0}));
    EXPECT_EQ(watch.lastEvent().at(7), "Note 36, velocity 100");

    // A control change of 0 is down, strikes at full level and holds nothing.
    now = 1001;
    play(72, {0x20B00700});  // the device's second source: the same controller
    EXPECT_EQ(heard.back(), (ControllerWatchHeard{7, MIDIControlKey::cc(7), true, 0}));
    // The strike takes level 1.0 although the value is 0: a fader pulled to the bottom must still
    // light up as touched, while `values` keeps the true 0.
    EXPECT_EQ(watch.struck().at(7).at(MIDIControlKey::cc(7)), (ControllerWatch::Strike{1001, 1.0}));
    EXPECT_EQ(watch.value(7, 7), 0.0);
    EXPECT_TRUE(watch.held().at(7).empty());
    EXPECT_EQ(watch.lastEvent().at(7), "CC 7, 0");
    EXPECT_EQ(watch.lastKey().at(7), MIDIControlKey::cc(7));

    // Note 36 twice: heard once, struck the second time, and `struck` tells its observers each time.
    const auto strikes = watch.struck.version();
    // 0x7F is velocity 127, so both strikes have level 1.0 and differ only in time, 1001 and 1002;
    // the later one replaces the earlier.
    play(71, {0x2090247F});
    now = 1002;
    play(71, {0x2090247F});
    EXPECT_EQ(watch.struck.version(), strikes + 2);
    // Keys stand in the order they were first heard. Note 36 came before control change 7, and its
    // repeats neither add an entry nor move it.
    EXPECT_EQ(watch.heard().at(7),
              (std::vector<MIDIControlKey>{MIDIControlKey::note(36), MIDIControlKey::cc(7)}));
    EXPECT_EQ(watch.struck().at(7).at(MIDIControlKey::note(36)), (ControllerWatch::Strike{1002, 1.0}));
    EXPECT_EQ(watch.lastEvent().at(7), "Note 36, velocity 127");

    play(71, {0x10FB0000});
    EXPECT_EQ(watch.lastEvent().at(7), "Started");

    // Lists from an unknown source, or queued before a stop, change nothing.
    const auto before =
        std::make_tuple(watch.held(), watch.values(), watch.lastEvent(), watch.struck.version());
    // No source is connected under 99, so its list has no owner and is dropped.
    play(99, {0x20902864, 0x20B00101});
    // Played without a drain, so the events are still waiting when the watch stops; the drain
    // after the stop runs them with no owner left for connection 71.
    midi.play(71, {0x20902864});
    watch.stop();
    MainQueue::shared().drain();
    EXPECT_TRUE(watch.held().empty() && watch.struck().empty());
    EXPECT_EQ(watch.values(), std::get<1>(before));
    EXPECT_EQ(watch.lastEvent(), std::get<2>(before));
    // The version rises by exactly one, for the emptying. Had either dropped list struck a key, it
    // would have risen further, even though the map ends up empty.
    EXPECT_EQ(watch.struck.version(), std::get<3>(before) + 1) << "only the stop emptied it";
}

// MIDI clock runs at 24 ticks a beat. Thirteen ticks enclose twelve intervals, half a beat: at 120
// that is 12 × 60 / (120 × 24) = 0.25 s.
TEST_F(ControllerWatchTest, TheClockTempoComesFromThirteenTicksAndIgnoresSmallDrifts) {
    startWithPads();
    // Ticks at a tempo, one list each, `count` of them.
    const auto tick = [&](double tempo, int count) {
        for (int i = 0; i < count; ++i) {
            // Time moves before each tick, so successive ticks lie one interval apart, also across
            // two calls of this helper at different tempos.
            now += 60.0 / (tempo * 24.0);
            play(71, {0x10F80000});
        }
    };
    tick(120, 12);
    EXPECT_TRUE(watch.clock().empty()) << "twelve ticks give no tempo";
    tick(120, 1);
    EXPECT_EQ(watch.clock().at(7), 120.0);

    struct Step {
        double tempo;
        double shown;
    };
    // After a stop the ticks start over, so each run of 13 gives its own tempo: a drift of 0.25 keeps
    // what is shown, one of 0.4 is taken in tenths; twelve ticks at another tempo change nothing.
    for (const Step& s : {Step{120.25, 120.0}, Step{120.4, 120.4}, Step{150, 120.4}}) {
        play(71, {0x10FC0000});
        EXPECT_EQ(watch.lastEvent().at(7), "Stopped");
        EXPECT_TRUE(watch.ticks.at(7).empty());
        // Twelve ticks at 150 fall one short of a reading, so the tempo shown stays at 120.4 from
        // the step before.
        tick(s.tempo, s.tempo == 150 ? 12 : 13);
        EXPECT_DOUBLE_EQ(watch.clock().at(7), s.shown) << s.tempo;
    }
    // No stop comes before this run, so it adds to the twelve ticks at 150. The history is capped
    // at 25 ticks, which enclose 24 intervals, one whole beat; older ticks fall out.
    tick(150, 30);
    EXPECT_EQ(watch.ticks.at(7).size(), 25u);
    EXPECT_DOUBLE_EQ(watch.clock().at(7), 150.0);
}

// The expected numbers follow two curves. A held note glows at 0.4 + 0.6 × level, so 0.5 gives
// 0.7. A strike fades as level × (1 - age / 0.9)², so 0.45 s gives 0.5² = 0.25. With both, the
// brighter wins: after 0.1 s the strike's 0.79 beats 0.7, after 0.6 s its 0.11 does not.
TEST_F(ControllerWatchTest, GlowsFollowHeldLevelsAndFadingStrikes) {
    startWithPads();
    const MIDIControlKey pad = MIDIControlKey::note(36);
    struct Case {
        const char* what;
        std::optional<double> heldLevel;
        std::optional<ControllerWatch::Strike> strike;
        MIDIControlKey key;
        double glow;
    };
    const Case cases[] = {
        {"held at 1", 1.0, std::nullopt, pad, 1.0},
        {"held at 0", 0.0, std::nullopt, pad, 0.4},
        {"struck at 1 now", std::nullopt, ControllerWatch::Strike{now, 1.0}, pad, 1.0},
        {"struck at 1, 0.45 s ago", std::nullopt, ControllerWatch::Strike{now - 0.45, 1.0}, pad, 0.25},
        {"struck at 1, 0.9 s ago", std::nullopt, ControllerWatch::Strike{now - 0.9, 1.0}, pad, 0.0},
        {"held at 0.5, struck fresh", 0.5, ControllerWatch::Strike{now - 0.1, 1.0}, pad, 0.790123456790},
        {"held at 0.5, struck long ago", 0.5, ControllerWatch::Strike{now - 0.6, 1.0}, pad, 0.7},
        {"a control change struck 0.3 s ago", std::nullopt, ControllerWatch::Strike{now - 0.3, 1.0},
         MIDIControlKey::cc(36), 0.444444444444},
        {"unknown", std::nullopt, std::nullopt, pad, 0.0},
    };
    for (const Case& c : cases) {
        // Both maps are emptied first so that no level or strike of the previous case shines
        // through.
        watch.held.set({});
        watch.struck.set({});
        if (c.heldLevel) watch.held.set({{7, {{36, *c.heldLevel}}}});
        if (c.strike) watch.struck.set({{7, {{c.key, *c.strike}}}});
        EXPECT_NEAR(watch.glow(7, c.key, now), c.glow, 1e-9) << c.what;
    }
    // A control change never received has no value at all, which callers can tell from a received
    // 0.
    EXPECT_EQ(watch.value(7, 20), std::nullopt);
}

TEST_F(ControllerWatchTest, SimulatedPressesAndTurnsPlayLikeMIDIWithoutTouchingHeardOrLastTouched) {
    // The text truncates the velocity: 0.8 × 127 = 101.6 is shown as 101, while `held` and the
    // strike keep the exact 0.8.
    watch.press(ControllerWatch::ownController, 44, true, 0.8);
    EXPECT_EQ(watch.lastEvent().at(-1), "Note 44, velocity 101");
    EXPECT_EQ(watch.held().at(-1).at(44), 0.8);
    EXPECT_EQ(watch.struck().at(-1).at(MIDIControlKey::note(44)), (ControllerWatch::Strike{now, 0.8}));
    EXPECT_EQ(watch.lastKey().at(-1), MIDIControlKey::note(44));
    // A simulated release hands its own level on to onEvent, 0.8 here, whereas a received note off
    // reports 0.
    watch.press(ControllerWatch::ownController, 44, false, 0.8);
    EXPECT_TRUE(watch.held().at(-1).empty());
    EXPECT_TRUE(watch.heard().empty());
    EXPECT_EQ(watch.lastTouched(), std::nullopt);

    struct Case {
        double value;
        double level;
        const char* text;
    };
    // Values are brought into 0 to 1 before they are stored or reported, and NaN becomes 0. The
    // text truncates here too: 0.5 × 127 = 63.5 is shown as 63.
    for (const Case& c :
         {Case{1.5, 1.0, "CC 70, 127"}, Case{-0.2, 0.0, "CC 70, 0"},
          Case{std::numeric_limits<double>::quiet_NaN(), 0.0, "CC 70, 0"}, Case{0.5, 0.5, "CC 70, 63"}}) {
        watch.turn(-1, 70, c.value, false);
        EXPECT_EQ(watch.value(-1, 70), c.level) << c.value;
        EXPECT_EQ(heard.back(), (ControllerWatchHeard{-1, MIDIControlKey::cc(70), true, c.level})) << c.value;
        EXPECT_EQ(watch.lastEvent().at(-1), c.text);
    }
    EXPECT_EQ(heard, (std::vector<ControllerWatchHeard>{{-1, MIDIControlKey::note(44), true, 0.8},
                                                        {-1, MIDIControlKey::note(44), false, 0.8},
                                                        {-1, MIDIControlKey::cc(70), true, 1.0},
                                                        {-1, MIDIControlKey::cc(70), true, 0.0},
                                                        {-1, MIDIControlKey::cc(70), true, 0.0},
                                                        {-1, MIDIControlKey::cc(70), true, 0.5}}));

    // A silent turn changes only `values`.
    const auto versions =
        std::make_tuple(watch.struck.version(), watch.lastEvent.version(), watch.lastKey.version());
    // This clears the test's own record of onEvent calls, not the watch's `heard`, so any call
    // made by the silent turn would show.
    heard.clear();
    watch.turn(-1, 71, 0.3, true);
    EXPECT_EQ(watch.value(-1, 71), 0.3);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(std::make_tuple(watch.struck.version(), watch.lastEvent.version(), watch.lastKey.version()),
              versions);
    EXPECT_TRUE(watch.heard().empty());
}

// Controllers leave in two steps: first one device goes while another has lost just one of its
// sources, then the last device goes. Notes are released only when a controller's last source is
// gone.
TEST_F(ControllerWatchTest, AControllerThatGoesReleasesItsNotesAndKeepsItsReadings) {
    startWithPads();
    midi.sources.push_back(fakeEndpoint(5, "Keys", 6, 61));
    midi.changed();
    MainQueue::shared().drain();
    play(61, {0x20903C40});                          // Keys holds note 60
    play(71, {0x20902464, 0x20902564, 0x20B00740});  // Pads holds 36 and 37, then a control change
    // The tests' own controller, id -1, comes from no scan, so its held note must survive both
    // rescans.
    watch.press(ControllerWatch::ownController, 40, true, 0.8);
    watch.clock.set({{7, 120.0}});
    heard.clear();

    midi.sources.resize(1);  // one source of Pads remains: Pads stays, Keys goes
    midi.changed();
    MainQueue::shared().drain();
    EXPECT_EQ(heard, (std::vector<ControllerWatchHeard>{{6, MIDIControlKey::note(60), false, 0}}));
    // Pads was touched last, so the departure of Keys leaves this alone; it is cleared when Pads
    // itself goes.
    EXPECT_EQ(watch.lastTouched(), 7);
    midi.sources.clear();
    midi.changed();
    MainQueue::shared().drain();
    // The record was not cleared between the steps, so the release of note 60 still leads. The
    // releases of Pads follow in ascending note order with value 0, and its control change gets
    // none.
    EXPECT_EQ(heard, (std::vector<ControllerWatchHeard>{{6, MIDIControlKey::note(60), false, 0},
                                                        {7, MIDIControlKey::note(36), false, 0},
                                                        {7, MIDIControlKey::note(37), false, 0}}));
    EXPECT_TRUE(watch.controllers().empty());
    EXPECT_EQ(watch.held(), (std::map<std::int32_t, std::map<std::uint8_t, double>>{{-1, {{40, 0.8}}}}));
    EXPECT_EQ(watch.lastTouched(), std::nullopt);
    EXPECT_EQ(watch.lastEvent().at(7), "CC 7, 64");
    EXPECT_EQ(watch.value(7, 7), 64 / 127.0);
    EXPECT_EQ(watch.clock().at(7), 120.0);
}

TEST_F(ControllerWatchTest, StopEmptiesHeldAndStruckAndKeepsTheListUntilTheNextStart) {
    startWithPads();
    play(71, {0x20902464});
    watch.stop();
    EXPECT_FALSE(midi.open());
    // Both ports, input and output, are disposed of along with the client.
    EXPECT_EQ(midi.disposed.size(), 2u);
    EXPECT_TRUE(watch.held().empty() && watch.struck().empty() && watch.owners.empty() &&
                watch.sources.empty() && watch.destinations.empty());
    EXPECT_EQ(watch.controllers().size(), 1u);
    EXPECT_EQ(watch.lastTouched(), 7);
    midi.sources.clear();
    // The new scan finds no sources, so it replaces the kept list with an empty one and drops a
    // last touched controller that is no longer there.
    watch.start();
    EXPECT_TRUE(watch.controllers().empty());
    EXPECT_EQ(watch.lastTouched(), std::nullopt);
}

// Each destination gets the words in a single list, with the System Exclusive pair uncut between
// the channel words.
TEST_F(ControllerWatchTest, SendHandsOneListOfWholeMessagesToEveryDestination) {
    startWithPads();
    const std::vector<std::uint32_t> lights = {0x20902403, 0x30160020, 0x29020D0E, 0x20902505};
    watch.send(7, lights);
    ASSERT_EQ(midi.sent.size(), 2u);
    EXPECT_EQ(midi.sent[0].destination, 3u);
    EXPECT_EQ(midi.sent[1].destination, 4u);
    for (const FakeMidi::Sent& s : midi.sent) EXPECT_EQ(s.words, lights);

    midi.sent.clear();
    watch.send(7, {});
    watch.send(8, lights);
    EXPECT_TRUE(midi.sent.empty()) << "no words, or a controller without destinations: nothing sent";

    // One list holds 8192 bytes: a head of 8, then packets of a 12-byte head and up to 64 words. A
    // System Exclusive pair never straddles two packets; one last in the list goes alone.
    struct Case {
        const char* what;
        std::vector<std::uint32_t> words;
        std::size_t fit;
    };
    // A full packet takes 12 + 64 × 4 = 268 bytes. Thirty of them and the head of 8 make 8048,
    // leaving 144: a packet head of 12 and 33 more words.
    std::vector<std::uint32_t> channel(3000, 0x20902400);
    // The single word in front puts the pairs out of step with the packets: 1 + 31 × 2 = 63, and
    // another pair would need 65. That packet takes 264 bytes and 29 full ones 7772; with the head
    // of 8 this leaves 148, enough for a packet head and 34 words, 17 whole pairs.
    std::vector<std::uint32_t> pairs = {0x20902400};
    for (int i = 0; i < 1500; ++i) pairs.insert(pairs.end(), {0x30160020, 0x29020D0E});
    const Case cases[] = {
        {"one word", {0x20902400}, 1},
        {"a System Exclusive word last", {0x20902400, 0x30160020}, 2},
        {"channel words", channel, 30 * 64 + 33},
        {"a word, then pairs: packets of 63 then 64 words", pairs, 63 + 29 * 64 + 34},
    };
    for (const Case& c : cases) EXPECT_EQ(ControllerWatch::eventListFit(c.words), c.fit) << c.what;
    midi.sent.clear();
    watch.send(7, channel);
    ASSERT_EQ(midi.sent.size(), 2u);
    // Each destination gets one list cut at the fit, 1953 of the 3000 words; the rest is not sent
    // in a second list.
    EXPECT_EQ(midi.sent[0].words.size(), 30u * 64 + 33);
}

}  // namespace
}  // namespace tessaron
