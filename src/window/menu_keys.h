// The menus' key chords: each key-down the window polls is matched against the bar of the moment (built
// anew for every key, so a second press acts on what the first left) and runs the enabled item it
// belongs to. It is a filter of the window host, so it sees every press once and in order, even one
// shorter than a frame, after the filters registered in front of it (the main window's own keys) and
// before ImGui. Nothing is matched while the keyboard is held elsewhere (a text field typed in, an
// alert open). Key repeats run nothing. Main thread.
#pragma once

#include <SDL.h>

#include <functional>
#include <optional>
#include <vector>

#include "app/menu_commands.h"

namespace tessaron {

class WindowHost;

class MenuKeys {
public:
    using Menus = std::function<std::vector<Menu>()>;
    using Held = std::function<bool()>;

    // `menus` builds the bar; `keyboardHeld` answers whether keys belong to a text field or an alert.
    MenuKeys(Menus menus, Held keyboardHeld);
    ~MenuKeys();
    MenuKeys(const MenuKeys&) = delete;
    MenuKeys& operator=(const MenuKeys&) = delete;

    // Installs the filter on `host` (once), removed again when this goes.
    void start(WindowHost& host);

    // What the filter does with one event: runs the chord's item when it is enabled. True (the event
    // is the menus') when an item has the chord, enabled or not; false for any other event, and for every
    // event while a menu or other popup is open (MenuBarView::popupOpen) or the keyboard is held.
    bool handle(const SDL_Event& event);

    // The chord of a key-down; none for keys the menus never use and for the Super key held.
    static std::optional<KeyChord> chordOf(const SDL_Keysym& key);

private:
    Menus m_menus;
    Held m_held;
    WindowHost* m_host = nullptr;
    int m_filter = 0;
};

}  // namespace tessaron
