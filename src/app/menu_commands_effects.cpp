// The Effects menu: adding a card of any kind to the list the panel shows, and the card commands. The
// commands act on the command card (the shown list's card under the pointer, else the card in focus),
// looked up again when the action runs.
#include <string>
#include <utility>
#include <vector>

#include "app/app_model.h"
#include "app/menu_commands.h"

namespace tessaron {

namespace {

// One titled section per family, in family order, each with its kinds in kind order. The 3D family and
// its one kind have no place here.
MenuEntry addEffect(AppModel& model) {
    std::vector<MenuEntry> entries;
    for (EffectFamily group : allEffectFamilies()) {
        if (title(group) == title(EffectFamily::depth)) continue;
        entries.push_back(MenuEntry::section(std::string(title(group))));
        for (EffectKind kind : allEffectKinds()) {
            if (kind == EffectKind::flower || title(family(kind)) != title(group)) continue;
            entries.push_back(MenuEntry::effectItem(kind, [&model, kind] { model.addEffect(kind); }));
        }
    }
    return MenuEntry::submenu("Add Effect", std::move(entries));
}

}  // namespace

Menu effectsMenu(const MenuContext& context) {
    AppModel& model = context.model;
    const bool commandCard = model.commandCard().has_value();
    const AppModel::CardCount count = model.layerCards(model.shownLayer.get());
    const bool moves = model.expandedLayer.get().has_value();
    Menu menu{"Effects", {}};
    std::vector<MenuEntry>& e = menu.entries;
    e.push_back(addEffect(model));
    e.push_back(MenuEntry::divider());
    e.push_back(MenuEntry::item(
        "Duplicate Effect",
        [&model] {
            if (const std::optional<EffectLayer> card = model.commandCard()) model.duplicateCard(card->id);
        },
        commandCard, ctrl('d')));
    e.push_back(MenuEntry::item(
        "Copy Effect",
        [&model] {
            if (const std::optional<EffectLayer> card = model.commandCard()) model.copyEffect(card->id);
        },
        commandCard, ctrlAlt('c')));
    e.push_back(MenuEntry::item(
        "Paste Effect", [&model] { model.pasteCard(); }, model.copiedEffect.get().has_value(), ctrlAlt('v')));
    e.push_back(MenuEntry::item(
        "Reset Effect",
        [&model] {
            if (const std::optional<EffectLayer> card = model.expandedCard()) model.resetCard(card->id);
        },
        model.expandedCard().has_value()));
    e.push_back(MenuEntry::item(
        "Turn All Effects On", [&model] { model.setAllEffects(true, model.shownLayer.get()); },
        count.on < count.all));
    e.push_back(MenuEntry::item(
        "Turn All Effects Off", [&model] { model.setAllEffects(false, model.shownLayer.get()); },
        count.on > 0));
    e.push_back(MenuEntry::divider());
    e.push_back(MenuEntry::item(
        "Move Effect Up", [&model] { model.moveExpandedCard(-1); }, moves, ctrl(KeyChord::up)));
    e.push_back(MenuEntry::item(
        "Move Effect Down", [&model] { model.moveExpandedCard(1); }, moves, ctrl(KeyChord::down)));
    return menu;
}

}  // namespace tessaron
