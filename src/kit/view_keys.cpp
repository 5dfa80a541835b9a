/*
 * Asks for the alert first, so a press made while one shows is dropped for that frame, not kept.
 */
#include "kit/view_keys.h"

#include "platform/core/modal_alert.h"

namespace tessaron {

bool viewKeyPressed(ImGuiKey key, bool repeat) {
    return !ModalAlert::app().current() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), repeat);
}

bool viewReturnPressed() { return viewKeyPressed(ImGuiKey_Enter) || viewKeyPressed(ImGuiKey_KeyPadEnter); }

}  // namespace tessaron
