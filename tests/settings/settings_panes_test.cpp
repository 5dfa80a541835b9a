// The General and Stage panes in the settings window: which tile is chosen, what the tiles, switches,
// keys and buttons call, the refusal while recording, the framing's one step, the release notes shown
// after the settings close, and where the rules fall.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/app_ports.h"
#include "kit/setting_switch.h"
#include "platform/store/settings_keys.h"
#include "settings_rig.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;
using Pattern = Haptics::Pattern;
using testkit::SettingsRig;

// The captions drawn in ink (the chosen tile's) among `names`.
std::vector<std::string> inInk(SettingsRig& r, const std::vector<std::string>& names) {
    // The colour test below is exact, so everything must have come to rest before the marks are
    // read. The result keeps the order of `names`, not the order of drawing.
    r.settle();
    const std::vector<Mark> marks = r.marks();
    std::vector<std::string> out;
    for (const std::string& name : names)
        if (SettingsRig::text(marks, name).colour == r.model->theme().ink) out.push_back(name);
    return out;
}

// Tests pass a whole list, so a result with one name also proves that none of the other captions
// in it is in ink.
const std::vector<std::string> kPalettes{"Auto", "Dusk", "Graphite", "Slate", "Night", "Paper"};
const std::vector<std::string> kShapes{"Window", "16:9", "4:3", "1:1", "4:5", "9:16"};

// The full-width rules of the pane column, top to bottom: their y.
std::vector<float> rulesOf(SettingsRig& r, const std::vector<Mark>& marks) {
    const Theme& theme = r.model->theme();
    // The column is dereferenced unchecked, so a frame must have been drawn before this is called.
    const SettingsView::Box column = *r.view->drawn().column;
    std::vector<float> out;
    // A rule is known by its look alone: ink moved 84 % towards the background, 1 high, starting
    // at the column's left edge and as wide as the column. Restyling the rules means changing this
    // test too, or the list comes back empty. Nothing is sorted: top to bottom is simply the order
    // of drawing.
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::rect && m.colour == theme.ink.movedTowards(theme.bg, 0.84) &&
            m.max.y - m.min.y == 1 && m.min.x == column.min.x && m.max.x - m.min.x == column.width())
            out.push_back(m.min.y);
    return out;
}

// The switches' knobs, top to bottom.
std::vector<ImVec2> knobsOf(SettingsRig& r, const std::vector<Mark>& marks) {
    std::vector<ImVec2> out;
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::rect && m.colour == r.model->theme().keyColour() &&
            m.max.x - m.min.x == SettingSwitch::kKnob.x && m.max.y - m.min.y == SettingSwitch::kKnob.y)
            out.push_back(m.centre());
    return out;
}

TEST(GeneralSettings, ExactlyOneTileIsChosenAndAPaletteTurnsAutoOff) {
    SettingsRig r;
    // Auto on while this computer is light: Paper is in use, yet only Auto is chosen.
    r.model->systemIsLight.set(true);
    r.model->setFollowsSystem(true);
    ASSERT_EQ(r.model->themeInUse(), "paper");
    EXPECT_EQ(inInk(r, kPalettes), std::vector<std::string>{"Auto"});

    // Graphite while Auto is on and the computer dark: Auto goes off, Graphite stays and is chosen.
    r.model->systemIsLight.set(false);
    ASSERT_EQ(r.model->themeInUse(), "graphite");
    // Graphite is already in use here, so themeInUse cannot show that the click worked; the
    // cleared followsSystem, its stored false and the single tick do.
    r.clickText("Graphite");
    EXPECT_FALSE(r.model->followsSystem.get());
    EXPECT_EQ(r.model->themeInUse(), "graphite");
    EXPECT_EQ(Defaults::standard().find(settings::themeFollowsSystem), false);
    EXPECT_EQ(inInk(r, kPalettes), std::vector<std::string>{"Graphite"});
    EXPECT_EQ(r.h.haptics.performed, std::vector<Pattern>{Pattern::alignment});

    r.clickText("Night");
    EXPECT_EQ(r.model->themeInUse(), "night");
    r.clickText("Auto");
    EXPECT_TRUE(r.model->followsSystem.get());
    EXPECT_EQ(inInk(r, kPalettes), std::vector<std::string>{"Auto"});
}

TEST(GeneralSettings, TheSwitchesShowAndHideThePanelAndThePreviews) {
    SettingsRig r;
    r.frame();
    std::vector<ImVec2> knobs = knobsOf(r, r.marks());
    ASSERT_EQ(knobs.size(), 2u);
    // The row reads "Show the panel" but the value kept is panelHidden, so switching it off stores
    // true. The previews switch keeps its value as shown, so off stores false.
    r.click(knobs[0]);
    EXPECT_TRUE(r.model->panelHidden.get());
    EXPECT_EQ(Defaults::standard().find(settings::panelHidden), true);
    r.click(knobs[1]);
    EXPECT_FALSE(r.model->showsCardPreviews.get());
    EXPECT_EQ(Defaults::standard().find(settings::cardPreviews), false);
    EXPECT_EQ(r.h.haptics.performed, (std::vector<Pattern>{Pattern::generic, Pattern::generic}));
    // Both knobs now rest at the off end; on again shows the panel.
    r.settle();
    // The knobs have moved since the first reading, so their centres are read again before the
    // next click.
    knobs = knobsOf(r, r.marks());
    r.click(knobs[0]);
    EXPECT_FALSE(r.model->panelHidden.get());
    EXPECT_EQ(Defaults::standard().find(settings::panelHidden), false);
}

TEST(GeneralSettings, ShowClosesTheSettingsThenShowsTheNotes) {
    struct Case {
        const char* name;
        std::optional<std::string> current;
        std::vector<std::string> builtIn;
        std::optional<std::string> shown;
    };
    // The current version's notes win even over a newer built-in entry: 1.2 is shown though 1.3 is
    // in the table. Without them the first built-in entry, 1.3, is taken, and with an empty table
    // nothing is shown.
    for (const Case& c : {Case{"this version's", "1.2", {"1.3", "1.1"}, "1.2"},
                          Case{"the newest", std::nullopt, {"1.3", "1.1"}, "1.3"},
                          Case{"none", std::nullopt, {}, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        SettingsRig r;
        // Both hooks hold `c` by reference; that works because the rig is made inside the loop
        // body and is gone before the next case.
        r.view->hooks.currentNotes = [&c]() -> std::optional<WhatsNew> {
            if (!c.current) return std::nullopt;
            return WhatsNew{*c.current};
        };
        r.view->hooks.builtInNotes = [&c] {
            std::vector<WhatsNew> table;
            for (const std::string& version : c.builtIn) table.push_back(WhatsNew{version});
            return table;
        };
        // Set before the observers are attached, so it adds no event. It also gives the empty case
        // something to replace: the old notes must go, not stay.
        r.model->whatsNew.set(WhatsNew{"old"});
        std::vector<std::string> events;
        r.model->settingsOpen.observe([&] { events.push_back("closed"); });
        r.model->whatsNew.observe([&] { events.push_back("notes"); });
        r.clickText("Show");
        EXPECT_EQ(events, (std::vector<std::string>{"closed", "notes"}));
        EXPECT_FALSE(r.model->settingsOpen.get());
        const std::optional<WhatsNew>& notes = r.model->whatsNew.get();
        EXPECT_EQ(notes ? std::optional<std::string>(notes->version) : std::nullopt, c.shown);
    }
}

TEST(GeneralSettings, OnlyTheRowsInsideAGroupDrawARule) {
    SettingsRig r;
    r.frame();
    const std::vector<Mark> marks = r.marks();
    const std::vector<float> rules = rulesOf(r, marks);
    // "Show the panel" and "Card previews"; not "Colours" over the tiles, nor "What's new".
    ASSERT_EQ(rules.size(), 2u);
    // The y axis grows downwards, so a rule under a row has a greater y than its title's max.y and
    // a smaller one than the next title's min.y.
    EXPECT_GT(rules[0], SettingsRig::text(marks, "Show the panel").max.y);
    EXPECT_LT(rules[0], SettingsRig::text(marks, "Card previews").min.y);
    EXPECT_LT(rules[1], SettingsRig::text(marks, "What's new").min.y);
}

TEST(StageSettings, AShapeRefusedWhileRecordingLeavesTheChosenTile) {
    SettingsRig r;
    r.model->settingsSection.set(SettingsSection::stage);
    r.model->recording.set(true);
    EXPECT_EQ(inInk(r, kShapes), std::vector<std::string>{"Window"});
    r.clickText("16:9");
    EXPECT_EQ(r.model->message.get(), "Stop recording to change the stage's shape.");
    EXPECT_EQ(r.model->stageShape.get(), StageShape::window);
    EXPECT_EQ(inInk(r, kShapes), std::vector<std::string>{"Window"});

    r.model->recording.set(false);
    r.clickText("4:5");
    EXPECT_EQ(r.model->stageShape.get(), StageShape::post);
    EXPECT_EQ(inInk(r, kShapes), std::vector<std::string>{"4:5"});
}

TEST(StageSettings, TheChosenTileAndKeyGiveNoTickAndNoCall) {
    SettingsRig r;
    r.model->settingsSection.set(SettingsSection::stage);
    int shapes = 0, qualities = 0;
    r.model->stageShape.observe([&] { ++shapes; });
    r.model->quality.observe([&] { ++qualities; });
    r.clickText("Window");
    r.clickText("Full");
    EXPECT_EQ(shapes + qualities, 0);
    EXPECT_TRUE(r.h.haptics.performed.empty());

    r.clickText("Lighter");
    EXPECT_EQ(r.model->quality.get(), StageQuality::lighter);
    EXPECT_EQ(Defaults::standard().find(settings::stageQuality), "lighter");
    // The list was not cleared after the first two clicks, so one entry here is the tick of
    // "Lighter" alone.
    EXPECT_EQ(r.h.haptics.performed, std::vector<Pattern>{Pattern::alignment});
}

TEST(StageSettings, ResetFramesThePictureAgainInOneStepAndThenInNone) {
    SettingsRig r;
    r.model->settingsSection.set(SettingsSection::stage);
    r.model->setSource(2.5, 0.4, -0.3);
    r.frame(2);  // past the folding of source edits
    // Counted after the two frames, so the edit made by setSource is already in the number and
    // Reset cannot be folded into it.
    const std::size_t steps = r.model->undoSteps.get().size();
    r.clickText("Reset");
    const SourceSettings& source = r.model->stack.get().source;
    EXPECT_EQ(source.zoom, 1);
    EXPECT_EQ(source.panX, 0);
    EXPECT_EQ(source.panY, 0);
    ASSERT_EQ(r.model->undoSteps.get().size(), steps + 1);
    EXPECT_EQ(r.model->undoSteps.get().back().label, "Change Source");
    // Two more frames end the folding again; otherwise a needless second step could hide inside
    // the first. The framing is already at zoom 1 and pan 0, so the count stays at steps + 1.
    r.frame(2);
    r.clickText("Reset");
    EXPECT_EQ(r.model->undoSteps.get().size(), steps + 1);
}

TEST(StageSettings, TheRuleLiesUnderTheTilesNotUnderTheShapeRow) {
    SettingsRig r;
    r.model->settingsSection.set(SettingsSection::stage);
    r.frame();
    const std::vector<Mark> marks = r.marks();
    const std::vector<float> rules = rulesOf(r, marks);
    // The pane's own rule under the tiles, then the Quality row's; none under Shape or Framing.
    ASSERT_EQ(rules.size(), 2u);
    const Mark caption = SettingsRig::text(marks, "16:9");
    EXPECT_GT(rules[0], caption.max.y + 18) << "under the tiles and their padding";
    EXPECT_LT(rules[0], SettingsRig::text(marks, "Quality").min.y);
    EXPECT_GT(rules[1], SettingsRig::text(marks, "Quality").max.y);
    EXPECT_LT(rules[1], SettingsRig::text(marks, "Framing").min.y);
    // The gap of 60 leaves room for the tile's picture, which lies between the row's title and the
    // caption; a caption beside the title would fail.
    EXPECT_LT(SettingsRig::text(marks, "Shape").max.y, caption.min.y - 60) << "the tiles under the row";
}

}  // namespace
}  // namespace tessaron
