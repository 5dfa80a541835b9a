// Each new text comes in as a new line: it fades in from nothing rather than changing in place.
#include "controller_settings/screen_news.h"

#include <imgui.h>

#include <algorithm>

#include "app/app_model.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"
#include "window/stage/pin_key.h"

namespace tessaron {

namespace {

// Kept by the kit between frames under the caller's id, so a change of text can be noticed.
struct ScreenNewsState {
    std::string text;
    Animated opacity;
};

}  // namespace

std::optional<std::string> ScreenNews::text(const AppModel& model) {
    if (model.notice.get()) return model.notice.get();
    return model.message.get();
}

// The same test by which `text` prefers the notice, so the hint never stands beside a plain
// message.
bool ScreenNews::hints(const AppModel& model) { return model.notice.get().has_value(); }

float ScreenNews::show(const char* id, float width) const {
    const std::optional<std::string> shown = text(model);
    if (!shown) return 0;
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    ImGui::PushID(id);
    bool appeared = false;
    ScreenNewsState& state = kit.state<ScreenNewsState>(ImGui::GetID("##news"), &appeared);
    // Compared by content: the same words set again do not fade in anew. With reduced motion the
    // opacity jumps straight to 1 and the animation has nowhere to go.
    if (appeared || state.text != *shown) {
        state.text = *shown;
        state.opacity.jump(kit.reduceMotion() ? 1 : 0);
        state.opacity.animate(1, Animation::uiSpring);
    }
    state.opacity.step(kit.deltaTime());
    // A spring can swing past its target, so the value is held to the range an opacity may have.
    const double opacity = std::clamp(state.opacity.value(), 0.0, 1.0);

    const FontFace face = Font::ui10_5();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float lineHeight = std::max(face.measure("Hg").y, UndoCountdown::kDot);
    const float top = origin.y + 4;
    const float mid = top + lineHeight / 2;
    const bool hint = hints(model);
    // Read only with a notice, so a message gets no countdown even if a time is still set.
    const std::optional<double> since = hint ? model.noticeSince.get() : std::nullopt;
    // The row, centred across: the text, then the hint and the countdown, 6 points apart.
    float rowWidth = face.measure(*shown).x;
    // These sums must match the steps of `x` below. With a width of 300, a text of 100, a hint of
    // 80 and a countdown of 40, the row is 232 and starts 34 in; a row wider than `width` starts
    // at the left edge.
    if (hint) rowWidth += 6 + face.measure(kHint).x;
    if (since) rowWidth += 6 + UndoCountdown::width();
    float x = origin.x + std::max(0.0f, (width - rowWidth) / 2);
    Painter painter = Painter::window();
    const float textTop = mid - face.measure("Hg").y / 2;
    painter.text(face, {x, textTop}, *shown, theme.ink, opacity);
    x += face.measure(*shown).x + 6;
    if (hint) {
        painter.text(face, {x, textTop}, kHint, theme.ink.movedTowards(theme.bg, 0.38), opacity);
        x += face.measure(kHint).x + 6;
    }
    if (since) {
        // The countdown is handed no opacity, so it fades through the style's alpha, multiplied to
        // keep a fade already in force.
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * static_cast<float>(opacity));
        ImGui::SetCursorScreenPos({x, mid - ImGui::GetTextLineHeight() / 2});
        UndoCountdown{.since = *since, .life = kNoticeLife}.show();
        ImGui::PopStyleVar();
    }
    // Back to the left edge below the row, wherever the countdown left the cursor, in step with
    // the height returned.
    ImGui::SetCursorScreenPos({origin.x, top + lineHeight});
    ImGui::PopID();
    return 4 + lineHeight;
}

}  // namespace tessaron
