// The Updates pane: the running version and build, with the key that checks for a new version now or,
// once an update that can be installed from here waits, restarts into it; whether the updater looks by
// itself; and this version's release notes. Read from the updater and the model each frame; every
// click is an updater or model operation. Main thread, inside the settings window's pane column.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessaron {

class AppModel;
class Updater;
struct WhatsNew;

struct UpdateSettings {
    static constexpr const char* kNone = "\u2013";  // a version or build that is not known

    AppModel& model;
    Updater& updater;
    // Where "Show" finds the release notes (see whatsNewOnRequest); none gives none.
    std::function<std::optional<WhatsNew>()> currentNotes = nullptr;
    std::function<std::vector<WhatsNew>()> builtInNotes = nullptr;
    // The running version and build; empty shows kNone.
    std::string version;
    std::string build;

    // Draws the pane at the cursor, `width` points wide, and moves the cursor below it.
    void show(float width) const;
};

}  // namespace tessaron
