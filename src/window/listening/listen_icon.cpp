// The morph's end is a kit task that looks for its own id: a change while a morph runs starts a newer
// one, so the older task finds another id and leaves the icon alone.
#include "window/listening/listen_icon.h"

#include <algorithm>

#include "kit/kit_context.h"
#include "kit/painter.h"
#include "window/listening/app_picture.h"
#include "window/listening/listen_icon_frame.h"

namespace tessaron {

namespace {

// The corners run clockwise from the top left and the texture coordinates must keep that order, or
// the picture turns or flips.
void drawImage(Painter& painter, const std::optional<AppPicture>& picture, ImVec2 min, double opacity) {
    if (!picture || opacity <= 0) return;
    const ActionImage image = picture->image();
    if (image.texture == 0) return;  // no GL context: nothing to show it with
    const float s = ListenIcon::kSide;
    painter.premultipliedPolygon(image.texture,
                                 {min, {min.x + s, min.y}, {min.x + s, min.y + s}, {min.x, min.y + s}},
                                 {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, opacity, picture->pixels.get());
}

}  // namespace

// While a morph runs `resting` stays on the old key, and `end` moves it on. The Reduce Motion
// branch moves it at once, restarts the fade from 0 and drops a running morph.
int ListenIcon::State::change(const std::optional<std::string>& key, double now, bool reduceMotion) {
    if (reduceMotion) {
        if (resting != key) {
            leaving = resting;
            resting = key;
            shown.jump(0);
            shown.animate(1, Animation::uiSpring);
        }
        swap.reset();
        return 0;
    }
    const int id = ++swaps;
    const std::optional<std::string> from = swap && swap->to ? swap->to : resting;
    swap = Swap{.id = id, .from = from, .to = key, .start = now};
    return id;
}

void ListenIcon::State::end(int id) {
    // With no morph left, as after Reduce Motion cleared it, a late call changes nothing.
    if (!swap || swap->id != id) return;
    resting = swap->to;
    swap.reset();
}

void ListenIcon::show(const char* id, const std::optional<std::string>& app) {
    KitContext& kit = KitContext::current();
    ImGui::PushID(id);
    const ImGuiID key = ImGui::GetID("listenIcon");
    ImGui::PopID();
    State& st = kit.state<State>(key);
    // The first call only records the key, so an icon that has just appeared rests on its picture
    // without a morph.
    if (!st.appeared) {
        st.appeared = true;
        st.app = app;
        st.resting = app;
    } else if (st.app != app) {
        st.app = app;
        // Ids count from 1, so 0 means Reduce Motion took the change and no end is scheduled.
        if (const int morph = st.change(app, kit.now(), kit.reduceMotion())) {
            State* held = &st;
            kit.after(key, ListenIconFrame::kLength, [held, morph] { held->end(morph); });
        }
    }

    const Theme& theme = kit.theme();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    Painter painter = Painter::window();
    if (st.swap) {
        const auto from = AppPicture::forKey(st.swap->from, theme.ink);
        const auto to = AppPicture::forKey(st.swap->to, theme.ink);
        ListenIconFrame{.from = from ? &*from : nullptr,
                        .to = to ? &*to : nullptr,
                        .t = kit.now() - st.swap->start,
                        .grid = {theme.ink, 0.3}}
            .draw(painter, min, kSide);
    } else {
        st.shown.step(kit.deltaTime());
        // Clamped because it serves as an opacity: at 0.25 the resting picture is drawn at 0.25
        // and the leaving one at 0.75.
        const double shown = std::clamp(st.shown.value(), 0.0, 1.0);
        if (shown < 1 && st.leaving != st.resting)
            drawImage(painter, AppPicture::forKey(st.leaving, theme.ink), min, 1 - shown);
        drawImage(painter, AppPicture::forKey(st.resting, theme.ink), min, shown);
    }
    ImGui::Dummy({kSide, kSide});
}

const ListenIcon::State* ListenIcon::stateOf(const char* id) {
    KitContext& kit = KitContext::current();
    ImGui::PushID(id);
    // Must be built as in `show`, from the same label under the same ID stack, to reach the same
    // state.
    const ImGuiID key = ImGui::GetID("listenIcon");
    ImGui::PopID();
    if (!kit.onScreen(key)) return nullptr;
    return &kit.state<State>(key);
}

}  // namespace tessaron
