// The Pictures pane: how often the stage steps to its next picture on its own, the pace videos play at
// unless a video has its own, and a way to add pictures. The model's values are read each frame; every
// key is a model operation. Main thread, inside the settings window's pane column.
#pragma once

namespace tessaron {

class AppModel;

struct PictureSettings {
    AppModel& model;

    // Draws the pane at the cursor, `width` points wide, and moves the cursor below it.
    void show(float width) const;
};

}  // namespace tessaron
