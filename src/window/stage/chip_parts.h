// What the chips over the stage share: their measures, the ink mixed towards the background for labels
// and marks, the help tip shown once the pointer rests, and the quiet menu button (a text and a chevron)
// by which the stage and media chips open their dropdowns. Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <string>

#include "kit/theme.h"

namespace tessaron {

struct FontFace;

namespace chip {

constexpr float kHeight = 28;        // points: the chip row
constexpr float kSpacing = 7;        // points between a chip's parts
constexpr float kLabelPadding = 7;   // points after a chip's leading label
constexpr float kButtonSpacing = 6;  // points between a menu button's text and its chevron
constexpr float kChevron = 8;        // points: the chevron's box
constexpr double kLabel = 0.38;      // how far labels and names move from ink towards bg
constexpr double kFaint = 0.66;      // how far separators, numbers and the faintest marks move

// Ink moved towards bg by `amount`.
RGB inkTowardsBg(const Theme& theme, double amount);
// Shows `help` as the last item's tooltip once the pointer has rested on it.
void helpTip(const std::string& help);
// Draws `text` at x = `left`, centred on the row whose top is `top`, in `face`.
void rowText(const FontFace& face, float left, float top, const std::string& text, const RGB& colour,
             double opacity = 1);
// A downward chevron in an 8-point box at `topLeft`.
void drawChevron(ImVec2 topLeft, const RGB& colour);

// A chrome-less button of a text and a chevron, kChevron wide, that answers clicks anywhere in its
// rectangle and keeps whether the pointer is over it (animated on the tap spring) under `id`.
struct MenuButton {
    std::string text = {};
    std::string help = {};
    // The text's colour at rest and under the pointer; the chevron goes from ink 66 % towards bg to ink.
    RGB rest = {};
    RGB hovered = {};

    // Its width in the 13-point font.
    float width() const;
    // Draws it at the cursor, row-high; true on the frame it is clicked.
    bool show(const char* id) const;
};

}  // namespace chip
}  // namespace tessaron
