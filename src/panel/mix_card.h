// The mix card: the first card of the side panel while it shows the mix. Under its header it lists
// every media layer of the stack from the top down, each a line (its on/off key, number and title
// opening it on its own, how many of its effects are on, its learned links, moves up and down, its menu
// and its switch) over its blend and mix rows, and last the base layer's line. The menu of a media
// layer's line comes through its "⋯" button (as a searchable list) and its context menu (as plain
// items). Every change is an undoable operation of the model. Main thread, inside an ImGui frame.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cards/actions_list.h"
#include "controllers/control_mapping.h"
#include "model/media_layer.h"

namespace tessaron {

class AppModel;

struct MixCard {
    static constexpr float kLine = 42;     // points: a layer's line and the header
    static constexpr float kKey = 28;      // points: the on/off key's frame
    static constexpr float kGap = 14;      // points: the clear square after the key
    static constexpr float kSpacing = 8;   // points between a line's pieces
    static constexpr float kLeading = 32;  // points the rows stand in
    static constexpr float kRowsBottom = 12;
    static constexpr double kOffRows = 0.45;  // the rows' opacity while their layer is off

    AppModel* model = nullptr;

    // A media layer's key help: "Take this layer out of the mix" or "Put this layer back in the mix".
    static std::string keyHelp(bool on);
    // "2 of 3 fx", "3 fx"; none without cards.
    static std::optional<std::string> countText(std::int64_t on, std::int64_t all);
    // The learned links of the layer, their triggers' words joined by " · " ("A · Note 36"); none without.
    static std::optional<std::string> linkChip(const std::vector<ControlMapping>& links, const Uuid& layer);
    // A media layer's rows: Blend, Mix and, while the music moves the mix, Moves with.
    static void blendMixRows(AppModel& model, const MediaLayer& layer);

    // Draws the card at the cursor across the width available. `id` names its state.
    void show(const char* id) const;

    // The menu of `layer`'s line, built anew on every call (fresh ids, the learned links as they are
    // now): "This layer" (edit it on its own, another file for it), "Stack" (move up unless `top`, down
    // unless `bottom`; left out when it has neither), "Live" (assign a key or MIDI control, "In and Out"
    // or "Mix"; remove its links, one choice per link, when it has any) and, untitled, "Remove Layer".
    // `top`: the last of the stack's media layers; `bottom`: the first.
    static std::vector<ActionSection> layerMenu(AppModel& model, const MediaLayer& layer, bool top,
                                                bool bottom);
    // Starts learning a link for `action`: makes the MIDI input if there is none yet, then sets
    // `learning`. No undo step; what the next key or MIDI message does is the model's.
    static void learnLayerLink(AppModel& model, const ControlMapping::Action& action);
};

}  // namespace tessaron
