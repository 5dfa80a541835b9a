// `scaleDrawn`: grows what a view has just drawn about a point, after the fact, by moving the vertices
// it added to a draw list. A card lifted out of its list (the panel's dragged card, a copy's ghost, a
// held card in a Discover preview) is drawn at its place and then scaled this way. Main thread.
#pragma once

#include <imgui.h>

namespace tessaron {

// Scales what was drawn into `list` since vertex `from` by `scale` about `centre` (points). Every
// channel of a split list shares the vertices, so this reaches all of them.
inline void scaleDrawn(ImDrawList* list, int from, ImVec2 centre, float scale) {
    for (int i = from; i < list->VtxBuffer.Size; ++i) {
        ImVec2& p = list->VtxBuffer[i].pos;
        p = {centre.x + (p.x - centre.x) * scale, centre.y + (p.y - centre.y) * scale};
    }
}

}  // namespace tessaron
