// The controller model view: one controller model drawn by its own renderer, shown in an ImGui frame and
// played with the mouse. A press on a pad plays it on the controller's watch, a vertical drag on a dial
// turns it with a tick per LED, a press on the controller's screen reports where it landed, a press on a
// part picks it, and a drag anywhere else turns the model.
//
// The view is a value given every frame. Its renderer (made with the window's ModelDevice) and the
// gesture under way live in the kit's state for the view's id and go the frame after the view is no
// longer drawn. While the window's controller kit is being made ahead on its worker (ControllerKit::
// preparing), the view is an empty room and makes no renderer. The renderer draws into its own target
// only when its pace says; every frame the view shows the last picture. Main thread, inside a kit frame, with
// the window's context current.
//
// With the application's room thread (RoomThread::shared()) the renderer lives there instead: made,
// loaded and drawn there, each frame's inputs handed over (the watch's state, the pad looks, the beat
// and the screen's picture as they are now, the gestures) and each picture shown once its fence has
// passed, so that the window never waits for a model to draw. Until the first picture is shown the view
// is an empty room with the busy cursor and the turn view has no renderer; from then on the turn view's
// renderer is one without GL that answers the mouse from the room's last frame (its turn and power run).
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>

#include "controllers/controller_profile.h"
#include "controllers/controller_watch.h"
#include "controllers/pad_look.h"
#include "models3d/controller_kit.h"

namespace tessaron {

class ControllerRenderer;
class Haptics;

struct ControllerModelView {
    ControllerWatch* watch = nullptr;          // live state of all controllers; none: nothing plays
    std::optional<MIDIController> controller;  // the connected controller the model stands for
    ControllerProfile profile;                 // what the model is built from
    std::optional<int> selected;               // the part picked for editing
    bool playable = false;                     // presses on pads and dials act on the watch
    std::set<int> active;                      // parts drawn as active
    std::function<std::map<int, PadLook>()> padLooks;
    std::function<std::optional<double>()> beats;       // the song's beat position
    std::function<void(int)> onPick;                    // told when a press lands on a part
    std::function<std::optional<BytePixels>()> screen;  // what the controller's screen shows
    double screenRate = 24;                             // how often the screen picture is redrawn
    std::function<void(double, bool)> onScreen;         // presses and drags on the screen: (x, released)
    float margin = 0;                                   // room round the fitted model
    bool softShadow = false;                            // live mode's wide, soft shadow
    float studioLights = 0;                             // the near softboxes' strength; 0: off
    bool hidden = false;                                // not on screen: drawing pauses
    bool rises = false;                                 // a power-on run lifts the model into view
    bool leaving = false;                               // the controller is going: run the power-off

    // Draws the view at the cursor, `size` points, under `id`.
    void show(const char* id, ImVec2 size) const;
};

// What a mouse gesture on the model holds.
struct ControllerGrab {
    // A pad held down: its note, and the controller it was pressed on (the release goes there, even when
    // the view shows another controller by then).
    struct Pad {
        std::uint8_t note = 0;
        std::int32_t controller = 0;
    };
    struct Dial {
        std::uint8_t cc = 0;
        double from = 0;  // the value at the press
        float y = 0;      // the press's height in the view
        int dots = 0;     // LEDs round the dial
        int dot = -1;     // the LED last lit
    };
    struct Turning {};
    struct Screen {};
    using Kind = std::variant<Pad, Dial, Turning, Screen>;
};

// The model's input and its renderer: what the view keeps between frames. Points are the view's own,
// with y growing upward from its bottom edge.
class ControllerTurnView {
public:
    using Point = std::array<float, 2>;

    ControllerTurnView();
    // Lets go of a gesture still under way: a held pad is released, a pushed cursor popped.
    ~ControllerTurnView();
    ControllerTurnView(const ControllerTurnView&) = delete;
    ControllerTurnView& operator=(const ControllerTurnView&) = delete;

    std::shared_ptr<ControllerRenderer> renderer;
    bool playable = false;
    std::function<void(int)> onPick;
    std::function<void(double, bool)> onScreen;
    std::optional<ControllerGrab::Kind> grab;
    std::optional<Point> from;
    std::array<float, 2> start{};  // the renderer's (yaw, tilt) when turning started, degrees

    // Hands the view's inputs to the renderer (loading the profile, starting power runs) and wakes it
    // when something it draws changed. Nothing without a renderer.
    void update(const ControllerModelView& view);
    // The mouse, at `p` in a view of `width` × `height` points.
    void mouseDown(Point p, float width, float height);
    void mouseDragged(Point p, float width, float height, bool shift, Haptics& haptics);
    void mouseUp(Point p, float width, float height);

    // The view's inputs as compared from frame to frame: a change wakes the renderer.
    struct Applied;

private:
    void reset();
    std::unique_ptr<Applied> m_applied;  // the inputs handed over last, to tell a change
};

// A seam for tests of views drawn on the room thread: called there after each frame's load of the
// model, before it draws (a test cuts the model to keep the driver's compiles small).
struct ControllerModelViewHooks {
    std::function<void(ControllerRenderer&)> loaded;
};
ControllerModelViewHooks& controllerModelViewHooks();

// The state the view keeps under its id, for tests to reach: made when missing. A test may put a
// renderer in before the view's first frame; the view then uses it instead of making one.
ControllerTurnView& controllerTurnView(const char* id);

}  // namespace tessaron
