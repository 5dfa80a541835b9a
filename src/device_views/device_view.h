// The device view: the mini player device drawn by its own renderer in an ImGui frame. The pointer turns
// the device (it springs back to rest), clicks its keys and its readout, rolls its volume crown by drag
// or wheel, and, when the view frames a trading card, moves the card's camera (turn and tilt, slide with
// Alt or Ctrl+Shift, pan with precise scrolling, zoom with wheel lines or Ctrl + scroll).
//
// The view is a value given every frame by its owner (the mini player, its settings pane, the card
// sheet). Its renderer lives on the room thread (device_room.h), made there at the view's first frame
// and let go the frame after the view is no longer drawn: the view hands it what changed with each
// frame it queues, shows the last finished picture every frame and never waits for one; its hit tests
// and grabs read the renderer as its last frame left it. Until the first picture is finished the view
// shows nothing over its owner's backdrop, with the busy cursor over it. Without a room thread (or with
// a renderer a test put in) the renderer draws on the window's thread. A view at rest is paused and
// asks the window for no frames. Main thread, inside a kit frame, with the window's context current.
#pragma once

#include <imgui.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "device_views/device_room.h"
#include "devices/render/device_renderer.h"
#include "kit/scroll_nudge.h"
#include "platform/gl/fence.h"

namespace tessaron {

class AppModel;
class StageRenderer;
namespace gl {
class Texture;
}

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
    // With the room thread, beside present: the room's pictures of the view, for a composer there (the
    // view then queues its next frame only once it has taken the one before).
    std::function<void(const std::shared_ptr<RoomPicture>& picture)> presentInRoom;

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
// view's own with y growing upward from its bottom edge. What the pointer changes goes to the renderer
// as an edit: at once to a renderer of the view's own, else with the next frame queued on the room.
class DeviceTurnView {
public:
    using Point = std::array<double, 2>;

    DeviceTurnView() = default;
    ~DeviceTurnView();
    DeviceTurnView(const DeviceTurnView&) = delete;
    DeviceTurnView& operator=(const DeviceTurnView&) = delete;

    std::unique_ptr<DeviceRenderer> renderer;  // drawn on the calling thread
    std::unique_ptr<DeviceRoom> room;          // or on the room thread
    DeviceSeen seen;                           // the room's renderer as its last frame left it
    bool seenOnce = false;                     // a frame came back from the room
    std::vector<DeviceRoom::Edit> edits;       // for the room's next frame
    std::string failure;                       // why there is no renderer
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
    bool woken = false;   // woken since the room's frame on its way was queued

    // What update() last handed over, for the room's renderer: what a change is told against.
    struct Given {
        std::optional<DeviceLook> look;
        std::optional<DeviceRenderer::CardCamera> card;
        bool cardMoves = false;
        float volume = -1;
        bool rollerRests = false;
        std::optional<DeviceStudio> studio;
        bool reduceMotion = false;
        double readoutRate = 0;
        double readoutAt = -1;  // host time the readout was last drawn for the room
    };
    Given given;
    // The live stage that feeds the stage screen, drawn on the window's thread into a texture whose
    // pixels the room's renderer shows, and the fence after the picture drawn last, until its pixels are
    // read for the room (with the next frame).
    std::shared_ptr<void> liveMirror;
    std::shared_ptr<gl::Texture> livePicture;
    std::optional<gl::Fence> liveDrawn;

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

    // Runs `edit` on the renderer: at once on the view's own, else with the room's next frame.
    void edit(DeviceRoom::Edit edit);
    // The renderer's yaw, geometry and card camera as the pointer reads them: the view's own renderer
    // now, else as the room's last frame left it.
    float yawNow() const { return renderer ? renderer->yaw : seen.yaw; }
    const DeviceGeometry& geometryNow() const { return renderer ? renderer->geometry : seen.geometry; }
    const std::optional<DeviceRenderer::CardCamera>& cardNow() const {
        return renderer ? renderer->cardCamera : seen.cardCamera;
    }
    bool cardMovesNow() const { return renderer ? renderer->cardMoves : given.cardMoves; }
    // Whether there is a renderer, here or on the room.
    bool drawing() const { return renderer || room; }

private:
    void activity();
};

// The state the view keeps under its id, for tests to reach: made when missing. A test may put a
// renderer in before the view's first frame; the view then uses it instead of making one.
DeviceTurnView& deviceTurnView(const char* id);

// Where the device's live stage screens take their programs from: a renderer drawing the same stage
// under the window's context (the window's stage), whose programs are built and drawn with there
// already, so that a screen's first picture builds none and a software driver compiles few shader
// variants on the window's thread; it may answer null (no stage drawn yet). None set: each screen
// builds its own. Main thread.
void setLiveStagePrograms(std::function<const StageRenderer*()> from);

}  // namespace tessaron
