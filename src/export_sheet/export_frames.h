// `ExportFrames`: the framing overlay over the stage while the export is being set up. For every chosen
// shape but Stage it shows that shape's frame (the largest rectangle of its proportions inside the
// stage, placed by its framing point); the focused one is outlined with corner marks and its file size,
// the rest of the stage dimmed around it, the others dashed. Pointing at a shape tile previews its
// frame. It takes all pointer input over the stage: a click focuses a frame, a drag moves its framing
// point (snapping to the centre lines with a tick), a double click centres it.
//
// The gestures are steps over the model and the overlay's own state, callable without drawing; `show`
// runs them from ImGui's input once a frame. Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "export/export_request.h"
#include "export/video_format.h"

namespace tessaron {

class AppModel;
class Haptics;

struct ExportFrames {
    static constexpr float kCorner = 3;       // points: the frames' corner radius
    static constexpr double kDim = 0.5;       // the dim's opacity, black
    static constexpr double kSnap = 8;        // points from a centre line within which a frame sticks to it
    static constexpr double kDragStart = 1;   // points the pointer moves before a press becomes a drag
    static constexpr double kMinSlack = 0.5;  // points of room below which an axis stays centred

    // A point or a size in the overlay's own coordinates: points from the stage's top-left corner.
    struct Pt {
        double x = 0;
        double y = 0;
    };
    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
        bool contains(Pt p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
        double area() const { return width * height; }
        friend bool operator==(const Rect&, const Rect&) = default;
    };
    // The frame being dragged and its framing point when the drag began.
    struct Held {
        VideoFormat format = VideoFormat::stage;
        UnitPoint from;
    };
    // Whether the dragged frame sticks to the vertical (x) and horizontal (y) centre line.
    struct Centred {
        bool x = false;
        bool y = false;
        friend bool operator==(const Centred&, const Centred&) = default;
    };
    // The overlay's gesture state, reset each time it shows.
    struct Gesture {
        std::optional<Held> held;
        Centred centred;
    };

    AppModel& model;
    Pt stage;  // the stage rectangle's size, points

    // The shape's aspect, width ÷ height: 9:16, 4:5, 1, 16:9, and the stage's own (height at least 1)
    // for Stage.
    double aspect(VideoFormat shape) const;
    // The frame of `shape` with its framing point at `framing`: the largest rectangle of its aspect
    // inside the stage, placed by the point (0.5, 0.5 centres it).
    Rect frameRect(VideoFormat shape, UnitPoint framing) const;
    // The file's size for the shape at the chosen quality, "1080 × 1920".
    std::string sizeLabel(VideoFormat shape) const;
    // The chosen outputs with a frame (all but Stage), in choosing order.
    std::vector<ExportOutput> frames() const;
    // The frame in focus: the first whose shape is the model's focus, else the first; none without frames.
    std::optional<ExportOutput> focused() const;
    // The shape whose frame the hover preview shows: the hovered one unless it is the focused frame's.
    std::optional<VideoFormat> preview() const;

    // A click at `at`: inside the focused frame nothing; else the smallest frame under it (the earlier
    // on equal areas) takes the focus.
    void click(Pt at) const;
    // A double click at `at`, judged with `focusBefore` as the focus (the focus held before its first
    // click): the focused frame when under it, else the first frame under it in choosing order, takes the
    // focus and its point goes back to the centre, on the recentring spring.
    void doubleClick(Pt at, std::optional<VideoFormat> focusBefore) const;
    // One change of a drag that began at `start` and has moved by `moved`: the first change takes the
    // frame under the start (the focused one first, else the smallest) and holds it; every change then
    // puts the held frame's point where the pointer asks, sticking to the centre lines within 8 points,
    // with one alignment tick when an axis starts to stick.
    void dragChanged(Gesture& gesture, Pt start, Pt moved, Haptics& haptics) const;
    // The drag's end, whatever ended it.
    static void dragEnded(Gesture& gesture);

    // Draws the overlay over the stage rectangle `min`…`max` (whose size must be `stage`) and runs its
    // gestures.
    void show(ImVec2 min, ImVec2 max) const;

    // What the last frame drew, for tests: the dim's cut-out and the outlines as drawn (screen points).
    struct Drawn {
        std::optional<Rect> cutOut;
        std::vector<std::pair<VideoFormat, Rect>> frames;
        std::optional<std::pair<VideoFormat, Rect>> preview;
        double previewOpacity = 0;
        bool guideX = false, guideY = false;
    };
    static const Drawn& drawn();
};

}  // namespace tessaron
