/*
 * Draws the header in one pass per frame: a background, the full meters and the compact line
 * cross-faded by the fold, then a rule and the scene line. The fold is read once from the scroll
 * state, and the heights measured while drawing are written back to it for the next frame to work
 * with. The scene line keeps its last content in the kit's state, so it can still be drawn while
 * it fades out and its block closes.
 */
#include "panel/panel_header.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/app_model.h"
#include "kit/dot_matrix_meter.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/shaped_text.h"
#include "kit/spring.h"
#include "kit/style_alpha.h"
#include "kit/tab_path.h"
#include "kit/with_spring.h"
#include "panel/scene_line.h"
#include "panel/sources_view.h"
#include "platform/core/clock.h"

namespace tessaron {

namespace {

using Alpha = StyleAlpha;

constexpr Pulse kPulses[] = {Pulse::low, Pulse::mid, Pulse::high, Pulse::hit, Pulse::beat};

}  // namespace

// The test is written so that a NaN level lights nothing, as zero and negative ones do. A level of
// 0.5 gives 3.5 and lights 3 dots; it takes 1 or more to light all 7.
int FoldedMeters::litDots(double level) {
    if (!(level > 0)) return 0;
    return static_cast<int>(std::trunc(std::min(level, 1.0) * 7));
}

std::optional<int> FoldedMeters::beatDot(const LiveEngine::Frame& frame) {
    if (!frame.playing) return std::nullopt;
    return SourcesView::barPlace(frame.beats).beat;
}

void FoldedMeters::show(const LiveEngine::Frame& frame, float width) const {
    const Theme& theme = KitContext::current().theme();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float middle = at.y + kHeight / 2;
    Painter painter = Painter::window();
    const FontFace small = Font::ui10_5();
    auto colour = [&theme](std::size_t i) {
        return theme.sources.empty() ? theme.ink : theme.sources[i % theme.sources.size()];
    };
    // `x` walks from left to right. Each pulse takes its name, 6 points, its dots and 14 points;
    // the step back over the gap after the last dot lets the hover area end at the dot itself.
    float x = at.x;
    for (Pulse pulse : kPulses) {
        const auto p = static_cast<std::size_t>(pulse);
        const float start = x;
        // The line shows the part of the label before its colon, the tooltip the whole; a label
        // without a colon is kept whole.
        const std::string name(SourcesView::label(pulse).substr(0, SourcesView::label(pulse).find(':')));
        const ImVec2 ns = small.measure(name);
        painter.text(small, {x, middle - ns.y / 2}, name, theme.ink);
        x += ns.x + 6;
        if (pulse != Pulse::beat) {
            const double level = p < frame.pulses.size() ? frame.pulses[p] : 0;
            const int n = litDots(level);
            for (int i = 0; i < 7; ++i) {
                painter.circle({x + kLevelDot / 2, middle}, kLevelDot / 2,
                               i < n ? colour(p) : theme.orbEmpty);
                x += kLevelDot + 2;
            }
            x -= 2;
        } else {
            const std::optional<int> beat = beatDot(frame);
            const double beatLevel = frame.pulses.size() > 4 ? frame.pulses[4] : 0;
            for (int i = 0; i < 4; ++i) {
                const bool current = beat && *beat == i;
                // Each beat dot has a slot of 5 points, so the lit one can grow from 3.5 to 5
                // about its centre without moving its neighbours.
                const float d = current && beatLevel > 0.5 ? 5 : kLevelDot;
                painter.circle({x + 2.5f, middle}, d / 2, current ? colour(4) : theme.orbEmpty);
                x += 5 + 1.5f;
            }
            x -= 1.5f;
        }
        if (ImGui::IsMouseHoveringRect({start, at.y}, {x, at.y + kHeight}) && ImGui::IsWindowHovered())
            showTooltip(SourcesView::label(pulse).c_str());
        x += 14;
    }
    // The spectrum at the trailing edge, at least 12 points clear.
    DotMatrixMeter meter{.levels = std::vector<double>(frame.spectrum.begin(), frame.spectrum.end()),
                         .rows = 3,
                         .dot = 3,
                         .pitch = 6,
                         .now = hostSeconds()};
    const float meterWidth = 6 * static_cast<float>(frame.spectrum.size());
    // `x` stands 14 points past the last dot, hence the step back before the 12. With room enough
    // the meter ends at the trailing edge; in a narrow panel it keeps clear of the dots and runs
    // past the edge instead.
    const float meterX = std::max(x - 14 + 12, at.x + width - meterWidth);
    ImGui::SetCursorScreenPos({meterX, middle - 9});
    meter.show("spectrum");
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy({width, kHeight});
}

// Reaches 0 at a fold of 0.625, while the folded line starts to show at 0.375; at 0.5 both stand
// at 0.2, and there the clicks change hands.
double PanelHeader::metersOpacity(double fold) { return 1 - std::min(1.6 * fold, 1.0); }

double PanelHeader::foldedOpacity(double fold) { return std::max(1.6 * fold - 0.6, 0.0); }

bool PanelHeader::showsSceneLine(const AppModel& model) {
    return model.book.get().current().has_value() || model.armedScene.get().has_value();
}

namespace {

// The scene line's coming and going: how far it shows (0…1, on the standard spring) and the last line
// it showed, which stays while it fades out.
struct SceneLineFade {
    Animated shown;
    std::optional<SceneLine::Shown> last;
};

}  // namespace

float PanelHeader::sceneLineHeight() { return kSceneLinePadding * 2 + SceneLine::height() + 1; }

void PanelHeader::sceneLine(float left, float width) const {
    KitContext& kit = KitContext::current();
    bool appeared = false;
    SceneLineFade& st = kit.state<SceneLineFade>(ImGui::GetID("sceneLine.fade"), &appeared);
    const std::optional<SceneLine::Shown> line =
        showsSceneLine(*model) ? SceneLine::shown(*model, kit.musicFrame().beats) : std::nullopt;
    if (line) st.last = line;
    const double target = line ? 1 : 0;
    // On the first frame, or with reduced motion, the line is simply there or not. Later the
    // spring is started when the goal changes, not again on each frame.
    if (appeared || kit.reduceMotion()) {
        st.shown.jump(target);
    } else if (st.shown.target() != target) {
        st.shown.animate(target, Animation::uiSpring);
    }
    st.shown.step(kit.deltaTime());
    const double share = std::clamp(st.shown.value(), 0.0, 1.0);
    // The kept line is dropped once the fade has settled. The return below leaves the cursor where
    // it was, so a hidden line takes no height.
    if (!line && !st.shown.moving()) st.last.reset();
    if (!st.last || share <= 0) return;

    // The block opens to its height as the line fades in, and closes as it fades out.
    const float top = ImGui::GetCursorScreenPos().y;
    const float height = sceneLineHeight() * static_cast<float>(share);
    ImGui::PushClipRect({left - kReach, top}, {left + width + kReach, top + height}, true);
    {
        Alpha fade(share);
        ImGui::SetCursorScreenPos({left, top + kSceneLinePadding});
        SceneLine{}.draw(*st.last);
        ImGui::SetCursorScreenPos({left, top + kSceneLinePadding + SceneLine::height() + kSceneLinePadding});
        Rule{}.show(width);
    }
    ImGui::PopClipRect();
    ImGui::SetCursorScreenPos({left, top + height});
}

float PanelHeader::show(ImVec2 min, float width) const {
    if (!model || !scroll) return 0;
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    // Read once: a click on the folded line changes the scroll state within this frame, and the
    // disabled blocks must begin and end on the same value.
    const double fold = scroll->fold();
    const double meters = scroll->metersHeight.get();
    // With meters of 150 points the block is 150 tall at fold 0, 95 at 0.5 and 40 at 1.
    // PanelView::header sizes its window by the same sum, so the two have to change together.
    const float blockHeight =
        static_cast<float>(meters - std::max(meters - PanelScroll::kFoldedMeters, 1.0) * fold);
    Painter painter = Painter::window();

    // The background first, sized once the lower block is measured (last frame's height).
    const float lastBelow = static_cast<float>(scroll->belowHeight.get());
    painter.rect({min.x - kReach, min.y}, {min.x + width + kReach, min.y + blockHeight + lastBelow},
                 theme.bg);

    ImGui::PushClipRect({min.x - kReach, min.y}, {min.x + width + kReach, min.y + blockHeight}, true);
    // Fully folded, the full meters are neither drawn nor measured; their last measured height
    // stays in the scroll state, where the fold is worked out from it.
    if (fold < 1) {
        Alpha fade(metersOpacity(fold));
        if (!metersTakeClicks(fold)) ImGui::BeginDisabled();
        ImGui::SetCursorScreenPos({min.x, min.y + 28});
        SourcesView{}.show();
        const float measured = ImGui::GetCursorScreenPos().y - min.y + 26;
        if (!metersTakeClicks(fold)) ImGui::EndDisabled();
        scroll->metersHeight.set(measured);
    }
    if (fold > 0) {
        Alpha fade(foldedOpacity(fold));
        const float top = min.y + (blockHeight - FoldedMeters::kHeight) / 2;
        ImGui::SetCursorScreenPos({min.x, top});
        if (!foldedTakesClicks(fold)) ImGui::BeginDisabled();
        ImGui::PushID("folded");
        FoldedMeters{}.show(kit.musicFrame(), width);
        ImGui::SetCursorScreenPos({min.x, top});
        if (ImGui::InvisibleButton("open", {width, FoldedMeters::kHeight})) {
            PanelScroll* s = scroll;
            Animation::withSpring(Animation::uiSpring, [s] { s->open(); });
        }
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Show the meters in full");
        ImGui::PopID();
        if (!foldedTakesClicks(fold)) ImGui::EndDisabled();
    }
    ImGui::PopClipRect();

    // The lower block: a rule, and the scene line between 12 points of padding with a second rule.
    const float belowTop = min.y + blockHeight;
    ImGui::SetCursorScreenPos({min.x, belowTop});
    Rule{}.show(width);
    sceneLine(min.x, width);
    const float below = ImGui::GetCursorScreenPos().y - belowTop;
    scroll->belowHeight.set(std::max(1.0f, below));
    return blockHeight + below;
}

}  // namespace tessaron
