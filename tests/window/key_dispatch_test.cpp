// The main window's keys on a model of their own: the order in which held keys, dropdowns, the key
// listener, learning, the Esc chain, the export setup, other windows, text fields, menu chords, Live
// mode's pads, learned links and the built-in keys take an event, and what each does to the model.
#include "window/key_dispatch.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/app_model_fixture.h"
#include "controllers/controller_watch.h"

namespace tessaron {

void PrintTo(const KeyOutcome& outcome, std::ostream* out) {
    *out << (outcome.consumed ? "consumed" : "passed") << " action " << static_cast<int>(outcome.action)
         << " value " << outcome.value << (outcome.fine ? " fine" : "");
}

namespace {

namespace code = keycode;

constexpr std::uint16_t kKeyK = 14, kKeyQ = 20, kKeyX = 27;

KeyFacts down(std::uint16_t key, std::string text) {
    KeyFacts facts;
    facts.code = key;
    facts.text = std::move(text);
    return facts;
}
KeyFacts up(std::uint16_t key, std::string text) {
    KeyFacts facts = down(key, std::move(text));
    facts.down = false;
    return facts;
}
KeyFacts repeated(KeyFacts facts) {
    facts.repeat = true;
    return facts;
}
KeyFacts shifted(KeyFacts facts) {
    facts.shift = true;
    return facts;
}
KeyFacts withCommand(KeyFacts facts) {
    facts.command = true;
    return facts;
}
KeyFacts inTextField(KeyFacts facts) {
    facts.textInput = true;
    return facts;
}
KeyFacts overDropdown(KeyFacts facts) {
    facts.dropdownOpen = true;
    return facts;
}
KeyFacts overMenu(KeyFacts facts) {
    facts.menuOpen = true;
    return facts;
}

const KeyFacts kF = down(code::f, "f");
const KeyFacts kEsc = down(code::escape, "");

class KeyDispatchTest : public AppModelTest {
protected:
    KeyDispatchTest() { start().welcome.set(false); }
    AppModel& m() { return *model; }
    KeyOutcome key(const KeyFacts& facts) { return dispatchKey(facts, m()); }
    KeyAction action(const KeyFacts& facts) { return key(facts).action; }
    // A learned link on `text` that turns a new picture layer on and off; answers the layer's id.
    Uuid linkOn(const std::string& text) {
        m().addMediaLayer(SourceKind::aura);
        const Uuid layer = m().stack.get().upper.back().id;
        m().learning.set(ControlMapping::Action::layerOn(layer));
        EXPECT_TRUE(m().learnKey(text));
        EXPECT_FALSE(m().learning.get());
        return layer;
    }
    bool layerEnabled(const Uuid& id) {
        for (const MediaLayer& layer : m().stack.get().upper)
            if (layer.id == id) return layer.enabled;
        ADD_FAILURE() << "no such layer";
        return false;
    }
};

// F freezes on its down, is kept (not again) on its repeats and ends on its up, with Shift too; in a
// text field F types and freezes nothing, but the up of an F held before the field took the keys still
// ends its freeze. C and B hold the same way.
TEST_F(KeyDispatchTest, HoldKeysLastWhileTheKeyIsDown) {
    EXPECT_EQ(key(kF), (KeyOutcome{true, KeyAction::freezeOn}));
    EXPECT_TRUE(m().frozen.get());
    ASSERT_EQ(m().heldKeys.count(code::f), 1u);
    m().frozen.set(false);  // turned off elsewhere while held: a repeat does not freeze again
    EXPECT_EQ(action(repeated(kF)), KeyAction::holdKept);
    EXPECT_FALSE(m().frozen.get());
    m().frozen.set(true);
    EXPECT_EQ(key(up(code::f, "f")), (KeyOutcome{true, KeyAction::releasedHold}));
    EXPECT_FALSE(m().frozen.get());
    EXPECT_TRUE(m().heldKeys.empty());
    // An up whose entry went (let go elsewhere) still ends the hold.
    m().frozen.set(true);
    EXPECT_EQ(action(up(code::f, "f")), KeyAction::holdEnded);
    EXPECT_FALSE(m().frozen.get());

    EXPECT_EQ(action(shifted(kF)), KeyAction::freezeOn);
    EXPECT_TRUE(m().frozen.get());
    EXPECT_EQ(action(inTextField(up(code::f, "f"))), KeyAction::releasedHold);
    EXPECT_FALSE(m().frozen.get());
    EXPECT_EQ(key(inTextField(kF)), (KeyOutcome{false, KeyAction::toTextField}));
    EXPECT_FALSE(m().frozen.get());

    EXPECT_EQ(action(down(code::c, "c")), KeyAction::compareOn);
    EXPECT_TRUE(m().comparing.get());
    EXPECT_EQ(action(down(code::b, "b")), KeyAction::blackoutOn);
    EXPECT_TRUE(m().blackout.get());
    EXPECT_EQ(action(up(code::c, "c")), KeyAction::releasedHold);
    EXPECT_EQ(action(up(code::b, "b")), KeyAction::releasedHold);
    EXPECT_FALSE(m().comparing.get());
    EXPECT_FALSE(m().blackout.get());
}

// The other built-in keys by position, each consumed on down, repeat and up alike; keys outside the
// table pass.
TEST_F(KeyDispatchTest, BuiltInKeys) {
    struct Case {
        KeyFacts facts;
        KeyOutcome outcome;
    };
    const std::vector<Case> cases = {
        {shifted(down(code::digit1 + 2, "3")), {true, KeyAction::sceneSaved, 2}},
        {down(code::digit1 + 2, "3"), {true, KeyAction::sceneSwitched, 2}},
        {down(code::digit8, "8"), {true, KeyAction::sceneSwitched, 7}},
        {repeated(down(code::digit1 + 2, "3")), {true, KeyAction::keyTaken}},
        {up(code::digit1 + 2, "3"), {true, KeyAction::keyTaken}},
        {down(code::digit9, "9"), {false, KeyAction::passed}},
        {down(code::digit0, "0"), {false, KeyAction::passed}},
        {down(89, ""), {false, KeyAction::passed}},  // the keypad's 1
        {down(code::comma, ","), {true, KeyAction::beatNudged, -1}},
        {repeated(down(code::comma, ",")), {true, KeyAction::beatNudged, -1}},
        {up(code::comma, ","), {true, KeyAction::keyTaken}},
        {down(code::period, "."), {true, KeyAction::beatNudged, +1}},
        {down(code::rightBracket, "]"), {true, KeyAction::pictureStepped, +1}},
        {repeated(down(code::rightBracket, "]")), {true, KeyAction::keyTaken}},
        {down(code::leftBracket, "["), {true, KeyAction::pictureStepped, -1}},
        {down(code::m, "m"), {true, KeyAction::scenePinned}},
        {down(kKeyX, "x"), {false, KeyAction::passed}},
        {withCommand(down(code::digit1, "1")), {false, KeyAction::toMenus}},  // Ctrl+1
        {withCommand(kF), {false, KeyAction::toMenus}},                       // Alt+F
        {withCommand(down(code::b, "b")), {false, KeyAction::toMenus}},       // Ctrl+B, Super+B
    };
    for (const Case& c : cases) {
        EXPECT_EQ(key(c.facts), c.outcome) << "key " << c.facts.code << (c.facts.down ? " down" : " up")
                                           << (c.facts.repeat ? " repeat" : "");
    }
    EXPECT_FALSE(m().blackout.get());
    EXPECT_TRUE(m().heldKeys.empty());
    EXPECT_EQ(m().book.get().current(), 2);  // Shift+3 saved the third slot; 8's slot is empty
}

// Esc closes what is open, one thing a press, uppermost first, then passes on.
TEST_F(KeyDispatchTest, EscClosesOneThingAtATime) {
    m().settingsOpen.set(true);
    m().templatesOpen.set(true);
    m().exportsShelfOpen.set(true);
    m().selectedCards.set({Uuid::random()});
    m().expanded.set(true);
    m().liveMode.set(true);
    const std::vector<KeyAction> chain = {KeyAction::settingsClosed, KeyAction::templatesClosed,
                                          KeyAction::shelfClosed,    KeyAction::selectionCleared,
                                          KeyAction::stageCollapsed, KeyAction::liveModeLeft};
    for (const KeyAction expected : chain) {
        const KeyOutcome outcome = key(kEsc);
        EXPECT_EQ(outcome.action, expected);
        EXPECT_TRUE(outcome.consumed);
        m().liveLeaving.set(false);
        if (expected == KeyAction::liveModeLeft) m().liveMode.set(false);  // its close runs on a timer
    }
    EXPECT_FALSE(m().settingsOpen.get() || m().templatesOpen.get() || m().exportsShelfOpen.get() ||
                 m().expanded.get());
    EXPECT_TRUE(m().selectedCards.get().empty());
    EXPECT_EQ(key(kEsc), (KeyOutcome{false, KeyAction::passed}));
}

// An open menu takes the keys, Esc included (it closes the menu, not what lies under it), as it does
// while learning; the up of a key held before it opened still lets go of its hold.
TEST_F(KeyDispatchTest, AnOpenMenuTakesTheKeys) {
    m().expanded.set(true);
    EXPECT_EQ(action(kF), KeyAction::freezeOn);
    EXPECT_EQ(key(overMenu(kEsc)), (KeyOutcome{false, KeyAction::toMenu}));
    EXPECT_TRUE(m().expanded.get());
    EXPECT_EQ(action(overMenu(up(code::f, "f"))), KeyAction::releasedHold);
    EXPECT_FALSE(m().frozen.get());
    EXPECT_EQ(action(overMenu(kF)), KeyAction::toMenu);
    EXPECT_FALSE(m().frozen.get());
    EXPECT_EQ(action(overMenu(down(code::space, " "))), KeyAction::toMenu);
    EXPECT_EQ(action(overDropdown(overMenu(kEsc))), KeyAction::toDropdown);
    m().learning.set(ControlMapping::Action::layerOn(Uuid::random()));
    EXPECT_EQ(action(overMenu(down(kKeyX, "x"))), KeyAction::toMenu);
    EXPECT_TRUE(m().learning.get());
}

// While learning, Esc only cancels and one character goes to the link, even in a text field or with an
// overlay open; a chord with Ctrl goes on through the chain. An open dropdown takes every down first.
TEST_F(KeyDispatchTest, LearningTakesTheNextKey) {
    m().addMediaLayer(SourceKind::aura);
    const Uuid layer = m().stack.get().upper.back().id;
    m().learning.set(ControlMapping::Action::layerOn(layer));
    m().expanded.set(true);
    EXPECT_EQ(action(overDropdown(kEsc)), KeyAction::toDropdown);
    EXPECT_EQ(action(kEsc), KeyAction::learningCancelled);
    EXPECT_FALSE(m().learning.get());
    EXPECT_TRUE(m().expanded.get());

    m().learning.set(ControlMapping::Action::layerOn(layer));
    EXPECT_EQ(action(withCommand(down(kKeyX, "x"))), KeyAction::toMenus);
    EXPECT_TRUE(m().learning.get());
    EXPECT_EQ(action(overDropdown(down(kKeyX, "x"))), KeyAction::toDropdown);
    EXPECT_TRUE(m().learning.get());
    m().settingsOpen.set(true);
    EXPECT_EQ(key(inTextField(down(kKeyX, "x"))), (KeyOutcome{true, KeyAction::learned}));
    EXPECT_FALSE(m().learning.get());
    ASSERT_EQ(m().mappings.get().size(), 1u);
    EXPECT_EQ(m().mappings.get()[0].trigger, ControlMapping::Trigger::ofKey("x"));
}

// Learned links run on their key's down (not its repeat); a reserved key is never looked up; 9 is free.
TEST_F(KeyDispatchTest, LearnedLinksFireOnTheirKeys) {
    const Uuid k = linkOn("k");
    const Uuid nine = linkOn("9");
    EXPECT_EQ(action(down(kKeyK, "k")), KeyAction::linkPerformed);
    EXPECT_FALSE(layerEnabled(k));
    EXPECT_EQ(action(repeated(down(kKeyK, "k"))), KeyAction::passed);
    EXPECT_EQ(action(up(kKeyK, "k")), KeyAction::passed);
    EXPECT_FALSE(layerEnabled(k));
    EXPECT_EQ(action(down(code::digit9, "9")), KeyAction::linkPerformed);
    EXPECT_FALSE(layerEnabled(nine));
    EXPECT_EQ(action(shifted(down(code::digit9, "9"))), KeyAction::linkPerformed);  // Shift+9 is 9
}

// In Live mode a key bound to a pad plays it and lets it go; Shift skips the pads, so Shift+Q is no pad
// and Shift+1 saves a scene instead of playing pad 1.
TEST_F(KeyDispatchTest, PadKeysInLiveMode) {
    std::vector<std::pair<std::uint8_t, bool>> presses;
    m().liveWatch->onEvent = [&](std::int32_t, MIDIControlKey key, bool isDown, double) {
        presses.emplace_back(key.number, isDown);
    };
    m().liveMode.set(true);
    EXPECT_EQ(action(down(kKeyQ, "q")), KeyAction::padPlayed);
    EXPECT_EQ(action(repeated(down(kKeyQ, "q"))), KeyAction::padPlayed);
    EXPECT_EQ(action(up(kKeyQ, "q")), KeyAction::releasedHold);
    EXPECT_EQ(action(shifted(down(kKeyQ, "q"))), KeyAction::passed);
    EXPECT_EQ(key(shifted(down(code::digit1, "1"))), (KeyOutcome{true, KeyAction::sceneSaved, 0}));
    EXPECT_EQ(action(down(code::digit1, "1")), KeyAction::padPlayed);
    EXPECT_EQ(presses, (std::vector<std::pair<std::uint8_t, bool>>{{44, true}, {44, false}, {36, true}}));
}

// The export setup's keys: ← and → move the part (Shift: finer, repeats too), Space plays it (a held
// Space not again), Esc closes it; chords pass. With the shelf open the card's keys still come first.
TEST_F(KeyDispatchTest, ExportSetupKeys) {
    m().exportStage.set(AppModel::ExportStage{AppModel::ExportStage::Kind::setup, nullptr, std::nullopt});
    m().exportsShelfOpen.set(true);
    struct Case {
        KeyFacts facts;
        KeyOutcome outcome;
    };
    const std::vector<Case> cases = {
        {down(code::left, ""), {true, KeyAction::exportPartShifted, -1, false}},
        {shifted(down(code::right, "")), {true, KeyAction::exportPartShifted, +1, true}},
        {repeated(down(code::right, "")), {true, KeyAction::exportPartShifted, +1, false}},
        {down(code::space, " "), {true, KeyAction::exportPartPlayToggled}},
        {repeated(down(code::space, " ")), {true, KeyAction::exportRepeatIgnored}},
        {withCommand(down(code::left, "")), {false, KeyAction::toMenus}},
        {kF, {true, KeyAction::freezeOn}},  // the built-in keys act beside the card
        {kEsc, {true, KeyAction::exportSetupClosed}},
    };
    for (const Case& c : cases) EXPECT_EQ(key(c.facts), c.outcome) << "key " << c.facts.code;
}

// Overlays keep the keys: with the shelf alone open (no card), or the welcome showing, every key passes,
// Esc too under the welcome, but the up of a held key is still taken.
TEST_F(KeyDispatchTest, OverlaysPassEverythingButAHoldsUp) {
    ASSERT_EQ(action(down(code::b, "b")), KeyAction::blackoutOn);
    m().welcome.set(true);
    EXPECT_EQ(key(kEsc), (KeyOutcome{false, KeyAction::toOverlay}));
    EXPECT_EQ(key(kF), (KeyOutcome{false, KeyAction::toOverlay}));
    EXPECT_EQ(action(up(code::b, "b")), KeyAction::releasedHold);
    EXPECT_FALSE(m().blackout.get());
    m().welcome.set(false);

    m().exportsShelfOpen.set(true);
    EXPECT_EQ(key(down(code::digit1, "1")), (KeyOutcome{false, KeyAction::toOverlay}));
    EXPECT_EQ(action(kEsc), KeyAction::shelfClosed);

    // A modal popup or another window keeps the keys after the Esc chain.
    KeyFacts other = kF;
    other.otherWindow = true;
    EXPECT_EQ(key(other), (KeyOutcome{false, KeyAction::toOtherWindow}));

    // An alert keeps every key, Esc included: it cancels the alert and closes nothing behind it.
    m().selectedCards.set({Uuid::random()});
    m().expanded.set(true);
    m().liveMode.set(true);
    ASSERT_EQ(action(down(code::b, "b")), KeyAction::blackoutOn);
    KeyFacts alertEsc = kEsc;
    alertEsc.alertShows = alertEsc.otherWindow = true;
    EXPECT_EQ(key(alertEsc), (KeyOutcome{false, KeyAction::toOtherWindow}));
    EXPECT_FALSE(m().selectedCards.get().empty());
    EXPECT_TRUE(m().expanded.get() && m().liveMode.get());
    KeyFacts alertUp = up(code::b, "b");
    alertUp.alertShows = true;
    EXPECT_EQ(action(alertUp), KeyAction::releasedHold);
    m().liveMode.set(false);

    // So does the sheet of a running or finished export: no scene, no play, no Esc chain behind it.
    for (const auto kind : {AppModel::ExportStage::Kind::exporting, AppModel::ExportStage::Kind::done}) {
        m().exportStage.set(AppModel::ExportStage{kind, nullptr, std::nullopt});
        for (const KeyFacts& facts :
             {kEsc, down(static_cast<std::uint16_t>(code::digit1 + 4), "5"), down(code::space, " "), kF})
            EXPECT_EQ(key(facts), (KeyOutcome{false, KeyAction::toOverlay})) << facts.code;
        EXPECT_TRUE(m().expanded.get());
        EXPECT_FALSE(m().selectedCards.get().empty());
    }
}

// A settings view waiting for a key gets every key down, before learning; ups go on.
TEST_F(KeyDispatchTest, TheKeyListenerTakesKeyDowns) {
    std::vector<KeyEvent> heard;
    m().padKeyListener = [&](const KeyEvent& event) { heard.push_back(event); };
    m().learning.set(ControlMapping::Action::layerOn(Uuid::random()));
    EXPECT_EQ(key(down(kKeyK, "k")), (KeyOutcome{true, KeyAction::toKeyListener}));
    EXPECT_EQ(key(kEsc), (KeyOutcome{true, KeyAction::toKeyListener}));
    EXPECT_TRUE(m().learning.get());
    EXPECT_EQ(action(up(kKeyK, "k")), KeyAction::passed);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].code, kKeyK);
    EXPECT_EQ(heard[0].text, "k");
}

}  // namespace
}  // namespace tessaron
