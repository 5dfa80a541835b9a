/*
 * Paints a block of reels with cairo into one surface, uploads it into a texture kept under the
 * view's id and puts it on the window as a single quad. The surface is made again each frame,
 * while the texture is replaced only when its pixel size changes. The single-reel form goes
 * through the same path.
 */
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

void TapeReelView::show(ImGuiID id, ImVec2 at, ImVec2 size, const std::vector<Placed>& reels) {
    KitContext& kit = KitContext::current();
    ReelState& state = kit.state<ReelState>(id);
    // Checked before any surface is made, so a hidden block costs neither painting nor an upload.
    const bool any = std::any_of(reels.begin(), reels.end(),
                                 [](const Placed& p) { return p.reel.shown > 0 && p.opacity > 0; });
    if (!any || !gl::hasCurrentContext()) return;
    const double scale = std::max(1.0f, ImGui::GetIO().DisplayFramebufferScale.x);
    const TapeSurface picture = makeTapeSurface(size.x, size.y, scale);
    if (!picture) return;
    cairo_t* cr = cairo_create(picture.get());
    for (const Placed& placed : reels) {
        // A copy, so that the opacity can be worked into `shown` without changing the caller's
        // reel.
        TapeReel reel = placed.reel;
        reel.shown *= std::clamp(placed.opacity, 0.0, 1.0);
        // Keeps each reel's offset from adding to the next one's.
        cairo_save(cr);
        cairo_translate(cr, placed.at.x, placed.at.y);
        reel.paint(cr, kit.theme(), scale);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    const PremultipliedPixels pixels = pixelsOf(picture.get());
    if (pixels.rgba.empty()) return;
    if (!state.texture || state.texture->width() != pixels.width || state.texture->height() != pixels.height)
        state.texture = std::make_shared<gl::Texture>(pixels.width, pixels.height, gl::TextureFormat::rgba8);
    state.texture->upload(pixels.rgba.data());  // rows from the top: texture coordinate 0 is the top
    // The surface may be larger than the size asked for, so only the filled share is shown.
    const float u = static_cast<float>(size.x * scale / pixels.width);
    const float v = static_cast<float>(size.y * scale / pixels.height);
    Painter::window().premultipliedPolygon(
        state.texture->id(),
        {at, {at.x + size.x, at.y}, {at.x + size.x, at.y + size.y}, {at.x, at.y + size.y}},
        {{0, 0}, {u, 0}, {u, v}, {0, v}}, 1, state.texture.get());
}

void TapeReelView::show(ImGuiID id, ImVec2 at, const TapeReel& reel, double opacity) {
    const auto s = static_cast<float>(reel.size);
    show(id, at, {s, s}, {Placed{reel, {0, 0}, opacity}});
}

}  // namespace tessaron
