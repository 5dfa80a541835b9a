// The Displays pane: where the stage shows. "This window only", then one row per other display (the
// displays the window host lists now, all but the main window's, in their order), each with a switch;
// at most one is on, the one the output display is open on. With no other display, a note says how to
// get one. Everything is read from the model each time the pane is drawn, so a display plugged in
// shows at once. Main thread, inside the settings window's pane column.
#pragma once

namespace tessaron {

class AppModel;

struct DisplaySettings {
    static constexpr float kNoteAbove = 12;  // points over the note

    AppModel& model;

    // Draws the pane at the cursor, `width` points wide, and moves the cursor below it.
    void show(float width) const;
};

}  // namespace tessaron
