/*
 * Draws the chip and keeps its small animation state from frame to frame. show() compares the
 * unseen count with the one it last saw, works out whether the chip is visible, steps the fade,
 * and then draws a DropdownButton whose label paints the icon and number and whose content is the
 * Discover list. Timers set on arrival and on the last feature's departure change the state later
 * through its key. shown() reads the same state back, so it has an answer only after show() has
 * run in the frame.
 */
#include "onboarding/discover_chip.h"

#include <imgui_internal.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "app/app_model.h"
#include "app/discovery.h"
#include "app/updater.h"
#include "kit/dot_glyph_views.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"
#include "onboarding/discover_list.h"
#include "panel/rolling_count.h"

namespace tessaron {

namespace {

constexpr float kDiscoverChipSpacing = 6;
constexpr float kDiscoverChipPadX = 8;
constexpr float kDiscoverChipPadY = 4;
constexpr float kDiscoverChipRadius = 6;

using Dot = std::pair<int, int>;  // row, column, from 1 at the top left

// Lays the parts over one another on a 7 by 7 grid of dots; shared dots simply stay lit. Rows and
// columns count from 1, so {5, 3} lights rows[4][2], and a pair outside 1 to 7 would write beyond
// the strings. An empty list gives a dark picture.
DotIcon::Rows picture(std::initializer_list<std::initializer_list<Dot>> parts) {
    DotIcon::Rows rows(7, std::string(7, '.'));
    for (const auto& part : parts)
        for (const auto& [row, column] : part) rows[row - 1][column - 1] = 'X';
    return rows;
}

// The large star at row 5, column 3 and the small one at row 2, column 6, in their forms.
const std::initializer_list<Dot> kLarge{{5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5},
                                        {3, 3}, {4, 3}, {6, 3}, {7, 3}};
const std::initializer_list<Dot> kSmallPlus{{4, 3}, {5, 2}, {5, 3}, {5, 4}, {6, 3}};
const std::initializer_list<Dot> kLargeCross{{4, 2}, {4, 4}, {5, 3}, {6, 2}, {6, 4}};
const std::initializer_list<Dot> kLargeCentre{{5, 3}};
const std::initializer_list<Dot> kSmall{{1, 6}, {2, 5}, {2, 6}, {2, 7}, {3, 6}};
const std::initializer_list<Dot> kSmallCross{{1, 5}, {1, 7}, {2, 6}, {3, 5}, {3, 7}};
const std::initializer_list<Dot> kSmallCentre{{2, 6}};

struct DiscoverChipChipState {
    Animated hover{0};
    Animated opacity{0};
    // The number drawn. It follows `count` except when that falls to 0: going from 1 to 0 leaves 1
    // here, so the departing chip still reads "1 new".
    int shown = 0;
    int count = 0;  // the count last seen
    bool arrived = false;
    bool leaving = false;
    int pulse = 0;
    bool wasVisible = false;
    // Set when the arrival timer is started and not reset, so hiding and showing the chip again
    // before it fires starts no second one.
    bool arrivalWaits = false;
    std::uint64_t frame = 0;
    ImVec2 min, max;
    const DotIcon* icon = nullptr;
};

// Hashes the id under a seed of its own, apart from ImGui's ID stack, so shown() finds the same
// state as show() from any window.
ImGuiID discoverChipPlaceId(const char* id) { return ImHashStr(id, 0, ImHashStr("DiscoverChip")); }

}  // namespace

Discovery*& DiscoverChip::source() {
    static Discovery* discovery = nullptr;
    return discovery;
}

// Built once and kept, so the address put in the state's `icon` stays good after show() returns;
// the other two icons work alike.
const DotIcon& DiscoverChip::twinkleIcon() {
    static const DotIcon made = DotIcon::fromFrames({
        picture({kLarge, kSmall}),
        picture({kSmallPlus, kSmallCentre}),
        picture({kLargeCross, kSmall}),
        picture({kSmallPlus, kSmallCross}),
        picture({kLarge, kSmallCentre}),
    });
    return made;
}

const DotIcon& DiscoverChip::arrivalIcon() {
    static const DotIcon made = DotIcon::fromFrames({
        picture({kLarge, kSmall}),
        picture({kLargeCentre}),
        picture({kSmallPlus}),
        picture({kLarge}),
        picture({kLarge, kSmallCentre}),
    });
    return made;
}

const DotIcon& DiscoverChip::leavingIcon() {
    static const DotIcon made = DotIcon::fromFrames({
        picture({}),
        picture({kLarge, kSmallCentre}),
        picture({kSmallPlus}),
        picture({kLargeCentre}),
    });
    return made;
}

std::optional<DiscoverChip::Shown> DiscoverChip::shown(const char* id) {
    KitContext& kit = KitContext::current();
    const ImGuiID key = discoverChipPlaceId(id);
    if (!kit.onScreen(key)) return std::nullopt;
    const DiscoverChipChipState& state = kit.state<DiscoverChipChipState>(key);
    if (state.frame != kit.frame()) return std::nullopt;
    return Shown{state.min,     state.max,        state.shown,         state.pulse, state.arrived,
                 state.leaving, state.wasVisible, state.hover.value(), state.icon};
}

void DiscoverChip::show(AppModel& model, float rowHeight, const char* id) const {
    if (!discovery) return;
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const ImGuiID key = discoverChipPlaceId(id);
    bool appeared = false;
    DiscoverChipChipState& state = kit.state<DiscoverChipChipState>(key, &appeared);
    const int count = static_cast<int>(discovery->unseen().size());
    if (appeared) {
        state.shown = count;
        state.count = count;
    } else if (count != state.count) {
        // From 3 to 2 the number changes and the icon pulses; from 0 to 2 only the number changes
        // here, and the pulse comes from the chip turning visible below.
        const int old = std::exchange(state.count, count);
        if (count == 0 && old >= 1) {
            state.leaving = true;
            ++state.pulse;
            // The callback looks the state up by key when it fires instead of holding this frame's
            // reference.
            kit.after(key, kLeaving,
                      [key] { KitContext::current().state<DiscoverChipChipState>(key).leaving = false; });
        } else {
            state.shown = count;
            if (count < old) ++state.pulse;
        }
    }

    const bool waiting = updater && updater->ready.get().has_value();
    const bool hidden = model.liveMode() || model.mini() || model.expanded() || waiting;
    // `leaving` keeps the chip up for kLeaving seconds after the count reaches 0, but the hiding
    // conditions override it.
    const bool visible = !hidden && (count > 0 || state.leaving);
    if (visible && !state.wasVisible) {
        ++state.pulse;  // each appearance plays the icon once
        if (!state.arrived && !state.arrivalWaits) {
            state.arrivalWaits = true;
            kit.after(key, kArrival,
                      [key] { KitContext::current().state<DiscoverChipChipState>(key).arrived = true; });
        }
    }
    state.wasVisible = visible;
    // The spring is given a target only when that changes, so a running fade is not restarted each
    // frame.
    if (state.opacity.target() != (visible ? 1.0 : 0.0))
        state.opacity.animate(visible ? 1 : 0, Animation::uiSpring);
    state.opacity.step(kit.deltaTime());
    state.frame = kit.frame();
    state.icon = state.leaving ? &leavingIcon() : state.arrived ? &twinkleIcon() : &arrivalIcon();
    // A hidden chip is drawn until it has faded below 1%, then takes no space. The frame is
    // stamped above, so shown() still answers, with an empty rectangle.
    if (!visible && state.opacity.value() < 0.01) {
        state.min = state.max = ImGui::GetCursorScreenPos();
        return;
    }

    const FontFace face = Font::ui13();
    const std::string text = std::to_string(state.shown) + " new";
    const ImVec2 textSize = face.measure(text);
    const float contentHeight = std::max(textSize.y, DotIconView::kSize);
    const ImVec2 size{
        kDiscoverChipPadX + DotIconView::kSize + kDiscoverChipSpacing + textSize.x + kDiscoverChipPadX,
        contentHeight + 2 * kDiscoverChipPadY};
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The chip may be taller than the row: with 24 points in a row of 20 it starts 2 points above
    // the cursor.
    const ImVec2 min{at.x, at.y + (rowHeight - size.y) / 2};
    const ImVec2 max{min.x + size.x, min.y + size.y};
    const double opacity = state.opacity.value();
    const bool hoverable = visible;
    const int pulse = state.pulse;
    const bool loop = state.arrived && !state.leaving;
    const DotIcon* icon = state.icon;
    // Copied so that the list's content closure needs neither this DiscoverChip nor the locals of
    // this call.
    Discovery* counted = discovery;

    ImGui::PushID(id);
    ImGui::SetCursorScreenPos(min);
    ImGui::BeginDisabled(!hoverable);
    DropdownButton{
        .trailing = false,
        .help = "What's new since you last looked",
        .labelSize = size,
        .label =
            [&](ImVec2 topLeft, bool) {
                const bool hovering = hoverable && ImGui::IsItemHovered();
                if (state.hover.target() != (hovering ? 1.0 : 0.0))
                    state.hover.animate(hovering ? 1 : 0, Animation::tapSpring);
                state.hover.step(kit.deltaTime());
                Painter painter = Painter::window();
                // At a hover of 0.5 the fill has moved 0.07 of the way to ink.
                painter.rect(topLeft, {topLeft.x + size.x, topLeft.y + size.y},
                             theme.chip.movedTowards(theme.ink, kTint * state.hover.value()), opacity,
                             kDiscoverChipRadius);
                ImGui::PushStyleVar(ImGuiStyleVar_Alpha, static_cast<float>(opacity));
                // Hovering loops the twinkle once the arrival is over, while a new `pulse` value
                // asks for a single play.
                DotIconView{.icon = icon, .colour = theme.ink, .playing = hovering && loop, .once = pulse}
                    .draw(painter,
                          {topLeft.x + kDiscoverChipPadX,
                           topLeft.y + kDiscoverChipPadY + (contentHeight - DotIconView::kSize) / 2 + 0.5f},
                          ImGui::GetID("##chipIcon"));
                RollingCount{face, theme.ink}.show(
                    "##chipCount",
                    {topLeft.x + kDiscoverChipPadX + DotIconView::kSize + kDiscoverChipSpacing,
                     topLeft.y + kDiscoverChipPadY + (contentHeight - textSize.y) / 2},
                    text);
                ImGui::PopStyleVar();
            },
        .content =
            [&model, counted](const Dropdown::CloseAction& close) {
                DiscoverList{.discovery = counted, .close = close}.show(model, "##discoverList");
            },
    }
        .show("##discoverChip");
    ImGui::EndDisabled();
    ImGui::PopID();
    state.min = min;
    state.max = max;
    // The chip claims 8 points less height than it draws, so the row keeps its height.
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy({size.x, std::max(0.0f, size.y - 2 * kDiscoverChipPadY)});
}

}  // namespace tessaron
