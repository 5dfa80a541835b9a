// The 3D device's look of the moment, made from the mini player's settings and what plays: its layout,
// stage shape, finish, play key, own key and a stamp of the readout's text content, which changes when
// (and only when) the readout picture must be drawn again. Pure; main thread.
#pragma once

#include "devices/render/device_look.h"

namespace tessaron {

class AppModel;

// The finish the device is drawn in: the catalogue finish of `miniFinish`, else the application's theme.
Theme deviceFinish(const AppModel& model);

// The device's look now. The stamp reads "<face> <time left> <title> <whole seconds>", with " v<percent>"
// added while the volume card shows.
DeviceLook deviceLook(const AppModel& model);

}  // namespace tessaron
