// The number is one invisible button over the whole row: a left press becomes a drag once it has moved
// 3 points, else a click on release; a right click opens the choices. The wheel handler outlives the
// frame, so it reads the shown tempo from the number's state, which it may use only while the number
// owns the wheel (the state gives the wheel back when it goes).
#include "chrome/tempo_number.h"

#include <imgui.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>

#include "app/app_model.h"
#include "chrome/menu_anchor.h"
#include "chrome/tempo_menu.h"
#include "kit/dot_digits.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/scroll_nudge.h"
#include "kit/spring.h"
#include "kit/values/dot_font.h"
#include "platform/core/haptics.h"
#include "platform/core/rounding.h"

namespace tessaron {

namespace {

constexpr double kTempoNumberTooltipDelay = 0.5;
constexpr float kChevronWidth = 7;
constexpr float kChevronHeight = 4;

// What one number keeps between frames. The wheel handler holds a plain pointer to it and the
// destructor closes menus, so copying is ruled out: a copy going away would close menus the
// original still shows.
struct NumberState {
    bool hovering = false;
    double hoverSince = 0;
    // The drag's whole starting tempo, set by the first `dragChanged` and emptied on release.
    // While it is set the number stays lit and the digits follow without a spring.
    std::optional<double> dragFrom;
    bool showing = false;
    double scrolled = 0;
    bool pressed = false;
    bool dragging = false;
    ImVec2 pressAt;
    // The vertical travel last handed to `dragChanged`, kept with the Shift state below so that a
    // still pointer doesn't repeat the call on each frame.
    double lastTranslation = 0;
    bool lastFine = false;
    double bpm = 0;
    Animated highlight{0};
    Animated shown{0};
    std::shared_ptr<TempoMenu::State> menu;
    Dropdown::Owner menuOwner = 0;  // the dropdown of the tempo menu once open
    bool choices = false;           // the choices were opened from here
    ScrollNudgeLink link;

    NumberState() = default;
    NumberState(const NumberState&) = delete;
    NumberState& operator=(const NumberState&) = delete;
    // Going away closes the menus it opened.
    ~NumberState() {
        // Another dropdown may have opened since, so this closes the shared one only while the
        // number still owns it.
        if (menuOwner != 0 && Dropdown::shared().owner() == menuOwner) Dropdown::shared().close();
        if (choices) closeMenu();
    }
};

struct TempoNumberRecord {
    std::uint64_t frame = 0;
    TempoNumber::Shown shown;
};
TempoNumberRecord& tempoNumberRecord() {
    static TempoNumberRecord r;
    return r;
}

std::string whole(double value) {
    char buffer[32];
    const double r = roundHalfAway(value);
    // NaN, infinity and doubles outside the range of `long long` can't be cast to it, so such
    // tempos read as an empty text.
    if (!std::isfinite(r) || std::fabs(r) > 9e18) return {};
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(r));
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

float TempoNumber::numberWidth() {
    static const float width = static_cast<float>(DotFont::columns("000")) * kPitch;
    return width;
}

double TempoNumber::current(const AppModel& model, double bpm) { return model.currentBPM().value_or(bpm); }

std::string TempoNumber::source(const AppModel& model) {
    if (model.tempoFixed()) return "set by you";
    if (model.listening.get()) return "heard on this computer";
    return "heard in the song";
}

std::string TempoNumber::help(const AppModel& model) {
    std::string text;
    if (model.tempoFixed()) {
        text = "The tempo you set";
        if (const std::optional<double> heard = model.heardBPM()) text += " (heard: " + whole(*heard) + ")";
        text += ".";
    } else if (model.listening.get()) {
        text = "The tempo heard on this computer, kept to the beat as it plays.";
    } else {
        text = "The tempo heard in the song.";
    }
    return text + " Click for more, drag up or down, or scroll. Alt-click goes back to the one heard.";
}

std::string TempoNumber::accessibilityValue(const AppModel& model, double bpm) {
    return whole(bpm) + " BPM, " + source(model);
}

// No rounding here: 127.5 goes to 128.5. With no tempo in the model the step starts from the one
// shown.
void TempoNumber::increment(AppModel& model, double bpm) { model.setTempo(current(model, bpm) + 1); }
void TempoNumber::decrement(AppModel& model, double bpm) { model.setTempo(current(model, bpm) - 1); }

void TempoNumber::dragChanged(AppModel& model, Haptics& haptics, std::optional<double>& from, double bpm,
                              double translation, bool fine) {
    // Each change is measured from the start tempo, not from the last one, so rounding doesn't add
    // up and moving back to the starting point restores the start.
    const double start = from ? *from : roundHalfAway(current(model, bpm));
    from = start;
    const double k = fine ? kPointsPerBpmFine : kPointsPerBpm;
    // From 120, 10 points up is a translation of −10: 120 + 2.5 rounds to 123, or with Shift 120 +
    // 0.83 rounds to 121.
    const double next = roundHalfAway(start - translation / k);
    const std::optional<double> now = model.currentBPM();
    // While the result is the model's own tempo nothing is set, so the tick at a multiple of 5
    // comes on arrival and not again with each small move.
    if (now && *now == next) return;
    if (std::fmod(next, 5) == 0) haptics.perform(Haptics::Pattern::alignment);
    model.setTempo(next);
}

void TempoNumber::scroll(AppModel& model, Haptics& haptics, double& scrolled, double bpm,
                         const ScrollEvent& event) {
    const double base = roundHalfAway(current(model, bpm));
    if (event.precise) {
        scrolled += event.dy;
        // Points of 7 and then 6 make 13: one BPM is set and 3 points stay for later. Truncation
        // works the same way downwards, −13 giving −1 and leaving −3.
        const double steps = std::trunc(scrolled / kScrollStep);
        if (steps == 0 || !std::isfinite(steps)) return;
        scrolled -= kScrollStep * steps;
        model.setTempo(base + steps);
        haptics.perform(Haptics::Pattern::alignment);
        return;
    }
    // Only the sign of a wheel line counts, not its size. From 127.6 one line up gives 129, as
    // `base` is rounded to 128 first.
    if (event.dy != 0) model.setTempo(base + (event.dy > 0 ? 1 : -1));
    haptics.perform(Haptics::Pattern::alignment);
}

ImVec2 TempoNumber::size() {
    const FontFace mono = Font::mono12();
    const ImVec2 unit = mono.measure("BPM");
    return {numberWidth() + kSpacing + unit.x + kSpacing + kChevronWidth, std::max(7 * kPitch, unit.y)};
}

// Handles the input first, then the menu, then the face, so the highlight already reflects this
// frame's press or release. `bpm` stays the caller's value throughout: a tempo set here reaches
// the digits once the caller passes it in.
void TempoNumber::show(AppModel& model, const char* idText) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 extent = size();
    ImGui::PushID(idText);
    const ImGuiID id = ImGui::GetID("##number");
    bool appeared = false;
    NumberState& state = kit.state<NumberState>(id, &appeared);
    state.bpm = bpm;

    ImGui::InvisibleButton("##number", extent);
    // Hover by the pointer alone: the menu's field holds the keyboard (and ImGui's hover of items) while
    // it is open.
    const bool hovering = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                          ImGui::IsMouseHoveringRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());

    // The wheel belongs to the number while the pointer is on it.
    if (hovering && !state.hovering) {
        state.hoverSince = kit.now();
        NumberState* held = &state;
        AppModel* owner = &model;
        // The wheel is taken on the frame the pointer arrives and given back on the frame it
        // leaves, not renewed in between. The handler therefore reads the tempo through `held`
        // when it runs, as a value captured here would go stale.
        ScrollNudge::shared().take(id, [held, owner](const ScrollEvent& event) {
            scroll(*owner, KitContext::current().haptics(), held->scrolled, held->bpm, event);
            return true;
        });
        state.link.owner = id;
    } else if (!hovering && state.hovering) {
        ScrollNudge::shared().end(id);
        state.link.owner = 0;
    }
    state.hovering = hovering;

    // Left presses: a drag past 3 points, else a click.
    if (ImGui::IsItemActivated()) {
        state.pressed = true;
        state.dragging = false;
        state.pressAt = io.MousePos;
    }
    if (state.pressed && ImGui::IsItemActive()) {
        const ImVec2 moved{io.MousePos.x - state.pressAt.x, io.MousePos.y - state.pressAt.y};
        // Sideways travel counts towards the 3 points, though only the vertical part changes the
        // tempo: 2 across and 3 down is about 3.6 and starts a drag.
        if (!state.dragging && std::hypot(moved.x, moved.y) >= kDragStart) {
            state.dragging = true;
            // NaN differs from every number, so the check below passes on the drag's first frame
            // and the starting tempo is fixed at once.
            state.lastTranslation = std::nan("");
        }
        // Pressing or releasing Shift in mid-drag counts as a change: 24 points up from 120 is
        // 126, and holding Shift turns the same travel into 122.
        if (state.dragging && (moved.y != state.lastTranslation || io.KeyShift != state.lastFine)) {
            state.lastTranslation = moved.y;
            state.lastFine = io.KeyShift;
            dragChanged(model, kit.haptics(), state.dragFrom, bpm, moved.y, io.KeyShift);
        }
    }
    if (state.pressed && ImGui::IsItemDeactivated()) {
        state.pressed = false;
        if (state.dragging) {
            state.dragging = false;
            state.dragFrom.reset();
        } else if (io.KeyAlt || (io.KeyCtrl && io.KeyShift)) {
            model.clearTempoFix();
        } else {
            state.showing = !state.showing;
            // Each opening gets a fresh state, so text typed and abandoned earlier doesn't come
            // back.
            if (state.showing) state.menu = std::make_shared<TempoMenu::State>(TempoMenu::opened(model));
        }
    }
    if (hovering && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
        contextMenu(TempoChoices::items(model));
        state.choices = true;
    } else if (state.choices && !menuIsOpen()) {
        // Forgotten once the menu is gone, or the destructor could close a menu opened from
        // somewhere else.
        state.choices = false;
    }
    if (hovering && !state.pressed && !state.showing && !state.choices &&
        kit.now() - state.hoverSince >= kTempoNumberTooltipDelay)
        ImGui::SetTooltip("%s", help(model).c_str());

    // The menu, shown while `showing`.
    std::shared_ptr<TempoMenu::State> menu = state.menu;
    // The panel captures copies of these two pointers rather than `state`. Sharing the menu's
    // state keeps the typed text alive for as long as the panel holds it.
    AppModel* owner = &model;
    DropdownPresenter{.trailing = false,
                      .panel =
                          [menu, owner] {
                              if (menu) TempoMenu::show(*owner, *menu, Dropdown::closeAction());
                          }}
        .attach("##menu", state.showing);
    state.menuOwner = state.showing ? Dropdown::shared().owner() : 0;

    // The face.
    const bool highlighted = lit || hovering || state.dragFrom.has_value() || state.showing;
    if (appeared) {
        // On its first frame the number starts at its final look; otherwise the digits would run
        // up from 0.
        state.highlight.jump(highlighted ? 1 : 0);
        state.shown.jump(bpm);
    } else {
        if (state.highlight.target() != (highlighted ? 1 : 0))
            state.highlight.animate(highlighted ? 1 : 0, Animation::tapSpring);
        // A drag needs the digits to follow the hand without delay, and a spring can't start from
        // or head for a value that isn't finite.
        if (state.dragFrom || !std::isfinite(bpm) || !std::isfinite(state.shown.value())) {
            state.shown.jump(bpm);
        } else if (state.shown.target() != bpm) {
            state.shown.animate(bpm, Animation::slowSpring);
        }
    }
    state.highlight.step(kit.deltaTime());
    state.shown.step(kit.deltaTime());
    // A spring may overshoot its target, and an `h` above 1 would push the ink past the theme's
    // colour.
    const double h = std::clamp(state.highlight.value(), 0.0, 1.0);
    Painter painter = Painter::window();
    const float middle = origin.y + extent.y / 2;
    const DotNumber number{.value = bpm, .pitch = kPitch, .dot = kDot};
    const DotDigits digits = number.digits(state.shown.value());
    // At rest the ink is 0.2 of the way to the background; fully highlighted it is the theme's ink
    // itself.
    const RGB ink = theme.ink.movedTowards(theme.bg, kDim * (1 - h));
    DotDigits coloured = digits;
    coloured.colour = ink;
    coloured.draw(painter, {origin.x, middle - 7 * kPitch / 2}, theme);
    const FontFace mono = Font::mono12();
    const ImVec2 unit = mono.measure("BPM");
    const float unitLeft = origin.x + numberWidth() + kSpacing;
    painter.text(mono, {unitLeft, middle - unit.y / 2}, "BPM", theme.ink.movedTowards(theme.bg, 0.38));
    const ImVec2 chevronMin{unitLeft + unit.x + kSpacing, middle - kChevronHeight / 2};
    const ImVec2 chevronMax{chevronMin.x + kChevronWidth, chevronMin.y + kChevronHeight};
    painter.polyline(
        {chevronMin, {(chevronMin.x + chevronMax.x) / 2, chevronMax.y}, {chevronMax.x, chevronMin.y}},
        theme.ink.movedTowards(theme.bg, kChevronDim * (1 - h)), 1.6f);

    ImGui::SetCursorScreenPos({origin.x, origin.y + extent.y});
    ImGui::PopID();
    tempoNumberRecord() = {kit.frame(), Shown{.min = origin,
                                              .max = {origin.x + extent.x, origin.y + extent.y},
                                              .bpmLeft = unitLeft,
                                              .chevronMin = chevronMin,
                                              .chevronMax = chevronMax,
                                              .highlighted = highlighted,
                                              .showing = state.showing,
                                              .dragging = state.dragging,
                                              .shownValue = state.shown.value()}};
}

std::optional<TempoNumber::Shown> TempoNumber::lastShown() {
    const TempoNumberRecord& r = tempoNumberRecord();
    // Drawn in this frame or the one before counts as shown; frame 0 means never drawn.
    if (r.frame == 0 || r.frame + 1 < KitContext::current().frame()) return std::nullopt;
    return r.shown;
}

}  // namespace tessaron
