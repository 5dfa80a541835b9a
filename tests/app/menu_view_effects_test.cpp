// The View and Effects menus without a window: every title, row and chord; the enabled states and check
// marks each state gives; adding an effect; the command card; the choice lists, the output display's
// toggles and the palette.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/menu_fixture.h"
#include "testkit/media_files.h"

namespace tessaron {
namespace {

// Entries as text: dividers "—", section headers "[title]", chords after " | ".
std::vector<std::string> shown(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> out;
    for (const MenuEntry& e : entries) {
        switch (e.kind) {
            case MenuEntry::Kind::divider:
                out.push_back("—");
                break;
            case MenuEntry::Kind::section:
                out.push_back("[" + e.title + "]");
                break;
            default:
                out.push_back(e.shortcut ? e.title + " | " + e.shortcut->text() : e.title);
        }
    }
    return out;
}

// The checked rows of a submenu.
std::vector<std::string> checkedRows(const MenuEntry& submenu) {
    std::vector<std::string> out;
    for (const MenuEntry& e : submenu.entries)
        if (e.checked.value_or(false)) out.push_back(e.title);
    return out;
}

class MenuViewEffectsTest : public MenuCommandsTest {
protected:
    // Base: halftone (on), glow (off); the mix: grain; a media layer with a swirl.
    AppModel& startWithCards() {
        AppModel& m = startMenus();
        EffectLayer halftone(EffectKind::halftone), glow(EffectKind::bloom), grain(EffectKind::grain),
            swirl(EffectKind::swirl);
        glow.enabled = false;
        MediaLayer media{SourceSettings{}};
        media.cards = {swirl};
        Stack look;
        look.layers = {halftone, glow};
        look.finish = {grain};
        look.upper = {media};
        m.stack.set(look);
        m.expandedLayers.set({});  // the starter look's open cards are gone
        m.expandedLayer.set(std::nullopt);
        halftoneID = halftone.id;
        glowID = glow.id;
        grainID = grain.id;
        return m;
    }
    // The enabled card commands of the Effects menu ("Add Effect" is always enabled).
    std::set<std::string> enabledCommands() {
        std::set<std::string> out;
        for (const MenuEntry& e : menu("Effects").entries)
            if (e.kind == MenuEntry::Kind::item && e.enabled) out.insert(e.title);
        return out;
    }
    std::vector<std::string> baseKinds() {
        std::vector<std::string> out;
        for (const EffectLayer& c : model->stack.get().layers) out.emplace_back(title(c.kind));
        return out;
    }

    Uuid halftoneID, glowID, grainID;
};

TEST_F(MenuViewEffectsTest, TitlesRowsAndChords) {
    startMenus();
    EXPECT_EQ(shown(menu("View").entries),
              (std::vector<std::string>{"Expand or Collapse Stage | Ctrl+E", "Mini Player | Alt+Shift+M",
                                        "Live Mode | Alt+Shift+L", "Mini Player Size",
                                        "Next Mini Player Size | Alt+Shift+V", "Hide Panel | Alt+Shift+S",
                                        "Stage Shape", "Stage Quality", "Show Stage On", "Reset Framing",
                                        "Palette", "—", "Enter Full Screen | F11"}));
    EXPECT_EQ(shown(item("Mini Player Size").entries),
              (std::vector<std::string>{"Portrait", "Landscape", "Stage Only", "Player Only"}));
    EXPECT_EQ(shown(item("Stage Shape").entries),
              (std::vector<std::string>{"Window", "16:9", "4:3", "1:1", "4:5", "9:16"}));
    EXPECT_EQ(shown(item("Stage Quality").entries),
              (std::vector<std::string>{"Full", "Lighter: Easier on this computer"}));
    EXPECT_EQ(shown(item("Palette").entries),
              (std::vector<std::string>{"Dusk", "Graphite", "Slate", "Night", "Paper", "—",
                                        "Auto: Paper, or Graphite in Dark Mode"}));

    EXPECT_EQ(shown(menu("Effects").entries),
              (std::vector<std::string>{"Add Effect", "—", "Duplicate Effect | Ctrl+D",
                                        "Copy Effect | Ctrl+Alt+C", "Paste Effect | Ctrl+Alt+V",
                                        "Reset Effect", "Turn All Effects On", "Turn All Effects Off", "—",
                                        "Move Effect Up | Ctrl+Up", "Move Effect Down | Ctrl+Down"}));
    // 22 kinds in six sections, in kind order, without Flower; each item carries its kind for the glyph.
    const MenuEntry add = item("Add Effect");
    EXPECT_EQ(
        shown(add.entries),
        (std::vector<std::string>{
            "[Grown]",   "Bloom",     "Mycelium",        "Colony",  "Flock",    "Frost",    "[Grid & slices]",
            "Luma Bars", "Tile Echo", "Mirror",          "[Print]", "Halftone", "ASCII",    "Grain",
            "Dither",    "Riso",      "[Lens & screen]", "CRT",     "Glow",     "[Liquid]", "Flow Warp",
            "Swirl",     "Ripple",    "Gradient Map",    "[Time]",  "Trails",   "Stutter",  "Slit-scan"}));
    for (const MenuEntry& e : add.entries) {
        if (e.kind != MenuEntry::Kind::item) continue;
        ASSERT_TRUE(e.effect) << e.title;
        EXPECT_EQ(title(*e.effect), e.title);
        EXPECT_TRUE(e.enabled && !e.shortcut);
    }
}

// Bloom from "Add Effect": one step, the card last in the shown list, open, marked and saved later;
// one undo gives back the look before it.
TEST_F(MenuViewEffectsTest, AddEffectAppendsOpensAndUndoes) {
    AppModel& m = startWithCards();
    m.shownLayer.set(LayerRef::all());
    if (m.pendingSave) MainQueue::shared().cancel(*m.pendingSave);
    m.pendingSave.reset();
    const Stack before = m.stack.get();

    choose("Bloom", "Add Effect");
    const std::vector<EffectLayer>& mix = m.stack.get().finish;
    ASSERT_EQ(mix.size(), 2u);
    const EffectLayer& added = mix.back();
    EXPECT_EQ(added.kind, EffectKind::poppies);
    EXPECT_EQ(m.undoSteps.get().back().label, "Add Bloom");
    EXPECT_TRUE(m.expandedLayers.get().count(added.id));
    EXPECT_EQ(m.expandedLayer.get(), added.id);
    EXPECT_EQ(m.arrivals.get().at(added.id), AppModel::Arrival::added);
    EXPECT_TRUE(m.pendingSave);
    EXPECT_EQ(m.stack.get().layers, before.layers);  // only the shown list changed
    wait(1.01);
    EXPECT_FALSE(m.arrivals.get().count(added.id));

    m.undo();
    EXPECT_EQ(m.stack.get(), before);
}

// State → the card commands that can be chosen.
TEST_F(MenuViewEffectsTest, CardCommandsFollowTheCommandCard) {
    struct Case {
        const char* state;
        std::function<void(AppModel&)> set;
        std::set<std::string> enabled;
    };
    const std::set<std::string> both{"Turn All Effects On", "Turn All Effects Off"};
    const auto plus = [&](std::set<std::string> more) {
        more.insert(both.begin(), both.end());
        return more;
    };
    const std::vector<Case> cases = {
        {"nothing under the pointer, none open", [](AppModel&) {}, both},
        {"another list's card under the pointer", [this](AppModel& m) { m.hoveredCard.set(grainID); }, both},
        {"a card under the pointer", [this](AppModel& m) { m.hoveredCard.set(halftoneID); },
         plus({"Duplicate Effect", "Copy Effect"})},
        {"a card open", [this](AppModel& m) { m.expandedLayer.set(glowID); },
         plus({"Duplicate Effect", "Copy Effect", "Reset Effect", "Move Effect Up", "Move Effect Down"})},
        {"another list's card open: only the moves, which follow it there",
         [this](AppModel& m) { m.expandedLayer.set(grainID); }, plus({"Move Effect Up", "Move Effect Down"})},
        {"a card copied", [this](AppModel& m) { m.copyEffect(grainID); }, plus({"Paste Effect"})},
        {"all on", [](AppModel& m) { m.setAllEffects(true, LayerRef::base()); }, {"Turn All Effects Off"}},
        {"all off", [](AppModel& m) { m.setAllEffects(false, LayerRef::base()); }, {"Turn All Effects On"}},
        {"a list without cards", [](AppModel& m) { m.stack.modify([](Stack& s) { s.layers.clear(); }); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        restart();
        AppModel& m = startWithCards();
        c.set(m);
        EXPECT_EQ(enabledCommands(), c.enabled);
    }
}

// With the pointer over one card and another open, Ctrl+D duplicates the one under the pointer and
// Reset resets the open one; the moves and Ctrl+Alt+C / V go through the menu's chords.
TEST_F(MenuViewEffectsTest, CommandsActOnTheirCards) {
    AppModel& m = startWithCards();
    m.stack.modify([&](Stack& s) { s.layers[1].amount = 0.25; });
    m.hoveredCard.set(halftoneID);
    m.expandedLayer.set(glowID);

    EXPECT_TRUE(runShortcut(bar(), ctrl('d')));
    EXPECT_EQ(baseKinds(), (std::vector<std::string>{"Halftone", "Halftone", "Glow"}));
    choose("Reset Effect");
    const EffectLayer& glow = m.stack.get().layers[2];
    EXPECT_EQ(glow.amount, EffectLayer(EffectKind::bloom).amount);
    EXPECT_FALSE(glow.enabled);  // a reset keeps the card off

    EXPECT_TRUE(runShortcut(bar(), ctrl(KeyChord::up)));
    EXPECT_EQ(baseKinds(), (std::vector<std::string>{"Halftone", "Glow", "Halftone"}));
    EXPECT_TRUE(runShortcut(bar(), ctrlAlt('c')));  // copies the card under the pointer
    EXPECT_EQ(m.copiedEffect.get()->id, halftoneID);
    EXPECT_TRUE(runShortcut(bar(), ctrlAlt('v')));  // pasted after the open card
    EXPECT_EQ(baseKinds(), (std::vector<std::string>{"Halftone", "Glow", "Halftone", "Halftone"}));
    choose("Turn All Effects On");
    EXPECT_EQ(m.layerCards(LayerRef::base()), (AppModel::CardCount{4, 4}));
}

// State → what the View menu's rows read and whether they can be chosen.
TEST_F(MenuViewEffectsTest, ViewRowsFollowTheState) {
    struct Case {
        const char* state;
        std::function<void(AppModel&)> set;
        std::string title;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {"full window", [](AppModel&) {}, "Expand or Collapse Stage", true},
        {"mini", [](AppModel& m) { m.setMini(true); }, "Expand or Collapse Stage", false},
        {"mini", [](AppModel& m) { m.setMini(true); }, "Full Window", true},
        {"mini", [](AppModel& m) { m.setMini(true); }, "Mini Player Size", true},
        {"mini", [](AppModel& m) { m.setMini(true); }, "Next Mini Player Size", true},
        {"mini", [](AppModel& m) { m.setMini(true); }, "Enter Full Screen", false},
        {"full window", [](AppModel&) {}, "Mini Player Size", false},
        {"full window", [](AppModel&) {}, "Next Mini Player Size", false},
        {"Live mode", [](AppModel& m) { m.liveMode.set(true); }, "Leave Live Mode", true},
        {"Live mode closing",
         [](AppModel& m) {
             m.liveMode.set(true);
             m.liveLeaving.set(true);
         },
         "Live Mode", true},
        {"panel hidden", [](AppModel& m) { m.setPanelHidden(true); }, "Show Panel", true},
        {"full screen", [this](AppModel&) { windows.fullScreen = true; }, "Exit Full Screen", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        restart();
        windows = testkit::RecordingWindowControl{};
        AppModel& m = startMenus();
        c.set(m);
        const MenuEntry entry = item(c.title);
        EXPECT_EQ(entry.enabled, c.enabled) << c.title;
    }
}

TEST_F(MenuViewEffectsTest, ViewActions) {
    AppModel& m = startMenus();
    const auto enabledRows = [&] {
        std::vector<bool> out;
        for (const MenuEntry& e : menu("View").entries) out.push_back(e.enabled);
        return out;
    };
    // The export card rests rows 2 and 3 and nothing else.
    std::vector<bool> rows = enabledRows();
    m.exportStage.set(AppModel::ExportStage{});
    rows[1] = rows[2] = false;
    EXPECT_EQ(enabledRows(), rows);
    m.exportStage.set(std::nullopt);

    // In the mini player Ctrl+E is the menu's and does nothing.
    m.setMini(true);
    EXPECT_TRUE(runShortcut(bar(), ctrl('e')));
    EXPECT_FALSE(m.expanded.get());
    // Next Mini Player Size four times comes back, each step checked in the size list.
    std::vector<std::string> sizes;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(runShortcut(bar(), altShift('v')));
        sizes.push_back(checkedRows(item("Mini Player Size")).at(0));
    }
    EXPECT_EQ(sizes, (std::vector<std::string>{"Landscape", "Stage Only", "Player Only", "Portrait"}));
    choose("Stage Only", "Mini Player Size");
    EXPECT_EQ(m.miniLayout.get(), MiniLayout::stage);
    choose("Full Window");
    EXPECT_FALSE(m.mini.get());

    // The mini player is refused in full screen; F11 toggles the window's own full screen.
    EXPECT_TRUE(runShortcut(bar(), plain(KeyChord::f1 + 10)));
    EXPECT_TRUE(windows.fullScreen);
    choose("Mini Player");
    EXPECT_FALSE(m.mini.get());
    EXPECT_EQ(m.message.get(), "Leave full screen first.");
    choose("Exit Full Screen");
    EXPECT_FALSE(windows.fullScreen);

    // Live mode: the row asks to leave while it is on, and to come back while it closes.
    choose("Live Mode");
    m.liveMode.set(true);
    choose("Leave Live Mode");
    m.liveLeaving.set(true);
    choose("Live Mode");
    EXPECT_EQ(calls, (std::vector<std::string>{"setLiveMode true", "setLiveMode false", "setLiveMode true"}));

    // A shape chosen while recording is refused; the list keeps the shape in force.
    choose("4:3", "Stage Shape");
    EXPECT_EQ(checkedRows(item("Stage Shape")), std::vector<std::string>{"4:3"});
    m.recording.set(true);
    choose("9:16", "Stage Shape");
    EXPECT_EQ(m.stageShape.get(), StageShape::classic);
    EXPECT_EQ(checkedRows(item("Stage Shape")), std::vector<std::string>{"4:3"});
    choose("Lighter: Easier on this computer", "Stage Quality");
    EXPECT_EQ(m.quality.get(), StageQuality::lighter);
}

TEST_F(MenuViewEffectsTest, ShowStageOnTheOtherDisplays) {
    AppModel& m = startMenus();
    // One display: only this window, checked.
    EXPECT_EQ(shown(item("Show Stage On").entries), std::vector<std::string>{"This Window Only"});
    EXPECT_EQ(checkedRows(item("Show Stage On")), std::vector<std::string>{"This Window Only"});
    choose("This Window Only");  // already on: nothing
    EXPECT_FALSE(m.output.get());

    windows.shownDisplays.push_back({"HDMI-1#0", "HDMI-1", 1920, 0, 1280, 720});
    windows.shownDisplays.push_back({"HDMI-1#1", "HDMI-1", 3200, 0, 1280, 720});
    EXPECT_EQ(shown(item("Show Stage On").entries),
              (std::vector<std::string>{"This Window Only", "HDMI-1", "HDMI-1"}));
    // The second of two displays of one name: its own toggle, by its identity.
    item("Show Stage On").entries[2].action();
    EXPECT_EQ(windows.outputOn, "HDMI-1#1");
    const MenuEntry on = item("Show Stage On");
    EXPECT_EQ((std::vector<bool>{*on.entries[0].checked, *on.entries[1].checked, *on.entries[2].checked}),
              (std::vector<bool>{false, false, true}));
    // Turned off, it closes the output, and this window alone is checked again.
    item("Show Stage On").entries[2].action();
    EXPECT_FALSE(m.output.get());
    EXPECT_EQ(checkedRows(item("Show Stage On")), std::vector<std::string>{"This Window Only"});
    // Choosing this window while the output shows closes it.
    item("Show Stage On").entries[1].action();
    ASSERT_TRUE(m.output.get());
    choose("This Window Only", "Show Stage On");
    EXPECT_FALSE(m.output.get());
}

TEST_F(MenuViewEffectsTest, ResetFramingOnlyForAMovedPicture) {
    AppModel& m = startMenus();
    const std::filesystem::path file = xdg.home() / "wide.png";
    ASSERT_TRUE(
        testkit::runFfmpeg("-f lavfi -i color=c=red:s=32x18 -frames:v 1 " + testkit::shellQuoted(file)));
    struct Case {
        SourceKind kind;
        bool loaded;
        double zoom, panX, panY;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {SourceKind::picture, true, 1, 0, 0, false},  {SourceKind::picture, true, 2, 0, 0, true},
        {SourceKind::picture, true, 1, 0.2, 0, true}, {SourceKind::picture, true, 1, 0, -0.2, true},
        {SourceKind::picture, false, 2, 0, 0, false},  // nothing loaded: the aura shows
        {SourceKind::aura, true, 2, 0, 0, false},     {SourceKind::ground, true, 2, 0.2, 0, false},
        {SourceKind::space, true, 2, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " zoom " + std::to_string(c.zoom));
        m.media.set(c.loaded ? openStageMedia(file) : nullptr);
        m.stack.modify([&](Stack& s) {
            s.source.kind = c.kind;
            s.source.mediaPath = file.string();
            s.source.zoom = c.zoom;
            s.source.panX = c.panX;
            s.source.panY = c.panY;
        });
        EXPECT_EQ(item("Reset Framing").enabled, c.enabled);
    }
    m.stack.modify([&](Stack& s) { s.source.kind = SourceKind::picture; });
    m.media.set(openStageMedia(file));
    choose("Reset Framing");
    EXPECT_EQ(m.stack.get().source.zoom, 1);
    EXPECT_EQ(m.undoSteps.get().back().label, "Change Source");
}

TEST_F(MenuViewEffectsTest, PaletteChecksThePaletteInUse) {
    AppModel& m = startMenus();
    m.systemIsLight.set(false);
    ASSERT_TRUE(m.followsSystem.get());
    const auto checked = [&] { return checkedRows(item("Palette")); };
    EXPECT_EQ(checked(), (std::vector<std::string>{"Graphite", "Auto: Paper, or Graphite in Dark Mode"}));
    m.systemIsLight.set(true);
    EXPECT_EQ(checked(), (std::vector<std::string>{"Paper", "Auto: Paper, or Graphite in Dark Mode"}));

    choose("Dusk", "Palette");
    EXPECT_EQ(checked(), std::vector<std::string>{"Dusk"});
    const std::uint64_t version = m.themeID.version();
    choose("Dusk", "Palette");  // the checked palette: nothing changes
    EXPECT_EQ(checked(), std::vector<std::string>{"Dusk"});
    EXPECT_EQ(m.themeID.version(), version);

    choose("Auto: Paper, or Graphite in Dark Mode", "Palette");
    EXPECT_TRUE(m.followsSystem.get());
    EXPECT_EQ(checked(), (std::vector<std::string>{"Paper", "Auto: Paper, or Graphite in Dark Mode"}));
}

}  // namespace
}  // namespace tessaron
