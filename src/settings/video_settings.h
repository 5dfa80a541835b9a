// The Video pane: what a new video starts with — its shape, its size, its frame rate and whether the
// song's sound goes in. Recording takes the first three; an export starts from all four. The model's
// values are read each frame, so a change refused while recording leaves the keys as they were. Main
// thread, inside the settings window's pane column.
#pragma once

namespace tessaron {

class AppModel;

struct VideoSettings {
    static constexpr float kIntroBelow = 8;  // points of padding under the introduction

    AppModel& model;

    // Draws the pane at the cursor, `width` points wide, and moves the cursor below it.
    void show(float width) const;
};

}  // namespace tessaron
