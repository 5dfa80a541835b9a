/*
 * Looks up how strongly one pulse moves in a music frame and turns that level into the colour of a
 * small circle. Both dots share one lookup; one leaves the colour to the kit's pulse dot, the
 * other mixes its own and reserves its layout space before painting.
 */
#include "cards/live_dots.h"

#include <imgui.h>

#include <cstddef>

#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/panel_keys.h"

namespace tessaron {

double pulseLevel(const LiveFrame& frame, Pulse pulse) {
    // An index past the end of the frame's list reads as 0, so a short frame gives a dim dot.
    const auto index = static_cast<std::size_t>(pulse);
    return index < frame.pulses.size() ? frame.pulses[index] : 0;
}

void LivePulseDot::draw(Painter& painter, ImVec2 topLeft, const LiveFrame& frame, const Theme& theme) const {
    painter.circle({topLeft.x + kSize / 2, topLeft.y + kSize / 2}, kSize / 2,
                   PulseDot::colour(theme, pulse, pulseLevel(frame, pulse)));
}

void LivePulseDot::show() const {
    const double level = pulseLevel(KitContext::current().musicFrame(), pulse);
    PulseDot{.pulse = pulse, .brightness = level}.show();
}

RGB CardLiveDot::colour(const Theme& theme, double level) {
    // At a level of 0.4 the share is 0.6 × 0.65 = 0.39 towards bg.
    return theme.live.mixed(theme.bg, (1 - level) * 0.65);
}

void CardLiveDot::show() const {
    KitContext& kit = KitContext::current();
    const double level = pulseLevel(kit.musicFrame(), pulse);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy({kSize, kSize});
    Painter painter = Painter::window();
    painter.circle({at.x + kSize / 2, at.y + kSize / 2}, kSize / 2, colour(kit.theme(), level));
}

}  // namespace tessaron
