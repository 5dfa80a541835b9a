// The Controllers pane listens through a watch of its own on a MIDI system of the test's: drawn, it
// opens its client and hears a plugged-in controller, whose struck pad picks that part; no longer drawn,
// its client closes.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "controller_settings/controller_settings.h"
#include "mini/mini_fixture.h"
#include "platform/core/main_queue.h"
#include "testkit/fake_midi.h"

namespace tessaron {
namespace {

// The MIDI system outlives the model that the fixture makes before any member of the test.
testkit::FakeMidi& paneMidi() {
    static testkit::FakeMidi midi;
    return midi;
}

class ControllersPaneWatchTest : public testkit::MiniFixture {
protected:
    ControllersPaneWatchTest()
        : MiniFixture({900, 700}, [](AppServices& s) {
              s.makeControllerWatch = [] { return std::make_unique<ControllerWatch>(paneMidi().opener()); };
          }) {
        MainQueue::shared().drain();
    }

    // One frame of the pane; answers the part it has picked.
    std::optional<int> frame() {
        std::optional<int> picked;
        h.frame([&] {
            ControllerSettings::show(*model, "##pane", {0, 0}, {900, 700});
            ImGui::PushID("##pane");
            picked = ControllerSettings::paneState(*model, "##pane").picked;
            ImGui::PopID();
        });
        return picked;
    }
};

TEST_F(ControllersPaneWatchTest, WhileDrawnItsOwnWatchHearsAStrikeThatPicksThePart) {
    testkit::FakeMidi& midi = paneMidi();
    EXPECT_FALSE(midi.open());
    midi.sources = {testkit::fakeEndpoint(10, "LPD8 mk2", 5, 50)};
    frame();
    ASSERT_TRUE(midi.open()) << "the pane's watch starts with the pane";
    MainQueue::shared().drain();
    frame();

    // A pad of the LPD8 struck: the part that answers its note is picked.
    const ControllerProfile lpd = *ControllerProfile::matching("LPD8 mk2");
    std::optional<int> pad;
    for (std::size_t i = 0; i < lpd.parts.size() && !pad; ++i)
        if (lpd.parts[i].key && lpd.parts[i].key->isNote()) pad = static_cast<int>(i);
    ASSERT_TRUE(pad);
    const std::uint32_t note = lpd.parts[static_cast<std::size_t>(*pad)].key->number;
    EXPECT_FALSE(frame());
    midi.play(50, {0x20900064u | (note << 8)});
    MainQueue::shared().drain();
    frame();
    EXPECT_EQ(frame(), lpd.partIndex(*lpd.parts[static_cast<std::size_t>(*pad)].key)->index);

    // Off screen, the pane's watch lets its client go.
    h.frame([] {});
    h.frame([] {});
    EXPECT_FALSE(midi.open());
}

}  // namespace
}  // namespace tessaron
