// The tab each effect card has open, remembered across launches for the cards still in the stack, and
// whether a grown card comes before a card in its list (which offers the card the region "grown").
// Neither is an edit of the look: no undo step and no save of the stack.
#include <algorithm>
#include <unordered_set>

#include "app/app_model.h"
#include "platform/core/json.h"
#include "platform/store/defaults.h"

namespace tessaron {

void AppModel::setCardTab(CardTab tab, const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    cardTabs.modify([&](std::map<Uuid, CardTab>& tabs) { tabs[id] = tab; });
    // The memory keeps every tab for the run; the stored table only those of cards still in the stack.
    std::unordered_set<Uuid> ids;
    stack.get().forEachCard([&](const EffectLayer& card) { ids.insert(card.id); });
    nlohmann::json stored = nlohmann::json::object();
    for (const auto& [card, open] : cardTabs.get()) {
        if (ids.count(card)) stored[card.text()] = std::string(enumName(open));
    }
    m_defaults.set(settings::cardTabs, stored);
}

bool AppModel::hasGrownBefore(const Uuid& id) const {
    const Stack& s = stack.get();
    const std::optional<LayerRef> ref = s.ref(id);
    if (!ref) return false;
    for (const EffectLayer& card : s.cards(*ref)) {
        if (card.id == id) return false;
        if (family(card.kind) == EffectFamily::grown) return true;
    }
    return false;
}

}  // namespace tessaron
