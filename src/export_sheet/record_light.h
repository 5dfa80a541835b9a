// The colours of recording and exporting marks, and `RecordLight`, the dot that pulses beside an export
// being made. Main thread (the colours: any thread).
#pragma once

#include <imgui.h>

#include "kit/theme.h"

namespace tessaron {

class Painter;

// The colour of recording and exporting marks: the theme's live colour on graphite and paper, else its
// ink. Opaque.
RGB recordColour(const Theme& theme);
// The theme's ink mixed 38 % of the way towards its background: secondary titles and marks.
RGB faintInk(const Theme& theme);

// A 7-point circle in the record colour that swells from half to full strength and back every π/4 s.
struct RecordLight {
    static constexpr float kSize = 7;  // points

    // The light's opacity at `seconds` on the kit clock: 0.5 + 0.5 |sin 4t|.
    static double opacity(double seconds);

    // Draws it with its top-left corner at `topLeft`, at the kit clock's time held to 30 steps a second.
    void draw(Painter& painter, ImVec2 topLeft, const Theme& theme) const;
    // Draws it as an ImGui item at the cursor, in the kit's theme.
    void show() const;
};

}  // namespace tessaron
