// The shown layer: which of the stack's card lists the panel shows and edits, opening another one with
// the panel state that goes with it, stepping through them from the stage, and the shown layer's name
// flashed over the stage for a moment.
#include <algorithm>

#include "app/app_model.h"

namespace tessaron {

namespace {

constexpr double kLayerFlashSeconds = 1.6;  // how long an opened layer's name shows over the stage

}  // namespace

std::vector<LayerRef> AppModel::layerRefs() const {
    const Stack& s = stack.get();
    if (s.upper.empty() && s.finish.empty()) return {LayerRef::base()};
    std::vector<LayerRef> refs{LayerRef::base()};
    for (const MediaLayer& m : s.upper) refs.push_back(LayerRef::upper(m.id));
    refs.push_back(LayerRef::all());
    return refs;
}

void AppModel::openLayer(const LayerRef& layer) {
    TESSARON_ASSERT_MAIN();
    if (!stack.get().contains(layer) || shownLayer.get() == layer) return;
    shownLayer.set(layer);
    selectedCards.set({});
    // Commands act on the open card of the shown layer: the focus moves to the first open card there.
    if (const std::optional<Uuid> focus = expandedLayer.get()) {
        const std::vector<EffectLayer>& cards = stack.get().cards(layer);
        auto holds = [&](const Uuid& id) {
            return std::any_of(cards.begin(), cards.end(), [&](const EffectLayer& c) { return c.id == id; });
        };
        if (!holds(*focus)) {
            std::optional<Uuid> next;
            for (const EffectLayer& c : cards) {
                if (expandedLayers.get().count(c.id)) {
                    next = c.id;
                    break;
                }
            }
            expandedLayer.set(next);
        }
    }
    flashShownLayer();
}

void AppModel::stepShownLayer(std::int64_t step) {
    TESSARON_ASSERT_MAIN();
    const std::vector<LayerRef> refs = layerRefs();
    const auto n = static_cast<std::int64_t>(refs.size());
    if (n < 2) return;
    const auto position = static_cast<std::int64_t>(shownLayer.get().firstIndex(refs).value_or(0));
    openLayer(refs[static_cast<std::size_t>(((position + step) % n + n) % n)]);
}

void AppModel::flashShownLayer() {
    TESSARON_ASSERT_MAIN();
    flashLayer(layerName(shownLayer.get()));
    // Only the newest flash clears the name: an older one's clear is cancelled here.
    if (layerFlashTask) MainQueue::shared().cancel(*layerFlashTask);
    layerFlashTask = MainQueue::shared().postAfter(kLayerFlashSeconds, [model = weak()] {
        if (AppModel* m = model.lock()) m->flashLayer(std::nullopt);
    });
}

void AppModel::flashLayer(std::optional<std::string> text) {
    TESSARON_ASSERT_MAIN();
    layerFlash.set(std::move(text));
}

}  // namespace tessaron
