// The rules of the main window's keys, tried in order; the first that consumes or passes the event ends
// the dispatch, a rule that does neither lets the next one try.
#include "window/key_dispatch.h"

#include <functional>
#include <optional>

#include "app/app_model.h"
#include "controllers/control_mapping.h"

namespace tessaron {

namespace {

constexpr double kNudge = 0.01;  // seconds a comma or a period moves the beat

KeyOutcome consumed(KeyAction action, std::int64_t value = 0, bool fine = false) {
    return {true, action, value, fine};
}
KeyOutcome passed(KeyAction action) { return {false, action, 0, false}; }

// One character typed: a single UTF-8 sequence.
bool oneCharacter(const std::string& text) {
    if (text.empty()) return false;
    std::size_t starts = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++starts;
    return starts == 1;
}

KeyEvent eventOf(const KeyFacts& facts) {
    return {facts.code, facts.text, facts.down, facts.repeat, facts.command};
}

// The built-in keys, by position. Every key of the table is consumed on its down, its repeats and its
// up; any other key passes.
KeyOutcome builtInKey(const KeyFacts& facts, AppModel& model) {
    using Held = AppModel::HeldKey::Kind;
    const bool fresh = facts.down && !facts.repeat;
    // F, C and B hold while the key is down; the up normally ends the hold through its entry in
    // `heldKeys`, and ends it here only when that entry has gone.
    const auto hold = [&](Held kind, KeyAction on, const std::function<void(bool)>& set) {
        if (!facts.down) {
            set(false);
            return consumed(KeyAction::holdEnded);
        }
        if (fresh) set(true);
        model.heldKeys[facts.code] = AppModel::HeldKey{kind, 0, 0};
        return consumed(fresh ? on : KeyAction::holdKept);
    };
    const auto once = [&](KeyAction action, std::int64_t value, const std::function<void()>& run) {
        if (!fresh) return consumed(KeyAction::keyTaken);
        run();
        return consumed(action, value);
    };
    // Comma and period act on every repeat too.
    const auto nudge = [&](std::int64_t hundredths) {
        if (!facts.down) return consumed(KeyAction::keyTaken);
        model.nudgeBeat(static_cast<double>(hundredths) * kNudge);
        return consumed(KeyAction::beatNudged, hundredths);
    };
    switch (facts.code) {
        case keycode::f:
            return hold(Held::freeze, KeyAction::freezeOn, [&](bool on) { model.frozen.set(on); });
        case keycode::c:
            return hold(Held::compare, KeyAction::compareOn, [&](bool on) { model.setComparing(on); });
        case keycode::b:
            return hold(Held::blackout, KeyAction::blackoutOn, [&](bool on) { model.blackout.set(on); });
        case keycode::rightBracket:
            return once(KeyAction::pictureStepped, +1, [&] { model.stepPicture(+1); });
        case keycode::leftBracket:
            return once(KeyAction::pictureStepped, -1, [&] { model.stepPicture(-1); });
        case keycode::comma:
            return nudge(-1);
        case keycode::period:
            return nudge(+1);
        case keycode::m:
            return once(KeyAction::scenePinned, 0, [&] { model.pinSceneAtPlayhead(); });
        default:
            break;
    }
    if (const int slot = sceneSlotOfKey(facts.code); slot >= 0) {
        if (facts.shift) return once(KeyAction::sceneSaved, slot, [&] { model.saveScene(slot); });
        return once(KeyAction::sceneSwitched, slot, [&] { model.switchToScene(slot); });
    }
    return passed(KeyAction::passed);
}

}  // namespace

int sceneSlotOfKey(std::uint16_t code) {
    if (code >= keycode::digit1 && code <= keycode::digit8) return code - keycode::digit1;
    return -1;
}

KeyOutcome dispatchKey(const KeyFacts& facts, AppModel& model) {
    const bool down = facts.down;
    const bool escape = down && facts.code == keycode::escape;

    // The release of a held key comes first, whatever holds the keyboard.
    if (!down && model.liveKeyUp(facts.code)) return consumed(KeyAction::releasedHold);
    if (facts.dropdownOpen) return passed(KeyAction::toDropdown);
    if (facts.menuOpen) return passed(KeyAction::toMenu);
    // An alert answers its own keys: Esc cancels it and closes nothing behind it.
    if (facts.alertShows) return passed(KeyAction::toOtherWindow);
    if (down && model.padKeyListener) {
        const auto listener = model.padKeyListener;  // it may set another one
        listener(eventOf(facts));
        return consumed(KeyAction::toKeyListener);
    }
    if (down && model.learning.get()) {
        if (facts.code == keycode::escape) {
            model.learning.set(std::nullopt);
            return consumed(KeyAction::learningCancelled);
        }
        if (!facts.command && oneCharacter(facts.text)) {
            model.learnKey(facts.text);
            return consumed(KeyAction::learned);
        }
    }

    // Esc closes what is open, the uppermost first.
    const std::optional<AppModel::ExportStage>& exportStage = model.exportStage.get();
    const bool shelfAlone = model.exportsShelfOpen.get() && !exportStage;
    if (escape && model.settingsOpen.get()) {
        if (const std::function<bool()> sheetBack = settingsEscapeHook(); sheetBack && sheetBack())
            return consumed(KeyAction::sheetBack);
        model.closeSettings();
        return consumed(KeyAction::settingsClosed);
    }
    if (escape && model.templatesOpen.get()) {
        model.templatesOpen.set(false);
        return consumed(KeyAction::templatesClosed);
    }
    if (escape && shelfAlone) {
        model.closeExportsShelf();
        return consumed(KeyAction::shelfClosed);
    }
    if (shelfAlone && !model.settingsOpen.get() && !model.templatesOpen.get() &&
        facts.code == keycode::space && !facts.command) {
        if (down && !facts.repeat && librarySpaceHook()) librarySpaceHook()();
        return consumed(KeyAction::librarySpace);
    }
    // The Welcome takes keys only while its sheet shows: one waiting behind the mini player takes none.
    const bool welcomeShows = model.welcome.get() && !model.mini.get();
    if (model.settingsOpen.get() || model.templatesOpen.get() || shelfAlone || welcomeShows)
        return passed(KeyAction::toOverlay);

    // The export setup's keys: the part earlier or later, playing it, and closing the setup.
    if (exportStage && exportStage->kind == AppModel::ExportStage::Kind::setup && down && !facts.command) {
        if (facts.code == keycode::left || facts.code == keycode::right) {
            const std::int64_t direction = facts.code == keycode::left ? -1 : +1;
            model.shiftExportPart(direction, facts.shift);
            return consumed(KeyAction::exportPartShifted, direction, facts.shift);
        }
        if (facts.code == keycode::space) {
            if (facts.repeat) return consumed(KeyAction::exportRepeatIgnored);
            model.togglePartPlay();
            return consumed(KeyAction::exportPartPlayToggled);
        }
        if (facts.code == keycode::escape) {
            model.closeExportSetup();
            return consumed(KeyAction::exportSetupClosed);
        }
    }

    // The sheet of a running or finished export: nothing behind it answers, its own keys close it.
    if (exportStage && exportStage->kind != AppModel::ExportStage::Kind::setup)
        return passed(KeyAction::toOverlay);

    if (escape && !model.selectedCards.get().empty()) {
        model.selectedCards.set({});
        return consumed(KeyAction::selectionCleared);
    }
    if (escape && model.expanded.get()) {
        model.setExpanded(false);
        return consumed(KeyAction::stageCollapsed);
    }
    if (escape && model.liveMode.get()) {
        model.setLiveMode(false);
        return consumed(KeyAction::liveModeLeft);
    }

    if (facts.otherWindow) return passed(KeyAction::toOtherWindow);
    if (facts.textInput) return passed(KeyAction::toTextField);
    if (facts.command) return passed(KeyAction::toMenus);

    // Shift skips the pads, so Shift+F freezes even where F plays a pad.
    if (!facts.shift && model.liveKeyDown(eventOf(facts))) return consumed(KeyAction::padPlayed);
    if (down && !facts.repeat && oneCharacter(facts.text) &&
        !ControlMapping::reservedKeys().contains(facts.text) && model.learnKey(facts.text))
        return consumed(KeyAction::linkPerformed);
    return builtInKey(facts, model);
}

std::function<void()>& librarySpaceHook() {
    static std::function<void()> hook;
    return hook;
}

std::function<bool()>& settingsEscapeHook() {
    static std::function<bool()> hook;
    return hook;
}

std::function<void()>& libraryFocusHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace tessaron
