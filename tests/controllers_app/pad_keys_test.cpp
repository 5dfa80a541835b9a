// Computer keys for pads and the look-ups of Live mode on the model: which key plays which pad, keys
// stored as changes from the defaults, pressing and letting go through the controller watch, the
// controller in use, the profile it plays by, and the card and layer a number means.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "app/app_model_fixture.h"
#include "kit/theme.h"
#include "platform/core/json.h"

namespace tessaron {
namespace {

using Job = ControllerJob;
using Press = std::tuple<std::int32_t, MIDIControlKey, bool, double>;

const MIDIControlKey n36 = MIDIControlKey::note(36);
const MIDIControlKey n40 = MIDIControlKey::note(40);

class PadKeysTest : public AppModelTest {
protected:
    AppModel& live() {
        AppModel& m = start();
        m.liveWatch->onEvent = [this](std::int32_t id, MIDIControlKey key, bool down, double value) {
            presses.emplace_back(id, key, down, value);
        };
        m.liveMode.set(true);
        return m;
    }
    bool down(const std::string& text, std::uint16_t code = 20, bool repeat = false) {
        return model->liveKeyDown(KeyEvent{code, text, true, repeat});
    }
    void plug(std::vector<MIDIController> controllers, std::optional<std::int32_t> last) {
        model->liveWatch->controllers.set(std::move(controllers));
        model->liveWatch->lastTouched.set(last);
    }
    std::optional<nlohmann::json> storedKeys() { return store().find(settings::controllerKeyboard); }

    std::vector<Press> presses;
};

TEST_F(PadKeysTest, AKeyPressesAndReleasesAPadOfTheOwnController) {
    AppModel& m = live();
    EXPECT_TRUE(down("q"));
    EXPECT_TRUE(down("q", 20, true));  // held: taken, nothing more
    EXPECT_EQ(presses, (std::vector<Press>{{-1, MIDIControlKey::note(44), true, 0.8}}));
    EXPECT_EQ(m.liveWatch->held.get().at(-1).count(44), 1u);
    EXPECT_TRUE(m.liveKeyUp(20));
    EXPECT_EQ(presses.back(), (Press{-1, MIDIControlKey::note(44), false, 0.8}));
    EXPECT_TRUE(m.liveWatch->held.get().at(-1).empty());
    EXPECT_FALSE(m.liveKeyUp(20));  // held nothing any more

    presses.clear();
    EXPECT_TRUE(down("Q", 21));                                   // Caps Lock
    EXPECT_TRUE(m.liveKeyDown(KeyEvent{21, "q", false, false}));  // a release that the key-up missed
    EXPECT_EQ(presses, (std::vector<Press>{{-1, MIDIControlKey::note(44), true, 0.8},
                                           {-1, MIDIControlKey::note(44), false, 0.8}}));

    // Keys that play nothing go on to the window's other keys.
    for (const char* text : {"", "qq", "z", "\xC3\xA9"}) EXPECT_FALSE(down(text)) << text;
    m.setComputerKey("K", MIDIControlKey::cc(70), "Tessaron");
    EXPECT_EQ(m.padKeys("Tessaron").at("c70"), "k");  // stored and shown, but plays nothing
    EXPECT_FALSE(down("k"));
}

TEST_F(PadKeysTest, LiveModeDecidesThePressNotTheRelease) {
    AppModel& m = live();
    ASSERT_TRUE(down("1", 30));
    m.liveMode.set(false);
    EXPECT_FALSE(down("2", 31));
    EXPECT_TRUE(m.liveKeyUp(30));  // still let go after Live mode ended
    m.liveMode.set(true);
    m.liveLeaving.set(true);
    EXPECT_FALSE(down("2", 31));
    EXPECT_EQ(presses, (std::vector<Press>{{-1, n36, true, 0.8}, {-1, n36, false, 0.8}}));

    // The window's hold keys are let go the same way.
    m.frozen.set(true);
    m.heldKeys[40] = AppModel::HeldKey{AppModel::HeldKey::Kind::freeze};
    m.setComparing(true);
    m.heldKeys[41] = AppModel::HeldKey{AppModel::HeldKey::Kind::compare};
    EXPECT_TRUE(m.liveKeyUp(40));
    EXPECT_TRUE(m.liveKeyUp(41));
    EXPECT_FALSE(m.frozen.get());
    EXPECT_FALSE(m.comparing.get());
}

TEST_F(PadKeysTest, AKeyBelongsToOnePadOfAModel) {
    AppModel& m = live();
    m.setComputerKey("1", n40, "Tessaron");
    EXPECT_EQ(storedKeys(), (nlohmann::json{{"Tessaron", {{"n36", ""}, {"n40", "1"}}}}));
    m.setComputerKey("1", n36, "Tessaron");
    EXPECT_EQ(storedKeys(), (nlohmann::json{{"Tessaron", {{"n40", ""}}}}));
    EXPECT_EQ(m.padKeys("Tessaron").count("n40"), 0u);  // keyless, not back on "5"
    EXPECT_EQ(m.padKeys("Tessaron").at("n36"), "1");

    m.setComputerKey(std::nullopt, n36, "Tessaron");
    EXPECT_EQ(storedKeys(), (nlohmann::json{{"Tessaron", {{"n36", ""}, {"n40", ""}}}}));
    m.setComputerKey("5", n40, "Tessaron");
    m.setComputerKey("1", n36, "Tessaron");
    EXPECT_EQ(storedKeys(), nlohmann::json::object());
    m.setComputerKey(std::nullopt, n36, "LPD8 MK2");
    EXPECT_EQ(storedKeys(), nlohmann::json::object());
    EXPECT_EQ(m.padKeys("Tessaron").size(), 16u);
    EXPECT_TRUE(m.padKeys("LPD8 MK2").empty());
}

TEST_F(PadKeysTest, TheControllerInUsePlays) {
    AppModel& m = live();
    EXPECT_EQ(m.controllerInUse(), (MIDIController{-1, "Tessaron", ""}));
    const MIDIController a{5, "Synth A", "Maker"};
    const MIDIController b{6, "Synth B", "Maker"};
    plug({a, b}, 6);
    EXPECT_EQ(m.controllerInUse(), b);
    ASSERT_TRUE(down("q"));
    plug({a, b}, std::nullopt);
    EXPECT_EQ(m.controllerInUse(), a);
    plug({a}, 6);  // the one touched last went
    EXPECT_EQ(m.controllerInUse(), a);
    ASSERT_TRUE(down("w", 21));
    EXPECT_EQ(std::get<0>(presses[0]), 6);
    EXPECT_EQ(std::get<0>(presses[1]), 5);
    EXPECT_EQ(std::get<1>(presses[1]), MIDIControlKey::note(45));
}

TEST_F(PadKeysTest, TheProfileAControllerPlaysBy) {
    AppModel& m = live();
    // An unknown model plays by the own layout, the own pad set and the own finish, as they are now.
    m.setJob(Job::Kind::freeze, n36, "Tessaron", Job::scene(1));
    ControllerProfile unknown = m.liveProfile(9, "Mystery Box");
    EXPECT_EQ(unknown.model, "Tessaron");
    EXPECT_EQ(unknown.parts[static_cast<std::size_t>(unknown.partIndex(n36)->index)].role,
              Job(Job::Kind::freeze));
    m.setControllerFinish("device.oxblood");
    EXPECT_EQ(
        m.liveProfile(9, "Mystery Box"),
        ControllerProfile::own(*Theme::finish("device.oxblood")).applying(m.chosenPadSet("Tessaron")->jobs));
    EXPECT_EQ(m.liveProfile(-1, "LPD8 MK2").model, "Tessaron");  // the own controller is never a known one

    const ControllerProfile lpd = *ControllerProfile::matching("LPD8 MK2");
    EXPECT_EQ(m.liveProfile(3, "LPD8 MK2"), lpd);
    const auto keyed = std::find_if(lpd.parts.begin(), lpd.parts.end(),
                                    [](const ControllerPart& p) { return p.key && p.key->isNote(); });
    ASSERT_NE(keyed, lpd.parts.end());
    const MIDIControlKey first = *keyed->key;
    m.setJob(Job::Kind::blackout, first, "LPD8 MK2", std::nullopt);
    const ControllerProfile played = m.liveProfile(4, "LPD8 MK2");
    EXPECT_EQ(played.parts[static_cast<std::size_t>(played.partIndex(first)->index)].role,
              Job(Job::Kind::blackout));
}

TEST_F(PadKeysTest, CardsAndLayersByNumber) {
    AppModel& m = start();
    Stack look = m.stack.get();
    look.finish = {EffectLayer(EffectKind::bloom), EffectLayer(EffectKind::frost)};
    look.upper.assign(3, MediaLayer());
    for (MediaLayer& layer : look.upper) layer.id = Uuid::random();
    m.stack.set(look);
    m.shownLayer.set(LayerRef::all());
    EXPECT_EQ(m.liveCard(1)->id, look.finish[0].id);
    EXPECT_EQ(m.liveCard(2)->id, look.finish[1].id);
    for (std::int64_t outside : {0, 3, -1}) EXPECT_FALSE(m.liveCard(outside)) << outside;
    m.shownLayer.set(LayerRef::upper(look.upper[0].id));  // a layer without cards
    EXPECT_FALSE(m.liveCard(1));

    EXPECT_EQ(m.liveLayer(2)->id, look.upper[0].id);
    EXPECT_EQ(m.liveLayer(4)->id, look.upper[2].id);
    for (std::int64_t outside : {1, 5, 0}) EXPECT_FALSE(m.liveLayer(outside)) << outside;
}

}  // namespace
}  // namespace tessaron
