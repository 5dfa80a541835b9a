// A short text of numbers, such as the section row's "3 of 4 on", whose changed digits roll upward when
// it changes: the old digit rises out of its line and fades while the new one rises in from below, on
// the standard spring. Digits that stay, and the words between the numbers, stand still. Under Reduce
// Motion the new text simply replaces the old. Main thread, inside an ImGui frame.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kit/fonts.h"
#include "kit/theme.h"

namespace tessaron {

struct RollingCount {
    // A stretch of the new text that rolls in, with the old text rolling out in its place.
    struct Roll {
        std::size_t start = 0;   // in the new text
        std::size_t length = 0;  // in the new text
        std::string out;         // the old text leaving from the same place
        friend bool operator==(const Roll&, const Roll&) = default;
    };
    // What rolls going from `from` to `to`. The texts are cut into runs of digits and runs of the rest;
    // when their runs match bar the digits, a number of the same length rolls only its changed digits
    // and one of another length rolls whole; when the words differ too, the whole text rolls. Nothing
    // rolls between equal texts.
    static std::vector<Roll> rolls(const std::string& from, const std::string& to);

    FontFace face;
    RGB colour = {};

    // Draws `text` with its top-left corner at `topLeft`, rolling from the text it showed last under
    // `id`; returns its size.
    ImVec2 show(const char* id, ImVec2 topLeft, const std::string& text) const;
};

}  // namespace tessaron
