// Sharing pad sets and devices with other people: a pad set goes out as a share file with a picture
// beside it, offered in the share menu under the control that asked; pad-set and device files handed to
// Tessaron (opened from the file manager or given on the command line) come in, the settings open where
// the new item shows, and a single import is announced on the message line. Main thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devices/share/share_picture.h"
#include "platform/core/uuid.h"
#include "platform/gl/framebuffer.h"

namespace tessaron {

class AppModel;
class MenuAnchor;
struct ControllerProfile;

namespace Sharing {

// The size of the controller's still in a share picture, in points.
inline constexpr int kStillWidth = 900;
inline constexpr int kStillHeight = 760;

struct Hooks {
    // A still of the controller with its jobs lit at kStillWidth × kStillHeight, given the profile with
    // the pad set's jobs laid on; none when it cannot be drawn. None (the default): no picture, the file
    // goes alone.
    std::function<std::optional<gl::Image>(const ControllerProfile& withJobs)> still = nullptr;
    // Shows files in the file manager ("Show in Folder" of the share menu), on a worker. Default: the
    // desktop's file manager.
    std::function<void(const std::vector<std::string>& paths)> showInFolder;
};
Hooks& hooks();

// Shares the pad set `padSetID` of `profile`'s model: its file ("<name>.tessaronpads") and, when a still
// can be drawn, its 1080 × 1080 picture ("<name>.png") are written into a new folder of the model's
// share folder, then offered in the share menu under `anchor`'s control when one is given. Answers the
// files written, the picture first. Nothing is written for an id the pad-set book lacks, a set that
// cannot be encoded, or when the working folder cannot be held; no failure shows a message.
std::vector<std::filesystem::path> share(AppModel& model, const Uuid& padSetID,
                                         const ControllerProfile& profile, const MenuAnchor* anchor,
                                         const SharePicture::Colours& colours);

// Imports the share files among `files`, in order: each pad set joins the pad sets of its model (and
// the Controllers pane is to show that model), each device joins the devices, unless an equal one is
// there already. A file that cannot be read (not a plain file of at most 1 MiB, or not its kind's JSON)
// shows "That pad set file couldn't be read." or "That device file couldn't be read."; files of other
// kinds are skipped. Afterwards the settings open at the Mini player pane when a device came in, else at
// the Controllers pane when a pad set did; a single import is announced ("Dorian 2 is in your devices").
void open(AppModel& model, const std::vector<std::filesystem::path>& files);

}  // namespace Sharing

}  // namespace tessaron
