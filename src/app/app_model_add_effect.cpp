// Adding a new effect card to the list the panel shows, as the Effects menu does: one undoable step that
// leaves the new card open and in focus at the end of the list.
#include <string>
#include <utility>
#include <vector>

#include "app/app_model.h"

namespace tessaron {

void AppModel::addEffect(EffectKind kind) {
    TESSARON_ASSERT_MAIN();
    const LayerRef layer = shownLayer.get();
    if (!stack.get().contains(layer) || !roomForCard(layer)) return;
    pushUndo("Add " + std::string(title(kind)));
    flashSavingInto();
    const EffectLayer card(kind);
    std::vector<EffectLayer> cards = stack.get().cards(layer);
    cards.push_back(card);
    stack.modify([&](Stack& s) { s.setCards(std::move(cards), layer); });
    openNewCard(card);
    stackDidChange();
}

}  // namespace tessaron
