// Effect presets on cards: the presets a kind offers, adding one as a new card, laying one over a card,
// keeping a card as one of the user's presets and deleting one, and shuffling a card's settings.
// Adding, applying and shuffling edit the look (undoable); the user's preset list is not part of the
// look and is stored whole after each change.
#include <algorithm>
#include <random>
#include <utility>

#include "app/app_model.h"
#include "platform/core/modal_alert.h"
#include "platform/store/defaults.h"

namespace tessaron {

namespace {

// Seeded once per thread from the system's random source, so two shuffles never repeat each other.
std::mt19937_64& shuffleEngine() {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return engine;
}

}  // namespace

std::vector<EffectPreset> AppModel::presets(EffectKind kind) const {
    std::vector<EffectPreset> list = EffectPreset::builtIn(kind);
    for (const EffectPreset& p : myPresets.get())
        if (p.kind == kind) list.push_back(p);
    return list;
}

void AppModel::addPreset(const EffectPreset& preset) {
    TESSARON_ASSERT_MAIN();
    const LayerRef layer = shownLayer.get();
    if (!stack.get().contains(layer) || !roomForCard(layer)) return;
    pushUndo("Add " + preset.name);
    flashSavingInto();
    const EffectLayer card = preset.cardFor(nullptr);
    std::vector<EffectLayer> cards = stack.get().cards(layer);
    cards.push_back(card);
    stack.modify([&](Stack& s) { s.setCards(std::move(cards), layer); });
    openNewCard(card);
    stackDidChange();
}

void AppModel::applyPreset(const EffectPreset& preset, const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    const std::optional<EffectLayer> card = stack.get().card(id);
    if (!card || card->kind != preset.kind) return;
    editCard(id, preset.name, [&](EffectLayer& c) { c = preset.cardFor(&c); });
}

void AppModel::savePreset(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    const std::optional<EffectLayer> card = stack.get().card(id);
    if (!card) return;
    const std::string title(tessaron::title(card->kind));
    ModalAlert::Request request;
    request.message = "Save as Preset";
    request.informative = "This " + title + "'s settings and how the music moves it, to start from again.";
    request.field = ModalAlert::TextField{
        .placeholder = "", .text = "My " + title, .focus = true, .width = 260, .height = 24};
    request.buttons = {"Save", "Cancel"};
    // The answer comes on a later frame: the card is looked up again then, as it may have changed or gone.
    m_services.alert->show(std::move(request), [model = weak(), id](ModalAlert::Answer answer) {
        AppModel* m = model.lock();
        if (m && answer.first()) m->keepPreset(id, answer.text);
    });
}

void AppModel::keepPreset(const Uuid& id, std::string_view typed) {
    TESSARON_ASSERT_MAIN();
    const std::optional<EffectLayer> card = stack.get().card(id);
    if (!card) return;
    const std::string title(tessaron::title(card->kind));
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    const auto first = std::find_if_not(typed.begin(), typed.end(), blank);
    const auto last = std::find_if_not(typed.rbegin(), typed.rend(), blank).base();
    std::string name = first < last ? std::string(first, last) : "My " + title;

    EffectPreset preset{Uuid::random().text(), name, card->kind, *card, true};
    preset.card.enabled = true;
    // A group belongs to the look the card came from; a preset starts a card of its own wherever it goes.
    preset.card.group.reset();
    myPresets.modify([&](std::vector<EffectPreset>& list) { list.push_back(std::move(preset)); });
    EffectPreset::saveMine(myPresets.get(), m_defaults);
    showMessage("Saved " + name + ". It's under " + title + " in + Add effect.");
}

void AppModel::deletePreset(const EffectPreset& preset) {
    TESSARON_ASSERT_MAIN();
    if (!preset.mine) return;
    std::vector<EffectPreset> list = myPresets.get();
    std::erase_if(list, [&](const EffectPreset& p) { return p.id == preset.id; });
    myPresets.set(std::move(list));
    EffectPreset::saveMine(myPresets.get(), m_defaults);
}

double AppModel::shuffledValue(const ParamScale& scale) {
    if (!scale.isOptions()) return std::uniform_real_distribution<double>(0.1, 0.9)(shuffleEngine());
    const auto n = static_cast<std::int64_t>(scale.choices.size());
    const std::int64_t r =
        std::uniform_int_distribution<std::int64_t>(0, std::max<std::int64_t>(n, 1) - 1)(shuffleEngine());
    return n > 1 ? static_cast<double>(r) / static_cast<double>(n - 1) : 0.0;
}

void AppModel::shuffleCard(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    editCard(id, std::string("Shuffle"), [](EffectLayer& c) {
        const std::vector<ParamSpec>& specs = params(c.kind);
        const std::size_t count = std::min(specs.size(), c.values.size());
        for (std::size_t i = 0; i < count; ++i) c.values[i] = shuffledValue(specs[i].scale);
    });
}

}  // namespace tessaron
