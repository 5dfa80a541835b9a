#include "library/tape_reel_view.h"

#include <algorithm>
#include <memory>

#include "kit/kit_context.h"
#include "kit/painter.h"
#include "platform/gl/current_context.h"
#include "platform/gl/texture.h"

namespace tessaron {

namespace {

struct ReelState {
    std::shared_ptr<gl::Texture> texture;
};

}  // namespace

void TapeReelView::show(ImGuiID id, ImVec2 at, const TapeReel& reel, double opacity) {
    KitContext& kit = KitContext::current();
    ReelState& state = kit.state<ReelState>(id);
    if (!(reel.shown > 0) || !(opacity > 0) || !gl::hasCurrentContext()) return;
    const double scale = std::max(1.0f, ImGui::GetIO().DisplayFramebufferScale.x);
    const PremultipliedPixels pixels = reel.picture(kit.theme(), scale);
    if (pixels.rgba.empty()) return;
    if (!state.texture || state.texture->width() != pixels.width || state.texture->height() != pixels.height)
        state.texture = std::make_shared<gl::Texture>(pixels.width, pixels.height, gl::TextureFormat::rgba8);
    state.texture->upload(pixels.rgba.data());  // rows from the top: texture coordinate 0 is the top
    const float s = static_cast<float>(reel.size);
    const float u = static_cast<float>(reel.size * scale / pixels.width);
    const float v = static_cast<float>(reel.size * scale / pixels.height);
    Painter::window().premultipliedPolygon(state.texture->id(),
                                           {at, {at.x + s, at.y}, {at.x + s, at.y + s}, {at.x, at.y + s}},
                                           {{0, 0}, {u, 0}, {u, v}, {0, v}}, opacity, state.texture.get());
}

}  // namespace tessaron
