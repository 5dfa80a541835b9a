// Taking in what a share file carries: a mini player device joins the devices, a pad set the pad sets
// of its model, unless an equal one is there already. Both are operations on the model, kept with the
// devices' other operations (app_model_shared_import.cpp, built into the application core). Main thread.
#pragma once

#include <optional>

#include "controllers/pad_set.h"
#include "devices/mini_device.h"

namespace tessaron {

class AppModel;

// The device that stands for `shared` among the model's devices: the first that looks the same
// (MiniDevice::sameLook) as read, or as a copy of the same file is kept (its finish, its name as one line
// cut to 40 characters or, blank, its finish's name, perhaps numbered), and nothing changes; else such a
// copy with a new id, its name made free among all devices, appended and saved. The chosen device does
// not change.
MiniDevice addSharedDevice(AppModel& model, const MiniDevice& shared);

// The pad set that stands for `shared` in the model's pad-set book: the first with the same content, as
// read or as a copy of the same file is kept (its name as one line cut to 40 characters, "My pad set" when
// blank, perhaps numbered), and nothing changes; else such a copy with a new id and its name made unique
// within its model, appended and the book saved. None, and nothing changes, when the book with the copy
// would be longer than the store takes. No model's chosen set changes.
std::optional<PadSet> addSharedPadSet(AppModel& model, const PadSet& shared);

}  // namespace tessaron
