// The well and the key are drawn straight into the window's draw list by the kit's face styles; they are
// also recorded as plain rectangles (in the key edge and key colours) so that tests can read where the
// key stands. A segment keeps how often it has become chosen while on screen: its icon plays through once
// at each.
#include "cards/card_tab_bar.h"

#include <imgui_internal.h>

#include <algorithm>
#include <array>

#include "cards/flow_layouts.h"
#include "kit/dot_glyph_views.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"
#include "kit/values/dot_icon.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

// The order must match the numeric values of CardTab: the key's position comes from the value of
// `selection`, the segments' from their place here.
constexpr std::array<CardTab, 3> kTabs{CardTab::shape, CardTab::layer, CardTab::music};

// The key's position in segments from the left, kept between frames under the bar's id.
struct BarState {
    Animated index;
};

// Kept per segment under its button's id. `wasSelected` holds the last frame's choice, and
// `opened` counts the changes to chosen.
struct SegmentState {
    bool hovering = false;
    int opened = 0;
    bool wasSelected = false;
    Animated label{1};
};

// Moves `value` towards `target` on `spring` (jumping there on the view's first frame), then steps it by
// `dt`.
void follow(Animated& value, double target, bool appeared, Spring spring, double dt) {
    // The jump makes a bar appear with its key already in place instead of sliding in from the
    // first segment. Later, the spring is given a target only when it differs from the present
    // one.
    if (appeared) {
        value.jump(target);
    } else if (value.target() != target) {
        value.animate(target, spring);
    }
    value.step(dt);
}

}  // namespace

ImVec2 CardTabBar::keyMin(ImVec2 barMin, ImVec2 size, double index) {
    // A bar 304 points wide has segments of (304 - 4) / 3 = 100 points, so index 1.5 puts the
    // key's left edge 2 + 150 = 152 points from the bar's.
    const float segment = (size.x - 2 * kInset) / 3;
    return {barMin.x + kInset + static_cast<float>(index) * segment, barMin.y + kInset};
}

ImVec2 CardTabBar::keyMax(ImVec2 barMin, ImVec2 size, double index) {
    const ImVec2 min = keyMin(barMin, size, index);
    // A bar 3 points high would leave 3 - 4 = -1 for the key, which becomes 0.
    return {min.x + (size.x - 2 * kInset) / 3, min.y + std::max(size.y - 2 * kInset, 0.0f)};
}

void CardTabBar::show(const char* idText) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const FontFace face{ImGui::GetFont(), ImGui::GetFontSize()};
    ImGui::PushID(idText);
    const ImGuiID barId = ImGui::GetID("bar");

    std::array<std::string, 3> titles;
    std::array<ImVec2, 3> ideal;
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
        // Without a `title` function the segments show the tabs' enum names.
        titles[i] = title ? title(kTabs[i]) : std::string(enumName(kTabs[i]));
        const ImVec2 text = face.measure(titles[i]);
        ideal[i] = {kPadLeading + DotIconView::kSize + kIconSpacing + text.x + kPadTrailing,
                    kPadTop + std::max(DotIconView::kSize, text.y) + kPadBottom};
    }
    const ImVec2 inner = EqualWidths::sizeThatFits(ideal);
    const ImVec2 size{inner.x + 2 * kInset, inner.y + 2 * kInset};
    const ImVec2 at = ImGui::GetCursorScreenPos();

    bool appeared = false;
    BarState& bar = kit.state<BarState>(barId, &appeared);
    follow(bar.index, static_cast<double>(selection), appeared, Animation::tapSpring, kit.deltaTime());

    // Uses the animated index, not `selection`, so the key is drawn part of the way while it
    // slides.
    const ImVec2 keyLo = keyMin(at, size, bar.index.value());
    const ImVec2 keyHi = keyMax(at, size, bar.index.value());
    const double alpha = ImGui::GetStyle().Alpha;
    ImDrawList* list = ImGui::GetWindowDrawList();
    Face::sunkStyle(theme.keyEdge(), 24, theme)
        .fill(list, {at, {at.x + size.x, at.y + size.y}, kWellRadius}, alpha);
    Face::raisedStyle(false, theme.keyColour(), 20, theme).fill(list, {keyLo, keyHi, kKeyRadius}, alpha);
    // This painter has no draw list: the rectangles go to the recording only and do not cover the
    // faces just drawn.
    Painter record(nullptr);
    record.record(kit.recording());
    record.rect(at, {at.x + size.x, at.y + size.y}, theme.keyEdge());
    record.rect(keyLo, keyHi, theme.keyColour());

    const RGB dim = theme.ink.movedTowards(theme.bg, 0.38);
    Painter painter = Painter::window();
    const auto places = EqualWidths::place({at.x + kInset, at.y + kInset}, inner, kTabs.size());
    std::optional<CardTab> picked;
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
        const CardTab tab = kTabs[i];
        const bool selected = tab == selection;
        ImGui::SetCursorScreenPos(places[i].at);
        // The button comes before the label so that hover and press are known when the label is
        // drawn. Its id comes from the enum name, so a changed title does not lose the segment's
        // state.
        const bool clicked = ImGui::InvisibleButton(std::string(enumName(tab)).c_str(), places[i].proposed);
        const ImGuiID id = ImGui::GetItemID();
        bool segmentAppeared = false;
        SegmentState& segment = kit.state<SegmentState>(id, &segmentAppeared);
        segment.hovering = ImGui::IsItemHovered();
        // A segment already chosen on its first frame is not counted. The comparison has to come
        // before `wasSelected` is updated.
        if (!segmentAppeared && selected && !segment.wasSelected) ++segment.opened;
        segment.wasSelected = selected;
        // ImGui keeps a held button active when the pointer leaves it; requiring hover as well
        // lets the label brighten again.
        const bool pressing = ImGui::IsItemActive() && segment.hovering;
        follow(segment.label, pressing ? kPressed : 1, segmentAppeared, Animation::tapSpring,
               kit.deltaTime());

        // The padded label, centred in its slot.
        const float content = ideal[i].x - kPadLeading - kPadTrailing;
        // Half the spare width goes on the left: a label ideally 80 wide in a slot of 100 moves 10
        // points right. In a slot that is too narrow it stays at the leading padding.
        const float left =
            places[i].at.x + kPadLeading + std::max((places[i].proposed.x - ideal[i].x) / 2, 0.0f);
        const float middle = places[i].at.y + places[i].proposed.y / 2;
        // Multiplies the surrounding opacity, so a fully pressed label in a bar at 0.5 is drawn at
        // 0.3.
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, static_cast<float>(alpha * segment.label.value()));
        const DotIconView icon{.icon = &DotIcon::forTab(tab),
                               .colour = selected || segment.hovering ? theme.ink : dim,
                               .playing = segment.hovering && !selected,
                               .once = segment.opened};
        icon.draw(painter, {left, middle - DotIconView::kSize / 2}, ImHashStr("icon", 0, id));
        const float textX = left + DotIconView::kSize + kIconSpacing;
        // `content` covers icon, gap and title, so the clip ends at the title's measured right
        // edge, within any clip already set.
        ImGui::PushClipRect({textX, places[i].at.y}, {left + content, places[i].at.y + places[i].proposed.y},
                            true);
        painter.text(face, {textX, middle - face.measure(titles[i]).y / 2}, titles[i],
                     selected ? theme.ink : dim);
        ImGui::PopClipRect();
        ImGui::PopStyleVar();

        if (clicked && !selected) picked = tab;
    }
    // The segments moved the cursor, so it returns to the start and one item covers the whole bar
    // for the layout around it.
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy(size);
    ImGui::PopID();
    // Reported after everything is drawn and the id stack is restored. The bar does not change
    // `selection` itself; the key slides once the caller shows the bar with the new value.
    if (picked) {
        kit.haptics().perform(Haptics::Pattern::alignment);
        if (onSelect) onSelect(*picked);
    }
}

}  // namespace tessaron
