// The device's printed pictures drawn with Cairo and Pango (the controller prints' canvas) at 3 pixels a
// point: key tops with their dot glyph or digit, the back's lettering, and the stage screen's still.
#pragma once

#include <vector>

#include "devices/render/device_pictures.h"
#include "platform/gl/framebuffer.h"

namespace tessaron {

class PrintedDevicePictures final : public DevicePictures {
public:
    static constexpr double kScale = 3;  // pixels a point

    // The glyph's 12 × 12 dots in an 18-point frame centred in the key's 28 × 28; a scene key's digit in
    // the regular face at 15 points.
    std::optional<DevicePicture> keyTop(const KeyPrint& print) override;
    // "Tessaron" under the mark's place, p = min(0.043 × height, 17), raised 1.1 p from the middle; on a
    // back over 300 points high the two lines of small print at the bottom. Black on clear.
    std::optional<DevicePicture> backPrint(double width, double height) override;
    // A black rounded rectangle (radius 9) with the stage picture at time 0 inset 4 points, its corners
    // rounded by 5.
    std::optional<DevicePicture> stageStill(const Theme& finish, double width, double height) override;
};

// The back's two lines of small print.
inline constexpr const char* kBackLines[2] = {"Mini · for Linux", "tessaron.app"};

// The stand-in stage picture at `time` seconds in `palette`, `width` × `height` pixels (a pixel a point):
// premultiplied RGBA, top row first, black under the bars. None for a size below 1. Any thread.
std::optional<gl::Image> drawStagePicture(const std::vector<RGB>& palette, double time, int width,
                                          int height);

}  // namespace tessaron
