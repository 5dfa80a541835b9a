// The seven rows of a 3D space source: Look, Style, Speed (with its diamond: the low end hurries it),
// Rhythm, Movement, Height and Colour. The rows show the settings their owner hands in and send every
// change, one field at a time, through the owner's `edit`, which applies it undoably (and drops a change
// that alters nothing). The source card and the media layer cards use it; the rows are held in the
// RowFocus in scope. Main thread, inside an ImGui frame.
#pragma once

#include <functional>
#include <string>

#include "model/live_frame.h"
#include "model/source_settings.h"

namespace tessaron {

struct SpaceRows {
    using Change = std::function<void(SourceSettings&)>;

    SourceSettings source = {};
    std::function<void(const Change&)> edit = nullptr;

    // The Speed diamond's help.
    static std::string speedHelp(bool reacts);
    // The level the Speed diamond pulses with: the low pulse felt as float.
    static double speedLevel(const LiveFrame& frame);

    // Draws the rows one under another from the cursor, 4 points apart.
    void show(const char* id) const;
};

}  // namespace tessaron
