// Live mode's lights on the test JACK server, sent to clients of the tests' own named as a Launchpad Mini
// MK3 and an APC mini MK2 (each with an output and an input port) and read back as MIDI bytes: first
// contact, looks and their colours, nothing sent when nothing changed, the power-on and power-off
// sweeps on the fake clock, an unplug, quitting; and a pad played by jack_midiseq holding the freeze.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "controllers_app/live_fixture.h"
#include "platform/midi/jack_test_kit.h"
#include "testkit/waits.h"

namespace tessaron {
namespace {

using jacktest::Bytes;
using jacktest::JackPeer;
using testkit::eventually;

const Bytes kProgrammerMode = {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0x01, 0xF7};
const Bytes kLeaveProgrammerMode = {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0x00, 0xF7};

class LiveLightsTest : public LiveTest {
protected:
    void SetUp() override {
        TESSARON_NEED_JACK();
        setenv("TESSARON_MIDI", "jack", 1);
    }
    void TearDown() override {
        model.reset();
        MainQueue::shared().drain();
        unsetenv("TESSARON_MIDI");
    }
    AppModel& ready() {
        return begin([](AppServices& s) {
            s.makeControllerWatch = [] {
                return std::make_unique<ControllerWatch>([](std::function<void()> onSetupChanged) {
                    return openMidiTransport("Tessaron Controllers", std::move(onSetupChanged));
                });
            };
        });
    }
    // Enters Live mode and waits until the watch lists `count` controllers, each with somewhere to send
    // lights when `lit`.
    void enter(std::size_t count, bool lit = true) {
        model->setLiveMode(true);
        ASSERT_TRUE(testkit::drainUntil([&] {
            return model->liveWatch->controllers.get().size() == count &&
                   (!lit || model->liveWatch->destinations.size() >= count);
        }));
    }
    std::int32_t idOf(const std::string& name) const {
        for (const MIDIController& c : model->liveWatch->controllers.get())
            if (c.name == name) return c.id;
        return 0;
    }
    // One light tick later, what has reached `peer` once `count` messages are there (a moment more is
    // given for anything beyond them).
    static std::vector<Bytes> arrived(JackPeer& peer, std::size_t count) {
        EXPECT_TRUE(eventually([&] { return peer.received(0).size() >= count; })) << count;
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return peer.received(0);
    }
    void tick() { wait(0.05); }
    // The messages of `all` from `from` on.
    static std::vector<Bytes> since(const std::vector<Bytes>& all, std::size_t from) {
        return std::vector<Bytes>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())),
                                  all.end());
    }
    // The messages of `all` for one note (note-on status of any channel).
    static std::vector<Bytes> ofNote(const std::vector<Bytes>& all, std::uint8_t note) {
        std::vector<Bytes> out;
        for (const Bytes& b : all)
            if (b.size() == 3 && (b[0] & 0xF0) == 0x90 && b[1] == note) out.push_back(b);
        return out;
    }
};

TEST_F(LiveLightsTest, FirstContactThenOnlyWhatChanges) {
    JackPeer launchpad("Launchpad Mini MK3", {"out"}, {"in"});
    JackPeer apc("APC mini mk2", {"out"}, {"in"});
    JackPeer lpd8("LPD8 mk2", {"out"}, {"in"});
    AppModel& m = ready();
    reduceMotion = true;  // no sweep: every part shows its look at once
    m.newPadSet("Launchpad Mini MK3");
    m.putPadSetJob(PadSet::Chosen{ControllerJob(ControllerJob::Kind::nextPadSet)}, MIDIControlKey::cc(91),
                   "Launchpad Mini MK3");
    look(2);
    enter(3);
    tick();

    // The Launchpad: programmer mode first, then every lit part in part order: 8 top buttons, then the
    // rows of 8 pads and their side button.
    const std::vector<Bytes> lp = arrived(launchpad, 81);
    ASSERT_EQ(lp.size(), 81u);
    EXPECT_EQ(lp[0], kProgrammerMode);
    EXPECT_EQ(lp[1], (Bytes{0xB0, 0x5B, 0x37}));   // next pad set: dim
    EXPECT_EQ(lp[2], (Bytes{0xB0, 0x5C, 0x00}));   // no job: dark
    EXPECT_EQ(lp[9], (Bytes{0x90, 0x51, 0x00}));   // scene 1: an empty slot is dark
    EXPECT_EQ(lp[18], (Bytes{0x90, 0x47, 0x2D}));  // card 1 is on
    EXPECT_EQ(lp[20], (Bytes{0x90, 0x49, 0x2F}));  // card 3 is not there: dim all the same
    // The APC: never System Exclusive; its pads dim or on by channel, its buttons 0 or 1.
    const std::vector<Bytes> ap = arrived(apc, 81);
    ASSERT_EQ(ap.size(), 81u);
    EXPECT_TRUE(std::none_of(ap.begin(), ap.end(), [](const Bytes& b) { return b[0] == 0xF0; }));
    EXPECT_EQ(ofNote(ap, 0), (std::vector<Bytes>{{0x91, 0x00, 0x05}}));    // freeze, dim
    EXPECT_EQ(ofNote(ap, 100), (std::vector<Bytes>{{0x90, 0x64, 0x00}}));  // no job
    EXPECT_EQ(ofNote(ap, 48), (std::vector<Bytes>{{0x96, 0x30, 0x2D}}));   // card 1 on
    EXPECT_TRUE(lpd8.received(0).empty());                                 // a model that takes no lights
    EXPECT_EQ(m.liveLit.size(), 2u);

    // Two idle ticks send nothing.
    tick();
    tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(launchpad.received(0).size(), 81u);
    EXPECT_EQ(apc.received(0).size(), 81u);

    // A change sends only the parts it changes: the freeze on, scene 1 saved and current.
    m.frozen.set(true);
    m.saveScene(0);
    tick();
    EXPECT_EQ(since(arrived(apc, 83), 81), (std::vector<Bytes>{{0x96, 0x38, 0x31}, {0x96, 0x00, 0x05}}));
    EXPECT_EQ(since(arrived(launchpad, 83), 81),
              (std::vector<Bytes>{{0x90, 0x51, 0x31}, {0x90, 0x0B, 0x05}}));

    // A struck pad is brightest while held, and a while after.
    apc.send(0, {{0x90, 0x64, 0x7F}});
    ASSERT_TRUE(testkit::drainUntil([&] { return m.liveWatch->held.get().contains(idOf("APC mini mk2")); }));
    tick();
    EXPECT_EQ(since(arrived(apc, 84), 83), (std::vector<Bytes>{{0x90, 0x64, 0x01}}));
    apc.send(0, {{0x80, 0x64, 0x00}});
    ASSERT_TRUE(
        testkit::drainUntil([&] { return m.liveWatch->held.get().at(idOf("APC mini mk2")).empty(); }));
    tick();
    EXPECT_EQ(apc.received(0).size(), 84u);
    for (int i = 0; i < 8; ++i) tick();  // 0.45 s after the strike
    EXPECT_EQ(since(arrived(apc, 85), 84), (std::vector<Bytes>{{0x90, 0x64, 0x00}}));

    // Quitting darkens every lit controller, and leaves the Launchpad's programmer mode.
    m.appWillTerminate();
    const std::vector<Bytes> lpEnd = since(arrived(launchpad, 83 + 81), 83);
    ASSERT_EQ(lpEnd.size(), 81u);
    EXPECT_EQ(lpEnd.front(), (Bytes{0xB0, 0x5B, 0x00}));
    EXPECT_EQ(lpEnd.back(), kLeaveProgrammerMode);
    const std::vector<Bytes> apEnd = since(arrived(apc, 85 + 81), 85);
    ASSERT_EQ(apEnd.size(), 81u);
    EXPECT_TRUE(
        std::all_of(apEnd.begin(), apEnd.end(), [](const Bytes& b) { return b[0] == 0x90 && b[2] == 0; }));
    EXPECT_TRUE(m.liveLit.empty());
    EXPECT_TRUE(lpd8.received(0).empty());
}

TEST_F(LiveLightsTest, ALaunchpadPluggedInAgainIsMetAnew) {
    auto launchpad = std::make_unique<JackPeer>("Launchpad Mini MK3", std::vector<std::string>{"out"},
                                                std::vector<std::string>{"in"});
    AppModel& m = ready();
    reduceMotion = true;
    enter(1);
    tick();
    ASSERT_EQ(arrived(*launchpad, 81).front(), kProgrammerMode);

    launchpad.reset();
    ASSERT_TRUE(testkit::drainUntil([&] { return m.liveWatch->controllers.get().empty(); }));
    tick();
    EXPECT_TRUE(m.liveLit.empty());
    launchpad = std::make_unique<JackPeer>("Launchpad Mini MK3", std::vector<std::string>{"out"},
                                           std::vector<std::string>{"in"});
    ASSERT_TRUE(testkit::drainUntil(
        [&] { return m.liveWatch->controllers.get().size() == 1 && !m.liveWatch->destinations.empty(); }));
    tick();
    const std::vector<Bytes> again = arrived(*launchpad, 81);
    ASSERT_EQ(again.size(), 81u);
    EXPECT_EQ(again.front(), kProgrammerMode);
}

TEST_F(LiveLightsTest, PowerOnAndPowerOffSweepInTheirOrder) {
    JackPeer apc("APC mini mk2", {"out"}, {"in"});
    AppModel& m = ready();
    look(1);
    enter(1);  // the power-on starts 0.62 s from now
    // Before the run and in its first 0.12 s every part is dark: sent once as a clean slate.
    tick();
    ASSERT_EQ(arrived(apc, 81).size(), 81u);
    for (int k = 2; k <= 14; ++k) tick();  // 0.08 s into the run
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_EQ(apc.received(0).size(), 81u);
    // At 0.13 s the first two parts of the order (the bottom row's buttons) flash.
    tick();
    EXPECT_EQ(since(arrived(apc, 83), 81), (std::vector<Bytes>{{0x90, 0x64, 0x01}, {0x90, 0x65, 0x01}}));
    // The freeze pad (10th in the order, 0.0833 s later) flashes hit, hit, on, dim in 0.07 s steps,
    // then keeps its look.
    for (int k = 16; k <= 40; ++k) tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(
        ofNote(apc.received(0), 0),
        (std::vector<Bytes>{{0x90, 0x00, 0x00}, {0x96, 0x00, 0x03}, {0x96, 0x00, 0x05}, {0x91, 0x00, 0x05}}));
    EXPECT_FALSE(m.liveRun);

    // Leaving: the sweep runs back from the last part of the order (the top side button, note 112),
    // each light 0.34 / 81 s after the one after it: 0.05 s in, the last twelve flash.
    const std::size_t before = apc.received(0).size();
    m.setLiveMode(false);
    tick();
    const std::vector<Bytes> first = since(arrived(apc, before + 12), before);
    EXPECT_EQ(first.size(), 12u);
    EXPECT_EQ(ofNote(first, 112), (std::vector<Bytes>{{0x90, 0x70, 0x01}}));
    EXPECT_EQ(ofNote(first, 54), (std::vector<Bytes>{{0x96, 0x36, 0x03}}));
    EXPECT_TRUE(ofNote(first, 53).empty());
    for (int k = 2; k <= 10; ++k) tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    const std::size_t swept = apc.received(0).size();
    EXPECT_TRUE(m.liveRun);
    // The freeze pad has flashed and gone dark; the run still goes on.
    EXPECT_EQ(
        ofNote(since(apc.received(0), before), 0),
        (std::vector<Bytes>{{0x96, 0x00, 0x03}, {0x96, 0x00, 0x05}, {0x91, 0x00, 0x05}, {0x90, 0x00, 0x00}}));
    tick();  // 0.55 s
    const std::vector<Bytes> dark = since(arrived(apc, swept + 81), swept);
    ASSERT_EQ(dark.size(), 81u);
    EXPECT_TRUE(
        std::all_of(dark.begin(), dark.end(), [](const Bytes& b) { return b[0] == 0x90 && b[2] == 0; }));
    EXPECT_EQ(dark.back(), (Bytes{0x90, 0x7A, 0x00}));
    EXPECT_FALSE(m.liveRun);
    EXPECT_EQ(m.liveWatch->client, nullptr);
    EXPECT_TRUE(m.liveMode.get());
    wait(0.02);
    EXPECT_FALSE(m.liveMode.get());
}

TEST_F(LiveLightsTest, APlayedPadHoldsTheFreezeWhileItSounds) {
    AppModel& m = ready();
    look(1);
    // Note 36 on channel 1 at velocity 64, every half second, held for 4000 samples.
    jacktest::Program seq({"jack_midiseq", "LPD8 mk2", "24000", "0", "36", "4000"});
    enter(1, false);
    std::vector<bool> seen;
    const auto token = m.frozen.observe([&] { seen.push_back(m.frozen.get()); });
    // A note off may come first when the connection is made while the note sounds: count from the
    // first press.
    const auto fromFirstPress = [&] {
        return std::vector<bool>(std::find(seen.begin(), seen.end(), true), seen.end());
    };
    ASSERT_TRUE(testkit::drainUntil([&] { return fromFirstPress().size() >= 4; }, 10));
    seq.stop();
    m.frozen.forget(token);
    const std::vector<bool> played = fromFirstPress();
    EXPECT_EQ(std::vector<bool>(played.begin(), played.begin() + 4),
              (std::vector<bool>{true, false, true, false}));
}

}  // namespace
}  // namespace tessaron
