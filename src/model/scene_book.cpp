/*
 * Keeps saved scenes on shelves and carries the whole book to and from JSON and the settings
 * store. The getters and setters work on the shelf that scope names at that moment, while storing
 * the current stack, checking bounds and normalising go through all shelves. load() decodes,
 * checks bounds and then normalises; decoding alone leaves slot counts, old stacks and current
 * slots as they were stored. Each decoder fills a local value through a reader and hands it out
 * only if the reader reports no failure.
 */
#include "model/scene_book.h"

#include "platform/core/json.h"
#include "platform/store/defaults.h"
#include "platform/store/settings_keys.h"

namespace tessaron {

std::optional<SavedScene> SavedScene::fromJSON(const Json& json) {
    SavedScene s;
    JsonObjectReader r(json);
    r.required("stack", s.stack);
    if (!r.ok()) return std::nullopt;
    return s;
}

Json SavedScene::toJSON() const { return Json{{"stack", stack.toJSON()}}; }

std::optional<SceneShelf> SceneShelf::fromJSON(const Json& json) {
    SceneShelf s;
    JsonObjectReader r(json);
    r.required("scenes", s.scenes).optional("current", s.current);
    if (!r.ok()) return std::nullopt;
    return s;
}

Json SceneShelf::toJSON() const {
    Json slots = Json::array();
    // Empty slots are written as null so that the filled ones keep their index, which the current
    // slot and the markers refer to.
    for (const std::optional<SavedScene>& slot : scenes) slots.push_back(slot ? slot->toJSON() : Json());
    Json j = {{"scenes", std::move(slots)}};
    if (current) j["current"] = *current;
    return j;
}

std::optional<Marker> Marker::fromJSON(const Json& json) {
    Marker m;
    JsonObjectReader r(json);
    r.required("id", m.id).required("time", m.time).required("scene", m.scene).optional("layer", m.layer);
    if (!r.ok()) return std::nullopt;
    return m;
}

Json Marker::toJSON() const {
    Json j = {{"id", jsonValue(id)}, {"time", jsonNumber(time)}, {"scene", scene}};
    if (layer) j["layer"] = *layer;
    return j;
}

SceneSlots SceneBook::scenes() const {
    auto it = shelves.find(scope);
    return it == shelves.end() ? SceneSlots(SceneShelf::slotCount) : it->second.scenes;
}

// Indexing the map makes the shelf when the key is new. The getters use find instead, so choosing
// a scope and reading it adds nothing to the saved book; the first write does.
void SceneBook::setScenes(SceneSlots slots) { shelves[scope].scenes = std::move(slots); }

std::optional<std::int64_t> SceneBook::current() const {
    auto it = shelves.find(scope);
    return it == shelves.end() ? std::nullopt : it->second.current;
}

void SceneBook::setCurrent(std::optional<std::int64_t> slot) { shelves[scope].current = slot; }

void SceneBook::storeInCurrentScenes(const Stack& stack) {
    for (auto& [key, shelf] : shelves) {
        // The index is checked against the real number of slots, as setScenes takes a list of any
        // length. The test for negatives comes before the cast below, which would turn −1 into a
        // huge index.
        if (!shelf.current || *shelf.current < 0 ||
            *shelf.current >= static_cast<std::int64_t>(shelf.scenes.size()))
            continue;
        shelf.scenes[static_cast<std::size_t>(*shelf.current)] = SavedScene{stack};
    }
}

std::optional<SceneBook> SceneBook::fromJSON(const Json& json) {
    SceneBook b;
    JsonObjectReader r(json);
    r.optional("shelves", b.shelves).optional("markers", b.markers);
    if (!r.ok()) return std::nullopt;
    // An empty "shelves" object counts as none here, so "scenes" beside it is still read.
    if (b.shelves.empty() && r.has("scenes")) {
        // The older single-shelf form: its slots exactly as stored become the "base" shelf.
        SceneShelf base;
        r.required("scenes", base.scenes).optional("current", base.current);
        // More keys have been read since the first check, so the reader is asked again.
        if (!r.ok()) return std::nullopt;
        b.shelves["base"] = std::move(base);
    }
    return b;
}

Json SceneBook::toJSON() const {
    Json shelfObjects = Json::object();
    for (const auto& [key, shelf] : shelves) shelfObjects[key] = shelf.toJSON();
    Json markerLists = Json::object();
    for (const auto& [song, list] : markers) markerLists[song] = jsonValue(list);
    return Json{{"shelves", std::move(shelfObjects)}, {"markers", std::move(markerLists)}};
}

void SceneBook::normalise() {
    for (auto& [key, shelf] : shelves) {
        // Resizing comes first because the check of the current slot below indexes up to slotCount
        // − 1. A shelf stored with ten slots loses the last two; one with three gains five empty
        // ones.
        shelf.scenes.resize(SceneShelf::slotCount);
        for (std::optional<SavedScene>& slot : shelf.scenes)
            if (slot) slot->stack.upgrade();
        const std::optional<std::int64_t>& c = shelf.current;
        // The range test guards the index to its right. With scenes only in slots 0 and 1, a
        // current slot of 5 (empty) or 9 (out of range) is cleared.
        if (c && !(*c >= 0 && *c < SceneShelf::slotCount && shelf.scenes[static_cast<std::size_t>(*c)]))
            shelf.current.reset();
    }
    scope = "base";
}

Loaded<SceneBook> SceneBook::load(Defaults& defaults) {
    Loaded<SceneBook> result;
    std::optional<nlohmann::json> stored = defaults.find(settings::scenes);
    if (!stored) return result;
    Json json(*stored);
    result.value = fromJSON(json);
    // A scene beyond a look's bounds would stall the stage when recalled: the book is kept aside whole.
    if (result.value && !result.value->withinBounds()) result.value.reset();
    if (result.value) {
        result.value->normalise();
    } else {
        result.unreadable = true;
        result.keptAt = keepUnreadable(settings::scenes.name, json);
    }
    return result;
}

// load() asks this before normalise() cuts the shelves to size, so a scene in a slot past the
// eighth counts too.
bool SceneBook::withinBounds() const {
    for (const auto& [key, shelf] : shelves)
        for (const std::optional<SavedScene>& scene : shelf.scenes)
            if (scene && !scene->stack.withinBounds()) return false;
    return true;
}

StoreResult SceneBook::save(Defaults& defaults) const {
    Json json = toJSON();
    // This encoding is a trial whose text is dropped: on failure the method returns before set, so
    // nothing stored is overwritten.
    if (!jsonText(json, JsonStyle::compact)) return {StoreFailure::value, 0};
    return defaults.set(settings::scenes, nlohmann::json(json));
}

}  // namespace tessaron
