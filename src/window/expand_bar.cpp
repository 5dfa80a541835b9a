// The expanded stage's bar.
#include "window/expand_bar.h"

#include <imgui_internal.h>

#include <algorithm>
#include <vector>

#include "app/app_model.h"
#include "chrome/footer_view.h"
#include "chrome/header_view.h"
#include "chrome/icon_key.h"
#include "controllers/controller_watch.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/style_alpha.h"
#include "window/stage/scene_key.h"
#include "window/stage/scene_keys.h"

namespace tessaron {

namespace {

// Draws the bar over the expanded stage in one of two forms: the full one at the bottom centre,
// with scene keys, footer and key group, and the compact one at the top right, with the key group
// alone. Each frame show first lets tick settle the form and the pointer's last move, then steps
// one spring per form and has drawForm measure and draw. A spring's value says how far its form is
// away, 0 in place and 1 gone. The hover found while drawing is read by visible on the next frame,
// so show is to be called once a frame.
constexpr const char* kController = "Controller";
constexpr float kLabelPadding = 4;  // points beside the controller key's label
constexpr KeyStyle::Padding kControllerPadding{.top = 5, .leading = 10, .bottom = 5, .trailing = 10};
constexpr double kExpandBarTooltipDelay = 0.5;  // seconds of hovering before a help shows

// Speaks about the item submitted last, so it has to follow its button directly. The help goes
// through "%s" so that a percent sign in it is not read as a format.
void expandBarHelpTip(const std::string& help) {
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
        ImGui::GetCurrentContext()->HoveredIdTimer >= kExpandBarTooltipDelay)
        ImGui::SetTooltip("%s", help.c_str());
}

ImVec2 controllerLabel() {
    const ImVec2 text = Font::ui13().measure(kController);
    return {text.x + 2 * kLabelPadding, text.y};
}

// The size of the whole key, which drawForm needs before the button exists. It has to use the same
// padding as the button: a text 60 points wide gives a label of 68 and a key of 88.
ImVec2 controllerKey() {
    const ImVec2 label = controllerLabel();
    return {label.x + kControllerPadding.leading + kControllerPadding.trailing,
            label.y + kControllerPadding.top + kControllerPadding.bottom};
}

// The key group: the controller key and the collapse key.
ImVec2 keyGroup() {
    const ImVec2 controller = controllerKey();
    const ImVec2 collapse = IconKey::size();
    return {controller.x + ExpandBar::kKeySpacing + collapse.x, std::max(controller.y, collapse.y)};
}

}  // namespace

ExpandBar::ExpandBar(AppModel& model, Pointer pointer)
    : m_model(model), m_pointer(std::move(pointer)), m_footer(std::make_unique<FooterView>(model, false)) {}

// Defined here, where FooterView is a complete type, as destroying the unique_ptr requires.
ExpandBar::~ExpandBar() = default;

// False already while the live mode is leaving, so the full form starts to return at that moment.
bool ExpandBar::liveShowing(const AppModel& model) {
    return model.liveMode.get() && !model.liveLeaving.get();
}

// Compact needs live mode showing; then a missing watch, an empty list or a controller in use with
// id -1 chooses it.
bool ExpandBar::compact(const AppModel& model) {
    if (!liveShowing(model)) return false;
    if (!model.liveWatch) return true;
    const std::vector<MIDIController>& controllers = model.liveWatch->controllers.get();
    if (controllers.empty()) return true;
    std::int32_t inUse = controllers.front().id;
    // The last touched controller counts only while it is still listed; otherwise the first one
    // stands. With ids 4 and -1, a last touch of -1 gives compact, and one of 9, not listed, falls
    // back to 4 and gives full.
    if (const std::optional<std::int32_t> last = model.liveWatch->lastTouched.get()) {
        for (const MIDIController& controller : controllers)
            if (controller.id == *last) inUse = *last;
    }
    return inUse == -1;
}

Theme ExpandBar::barTheme(const Theme& theme) {
    Theme bar = theme.onDark();
    // Both mixes start from the stage and ink of the theme passed in, not from those of the onDark
    // copy.
    bar.orbEmpty = theme.stage.mixed(theme.ink, 0.22);
    bar.chip = theme.stage.mixed(theme.ink, 0.14);
    return bar;
}

std::string ExpandBar::controllerHelp(bool live) {
    return live ? "Put the controller away (Alt+Shift+L)"
                : "Bring the controller up under the stage, to play it (Alt+Shift+L)";
}

// Counts as a move at `now`, so a new bar begins visible and its rest time runs from here.
void ExpandBar::reset(double now, bool isCompact) {
    m_made = true;
    m_lastMove = now;
    m_nextPoll = now + kPoll;
    m_lastPointer = m_pointer ? m_pointer() : std::pair<int, int>{0, 0};
    m_over = false;
    m_compactNow = isCompact;
    m_formChanged = false;
    // The new bar's form shows at once; the other one is away.
    m_full.jump(isCompact ? 1 : 0);
    m_compact.jump(isCompact ? 0 : 1);
}

// The first call for a new bar only resets it, so its initial form never counts as a change and
// nothing slides in.
void ExpandBar::tick(double now, bool isCompact) {
    if (!m_made) {
        reset(now, isCompact);
        return;
    }
    // The pointer is read once every kPoll seconds. The small tolerance keeps a rounding error
    // from putting a due poll off by a frame. Without a pointer function the old position stands
    // and no move is seen.
    if (now >= m_nextPoll - 1e-9) {
        m_nextPoll = now + kPoll;
        const std::pair<int, int> pointer = m_pointer ? m_pointer() : m_lastPointer;
        if (pointer != m_lastPointer) {
            m_lastPointer = pointer;
            m_lastMove = now;
        }
    }
    // True for a single tick, which is what lets show start the slide just once. The change also
    // counts as a move, so the new form appears even after the old one had gone to rest, and the
    // hover of the old form's box is dropped.
    m_formChanged = isCompact != m_compactNow;
    if (m_formChanged) {
        m_compactNow = isCompact;
        m_over = false;
        m_lastMove = now;
    }
}

// The box holds for the frame it was drawn in and the next: drawn in frame 41, it still answers in
// 42 but not in 43. This lets input be tested before the bar is drawn again. The right and bottom
// edges lie outside.
bool ExpandBar::covers(ImVec2 point) const {
    const std::uint64_t frame = KitContext::current().frame();
    if (!drawnBar || !m_lastFrame || *m_lastFrame + 1 < frame) return false;
    return point.x >= drawnBar->min.x && point.x < drawnBar->max.x && point.y >= drawnBar->min.y &&
           point.y < drawnBar->max.y;
}

// A pointer resting on the bar keeps it up however long ago it last moved.
bool ExpandBar::visible(double now) const { return m_over || now - m_lastMove < kRest; }

ImVec2 ExpandBar::drawForm(bool isCompact, ImVec2 at, double opacity, bool measure) {
    const ImVec2 group = keyGroup();
    float height = group.y;
    float width = group.x;
    float sceneWidth = 0, footerWidth = 0, footerHeight = 0;
    if (!isCompact) {
        sceneWidth = SceneKeys::width(m_model);
        footerHeight = FooterView::height(false);
        // The footer takes what the window's width leaves after gaps, padding, scene keys and key
        // group, held between 200 points and kFooterMost. It reads m_room, so show must set that
        // before measuring.
        const float room = m_room - 2 * kGap - 2 * kPaddingX - sceneWidth - group.x - 2 * kSpacing;
        footerWidth = std::clamp(room, 200.0f, kFooterMost);
        height = std::max({height, SceneKey::kSize, footerHeight});
        width = sceneWidth + kSpacing + footerWidth + kSpacing + group.x;
    }
    const ImVec2 size{width + 2 * kPaddingX, height + 2 * kPaddingY};
    // Measuring ends before anything is submitted to ImGui, so the same form can be drawn later in
    // the frame without repeating an item.
    if (measure) return size;

    ImDrawList* list = ImGui::GetWindowDrawList();
    const Theme& theme = KitContext::current().theme();
    const ImVec2 max{at.x + size.x, at.y + size.y};
    StyleAlpha fade(opacity);
    const double alpha = ImGui::GetStyle().Alpha;
    // Cast before the face, because the draw list paints in order and the face has to cover the
    // shadow. It is given the alpha read after the fade was applied, so it fades along with the
    // bar.
    FaceShadow{FaceShadow::Kind::drop, RGBA{RGB{0, 0, 0}, 0.55}, 22, {0, 8}}.cast(
        list, FaceShape{at, max, kRadius}, alpha);
    Painter painter(list);
    painter.rect(at, max, theme.stage.mixed(theme.ink, kFill), 1, kRadius);
    painter.outline(at, max, theme.ink, 1, 0.10, kRadius);

    float x = at.x + kPaddingX;
    const float middle = at.y + size.y / 2;
    // Both forms are drawn in one frame while they change over, and both hold a controller and a
    // collapse key; the pushed name keeps their ids apart.
    ImGui::PushID(isCompact ? "compact" : "full");
    if (!isCompact) {
        ImGui::SetCursorScreenPos({x, middle - SceneKey::kSize / 2});
        SceneKeys::show(m_model);
        x += sceneWidth + kSpacing;
        ImGui::PushID("footer");
        m_footer->draw({x, middle - footerHeight / 2}, footerWidth);
        ImGui::PopID();
        x += footerWidth + kSpacing;
    }
    // The key group.
    const bool live = liveShowing(m_model);
    const ImVec2 controller = controllerKey();
    ImGui::SetCursorScreenPos({x, middle - controller.y / 2});
    const KeyStyle style{.sunk = live, .padding = kControllerPadding};
    const bool pressed = style.button("controller", controllerLabel(), [&](ImVec2 topLeft) {
        Painter::window().text(Font::ui13(), {topLeft.x + kLabelPadding, topLeft.y}, kController, theme.ink);
    });
    expandBarHelpTip(controllerHelp(live));
    // Flips what the key showed. Since a leaving live mode counts as not live, a press during the
    // leaving turns it on again.
    if (pressed) m_model.setLiveMode(!live);
    x += controller.x + kKeySpacing;
    ImGui::SetCursorScreenPos({x, middle - IconKey::size().y / 2});
    IconKey{&HeaderView::collapseIcon(), "Collapse the stage", "Back to the window (Esc or Ctrl+E)",
            [this] { m_model.setExpanded(false); }}
        .show("##collapse");
    ImGui::PopID();
    return size;
}

void ExpandBar::show(ImVec2 min, ImVec2 max) {
    KitContext& kit = KitContext::current();
    // A frame without the bar ended it: this one is a new bar.
    const std::uint64_t frame = kit.frame();
    // Last drawn in frame 41 and now in 43 means the bar was gone in between; clearing m_made
    // makes tick reset it.
    if (m_lastFrame && *m_lastFrame + 1 != frame) m_made = false;
    m_lastFrame = frame;

    const double now = kit.now();
    const double dt = kit.deltaTime();
    // Has to come before the springs are picked, as it may switch m_compactNow or jump both
    // springs in a reset.
    tick(now, compact(m_model));
    const bool shown = visible(now);
    Animated& current = m_compactNow ? m_compact : m_full;
    Animated& other = m_compactNow ? m_full : m_compact;
    const double target = shown ? 0 : 1;
    if (m_formChanged) {
        // The new form comes in from its side, the old one goes out to its own, on the slow spring.
        other.animate(1, Animation::softSpring);
        // The new form starts fully away, wherever its spring stood, while the old one leaves from
        // where it is now.
        current.jump(1);
        current.animate(target, Animation::softSpring);
    } else if (current.target() != target) {
        current.animate(target, Animation::uiSpring);
    }
    current.step(dt);
    other.step(dt);

    m_room = max.x - min.x;
    // The bar's theme is in force from here to the end of the function, so the measuring, the keys
    // and the footer all run under it.
    ThemeScope scope(barTheme(kit.theme()));
    ImGui::PushFont(Font::ui13().font);
    const bool reduceMotion = kit.reduceMotion();
    drawnBar.reset();
    for (const bool form : {false, true}) {
        const Animated& slide = form ? m_compact : m_full;
        const double away = std::clamp(slide.value(), 0.0, 1.0);
        const bool isCurrent = form == m_compactNow;
        // The current form is drawn even when fully away, so its box and hover stay up to date;
        // the other one is skipped once it has gone.
        if (!isCurrent && away >= 1) continue;
        // Moves become fades with Reduce Motion.
        const float offset = reduceMotion ? 0 : kSlide * static_cast<float>(away);
        // Half away, a form is shifted by half of kSlide at full opacity; with Reduce Motion it
        // stays in place at opacity 0.5.
        const double opacity = reduceMotion ? 1 - away : 1;
        const ImVec2 size = drawForm(form, {}, 1, true);
        // The size is measured first because both places depend on it. The compact form hangs from
        // the top right corner and leaves upwards, the full one is centred at the bottom and
        // leaves downwards.
        const ImVec2 at = form ? ImVec2{max.x - kGap - size.x, min.y + kGap - offset}
                               : ImVec2{(min.x + max.x - size.x) / 2, max.y - kGap - size.y + offset};
        drawForm(form, at, opacity, false);
        if (isCurrent) {
            // The box includes the slide, so covers and the hover follow the bar where it is drawn
            // in this frame, not where it will come to rest.
            drawnBar = Box{at, {at.x + size.x, at.y + size.y}};
            m_over =
                ImGui::IsMouseHoveringRect(drawnBar->min, drawnBar->max, false) && ImGui::IsMousePosValid();
        }
    }
    ImGui::PopFont();
}

}  // namespace tessaron
