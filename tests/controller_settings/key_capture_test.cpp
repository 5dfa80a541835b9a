// The part editor's "On the keyboard" and "Screen" sections on the kit's harness: capturing a pad's
// computer key through the window's key dispatch (with the modifiers the key came with, the keyboard's
// own state left at none as a quick chord leaves it), the refused keys, "No key", a capture ended by another
// pick; the five readout tiles, the first following the mini player's face, and what choosing them stores.
// (tools/sheet_pictures draws both sections for the eye.)
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "controllers/control_mapping.h"
#include "tweaks_fixture.h"
#include "window/key_dispatch.h"

namespace tessaron {
namespace {

using Job = ControllerJob;
using Mark = Painter::Mark;
using Pattern = Haptics::Pattern;
using testkit::kWidth;

const std::string kModel = "LPD8 MK2";

class KeyCaptureTest : public testkit::TweaksFixture {
protected:
    KeyCaptureTest() { picked = lpd8Index(MIDIControlKey::note(36)); }

    std::function<void()> column() {
        return draw([this] { return lpd8(picked); });
    }
    // A key down as the window hands it to the dispatch, having come with Ctrl, Alt or Super as `mods`
    // says. The keyboard's own state is left at none: a quick chord is let go by the time its key is
    // handed over.
    KeyOutcome press(std::uint16_t code, std::string text, SDL_Keymod mods = KMOD_NONE, bool shift = false) {
        KeyFacts facts;
        facts.code = code;
        facts.text = std::move(text);
        facts.shift = shift;
        facts.command = (mods & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0;
        return dispatchKey(facts, *model);
    }
    std::optional<std::string> padKey() {
        const auto keys = model->padKeys(kModel);
        const auto found = keys.find("n36");
        if (found == keys.end()) return std::nullopt;
        return found->second;
    }
    RGB ink(double towardsBg) const { return Theme::dusk().ink.movedTowards(Theme::dusk().bg, towardsBg); }

    std::optional<int> picked;
};

TEST_F(KeyCaptureTest, ChangeThenAKeyMakesItThePadsKey) {
    const auto d = column();
    auto marks = settled(d);
    ASSERT_TRUE(text(marks, "None"));
    EXPECT_EQ(text(marks, "None")->colour, ink(0.66));
    EXPECT_FALSE(text(marks, "No key"));

    clickText("Change", d);
    EXPECT_TRUE(shownFlags->listening);
    EXPECT_TRUE(model->padKeyListener);
    marks = settled(d);
    EXPECT_TRUE(text(marks, "Press a key"));
    EXPECT_TRUE(text(marks, "Cancel"));
    EXPECT_TRUE(text(marks, "Esc to cancel. Space plays the song, so it can't be a pad's."));
    EXPECT_FALSE(text(marks, "No key"));

    EXPECT_EQ(press(20, "q"), (KeyOutcome{true, KeyAction::toKeyListener}));
    EXPECT_EQ(padKey(), "q");
    EXPECT_FALSE(shownFlags->listening);
    EXPECT_FALSE(model->padKeyListener);
    EXPECT_EQ(h.haptics.performed, (std::vector<Pattern>{Pattern::alignment}));
    marks = settled(d);
    ASSERT_TRUE(text(marks, "Q"));
    EXPECT_EQ(text(marks, "Q")->colour, ink(0.38));
    EXPECT_TRUE(text(marks, "No key"));
    EXPECT_TRUE(text(marks, "Change"));
    EXPECT_FALSE(text(marks, "Esc to cancel. Space plays the song, so it can't be a pad's."));

    // Shift is allowed: Shift+1 reads "1".
    clickText("Change", d);
    press(30, "1", KMOD_NONE, true);
    EXPECT_EQ(padKey(), "1");
}

TEST_F(KeyCaptureTest, RefusedKeysTintTheCapAndEscKeepsTheOldKey) {
    model->setComputerKey(std::string("z"), MIDIControlKey::note(36), kModel);
    model->settingsOpen.set(true);
    const auto d = column();
    clickText("Change", d);
    struct Case {
        const char* what;
        std::uint16_t code;
        const char* text;
        SDL_Keymod mods;
    };
    int refusals = 0;
    for (const Case c : {Case{"Ctrl+Q", 20, "q", KMOD_LCTRL}, Case{"Alt+Q", 20, "q", KMOD_LALT},
                         Case{"Super+Q", 20, "q", KMOD_LGUI}, Case{"Space", 44, " ", KMOD_NONE},
                         Case{"Return", 40, "", KMOD_NONE}, Case{"Tab", 43, "", KMOD_NONE},
                         Case{"Right", 79, "", KMOD_NONE}, Case{"Ctrl+Shift+1", 30, "1", KMOD_RCTRL}}) {
        EXPECT_EQ(press(c.code, c.text, c.mods), (KeyOutcome{true, KeyAction::toKeyListener})) << c.what;
        EXPECT_EQ(shownFlags->refusals, ++refusals) << c.what;
        EXPECT_TRUE(shownFlags->listening) << c.what;
        EXPECT_EQ(padKey(), "z") << c.what;
    }
    EXPECT_TRUE(h.haptics.performed.empty());
    // The last refusal tints the cap in the live colour for a moment.
    auto tinted = [&](const std::vector<Mark>& marks) {
        return std::any_of(marks.begin(), marks.end(), [](const Mark& m) {
            return m.kind == Mark::Kind::rect && m.colour == Theme::dusk().live;
        });
    };
    EXPECT_TRUE(tinted(recorded(d)));
    EXPECT_FALSE(tinted(recorded(d, 0.3)));

    // Esc ends the capture with the old key, and the settings stay open.
    EXPECT_EQ(press(41, ""), (KeyOutcome{true, KeyAction::toKeyListener}));
    EXPECT_FALSE(shownFlags->listening);
    EXPECT_FALSE(model->padKeyListener);
    EXPECT_EQ(padKey(), "z");
    EXPECT_TRUE(model->settingsOpen.get());
    EXPECT_TRUE(text(settled(d), "Z"));
}

TEST_F(KeyCaptureTest, WhileCapturingPadKeysAndLearnedLinksGetNothing) {
    model->liveMode.set(true);
    model->welcome.set(false);  // a first run shows Welcome, which takes the keys
    auto ownPadHeld = [this] {
        const auto& held = model->liveWatch->held.get();
        const auto found = held.find(-1);
        return found != held.end() && found->second.count(36) == 1;
    };
    // Outside a capture "1" presses the own controller's first pad.
    EXPECT_EQ(press(30, "1").action, KeyAction::padPlayed);
    EXPECT_TRUE(ownPadHeld());
    KeyFacts up;
    up.down = false;
    up.code = 30;
    up.text = "1";
    dispatchKey(up, *model);
    ASSERT_FALSE(ownPadHeld());

    const auto d = column();
    clickText("Change", d);
    model->learning.set(ControlMapping::Action::layerOn(Uuid::random()));
    EXPECT_EQ(press(30, "1"), (KeyOutcome{true, KeyAction::toKeyListener}));
    EXPECT_FALSE(ownPadHeld());
    EXPECT_TRUE(model->learning.get());  // not learned
    EXPECT_EQ(padKey(), "1");

    // "Cancel" ends a capture.
    clickText("Change", d);
    clickText("Cancel", d);
    EXPECT_FALSE(shownFlags->listening);
    EXPECT_FALSE(model->padKeyListener);
    EXPECT_EQ(padKey(), "1");
}

TEST_F(KeyCaptureTest, NoKeyClearsAndAnotherPickEndsACapture) {
    model->setComputerKey(std::string("z"), MIDIControlKey::note(36), kModel);
    const auto d = column();
    clickText("No key", d);
    EXPECT_EQ(padKey(), std::nullopt);
    EXPECT_FALSE(text(settled(d), "No key"));

    clickText("Change", d);
    EXPECT_TRUE(model->padKeyListener);
    picked = lpd8Index(MIDIControlKey::note(37));
    h.frame(d);
    EXPECT_FALSE(model->padKeyListener);
    EXPECT_FALSE(shownFlags->listening);

    // Without a profile "Change" starts nothing.
    ControllerTweaks bare = lpd8(picked);
    bare.standard.reset();
    const auto flags = std::make_shared<ControllerTweaks::Flags>();
    bare.toggleKeyCapture(flags, MIDIControlKey::note(37));
    EXPECT_FALSE(flags->listening);
    EXPECT_FALSE(model->padKeyListener);
}

TEST_F(KeyCaptureTest, TheCapsWordsAndHelp) {
    EXPECT_EQ(ControllerTweaks::keyCapLabel(std::string("q"), false), "Key Q");
    EXPECT_EQ(ControllerTweaks::keyCapLabel(std::nullopt, false), "Key none");
    EXPECT_EQ(ControllerTweaks::keyCapLabel(std::string("q"), true), "Waiting for a key");
    EXPECT_EQ(ControllerTweaks::keyCapText(std::string("é"), false), "É");
    EXPECT_EQ(ControllerTweaks::keyCapText(std::nullopt, true), "Press a key");
    EXPECT_EQ(std::string(ControllerTweaks::keyCaptureHelp(false)),
              "Press the key that should press this pad in live mode");
    EXPECT_EQ(std::string(ControllerTweaks::keyCaptureHelp(true)), "Keep the key it has (Esc)");
    EXPECT_EQ(std::string(ControllerTweaks::captureHint()),
              "Esc to cancel. Space plays the song, so it can't be a pad's.");
}

// ---- The screen's readout ---------------------------------------------------------------------------

class ScreenChoiceTest : public testkit::TweaksFixture {
protected:
    std::function<void()> column() {
        return draw([this] {
            const ControllerProfile p = *own().standard;
            int screen = 0;
            while (p.parts[static_cast<std::size_t>(screen)].kind.is != ControllerPart::Kind::Case::screen)
                ++screen;
            return own(screen);
        });
    }
    // A signature of what the tile captioned `caption` shows: the texts (sorted) and the dots its picture
    // draws, which come between the mark before the tile (the hint or the caption before) and its caption.
    static std::string pictureOf(const std::vector<Mark>& marks, const std::string& caption) {
        std::size_t end = 0;
        while (end < marks.size() && !(marks[end].kind == Mark::Kind::text && marks[end].text == caption))
            ++end;
        if (end == marks.size()) return "no tile";
        std::size_t start = end;
        while (start > 0 && marks[start - 1].kind != Mark::Kind::text) --start;
        while (start > 0 && !isCaption(marks[start - 1])) --start;
        std::vector<std::string> texts;
        int dots = 0;
        for (std::size_t i = start; i < end; ++i) {
            if (marks[i].kind == Mark::Kind::text) texts.push_back(marks[i].text);
            dots += marks[i].kind == Mark::Kind::circle;
        }
        std::sort(texts.begin(), texts.end());
        std::string out;
        for (const std::string& t : texts) out += t + "|";
        return out + std::to_string(dots) + " dots";
    }
    static bool isCaption(const Mark& m) {
        if (m.kind != Mark::Kind::text) return false;
        if (m.text == "What its screen shows, here and in live mode.") return true;
        return std::find(names().begin(), names().end(), m.text) != names().end();
    }
    static const std::vector<std::string>& names() {
        static const std::vector<std::string> all{"As the mini player", "Meters", "Spectrum", "Tape",
                                                  "Clock"};
        return all;
    }
};

TEST_F(ScreenChoiceTest, FiveTilesInTwoColumnsAndTheFirstShowsTheMiniPlayersFace) {
    const auto d = column();
    auto marks = settled(d);
    EXPECT_TRUE(text(marks, "What its screen shows, here and in live mode."));
    std::vector<float> rows, columns;
    for (const std::string& name : names()) {
        const Mark* m = text(marks, name);
        ASSERT_TRUE(m) << name;
        if (std::find(rows.begin(), rows.end(), m->min.y) == rows.end()) rows.push_back(m->min.y);
        columns.push_back(m->centre().x);
    }
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_NEAR(columns[1] - columns[0], 146, 0.5);  // 136 wide, 10 apart
    EXPECT_NEAR(columns[4], columns[0], 0.5);        // the last row alone
    EXPECT_EQ(text(marks, names()[4])->min.y, rows[2]);

    // No face of its own: "As the mini player" is chosen and shows the mini player's face.
    EXPECT_EQ(model->controllerFace.get(), std::nullopt);
    EXPECT_EQ(text(marks, "As the mini player")->colour, Theme::dusk().ink);
    EXPECT_NE(text(marks, "Clock")->colour, Theme::dusk().ink);
    model->setMiniFace(MiniFace::meters);
    marks = settled(d);
    EXPECT_EQ(pictureOf(marks, "As the mini player"), pictureOf(marks, "Meters"));
    EXPECT_NE(pictureOf(marks, "Meters"), pictureOf(marks, "Clock"));
    model->setMiniFace(MiniFace::clock);
    marks = settled(d);
    EXPECT_EQ(pictureOf(marks, "As the mini player"), pictureOf(marks, "Clock"));
}

TEST_F(ScreenChoiceTest, ChoosingATileStoresTheFaceOrNone) {
    const auto d = column();
    clickText("Clock", d);
    EXPECT_EQ(model->controllerFace.get(), MiniFace::clock);
    EXPECT_EQ(Defaults::standard().find(settings::controllerFace), "clock");
    EXPECT_EQ(text(settled(d), "Clock")->colour, Theme::dusk().ink);
    clickText("As the mini player", d);
    EXPECT_EQ(model->controllerFace.get(), std::nullopt);
    EXPECT_EQ(Defaults::standard().find(settings::controllerFace), std::nullopt);
}

}  // namespace
}  // namespace tessaron
