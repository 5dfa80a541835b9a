// The segmented row at the top of the side panel that chooses what the panel edits and the stage shows:
// the base layer (1), each picture or video layer (2, 3, …) on its own, or the mix of them all. A raised
// pill slides under the chosen segment inside a sunk well. A layer's segment shows a small picture of its
// source, its number and title, five dots for its mix and how many of its cards are on; the mix's shows
// how many media layers are on. It keeps nothing but the pill's slide; a click on another segment opens
// that layer through the model. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app_model.h"
#include "model/layer_ref.h"
#include "model/stack.h"

namespace tessaron {

// Five dots for a layer's mix: dot k is lit while the layer is on and mix × 5, rounded half away from
// zero, is above k.
struct MixDots {
    static constexpr float kDot = 3;         // points
    static constexpr float kSpacing = 2.5f;  // points
    static constexpr float kWidth = 5 * kDot + 4 * kSpacing;

    double mix = 1;
    bool on = true;

    int lit() const;
    // "Mix 50 percent".
    std::string accessibilityLabel() const;
    // Draws the dots at the cursor, centred on `middle`.
    void show(float middle) const;
};

// The small picture of a layer's source: a picture or video file's thumbnail, filling the frame with
// its aspect kept; any other source, or a file with no thumbnail (yet, or ever: missing, unreadable), the
// source kind's glyph on the stage colour. A layer that is off shows at 0.3. The thumbnail is asked of the
// shared cache at twice the frame's size when the thumb first shows or its file changes; the last picture
// stays until the new answer, and its texture goes with the thumb.
struct LayerThumb {
    static constexpr float kWidth = 26;       // points, in the layer switch
    static constexpr float kHeight = 17;      // points, in the layer switch
    static constexpr float kCardWidth = 24;   // points, on a media layer's key and the mix card's rows
    static constexpr float kCardHeight = 18;  // points, on a media layer's key and the mix card's rows
    static constexpr double kOffOpacity = 0.3;
    static constexpr float kRadius = 2;  // points, of the rounded frame

    SourceSettings source = {};
    std::optional<std::string> file;  // the picture or video shown, when one is set
    bool on = true;
    ImVec2 size = {kWidth, kHeight};  // points

    // The UVs (u0, v0, u1, v1) that fill a frame `size` with a picture `width` × `height`, cutting a
    // wide one at the sides and a tall one at top and bottom.
    static std::array<float, 4> fillUVs(double width, double height, ImVec2 size = {kWidth, kHeight});

    // Draws it at the cursor; `id` names the picture it keeps while it shows.
    void show(const char* id) const;
};

struct LayerSwitch {
    static constexpr float kInset = 2;    // points around the row
    static constexpr float kHeight = 46;  // points, the row with its inset
    static constexpr float kWellRadius = 7;
    static constexpr float kPillRadius = 5;

    AppModel* model = nullptr;

    // base, each media layer in stack order, then the mix.
    static std::vector<LayerRef> segments(const Stack& stack);
    // The shown layer's place among them; 0 when it is not there.
    static std::size_t chosen(const std::vector<LayerRef>& segments, const LayerRef& shown);
    // The pill's x within the inset row `width` wide.
    static double pillX(std::size_t chosen, std::size_t count, double width);
    // "3 fx" with every card on, "2 of 3 fx" otherwise; none without cards.
    static std::optional<std::string> countText(const AppModel::CardCount& count);
    // "2 of 3 on": the media layers that are on.
    static std::string mixText(const Stack& stack);
    // What a segment reads: its number ("1", "2", …; empty for the mix) and its title.
    struct Label {
        std::string number;
        std::string title;
    };
    static Label label(const AppModel& model, const Stack& stack, const LayerRef& segment);

    // Picks segment `segment`: nothing for the chosen one; else a tick and openLayer inside the standard
    // spring.
    void pick(const LayerRef& segment) const;

    // Draws the switch at the cursor across the width available.
    void show(const char* id) const;
};

}  // namespace tessaron
