// A tape reel on screen: each frame its picture is composed from the reel's cached layers (TapeReel,
// ReelLight) at the display scale and shown through a texture the view keeps. Main thread, inside an
// ImGui frame with the window's GL context current; without one it draws nothing.
#pragma once

#include <imgui.h>

#include "tapes/tape_reel.h"

namespace tessaron {

struct TapeReelView {
    // Draws `reel` in the current window's draw list with its top-left corner at `at` (points) at
    // `opacity` (times the reel's own `shown`), in the kit's theme; `id` keeps its texture from frame to
    // frame. A reel with nothing shown draws nothing.
    static void show(ImGuiID id, ImVec2 at, const TapeReel& reel, double opacity = 1);
};

}  // namespace tessaron
