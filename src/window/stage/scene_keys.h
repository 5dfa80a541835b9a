// `SceneKeys`: the row of eight scene keys under the stage (and over the expanded stage). It shows the
// shelf of the layer shown, titles the row with that layer when the stack has layers to choose from,
// and hands each key its state and its four actions. While a switch waits for its beat, the armed key
// fills as the beat comes near (the row asks the model's frame each frame then). Main thread, inside a
// kit frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "window/stage/scene_key.h"

namespace tessaron {

class AppModel;
struct Stack;
struct LayerRef;

struct SceneKeys {
    static constexpr int kKeys = 8;
    static constexpr float kSpacing = 4;  // points between keys

    // One key's state, as the row hands it over.
    struct Key {
        int number = 1;
        bool saved = false;
        bool current = false;
        double fill = 0;
        bool flashing = false;
        bool missing = false;
        friend bool operator==(const Key&, const Key&) = default;
    };

    // The keys for the model's current shelf, with `beat` the beat position now (read only while a
    // switch is armed). `missing` asks the file system about each saved picture scene (eight at most).
    static std::array<Key, kKeys> keys(const AppModel& model, double beat);
    // An armed switch's progress at `beat`: 0…1 across `from`…`until` (a span of at least 0.001 beat).
    static double armedFill(double from, double until, double beat);
    // 1 for the base layers (and the mix); a media layer's place in the stack plus 2; 2 for an id no
    // longer in the stack.
    static int layerNumber(const Stack& stack, const LayerRef& shown);
    // The title: none without media layers or mix cards; "Mix scenes"; "Layer n scenes".
    static std::optional<std::string> title(const Stack& stack, const LayerRef& shown);
    // The row's accessibility label: the title, or "Scenes".
    static std::string accessibilityLabel(const Stack& stack, const LayerRef& shown);

    // The four actions of slot `slot` (0-based). `pick` ends a preview of the slot before switching;
    // `rest(false)` ends only a preview of this slot; `clear` empties the slot only while the book's
    // scope is still `scope` (the shelf the key stood for when its dissolve began).
    static void pick(AppModel& model, int slot);
    static void rest(AppModel& model, int slot, bool resting);
    static void clear(AppModel& model, int slot, const std::string& scope);

    // Draws the row at the cursor: the title, then the keys.
    static void show(AppModel& model);
    // The row's width in points for the model's state.
    static float width(const AppModel& model);
};

}  // namespace tessaron
