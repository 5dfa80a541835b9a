/*
 * Rebuilds the alert popup every frame from the queue's current request and passes the user's
 * choice back to that queue. Only the edited text, the focus wish and the count of the alert they
 * belong to live on between frames; they are set afresh when the queue's count changes. Field,
 * buttons and keys all write into one optional answer, which is handed over at the end of the
 * frame, once the request is no longer read.
 */
#include "window/modal_alert_view.h"

#include <imgui.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "kit/fonts.h"
#include "kit/shaped_text.h"

namespace tessaron {

namespace {

constexpr const char* kPopup = "##alert";
constexpr float kWidth = 320;  // points; the text wraps inside it

// ImGui's text callback that grows the std::string behind a field.
int growString(ImGuiInputTextCallbackData* data) {
    // ImGui asks for room here when the text outgrows the buffer. Resizing may move the string's
    // storage, so Buf must point at the new data or ImGui would go on writing into the old block.
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

// Without key repeat, so an Enter held down from one alert does not answer the next one too.
bool modalAlertViewPressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

}  // namespace

void ModalAlertView::draw(ModalAlertQueue& queue) {
    const ModalAlert::Request* request = queue.current();
    m_showing = request != nullptr;
    if (!request) {
        buttonsAt.clear();
        return;
    }
    // Comparing counts keeps what the user has typed while the same alert stays up over many
    // frames.
    if (queue.shownCount() != m_shown) {
        // A new alert: its field starts from its own text and takes the focus when asked to.
        m_shown = queue.shownCount();
        m_text = request->field ? request->field->text : std::string();
        m_focusField = request->field && request->field->focus;
    }
    // Also opens the popup again for the next alert, since each answer closes it.
    if (!ImGui::IsPopupOpen(kPopup)) ImGui::OpenPopup(kPopup);

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(kWidth, 0));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_AlwaysAutoResize;
    // EndPopup belongs only to a popup that began, hence the plain return.
    if (!ImGui::BeginPopupModal(kPopup, nullptr, flags)) return;

    std::optional<ModalAlert::Answer> answer;
    const FontFace title = Font::ui15();
    ImGui::PushFont(title.font);
    ImGui::PushTextWrapPos(0);
    textUnformatted(request->message);
    ImGui::PopTextWrapPos();
    ImGui::PopFont();
    if (!request->informative.empty()) {
        ImGui::Spacing();
        ImGui::PushTextWrapPos(0);
        textUnformatted(request->informative);
        ImGui::PopTextWrapPos();
    }
    if (request->field) {
        ImGui::Spacing();
        if (m_focusField) {
            // Acts on the next widget, so it must come right before the field; the flag is cleared
            // so that later frames leave the focus alone.
            ImGui::SetKeyboardFocusHere();
            m_focusField = false;
        }
        ImGui::SetNextItemWidth(request->field->width);
        if (m_text.capacity() < 64) m_text.reserve(64);
        atlasMeets(m_text.c_str());
        // The buffer is the string's whole capacity plus its terminator, not just its present
        // length, so typing fits without a resize until that is full.
        if (ImGui::InputTextWithHint(
                "##field", widgetLabel(request->field->placeholder).c_str(), m_text.data(),
                m_text.capacity() + 1,
                ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_EnterReturnsTrue, growString,
                &m_text)) {
            answer = ModalAlert::Answer{0, m_text};
        }
    }
    ImGui::Spacing();

    // The buttons at the right edge, the default one rightmost.
    const ImGuiStyle& style = ImGui::GetStyle();
    float row = 0;
    // Counts one spacing per button, one more than the row has; the cursor's place below adds it
    // back. Two buttons of 60 with spacing 8 give 136, so with the right edge at 300 the row
    // starts at 172 and ends at 300.
    for (const std::string& label : request->buttons) {
        row += ImGui::CalcTextSize(label.c_str()).x + style.FramePadding.x * 2 + style.ItemSpacing.x;
    }
    ImGui::SetCursorPosX(
        std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - row + style.ItemSpacing.x));
    buttonsAt.assign(request->buttons.size(), ImVec2());
    // Runs from the last button to the first, which puts button 0 rightmost. The index as ID keeps
    // buttons with equal labels apart.
    for (std::size_t i = request->buttons.size(); i-- > 0;) {
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Button(request->buttons[i].c_str())) answer = ModalAlert::Answer{i, m_text};
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        buttonsAt[i] = ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2);
        ImGui::PopID();
        if (i > 0) ImGui::SameLine();
    }

    // A tap between two frames reaches ImGui too: the window host hands its release over a frame down.
    if (!answer && (modalAlertViewPressed(ImGuiKey_Enter) || modalAlertViewPressed(ImGuiKey_KeyPadEnter))) {
        answer = ModalAlert::Answer{0, m_text};
    }
    if (!answer && modalAlertViewPressed(ImGuiKey_Escape)) {
        answer = ModalAlert::Answer{std::nullopt, m_text};
    }
    if (answer) {
        if (!request->field) answer->text.clear();
        ImGui::CloseCurrentPopup();
        queue.answer(std::move(*answer));
    }
    ImGui::EndPopup();
}

}  // namespace tessaron
