// The texts are broken into lines before anything is placed, so the row's height, and with it the
// control's centre, is that of the lines actually drawn.
#include "settings/setting_row.h"

#include <algorithm>

#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/tab_path.h"

namespace tessaron {

// Works out all positions without drawing, so height and show agree on the same row. The lines are
// views, so the result owns no text.
SettingRow::Layout SettingRow::layout(float width) const {
    const FontFace body = Font::ui13(), small = Font::ui10_5();
    const bool hasControl = static_cast<bool>(control);
    Layout out;
    // texts, spacer and control, 24 points apart: the spacer's two gaps, or one when nothing follows it.
    const float taken = hasControl ? 2 * kSpacing + controlSize.x : kSpacing;
    // In a 400-point row an 80-point control takes 128, leaving 272 for the texts; with no control
    // they get 376. The floor of 1 keeps the wrapping width positive in a very narrow row.
    out.textWidth = std::max(width - taken, 1.0f);
    out.titleLines = wrappedLines(body, title, out.textWidth);
    out.textHeight = static_cast<float>(out.titleLines.size()) * body.size;
    if (detail) {
        out.detailLines = wrappedLines(small, *detail, out.textWidth);
        out.textHeight += kTextSpacing + static_cast<float>(out.detailLines.size()) * small.size;
    }
    // The taller of the two sets the line and the other is centred in it. Texts 37 points high
    // beside a 23-point control put the texts at 14, the control at 21 and the height at 65.
    const float lineHeight = std::max(out.textHeight, hasControl ? controlSize.y : 0.0f);
    out.text = {0, kPadding + (lineHeight - out.textHeight) / 2};
    out.control = {width - controlSize.x, kPadding + (lineHeight - controlSize.y) / 2};
    out.height = lineHeight + 2 * kPadding;
    return out;
}

float SettingRow::height(float width) const { return layout(width).height + (last ? 0 : 1); }

void SettingRow::show(const char* id, float width) const {
    if (width <= 0) width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const Layout l = layout(width);
    const Theme& theme = KitContext::current().theme();
    const FontFace body = Font::ui13(), small = Font::ui10_5();
    ImGui::PushID(id);
    ImGui::BeginGroup();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Claims the whole row before the control moves the cursor about inside it.
    ImGui::Dummy({width, l.height});

    Painter painter = Painter::window();
    float y = at.y + l.text.y;
    for (const std::string_view line : l.titleLines) {
        painter.text(body, {at.x + l.text.x, y}, line, theme.ink);
        y += body.size;
    }
    // With no detail the next loop draws nothing, so this gap has no effect.
    y += kTextSpacing;
    for (const std::string_view line : l.detailLines) {
        painter.text(small, {at.x + l.text.x, y}, line, theme.ink.movedTowards(theme.bg, 0.38));
        y += small.size;
    }
    if (control) {
        ImGui::SetCursorScreenPos({at.x + l.control.x, at.y + l.control.y});
        control();
    }
    // The control leaves the cursor wherever it ended, so it is put back at the row's lower edge.
    ImGui::SetCursorScreenPos({at.x, at.y + l.height});
    // The last row still submits an empty item, since ImGui expects one after the cursor is moved
    // by hand.
    if (last)
        ImGui::Dummy({width, 0});
    else
        Rule{}.show(width);
    ImGui::EndGroup();
    ImGui::PopID();
}

}  // namespace tessaron
