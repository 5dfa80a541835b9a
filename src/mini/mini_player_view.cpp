/*
 * Lays out, animates and draws the mini player's device afresh each frame from the model's layout
 * and stage shape. The width given yields the scale, the scale and the number of transport keys
 * yield a plan of boxes relative to the content's corner, and both the window's outline and the
 * drawing are made from that one plan. Hovering drives two springs kept in the kit's state, one
 * for the opacity and one for the tabs. The outline is stored in the model before the model is
 * asked to apply or refresh the window's shape. Drawing then runs from back to front, and the menu
 * and window dragging come after the controls.
 */
#include "mini/mini_player_view.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/app_choices.h"
#include "app/app_model.h"
#include "devices/render/device_geometry.h"
#include "kit/colour.h"
#include "kit/glass.h"
#include "kit/kit_context.h"
#include "kit/spring.h"
#include "kit/style_alpha.h"
#include "mini/mini_keys.h"
#include "mini/mini_readout.h"
#include "mini/speaker_grille.h"
#include "mini/volume_roller.h"
#include "platform/core/main_queue.h"
#include "sources/song_services.h"
#include "window/stage/stage_view.h"

namespace tessaron {
namespace {

// Lengths here are in points at k = 1; `plan` multiplies them by the scale.
constexpr float kMargin = 14;
constexpr float kMiniPlayerViewGap = 10;
constexpr float kGlassWidth = 332;
// The tweaks column draws its small readouts from the same 332 × 124 and padding of 10, held in
// constants of its own, so the two sets have to change together.
constexpr float kReadoutHeight = 124;
constexpr float kLandscapeReadoutWidth = 308;
constexpr float kMiniPlayerViewRowHeight = 28;
constexpr float kRowInset = 4;  // the key row's padding left and right
constexpr float kRowTop = 2;
constexpr float kGrilleWidth = 135;
constexpr float kGrilleHeight = 30;
constexpr float kBodyCorner = 10;
constexpr float kGlassCorner = 9;
constexpr float kGlassInset = 4;
constexpr float kMiniPlayerViewPictureCorner = 5;
constexpr float kMiniPlayerViewReadoutPadding = 10;
constexpr float kRollerCorner = 3;
constexpr float kTabOverlap = 8;  // a tab's outline reaches this far up under the body

ImVec2 plus(ImVec2 a, ImVec2 b) { return {a.x + b.x, a.y + b.y}; }

// The order here is the order of the layouts in the context menu.
std::vector<MiniLayout> allLayouts() {
    return {MiniLayout::portrait, MiniLayout::landscape, MiniLayout::stage, MiniLayout::player};
}

// The view's own state while it shows.
struct MiniPlayerViewState {
    // Holds the last frame's answer until show compares it with the new one; the difference marks
    // the moment the pointer enters or leaves.
    bool hovering = false;
    Animated opacity{1};
    Animated tabs{0};  // 0 at rest … 1 out
};

}  // namespace

double MiniPlayerView::scale(double width, MiniLayout layout, StageShape shape) {
    // The divisor is the body's width plus the 12.5 points the roller stands out. With a body of
    // 360, a width of 558.75 gives 558.75 / 372.5 = 1.5.
    const double k = width / (contentSize(layout, shape).first + kEdge);
    // clamp would hand a NaN straight through, and every box would then be NaN, so it is caught
    // first and becomes 1.
    return std::isnan(k) ? 1.0 : std::clamp(k, 0.5, 2.0);
}

MiniPlayerView::Plan MiniPlayerView::plan(MiniLayout layout, StageShape shape, double k,
                                          std::size_t transportKeys) {
    const auto s = static_cast<float>(k);
    const auto [cw, ch] = contentSize(layout, shape);
    const auto W = static_cast<float>(cw), H = static_cast<float>(ch);
    // The glasses use h0 + 8, which is the device's stage height again; the landscape readout is
    // set from h0 itself.
    const float h0 = static_cast<float>(deviceStageHeight(shape)) - 8;
    // Takes unscaled points and scales both corners, so the cases below can be worked out as if k
    // were 1.
    auto box = [s](float x, float y, float w, float h) {
        return Box{{x * s, y * s}, {(x + w) * s, (y + h) * s}};
    };

    Plan p;
    p.k = k;
    p.body = box(0, 0, W, H);
    switch (layout) {
        case MiniLayout::portrait: {
            p.stageGlass = box(kMargin, kMargin, kGlassWidth, h0 + 8);
            // 14 + h0 + 8 + 10 puts the readout at h0 + 32. The key row then starts 124 + 10 + 2
            // further down, at h0 + 168, and is 332 - 8 = 324 wide.
            const float readoutTop = kMargin + h0 + 8 + kMiniPlayerViewGap;
            p.readoutGlass = box(kMargin, readoutTop, kGlassWidth, kReadoutHeight);
            p.keyRow = box(kMargin + kRowInset, readoutTop + kReadoutHeight + kMiniPlayerViewGap + kRowTop,
                           kGlassWidth - 2 * kRowInset, kMiniPlayerViewRowHeight);
            break;
        }
        case MiniLayout::landscape: {
            p.stageGlass = box(kMargin, kMargin, kGlassWidth, h0 + 8);
            // The second column starts at 14 + 332 + 10 = 356. Its readout is h0 - 30 high, which
            // leaves room for the key row beneath it, from h0 - 4 on.
            const float column = kMargin + kGlassWidth + kMiniPlayerViewGap;
            p.readoutGlass = box(column, kMargin, kLandscapeReadoutWidth, h0 - 30);
            p.keyRow = box(column + kRowInset, kMargin + h0 - 30 + kMiniPlayerViewGap + kRowTop,
                           kLandscapeReadoutWidth - 2 * kRowInset, kMiniPlayerViewRowHeight);
            break;
        }
        // The readout glass and key row stay empty here, which is how show knows to leave them
        // out; the tabs carry the keys instead.
        case MiniLayout::stage:
            p.stageGlass = box(kMargin, kMargin, kGlassWidth, h0 + 8);
            // Centred under the glass: (332 - 135) / 2 = 98.5, plus the margin of 14, puts its
            // left edge at 112.5. It starts right at the glass's bottom edge.
            p.grille = box(kMargin + (kGlassWidth - kGrilleWidth) / 2, kMargin + h0 + 8, kGrilleWidth,
                           kGrilleHeight);
            break;
        case MiniLayout::player:
            p.readoutGlass = box(kMargin, kMargin, kGlassWidth, kReadoutHeight);
            p.keyRow = box(kMargin + kRowInset, kMargin + kReadoutHeight + kMiniPlayerViewGap + kRowTop,
                           kGlassWidth - 2 * kRowInset, kMiniPlayerViewRowHeight);
            break;
    }

    // The roller's middle at the height of the device model's wheel.
    const DeviceGeometry geometry(layout, shape);
    // The wheel's height is counted upwards from the model's middle, while the plan counts
    // downwards from the top, so it is subtracted from half the height.
    const float lift = static_cast<float>(geometry.size.height) * 0.5f - geometry.wheel[1];
    const float rollerTop = lift - VolumeRoller::kHeight / 2;
    // The right edge lies at W + 12.5, the full content width that `scale` divides by. The rest of
    // the roller's width overlaps the body.
    p.roller = box(W + static_cast<float>(kEdge) - VolumeRoller::kWidth, rollerTop, VolumeRoller::kWidth,
                   VolumeRoller::kHeight);

    // The tabs at rest: their bottoms on the body's bottom edge, 14 in from its sides.
    const MiniKeys keys{.k = k, .layout = layout};
    // These sizes are already scaled, as the keys were given k. That is why the tabs are built by
    // hand below: `box` would scale them a second time.
    const ImVec2 left = keys.tabSize(transportKeys), right = keys.tabSize(MiniKeys::windowGroup().size());
    p.transportTab = {{kMargin * s, H * s - left.y}, {kMargin * s + left.x, H * s}};
    p.windowTab = {{(W - kMargin) * s - right.x, H * s - right.y}, {(W - kMargin) * s, H * s}};
    return p;
}

std::vector<WindowControl::RoundedRect> MiniPlayerView::outline(const Plan& plan,
                                                                std::optional<float> tabsDrop) {
    const auto s = static_cast<float>(plan.k);
    auto rect = [](const Box& b, float radius) {
        return WindowControl::RoundedRect{b.min.x, b.min.y, b.width(), b.height(), radius};
    };
    std::vector<WindowControl::RoundedRect> shape{rect(plan.body, kBodyCorner * s),
                                                  rect(plan.roller, kRollerCorner * s)};
    // Without a drop the tabs are left out entirely, since at rest they lie behind the body.
    if (tabsDrop)
        for (const Box& tab : {plan.transportTab, plan.windowTab}) {
            WindowControl::RoundedRect r = rect(tab, MiniKeys::kTabCorner * s);
            // The top moves up by the overlap and the height grows by as much, so the bottom edge
            // moves by exactly the drop. At k = 1 and a drop of 40 it goes from H to H + 40, with
            // no gap between tab and body. The drop must come already scaled, like the plan.
            r.y += *tabsDrop - kTabOverlap * s;
            r.height += kTabOverlap * s;
            shape.push_back(r);
        }
    return shape;
}

std::vector<ActionItem> MiniPlayerView::menuItems(AppModel& model) {
    std::vector<ActionItem> items;
    for (const MiniLayout layout : allLayouts())
        items.push_back({.title = std::string(title(layout)),
                         .run = [&model, layout] { model.setMiniLayout(layout); },
                         .checked = model.miniLayout.get() == layout});
    const std::vector<MiniDevice>& devices = model.devices.get();
    // With a single device there is nothing to choose, so the section and its divider are left
    // out.
    if (devices.size() >= 2) {
        items.push_back(ActionItem::divider());
        // Each item copies the device's id, so running it later does not depend on this list still
        // being the same.
        for (const MiniDevice& device : devices)
            items.push_back({.title = device.name,
                             .run = [&model, id = device.id] { model.chooseDevice(id); },
                             .checked = device.id == model.deviceID.get()});
    }
    items.push_back(ActionItem::divider());
    items.push_back({.title = "Settings…", .run = [&model] { model.openSettings(SettingsSection::mini); }});
    items.push_back({.title = "Full Window", .run = [&model] { model.setMini(false); }});
    return items;
}

void MiniPlayerView::show(ImVec2 min, ImVec2 max) {
    KitContext& kit = KitContext::current();
    AppModel& model = m_model;
    const MiniLayout layout = model.miniLayout.get();
    const StageShape shape = model.stageShape.get();
    const double k = scale(max.x - min.x, layout, shape);
    const auto s = static_cast<float>(k);
    MiniKeys keys{.k = k, .layout = layout};
    // Fetched before the plan because the number of keys sets the width of the transport tab; the
    // same keys are drawn further down.
    const std::vector<MiniKeys::Key> transport = MiniKeys::transport(model);
    const Plan p = plan(layout, shape, k, transport.size());
    auto at = [min](const Box& b) { return Box{plus(min, b.min), plus(min, b.max)}; };
    // The window shows the device's outline only: tips stay on the body.
    const TipRoom onBody{at(p.body).min, at(p.body).max};
    keys.tipRoom = onBody;

    ImGui::PushID("##mini player view");
    bool appeared = false;
    // `appeared` comes back true on the frame the state is created. It makes the springs start at
    // their targets and asks for a first refresh of the window.
    MiniPlayerViewState& state = kit.state<MiniPlayerViewState>(ImGui::GetID("state"), &appeared);

    // Hover: the pointer over the device (the window's content; the window is cut to the device).
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // The two flags keep the device hovered while a control is held or a menu is open; otherwise
    // it would fade and pull in its tabs in the middle of that. The right and bottom edges do not
    // count as inside.
    const bool over = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem |
                                             ImGuiHoveredFlags_AllowWhenBlockedByPopup) &&
                      mouse.x >= min.x && mouse.y >= min.y && mouse.x < max.x && mouse.y < max.y;
    // Has to be worked out before `state.hovering` is updated below, and so is true only on the
    // frame the pointer arrives.
    const bool tabsStartOut = over && !state.hovering && layout == MiniLayout::stage;
    if (over != state.hovering) {
        state.hovering = over;
        if (layout == MiniLayout::stage)
            MainQueue::shared().postAfter(kRefreshAfter, [weak = model.weak()] {
                if (AppModel* m = weak.lock()) m->refreshMiniWindow();
            });
    }
    const double opacity = model.miniFades.get() && !state.hovering ? kFaded : 1.0;
    const double tabs = state.hovering ? 1.0 : 0.0;
    // On the first frame, or with reduced motion, the values are set at once without any movement.
    if (appeared || kit.reduceMotion()) {
        state.opacity.jump(opacity);
        state.tabs.jump(tabs);
    } else {
        // A spring is started only when its target changes; asking again every frame would keep
        // restarting it.
        if (state.opacity.target() != opacity) state.opacity.animate(opacity, Animation::softSpring);
        if (state.tabs.target() != tabs) state.tabs.animate(tabs, Animation::uiSpring);
    }
    state.opacity.step(kit.deltaTime());
    state.tabs.step(kit.deltaTime());
    // The clamp cuts off the spring's overshoot, so the tabs neither leave their room nor rise
    // above their resting place. Halfway out at k = 1.5 the drop is 40 × 0.5 × 1.5 = 30.
    const float drop = static_cast<float>(kTabsRoom * std::clamp(state.tabs.value(), 0.0, 1.0)) * s;
    // The drop stays above 0 for a while after the pointer leaves, so the tabs are still drawn as
    // they slide back.
    const bool tabsOut = layout == MiniLayout::stage && (state.hovering || drop > 0);
    const auto tabsRoom = static_cast<float>(kTabsRoom);

    // The outline, reported every frame: with the tabs where they head while the pointer is over the
    // device, so it grows at once when they start out; they leave it once back behind the body.
    model.miniOutline = outline(
        p, layout == MiniLayout::stage && state.hovering ? std::optional<float>(tabsRoom * s) : std::nullopt);
    // Comes after the outline is stored, so that the shape applied already includes the tabs.
    if (tabsStartOut) model.applyMiniShape();
    if (appeared) model.refreshMiniWindow();

    {
        // The fade covers the drawing in this block only; the menu and the dragging below are
        // outside it. Calls made straight on the draw list do not apply the style's alpha, so the
        // body and the stage picture multiply it in themselves.
        StyleAlpha fade(state.opacity.value());
        const Theme& theme = kit.theme();
        ImDrawList* list = ImGui::GetWindowDrawList();

        // The tabs, behind the body.
        if (tabsOut) {
            ImGui::PushID("tabs");
            keys.tab(model, transport, plus(min, plus(p.transportTab.min, {0, drop})));
            keys.tab(model, MiniKeys::windowGroup(), plus(min, plus(p.windowTab.min, {0, drop})));
            ImGui::PopID();
        }

        // The body.
        const Box body = at(p.body);
        list->AddRectFilled(body.min, body.max, toImColour(theme.bg, ImGui::GetStyle().Alpha),
                            kBodyCorner * s);

        // The stage glass and the live stage in it.
        if (p.stageGlass) {
            const Box glass = at(*p.stageGlass);
            ImGui::SetCursorScreenPos(glass.min);
            // Its result is not used; the button is there to claim the pointer, so the glass does
            // not count as bare body.
            ImGui::InvisibleButton("##stage glass", {glass.width(), glass.height()});
            GlassScreen{.corner = kGlassCorner * s, .sheen = 0.45, .inset = kGlassInset * s}.draw(
                glass.min, glass.max, [&](ImVec2 a, ImVec2 b) {
                    const ImVec2 pixels = ImGui::GetIO().DisplayFramebufferScale;
                    // The texture is asked for in pixels, not points: 324 points at a framebuffer
                    // scale of 2 make 648. The floor of 1 avoids an empty size when the glass is
                    // tiny.
                    const int w = std::max(1, static_cast<int>(std::lround((b.x - a.x) * pixels.x)));
                    const int h = std::max(1, static_cast<int>(std::lround((b.y - a.y) * pixels.y)));
                    // Calling an empty std::function throws, so an unset one counts as 0, nothing
                    // drawn. The veil below is drawn in either case.
                    const unsigned texture = stageTexture ? stageTexture(w, h) : 0;
                    // GL keeps the bottom row first: the V coordinate is flipped.
                    if (texture != 0)
                        list->AddImageRounded(
                            reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)), a, b, {0, 1},
                            {1, 0}, IM_COL32(255, 255, 255, static_cast<int>(255 * ImGui::GetStyle().Alpha)),
                            kMiniPlayerViewPictureCorner * s);
                    StageVeil::draw(model, {a, b}, kMiniPlayerViewPictureCorner * s);
                });
        }

        // The readout glass; the readout's strip, drawn later, takes the pointer over the glass.
        if (p.readoutGlass) {
            const Box glass = at(*p.readoutGlass);
            ImGui::SetCursorScreenPos(glass.min);
            ImGui::InvisibleButton("##readout glass", {glass.width(), glass.height()});
            ImGui::SetItemAllowOverlap();
            GlassScreen{.corner = kGlassCorner * s, .sheen = 1.0, .inset = kGlassInset * s}.draw(
                glass.min, glass.max, [&](ImVec2 a, ImVec2 b) {
                    const float pad = kMiniPlayerViewReadoutPadding * s;
                    MiniReadout{.k = k, .fill = layout == MiniLayout::landscape}.show(
                        model, {a.x + pad, a.y + pad}, {b.x - pad, b.y - pad});
                });
        }

        // The keys and the grille.
        if (p.keyRow) {
            const Box row = at(*p.keyRow);
            keys.row(model, row.min, row.max);
        }
        if (p.grille) {
            const Box grille = at(*p.grille);
            Painter painter = Painter::window();
            SpeakerGrille{.theme = theme, .k = k}.draw(painter, grille.min, grille.max);
        }

        // The roller out of the body's right side.
        const Box roller = at(p.roller);
        ImGui::SetCursorScreenPos(roller.min);
        // May be null; the roller then shows a volume of 0, while its changes still go to the
        // model.
        SongPlayer* song = songPlayer(model);
        VolumeRoller{.k = k,
                     .volume = song ? song->volume() : 0.0,
                     .rests = model.listening.get(),
                     .roll = [&model](double change) { model.nudgeVolume(change); },
                     .tipRoom = onBody}
            .show("##volume roller");
    }

    // A secondary click anywhere on the device opens its menu, held to the small window's height (it
    // scrolls when taller, as it is with several devices in Player Only).
    if (over && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) contextMenu(menuItems(model), true);
    ImGui::PopID();

    // A press on the bare body drags the window.
    m_drawn.drag = WindowDragArea::handle(window, min.y);
    // Kept after drawing, so these are the values this frame used. The tab drop follows the hover
    // in every layout, so it can be above 0 where no tabs are drawn.
    m_drawn.plan = p;
    m_drawn.hovering = state.hovering;
    m_drawn.opacity = state.opacity.value();
    m_drawn.tabsDrop = drop;
}

}  // namespace tessaron
