// `GlassTape`: the dot tape behind the kit's glass (corner 9, sheen 1, inset 5). The glass hands the tape
// the theme's form for dark surfaces, so a light theme's tape is drawn in light ink; the record colour
// still follows the theme in use. Main thread.
#pragma once

#include <imgui.h>

#include <cstdint>

namespace tessaron {

struct GlassTape {
    static constexpr float kCorner = 9;
    static constexpr double kSheen = 1.0;
    static constexpr float kInset = 5;

    double progress = 0;    // 0…1
    std::int64_t step = 0;  // the whole part of 8 × the clock's seconds
    bool running = false;

    // Draws it over `min`…`max` in the current window, in the kit's theme.
    void draw(ImVec2 min, ImVec2 max) const;
    // Draws it as an ImGui item of `size` at the cursor.
    void show(ImVec2 size) const;
};

}  // namespace tessaron
