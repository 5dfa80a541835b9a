// The pre-rendered frames of the tape case that the tape render composes (src/library/tape_render.h):
// the drawn case, TapeCase, over half a turn, each frame in three passes written as
// "<pass>_<frame, 4 digits>.png" (RGBA, straight alpha; "uv" at 16 bits). The case takes 0.708 of a
// frame's width and stands with its floor at 0.907 of its height; the floor shadow is left out (the
// rendered case lays its own). Needs a current GL context.
#pragma once

#include <filesystem>
#include <string>

namespace tessaron::tools {

// Where the drawn case sits in a frame `width` pixels wide: the frame's height, the case's width (pixels,
// drawn at one pixel a point) and the top-left corner of the drawn case's own picture in the frame.
struct TapeFramesLayout {
    int width = 0;
    int height = 0;
    double caseWidth = 0;
    int offsetX = 0;
    int offsetY = 0;

    static constexpr double kCaseShare = 0.708;
    static constexpr double kFloor = 0.907;
    static TapeFramesLayout of(int width);
};

// Writes `frames` frames (at least 1; frame k at the turn π·k ÷ (frames − 1)) `width` pixels wide into
// `folder`, which must exist. False with `error` filled when a picture cannot be drawn or written.
bool writeTapeCaseFrames(const std::filesystem::path& folder, int width, int frames, std::string* error);

}  // namespace tessaron::tools
