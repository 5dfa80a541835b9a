// The picture of the mini player's readout, for the screens of the 3D device, the card's readout still
// and the Live deck's controller screen: the very drawing of `MiniReadout`, made on Cairo by the kit's
// painter over a black plate with rounded corners. Main thread, inside a kit frame (the views ask for it
// while they draw).
#pragma once

#include <optional>

#include "devices/render/device_geometry.h"
#include "devices/render/device_pictures.h"
#include "kit/theme.h"
#include "model/view_choices.h"
#include "platform/gl/framebuffer.h"

namespace tessaron {

class AppModel;

// What a readout picture shows and how large.
struct ReadoutPictureSpec {
    double width = 0;   // points
    double height = 0;  // points
    double scale = 2;   // pixels a point
    double k = 1;       // the readout's scale
    bool fill = false;  // the meters face gives the room under its rings to a spectrum
    bool compact = false;
    std::optional<MiniFace> face;          // a fixed face; none shows the mini settings' face with the cards
    std::optional<MiniFace> shows;         // without a fixed face, the face to show in place of the mini's
    double insetX = 14;                    // points between the plate's edge and the readout, across
    double insetY = 14;                    // and down
    Theme theme = Theme::dusk();           // the readout's theme
    const char* id = "##readout picture";  // names the picture's meters in the kit's state
};

// The readout drawn at `spec`: a premultiplied image of width × height × scale pixels (rounded), black
// inside a rounded rectangle of radius 9 points and clear outside it; none when Cairo gives no surface.
std::optional<gl::Image> readoutImage(const AppModel& model, const ReadoutPictureSpec& spec);

// The device's readout screen for `geometry`: its `readoutSize` at 2 pixels a point, the readout at k 1
// filling as `readoutFills` says, in the mini settings' face, 14 points in, on dark in the device's
// finish. The device renderer's `readout` operation.
std::optional<DevicePicture> readoutPicture(const AppModel& model, const DeviceGeometry& geometry);

}  // namespace tessaron
