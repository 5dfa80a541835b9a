// The card sharing sheet's output area: "Copy" and "Save Image…" (Ctrl+S while the sheet shows) over the
// status line, which says what the last press did for 2.5 seconds, fading in and out on the 0.14 s
// spring. Each press shows the busy cursor from its own frame and draws the card picture afresh from the
// sheet's state at the next turn of the main queue, so the cursor is on screen while the picture
// renders. Main thread, inside a kit frame with the window's context current.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "devices/card_camera.h"

namespace tessaron {

class AppModel;

namespace card_output {

// Shows `text` as the status for 2.5 seconds: a newer text keeps its own full 2.5 seconds, and the same
// text flashed twice clears 2.5 seconds after the first.
void flash(const std::shared_ptr<CardSheet>& sheet, std::string text);
// Copy: the picture as a PNG on the clipboard, then "Copied" (or why it could not be); nothing without a
// picture.
void copyCard(AppModel& model, const std::shared_ptr<CardSheet>& sheet);
// Save Image…: the picture's PNG, then the save panel (PNG files, the device's name with "/" made "-",
// starting in the Pictures folder); the answer, later on the main queue, writes the file whole or not at
// all and flashes where it went, or that it couldn't be saved. Nothing without a picture or on cancel.
void saveCard(AppModel& model, const std::shared_ptr<CardSheet>& sheet);
// Shows the busy cursor from now, runs `work` at the next turn of the main queue, then takes the cursor
// down again (also when `work` throws).
void whileBusy(std::function<void()> work);
// Draws the keys and the status at the cursor, `width` points wide; gives the height drawn.
float show(AppModel& model, const std::shared_ptr<CardSheet>& sheet, float width);

}  // namespace card_output

}  // namespace tessaron
