// The trimmer under a video's clip controls: the video as a strip of up to ten frames in a recessed well,
// a handle at the loop's start and one at its end, and the parts outside the loop shaded. Dragging a
// handle moves that end of the loop, dragging between the handles slides the whole loop, and dragging
// the end handle while one bar's length is known snaps the loop to whole bars (a tick each time the
// count changes; Ctrl frees it). Every change goes out as a whole new clip through `onChange`; the
// trimmer keeps only its strip and the state of a drag. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "model/clip_settings.h"

namespace tessaron {

struct ClipTrimmer {
    static constexpr float kHeight = 50;       // points
    static constexpr float kInset = 5;         // points from the well's edge to the strip
    static constexpr float kStripHeight = 40;  // points
    static constexpr float kGrab = 12;         // points around a handle that take it
    static constexpr float kHandleWidth = 8;   // points
    static constexpr float kHandleHeight = 48;
    static constexpr double kShortest = 0.1;  // seconds: the shortest loop

    std::string path = {};  // the video file
    ClipSettings clip = {};
    std::optional<double> clipBar = std::nullopt;  // video seconds one bar covers; none: no bars
    std::function<void(const ClipSettings&)> onChange = nullptr;

    // What a drag holds.
    enum class Part { start, end, loop };
    struct Drag {
        std::optional<std::pair<Part, ClipSettings>> held;  // the part and the clip as the drag began
        std::optional<int> lastBars;                        // the count last snapped to in this drag
    };

    // The loop shown, as fractions (a, b) of the video: the clip's loop window over the duration, or
    // (0, 1) while the duration is not above 0.
    static std::pair<double, double> shown(const ClipSettings& clip, std::optional<double> clipBar,
                                           double duration);
    // One step of a drag over a strip `width` points wide (the trimmer's width less 10) that began at
    // `s` and stands at `x` (points from the trimmer's left edge), with Ctrl down or not: the clip it
    // makes, or none when nothing changes. The first step of a drag picks what it holds. `tick` is set
    // when the snapped bar count changed after the drag's first snap.
    static std::optional<ClipSettings> dragged(Drag& drag, const ClipSettings& clip,
                                               std::optional<double> clipBar, double duration, double width,
                                               double s, double x, bool ctrl, bool& tick);
    // "2.0 to 6.5 seconds" for the loop window; empty while the duration is not above 0.
    static std::string accessibilityValue(const ClipSettings& clip, std::optional<double> clipBar,
                                          double duration);

    // Draws the trimmer at the cursor across the width available and handles its drag. `id` names its
    // state; the strip is asked for when it first shows.
    void show(const char* id) const;
    // The duration the trimmer `id` (in the current ID scope) knows, 0 before its strip came. For tests.
    static double duration(const char* id);
};

}  // namespace tessaron
