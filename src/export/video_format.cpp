/*
 * Supplies the texts for shapes and kinds, and works out the frame size of an output. The size
 * starts from an aspect, gives the longer side a fixed length by quality, and derives the other
 * side from it.
 */
#include "export/video_format.h"

#include <algorithm>

#include "platform/core/rounding.h"

namespace tessaron {

std::string_view title(VideoFormat format) {
    switch (format) {
        case VideoFormat::stage:
            return "Stage";
        case VideoFormat::reel:
            return "Reel";
        case VideoFormat::post:
            return "Post";
        case VideoFormat::square:
            return "Square";
        case VideoFormat::wide:
            return "Wide";
    }
    return "Stage";
}

std::optional<std::string> detail(VideoKind kind) {
    switch (kind) {
        case VideoKind::hevc:
            return "About half an MP4's size. Plays on Apple devices; older PCs may not.";
        case VideoKind::gif:
            return "Silent and looping, " + std::to_string(gifLongSide) + " px, " + std::to_string(gifFps) +
                   " fps, " + std::to_string(gifMaxSeconds) + " s at most.";
        case VideoKind::still:
            return "One frame, where the playhead is.";
        case VideoKind::frames:
            return "A PNG for every frame in a folder, with the sound beside them.";
        case VideoKind::mp4:
        case VideoKind::proRes:
            break;
    }
    return std::nullopt;
}

PixelSize pixelSize(VideoFormat format, VideoQuality quality, int stageWidth, int stageHeight) {
    double aspect = 16.0 / 9.0;
    switch (format) {
        case VideoFormat::stage:
            // A height below 1 keeps the 16:9 set above, which also avoids a division by zero.
            if (stageHeight >= 1) aspect = static_cast<double>(stageWidth) / stageHeight;
            break;
        case VideoFormat::reel:
            aspect = 9.0 / 16.0;
            break;
        case VideoFormat::post:
            aspect = 0.8;
            break;
        case VideoFormat::square:
            aspect = 1.0;
            break;
        case VideoFormat::wide:
            aspect = 16.0 / 9.0;
            break;
    }
    const double longSide = quality == VideoQuality::uhd ? 3840 : 1920;
    // An even side of about `value` pixels, never below 2 (a stage of width 0 gives an aspect of 0).
    auto even = [](double value) {
        // Rounding the half and doubling it makes the side even: a 1366 × 768 stage at hd gives
        // 1920 / 1.7786 = 1079.47, half of that rounds to 540, and the side is 1080. A half of 0
        // is raised to a side of 2.
        return std::max(2, 2 * clampToInt(roundHalfAway(value / 2), 0, 1 << 20));
    };
    // Wide and square shapes fix the width, tall ones the height: reel at hd is 0.5625 × 1920 =
    // 1080 by 1920.
    if (aspect >= 1) return {even(longSide), even(longSide / aspect)};
    return {even(aspect * longSide), even(longSide)};
}

}  // namespace tessaron
