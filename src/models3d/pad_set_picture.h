// A still of a controller with its pad set's jobs lit, drawn by a controller renderer: the pictures of the
// pad-set gallery's cards and of a shared pad set.
#pragma once

#include <optional>

#include "controllers/controller_profile.h"
#include "platform/gl/framebuffer.h"

namespace tessaron {

class ControllerRenderer;

// How a pad-set picture `width` points wide is drawn: from 500 points at 2 pixels a point; narrower ones
// at 4, then halved, for smooth edges.
struct PadSetPictureScale {
    double scale = 2;
    bool halved = false;
    friend bool operator==(const PadSetPictureScale&, const PadSetPictureScale&) = default;
};
inline PadSetPictureScale padSetPictureScale(double width) {
    return width >= 500 ? PadSetPictureScale{2, false} : PadSetPictureScale{4, true};
}

// Loads `withJobs` (the profile with the pad set's jobs laid on) into `renderer` and draws it as its pad
// set shows: 16 points of margin, the soft shadow, the parts with a job lit (knobs and faders aside),
// turned −12° and tilted 10° under the studio's lights, width × height points. None when the still cannot
// be made. Thread of the renderer's context.
std::optional<gl::Image> padSetPicture(ControllerRenderer& renderer, double width, double height,
                                       const ControllerProfile& withJobs);

}  // namespace tessaron
