// Learned links played from a real MIDI source: a link stored before start-up has the model open its
// MIDI input on the test JACK server, and jack_midiseq's notes reach the link through it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/app_model_fixture.h"
#include "platform/midi/jack_test_kit.h"
#include "testkit/waits.h"

namespace tessaron {
namespace {

TEST_F(AppModelTest, EachNoteOfAStoredLinkFlipsItsCardAfterStartUp) {
    TESSARON_NEED_JACK();
    setenv("TESSARON_MIDI", "jack", 1);
    EffectLayer card(EffectKind::grain);
    ASSERT_TRUE(ControlMapping::saveAll({{Uuid::random(), ControlMapping::Trigger::note(0, 36),
                                          ControlMapping::Action::cardOn(card.id)}},
                                        store())
                    .ok());
    restart();  // the link is read back from disk, as a new run reads it

    AppServices s = services();
    s.loadMappings = [this] { return ControlMapping::loadAll(store()); };
    s.makeMidiInput = [](AppModel&) {
        return std::make_unique<MIDIInput>([](std::function<void()> onSetupChanged) {
            return openMidiTransport("Tessaron", std::move(onSetupChanged));
        });
    };
    AppModel& m = start(s);
    Stack look;
    look.layers = {card};
    m.stack.set(look);
    ASSERT_TRUE(testkit::drainUntil([&] { return m.midi && m.midi->client; }));

    // Note 36 on channel 1 (channel 0 as sent) at velocity 64, every half second, with its note off.
    std::vector<bool> seen;
    const auto token = m.stack.observe([&] {
        const bool on = m.stack.get().layers.at(0).enabled;
        if (seen.empty() ? !on : seen.back() != on) seen.push_back(on);
    });
    jacktest::Program seq({"jack_midiseq", "Sequencer", "24000", "0", "36", "4000"});
    ASSERT_TRUE(testkit::drainUntil([&] { return seen.size() >= 3; }, 10));
    seq.stop();
    m.stack.forget(token);
    EXPECT_EQ(std::vector<bool>(seen.begin(), seen.begin() + 3), (std::vector<bool>{false, true, false}));
    unsetenv("TESSARON_MIDI");
}

}  // namespace
}  // namespace tessaron
