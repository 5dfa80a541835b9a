// The card edit and its setters: every change of one effect card's settings, from the card's own rows,
// the stage's handles, learned links, presets, resets and shuffles, goes through editCard, so that each
// one records the same kind of step, folds the same way and saves the same way. Also the card's solo.
#include <algorithm>
#include <utility>

#include "app/app_model.h"

namespace tessaron {

namespace {

// A caller's name "Reset" on a card whose kind is titled "Grain" reads "Reset (Grain)"; with no
// name the label is "Change Grain".
std::string cardLabel(const std::optional<std::string>& name, EffectKind kind) {
    const std::string title(tessaron::title(kind));
    return name ? *name + " (" + title + ")" : "Change " + title;
}

}  // namespace

// Finds the list that holds the card, lets `change` work on a copy, and goes on to the step and
// the write only if the copy differs. An id the stack doesn't hold returns quietly. Setters
// therefore need no lookup, comparison or undo handling of their own, and a `change` that does
// nothing is a valid way to refuse a value.
void AppModel::editCard(const Uuid& id, std::optional<std::string> name, const CardChange& change) {
    TESSARON_ASSERT_MAIN();
    const std::optional<LayerRef> ref = stack.get().ref(id);
    if (!ref) return;
    // A copy of the whole list, so the stack still holds the old settings when pushUndo runs
    // below; writing into the stack directly would lose that order.
    std::vector<EffectLayer> cards = stack.get().cards(*ref);
    auto card = std::find_if(cards.begin(), cards.end(), [&](const EffectLayer& c) { return c.id == id; });
    if (card == cards.end()) return;
    EffectLayer edited = *card;
    change(edited);
    // Setting a value to what it already is leaves no step, no mark and no save behind.
    if (edited == *card) return;
    // The key names the card but not the setting, so edits of different fields of one card share a
    // key. The title comes from the edited copy, so a replaced card is labelled by its new kind.
    pushUndo(cardLabel(name, edited.kind), "layer " + id.text());
    flashSavingInto();
    *card = std::move(edited);
    // The list is moved into the stack here, so neither `cards` nor the `card` iterator may be
    // used after this line.
    stack.modify([&](Stack& s) { s.setCards(std::move(cards), *ref); });
    stackDidChange();
}

// Overwrites every field, the id and group included. Pass a card carrying the same id, since the
// open, picked and soloed cards are all remembered by id.
void AppModel::replaceCard(const Uuid& id, const EffectLayer& card, std::optional<std::string> name) {
    editCard(id, std::move(name), [&](EffectLayer& c) { c = card; });
}

void AppModel::setCardValue(const Uuid& id, std::int64_t at, double value, std::optional<std::string> name) {
    editCard(id, std::move(name), [&](EffectLayer& c) {
        // Checked while still signed, because a negative index cast to size_t would become huge.
        // With three values, 0 to 2 are stored; -1 or 3 leaves the copy unchanged, so no step is
        // recorded.
        if (at >= 0 && at < static_cast<std::int64_t>(c.values.size())) {
            c.values[static_cast<std::size_t>(at)] = value;
        }
    });
}

void AppModel::setCardEnabled(const Uuid& id, bool on, std::optional<std::string> name) {
    editCard(id, std::move(name), [&](EffectLayer& c) { c.enabled = on; });
}

void AppModel::toggleCard(const Uuid& id, std::optional<std::string> name) {
    // Flips the value found in the fresh copy, not one the caller read earlier, so two quick
    // toggles cancel out.
    editCard(id, std::move(name), [](EffectLayer& c) { c.enabled = !c.enabled; });
}

void AppModel::setPrintColour(const Uuid& id, PrintColour value, std::optional<std::string> name) {
    editCard(id, std::move(name), [&](EffectLayer& c) { c.printColour = value; });
}

void AppModel::setMade(const Uuid& id, Made value, std::optional<std::string> name) {
    editCard(id, std::move(name), [&](EffectLayer& c) { c.made = value; });
}

// Stores the number as given; no range is enforced here, so callers must pass a usable one.
void AppModel::setMix(const Uuid& id, double value, std::optional<std::string> name) {
    editCard(id, std::move(name), [&](EffectLayer& c) { c.mix = value; });
}

void AppModel::resetMix(const Uuid& id, std::optional<std::string> name) { setMix(id, 1.0, std::move(name)); }

void AppModel::toggleMixReacts(const Uuid& id, std::optional<std::string> name) {
    editCard(id, std::move(name), [](EffectLayer& c) { c.mixReacts = !c.mixReacts; });
}

void AppModel::setMixReach(const Uuid& id, double value, std::optional<std::string> name) {
    editCard(id, std::move(name), [&](EffectLayer& c) { c.mixReach = value; });
}

void AppModel::setBlend(const Uuid& id, std::int64_t number, std::optional<std::string> name) {
    // An unknown number isn't ignored: it selects normal, which changes a card that had another
    // mode.
    const BlendMode mode = blendModeFromNumber(number).value_or(BlendMode::normal);
    editCard(id, std::move(name), [&](EffectLayer& c) { c.blend = mode; });
}

void AppModel::toggleBlendSteps(const Uuid& id, std::optional<std::string> name) {
    editCard(id, std::move(name), [](EffectLayer& c) { c.blendSteps = !c.blendSteps; });
}

void AppModel::setRegion(const Uuid& id, Region value, std::optional<std::string> name) {
    editCard(id, std::move(name), [&](EffectLayer& c) { c.region = value; });
}

void AppModel::setSpread(const Uuid& id, double value, std::optional<std::string> name) {
    editCard(id, std::move(name), [&](EffectLayer& c) { c.spread = value; });
}

void AppModel::resetSpread(const Uuid& id, std::optional<std::string> name) {
    setSpread(id, 0.5, std::move(name));
}

void AppModel::toggleSpreadReacts(const Uuid& id, std::optional<std::string> name) {
    editCard(id, std::move(name), [](EffectLayer& c) { c.spreadReacts = !c.spreadReacts; });
}

void AppModel::setSpreadReach(const Uuid& id, double value, std::optional<std::string> name) {
    editCard(id, std::move(name), [&](EffectLayer& c) { c.spreadReach = value; });
}

void AppModel::setPulse(const Uuid& id, Pulse value, std::optional<std::string> name) {
    editCard(id, std::move(name), [&](EffectLayer& c) { c.pulse = value; });
}

void AppModel::setFeel(const Uuid& id, Feel value, std::optional<std::string> name) {
    editCard(id, std::move(name), [&](EffectLayer& c) { c.feel = value; });
}

void AppModel::setStep(const Uuid& id, StepRate value, std::optional<std::string> name) {
    editCard(id, std::move(name), [&](EffectLayer& c) { c.step = value; });
}

void AppModel::setSpeed(const Uuid& id, double value, std::optional<std::string> name) {
    editCard(id, std::move(name), [&](EffectLayer& c) { c.speed = value; });
}

void AppModel::resetSpeed(const Uuid& id, std::optional<std::string> name) {
    // Goes through setSpeed, so resetting a card already at 0.5 records nothing.
    setSpeed(id, 0.5, std::move(name));
}

void AppModel::toggleSpeedReacts(const Uuid& id, std::optional<std::string> name) {
    editCard(id, std::move(name), [](EffectLayer& c) { c.speedReacts = !c.speedReacts; });
}

void AppModel::setRhythm(const Uuid& id, Rhythm value, std::optional<std::string> name) {
    editCard(id, std::move(name), [&](EffectLayer& c) { c.rhythm = value; });
}

// A start past one half makes the card wait; it can then be fully grown no earlier than the wait allows.
void AppModel::setStart(const Uuid& id, double value, std::optional<std::string> name) {
    editCard(id, std::move(name), [&](EffectLayer& c) {
        c.start = value;
        // Only ever raises grownBy: moving the start back again leaves it where it was pushed.
        // Both fields change in one edit, so one undo restores the pair.
        c.grownBy = std::max(c.grownBy, EffectLayer::waitFraction(value));
    });
}

// The counterpart of setStart: here the new grownBy wins and the start gives way, so the value set
// last is the one kept.
void AppModel::setGrownBy(const Uuid& id, double value, std::optional<std::string> name) {
    editCard(id, std::move(name), [&](EffectLayer& c) {
        c.grownBy = value;
        // Pulls the start back when its wait would outlast the new value. A grownBy of 0.45 gives
        // 0.45 / 1.8 + 0.5 = 0.75, and 0 gives 0.5, the point where waiting ends.
        if (value < EffectLayer::waitFraction(c.start)) c.start = value / 1.8 + 0.5;
    });
}

void AppModel::setAmount(const Uuid& id, double value, std::optional<std::string> name) {
    editCard(id, std::move(name), [&](EffectLayer& c) { c.amount = value; });
}

void AppModel::setPoint(const Uuid& id, double x, double y, std::optional<std::string> name) {
    // Both coordinates belong to one edit; setting them separately would write the stack twice and
    // show a point halfway between.
    editCard(id, std::move(name), [&](EffectLayer& c) {
        c.pointX = x;
        c.pointY = y;
    });
}

void AppModel::setInkColour(const Uuid& id, Colour colour, std::optional<std::string> name) {
    editCard(id, std::move(name), [&](EffectLayer& c) { c.inkColour = colour; });
}

void AppModel::setInk2Colour(const Uuid& id, Colour colour, std::optional<std::string> name) {
    editCard(id, std::move(name), [&](EffectLayer& c) { c.ink2Colour = colour; });
}

void AppModel::setPaperColour(const Uuid& id, Colour colour, std::optional<std::string> name) {
    editCard(id, std::move(name), [&](EffectLayer& c) { c.paperColour = colour; });
}

// Solo lives outside the stack, so it makes no undo step and no save. It holds one id at most:
// soloing a second card replaces the first, and repeating the same card clears it. The id isn't
// checked against the stack; removeCard clears it when its card goes.
void AppModel::toggleSolo(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    if (soloLayer.get() == id) {
        soloLayer.set(std::nullopt);
    } else {
        soloLayer.set(id);
    }
}

}  // namespace tessaron
