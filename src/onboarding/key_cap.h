// `KeyCap`: a small raised key that shows one key by its label ("Ctrl+Shift+E", "Space", "1–8"), beside
// the release notes' rows and on the Welcome pages. It has no action. Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <string>

namespace tessaron {

class Painter;
struct Theme;

struct KeyCap {
    static constexpr float kHeight = 22;    // points
    static constexpr float kMinWidth = 24;  // points
    static constexpr float kPadding = 7;    // points at each side of the label

    std::string label;

    // Its size: the label's width in the monospaced face plus the padding, at least kMinWidth, by kHeight.
    ImVec2 size() const;
    // Draws the cap with its top-left corner at `topLeft` at `opacity` (0…1), in `theme`.
    void draw(Painter& painter, ImVec2 topLeft, const Theme& theme, double opacity = 1) const;
};

}  // namespace tessaron
