// The General pane: the application's palette (Auto or one of the five, as picture tiles, exactly one
// chosen), whether the side panel shows, whether closed cards carry previews, and the way to this
// version's release notes. Everything shown is read from the model each frame; every click is a model
// operation. Main thread, inside the settings window's pane column.
#pragma once

#include <functional>
#include <optional>
#include <vector>

namespace tessaron {

class AppModel;
struct WhatsNew;

struct GeneralSettings {
    static constexpr float kTileWidth = 96;   // points
    static constexpr float kTileHeight = 66;  // points
    static constexpr float kTileSpacing = 12;
    static constexpr float kTilesBelow = 26;  // points of padding under the tiles

    AppModel& model;
    // Where "Show" finds the release notes (see whatsNewOnRequest); none gives none.
    std::function<std::optional<WhatsNew>()> currentNotes = nullptr;
    std::function<std::vector<WhatsNew>()> builtInNotes = nullptr;

    // Draws the pane at the cursor, `width` points wide, and moves the cursor below it.
    void show(float width) const;
};

}  // namespace tessaron
