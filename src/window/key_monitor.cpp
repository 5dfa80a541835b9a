// The key monitor over SDL's events.
#include "window/key_monitor.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "app/app_model.h"
#include "kit/dropdown.h"
#include "platform/core/modal_alert.h"
#include "platform/window/window_host.h"
#include "window/menu_bar_view.h"

namespace tessaron {

KeyMonitor::KeyMonitor(AppModel& model) : m_model(model) {}

KeyMonitor::~KeyMonitor() { remove(); }

void KeyMonitor::install(WindowHost& host) {
    // A second filter would overwrite `m_filter`, and the first one could then no longer be
    // removed by its number.
    if (m_host) return;
    m_host = &host;
    // 0 stands for no known window; `handle` then takes the focus events of any window and
    // `factsOf` treats every window as the main one.
    m_window = host.window() ? SDL_GetWindowID(host.window()) : 0;
    // The filter captures `this`, so it must leave the host before the monitor dies; the
    // destructor sees to that through `remove`.
    m_filter = host.addEventFilter([this](const SDL_Event& event) { return handle(event); }, true);
}

void KeyMonitor::remove() {
    if (!m_host) return;
    m_host->removeEventFilter(m_filter);
    // Clearing the host makes a second `remove` harmless and lets `install` run again.
    m_host = nullptr;
    m_filter = 0;
}

bool KeyMonitor::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return dispatchKey(factsOf(event.key, m_window), m_model).consumed;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST &&
                (m_window == 0 || event.window.windowID == m_window))
                focusLost();
            // The hook is empty unless the library has set it, and calling an empty
            // `std::function` throws, so it is tested first.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED &&
                (m_window == 0 || event.window.windowID == m_window) && libraryFocusHook())
                libraryFocusHook()();
            return false;
        default:
            return false;
    }
}

void KeyMonitor::focusLost() {
    m_model.releaseHolds();
    // SDL sends the key ups of the keys down as the focus goes, but a key up it has not sent (or one
    // that a rule before the release did not reach) would leave a pad pressed with its job running.
    std::vector<std::uint16_t> held;
    // The codes are copied out first, because `liveKeyUp` may change `heldKeys` while a loop over
    // it is running.
    for (const auto& [code, key] : m_model.heldKeys) held.push_back(code);
    for (const std::uint16_t code : held) m_model.liveKeyUp(code);
}

// Escape, Return, Tab and Backspace have unmasked keycodes below 0x20, and Delete has 0x7F; the
// range test keeps them from counting as typed characters.
std::string KeyMonitor::characterOf(std::int32_t keycode) {
    // Keys that type a character have that character's code point as their keycode; the others (the
    // keypad's among them) carry SDL's scancode mask.
    if ((keycode & SDLK_SCANCODE_MASK) != 0 || keycode < 0x20 || keycode == 0x7F || keycode > 0x10FFFF)
        return {};
    char32_t c = static_cast<char32_t>(keycode);
    // Only A to Z are lowered; a capital outside ASCII stays as it is.
    if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Two bytes of UTF-8: é (U+00E9) gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes: € (U+20AC) becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string KeyMonitor::keypadCharacterOf(std::int32_t keycode, bool numLock) {
    switch (keycode) {
        case SDLK_KP_DIVIDE:
            return "/";
        case SDLK_KP_MULTIPLY:
            return "*";
        case SDLK_KP_MINUS:
            return "-";
        case SDLK_KP_PLUS:
            return "+";
        case SDLK_KP_EQUALS:
            return "=";
        default:
            break;
    }
    // With Num Lock off the digit and point keys move the cursor instead of typing.
    if (!numLock) return {};
    if (keycode == SDLK_KP_0) return "0";
    // SDL numbers keypad 1 to 9 in a row with 0 after them, hence the separate test above; keypad
    // 5 gives '1' + 4 = '5'.
    if (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_9)
        return std::string(1, static_cast<char>('1' + keycode - SDLK_KP_1));
    if (keycode == SDLK_KP_PERIOD) return ".";
    return {};
}

KeyFacts KeyMonitor::factsOf(const SDL_KeyboardEvent& key, std::uint32_t mainWindow) {
    KeyFacts facts;
    facts.down = key.type == SDL_KEYDOWN;
    facts.repeat = key.repeat != 0;
    facts.code = static_cast<std::uint16_t>(key.keysym.scancode);
    facts.shift = (key.keysym.mod & KMOD_SHIFT) != 0;
    facts.command = (key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0;
    facts.text = characterOf(key.keysym.sym);
    // Keypad keycodes carry the scancode mask, so `characterOf` leaves them empty and they are
    // resolved here.
    if (facts.text.empty()) facts.text = keypadCharacterOf(key.keysym.sym, (key.keysym.mod & KMOD_NUM) != 0);
    facts.dropdownOpen = Dropdown::shared().isOpen();
    facts.menuOpen = MenuBarView::popupOpen();
    const bool modal = ImGui::GetCurrentContext() && ImGui::GetTopMostPopupModal() != nullptr;
    facts.alertShows = modal || ModalAlert::app().current() != nullptr;
    // An alert sets both facts, but `dispatchKey` tests them at different places: `alertShows`
    // before the Esc chain, `otherWindow` after it. So Esc from another window can still close
    // what is open here.
    facts.otherWindow = (mainWindow != 0 && key.windowID != mainWindow) || facts.alertShows;
    facts.textInput = ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput;
    return facts;
}

}  // namespace tessaron
