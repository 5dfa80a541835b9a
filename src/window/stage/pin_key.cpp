/*
 * Works out from the model and the clock what the pin key and the countdown dots should show, and
 * draws both afresh each frame. One test of the model decides the key's dimming, its help text and
 * whether a click counts, so the three agree within a frame. The fade lives in the kit's state
 * under the key's id, while the countdown derives its dots from its two times alone.
 */
#include "window/stage/pin_key.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app/app_model.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"
#include "platform/core/clock.h"

namespace tessaron {

bool PinKey::enabled(const AppModel& model) {
    return model.player && model.player->isPlaying() && model.book.get().current().has_value();
}

std::string PinKey::helpText(const AppModel& model) {
    if (!enabled(model))
        return "Pins the current scene at the playhead (M). Play a song and pick a scene first.";
    return "Pin scene " + std::to_string(*model.book.get().current() + 1) +
           " at the playhead, so it comes in here every time (M)";
}

void PinKey::show(AppModel& model) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const bool on = enabled(model);
    const ImGuiID id = ImGui::GetID("pin");
    bool appeared = false;
    Animated& fade = kit.state<Animated>(id, &appeared);
    // On its first frame the key takes its opacity at once; later the spring is started only when
    // the target changes, not on every frame.
    if (appeared) {
        fade.jump(opacity(on));
    } else if (fade.target() != opacity(on)) {
        fade.animate(opacity(on), Animation::uiSpring);
    }
    fade.step(kit.deltaTime());

    const FontFace face = Font::ui13();
    const ImVec2 text = face.measure("Pin");
    const RGB colour = on ? theme.ink : theme.ink.movedTowards(theme.bg, 0.38);
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * static_cast<float>(fade.value()));
    ImGui::BeginDisabled(!on);
    const KeyStyle style{.sunk = false, .padding = {0, 9, 0, 9}};
    const bool clicked = style.button("pin key", {text.x, 28}, [&](ImVec2 topLeft) {
        Painter::window().text(face, {topLeft.x, topLeft.y + (28 - text.y) / 2}, "Pin", colour);
    });
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) &&
        ImGui::GetCurrentContext()->HoveredIdTimer >= 0.5)
        ImGui::SetTooltip("%s", helpText(model).c_str());
    ImGui::PopStyleVar();
    if (clicked && on) model.pinSceneAtPlayhead();
}

int UndoCountdown::lit(double now) const {
    const double left = std::max(0.0, life - (now - since));
    // With a life of 6 s, 4.2 s left lights 5 dots, and so does exactly 5 s: the tiny subtraction
    // stops a rounding error just above a whole number from lighting one more. The cap matters
    // when `now` is before `since`.
    return std::min(kDots, static_cast<int>(std::ceil(left / life * kDots - 1e-9)));
}

void UndoCountdown::show() const {
    const Theme& theme = KitContext::current().theme();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const int on = lit(referenceSeconds());
    Painter painter = Painter::window();
    const float h = ImGui::GetTextLineHeight();
    for (int i = 0; i < kDots; ++i)
        painter.circle({at.x + kDot / 2 + i * kPitch, at.y + h / 2}, kDot / 2,
                       i < on ? theme.ink.movedTowards(theme.bg, 0.38) : theme.orbEmpty);
    ImGui::Dummy({width(), h});
}

}  // namespace tessaron
