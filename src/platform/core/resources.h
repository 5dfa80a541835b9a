// The resources the build makes (the studio and surface maps, and later pictures and clips): the
// programs in tools/ draw them into the folder "resources" beside the executable, and an installed
// Tessaron keeps them in its data folder, found from the executable's own place. Code looks every
// resource up through resourceFolder(), never by a path of its own.
#pragma once

#include <filesystem>
#include <string>

namespace tessaron {

// The folder holding the built resources: the one set by setResourceFolder(), else "resources" beside
// the running executable, else the installed data folder relative to it (<bin>/../share/tessaron/
// resources). The last is given when neither exists (its files then fail to open, as a missing file
// does). Any thread.
std::filesystem::path resourceFolder();

// Points resourceFolder() at `folder` for the rest of the process; an empty path goes back to the
// executable's. For tests, which run from a folder of their own. Any thread.
void setResourceFolder(std::filesystem::path folder);

// The resource `name` ("studio.hdr") in resourceFolder(). Any thread.
std::filesystem::path resourcePath(const std::string& name);

}  // namespace tessaron
