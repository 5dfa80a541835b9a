// The number on the key is the scene keys' dot-matrix number, all its rows full. The status's colour
// follows `savingInto` on the ui spring and a new status text cross-fades with the old one.
#include "panel/scene_line.h"

#include <algorithm>

#include "app/app_model.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"
#include "kit/values/clamp.h"
#include "window/stage/scene_key.h"

namespace tessaron {

namespace {

constexpr float kSceneLineSpacing = 10;  // points between the key and the text row
constexpr float kTextSpacing = 7;        // points between the texts
constexpr float kMinGap = 8;             // points at least before the status
constexpr float kDigitPitch = 2.2f;
constexpr float kDigitDot = 1.6f;

// Kept in the kit's state under the line's id, because SceneLine has no fields that could carry it
// from frame to frame.
struct LineState {
    Animated saving;
    Animated fade{1};  // of the shown status; the previous one shows at 1 − fade
    std::string status;
    std::string previous;
};

// The baseline of a face's text drawn from `top`.
float ascent(const FontFace& face) {
    // Without a font, or with a font size of 0, the division below can't be done, so 0.8 of the
    // face's size stands in: 10.4 points for a size of 13.
    if (!face.font || face.font->FontSize <= 0) return face.size * 0.8f;
    return face.font->Ascent * face.size / face.font->FontSize;
}

}  // namespace

double SceneLine::waitProgress(double beats, double from, double until) {
    // From 8 until 12, beat 11 gives 3 / 4 = 0.75. The floor of 0.001 keeps an empty span from
    // dividing by zero.
    return clamp01((beats - from) / std::max(until - from, 0.001));
}

std::optional<SceneLine::Shown> SceneLine::shown(const AppModel& model, double beats) {
    Shown line;
    // An armed scene takes precedence over the current one, so during a wait the line already
    // names the scene to come.
    const std::optional<std::int64_t> armed = model.armedScene();
    if (armed) {
        line.slot = *armed;
    } else if (const std::optional<std::int64_t> current = model.book().current()) {
        line.slot = *current;
    } else {
        return std::nullopt;
    }
    const Stack& stack = model.stack();
    // With neither upper nor finish layers the layer text stays empty, and `draw` then leaves out
    // both the text and its spacing.
    if (!stack.upper.empty() || !stack.finish.empty()) {
        const LayerRef& layer = model.shownLayer();
        switch (layer.which) {
            case LayerRef::Case::base:
                line.layer = "on layer 1";
                break;
            case LayerRef::Case::upper: {
                std::size_t k = 0;
                for (std::size_t i = 0; i < stack.upper.size(); ++i)
                    if (stack.upper[i].id == layer.id) {
                        k = i;
                        break;
                    }
                // The base counts as layer 1, so the upper layer at index 0 reads "on layer 2" and
                // the one at index 1 "on layer 3".
                line.layer = "on layer " + std::to_string(k + 2);
                break;
            }
            case LayerRef::Case::all:
                line.layer = "on the mix";
                break;
        }
    }
    line.armed = armed.has_value();
    // Armed is tested before the glide, so a scene waiting for its beat reads as waiting even
    // while the panel glides.
    line.status = line.armed           ? "Comes in on the beat"
                  : model.panelGlide() ? "Coming in"
                                       : "Your changes go into it";
    line.saving = model.savingInto() == line.slot;
    line.wait = line.armed ? waitProgress(beats, model.armedFrom(), model.armedUntil()) : 0;
    return line;
}

float SceneLine::height() { return std::max(kKey, Font::ui13().size); }

void SceneLine::show(const AppModel& model) const {
    if (const std::optional<Shown> line = shown(model, KitContext::current().musicFrame().beats)) draw(*line);
}

void SceneLine::draw(const Shown& shownLine) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const Shown* line = &shownLine;
    const ImGuiID id = ImGui::GetID("scene line");
    bool appeared = false;
    LineState& state = kit.state<LineState>(id, &appeared);
    const double saving = line->saving ? 1 : 0;
    // The first frame takes the model's state as it is: the colour jumps to its end and the status
    // is stored before the comparison below, so nothing fades in.
    if (appeared) {
        state.saving.jump(saving);
        state.status = line->status;
    } else if (state.saving.target() != saving) {
        state.saving.animate(saving, Animation::uiSpring);
    }
    if (line->status != state.status) {
        // The old status moves to `previous` as the new one is stored. A change during a fade
        // starts the fade over, and the text that was still leaving is dropped at once.
        state.previous = std::exchange(state.status, line->status);
        state.fade.jump(0);
        state.fade.animate(1, Animation::uiSpring);
    }
    state.saving.step(kit.deltaTime());
    state.fade.step(kit.deltaTime());

    const FontFace title = Font::ui13();
    const FontFace small = Font::ui10_5();
    const RGB faint = theme.ink.movedTowards(theme.bg, kFaint);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
    const float height = SceneLine::height();
    Painter painter = Painter::window();

    // The key: its face, the wait bar and the number.
    const ImVec2 keyMin{at.x, at.y + (height - kKey) / 2};
    const ImVec2 keyMax{keyMin.x + kKey, keyMin.y + kKey};
    KeyFace{.down = !line->armed, .lifted = false}.draw(ImGui::GetWindowDrawList(), keyMin, keyMax, theme);
    if (line->wait > 0) {
        const ImVec2 barMax{keyMin.x + kKey * static_cast<float>(line->wait), keyMax.y};
        // The whole rounded key is painted and the clip cuts it at the bar's end, so the left
        // corners follow the key while the right edge is straight. A wait of 0.5 shows 12 of the
        // 24 points.
        ImGui::PushClipRect(keyMin, barMax, true);
        painter.rect(keyMin, keyMax, theme.ink, kWaitOpacity, kKeyRadius);
        ImGui::PopClipRect();
    }
    const SceneNumber number{.number = static_cast<int>(line->slot + 1),
                             .colour = theme.ink,
                             .faint = faint,
                             .filled = std::nullopt,
                             .gone = 0,
                             .pitch = kDigitPitch,
                             .dot = kDigitDot};
    number.draw(painter, keyMin, {kKey, kKey});

    // The texts, on one baseline.
    const float baseline = at.y + (height - title.size) / 2 + ascent(title);
    float x = keyMax.x + kSceneLineSpacing;
    const std::string scene = "Scene " + std::to_string(line->slot + 1);
    painter.text(title, {x, baseline - ascent(title)}, scene, theme.ink);
    x += title.measure(scene).x + kTextSpacing;
    if (!line->layer.empty()) {
        painter.text(small, {x, baseline - ascent(small)}, line->layer, faint);
        x += small.measure(line->layer).x + kTextSpacing;
    }
    const RGB statusColour = faint.movedTowards(theme.ink, std::clamp(state.saving.value(), 0.0, 1.0));
    // The status is aligned to the right edge, but x already includes kTextSpacing, so it stays at
    // least 7 + 8 = 15 points from the text before it. In a narrow panel it therefore runs past
    // the right edge rather than over the other texts.
    const float statusX = std::max(x + kMinGap, at.x + width - small.measure(line->status).x);
    const double fade = std::clamp(state.fade.value(), 0.0, 1.0);
    if (fade < 1 && !state.previous.empty()) {
        // The old status is placed by its own width, so both texts end at the same right edge
        // while they cross-fade.
        const float previousX = std::max(x + kMinGap, at.x + width - small.measure(state.previous).x);
        painter.text(small, {previousX, baseline - ascent(small)}, state.previous, statusColour, 1 - fade);
    }
    painter.text(small, {statusX, baseline - ascent(small)}, line->status, statusColour, fade);
    // Claims the line's width and height in ImGui's layout, so that the next item starts below it.
    ImGui::Dummy({width, height});
}

}  // namespace tessaron
