// The menus' key chords from SDL's key-down events.
#include "window/menu_keys.h"

#include "window/menu_bar_view.h"

#include <utility>

#include "platform/window/window_host.h"

namespace tessaron {

MenuKeys::MenuKeys(Menus menus, Held keyboardHeld)
    : m_menus(std::move(menus)), m_held(std::move(keyboardHeld)) {}

MenuKeys::~MenuKeys() {
    if (m_host) m_host->removeEventFilter(m_filter);
}

void MenuKeys::start(WindowHost& host) {
    if (m_host) return;
    m_host = &host;
    m_filter = host.addEventFilter([this](const SDL_Event& event) { return handle(event); });
}

bool MenuKeys::handle(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN || event.key.repeat) return false;
    const std::optional<KeyChord> chord = chordOf(event.key.keysym);
    // An open menu (or a context menu or picker) takes the keys, as a text field or an alert does.
    if (!chord || MenuBarView::popupOpen() || (m_held && m_held())) return false;
    return runShortcut(m_menus(), *chord);
}

std::optional<KeyChord> MenuKeys::chordOf(const SDL_Keysym& key) {
    if (key.mod & KMOD_GUI) return std::nullopt;
    KeyChord chord;
    chord.ctrl = (key.mod & KMOD_CTRL) != 0;
    chord.shift = (key.mod & KMOD_SHIFT) != 0;
    chord.alt = (key.mod & KMOD_ALT) != 0;
    const SDL_Keycode sym = key.sym;
    if (sym >= SDLK_F1 && sym <= SDLK_F12) {
        chord.key = KeyChord::f1 + static_cast<char32_t>(sym - SDLK_F1);
    } else if (sym == SDLK_LEFT) {
        chord.key = KeyChord::left;
    } else if (sym == SDLK_RIGHT) {
        chord.key = KeyChord::right;
    } else if (sym == SDLK_UP) {
        chord.key = KeyChord::up;
    } else if (sym == SDLK_DOWN) {
        chord.key = KeyChord::down;
    } else if (sym >= SDLK_SPACE && sym < 0x7F) {
        // SDL names printable keys by their unshifted character: Shift+3 is '3' with Shift.
        chord.key = static_cast<char32_t>(sym);
        if (chord.key >= U'A' && chord.key <= U'Z') chord.key += U'a' - U'A';
    } else if (sym >= 0x80 && !(sym & SDLK_SCANCODE_MASK) && key.scancode >= SDL_SCANCODE_A &&
               key.scancode <= SDL_SCANCODE_0) {
        // A layout that types no Latin letter there (Cyrillic, Greek, …): the chord goes by the key's
        // place, as the desktop's own shortcuts do, so Ctrl+Z undoes where Z is on a US keyboard.
        if (key.scancode <= SDL_SCANCODE_Z)
            chord.key = U'a' + static_cast<char32_t>(key.scancode - SDL_SCANCODE_A);
        else
            chord.key = key.scancode == SDL_SCANCODE_0
                            ? U'0'
                            : U'1' + static_cast<char32_t>(key.scancode - SDL_SCANCODE_1);
    } else {
        return std::nullopt;
    }
    return chord;
}

}  // namespace tessaron
