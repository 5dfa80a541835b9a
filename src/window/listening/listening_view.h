// `ListeningView`: what the stage shows while a song is analysed before the stage follows it: a row of
// 24 dots that fill from the left as the analysis goes on, and "Listening to the whole song first". It
// keeps nothing but each dot's ease between lit and unlit. Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include "window/stage/stage_view.h"

namespace tessaron {

struct ListeningView {
    static constexpr int kDots = 24;
    static constexpr float kDot = 7;         // points, a dot's diameter
    static constexpr float kDotSpacing = 9;  // points between dots
    static constexpr float kLineSpacing = 20;
    static constexpr const char* kText = "Listening to the whole song first";

    double progress = 0;  // 0…1, the share of the analysis done

    // Whether dot `i` (0…23) is lit: i / 24 below the progress.
    static bool lit(int i, double progress);
    // The whole percent done, cut towards zero ("99 percent" at 0.999).
    static int percent(double progress);
    // The view's size in points.
    static ImVec2 size();

    // Draws the view with its top-left corner at the cursor.
    void show() const;
    // Draws it in the middle of `box` on the theme's bg at 0.78, 28 points beside it and 20 above and
    // below: how the stage shows it.
    void present(StageBox box) const;

    // The dots' eased levels (0 unlit … 1 lit) of the view drawn last, for tests.
    static const double* levels();
};

}  // namespace tessaron
