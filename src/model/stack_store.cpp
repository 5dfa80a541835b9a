// Saving the current stack to the settings store and reading it back.

#include "model/stack.h"

#include <algorithm>

#include "platform/core/json.h"
#include "platform/store/defaults.h"
#include "platform/store/settings_keys.h"

namespace tessaron {

Loaded<Stack> Stack::load(Defaults& defaults) {
    Loaded<Stack> result;
    std::optional<nlohmann::json> stored = defaults.find(settings::stack);
    if (!stored) return result;
    Json json(*stored);
    result.value = Stack::decodeStored(json);
    // A look beyond the bounds is kept aside like one past its size: drawn, it would stall every start.
    if (result.value && !result.value->withinBounds()) result.value.reset();
    if (!result.value) {
        result.unreadable = true;
        result.keptAt = keepUnreadable(settings::stack.name, json);
    }
    return result;
}

bool Stack::withinBounds() const {
    if (upper.size() > maxUpperLayers || layers.size() > maxCardsPerList || finish.size() > maxCardsPerList)
        return false;
    return cardCount() <= maxCards && std::all_of(upper.begin(), upper.end(), [](const MediaLayer& layer) {
               return layer.cards.size() <= maxCardsPerList;
           });
}

std::size_t Stack::cardCount() const {
    std::size_t count = layers.size() + finish.size();
    for (const MediaLayer& layer : upper) count += layer.cards.size();
    return count;
}

StoreResult Stack::save(Defaults& defaults) const {
    Json json = toJSON();
    // A text that cannot be encoded (a string that is not UTF-8) leaves the stored stack as it was.
    if (!jsonText(json, JsonStyle::compact)) return {StoreFailure::value, 0};
    return defaults.set(settings::stack, nlohmann::json(json));
}

}  // namespace tessaron
