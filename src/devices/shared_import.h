// Taking in what a share file carries: a mini player device joins the devices, a pad set the pad sets
// of its model, unless an equal one is there already. Both are operations on the model, kept with the
// devices' other operations (app_model_shared_import.cpp, built into the application core). Main thread.
#pragma once

#include "controllers/pad_set.h"
#include "devices/mini_device.h"

namespace tessaron {

class AppModel;

// The device that stands for `shared` among the model's devices: the first that looks the same
// (MiniDevice::sameLook, with the values as read) and nothing changes; else a copy with a new id,
// "graphite" for a finish the catalogue lacks and its name cut to 40 characters and made free among all
// devices, appended and saved. The chosen device does not change.
MiniDevice addSharedDevice(AppModel& model, const MiniDevice& shared);

// The pad set that stands for `shared` in the model's pad-set book: the first with the same content and
// nothing changes; else a copy with a new id and its name cut to 40 characters and made unique within its
// model, appended and the book saved. No model's chosen set changes.
PadSet addSharedPadSet(AppModel& model, const PadSet& shared);

}  // namespace tessaron
