// The Stage pane: the stage's shape as six picture tiles, its drawing quality as two keys, and a key
// that puts the background picture back in the middle, unzoomed. The model's values are read each frame,
// so a refused change (a new shape while recording) leaves the chosen tile where it was. Main thread,
// inside the settings window's pane column.
#pragma once

namespace tessaron {

class AppModel;

struct StageSettings {
    static constexpr float kTileWidth = 82;   // points
    static constexpr float kTileHeight = 60;  // points
    static constexpr float kTileSpacing = 10;
    static constexpr float kTilesBelow = 18;  // points of padding under the tiles

    AppModel& model;

    // Draws the pane at the cursor, `width` points wide, and moves the cursor below it.
    void show(float width) const;
};

}  // namespace tessaron
