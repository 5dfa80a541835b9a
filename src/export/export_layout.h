// How an export lays its outputs over the drawn stage: the crop each output cuts from the drawn frame,
// the size the stage is drawn at so that every crop has its writer's pixels, and the frames each output
// takes. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "export/export_request.h"
#include "export/export_sound.h"
#include "stage/stage_renderer.h"
#include "stage/stage_shape.h"

namespace tessaron {

struct ExportLayout {
    // The tallest stage an export draws, in pixels.
    static constexpr int tallestDrawing = 4320;
    // The least stage size an export lays out for (pixels); smaller stages count as this.
    static constexpr int leastStageWidth = 16;
    static constexpr int leastStageHeight = 9;

    // The request's stage pixels raised to at least 16 × 9.
    static StageRenderer::PixelSize stageSize(std::pair<int, int> stagePixels);

    // The crop of an output of `writer` pixels framed at `framing` from a stage of `stage` pixels, in unit
    // coordinates of the drawn frame: as high as the stage when the output is no wider than it, else as
    // wide; the framing point (each axis held to 0…1, a coordinate that is no number counting as 0)
    // slides it from one edge to the other.
    static StageRect crop(StageRenderer::PixelSize stage, StageRenderer::PixelSize writer, UnitPoint framing);

    // The size to draw the stage at so that each crop has at least its writer's pixels: the stage
    // height raised as the outputs need, made even and held to 4320, and the stage's aspect across, both
    // sides even and at least 2. When the width would pass `largestTexture` (the GL context's largest
    // texture side; 0 for no limit) the height is lowered, keeping the aspect, until it fits.
    static StageRenderer::PixelSize drawSize(StageRenderer::PixelSize stage,
                                             const std::vector<StageRenderer::PixelSize>& writers,
                                             const std::vector<StageRect>& crops, int largestTexture = 0);

    // The frames of a stretch of `seconds` at `fps` as the exporter counts them (rounded up, a product a
    // hair above a whole number counting as that number), at least 1.
    static std::int64_t frames(double seconds, int fps);

    // The frames one output takes among the `count` frames of an export from `exportStart` (song
    // seconds): all of them when the output's start is not before its end; else from its start, rounded
    // to the nearest frame and held inside the export, for its length in frames (at least 1, no more than
    // are left).
    static ExportSpan span(const ExportOutput& output, double exportStart, int fps, std::int64_t count);
};

}  // namespace tessaron
