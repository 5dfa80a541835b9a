// `StageChip`: the chip over the stage that names the stage's shape ("Window", "16:9", …) and, while the
// stage is also shown on another display, that display's name after a middle dot. A click opens
// `StageMenu` under it: the six shapes, then the displays to show the stage on ("This window only" or
// another screen). Every pick closes the menu first, then acts. Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/theme.h"
#include "stage/stage_shape.h"

namespace tessaron {

class AppModel;

struct StageChip {
    static constexpr const char* kHelp = "The stage's shape, and another display to show it on";

    // The shape's label: "Window", "16:9", "4:3", "1:1", "4:5", "9:16".
    static std::string label(StageShape shape);
    // The label of the model's shape, then " · " and the output display's name while there is one.
    static std::string shapeLabel(const AppModel& model);
    // The chip's width in points, for the row that places it.
    static float width(const AppModel& model);
    // Draws the chip at the cursor: "Stage" and the menu button, which opens the stage menu. Its state
    // (the menu shown, the pointer over the button) lives under `id` while it is drawn.
    static void show(AppModel& model, const char* id = "stage chip");
};

struct StageMenu {
    static constexpr float kWidth = 240;  // points
    static constexpr const char* kNote = "Connect a display or projector to show the stage on it.";

    // One row of the menu: its title, its dot (always given here), whether choosing it closes the menu
    // first, and what choosing it does.
    struct Row {
        std::string title;
        bool checked = false;
        bool closes = false;
        std::function<void()> action;
    };
    // The six shapes in their order, the dot on the model's.
    static std::vector<Row> shapeRows(AppModel& model);
    // "This window only" (dotted while no output is open), then one row per other display.
    static std::vector<Row> showOnRows(AppModel& model);

    AppModel& model;
    Theme theme;

    // Draws the menu at the cursor (it is the dropdown's content).
    void show() const;

    // Where the last drawn menu put its rows, for tests.
    struct Drawn {
        std::vector<std::pair<std::string, ImVec2>> rows;  // title and centre
        bool note = false;
        ImVec2 min, max;
    };
    static const std::optional<Drawn>& lastDrawn();
};

}  // namespace tessaron
