// The user's pictures folder, where pictures the program makes are saved by default. Defined with the
// other XDG folders (folders.cpp); declared apart so that the many users of folders.h need not change.
#pragma once

#include <filesystem>

namespace tessaron {

// XDG_PICTURES_DIR from $XDG_CONFIG_HOME/user-dirs.dirs ($HOME expanded), else ~/Pictures. The folder may
// not exist yet. Any thread.
std::filesystem::path picturesFolder();

}  // namespace tessaron
