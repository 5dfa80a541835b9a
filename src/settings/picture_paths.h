// Two drawing helpers the settings pictures need and ImGui's draw list lacks, working on outlines as
// point lists (FaceShape::ring gives them for rounded rectangles and circles): cutting a convex shape
// along a straight line, and stroking a closed outline with dashes. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <vector>

namespace tessaron {

// The part of convex polygon `points` on the left of the line from `a` through `b`, left as seen on
// the screen by someone walking from a to b; empty when none of it is there.
std::vector<ImVec2> leftOfLine(const std::vector<ImVec2>& points, ImVec2 a, ImVec2 b);

// Strokes closed outline `points` `thickness` wide in dashes `on` points long with `off` points
// between them, starting with a dash at the first point.
void strokeDashed(ImDrawList* list, const std::vector<ImVec2>& points, float on, float off, ImU32 colour,
                  float thickness);

}  // namespace tessaron
