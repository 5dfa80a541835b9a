// The main window's key monitor: the first event filter of the window host, so that every key down and
// key up reaches the key dispatch (window/key_dispatch.h) before the menus' chords, ImGui and any text
// field, and is consumed there or passed on unchanged. It also lets go of the stage's holds when the
// main window loses the keyboard focus: freeze, blackout, bypass and compare go off, and every key still
// held (a pad played from the keyboard among them) is let go as its key up would, since no key up comes
// for a key released while another window has the focus. When the focus comes back it tells the library,
// while it shows, to look for its files again. Main thread.
#pragma once

#include <cstdint>

#include "window/key_dispatch.h"

union SDL_Event;
struct SDL_KeyboardEvent;

namespace tessaron {

class AppModel;
class WindowHost;

class KeyMonitor {
public:
    explicit KeyMonitor(AppModel& model);
    // Removes the filter when it is installed.
    ~KeyMonitor();
    KeyMonitor(const KeyMonitor&) = delete;
    KeyMonitor& operator=(const KeyMonitor&) = delete;

    // Puts the filter in front of the host's others; a second call does nothing.
    void install(WindowHost& host);
    void remove();
    bool installed() const { return m_host != nullptr; }

    // What the filter does with one event: keys go through the dispatch (true: consumed); the main
    // window's focus loss lets go of the holds, its return calls the library's focus hook, and both pass
    // on.
    bool handle(const SDL_Event& event);
    // The main window went to the background.
    void focusLost();

    // The facts of an SDL key event. `mainWindow` is the main window's id (0: any window counts as
    // it); the dropdown, the modal popups and the text fields are read from the kit and ImGui.
    static KeyFacts factsOf(const SDL_KeyboardEvent& key, std::uint32_t mainWindow);
    // The key's character as the layout types it without modifiers, in lower case; empty when it types
    // none (keypad and function keys, keys SDL names by position).
    static std::string characterOf(std::int32_t keycode);
    // The character a keypad key types: its digit or point with Num Lock on, its sign either way; empty
    // for any other key.
    static std::string keypadCharacterOf(std::int32_t keycode, bool numLock);

private:
    AppModel& m_model;
    WindowHost* m_host = nullptr;
    int m_filter = 0;
    std::uint32_t m_window = 0;
};

}  // namespace tessaron
