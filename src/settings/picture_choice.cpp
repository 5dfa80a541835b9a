// The tile's face cross-fades between raised and pressed, and the caption's and underline's colours
// follow the same value, so the three move together on the one spring.
#include "settings/picture_choice.h"

#include <imgui_internal.h>

#include <algorithm>

#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

// Kept by the kit context under the tile's ID, not in PictureChoice, so the spring carries on from
// frame to frame.
struct PictureChoiceTileState {
    Animated chosen;  // 0 raised … 1 pressed
};

// Seeds the hash with `id` in the current ID scope, so show and chosenness reach the same state
// only when called in the same scope.
ImGuiID tileId(const char* id) { return ImHashStr("tile", 0, ImGui::GetID(id)); }

float captionWidth(const PictureChoice& tile) {
    const FontFace face = Font::ui10_5();
    float width = face.measure(tile.name).x;
    if (tile.detail) width += PictureChoice::kCaptionSpacing + face.measure(*tile.detail).x;
    return width;
}

}  // namespace

ImVec2 PictureChoice::size() const {
    const float wide = std::max({width, captionWidth(*this), kUnderline.x});
    return {wide, height + kSpacing + Font::ui10_5().size + kSpacing + kUnderline.y};
}

void PictureChoice::show(const char* id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    bool appeared = false;
    PictureChoiceTileState& state = kit.state<PictureChoiceTileState>(tileId(id), &appeared);
    const double target = chosen ? 1 : 0;
    // A tile seen for the first time starts at its end value, so a chosen one does not play its
    // press on appearing. After that the spring is started only when the target changes, not again
    // on each frame.
    if (appeared)
        state.chosen.jump(target);
    else if (state.chosen.target() != target)
        state.chosen.animate(target, Animation::tapSpring);
    state.chosen.step(kit.deltaTime());
    // A spring can run past its ends, while the face weights, colour mix and opacity below need 0
    // to 1.
    const double at = std::clamp(state.chosen.value(), 0.0, 1.0);

    const ImVec2 whole = size();
    const bool clicked = QuietButtonStyle{}.button(id, whole, [&](ImVec2 topLeft) {
        Painter painter = Painter::window();
        const float centreX = topLeft.x + whole.x / 2;
        const ImVec2 tileMin{centreX - width / 2, topLeft.y};
        const ImVec2 tileMax{tileMin.x + width, tileMin.y + height};
        // The outer weights sum to 1: at 0.25 the face is 0.75 of the first and 0.25 of the last.
        Face::draw(ImGui::GetWindowDrawList(), {tileMin, tileMax, kRadius}, {1 - at, 0, at}, kFaceSize,
                   theme);
        if (picture) picture(painter, {centreX, tileMin.y + height / 2});

        const FontFace face = Font::ui10_5();
        float x = centreX - captionWidth(*this) / 2;
        const float y = tileMax.y + kSpacing;
        // Unchosen, the name is 38 % towards bg; halfway it is 19 %, and fully chosen it is plain
        // ink.
        painter.text(face, {x, y}, name, theme.ink.movedTowards(theme.bg, 0.38 * (1 - at)));
        if (detail) {
            x += face.measure(name).x + kCaptionSpacing;
            painter.text(face, {x, y}, *detail, theme.ink.movedTowards(theme.bg, 0.66));
        }
        const ImVec2 lineMin{centreX - kUnderline.x / 2, y + face.size + kSpacing};
        if (at > 0)
            painter.rect(lineMin, {lineMin.x + kUnderline.x, lineMin.y + kUnderline.y}, theme.ink, at);
    });
    // `chosen` is not changed here: the tile moves only once the owner passes the new value in a
    // later frame.
    if (clicked && !chosen) {
        kit.haptics().perform(Haptics::Pattern::alignment);
        if (action) action();
    }
}

double PictureChoice::chosenness(const char* id) {
    KitContext& kit = KitContext::current();
    const ImGuiID key = tileId(id);
    // A tile that is not on screen reads 0 without its state being asked for. Otherwise the result
    // is the spring's own value, before the clamp show applies.
    if (!kit.onScreen(key)) return 0;
    return kit.state<PictureChoiceTileState>(key).chosen.value();
}

}  // namespace tessaron
