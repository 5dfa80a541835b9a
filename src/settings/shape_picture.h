// The stage shape tiles' picture: a black screen of the shape's aspect in a box of at most 40 points,
// and for the shape that fills the window (no aspect of its own) a screen of 1.55 with a dashed outline
// 3 points outside it in the faintest ink of the theme in use. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <optional>

namespace tessaron {

class Painter;

struct ShapePicture {
    static constexpr float kBox = 40;              // points: the longer side
    static constexpr double kWindowAspect = 1.55;  // drawn for the shape without an aspect
    static constexpr float kOutlineGap = 3;        // points between the screen and its dashed outline

    std::optional<double> aspect = std::nullopt;  // width ÷ height; none for the window's shape

    // The screen's size in points (the outline lies outside it).
    ImVec2 size() const;
    void draw(Painter& painter, ImVec2 topLeft) const;
};

}  // namespace tessaron
