/*
 * Hosts looping previews in child windows that take no input. The canvas constructor finds the
 * state kept under its id, restarts the clock and drag engine on a fresh appearance, then opens
 * the child. Children opened inside must close before it does, which scoped objects declared after
 * the canvas ensure.
 */
#include "onboarding/preview_canvas.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "kit/kit_context.h"
#include "kit/painter.h"
#include "panel/stack_reorder.h"

namespace tessaron {

namespace {

constexpr ImGuiWindowFlags kInert = ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoScrollbar |
                                    ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground |
                                    ImGuiWindowFlags_NoSavedSettings;

// What a canvas keeps while it is drawn.
struct CanvasState {
    double start = 0;  // host seconds of its first frame
    std::unique_ptr<StackReorder> reorder;
};

}  // namespace

double smoothstep(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

double loopTime(double seconds, double loop, double still, bool reduceMotion) {
    if (reduceMotion) return still;
    // With a 4.4 s loop, 9.0 s gives 0.2; negative seconds count as 0.
    const double t = std::fmod(std::max(seconds, 0.0), loop);
    return t < 0 ? 0 : t;
}

InertChild::InertChild(const char* id, ImVec2 size) : m_parentCursor(ImGui::GetCursorScreenPos()) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 0});
    ImGui::BeginChild(id, size, false, kInert);
}

InertChild::~InertChild() {
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    // Unlike the canvas, this undoes the cursor's advance, so another child can be layered over
    // the same spot.
    ImGui::SetCursorScreenPos(m_parentCursor);
}

PreviewCanvas::PreviewCanvas(const char* id) : m_origin(ImGui::GetCursorScreenPos()) {
    KitContext& kit = KitContext::current();
    bool appeared = false;
    CanvasState& state = kit.state<CanvasState>(ImGui::GetID(id), &appeared);
    if (appeared || !state.reorder) {
        state.start = kit.now();
        state.reorder = std::make_unique<StackReorder>();
    }
    m_seconds = kit.now() - state.start;
    m_reorder = state.reorder.get();
    // The sample group header turns its clicks off, which would otherwise dim it.
    ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 0});
    ImGui::BeginChild(id, kSize, false, kInert);
}

PreviewCanvas::~PreviewCanvas() {
    ImGui::EndChild();
    // Must equal the number of style pushes in the constructor.
    ImGui::PopStyleVar(3);
}

void PreviewCanvas::fade(ImVec2 min, ImVec2 max, const RGB& colour, bool down) {
    const ImVec2 to = down ? ImVec2{min.x, max.y} : ImVec2{max.x, min.y};
    const float length = down ? max.y - min.y : max.x - min.x;
    // Both stops share one rgb and differ only in opacity, so the strip adds no other tint.
    Painter::window().fillPolygon({min, {max.x, min.y}, max, {min.x, max.y}}, min, to,
                                  {{0, RGBA{colour, 0}}, {length, RGBA{colour, 1}}});
}

// Call it with the topmost child current, or a later child covers the fades. The strips span x 246
// to 316 and y 208 to 226, overlapping in the bottom right corner.
void PreviewCanvas::edgeFades(const RGB& bg) const {
    fade(at(kSize.x - kSideFade, 0), at(kSize.x, kSize.y), bg, false);
    fade(at(0, kSize.y - kBottomFade), at(kSize.x, kSize.y), bg, true);
}

}  // namespace tessaron
