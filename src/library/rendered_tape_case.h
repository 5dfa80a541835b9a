// One tape in its case on the library's shelf: the picture the tape render composes for the tape's facts,
// style, width and turn, standing on a soft floor shadow; the drawn case (TapeCase) in its place when the
// render has no frames or gives no picture. The case itself is `width` points wide; the picture's frame
// is W = width ÷ 0.708 wide (the frames show the case with room round it). Keeps nothing of its own: every
// frame asks the render again, which answers from its caches. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <string>

#include "kit/theme.h"
#include "library/tape_render.h"
#include "platform/media/picture_orientation.h"
#include "tapes/tape_facts.h"

namespace tessaron {

// The soft shadow a case stands on: black, darkest in the middle at `strength` (0…1), nearly flat along
// its length and then falling off steeply, and like a bell across it.
struct FloorShadow {
    float strength = 0;

    // The shadow's strength for a theme: the device studio's light look on light themes, its dark one
    // on the others.
    static constexpr float kLight = 0.2f;
    static constexpr float kDark = 0.62f;
    static float strengthFor(const Theme& theme) { return theme.isLight ? kLight : kDark; }

    // Draws the shadow stretched over min…max under `id`; nothing when its picture cannot be had.
    void show(ImGuiID id, ImVec2 min, ImVec2 max) const;
};

// The shadow's picture: 192 × 48 premultiplied pixels, black with only the alpha varying, worked out in
// 32-bit floats. Made once for each strength and kept for the run (the pointer stays valid). Main thread.
const RgbaImage* floorShadowImage(float strength);

struct RenderedTapeCase {
    TapeFacts facts;
    TapeStyle style = TapeStyle::classic;
    double width = 116;            // the case's own width, points
    double turn = 0;               // radians: 0 the front, π the back
    TapeRender* render = nullptr;  // the shared render when none

    static constexpr double kCaseShare = 0.708;

    // What the case shows for a render of `frames` frames of `size`, at `scale` pixels a point: the frame
    // it takes (points), and for a composed picture its pixel width, its position in frames and where the
    // shadow lies in the frame.
    struct Plan {
        ImVec2 frame;
        int pixelWidth = 0;
        double position = 0;
        ImVec2 shadowCentre;
        ImVec2 shadowSize;
    };
    Plan plan(int frames, TapeRender::Size size, double scale) const;
    // The drawn case's frame when the render has no frames: width × 87/70 by width × 119/70.
    static ImVec2 fallbackFrame(double width);

    // What a screen reader says of it: the title, the made text in lower case and the length.
    static std::string accessibilityLabel(const TapeFacts& facts);

    // Draws it at the cursor under `id`, moving the cursor past its frame. True when the composed picture
    // showed, false for the drawn case (or for nothing, while the warm render still reads its frames or
    // paints its art).
    bool show(const char* id) const;
};

}  // namespace tessaron
