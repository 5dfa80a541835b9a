// The main window's keyboard: what one key event does, as a function of the event's facts and the
// model. The keys are tried in a fixed order: the release of held keys, an open dropdown, a settings
// view waiting for a key, the learning of a key link, the Esc chain that closes what is open, the export
// setup's keys, other windows, text fields and menu chords, Live mode's pad keys, the learned key links
// and last the built-in performance keys (freeze, compare, blackout, pictures, beat nudges, the pin and
// the scene slots). Each event is either consumed after the model's operations are called, or passed on
// unchanged to the menus, ImGui and the focused field. No SDL and no ImGui here: the key monitor
// (window/key_monitor.h) reads the facts from the platform. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tessaron {

class AppModel;

// Key positions, as SDL scancodes (the physical key, whatever the layout).
namespace keycode {
inline constexpr std::uint16_t b = 5, c = 6, f = 9, m = 16;
inline constexpr std::uint16_t digit1 = 30, digit8 = 37, digit9 = 38, digit0 = 39;
inline constexpr std::uint16_t escape = 41, space = 44;
inline constexpr std::uint16_t leftBracket = 47, rightBracket = 48;  // [ and ]
inline constexpr std::uint16_t comma = 54, period = 55;
inline constexpr std::uint16_t right = 79, left = 80;
}  // namespace keycode

// Everything the dispatch reads of one key event.
struct KeyFacts {
    bool down = true;        // key down; false for the key's release
    bool repeat = false;     // an automatic repeat of a held key
    std::uint16_t code = 0;  // the key's scancode
    bool shift = false;
    bool command = false;  // Ctrl, Alt or Super held (Shift alone is none)
    // The key's character on the layout in use, in lower case and without Shift (Shift+1 reads "1");
    // empty for keys that type nothing.
    std::string text;
    bool dropdownOpen = false;  // a dropdown list is open: it takes the keys
    bool menuOpen = false;      // a menu or other popup is open over the window (no sheet): it takes them
    bool otherWindow = false;   // a modal popup is open, or the event belongs to another window
    bool alertShows = false;    // an alert or other modal popup is open: its keys are its alone
    bool textInput = false;     // a text field is being typed in
};

// What the dispatch did with the event, naming the model's operation it called.
enum class KeyAction {
    passed,                 // nothing matched: the event goes on
    releasedHold,           // liveKeyUp: the key up let go of what its key down held
    toDropdown,             // passed on to the open dropdown
    toMenu,                 // passed on to the open menu (Esc closes it)
    toKeyListener,          // given to the settings view that waits for a key
    learningCancelled,      // Esc while learning
    learned,                // learnKey while learning
    settingsClosed,         // Esc
    sheetBack,              // Esc: the card sheet's back key (name kept, closed)
    templatesClosed,        // Esc
    shelfClosed,            // Esc: closeExportsShelf
    librarySpace,           // Space while the library shows: its hook (plays or pauses its tape)
    toOverlay,              // passed on to the settings, templates, shelf, welcome or export sheet
    exportPartShifted,      // ← or →: shiftExportPart by `value`, `fine` with Shift
    exportPartPlayToggled,  // Space: togglePartPlay
    exportRepeatIgnored,    // a repeated Space: consumed, nothing done
    exportSetupClosed,      // Esc: closeExportSetup
    selectionCleared,       // Esc
    stageCollapsed,         // Esc: setExpanded(false)
    liveModeLeft,           // Esc: setLiveMode(false)
    toOtherWindow,          // passed on to a modal popup or another window
    toTextField,            // passed on to the field typed in
    toMenus,                // a chord with Ctrl, Alt or Super: passed on to the menus
    padPlayed,              // liveKeyDown took it
    linkPerformed,          // learnKey ran a learned key link
    // The built-in keys.
    freezeOn,        // F down
    compareOn,       // C down
    blackoutOn,      // B down
    holdKept,        // a repeat of F, C or B: its entry recorded again
    holdEnded,       // the up of F, C or B with no entry left: the hold turned off
    pictureStepped,  // [ or ]: stepPicture by `value`
    beatNudged,      // comma or period: nudgeBeat by `value` hundredths of a second
    scenePinned,     // M: pinSceneAtPlayhead
    sceneSaved,      // Shift + 1…8: saveScene(`value`)
    sceneSwitched,   // 1…8: switchToScene(`value`)
    keyTaken,        // a built-in key's repeat or up that does nothing more
};

struct KeyOutcome {
    bool consumed = false;
    KeyAction action = KeyAction::passed;
    std::int64_t value = 0;  // the step, slot or direction the operation was given
    bool fine = false;       // the export part's finer step
    friend bool operator==(const KeyOutcome&, const KeyOutcome&) = default;
};

// Runs the event through the rules in order, calling the model's operations of the first rule that
// takes it, and answers whether the event was consumed. Main thread.
KeyOutcome dispatchKey(const KeyFacts& facts, AppModel& model);

// What Space does while the library shows alone, set by the library view while it is drawn: never the
// menus' Play / Pause, which would start the song paused behind it. Main thread.
std::function<void()>& librarySpaceHook();
// What Esc does first while the settings show, set by the card sharing sheet while it is drawn: true when
// it took the key (the sheet's back key ran), false to let the settings close. Main thread.
std::function<bool()>& settingsEscapeHook();
// What the main window's regaining the keyboard focus tells the library while it shows (its files may
// have moved meanwhile), set by the library view while it is drawn. Main thread.
std::function<void()>& libraryFocusHook();

// The scene slot (0…7) of a top-row digit key 1…8; −1 for any other key (the keypad, 9 and 0).
int sceneSlotOfKey(std::uint16_t code);

}  // namespace tessaron
