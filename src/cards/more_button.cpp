// The list is made on the dropdown's first frame, which follows the click at once, and kept in a block
// shared by the copies of the content the dropdown draws each frame, so its search and highlight last
// for as long as it is open; the next opening copies a content with a block of its own.
#include "cards/more_button.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"

namespace tessaron {

namespace {
constexpr const char* kSign = "⋯";
}  // namespace

RGB MoreButton::colour(const Theme& theme, bool hovering) {
    return hovering ? theme.ink : theme.ink.movedTowards(theme.bg, 0.38);
}

ImVec2 MoreButton::size() {
    const ImVec2 text = FontFace{ImGui::GetFont(), ImGui::GetFontSize()}.measure(kSign);
    return {std::max(text.x, kMinWidth), text.y};
}

void MoreButton::show(const char* id) const {
    const FontFace face{ImGui::GetFont(), ImGui::GetFontSize()};
    const ImVec2 text = face.measure(kSign);
    const ImVec2 box = size();
    DropdownButton{.trailing = true,
                   .help = help,
                   .labelSize = box,
                   .label =
                       [&](ImVec2 at, bool) {
                           // The button's own item is the last one: its hover is the label's.
                           const RGB shown = colour(KitContext::current().theme(), ImGui::IsItemHovered());
                           Painter::window().text(face, {at.x + (box.x - text.x) / 2, at.y}, kSign, shown);
                       },
                   .content =
                       [make = sections, list = std::make_shared<std::optional<ActionsList>>()](
                           const Dropdown::CloseAction& close) {
                           if (!*list) {
                               *list = ActionsList{.sections = make ? make() : std::vector<ActionSection>{},
                                                   .searchable = true,
                                                   .width = kListWidth,
                                                   .done = close};
                           }
                           (*list)->show("actions");
                       }}
        .show(id);
}

}  // namespace tessaron
