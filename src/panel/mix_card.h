// The mix card: all the media layers of the stack together, each on a line of its own. Here, the menu
// every media layer's line offers through its "⋯" button (as a searchable list) and its context menu (as
// plain items). Main thread.
#pragma once

#include <vector>

#include "cards/actions_list.h"
#include "controllers/control_mapping.h"
#include "model/media_layer.h"

namespace tessaron {

class AppModel;

struct MixCard {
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
