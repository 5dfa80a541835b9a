// Numbers, times and short codes as dot-matrix text in the 5 × 7 dot font: `DotDigits` draws a text,
// optionally in a fixed number of columns with an alignment and lit only up to a column, over an
// optional grid of dim dots; `DotNumber` shows a number rounded to a whole one and, given a spring,
// counts through the numbers in between when it changes. Main thread.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>

#include "kit/spring.h"
#include "kit/theme.h"

namespace tessaron {

class Painter;

struct DotDigits {
    enum class Alignment { leading, centre, trailing };

    std::string text = {};                      // UTF-8
    float pitch = 4;                            // points between neighbouring dot centres, across and down
    float dot = 3;                              // diameter of a lit dot, points
    std::optional<RGB> colour = std::nullopt;   // of the lit dots; the theme's ink when absent
    bool grid = false;                          // dim dots in every cell
    std::optional<int> columns = std::nullopt;  // a fixed field width; never narrower than the text
    Alignment alignment = Alignment::centre;
    std::optional<int> lit = std::nullopt;  // when set, only columns left of this field column are lit

    // Field width in columns: the text's, or `columns` when wider.
    int fieldColumns() const;
    // Column where the text starts in the field.
    int offset() const;
    // The field's size in points: pitch × columns by pitch × 7.
    ImVec2 size() const;

    // Draws the field with its top-left corner at `topLeft` (points), in `theme`.
    void draw(Painter& painter, ImVec2 topLeft, const Theme& theme) const;
    // Draws it as an ImGui item at the cursor, in the kit's theme, labelled with its text.
    void show() const;
};

struct DotNumber {
    double value = 0;
    float pitch = 4;
    float dot = 3;
    std::optional<RGB> colour = std::nullopt;
    bool grid = false;

    // The text shown for `value`: the nearest whole number (halves away from zero), "-" before a
    // negative one; empty for a value that is not finite or beyond the 64-bit range, which lights nothing.
    static std::string text(double value);
    // The trailing-aligned digits of `text(value)`.
    DotDigits digits(double shown) const;

    // Draws it as an ImGui item at the cursor with id `id`. With a spring, a change of `value` counts
    // through the numbers in between along the spring; without one it jumps.
    void show(const char* id, std::optional<Spring> spring = std::nullopt) const;
};

}  // namespace tessaron
