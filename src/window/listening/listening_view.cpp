/*
 * Draws a row of dots that light up from the left, with a line of text centred below. `present`
 * centres a backing rectangle from `size`, moves the cursor inside its padding and calls `show`,
 * which eases each dot and reserves the space. The springs live in the kit's state under one fixed
 * key, where `levels` finds the values `show` stored last.
 */
#include "window/listening/listening_view.h"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"

namespace tessaron {

namespace {

constexpr float kListeningViewPadX = 28;  // points beside the view on the stage
constexpr float kPadY = 20;               // points above and below it

struct Dots {
    std::array<Animated, ListeningView::kDots> level;
    std::array<double, ListeningView::kDots> shown{};
};

}  // namespace

// Strictly below, so nothing is lit at 0 and all are at 1; at 0.5 dots 0 to 11 are lit, as 12 / 24
// is not below it.
bool ListeningView::lit(int i, double progress) { return static_cast<double>(i) / kDots < progress; }

int ListeningView::percent(double progress) {
    return static_cast<int>(std::trunc(std::clamp(progress, 0.0, 1.0) * 100));
}

ImVec2 ListeningView::size() {
    const FontFace face = Font::ui13();
    // 24 dots of 7 and 23 gaps of 9 make 375 points.
    const float row = kDots * kDot + (kDots - 1) * kDotSpacing;
    const ImVec2 text = face.measure(kText);
    return {std::max(row, text.x), kDot + kLineSpacing + text.y};
}

const double* ListeningView::levels() {
    KitContext& kit = KitContext::current();
    const ImGuiID key = ImHashStr("ListeningView.dots");
    // Null when the view isn't on screen; otherwise the pointer leads into the kit's state, not to
    // a copy.
    if (!kit.onScreen(key)) return nullptr;
    return kit.state<Dots>(key).shown.data();
}

void ListeningView::show() const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const FontFace face = Font::ui13();
    bool appeared = false;
    Dots& dots = kit.state<Dots>(ImHashStr("ListeningView.dots"), &appeared);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 whole = size();
    const float row = kDots * kDot + (kDots - 1) * kDotSpacing;
    const float rowLeft = at.x + (whole.x - row) / 2;
    Painter painter = Painter::window();
    for (int i = 0; i < kDots; ++i) {
        Animated& level = dots.level[static_cast<std::size_t>(i)];
        const double target = lit(i, progress) ? 1 : 0;
        if (appeared) {
            // On its first frame the view takes its levels at once, so one opened midway doesn't
            // fill up from nothing.
            level.jump(target);
        } else if (level.target() != target) {
            level.animate(target, Animation::uiSpring);
        }
        level.step(kit.deltaTime());
        // A spring can run past its target; the clamp keeps radius and colour between unlit and
        // lit.
        const double l = std::clamp(level.value(), 0.0, 1.0);
        dots.shown[static_cast<std::size_t>(i)] = l;
        const ImVec2 centre{rowLeft + static_cast<float>(i) * (kDot + kDotSpacing) + kDot / 2,
                            at.y + kDot / 2};
        // An unlit dot is the empty orb at 0.8 of the size; lit, the ink at full size.
        const float radius = kDot / 2 * static_cast<float>(0.8 + 0.2 * l);
        painter.circle(centre, radius, theme.orbEmpty.movedTowards(theme.ink, l));
    }
    const ImVec2 text = face.measure(kText);
    painter.text(face, {at.x + (whole.x - text.x) / 2, at.y + kDot + kLineSpacing}, kText,
                 theme.ink.movedTowards(theme.bg, 0.38));
    // Painting doesn't move ImGui's cursor, so an item of the full size tells the layout what was
    // used.
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy(whole);
}

void ListeningView::present(StageBox box) const {
    const Theme& theme = KitContext::current().theme();
    const ImVec2 inner = size();
    const ImVec2 outer{inner.x + 2 * kListeningViewPadX, inner.y + 2 * kPadY};
    const ImVec2 min{(box.min.x + box.max.x - outer.x) / 2, (box.min.y + box.max.y - outer.y) / 2};
    // Drawn before `show`, so it lies under the dots.
    Painter::window().rect(min, {min.x + outer.x, min.y + outer.y}, theme.bg, 0.78);
    ImGui::SetCursorScreenPos({min.x + kListeningViewPadX, min.y + kPadY});
    show();
}

}  // namespace tessaron
