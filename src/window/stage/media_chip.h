// `MediaChip`: the chip over the stage that belongs to the stage's picture source, the list of pictures
// and videos the user has added. It says which of them is on stage ("03 of 12", with the automatic
// change when one is set: "03 of 12 · every bar"), steps to the previous or next one, and opens the
// picture list in a dropdown under itself; with no pictures yet it offers to add some. Main thread,
// inside a kit frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessaron {

class AppModel;

struct MediaChip {
    static constexpr const char* kAddTitle = "+ Images or videos";
    static constexpr const char* kAddHelp = "Or drop them, or a folder of them, on the window (Ctrl+Shift+O)";
    static constexpr const char* kListHelp = "Every picture, and how they change";

    // "03 of 12" (twoDigits of p + 1 and of n), then " · " and the automatic change's label when it is on;
    // the stage source's title when no picture of the list is on stage (p none).
    static std::string labelText(const AppModel& model, std::optional<std::int64_t> p, std::int64_t n);
    // The chip's width in points, for the row that places it.
    static float width(const AppModel& model);
    // Draws the chip at the cursor. Its state (the list shown, the pointer over the list button) lives
    // under `id` while it is drawn.
    static void show(AppModel& model, const char* id = "media chip");

    // What the chip drew last, for tests.
    struct Drawn {
        bool addButton = false;
        bool arrows = false;
        std::optional<std::string> label;  // the list button's text
        bool labelDimmed = false;
        float listButtonX = 0;  // its centre, in points
        float centreY = 0;
    };
    static const Drawn& lastDrawn();
};

}  // namespace tessaron
