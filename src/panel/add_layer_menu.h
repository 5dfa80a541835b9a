// "+ Add layer", the control at the end of the side panel's "Layers" row: a dropdown offering the three
// kinds of media layer to lay over the base layer (a black ground, an aura of its own colour, or a
// picture or video from a file). Each choice adds one media layer through the model, which shows it.
// The panel shows the control only while the stack has room for another media layer. Main thread,
// inside an ImGui frame.
#pragma once

#include <vector>

#include "cards/actions_list.h"
#include "kit/theme.h"

namespace tessaron {

class AppModel;

struct AddLayerMenu {
    static constexpr float kWidth = 300;  // points, the dropdown's list
    static constexpr const char* kLabel = "+ Add layer";
    static constexpr const char* kHelp =
        "Lay another layer over the picture, with its own effects and a blend mode";

    AppModel* model = nullptr;

    // The dropdown's one section, "New layer": "Ground" and "Aura" add their layer inside the 0.34 s
    // spring, "Picture or video…" asks for a file first (no animation). Built anew on every call.
    static std::vector<ActionSection> sections(AppModel& model);
    // The label's colour: `ink` under the pointer, else 10 % of the way towards `bg`.
    static RGB labelColour(const Theme& theme, bool hovering);

    // Draws the label at the cursor in the 13-point face; a click opens the list under it, lined up with
    // its trailing edge, and a second click closes it. `id` names its state.
    void show(const char* id) const;
};

}  // namespace tessaron
