/*
 * Draws a tape's case at a given turn, from pre-rendered pictures when they can be had and from
 * the drawn `TapeCase` otherwise. `show` asks the tape render for its frame count and size, has
 * `plan` turn them into a layout and a position among the frames, and requests the picture for
 * that position. A picture is painted over a soft floor shadow, whose alpha image is computed once
 * per strength and uploaded to a texture held in the kit's per-id state. While the picture is
 * still on its way, only its space is reserved.
 */
#include "library/rendered_tape_case.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>

#include "kit/kit_context.h"
#include "kit/painter.h"
#include "library/tape_case.h"
#include "platform/core/main_queue.h"
#include "platform/gl/current_context.h"
#include "platform/gl/texture.h"

namespace tessaron {

namespace {

constexpr double kRenderedTapeCasePi = std::numbers::pi;

struct ShadowState {
    std::shared_ptr<gl::Texture> texture;
    float strength = -1;
};

struct RenderedTapeCaseCaseState {
    std::shared_ptr<const gl::Texture> picture;  // held until the frame that shows it has been drawn
};

}  // namespace

// [SECTION] The floor shadow

const RgbaImage* floorShadowImage(float strength) {
    // The static map has no lock, so callers must stay on the main thread. Entries are never
    // removed, so the returned pointer stays valid while other strengths are added.
    TESSARON_ASSERT_MAIN();
    static std::map<float, std::unique_ptr<RgbaImage>> kept;
    if (auto found = kept.find(strength); found != kept.end()) return found->second.get();
    constexpr int kW = 192, kH = 48;
    auto picture = std::make_unique<RgbaImage>();
    picture->width = kW;
    picture->height = kH;
    picture->rgba.assign(static_cast<std::size_t>(kW) * kH * 4, 0);
    for (int y = 0; y < kH; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(kH);
        // Both axes are measured from the centre, so the shadow is symmetric. At the top and
        // bottom edges `across` nears 1.8 and `ky` nears 7.8, which leaves an alpha that rounds to
        // 0, so no hard edge shows there.
        const float across = 1.8f * (2.0f * v - 1.0f);
        const float ky = 2.4f * across * across;
        for (int x = 0; x < kW; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(kW);
            const float along = std::fabs(1.6f * (2.0f * u - 1.0f));
            const float a = std::exp(-1.5f * along * along * along - ky);
            const float alpha = std::clamp(std::round(a * strength * 255.0f), 0.0f, 255.0f);
            // Only the alpha byte is written. The colour bytes stay 0, which is premultiplied
            // black at whatever alpha.
            picture->rgba[(static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)) * 4 + 3] =
                static_cast<std::uint8_t>(alpha);
        }
    }
    return kept.emplace(strength, std::move(picture)).first->second.get();
}

void FloorShadow::show(ImGuiID id, ImVec2 min, ImVec2 max) const {
    const RgbaImage* picture = floorShadowImage(strength);
    if (!picture || !gl::hasCurrentContext()) return;
    ShadowState& state = KitContext::current().state<ShadowState>(id);
    // The texture is made on the first draw for this id and again only when the strength changes;
    // other frames reuse it.
    if (!state.texture || state.strength != strength) {
        state.texture =
            std::make_shared<gl::Texture>(picture->width, picture->height, gl::TextureFormat::rgba8);
        state.texture->upload(picture->rgba.data());  // rows from the top: texture coordinate 0 is the top
        state.strength = strength;
    }
    Painter::window().premultipliedPolygon(state.texture->id(), {min, {max.x, min.y}, max, {min.x, max.y}},
                                           {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1, state.texture.get());
}

// [SECTION] The case

ImVec2 RenderedTapeCase::fallbackFrame(double width) {
    // The multiplication comes first, in double, so the ratios aren't cut to whole numbers: a
    // width of 70 gives a frame of 87 × 119.
    return {static_cast<float>(width * 87 / 70), static_cast<float>(width * 119 / 70)};
}

RenderedTapeCase::Plan RenderedTapeCase::plan(int frames, TapeRender::Size size, double scale) const {
    Plan p;
    // With no frames only the frame size is set, and `show` then falls through to the drawn case.
    if (frames < 1) {
        p.frame = fallbackFrame(width);
        return p;
    }
    const double W = width / kCaseShare;
    // A size without a width gives a square frame instead of a division by zero.
    const double H = size.width > 0 ? W * size.height / size.width : W;
    p.frame = {static_cast<float>(W), static_cast<float>(H)};
    p.pixelWidth = static_cast<int>(std::lround(W * scale));
    // A turn of 0 is the first frame and π the last: with 61 frames, a turn of π/2 gives position
    // 30. The position may fall between two frames.
    p.position = turn / kRenderedTapeCasePi * (frames - 1);
    // The shadow narrows as the case turns edge on: the factor is 1 at a turn of 0 and 17/70,
    // about 0.24, at π/2.
    const double footprint = std::fabs(std::cos(turn)) + std::fabs(std::sin(turn)) * 17 / 70;
    p.shadowSize = {static_cast<float>(width * footprint * 0.9 * 1.6),
                    static_cast<float>(width * 0.12 * 1.8 * 2)};
    p.shadowCentre = {static_cast<float>(W * 0.5), static_cast<float>(H * 0.907)};
    return p;
}

std::string RenderedTapeCase::accessibilityLabel(const TapeFacts& facts) {
    return TapeCase::accessibilityLabel(facts);
}

// Returns true only when the rendered picture was painted, so false covers both the empty wait and
// the drawn case. Each branch reserves `p.frame`, so the layout doesn't depend on which one ran.
bool RenderedTapeCase::show(const char* id) const {
    KitContext& kit = KitContext::current();
    ImGui::PushID(id);
    const ImGuiID caseId = ImGui::GetID("case");
    RenderedTapeCaseCaseState& state = kit.state<RenderedTapeCaseCaseState>(caseId);
    TapeRender& source = render ? *render : TapeRender::shared();
    const double scale = std::max(1.0f, ImGui::GetIO().DisplayFramebufferScale.x);
    const Plan p = plan(source.frames(), source.size(), scale);
    // Stays false when no picture is requested, which leads to the drawn case rather than an
    // endless empty place.
    bool waiting = false;
    state.picture =
        p.pixelWidth > 0 ? source.image(facts, style, p.pixelWidth, p.position, &waiting) : nullptr;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    bool composed = false;
    if (state.picture) {
        ImGui::Dummy(p.frame);
        const FloorShadow shadow{FloorShadow::strengthFor(kit.theme())};
        const ImVec2 c{at.x + p.shadowCentre.x, at.y + p.shadowCentre.y};
        // The shadow is painted before the picture so that the case covers it.
        shadow.show(ImGui::GetID("shadow"), {c.x - p.shadowSize.x / 2, c.y - p.shadowSize.y / 2},
                    {c.x + p.shadowSize.x / 2, c.y + p.shadowSize.y / 2});
        // The picture's first row is its bottom (GL's origin): shown upside down to stand upright.
        const ImVec2 end{at.x + p.frame.x, at.y + p.frame.y};
        Painter::window().premultipliedPolygon(state.picture->id(), {at, {end.x, at.y}, end, {at.x, end.y}},
                                               {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, 1, state.picture.get());
        composed = true;
    } else if (waiting) {
        ImGui::Dummy(p.frame);  // its frames or art are on their way: the place stays empty meanwhile
    } else {
        // The drawn case, centred in the frame the picture would take.
        const ImVec2 drawn = TapeCase::size(width);
        ImGui::SetCursorScreenPos({at.x + (p.frame.x - drawn.x) / 2, at.y + (p.frame.y - drawn.y) / 2});
        TapeCase{facts, style, width, turn}.show("drawn");
        // Drawing the case moved the cursor, so it goes back to the start before the full frame is
        // reserved.
        ImGui::SetCursorScreenPos(at);
        ImGui::Dummy(p.frame);
    }
    ImGui::PopID();
    return composed;
}

}  // namespace tessaron
