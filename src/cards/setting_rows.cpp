// A row's arrival is timed on the kit's clock rather than a queued task: the row checks on each frame
// whether its moment has come, so a row that goes away before then simply never arrives.
#include "cards/setting_rows.h"

#include <imgui_internal.h>

#include <algorithm>

#include "kit/dot_glyph_views.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/values/dot_icon.h"

namespace tessaron {

namespace {

RowFocus* g_focus = nullptr;  // main thread only

// Clock readings this close count as equal: a delay of 0.4 s measured on a clock stepped in
// sixtieths has still passed.
constexpr double kClockSlack = 1e-9;

// False when nothing is held, as is holdsThis: then no row is dimmed and no label lit.
bool holdsOther(const RowFocus* focus, const std::string& title) {
    return focus && focus->held() && *focus->held() != title;
}

bool holdsThis(const RowFocus* focus, const std::string& title) {
    return focus && focus->held() && *focus->held() == title;
}

struct RowState {
    bool arrived = false;
    std::optional<double> arrivesAt;  // host seconds
    Animated opacity;
};

struct LabelState {
    bool hovering = false;
    Animated lit;
};

}  // namespace

// [SECTION] RowFocus

void RowFocus::hold(RowFocus& focus, const std::string& title, bool on) {
    if (on) {
        focus.held.set(title);
    } else if (focus.held() == title) {
        // Only the title that is held can release it: if B has taken over the hold, a late release
        // from A leaves it alone.
        focus.held.set(std::nullopt);
    }
}

RowFocus* RowFocus::current() { return g_focus; }

// Remembers the focus it replaces, so scopes can nest; they have to end in reverse order, as local
// objects do.
RowFocusScope::RowFocusScope(RowFocus& focus) : m_previous(g_focus) { g_focus = &focus; }

RowFocusScope::~RowFocusScope() { g_focus = m_previous; }

// [SECTION] CardRow

CardRow::CardRow(const char* idText, const std::string& title, std::optional<int> index) {
    KitContext& kit = KitContext::current();
    const ImGuiID id = ImGui::GetID(idText);
    bool appeared = false;
    RowState& state = kit.state<RowState>(id, &appeared);
    const bool motion = !kit.reduceMotion();
    // Only a row's first frame sets its moment: index 2 waits two kStagger, a negative index
    // counts as 0. Rows without an index do not wait.
    if (appeared && index && motion) state.arrivesAt = kit.now() + std::max(*index, 0) * kStagger;
    bool arriving = false;
    // A row due at 0.4 still arrives when the clock reads 0.3999999999, since the missing 1e-10 is
    // within the slack.
    if (state.arrivesAt && kit.now() + kClockSlack >= *state.arrivesAt) {
        state.arrivesAt.reset();
        state.arrived = true;
        arriving = true;
    }
    const double target = holdsOther(RowFocus::current(), title) ? kDimmed : 1;
    const double shown = (state.arrived || !motion || !index) ? target : 0;
    if (appeared) {
        state.opacity.jump(shown);
    } else if (shown != state.opacity.target()) {
        // The rise on arrival uses uiSpring; later dimming and brightening use tapSpring.
        state.opacity.animate(shown, arriving ? Animation::uiSpring : Animation::tapSpring);
    }
    state.opacity.step(kit.deltaTime());
    m_opacity = std::clamp(state.opacity.value(), 0.0, 1.0);
    // Multiplies the alpha in force, so a fade around the row, like the one for Step in pulseTab,
    // still counts. The destructor pops it, so the object has to live until the row's last piece
    // is drawn.
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * static_cast<float>(m_opacity));
}

CardRow::~CardRow() { ImGui::PopStyleVar(); }

// [SECTION] RowLabel

ImVec2 RowLabel::size() const {
    // The width does not depend on the title, which lets the controls after the labels start at
    // the same x in each row.
    return {DotIconView::kSize + kSpacing + kTitleWidth, std::max(DotIconView::kSize, ImGui::GetFontSize())};
}

void RowLabel::show(const char* idText) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const ImVec2 extent = size();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton(idText, extent);
    const ImGuiID id = ImGui::GetItemID();
    bool appeared = false;
    LabelState& state = kit.state<LabelState>(id, &appeared);
    state.hovering = ImGui::IsItemHovered();

    const double held = holdsThis(RowFocus::current(), title) ? 1 : 0;
    if (appeared) {
        state.lit.jump(held);
    } else if (held != state.lit.target()) {
        state.lit.animate(held, Animation::tapSpring);
    }
    state.lit.step(kit.deltaTime());
    const double lit = std::clamp(state.lit.value(), 0.0, 1.0);

    const RGB faint = theme.ink.movedTowards(theme.bg, 0.66);
    const RGB dim = theme.ink.movedTowards(theme.bg, 0.38);
    Painter painter = Painter::window();
    // Hovering turns the icon to full ink at once, while being held moves it there by lit; the
    // text below follows lit alone.
    const DotIconView icon{.icon = &DotIcon::forLabel(title),
                           .colour = state.hovering ? theme.ink : faint.movedTowards(theme.ink, lit),
                           .playing = state.hovering,
                           .once = 0};
    icon.draw(painter, {at.x, at.y + (extent.y - DotIconView::kSize) / 2}, ImHashStr("icon", 0, id));
    const FontFace face{ImGui::GetFont(), ImGui::GetFontSize()};
    const float textX = at.x + DotIconView::kSize + kSpacing;
    // Cuts off a title wider than its column, so it cannot run into the control beside it.
    ImGui::PushClipRect({textX, at.y}, {textX + kTitleWidth, at.y + extent.y}, true);
    painter.text(face, {textX, at.y + (extent.y - face.size) / 2}, title, dim.movedTowards(theme.ink, lit));
    ImGui::PopClipRect();
}

}  // namespace tessaron
