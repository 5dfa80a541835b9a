// The menu bar's commands without a window: the menus' order, every title, divider and chord of the
// Tessaron, File, Edit, Playback and Scenes menus, and the chords of the whole bar; the titles, enabled
// states and check marks each state gives; the actions that do more than one call; and the shortcut search
// with its refusals.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/menu_fixture.h"
#include "export/export_job.h"

namespace tessaron {
namespace {

// The menus in bar order, and every entry of the first five in order: titles with their chords' texts,
// dividers as "—".
TEST_F(MenuCommandsTest, TitlesDividersAndChordsInOrder) {
    startMenus();
    std::map<std::string, std::vector<std::string>> shown;
    std::vector<std::string> order;
    for (const Menu& menu : bar()) {
        order.push_back(menu.title);
        for (const MenuEntry& e : menu.entries) {
            if (e.kind == MenuEntry::Kind::divider) {
                shown[menu.title].push_back("—");
            } else {
                shown[menu.title].push_back(e.shortcut ? e.title + " | " + e.shortcut->text() : e.title);
            }
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Tessaron", "File", "Edit", "View", "Playback", "Scenes",
                                               "Effects"}));
    EXPECT_EQ(shown["Tessaron"],
              (std::vector<std::string>{"About Tessaron", "Check for Updates\u2026", "What's New in Tessaron",
                                        "Welcome to Tessaron", "—", "Settings\u2026 | Ctrl+,", "—",
                                        "Quit Tessaron | Ctrl+Q"}));
    EXPECT_EQ(shown["File"],
              (std::vector<std::string>{
                  "New from Template\u2026 | Ctrl+Shift+N", "Save as Template\u2026", "—",
                  "Add Songs\u2026 | Ctrl+O", "Add Images or Videos\u2026 | Ctrl+Shift+O",
                  "Next Picture  (])", "Previous Picture  ([)", "—", "Record Video | Ctrl+R",
                  "Export Video\u2026 | Ctrl+Shift+E", "Library\u2026 | Ctrl+Alt+E", "—", "Close | Ctrl+W"}));
    EXPECT_EQ(shown["Edit"], (std::vector<std::string>{"Undo | Ctrl+Z", "Redo | Ctrl+Shift+Z"}));
    EXPECT_EQ(shown["Playback"],
              (std::vector<std::string>{
                  "Play / Pause | Space", "Next Song | Ctrl+Right", "Previous Song | Ctrl+Left", "—",
                  "Listen | Ctrl+Shift+L", "—", "Loop Song | Ctrl+L", "—", "Nudge Beat Earlier  (,)",
                  "Nudge Beat Later  (.)", "—", "Freeze Picture (hold F)", "Blackout (hold B)"}));
    std::vector<std::string> scenes;
    for (int n = 1; n <= 8; ++n)
        scenes.push_back("Scene " + std::to_string(n) + "  (" + std::to_string(n) + ")");
    scenes.push_back("—");
    for (int n = 1; n <= 8; ++n)
        scenes.push_back("Save as Scene " + std::to_string(n) + "  (Shift+" + std::to_string(n) + ")");
    scenes.push_back("—");
    scenes.push_back("Pin Scene at Playhead  (M)");
    EXPECT_EQ(shown["Scenes"], scenes);

    // Outside the choice lists of submenus only the two holds carry check marks.
    std::set<std::string> checked;
    for (const Menu& menu : bar())
        for (const MenuEntry& e : menu.entries)
            if (e.checked) checked.insert(e.title);
    EXPECT_EQ(checked, (std::set<std::string>{"Freeze Picture (hold F)", "Blackout (hold B)"}));
}

// No chord of the whole bar, submenus included, belongs to two items.
TEST_F(MenuCommandsTest, NoTwoItemsShareAChord) {
    startMenus();
    std::map<std::string, std::string> owner;
    std::function<void(const std::vector<MenuEntry>&)> walk = [&](const std::vector<MenuEntry>& entries) {
        for (const MenuEntry& e : entries) {
            if (e.kind == MenuEntry::Kind::submenu) walk(e.entries);
            if (!e.shortcut) continue;
            const auto [at, fresh] = owner.emplace(e.shortcut->text(), e.title);
            EXPECT_TRUE(fresh) << e.shortcut->text() << ": " << at->second << " and " << e.title;
        }
    };
    for (const Menu& menu : bar()) walk(menu.entries);
    EXPECT_EQ(owner["F11"], "Enter Full Screen");  // the walk reached the last menus too
    EXPECT_EQ(owner["Ctrl+Alt+V"], "Paste Effect");
}

TEST_F(MenuCommandsTest, ChordTexts) {
    const std::vector<std::pair<KeyChord, std::string>> cases = {
        {ctrlShift('n'), "Ctrl+Shift+N"},
        {ctrlAlt('e'), "Ctrl+Alt+E"},
        {altShift('l'), "Alt+Shift+L"},
        {ctrl(KeyChord::right), "Ctrl+Right"},
        {plain(' '), "Space"},
        {ctrl(','), "Ctrl+,"},
        {plain(KeyChord::f1 + 10), "F11"},
        {KeyChord{'3', false, true, false}, "Shift+3"},
    };
    for (const auto& [chord, text] : cases) EXPECT_EQ(chord.text(), text);
}

// State → (title, enabled, check) of one item.
TEST_F(MenuCommandsTest, TitlesAndEnabledStatesFollowTheState) {
    struct Case {
        const char* state;
        std::function<void(AppModel&)> set;
        std::string title;
        bool enabled;
        std::optional<bool> checked = std::nullopt;
    };
    const auto ready = [this](AppModel&) { updater.ready.set(Updater::Ready{"2.1", std::nullopt, [] {}}); };
    const std::vector<Case> cases = {
        {"no feed", [](AppModel&) {}, "Check for Updates\u2026", false},
        {"a feed", [this](AppModel&) { updater.canCheck.set(true); }, "Check for Updates\u2026", true},
        {"update waits", ready, "Restart to Update to 2.1", true},
        {"a feed's update waits, nothing to install",
         [this](AppModel&) {
             updater.canCheck.set(true);
             updater.ready.set(Updater::Ready{"2.1", std::nullopt, {}});
         },
         "Check for Updates\u2026", true},
        {"update waits, recording",
         [&](AppModel& m) {
             ready(m);
             m.recording.set(true);
         },
         "Restart to Update to 2.1", false},
        {"update waits, export card",
         [&](AppModel& m) {
             ready(m);
             m.exportStage.set(AppModel::ExportStage{});
         },
         "Restart to Update to 2.1", false},
        {"update waits, exporting",
         [&](AppModel& m) {
             ready(m);
             m.exportJob.set(std::make_shared<ExportJob>(std::vector<ExportJob::Video>{}, 60, 10.0));
         },
         "Restart to Update to 2.1", false},
        {"update waits, queued",
         [&](AppModel& m) {
             ready(m);
             m.exportQueue.set({ExportRequest{}});
         },
         "Restart to Update to 2.1", false},
        {"export card", [](AppModel& m) { m.exportStage.set(AppModel::ExportStage{}); }, "Settings\u2026",
         false},
        {"no pictures", [](AppModel&) {}, "Next Picture  (])", false},
        {"one picture", [this](AppModel& m) { m.pictures.set({touch("a.png")}); }, "Previous Picture  ([)",
         true},
        {"recording", [](AppModel& m) { m.recording.set(true); }, "Stop Recording", true},
        {"no song", [](AppModel&) {}, "Export Video\u2026", false},
        {"song", [this](AppModel&) { loadSong(); }, "Export Video\u2026", true},
        {"song, recording",
         [this](AppModel& m) {
             loadSong();
             m.recording.set(true);
         },
         "Export Video\u2026", false},
        {"song, listening",
         [this](AppModel& m) {
             loadSong();
             m.listening.set(true);
         },
         "Export Video\u2026", false},
        {"song, mini",
         [this](AppModel& m) {
             loadSong();
             m.mini.set(true);
         },
         "Export Video\u2026", false},
        {"song, export card",
         [this](AppModel& m) {
             loadSong();
             m.exportStage.set(AppModel::ExportStage{});
         },
         "Export Video\u2026", true},
        {"library", [](AppModel&) {}, "Library\u2026", true},
        {"library, export card", [](AppModel& m) { m.exportStage.set(AppModel::ExportStage{}); },
         "Library\u2026", false},
        {"library, mini", [](AppModel& m) { m.mini.set(true); }, "Library\u2026", false},
        {"listening", [](AppModel& m) { m.listening.set(true); }, "Stop Listening", true},
        {"no tempo", [](AppModel&) {}, "Nudge Beat Earlier  (,)", false},
        {"a tempo", [](AppModel& m) { m.analysis.set(analysisWith(120)); }, "Nudge Beat Later  (.)", true},
        {"analysed, no tempo", [](AppModel& m) { m.analysis.set(analysisWith(std::nullopt)); },
         "Nudge Beat Later  (.)", false},
        {"not frozen", [](AppModel&) {}, "Freeze Picture (hold F)", true, false},
        {"frozen", [](AppModel& m) { m.frozen.set(true); }, "Freeze Picture (hold F)", true, true},
        {"dark", [](AppModel& m) { m.blackout.set(true); }, "Blackout (hold B)", true, true},
        {"empty playlist", [](AppModel&) {}, "Next Song", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        restart();
        updater.canCheck.set(false);
        updater.ready.set(std::nullopt);
        AppModel& m = startMenus();
        c.set(m);
        const MenuEntry entry = item(c.title);
        EXPECT_EQ(entry.enabled, c.enabled);
        EXPECT_EQ(entry.checked, c.checked);
    }
}

// The history's titles: at start, after an edit, after its undo, after a new edit.
TEST_F(MenuCommandsTest, UndoAndRedoNameTheirSteps) {
    AppModel& m = startMenus();
    const auto edit = [&] {
        const std::vector<Menu> menus = bar();
        const Menu& e = menus[2];
        EXPECT_EQ(e.title, "Edit");
        return std::vector<std::pair<std::string, bool>>{{e.entries[0].title, e.entries[0].enabled},
                                                         {e.entries[1].title, e.entries[1].enabled}};
    };
    using Shown = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(edit(), (Shown{{"Undo", false}, {"Redo", false}}));
    EXPECT_TRUE(runShortcut(bar(), ctrl('z')));  // the key is the menu's, and does nothing
    EXPECT_TRUE(m.undoSteps.get().empty());

    m.addMediaLayer(SourceKind::aura);
    EXPECT_EQ(edit(), (Shown{{"Undo Add Layer", true}, {"Redo", false}}));
    EXPECT_TRUE(runShortcut(bar(), ctrl('z')));
    EXPECT_TRUE(m.stack.get().upper.empty());
    EXPECT_EQ(edit(), (Shown{{"Undo", false}, {"Redo Add Layer", true}}));

    m.addMediaLayer(SourceKind::ground);
    EXPECT_EQ(edit(), (Shown{{"Undo Add Layer", true}, {"Redo", false}}));
}

TEST_F(MenuCommandsTest, ScenesFollowTheShelfInUse) {
    AppModel& m = startMenus();
    const auto recallable = [&] {
        std::vector<int> slots;
        for (const MenuEntry& e : menu("Scenes").entries)
            if (e.title.rfind("Scene ", 0) == 0 && e.enabled) slots.push_back(e.title[6] - '0');
        return slots;
    };
    // An empty book: no recall, every save, no pin.
    EXPECT_EQ(recallable(), std::vector<int>{});
    for (int n = 1; n <= 8; ++n)
        EXPECT_TRUE(
            item("Save as Scene " + std::to_string(n) + "  (Shift+" + std::to_string(n) + ")").enabled);
    EXPECT_FALSE(item("Pin Scene at Playhead  (M)").enabled);

    choose("Save as Scene 3  (Shift+3)");
    EXPECT_EQ(recallable(), std::vector<int>{3});  // the current slot stays recallable

    // The pin needs the song playing as well as a current slot.
    loadSong();
    EXPECT_FALSE(item("Pin Scene at Playhead  (M)").enabled);
    fake->playing = true;
    EXPECT_TRUE(item("Pin Scene at Playhead  (M)").enabled);

    // Another layer's shelf: its own slots, and no current slot there to pin.
    m.book.modify([](SceneBook& book) { book.scope = "mix"; });
    EXPECT_EQ(recallable(), std::vector<int>{});
    EXPECT_FALSE(item("Pin Scene at Playhead  (M)").enabled);
    m.book.modify([](SceneBook& book) {
        SceneShelf shelf;
        shelf.scenes = SceneSlots(3);  // a short shelf: nothing past its end is read
        shelf.scenes[1] = SavedScene{};
        shelf.current = 1;
        book.shelves["mix"] = shelf;
    });
    EXPECT_EQ(recallable(), std::vector<int>{2});
    EXPECT_TRUE(item("Pin Scene at Playhead  (M)").enabled);
}

TEST_F(MenuCommandsTest, ApplicationMenuActions) {
    AppModel& m = startMenus();
    // What's New: the running version's notes, else the first built-in ones, else none.
    builtInNotes = {WhatsNew{"0.9"}, WhatsNew{"0.8"}};
    m.whatsNew.set(WhatsNew{"old"});
    choose("What's New in Tessaron");
    ASSERT_TRUE(m.whatsNew.get());
    EXPECT_EQ(m.whatsNew.get()->version, "0.9");
    currentNotes = WhatsNew{"1.0"};
    choose("What's New in Tessaron");
    EXPECT_EQ(m.whatsNew.get()->version, "1.0");
    currentNotes.reset();
    builtInNotes.clear();
    choose("What's New in Tessaron");
    EXPECT_FALSE(m.whatsNew.get());

    // Welcome: leaves the mini player first; once shown, choosing it again tells nobody.
    m.setMini(true);
    ASSERT_TRUE(m.mini.get());
    choose("Welcome to Tessaron");
    EXPECT_FALSE(m.mini.get());
    EXPECT_TRUE(m.welcome.get());
    const std::uint64_t version = m.welcome.version();
    choose("Welcome to Tessaron");
    EXPECT_EQ(m.welcome.version(), version);

    // The application's own actions, and the updater's check.
    choose("About Tessaron");
    choose("Quit Tessaron");
    choose("Close");
    EXPECT_EQ(calls, (std::vector<std::string>{"about", "quit", "close"}));
}

TEST_F(MenuCommandsTest, PlaybackToggles) {
    AppModel& m = startMenus();
    // Loop Song twice with a region: on keeps the region, off gives back the whole song.
    m.loopStart.set(0.25);
    m.loopEnd.set(0.5);
    choose("Loop Song");
    EXPECT_TRUE(m.loop.get());
    EXPECT_EQ(std::pair(m.loopStart.get(), m.loopEnd.get()), std::pair(0.25, 0.5));
    choose("Loop Song");
    EXPECT_FALSE(m.loop.get());
    EXPECT_EQ(std::pair(m.loopStart.get(), m.loopEnd.get()), std::pair(0.0, 1.0));

    // Freeze chosen while frozen unfreezes; again freezes.
    m.frozen.set(true);
    choose("Freeze Picture (hold F)");
    EXPECT_FALSE(m.frozen.get());
    choose("Freeze Picture (hold F)");
    EXPECT_TRUE(m.frozen.get());

    // Listen reads the state when it runs.
    choose("Listen");
    m.listening.set(true);
    choose("Stop Listening");
    EXPECT_EQ(calls, (std::vector<std::string>{"startListening", "setListenOn false"}));
}

// Chords: an enabled item runs once, a disabled one is still the menus' key but runs nothing, a chord no
// item has is not the menus'.
TEST_F(MenuCommandsTest, Shortcuts) {
    AppModel& m = startMenus();
    m.exportStage.set(AppModel::ExportStage{});
    EXPECT_TRUE(runShortcut(bar(), ctrl(',')));
    EXPECT_FALSE(m.settingsOpen.get());
    m.exportStage.set(std::nullopt);

    // Ctrl+R twice, each on the bar of its moment: stop, then start again.
    m.recording.set(true);
    EXPECT_TRUE(runShortcut(bar(), ctrl('r')));
    EXPECT_EQ(item("Record Video").title, "Record Video");
    EXPECT_TRUE(runShortcut(bar(), ctrl('r')));
    EXPECT_TRUE(m.recording.get());

    EXPECT_TRUE(runShortcut(bar(), ctrlAlt('e')));
    EXPECT_TRUE(runShortcut(bar(), ctrlShift('o')));
    EXPECT_EQ(calls, (std::vector<std::string>{"stopRecording", "toggleRecording", "toggleExportsShelf",
                                               "pickPictures"}));
    EXPECT_FALSE(runShortcut(bar(), ctrl('x')));
    EXPECT_FALSE(runShortcut(bar(), ctrlShift('r')));
    EXPECT_EQ(itemWithShortcut(bar(), plain(' '))->title, "Play / Pause");
}

// A chord inside a disabled submenu runs nothing.
TEST(MenuShortcuts, SubmenusPassTheirState) {
    int runs = 0;
    std::vector<Menu> menus{{"Test",
                             {MenuEntry::submenu("Off",
                                                 {MenuEntry::item(
                                                     "A", [&] { ++runs; }, true, ctrl('a'))},
                                                 false),
                              MenuEntry::submenu("On", {MenuEntry::item(
                                                           "B", [&] { ++runs; }, true, ctrl('b'))})}}};
    EXPECT_TRUE(runShortcut(menus, ctrl('a')));
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(runShortcut(menus, ctrl('b')));
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace tessaron
