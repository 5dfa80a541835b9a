// The menu bar's commands on a started model: the hooks of operations that live elsewhere, counted in
// `calls`; the updater and the release notes the application menu reads; and lookups of items by title.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/menu_commands.h"
#include "app/updater.h"
#include "sources/song_fakes.h"
#include "testkit/recording_window_control.h"

namespace tessaron {

class MenuCommandsTest : public SongModelTest {
protected:
    ~MenuCommandsTest() override { model.reset(); }  // before the window control it uses

    AppServices menuServices() {
        AppServices s = songServices();
        s.windows = &windows;
        // The hooks the menus call, counted; recording and listening turn the model's flags as theirs would.
        s.toggleRecording = [this](AppModel& m) {
            calls.push_back("toggleRecording");
            m.recording.set(true);
        };
        s.stopRecording = [this](AppModel& m) {
            calls.push_back("stopRecording");
            m.recording.set(false);
        };
        s.startListening = [this](AppModel&) { calls.push_back("startListening"); };
        s.setListenOn = [this](AppModel&, bool on) {
            calls.push_back(on ? "setListenOn true" : "setListenOn false");
        };
        s.openExport = [this](AppModel&) { calls.push_back("openExport"); };
        s.toggleExportsShelf = [this](AppModel&) { calls.push_back("toggleExportsShelf"); };
        s.saveAsTemplate = [this](AppModel&) { calls.push_back("saveAsTemplate"); };
        s.pickPictures = [this](AppModel&) { calls.push_back("pickPictures"); };
        s.setLiveMode = [this](AppModel&, bool on) {
            calls.push_back(on ? "setLiveMode true" : "setLiveMode false");
        };
        return s;
    }
    AppModel& startMenus() {
        windows.shownDisplays = {{"eDP-1#0", "eDP-1", 0, 0, 1920, 1200}};
        AppModel& m = start(menuServices());
        m.hasStageDevice = true;
        return m;
    }
    MenuContext context() {
        MenuContext c{*model, updater};
        c.showAbout = [this] { calls.push_back("about"); };
        c.quit = [this] { calls.push_back("quit"); };
        c.closeWindow = [this] { calls.push_back("close"); };
        c.currentNotes = [this] { return currentNotes; };
        c.builtInNotes = [this] { return builtInNotes; };
        return c;
    }
    std::vector<Menu> bar() { return menuBar(context()); }
    // The menu titled `title`; an empty one when the bar has none.
    Menu menu(const std::string& title) {
        for (Menu& m : bar())
            if (m.title == title) return m;
        ADD_FAILURE() << "no menu " << title;
        return {};
    }
    // The item or submenu titled `title` anywhere in the bar, submenus searched too; fails the test when
    // there is none.
    MenuEntry item(const std::string& title) {
        for (const Menu& m : bar())
            if (std::optional<MenuEntry> found = within(m.entries, title)) return *found;
        ADD_FAILURE() << "no item " << title;
        return MenuEntry::item(
            "", [] {}, false);
    }
    static std::optional<MenuEntry> within(const std::vector<MenuEntry>& entries, const std::string& title) {
        for (const MenuEntry& entry : entries) {
            if (entry.kind != MenuEntry::Kind::divider && entry.title == title) return entry;
            if (entry.kind == MenuEntry::Kind::submenu)
                if (std::optional<MenuEntry> found = within(entry.entries, title)) return found;
        }
        return std::nullopt;
    }
    // Chooses the enabled item titled `title` (in a submenu: `submenu`), as a click would.
    void choose(const std::string& title, const std::string& submenu = "") {
        const MenuEntry entry = submenu.empty() ? item(title) : *within(item(submenu).entries, title);
        ASSERT_TRUE(entry.enabled) << title;
        entry.action();
    }
    void loadSong() {
        model->playlist.set({touch("song.wav")});
        model->index.set(0);
    }

    testkit::RecordingWindowControl windows;
    Updater updater;
    std::vector<std::string> calls;
    std::optional<WhatsNew> currentNotes;
    std::vector<WhatsNew> builtInNotes;
};

}  // namespace tessaron
