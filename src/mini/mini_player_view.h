// `MiniPlayerView`: the whole content of the main window while the mini player is on: a small device with
// a body of one colour and rounded corners, glass screens for the stage and the readout, the keys with the
// speaker grille, and the volume roller standing out of its right side. Its scale k follows the width the
// window gives it. It fades while the pointer is away (when the user asks for that), slides the Stage Only
// key tabs out under the pointer, drags the window from its bare body and offers a context menu of
// shapes, devices, settings and the way back to the full window.
//
// The window has no per-pixel transparency, so the view reports the device's outline (the body, the
// roller and the tabs while they are out) into `AppModel::miniOutline`, which the application cuts the
// window to. Where things stand is a plain function (`plan`); `show` draws and plays it. Main thread,
// inside the mini player's layer window of a kit frame.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "chrome/menu_anchor.h"
#include "model/view_choices.h"
#include "platform/window/window_control.h"
#include "stage/stage_shape.h"
#include "window/window_drag_area.h"

namespace tessaron {

class AppModel;

class MiniPlayerView {
public:
    static constexpr double kEdge = 12.5;         // points of the window's width right of the body
    static constexpr double kTabsRoom = 40;       // points of height under the body in `stage`
    static constexpr double kFaded = 0.35;        // the device's opacity while faded
    static constexpr double kRefreshAfter = 0.4;  // seconds from a hover change to the outline's refresh

    // A rectangle in points.
    struct Box {
        ImVec2 min;
        ImVec2 max;
        float width() const { return max.x - min.x; }
        float height() const { return max.y - min.y; }
    };

    // The scale for a content `width` points wide: width ÷ (W + 12.5), held to 0.5…2.
    static double scale(double width, MiniLayout layout, StageShape shape);

    // Where the device's parts stand at scale k, in points from the content's top-left corner.
    struct Plan {
        double k = 1;
        Box body;                         // W × H, corner 10k
        std::optional<Box> stageGlass;    // 332 × (h0 + 8)
        std::optional<Box> readoutGlass;  // 332 × 124, or 308 × (h0 − 30) in `landscape`
        std::optional<Box> keyRow;        // 28 high; none in `stage`
        std::optional<Box> grille;        // under the stage glass in `stage` only
        Box roller;                       // 22.5 × 38 out of the body's right side
        Box transportTab;                 // `stage`: the tabs at rest, hidden behind the body
        Box windowTab;
    };
    // The plan of `layout` and `shape` at scale k, with `transportKeys` keys on the transport tab.
    static Plan plan(MiniLayout layout, StageShape shape, double k, std::size_t transportKeys = 2);
    // The window's outline: the body, the roller and, when `tabsDrop` is given, the tabs moved down by it.
    static std::vector<WindowControl::RoundedRect> outline(const Plan& plan, std::optional<float> tabsDrop);
    // The context menu: the layouts (the current one checked); with two or more devices a divider and the
    // devices (the chosen one checked); a divider, "Settings…" and "Full Window".
    static std::vector<ActionItem> menuItems(AppModel& model);

    explicit MiniPlayerView(AppModel& model) : m_model(model) {}

    // Draws the stage's frame at a size in pixels and answers its texture (0: nothing drawn).
    std::function<unsigned(int width, int height)> stageTexture;
    // Moves the window with the pointer and the rest of a title bar's doings.
    WindowDragArea::Window window;

    // The device over the content min…max.
    void show(ImVec2 min, ImVec2 max);

    // What the last frame showed, for tests.
    struct Drawn {
        Plan plan;
        bool hovering = false;
        double opacity = 1;
        float tabsDrop = 0;
        WindowDragArea::Action drag = WindowDragArea::Action::none;
    };
    const Drawn& drawn() const { return m_drawn; }

private:
    AppModel& m_model;
    Drawn m_drawn;
};

}  // namespace tessaron
