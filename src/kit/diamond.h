// The small toggle in front of a setting row that says whether the setting moves with the music: a
// diamond of dots on a 7 × 7 grid, only its outline when off, filled when on, its upper half hollow when
// the music pulls the setting down. Switching plays a three-step build-up or wind-down; while on and the
// music plays, its brightness follows a level the owner computes from the music frame. The owner does
// the switching in `action` and hands the new `on` back. Main thread.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kit/theme.h"
#include "stage/live_engine.h"

namespace tessaron {

class Painter;

struct Diamond {
    static constexpr float kPicture = 16;  // points: the picture's square
    static constexpr float kFrame = 22;    // points: the square that takes clicks, around the picture

    bool on = false;
    RGB colour = {};  // of the dots when on
    // The level that drives the brightness while on and the music plays (asked at most 60 times a
    // second); absent: no brightness change.
    std::function<double(const LiveEngine::Frame&)> level = {};
    bool inverted = false;  // the music pulls this setting down
    std::string help = {};  // tooltip
    std::function<void()> action = {};

    // What a screen reader says for the diamond.
    static std::string_view accessibilityLabel(bool on, bool inverted);
    std::string_view accessibilityLabel() const { return accessibilityLabel(on, inverted); }

    // The picture's dots at switching stage `stage` (0 outline, 1 outline and centre, 2 or more full),
    // `width` points square from `topLeft`. A hint colours the centre dots where the picture leaves them
    // out (the preview of turning on).
    static void drawDots(Painter& painter, ImVec2 topLeft, float width, int stage, bool inverted,
                         const RGB& colour, double opacity = 1, std::optional<RGBA> hint = std::nullopt);

    // Draws it as a button at the cursor: the picture `size` points square (kPicture unless a test or
    // gallery wants it larger) in a clickable square of size × 22 / 16. A click gives a generic tap, then
    // `action`.
    void show(const char* id, float size = kPicture) const;
    // The same, painting with `painter` (tests keep its record).
    void show(const char* id, Painter& painter, float size = kPicture) const;
};

}  // namespace tessaron
