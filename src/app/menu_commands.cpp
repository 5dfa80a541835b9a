// The menu bar's structure, the key chords' texts, the shortcut search, and the Tessaron, File and Edit
// menus. Every action reads the state it depends on when it runs, not when the menu was built: a key
// pressed twice before the next frame acts on the state the first press left.
#include "app/menu_commands.h"

#include <utility>

#include "app/app_model.h"
#include "app/updater.h"
#include "app/version.h"

namespace tessaron {

// ---------------------------------------------------------------------------------------------------
// Entries and chords

MenuEntry MenuEntry::item(std::string title, std::function<void()> action, bool enabled,
                          std::optional<KeyChord> shortcut) {
    MenuEntry entry;
    entry.title = std::move(title);
    entry.action = std::move(action);
    entry.enabled = enabled;
    entry.shortcut = shortcut;
    return entry;
}

// Sets `checked` even when `on` is false, so a switched-off toggle holds false while a plain item
// holds nothing.
MenuEntry MenuEntry::toggle(std::string title, bool on, std::function<void()> action) {
    MenuEntry entry = item(std::move(title), std::move(action));
    entry.checked = on;
    return entry;
}

MenuEntry MenuEntry::effectItem(EffectKind kind, std::function<void()> action) {
    // The free function title() needs its namespace here, because inside MenuEntry the field
    // `title` hides it.
    MenuEntry entry = item(std::string(tessaron::title(kind)), std::move(action));
    entry.effect = kind;
    return entry;
}

MenuEntry MenuEntry::divider() {
    MenuEntry entry;
    entry.kind = Kind::divider;
    return entry;
}

MenuEntry MenuEntry::section(std::string title) {
    MenuEntry entry;
    entry.kind = Kind::section;
    entry.title = std::move(title);
    return entry;
}

MenuEntry MenuEntry::submenu(std::string title, std::vector<MenuEntry> entries, bool enabled) {
    MenuEntry entry;
    entry.kind = Kind::submenu;
    entry.title = std::move(title);
    entry.entries = std::move(entries);
    entry.enabled = enabled;
    return entry;
}

std::string KeyChord::text() const {
    std::string out;
    if (ctrl) out += "Ctrl+";
    if (alt) out += "Alt+";
    if (shift) out += "Shift+";
    switch (key) {
        case left:
            return out + "Left";
        case right:
            return out + "Right";
        case up:
            return out + "Up";
        case down:
            return out + "Down";
        case U' ':
            return out + "Space";
        default:
            break;
    }
    // Function keys count from f1, so f1 + 10 gives 10 + 1 and shows as "F11". A value past the
    // twelfth falls through to the numeric form at the end.
    if (key >= f1 && key < f1 + 12) return out + "F" + std::to_string(key - f1 + 1);
    // Keys are kept in lower case and raised only for display: 'n' is 110, less 97 plus 65 is 78,
    // 'N'. The chord itself is unchanged, so comparisons still use the lower-case key.
    if (key >= U'a' && key <= U'z') return out + static_cast<char>(key - U'a' + U'A');
    if (key < 0x80) return out + static_cast<char>(key);
    // Keys past ASCII do not take part in the menus' chords; their code stands in.
    return out + "U+" + std::to_string(static_cast<std::uint32_t>(key));
}

// ---------------------------------------------------------------------------------------------------
// The bar and its shortcuts

std::vector<Menu> menuBar(const MenuContext& context) {
    std::vector<Menu> bar;
    // The braced list builds the menus from left to right, which sets the bar's order. Its
    // elements are const, so the loop takes each one by value and then moves that copy into the
    // bar.
    for (Menu menu : {tessaronMenu(context), fileMenu(context), editMenu(context), viewMenu(context),
                      playbackMenu(context), scenesMenu(context), effectsMenu(context)}) {
        if (!menu.entries.empty()) bar.push_back(std::move(menu));
    }
    return bar;
}

namespace {

// The item with the chord, and whether it can be chosen: it and every submenu above it enabled.
const MenuEntry* findIn(const std::vector<MenuEntry>& entries, const KeyChord& chord, bool& enabled) {
    // Depth first, in the order shown: the first item with the chord ends the search even when it
    // is disabled, so a second item with the same chord further on is not reached.
    for (const MenuEntry& entry : entries) {
        // An item without a shortcut holds an empty optional, which equals no chord, so it cannot
        // match.
        if (entry.kind == MenuEntry::Kind::item && entry.shortcut == chord) {
            enabled = entry.enabled;
            return &entry;
        }
        if (entry.kind == MenuEntry::Kind::submenu) {
            if (const MenuEntry* found = findIn(entry.entries, chord, enabled)) {
                // The flag starts as the item's own state and is narrowed by each submenu as the
                // recursion returns. An enabled item inside a disabled submenu comes out as false.
                enabled = enabled && entry.enabled;
                return found;
            }
        }
    }
    return nullptr;
}

// Writes `enabled` only when an item is found; on null it keeps the caller's value. The pointer
// leads into `menus`, so it holds only while those vectors live unchanged.
const MenuEntry* find(const std::vector<Menu>& menus, const KeyChord& chord, bool& enabled) {
    for (const Menu& menu : menus) {
        if (const MenuEntry* found = findIn(menu.entries, chord, enabled)) return found;
    }
    return nullptr;
}

}  // namespace

const MenuEntry* itemWithShortcut(const std::vector<Menu>& menus, const KeyChord& chord) {
    bool enabled = false;
    return find(menus, chord, enabled);
}

bool runShortcut(const std::vector<Menu>& menus, const KeyChord& chord) {
    bool enabled = false;
    const MenuEntry* item = find(menus, chord, enabled);
    if (!item) return false;
    // A disabled item does nothing here yet still answers true below, so its key is claimed. The
    // test of `action` matters because calling an empty std::function throws.
    if (enabled && item->action) {
        // A copy: the action may change what the menus were built from.
        const std::function<void()> action = item->action;
        action();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Tessaron

void whatsNewOnRequest(AppModel& model, const std::function<std::optional<WhatsNew>()>& currentNotes,
                       const std::function<std::vector<WhatsNew>()>& builtInNotes) {
    // Either source may be an empty function and is then skipped. The built-in table is asked only
    // when the running version has no notes, and an empty table leaves `notes` empty.
    std::optional<WhatsNew> notes = currentNotes ? currentNotes() : std::nullopt;
    if (!notes && builtInNotes) {
        const std::vector<WhatsNew> table = builtInNotes();
        if (!table.empty()) notes = table.front();
    }
    model.whatsNew.set(std::move(notes));
}

std::optional<RestartKey> restartToUpdate(const AppModel& model, const Updater& updater) {
    const std::optional<Updater::Ready>& ready = updater.ready.get();
    // A waiting update without an install action counts as none, so tessaronMenu() offers the
    // check for updates instead of a restart.
    if (!ready || !ready->install) return std::nullopt;
    // A recording, an export stage, an export job or a queue with entries is each enough to hold
    // the restart back. The key is then still returned, only disabled, so its title stays in the
    // menu.
    const bool busy = model.recording.get() || model.exportStage.get().has_value() ||
                      model.exportJob.get() != nullptr || !model.exportQueue.get().empty();
    return RestartKey{"Restart to Update to " + ready->version, !busy};
}

Menu tessaronMenu(const MenuContext& context) {
    AppModel& model = context.model;
    Updater& updater = context.updater;
    Menu menu{"Tessaron", {}};
    std::vector<MenuEntry>& e = menu.entries;
    // The context's functions are copied into the entries, while the actions capture the model and
    // the updater by reference: both must outlive the menus.
    e.push_back(MenuEntry::item("About Tessaron", context.showAbout));
    if (const std::optional<RestartKey> restart = restartToUpdate(model, updater)) {
        e.push_back(MenuEntry::item(
            restart->title, [&updater] { updater.installUpdate(); }, restart->enabled));
    } else {
        e.push_back(MenuEntry::item(
            "Check for Updates\u2026", [&updater] { updater.checkForUpdates(); }, updater.canCheck.get()));
    }
    // Both note sources are captured by copy, because `context` is only a reference and may be
    // gone when the action runs.
    e.push_back(MenuEntry::item("What's New in Tessaron",
                                [&model, current = context.currentNotes, builtIn = context.builtInNotes] {
                                    whatsNewOnRequest(model, current, builtIn);
                                }));
    e.push_back(MenuEntry::item("Welcome to Tessaron", [&model] {
        // The mini player is left first, so the welcome is set with mini mode already switched
        // off.
        if (model.mini.get()) model.setMini(false);
        model.welcome.set(true);
    }));
    e.push_back(MenuEntry::divider());
    e.push_back(MenuEntry::item(
        "Settings\u2026", [&model] { model.openSettings(); }, !model.exportStage.get().has_value(),
        ctrl(',')));
    e.push_back(MenuEntry::divider());
    e.push_back(MenuEntry::item("Quit Tessaron", context.quit, true, ctrl('q')));
    return menu;
}

// ---------------------------------------------------------------------------------------------------
// File

Menu fileMenu(const MenuContext& context) {
    AppModel& model = context.model;
    const bool mini = model.mini.get();
    const bool recording = model.recording.get();
    const bool hasPictures = !model.pictures.get().empty();
    const std::int64_t index = model.index.get();
    // `index` may be negative or past the end, and either means no song. With three songs, 0 to 2
    // pass and -1 or 3 do not.
    const bool songLoaded = index >= 0 && index < static_cast<std::int64_t>(model.playlist.get().size());

    Menu menu{"File", {}};
    std::vector<MenuEntry>& e = menu.entries;
    e.push_back(MenuEntry::item(
        "New from Template\u2026", [&model] { model.openTemplates(); }, true, ctrlShift('n')));
    e.push_back(
        MenuEntry::item("Save as Template\u2026", [&model] { model.services().saveAsTemplate(model); }));
    e.push_back(MenuEntry::divider());
    e.push_back(MenuEntry::item(
        "Add Songs\u2026", [&model] { model.pickSongs(); }, true, ctrl('o')));
    e.push_back(MenuEntry::item(
        "Add Images or Videos\u2026", [&model] { model.services().pickPictures(model); }, true,
        ctrlShift('o')));
    // The bracketed key is part of the title only. The item holds no chord, so runShortcut() does
    // not find it by that key.
    e.push_back(MenuEntry::item(
        "Next Picture  (])", [&model] { model.stepPicture(1); }, hasPictures));
    e.push_back(MenuEntry::item(
        "Previous Picture  ([)", [&model] { model.stepPicture(-1); }, hasPictures));
    e.push_back(MenuEntry::divider());
    e.push_back(MenuEntry::item(
        recording ? "Stop Recording" : "Record Video",
        [&model] {
            if (model.recording.get()) {
                model.services().stopRecording(model);
            } else {
                model.services().toggleRecording(model);
            }
        },
        true, ctrl('r')));
    e.push_back(MenuEntry::item(
        "Export Video\u2026", [&model] { model.services().openExport(model); },
        songLoaded && !recording && !model.listening.get() && !mini, ctrlShift('e')));
    e.push_back(MenuEntry::item(
        "Library\u2026", [&model] { model.services().toggleExportsShelf(model); },
        !model.exportStage.get().has_value() && !mini, ctrlAlt('e')));
    // The desktop's own close item: closing the main window ends the run.
    e.push_back(MenuEntry::divider());
    e.push_back(MenuEntry::item("Close", context.closeWindow, true, ctrl('w')));
    return menu;
}

// ---------------------------------------------------------------------------------------------------
// Edit

Menu editMenu(const MenuContext& context) {
    AppModel& model = context.model;
    const std::vector<AppModel::Snapshot>& undos = model.undoSteps.get();
    const std::vector<AppModel::Snapshot>& redos = model.redoSteps.get();
    Menu menu{"Edit", {}};
    // The last step in the list names the entry: a label of "Move Card" gives "Undo Move Card".
    // The test for empty must come first, as back() on an empty vector is undefined.
    menu.entries.push_back(MenuEntry::item(
        undos.empty() ? "Undo" : "Undo " + undos.back().label, [&model] { model.undo(); }, !undos.empty(),
        ctrl('z')));
    menu.entries.push_back(MenuEntry::item(
        redos.empty() ? "Redo" : "Redo " + redos.back().label, [&model] { model.redo(); }, !redos.empty(),
        ctrlShift('z')));
    return menu;
}

}  // namespace tessaron
