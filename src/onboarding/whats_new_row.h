// `WhatsNewRow`: one row of the What's New sheet: the item's dot icon, its title typed out one character
// at a time, its detail and the key caps that reach the feature. It comes in at its slot of the sheet's
// cascade, draws its icon 120 ms + 40 ms a slot after the sheet shows, types its title at 14 ms a
// character and then fades in its detail and caps. Everything follows from the time since the sheet
// came on screen, so a row below the scroll reveals with the others. Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_ports.h"

namespace tessaron {

// How far an element that comes in on a critically damped spring of `response` seconds has come,
// `seconds` after it started (0 before, heading for 1).
double springProgress(double seconds, double response);

struct WhatsNewRow {
    static constexpr float kIcon = 16;         // points square
    static constexpr float kGap = 14;          // points between the row's parts
    static constexpr float kTitleWidth = 136;  // points
    static constexpr float kCapGap = 4;        // points between key caps
    static constexpr double kSlot = 0.04;      // seconds a cascade slot
    static constexpr double kStep = 0.014;     // seconds a typed character
    static constexpr double kRise = 6;         // points it rises while coming in

    const WhatsNew::Item* item = nullptr;
    int order = 2;  // its slot in the cascade, 2…14

    // Where the parts go in a row `width` points wide (from the row's left edge), and its height: the
    // tallest part, the whole title wrapped in its column.
    struct Layout {
        float height = 0;
        float titleX = 0, detailX = 0, capsX = 0;
        float detailWidth = 0;
        std::vector<std::string> titleLines, detailLines;
        float titleHeight = 0, detailHeight = 0;
    };
    static Layout layout(const WhatsNew::Item& item, float width);

    // Where the reveal stands `sinceShown` seconds after the sheet came on screen (none: not yet shown).
    struct Reveal {
        int drawn = 0;             // times the icon was drawn in
        std::size_t typed = 0;     // characters of the title shown
        bool named = false;        // the title is typed out: detail and keys show
        double namedAt = 0;        // seconds after the sheet showed when it was named
        bool iconVisible = false;  // drawn, or Reduce Motion
    };
    static Reveal reveal(std::string_view title, int order, std::optional<double> sinceShown,
                         bool reduceMotion);

    // What the row drew last, for tests.
    struct Drawn {
        double opacity = 0;  // of the whole row
        double offset = 0;   // points below its place
        std::string title;   // the visible part of the title
        bool iconVisible = false;
        double detailOpacity = 0;  // of the detail and the caps
        int caps = 0;
        float height = 0;
    };

    // Draws the row with its top-left corner at `topLeft`, `width` points wide, `sinceShown` seconds after
    // the sheet showed (none before), faded further by `dim` and moved down by `shift` (the scroll
    // transition). `id` names the icon's state.
    Drawn draw(ImVec2 topLeft, float width, std::optional<double> sinceShown, double dim, float shift,
               const char* id) const;
};

}  // namespace tessaron
