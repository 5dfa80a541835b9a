/*
 * Lays out a label, its control and, for sliders, a field and an optional diamond across the width
 * the window offers, and hands changes to the caller's closures. A row notes its corner and width
 * first, places its pieces by absolute position, and ends by claiming its full rectangle and
 * showing its help. That last step has to follow the pieces, because rowHelp stays silent when a
 * control is hovered.
 */
#include "cards/plain_rows.h"

#include <algorithm>

#include "cards/live_rows.h"
#include "cards/setting_rows.h"
#include "kit/dot_slider.h"
#include "kit/value_field.h"

namespace tessaron {

namespace {

constexpr float kPlainRowsHeight = SettingRowLayout::kHeight;

struct PlainRowsFrame {
    ImVec2 at;
    float width = 0;
    static PlainRowsFrame here() {
        return {ImGui::GetCursorScreenPos(), std::max(ImGui::GetContentRegionAvail().x, 1.0f)};
    }
    void place(float x, float height) const {
        ImGui::SetCursorScreenPos({x, at.y + (kPlainRowsHeight - height) / 2});
    }
    float right() const { return at.x + width; }
    void end(const std::string& help) const {
        ImGui::SetCursorScreenPos(at);
        ImGui::Dummy({width, kPlainRowsHeight});
        rowHelp(at, {at.x + width, at.y + kPlainRowsHeight}, help);
    }
};

// Returns the x where the next piece starts, one gap after the label.
float drawLabel(const PlainRowsFrame& row, const std::string& title) {
    const RowLabel label{title};
    const ImVec2 size = label.size();
    row.place(row.at.x, size.y);
    label.show("label");
    return row.at.x + size.x + SettingRowLayout::kSpacing;
}

}  // namespace

void rowHelp(ImVec2 min, ImVec2 max, const std::string& help) {
    if (help.empty() || !ImGui::IsMouseHoveringRect(min, max) || ImGui::IsAnyItemActive()) return;
    // Keeps the help away when another window, such as an open popup, covers the row.
    if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) return;
    // A control's own help wins over the row's.
    if (ImGui::IsAnyItemHovered()) return;
    // Passed through %s so that a percent sign in the help is printed, not read as a format.
    ImGui::SetTooltip("%s", help.c_str());
}

void SliderRow::show(const char* id) const {
    ImGui::PushID(id);
    const PlainRowsFrame row = PlainRowsFrame::here();
    const float sliderX = drawLabel(row, title);
    const float column = row.right() - SettingRowLayout::kDiamondColumn;
    const float fieldX = column - SettingRowLayout::kSpacing - fieldWidth;
    // The slider fills what the label, field and column leave; the floor of 8 keeps its width
    // positive in a narrow window.
    const float sliderWidth = std::max(fieldX - SettingRowLayout::kSpacing - sliderX, 8.0f);

    RowFocus* focus = RowFocus::current();
    row.place(sliderX, DotSlider::kHeight);
    DotSlider{.value = value,
              .push = 0,
              .accent = accent,
              .label = label,
              .detent = detent,
              .onChange = onChange,
              .onReset = onReset,
              .onDragging =
                  [focus, name = title](bool dragging) {
                      if (focus) RowFocus::hold(*focus, name, dragging);
                  }}
        .show("slider", sliderWidth);

    row.place(fieldX, ImGui::GetTextLineHeight());
    // Typed and dragged values go out through the same onChange.
    ValueField{.text = format ? format(value) : std::string(),
               .parse = parse,
               .onCommit = onChange,
               .width = fieldWidth,
               .alignment = Alignment::trailing(),
               .value = value,
               .format = format}
        .show("field");

    // Without a diamond the column stays empty, so fields of equal width line up between rows.
    if (diamond) {
        row.place(column, Diamond::kFrame);
        diamond->show("diamond");
    }
    row.end(help);
    ImGui::PopID();
}

void TabsRow::show(const char* id) const {
    ImGui::PushID(id);
    const PlainRowsFrame row = PlainRowsFrame::here();
    const float x = drawLabel(row, title);
    row.place(x, ImGui::GetTextLineHeight());
    if (tabs) tabs();
    row.end(help);
    ImGui::PopID();
}

}  // namespace tessaron
