// `StageLayer`: what lies over the rendered stage. The learn prompt, the layer label, one lower block (the
// listening introduction, the listening status, the song analysis or the invitations of an empty stage),
// the veil, the point handles of the shown layer's effects with their second rings, and the preview of a
// hovered scene. It owns the stage's pointer: a double click expands or collapses the stage, a press
// drags a point or a ring (held in the model while it runs, one undo step at its end), Ctrl + wheel zooms
// a picture on stage and the wheel pans it, the crosshair marks when points can be taken, and on the
// expanded stage the cursor hides after the pointer rests. What it lays over the stage fades in and out,
// a changed text fading in over the old one; the handles' and rings' own fades jump under Reduce Motion.
//
// The rules are methods over the layer's own state and the model, callable without drawing; `show`
// runs them from ImGui's input once a frame. Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "audio/input_choice.h"
#include "editing/point_handle.h"
#include "kit/scroll_nudge.h"
#include "kit/spring.h"
#include "platform/core/uuid.h"
#include "window/stage/stage_view.h"

namespace tessaron {

class AppModel;
class Haptics;

class StageLayer {
public:
    // What the layer asks of the window around it.
    struct Hooks {
        std::function<void()> pushCrosshair;         // onto the window's cursor stack
        std::function<void()> popCursor;             // the top of the stack
        std::function<void()> hideCursorUntilMoved;  // shown again at the next pointer movement
        std::function<void(ImVec2 at)> contextMenu;  // a right click on the stage
        // Widgets that live outside this slice, drawn in `box`: the listening introduction and the
        // analysis progress.
        std::function<void(StageBox box)> listenIntro;
        std::function<void(StageBox box, double progress)> listeningView;
        // The scene preview's picture: the scene in `slot` at a size in pixels; its GL texture (0: none).
        std::function<unsigned(int slot, int width, int height)> scenePicture;
    };
    static Hooks& hooks();

    struct Pt {
        double x = 0;
        double y = 0;
    };
    // The drag in progress: the handle (none when it began on empty stage with no card open), whether
    // the ring turns, where the dragged thing would be unbounded, where it is drawn, the ring's value,
    // the pointer at the last change, whether it snapped, and the handle's home.
    struct PointDrag {
        std::optional<Uuid> id;
        bool second = false;
        double x = 0, y = 0;
        Pt shown;
        double value = 0;
        Pt pointer;
        bool snapped = false;
        double homeX = 0, homeY = 0;
    };
    struct Modifiers {
        bool shift = false;  // a quarter of the pointer's speed
        bool ctrl = false;   // no snapping
    };
    using Handles = std::vector<PointHandle>;

    explicit StageLayer(AppModel& model);
    // A drag still running ends as a release does; a pushed crosshair is popped; the wheel goes back.
    ~StageLayer();
    StageLayer(const StageLayer&) = delete;
    StageLayer& operator=(const StageLayer&) = delete;

    // Draws the layer over `box` (the stage texture is drawn under it) and handles its pointer.
    void show(StageBox box, float corner = 0);

    // ---- The layer ---------------------------------------------------------------------------------
    enum class Lower { none, listenIntro, status, analysis, invitations };
    struct LowerState {
        bool listenIntro = false, expanded = false, mini = false, listening = false, waiting = false,
             lost = false, analyzing = false, hasSong = false;
    };
    static Lower lowerBlock(const LowerState& s);
    LowerState lowerState() const;
    // The listening status sentence for the input heard (none: this computer's sound).
    static std::string statusText(const std::optional<InputChoice>& input, bool lost, bool deaf);
    std::string statusText() const;
    struct Button {
        std::string glyph, help;
        enum class Action { listenToApp, inputSettings, recordingSettings, startListening, templates } action;
    };
    static std::optional<Button> statusButton(bool lost, bool deaf, bool hasInput);
    // The invitation row, in order: texts and buttons (a button has a help).
    static std::vector<Button> invitations();
    static std::string capturePromptText(const std::string& mappingLabel);
    // The layer label: the isolated layer's name + " · on its own", else the flash; none without.
    std::optional<std::string> layerLabel() const;
    // The scene preview's slot while a saved, not current scene is hovered on the unexpanded stage.
    std::optional<int> previewSlot(double width) const;

    void setCrosshair(bool on);
    void hoverChanged(bool inside, bool anyOpen);
    void pointerMoved(double now);
    // The idle check, every 0.4 s while expanded and hovered: hides the cursor after 2 s at rest.
    void idleCheck(double now);
    void toggleExpanded();

    // ---- Point handles -----------------------------------------------------------------------------
    struct Hit {
        PointHandle handle;
        bool second = false;
    };
    std::optional<Hit> handleAt(Pt p, const Handles& handles, double w, double h) const;
    void dragPointChanged(Pt location, Pt start, const Handles& handles, double w, double h, Modifiers mods);
    void dragPointEnded(bool anyOpen);
    // Hover over the handle layer: a place, or none when the pointer left it.
    void hoverHandles(std::optional<Pt> p, const Handles& handles, double w, double h);
    // Where a handle's point is drawn, whether it is held, its name (none hides it), quiet, label left.
    struct HandleLook {
        Pt at;
        bool held = false;
        std::optional<std::string> name;
        bool quiet = false;
        bool labelLeft = false;
    };
    HandleLook handleLook(const PointHandle& h, double w, double hgt) const;

    // Dot sets, (column, row), made once.
    using Cell = std::array<int, 2>;
    static const std::vector<Cell>& handleDots();  // 36
    static const std::vector<Cell>& quietDots();   // 20
    static const std::vector<Cell>& heldDots();    // 56
    static const std::vector<Cell>& ringDots();    // 16

    // ---- Second rings ------------------------------------------------------------------------------
    static double ringRadius(const SecondRing& ring, double value, double h);  // r(v), or R
    Pt secondRingPosition(const PointHandle& h, Pt c, double w, double hgt) const;
    void hoverPoint(Pt p, const Handles& handles, double w, double h);
    bool ringHit(const PointHandle& h, Pt p, double w, double hgt) const;
    void dragRing(Pt location, Pt start, const PointHandle& h, double w, double hgt, Modifiers mods);
    // The ring group of a handle when it shows: the knob, its value, whether held, its label.
    struct RingLook {
        Pt centre, knob;
        bool circle = true;
        bool held = false;
        std::optional<std::string> label;
        bool labelLeft = false;
    };
    std::optional<RingLook> ringLook(const PointHandle& h, Pt c, double w, double hgt, bool visible) const;
    static std::vector<Pt> reachGuideDots(Pt centre, Pt ring, bool circle);

    // ---- Picture framing ---------------------------------------------------------------------------
    void pinchChanged(double magnification);
    void pinchEnded();
    bool scrollFrame(const ScrollEvent& event);
    // A wheel event over the layer: with Ctrl a step of the running pinch (1.1 times a step), else a pan.
    bool wheel(const ScrollEvent& event, bool ctrl);

    // State, read by tests.
    bool hovering = false;
    std::optional<PointDrag> pointDrag;
    std::optional<Uuid> nearPoint;
    bool nearSecond = false;
    std::map<Uuid, double> secondAngles;
    std::optional<Uuid> reachFor;
    bool crosshair = false;
    Pt size;
    bool idle = false;
    double lastMove = 0;
    std::optional<double> pinchFrom;
    ScrollNudge::Owner scrollToken = 0;

private:
    // An item over the stage that comes and goes under an identity (a text, a kind of block): a new
    // identity fades in while the one it replaced fades out, both on the same spring; none fades the
    // last one out. What shows on the layer's first frame is there at once.
    template <class Key>
    struct Fade {
        std::optional<Key> key;      // shown
        std::optional<Key> leaving;  // replaced, fading out
        Animated in{0}, out{0};
        bool started = false;

        void follow(const std::optional<Key>& next, Spring spring, bool jump, double dt) {
            if (!started || jump) {
                started = true;
                key = next;
                leaving.reset();
                in.jump(next ? 1 : 0);
                out.jump(0);
                return;
            }
            if (!(next == key)) {
                if (key) {
                    leaving = key;
                    out.jump(std::clamp(in.value(), 0.0, 1.0));
                    out.animate(0, spring);
                }
                key = next;
                in.jump(0);
                if (next) in.animate(1, spring);
            }
            in.step(dt);
            out.step(dt);
            if (leaving && out.value() <= 0.001) leaving.reset();
        }
        double shown() const { return std::clamp(in.value(), 0.0, 1.0); }
        double going() const { return std::clamp(out.value(), 0.0, 1.0); }
    };
    // The lower block as shown: its kind and, for the listening status, its sentence (the block's
    // identity) and button.
    struct LowerShown {
        Lower kind = Lower::none;
        std::string text;
        std::optional<Button> button;
        friend bool operator==(const LowerShown& a, const LowerShown& b) {
            return a.kind == b.kind && a.text == b.text;
        }
    };
    // What one handle's views keep between frames: the handle as last listed (drawn while it fades out
    // after leaving the list), its presence in the list, its ring group and the two labels.
    struct HandleFades {
        PointHandle last;
        Animated present{0};
        Animated ring{0};
        std::optional<RingLook> lastRing;
        Animated name{0}, ringName{0};
        std::string lastName, lastRingName;
        bool listed = false;
    };

    AppModel& m_model;
    Haptics& haptics() const;
    void tick() const;
    // The frame's input.
    void handleInput(StageBox box, const Handles& handles, bool anyOpen);
    void drawContent(StageBox box);
    void drawLower(StageBox box, const LowerShown& block, bool live);
    void drawHandles(StageBox box, const Handles& handles, bool visible);
    bool m_pressed = false;  // the drag surface holds a press
    double m_insideClickAt =
        -1;  // ImGui's time of the last left click on the layer; -1 when the last was not
    Pt m_pressStart;
    bool m_lastCrossWanted = false;
    double m_nextIdleCheck = -1;
    bool m_wheelTaken = false;
    bool m_pinching = false;
    double m_pinchSteps = 0;  // Ctrl + wheel steps of the running pinch
    ImVec2 m_lastMouse{-1e9f, -1e9f};
    Animated m_handlesShown{0};  // the handles' opacity: 1 while hovered or dragging, on the shared spring
    bool m_wasVisible = false;
    bool m_drawnHandles = false;
    Fade<std::string> m_prompt, m_label;
    Fade<LowerShown> m_lower;
    Fade<int> m_preview;
    std::map<Uuid, HandleFades> m_handleFades;
};

}  // namespace tessaron
