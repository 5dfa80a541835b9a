// Tape reels on screen: each frame their pictures are composed from the reels' cached layers (TapeReel,
// ReelLight) at the display scale into one picture, shown through a texture the view keeps, so that a
// block of reels costs one upload a frame. Main thread, inside an ImGui frame with the window's GL
// context current; without one it draws nothing.
#pragma once

#include <imgui.h>

#include <vector>

#include "tapes/tape_reel.h"

namespace tessaron {

struct TapeReelView {
    // A reel within the picture: its top-left corner (points from the picture's) and its opacity, which
    // multiplies the reel's own `shown`.
    struct Placed {
        TapeReel reel;
        ImVec2 at;
        double opacity = 1;
    };
    // Draws `reels`, later over earlier, in one picture of `size` points whose top-left corner is at `at`,
    // in the current window's draw list and the kit's theme; `id` keeps its texture from frame to frame.
    // Draws nothing when no reel shows.
    static void show(ImGuiID id, ImVec2 at, ImVec2 size, const std::vector<Placed>& reels);
    // One reel with its top-left corner at `at`.
    static void show(ImGuiID id, ImVec2 at, const TapeReel& reel, double opacity = 1);
};

}  // namespace tessaron
