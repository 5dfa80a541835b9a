// The card sharing sheet's output area: "Copy" and "Save Image…" (Ctrl+S while the sheet shows) over the
// status line, which says what the last press did for 2.5 seconds, fading in and out on the 0.14 s
// spring. Each press shows the busy cursor from its own frame and, at the next turn of the main queue,
// takes the sheet's state and has the card picture drawn afresh on the stills' thread; the cursor stays
// up until the picture is back, and the window goes on drawing meanwhile. Main thread, inside a kit
// frame.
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
// Copy: the picture as a PNG (made on the stills' thread, back later on the main queue) on the clipboard,
// then "Copied" (or why it could not be); nothing without a picture. `finished` is called on the main
// queue once the picture is back, whatever came of it.
void copyCard(AppModel& model, const std::shared_ptr<CardSheet>& sheet, std::function<void()> finished = {});
// Save Image…: the picture's PNG (made as for Copy), then the save panel (PNG files, the device's name
// with "/" made "-", starting in the Pictures folder); the answer, later on the main queue, writes the
// file whole or not at all and flashes where it went, or that it couldn't be saved. Nothing without a
// picture or on cancel. `finished` is called when the picture is back, before the panel opens.
void saveCard(AppModel& model, const std::shared_ptr<CardSheet>& sheet, std::function<void()> finished = {});
// Shows the busy cursor from now and runs `work` at the next turn of the main queue; the cursor comes
// down when `work` calls the `done` it is given (once; also when `done` is dropped uncalled).
void whileBusy(std::function<void(std::function<void()> done)> work);
// Draws the keys and the status at the cursor, `width` points wide; gives the height drawn.
float show(AppModel& model, const std::shared_ptr<CardSheet>& sheet, float width);

}  // namespace card_output

}  // namespace tessaron
