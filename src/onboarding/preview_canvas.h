// What the two Discover previews share: the canvas they draw in (a 316 × 226 child window at the cursor
// that clips its content and takes no input, so clicks and drags over a preview reach nothing), the
// moment each first showed and the drag engine of its own that its sample cards read, the loop's time,
// the smoothstep their motions follow and the fades along their edges. Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include "kit/theme.h"

namespace tessaron {

class StackReorder;

// s(x): x held to 0…1, then x²(3 − 2x).
double smoothstep(double x);

// The time of a looping preview `seconds` after it first showed: seconds modulo `loop`, or `still`
// always with Reduce Motion.
double loopTime(double seconds, double loop, double still, bool reduceMotion);

class PreviewCanvas {
public:
    inline static const ImVec2 kSize{316, 226};  // points
    static constexpr float kSideFade = 70;       // points: the fade along the right edge
    static constexpr float kBottomFade = 18;     // points: the fade along the bottom edge

    // Opens the canvas at the cursor under `id`; the first frame it shows starts its clock and makes
    // its drag engine, both kept while it is drawn every frame. Drawing faded by ImGui's disabled alpha
    // is not dimmed inside it.
    explicit PreviewCanvas(const char* id);
    // Closes it; the parent's cursor moves past it, as after any child window.
    ~PreviewCanvas();
    PreviewCanvas(const PreviewCanvas&) = delete;
    PreviewCanvas& operator=(const PreviewCanvas&) = delete;

    // The canvas's top-left corner on screen, and a point of the canvas (points, y down) on screen.
    ImVec2 origin() const { return m_origin; }
    ImVec2 at(float x, float y) const { return {m_origin.x + x, m_origin.y + y}; }
    // Seconds since the canvas first showed (the kit's frame time).
    double seconds() const { return m_seconds; }
    // The canvas's own drag engine, which its sample cards read in place of the panel's.
    StackReorder& reorder() const { return *m_reorder; }

    // Fills the strip min…max (screen points) with `colour`, clear at its left (top when `down`) and
    // opaque at its right (bottom).
    static void fade(ImVec2 min, ImVec2 max, const RGB& colour, bool down);
    // The canvas's two edge fades in `bg`: kSideFade along the right edge and kBottomFade along the
    // bottom, over everything drawn so far.
    void edgeFades(const RGB& bg) const;

private:
    ImVec2 m_origin;
    double m_seconds = 0;
    StackReorder* m_reorder = nullptr;
};

// Opens a child of the current window at the cursor, `size` points, that clips and takes no input; the
// cards inside take their width from it. Closes it on going, moving the cursor back to where it was.
class InertChild {
public:
    InertChild(const char* id, ImVec2 size);
    ~InertChild();
    InertChild(const InertChild&) = delete;
    InertChild& operator=(const InertChild&) = delete;

private:
    ImVec2 m_parentCursor;
};

}  // namespace tessaron
