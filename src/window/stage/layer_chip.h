// Two chips about the layer being edited. `LayerChip` says which layer the stage shows ("1 of 3", "2 of
// 3", "Mix of 3") and steps through the layers and the mix with two arrows; the stage shows the layer
// being edited on its own, and every layer on Mix. `LayerMediaChip` names the picture or video of the
// media layer being edited and offers to change it. Main thread, inside a kit frame.
#pragma once

#include <cstdint>
#include <string>

namespace tessaron {

class AppModel;
struct MediaLayer;

struct LayerChip {
    static constexpr const char* kHelp =
        "The stage shows the layer you're editing on its own, and every layer on Mix";

    // "k of n" for a media layer (k its place in the stack from 2; 2 for one the stack lacks), "1 of n"
    // for the base layer, "Mix of n" for the mix.
    static std::string positionText(const AppModel& model, std::int64_t n);
    // The number of layers without the mix.
    static std::int64_t count(const AppModel& model);
    static float width(const AppModel& model);
    // Draws the chip at the cursor; its fade lives under `id`.
    static void show(AppModel& model, const char* id = "layer chip");
};

struct LayerMediaChip {
    static constexpr float kTitleWidth = 220;  // points at most for the file's name
    static constexpr const char* kHelp = "Use another video or image for this layer";

    // The layer's title as shown: cut in its middle to fit kTitleWidth in the 13-point font.
    static std::string shownTitle(const MediaLayer& layer);
    static float width(const MediaLayer& layer);
    // Draws the chip for `layer` (a copy of the media layer being edited) at the cursor.
    static void show(AppModel& model, const MediaLayer& layer, const char* id = "layer media chip");
    // The action of "Change": asks for one picture or video ("Use") and, when one comes, points the layer
    // at it as one step "Change Layer Media".
    static void changeMedia(AppModel& model, const MediaLayer& layer);
};

}  // namespace tessaron
