// The pill follows `chosen` on its own: a new index, from a click passed back or from outside, starts it
// towards the new place from wherever it is, so an interrupted slide never jumps.
#include "onboarding/template_tabs.h"

#include <algorithm>
#include <optional>

#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

// Kept by the kit under the strip's ID, because show() is const and a caller may build a new
// TemplateTabs each frame; pill() reads `drawn` back from it.
struct TabsState {
    Animated x;  // the pill's position in segments
    bool placed = false;
    TemplateTabs::Pill drawn;
};

// The height never falls below the face's size, so a text that measures lower still gets a full
// row.
ImVec2 tabSize(const FontFace& face, const std::string& text) {
    const ImVec2 t = face.measure(text);
    return {t.x + 2 * TemplateTabs::kPadX, std::max(t.y, face.size) + 2 * TemplateTabs::kPadY};
}

}  // namespace

ImVec2 TemplateTabs::size() const {
    const FontFace face = Font::ui13();
    ImVec2 widest{0, 0};
    for (const std::string& item : items) {
        const ImVec2 s = tabSize(face, item);
        widest = {std::max(widest.x, s.x), std::max(widest.y, s.y)};
    }
    // With three items whose widest text is 60, each tab is 60 + 24 = 84 and the strip 3 × 84 + 4
    // = 256; segment(256, 3) gives the 84 back.
    return {widest.x * static_cast<float>(items.size()) + 2 * kInset, widest.y + 2 * kInset};
}

float TemplateTabs::segment(float width, std::size_t count) {
    return (width - 2 * kInset) / static_cast<float>(std::max<std::size_t>(count, 1));
}

void TemplateTabs::show(const char* id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const ImVec2 strip = size();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::PushID(id);
    // pill() must build the same ID, with `id` pushed and then "##tabs", or it would not find this
    // state.
    TabsState& st = kit.state<TabsState>(ImGui::GetID("##tabs"));
    const double target = chosen;
    // The first showing puts the pill straight on its tab. After that the spring starts only when
    // its target differs from `chosen`, so a slide under way is not restarted every frame.
    if (!st.placed) {
        st.x.jump(target);
        st.placed = true;
    } else if (st.x.target() != target) {
        st.x.animate(target, Animation::tapSpring);
    }
    st.x.step(kit.deltaTime());

    ImDrawList* list = ImGui::GetWindowDrawList();
    Face::sunkStyle(theme.keyEdge(), 24, theme)
        .fill(list, {origin, {origin.x + strip.x, origin.y + strip.y}, kWellCorner});
    const float seg = segment(strip.x, items.size());
    const float pillHeight = std::max(strip.y - 2 * kInset, 0.0f);
    const float pillWidth = items.empty() ? 0 : seg;
    // The spring runs in segments, so a strip that changes width needs no new slide: at 1.5 with
    // 84-point segments the pill lies at 2 + 126 = 128.
    st.drawn = {kInset + static_cast<float>(st.x.value()) * seg, pillWidth, pillHeight};
    if (pillWidth > 0 && pillHeight > 0) {
        const ImVec2 pmin{origin.x + st.drawn.x, origin.y + kInset};
        Face::raisedStyle(false, theme.keyColour(), 20, theme)
            .fill(list, {pmin, {pmin.x + pillWidth, pmin.y + pillHeight}, kPillCorner});
    }

    const FontFace face = Font::ui13();
    Painter painter = Painter::window();
    const RGB quiet = theme.ink.movedTowards(theme.bg, 0.38);
    std::optional<int> clicked;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ImVec2 cell{origin.x + kInset + static_cast<float>(i) * seg, origin.y + kInset};
        const ImVec2 text = face.measure(items[i]);
        // Follows the index and not the pill, so the text colours switch at once while the pill
        // still slides.
        const bool isChosen = static_cast<int>(i) == chosen;
        painter.text(face, {cell.x + (seg - text.x) / 2, cell.y + (pillHeight - text.y) / 2}, items[i],
                     isChosen ? theme.ink : quiet);
        ImGui::SetCursorScreenPos(cell);
        ImGui::PushID(static_cast<int>(i));
        // ImGui asserts on a button of zero size, hence the floor of 1.
        if (ImGui::InvisibleButton("##tab", {std::max(seg, 1.0f), std::max(pillHeight, 1.0f)}) && !isChosen)
            clicked = static_cast<int>(i);
        ImGui::PopID();
    }
    ImGui::PopID();
    // The cells moved the cursor; going back and placing one Dummy makes the layout count the
    // whole strip as a single item.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(strip);
    if (clicked) {
        // The tap goes at once, before the caller's change shows.
        kit.haptics().perform(Haptics::Pattern::alignment);
        if (onSelect) onSelect(*clicked);
    }
}

TemplateTabs::Pill TemplateTabs::pill(const char* id) {
    ImGui::PushID(id);
    const ImGuiID key = ImGui::GetID("##tabs");
    ImGui::PopID();
    KitContext& kit = KitContext::current();
    // Without a strip on screen the result is all zeros.
    if (!kit.onScreen(key)) return {};
    return kit.state<TabsState>(key).drawn;
}

}  // namespace tessaron
