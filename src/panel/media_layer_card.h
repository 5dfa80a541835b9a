// The first card of a picture or video layer in the side panel. Folded, it is one header line: the
// layer's picture as a key that takes the layer in and out of the mix, "Layer " and its number, the open
// arrow and the layer's title, which gives way to ↓, ↑ and × while the pointer is over the header.
// Opened (together with the source card and every other layer card), it shows the rows of what the layer
// shows: Kind (Ground, Aura, Picture), an aura's Hue and Scale, a picture's Media and Fit with, for a
// video, its clip controls, the space rows, and a note on a video Tessaron exported itself. Blend, mix
// and learned links are the mix card's. Every change is an undoable edit of the layer through the model.
// Main thread, inside an ImGui frame.
#pragma once

#include <cstdint>
#include <string>

#include "model/clip_settings.h"
#include "model/media_layer.h"

namespace tessaron {

class AppModel;

struct MediaLayerCard {
    static constexpr float kHeader = 42;   // points
    static constexpr float kKey = 28;      // points: the key's frame
    static constexpr float kGap = 14;      // points: the clear square after the key
    static constexpr float kSpacing = 8;   // points between the header's pieces
    static constexpr float kButtons = 14;  // points between ↓, ↑ and ×
    static constexpr float kLeading = 32;  // points the rows stand in
    static constexpr float kBottom = 16;   // points under them
    static constexpr float kRowSpacing = 4;
    static constexpr const char* kExportNote =
        "An Tessaron export: its effects are recorded into the video, so it shows them with these off.";

    AppModel* model = nullptr;
    MediaLayer layer = {};
    std::int64_t number = 2;  // the layer's place in the stack's media layers plus 2

    // "180°" for 0.5: the whole degrees of a turn.
    static std::string hueText(double hue);
    // "40%" for 0.4: the whole percent.
    static std::string scaleText(double scale);
    // The pace named by the layer's raw name; own for a name it does not know.
    static VideoPace pace(const std::string& name);
    static std::string keyHelp(bool on);
    static std::string headerHelp(bool open);

    // Draws the card at the cursor across the width available. `id` names its state.
    void show(const char* id) const;
    // Whether the card `id` (in the current ID scope) found its file to be Tessaron's own export. For
    // tests.
    static bool isExport(const char* id);
};

}  // namespace tessaron
