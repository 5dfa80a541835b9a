// The pad-set still: the renderer set up as a gallery card shows a set, then one offscreen frame.
#include "models3d/controller_renderer.h"
#include "models3d/pad_set_picture.h"
#include "platform/core/clock.h"

namespace tessaron {

std::optional<gl::Image> padSetPicture(ControllerRenderer& renderer, double width, double height,
                                       const ControllerProfile& withJobs) {
    renderer.load(withJobs);
    renderer.margin = 16;
    renderer.softShadow = true;
    renderer.active.clear();
    for (std::size_t i = 0; i < withJobs.parts.size(); ++i) {
        const ControllerPart& part = withJobs.parts[i];
        if (part.role && !part.kind.continuous()) renderer.active.insert(static_cast<int>(i));
    }
    renderer.yaw = -12;
    renderer.tilt = 10;
    renderer.studioLights = 1;
    const double now = hostSeconds();
    const PadSetPictureScale drawn = padSetPictureScale(width);
    std::optional<gl::Image> shot = renderer.still(now, width, height, drawn.scale);
    if (!shot || !drawn.halved) return shot;
    return gl::halfSizeImage(*shot);
}

}  // namespace tessaron
