// The keys a view of the window reads from ImGui itself (Return, Esc, arrows). While an alert shows none
// reach the views: ImGui's modal keeps the mouse from what lies under the alert but not the keys, and an
// alert's Return and Esc are its own (the Esc that cancels quitting must not stop the export under it).
// The alert's own view reads ImGui directly.
#pragma once

#include <imgui.h>

namespace tessaron {

// Whether `key` went down in this frame (with `repeat`, or repeated), unless an alert shows. Inside an
// ImGui frame.
bool viewKeyPressed(ImGuiKey key, bool repeat = false);

// Return or keypad Enter, as viewKeyPressed reads them.
bool viewReturnPressed();

}  // namespace tessaron
