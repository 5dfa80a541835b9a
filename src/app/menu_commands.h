// The menu bar's commands, without any UI: the menus as lists of entries (items, dividers, section
// headers, submenus), each item with its title, its key chord, whether it can be chosen, its check mark
// and its action. The bar is a pure function of the model and the updater, built anew whenever it is
// drawn or a key is pressed, so titles and enabled states always show the present state. The window's
// views draw it (window/menu_bar_view.h) and run its key chords (window/menu_keys.h).
//
// Menus, in bar order: Tessaron, File, Edit, View, Playback, Scenes, Effects. Each menu is made by its
// own function; a menu with no entries is left out of the bar.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_ports.h"
#include "model/effect_kind.h"
#include "stage/stage_shape.h"

namespace tessaron {

class AppModel;
class Updater;

// A key with its modifiers, as a menu item's shortcut. `key` is a character in lower case ('z', ',',
// '3', ' ') or one of the named keys below.
struct KeyChord {
    enum Named : char32_t {
        left = 0x110000,  // past the last Unicode character
        right,
        up,
        down,
        f1,  // f1 + n − 1 is Fn, up to F12
    };
    char32_t key = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;

    // The chord as the menus show it: modifiers in the order Ctrl, Alt, Shift, then the key's name
    // ("Ctrl+Shift+N", "Ctrl+Alt+E", "Alt+Shift+L", "Ctrl+Right", "Space", "Ctrl+,", "F11").
    std::string text() const;
    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

// Shorthands for the tables: ctrl('z'), ctrlShift('n'), ctrlAlt('e'), plain(' ').
constexpr KeyChord plain(char32_t key) { return {key, false, false, false}; }
constexpr KeyChord ctrl(char32_t key) { return {key, true, false, false}; }
constexpr KeyChord ctrlShift(char32_t key) { return {key, true, true, false}; }
constexpr KeyChord ctrlAlt(char32_t key) { return {key, true, false, true}; }
constexpr KeyChord altShift(char32_t key) { return {key, false, true, true}; }

// One entry of a menu.
struct MenuEntry {
    enum class Kind { item, divider, section, submenu };
    Kind kind = Kind::item;
    std::string title;                 // item, section header and submenu
    std::optional<KeyChord> shortcut;  // item
    bool enabled = true;               // item and submenu: greyed and not chosen, also not by its key
    std::optional<bool> checked;       // item: a toggle shows its check mark while true
    std::function<void()> action;      // item: runs on the main thread when chosen
    std::optional<EffectKind> effect;  // item: shown as the kind's label, its glyph before the title
    std::vector<MenuEntry> entries;    // submenu

    static MenuEntry item(std::string title, std::function<void()> action, bool enabled = true,
                          std::optional<KeyChord> shortcut = std::nullopt);
    static MenuEntry toggle(std::string title, bool on, std::function<void()> action);
    // An item labelled with an effect kind: its title, and its glyph where the menus can draw it.
    static MenuEntry effectItem(EffectKind kind, std::function<void()> action);
    static MenuEntry divider();
    static MenuEntry section(std::string title);
    static MenuEntry submenu(std::string title, std::vector<MenuEntry> entries, bool enabled = true);
};

// One row of a `pickerEntry`: a value and its title.
template <typename Value>
struct MenuChoice {
    Value value;
    const char* title;
};

// A submenu with one toggle per value, checked at the value in force; choosing a row hands its value to
// `choose`.
template <typename Value, typename Choose>
MenuEntry pickerEntry(std::string title, const std::vector<MenuChoice<Value>>& rows, Value present,
                      Choose choose, bool enabled = true) {
    std::vector<MenuEntry> entries;
    for (const MenuChoice<Value>& row : rows)
        entries.push_back(MenuEntry::toggle(row.title, row.value == present,
                                            [choose, value = row.value] { choose(value); }));
    return MenuEntry::submenu(std::move(title), std::move(entries), enabled);
}

// The stage's shapes as the menus list them.
inline const std::vector<MenuChoice<StageShape>>& stageShapeChoices() {
    static const std::vector<MenuChoice<StageShape>> choices{
        {StageShape::window, "Window"}, {StageShape::wide, "16:9"}, {StageShape::classic, "4:3"},
        {StageShape::square, "1:1"},    {StageShape::post, "4:5"},  {StageShape::tall, "9:16"}};
    return choices;
}

struct Menu {
    std::string title;
    std::vector<MenuEntry> entries;
};

// What the commands act on besides the model: the updater and the application's own actions.
struct MenuContext {
    AppModel& model;
    Updater& updater;
    // Shows the About window (name and version). Default: nothing.
    std::function<void()> showAbout = [] {};
    // Asks to quit through the quit check; the window closes when it agrees. Default: nothing.
    std::function<void()> quit = [] {};
    // Closes the main window, which ends the run through the same quit check. Default: nothing.
    std::function<void()> closeWindow = [] {};
    // The running version's release notes, and the built-in table of notes (newest first). Both are
    // empty until release notes are written.
    std::function<std::optional<WhatsNew>()> currentNotes = [] { return std::optional<WhatsNew>(); };
    std::function<std::vector<WhatsNew>()> builtInNotes = [] { return std::vector<WhatsNew>(); };
    // Whether this computer's sound can be listened to (always on Linux).
    bool canListen = true;
};

// "What's New": shows the running version's release notes, else the newest built-in ones, else none
// (which takes the notes away). The menu, the settings and Discover share it. Main thread.
void whatsNewOnRequest(AppModel& model, const std::function<std::optional<WhatsNew>()>& currentNotes,
                       const std::function<std::vector<WhatsNew>()>& builtInNotes);

// The key that restarts into the waiting update, as every such key shows it: its title, and whether it
// takes a click. None unless the waiting update carries an install action (a feed's carries none); not
// while a video is made or waits to be made, as installing restarts Tessaron.
struct RestartKey {
    std::string title;
    bool enabled = true;
};
std::optional<RestartKey> restartToUpdate(const AppModel& model, const Updater& updater);

// The whole bar, menus in bar order, empty menus left out. Main thread.
std::vector<Menu> menuBar(const MenuContext& context);

// Each menu on its own. Main thread.
Menu tessaronMenu(const MenuContext& context);
Menu fileMenu(const MenuContext& context);
Menu editMenu(const MenuContext& context);
Menu viewMenu(const MenuContext& context);
Menu playbackMenu(const MenuContext& context);
Menu scenesMenu(const MenuContext& context);
Menu effectsMenu(const MenuContext& context);

// The item whose shortcut is `chord`, searched through submenus, enabled or not; null when none has it.
const MenuEntry* itemWithShortcut(const std::vector<Menu>& menus, const KeyChord& chord);

// Runs the item whose shortcut is `chord` when it is enabled. Answers whether an item has that chord
// (enabled or not): its key is then the menus', not the window's. Main thread.
bool runShortcut(const std::vector<Menu>& menus, const KeyChord& chord);

}  // namespace tessaron
