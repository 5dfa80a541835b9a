/*
 * Draws the update chip and fades it in and out with springs. show() does the work of a frame: it
 * reads the updater's ready update, steps the springs, draws the chip, claims its room in the row
 * and, on a click, hands the release notes to the model. What has to last between frames sits in
 * the kit context under a key made from `id`. shown() reads that same state back, so both must
 * make the key the same way.
 */
#include "chrome/update_badge.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <string>

#include "app/app_model.h"
#include "app/updater.h"
#include "kit/dot_glyph_views.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

constexpr float kUpdateBadgeSpacing = 6;
constexpr float kUpdateBadgePadX = 8;
constexpr float kUpdateBadgePadY = 4;
constexpr float kUpdateBadgeRadius = 6;
constexpr double kUpdateBadgeTooltipDelay = 0.5;
constexpr const char* kText = "Update available";

struct BadgeState {
    Animated hover{0};
    Animated opacity{0};
    int arrived = 0;
    bool wasShown = false;
    std::string version;  // of the update last shown, kept while it fades out
    // The kit's frame number at the last full drawing. shown() compares it with the current one,
    // so a stale min and max are not given out.
    std::uint64_t frame = 0;
    ImVec2 min, max;
};

// The badge's state is kept under its id alone, so that tests can read it between frames.
ImGuiID updateBadgePlaceId(const char* id) { return ImHashStr(id, 0, ImHashStr("UpdateBadge")); }

}  // namespace

const DotIcon& UpdateBadge::icon() {
    static const DotIcon made = DotIcon::fromFrames({
        {"...X...", "...X...", ".X.X.X.", "..XXX..", "X..X..X", "X.....X", "XXXXXXX"},
        {".X.X.X.", "..XXX..", "...X...", ".......", "X.....X", "X.....X", "XXXXXXX"},
        {"...X...", ".X.X.X.", "..XXX..", "...X...", "X.....X", "X.....X", "XXXXXXX"},
    });
    return made;
}

std::optional<UpdateBadge::Shown> UpdateBadge::shown(const char* id) {
    KitContext& kit = KitContext::current();
    const ImGuiID key = updateBadgePlaceId(id);
    if (!kit.onScreen(key)) return std::nullopt;
    const BadgeState& state = kit.state<BadgeState>(key);
    if (state.frame != kit.frame()) return std::nullopt;
    return Shown{state.min, state.max, state.hover.value(), state.arrived};
}

void UpdateBadge::show(AppModel& model, float rowHeight, const char* id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const ImGuiID key = updateBadgePlaceId(id);
    BadgeState& state = kit.state<BadgeState>(key);
    // Null without an updater, else a pointer to the updater's own optional. `waiting` covers both
    // cases and guards each dereference below.
    const std::optional<Updater::Ready>* ready = updater ? &updater->ready.get() : nullptr;
    const bool waiting = ready && ready->has_value();
    if (waiting) {
        state.version = (*ready)->version;
        if (!state.wasShown) ++state.arrived;  // each appearance plays the icon once
    }
    state.wasShown = waiting;
    // The spring is started only when its goal changes; without the comparison it would be started
    // again at every frame.
    if (state.opacity.target() != (waiting ? 1.0 : 0.0))
        state.opacity.animate(waiting ? 1 : 0, Animation::uiSpring);
    state.opacity.step(kit.deltaTime());
    // After the update is gone the chip keeps drawing, and keeps its room, until its opacity falls
    // under 1 percent. This return skips the frame stamp, so shown() then gives nothing.
    if (!waiting && state.opacity.value() < 0.01) return;

    const FontFace face = Font::ui13();
    const ImVec2 text = face.measure(kText);
    const float contentHeight = std::max(text.y, DotIconView::kSize);
    const ImVec2 size{kUpdateBadgePadX + DotIconView::kSize + kUpdateBadgeSpacing + text.x + kUpdateBadgePadX,
                      contentHeight + 2 * kUpdateBadgePadY};
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Centres the chip on the row, above its top if need be: a chip 24 points high in a 20-point
    // row starts 2 points above the cursor.
    const ImVec2 min{at.x, at.y + (rowHeight - size.y) / 2};
    const ImVec2 max{min.x + size.x, min.y + size.y};

    ImGui::PushID(id);
    ImGui::SetCursorScreenPos(min);
    // While the chip fades out no button is made, so it takes no click and its hover spring goes
    // back to 0.
    const bool pressed = waiting && ImGui::InvisibleButton("##badge", size);
    const bool hovering = waiting && ImGui::IsItemHovered();
    if (hovering && ImGui::GetCurrentContext()->HoveredIdTimer >= kUpdateBadgeTooltipDelay)
        ImGui::SetTooltip("Tessaron %s is ready: see what's new", state.version.c_str());
    ImGui::PopID();
    if (state.hover.target() != (hovering ? 1.0 : 0.0))
        state.hover.animate(hovering ? 1 : 0, Animation::tapSpring);
    state.hover.step(kit.deltaTime());

    Painter painter = Painter::window();
    const double opacity = state.opacity.value();
    painter.rect(min, max, theme.chip.movedTowards(theme.ink, kTint * state.hover.value()), opacity,
                 kUpdateBadgeRadius);
    DotIconView{.icon = &icon(), .colour = theme.ink, .playing = hovering, .once = state.arrived}.draw(
        painter,
        {min.x + kUpdateBadgePadX,
         min.y + kUpdateBadgePadY + (contentHeight - DotIconView::kSize) / 2 + 0.5f},
        ImGui::GetID("##badgeIcon"));
    painter.text(face,
                 {min.x + kUpdateBadgePadX + DotIconView::kSize + kUpdateBadgeSpacing,
                  min.y + kUpdateBadgePadY + (contentHeight - text.y) / 2},
                 kText, theme.ink, opacity);
    state.frame = kit.frame();
    state.min = min;
    state.max = max;
    // The chip claims 8 points less height than it draws, so the row keeps its height.
    ImGui::SetCursorScreenPos({at.x, at.y});
    ImGui::Dummy({size.x, std::max(0.0f, size.y - 2 * kUpdateBadgePadY)});

    if (pressed) {
        kit.haptics().perform(Haptics::Pattern::alignment);
        // A press implies `waiting`, so both dereferences hold. Without notes yet, the sheet gets
        // the version alone, marked pending.
        const Updater::Ready& update = **ready;
        model.whatsNew.set(update.notes ? *update.notes
                                        : WhatsNew{.version = update.version, .groups = {}, .pending = true});
    }
}

}  // namespace tessaron
