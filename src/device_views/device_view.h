// The device view: the mini player device drawn by its own renderer in an ImGui frame. The pointer turns
// the device (it springs back to rest), clicks its keys and its readout, rolls its volume crown by drag
// or wheel, and, when the view frames a trading card, moves the card's camera (turn and tilt, slide with
// Alt or Ctrl+Shift, pan with precise scrolling, zoom with wheel lines or Ctrl + scroll).
//
// The view is a value given every frame by its owner (the mini player, its settings pane, the card
// sheet). Its renderer and the press under way live in the kit's state for the view's id, made on the
// first frame with the window's ModelDevice and dropped the frame after the view is no longer drawn. The
// renderer draws into its own target at its pace and the view shows the last picture every frame; a
// view at rest is paused and asks the window for no frames. Main thread, inside a kit frame, with the
// window's context current.
#pragma once

#include <imgui.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "devices/render/device_renderer.h"
#include "kit/scroll_nudge.h"

namespace tessaron {

class AppModel;

struct DeviceView {
    DeviceLook look;
    // Draws the readout picture for a geometry.
    std::function<std::optional<DevicePicture>(const DeviceGeometry&)> readout;
    double volume = 0.8;                 // what the crown shows
    bool rollerRests = false;            // the crown drawn darker
    std::function<void(int)> onKey;      // a key was clicked: its index from the left
    std::function<void()> onReadout;     // the readout screen was clicked
    std::function<void(double)> onRoll;  // the crown was rolled by this change of volume
    DeviceStudio studio = DeviceStudio::lightStudio();
    AppModel* liveFrom = nullptr;                    // the stage screen shows this model's live stage
    double readoutRate = 0;                          // readout redraws a second while live
    std::optional<DeviceRenderer::CardCamera> card;  // the trading card's camera, when it frames one
    bool cardMoves = false;                          // the user may move the card camera
    std::function<void(const DeviceRenderer::CardCamera&)> onCardCamera;
    // Shows the picture (a GL texture, first row at the bottom, `size` points at `at`) in place of the
    // view: the trading card composes it under its own layers. None: the view draws it.
    std::function<void(unsigned texture, ImVec2 at, ImVec2 size)> present;

    // Draws the view at the cursor, `size` points, under `id`.
    void show(const char* id, ImVec2 size) const;
};

// A press that moves the card camera: a turn (the device's yaw and the camera's pitch at the press) or a
// slide (the camera's shift at the press).
struct DeviceCardGrab {
    struct Turn {
        float yaw = 0, pitch = 0;
    };
    struct Slide {
        std::array<float, 2> shift{};
    };
    using Kind = std::variant<Turn, Slide>;
};

// The device's pointer input and its renderer: what the view keeps between frames. Points are the
// view's own with y growing upward from its bottom edge.
class DeviceTurnView {
public:
    using Point = std::array<double, 2>;

    DeviceTurnView() = default;
    ~DeviceTurnView();
    DeviceTurnView(const DeviceTurnView&) = delete;
    DeviceTurnView& operator=(const DeviceTurnView&) = delete;

    std::unique_ptr<DeviceRenderer> renderer;
    std::string failure;  // why there is no renderer
    std::function<void(int)> onKey;
    std::function<void()> onReadout;
    std::function<void(double)> onRoll;
    std::optional<Point> from;
    float startYaw = 0;
    bool moved = false;
    bool onRoller = false;
    std::optional<DeviceCardGrab::Kind> cardGrab;
    bool paused = false;  // the view draws nothing until woken
    bool redraw = false;  // one frame is wanted, paused or not

    // Sets the renderer up for the view's first frame: its studio and Reduce Motion, paused unless the
    // device drifts.
    void start(const DeviceView& view, bool reduceMotion);
    // Hands the view's inputs to the renderer, waking the view where they change what it draws.
    void update(const DeviceView& view, bool reduceMotion);

    // The pointer in a view of `width` × `height` points. `slide`: Alt, or Ctrl with Shift, is held.
    void pointerMoved();  // entering or moving over the view
    void mouseDown(Point p, double width, double height, bool slide);
    // `deltaY`: the pointer's vertical movement since the last event, growing downward.
    void mouseDragged(Point p, double deltaY, double width, double height);
    void mouseUp(Point p, double width, double height);
    // A wheel event at `p`: true when the view takes it (card mode, or over the crown).
    bool scroll(const ScrollEvent& event, Point p, double width, double height, bool ctrl);
    void magnify(double magnification);

private:
    void activity();
};

// The state the view keeps under its id, for tests to reach: made when missing. A test may put a
// renderer in before the view's first frame; the view then uses it instead of making one.
DeviceTurnView& deviceTurnView(const char* id);

}  // namespace tessaron
