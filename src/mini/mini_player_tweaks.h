// The settings column of the Mini player pane: five rows, "Finish" (the swatches), "Shape" (four layout
// tiles), "Readout" (four tiles, each the readout as the mini player draws it, on glass), "Size" (three
// keys) and "Behaviour" (what is the same for every device: three switches and the time shown). Every
// control reads the mini settings and changes them only through the model's setters; the column keeps
// nothing of its own. The first four rows carry a rule under them. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <string>

#include "kit/theme.h"
#include "model/view_choices.h"

namespace tessaron {

class AppModel;

struct MiniPlayerTweaks {
    static constexpr float kWidth = 330;         // points: the column as the pane places it
    static constexpr float kPaddingH = 24;       // points left and right of the rows
    static constexpr float kPaddingTop = 22;     // points
    static constexpr float kPaddingBottom = 24;  // points
    static constexpr float kRowPadding = 14;     // points above and below a row
    static constexpr float kTitleSpacing = 10;   // points between a row's title and its content
    static constexpr float kLineHeight = 28;     // points: the least height of a Behaviour line

    bool scrolls = true;  // scrolls by itself within the height it is given; else it takes its full height

    // The size key marked for a scale: 1, then 1.5 and 2 only when strictly nearer, so a tie keeps the
    // smaller.
    static double nearestSize(double scale);
    // "1×" for exactly 1, "1½×" for exactly 1.5, "2×" for anything else.
    static std::string sizeTitle(double size);
    // A shape tile's name: the layout's title, but "Stage" and "Player" for the two one-screen shapes.
    static std::string shapeName(MiniLayout layout);
    // The theme the shape and readout pictures are drawn in: the mini player's finish, else the app's.
    static Theme pictureTheme(const AppModel& model);

    // The column's full height in points: the rows, their padding and the column's.
    float fullHeight(AppModel& model) const;
    // Draws it at the cursor over `size` points (a height ≤ 0 takes what the window offers); without
    // `scrolls` the height is the full height whatever is offered. Acts on the controls' clicks.
    void show(AppModel& model, ImVec2 size, const char* id = "##mini tweaks") const;
};

}  // namespace tessaron
