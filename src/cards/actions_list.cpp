// Rows are measured before they are drawn, so that the whole row rectangle can take the click and the
// highlight can lie behind its content. Details wrap at word boundaries into lines of their own.
#include "cards/actions_list.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string_view>

#include "kit/dot_glyph_views.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/values/dot_icon.h"

namespace tessaron {

namespace {

constexpr float kPadX = 12;     // points on both sides of rows and headers
constexpr float kPadY = 6;      // points above and below a row
constexpr float kIcon = 16;     // points: the icon box
constexpr float kIconGap = 10;  // points between the icon box and the text
constexpr float kLineGap = 2;   // points between a row's lines
constexpr float kBottom = 8;    // points under the last row

// `text` broken into lines no wider than `width` in `face`.
std::vector<std::string_view> wrapped(const FontFace& face, std::string_view text, float width) {
    std::vector<std::string_view> lines;
    if (!face.font) return {text};
    const float scale = face.size / face.font->FontSize;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (at < end) {
        const char* next = face.font->CalcWordWrapPositionA(scale, at, end, width);
        if (next == at) next = at + 1;  // at least one character a line
        std::string_view line(at, static_cast<std::size_t>(next - at));
        while (!line.empty() && (line.back() == ' ' || line.back() == '\n')) line.remove_suffix(1);
        lines.push_back(line);
        at = next;
        while (at < end && (*at == ' ' || *at == '\n')) ++at;
    }
    return lines;
}

RGB titleColour(const CardAction& action, const Theme& theme) {
    if (action.destructive && (theme.id == "graphite" || theme.id == "paper")) return theme.live;
    return theme.ink;
}

void drawDots(Painter& painter, const std::vector<std::vector<bool>>& rows, ImVec2 topLeft,
              const RGB& colour) {
    std::size_t columns = 0;
    for (const auto& row : rows) columns = std::max(columns, row.size());
    const std::size_t cells = std::max(columns, rows.size());
    if (cells == 0) return;
    const float pitch = kIcon / static_cast<float>(cells);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            if (rows[r][c])
                painter.circle({topLeft.x + pitch * (c + 0.5f), topLeft.y + pitch * (r + 0.5f)},
                               pitch * 0.36f, colour);
}

}  // namespace

void ActionsList::choose(const CardAction& action) const {
    if (!action.run) return;
    const std::function<void()> run = action.run;  // `done` may take the list away
    if (done) done();
    run();
}

void ActionsList::show(const char* id) const {
    const Theme& theme = KitContext::current().theme();
    const FontFace small = Font::ui10_5(), body = Font::ui13();
    const float textWidth = std::max(width - 2 * kPadX - kIcon - kIconGap, 1.0f);
    Painter painter = Painter::window();
    ImGui::PushID(id);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    float y = origin.y;
    // Rows are known by their place: builders may make new sections, with new ids, every frame.
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const ActionSection& section = sections[s];
        ImGui::PushID(static_cast<int>(s));
        if (!section.title.empty()) {
            y += 10;
            painter.text(small, {origin.x + kPadX, y}, section.title, theme.ink.movedTowards(theme.bg, 0.66));
            y += small.size + 4;
        } else {
            y += 6;
            painter.rect({origin.x, y}, {origin.x + width, y + 1}, theme.ink.movedTowards(theme.bg, 0.84));
            y += 1 + 6;
        }
        for (std::size_t a = 0; a < section.items.size(); ++a) {
            const CardAction& action = section.items[a];
            ImGui::PushID(static_cast<int>(a));
            const auto details = action.detail.empty() ? std::vector<std::string_view>{}
                                                       : wrapped(small, action.detail, textWidth);
            float textHeight = body.size;
            if (!details.empty()) textHeight += kLineGap + details.size() * small.size;
            const float height = kPadY * 2 + std::max(textHeight, kIcon + 1);
            ImGui::SetCursorScreenPos({origin.x, y});
            const bool clicked = ImGui::InvisibleButton("row", {width, height});
            const bool hot = ImGui::IsItemHovered();
            if (hot) {
                painter.rect({origin.x + 4, y}, {origin.x + width - 4, y + height}, theme.ink, 0.07, 6);
            }
            const RGB colour = titleColour(action, theme);
            const ImVec2 icon{origin.x + kPadX, y + kPadY + 1};
            if (action.dots) {
                drawDots(painter, *action.dots, icon, colour);
            } else if (action.icon) {
                DotIconView{.icon = &DotIcon::forLabel(*action.icon), .colour = colour, .playing = hot}.draw(
                    painter, icon, ImGui::GetID("icon"));
            } else {
                painter.text(body, icon, "\u00d7", colour);
            }
            const float left = icon.x + kIcon + kIconGap;
            float line = y + kPadY;
            painter.text(body, {left, line}, action.title, colour);
            if (action.checked) {
                const float mark = body.measure("\u2713").x;
                painter.text(body, {origin.x + width - kPadX - mark, line}, "\u2713", theme.ink);
            }
            line += body.size + kLineGap;
            for (std::string_view detail : details) {
                painter.text(small, {left, line}, detail, theme.ink.movedTowards(theme.bg, 0.38));
                line += small.size;
            }
            y += height;
            if (clicked) choose(action);
            ImGui::PopID();
        }
        ImGui::PopID();
    }
    y += kBottom;
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({width, y - origin.y});
    ImGui::PopID();
}

}  // namespace tessaron
