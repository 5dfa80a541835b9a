// The Playback and Scenes menus. Scene items have no chords of their own: their titles name the keys
// with which the main window runs the same operations.
#include <string>

#include "app/app_model.h"
#include "app/menu_commands.h"

namespace tessaron {

// Titles, check marks and enabled states are read from the model once, while the menu is built;
// the listening, loop, freeze and blackout actions read their state again when they run. The
// actions hold the model by reference, so it must outlive the menu.
Menu playbackMenu(const MenuContext& context) {
    AppModel& model = context.model;
    const bool hasTempo = model.currentBPM().has_value();
    Menu menu{"Playback", {}};
    std::vector<MenuEntry>& e = menu.entries;
    e.push_back(MenuEntry::item(
        "Play / Pause", [&model] { model.playPause(); }, true, plain(' ')));
    e.push_back(MenuEntry::item(
        "Next Song", [&model] { model.skipSong(1); }, true, ctrl(KeyChord::right)));
    e.push_back(MenuEntry::item(
        "Previous Song", [&model] { model.skipSong(-1); }, true, ctrl(KeyChord::left)));
    e.push_back(MenuEntry::divider());
    e.push_back(MenuEntry::item(
        model.listening.get() ? "Stop Listening" : "Listen",
        [&model] {
            if (model.listening.get()) {
                model.services().setListenOn(model, false);
            } else {
                model.services().startListening(model);
            }
        },
        context.canListen, ctrlShift('l')));
    e.push_back(MenuEntry::divider());
    e.push_back(MenuEntry::item(
        "Loop Song",
        [&model] {
            // The old value is kept because `loop` is already flipped when the reset is decided.
            const bool was = model.loop.get();
            model.loop.set(!was);
            // Switching the loop off gives back the whole song; switching it on keeps the region.
            if (was) model.resetLoop();
        },
        true, ctrl('l')));
    e.push_back(MenuEntry::divider());
    // Both nudges rest without a tempo. Their keys stand in the titles only, so runShortcut() does
    // not match them.
    e.push_back(MenuEntry::item(
        "Nudge Beat Earlier  (,)", [&model] { model.nudgeBeat(-0.01); }, hasTempo));
    e.push_back(MenuEntry::item(
        "Nudge Beat Later  (.)", [&model] { model.nudgeBeat(0.01); }, hasTempo));
    e.push_back(MenuEntry::divider());
    e.push_back(MenuEntry::toggle("Freeze Picture (hold F)", model.frozen.get(),
                                  [&model] { model.frozen.set(!model.frozen.get()); }));
    e.push_back(MenuEntry::toggle("Blackout (hold B)", model.blackout.get(),
                                  [&model] { model.blackout.set(!model.blackout.get()); }));
    return menu;
}

// Lists the slots of the shelf in the book's present scope twice, first to switch, then to save.
// Slots count from 0 in the calls and from 1 in the titles: slot 0 shows as "Scene 1  (1)".
Menu scenesMenu(const MenuContext& context) {
    AppModel& model = context.model;
    const SceneBook& book = model.book.get();
    const auto shelf = book.shelves.find(book.scope);
    // Eight empty slots stand in for a shelf not made yet; slots past a short shelf's end show empty.
    const SceneSlots slots =
        shelf != book.shelves.end() ? shelf->second.scenes : SceneSlots(SceneShelf::slotCount);
    Menu menu{"Scenes", {}};
    std::vector<MenuEntry>& e = menu.entries;
    for (std::int64_t slot = 0; slot < SceneShelf::slotCount; ++slot) {
        const std::string n = std::to_string(slot + 1);
        // The bounds test must come before the index: with three slots in the list, 3 and up count
        // as empty without being read.
        const bool filled =
            slot < static_cast<std::int64_t>(slots.size()) && slots[static_cast<std::size_t>(slot)];
        e.push_back(MenuEntry::item(
            "Scene " + n + "  (" + n + ")", [&model, slot] { model.switchToScene(slot); }, filled));
    }
    e.push_back(MenuEntry::divider());
    for (std::int64_t slot = 0; slot < SceneShelf::slotCount; ++slot) {
        const std::string n = std::to_string(slot + 1);
        // The chord is built only for its text and is not given to the item. Slot 2 makes U'1' +
        // 2, '3', shown as "Shift+3"; the sum gives a digit only up to slot 8.
        const std::string key = KeyChord{static_cast<char32_t>(U'1' + slot), false, true, false}.text();
        e.push_back(MenuEntry::item("Save as Scene " + n + "  (" + key + ")",
                                    [&model, slot] { model.saveScene(slot); }));
    }
    e.push_back(MenuEntry::divider());
    // The shelf is tested against end() before `second` is read, as find() may have found none.
    const bool pinnable = model.player->isPlaying() && shelf != book.shelves.end() && shelf->second.current;
    e.push_back(MenuEntry::item(
        "Pin Scene at Playhead  (M)", [&model] { model.pinSceneAtPlayhead(); }, pinnable));
    return menu;
}

}  // namespace tessaron
