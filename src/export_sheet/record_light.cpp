// The record light takes its time from the kit's clock, held to thirtieths of a second, so that it
// keeps no timer of its own and changes no more than 30 times a second.
#include "export_sheet/record_light.h"

#include <cmath>

#include "kit/kit_context.h"
#include "kit/painter.h"

namespace tessaron {

RGB recordColour(const Theme& theme) {
    return (theme.id == "graphite" || theme.id == "paper") ? theme.live : theme.ink;
}

RGB faintInk(const Theme& theme) { return theme.ink.movedTowards(theme.bg, 0.38); }

double RecordLight::opacity(double seconds) { return 0.5 + 0.5 * std::abs(std::sin(4 * seconds)); }

void RecordLight::draw(Painter& painter, ImVec2 topLeft, const Theme& theme) const {
    const double t = std::floor(KitContext::current().now() * 30) / 30;
    painter.circle({topLeft.x + kSize / 2, topLeft.y + kSize / 2}, kSize / 2, recordColour(theme),
                   opacity(t));
}

void RecordLight::show() const {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    Painter painter = Painter::window();
    draw(painter, at, KitContext::current().theme());
    ImGui::Dummy({kSize, kSize});
}

}  // namespace tessaron
