// The finished underside of a controller that can be turned over. The shader presses the lettering,
// the mark, the screw sockets and bores in per pixel; the meshes here only give it the surfaces and the
// places (screw centres and turns, the mark's centre and pitch) it measures against.
#include <cmath>

#include "models3d/case_fixtures.h"
#include "models3d/face_parts.h"
#include "platform/gl/mip_texture.h"

namespace tessaron {

namespace {

using Mesh = ControllerRenderer::Mesh;
using models3d::Outline;
using models3d::Surface;

// Pi over two in radians, which is 90 degrees.
constexpr double kHalfTurn = 3.14159265358979323846 / 2;

// A rounded rectangle whose corner radius equals both half sizes has no straight sides left, which
// makes it a circle.
Outline circle(int segments, float r) { return models3d::roundRectCorners(segments, r, r, {r, r, r, r}); }

}  // namespace

// Positions are worked out in millimetres from the picture's top left corner and then scaled to
// pixels. The name's x of W/2 + 6.25 lands at model x = W/2 − (W/2 + 6.25) = −6.25, the centre of
// the plate that buildBack makes.
PrintPicture backLetteringPicture(const ControllerProfile& profile) {
    const double s = kBackLetteringScale;
    const double w = profile.size.width, h = profile.size.depth;
    PrintCanvas canvas(w * s, h * s);
    const RGB black{};
    // The picture is seen from behind: its left edge is the right end (model x = W/2).
    canvas.text("Tessaron", PrintFont::wordmark, 4.6 * s, (w / 2 + 6.25) * s, (h / 2 + 18.66) * s,
                PrintAnchor::centre, black);
    // The band's two lines, stacked and centred, then turned to read upwards along the band.
    const double size = 2.4 * s, gap = 0.8 * s;
    // Eight millimetres in from the picture's left edge is model x = W/2 − 8, the same line the
    // two screws sit on.
    const double cx = 8 * s, cy = h * s / 2;
    // Both heights are measured so that the pair is centred whatever the font gives. With two
    // heights of 20 and the gap of 6.4 pixels, the block is 46.4 high, its top is at cy − 23.2 and
    // the lines are centred at cy − 13.2 and cy + 13.2.
    const double first = PrintCanvas::measureHeight(kBackBandLine, PrintFont::regular, size);
    const double second = PrintCanvas::measureHeight(kBackWebAddress, PrintFont::regular, size);
    const double top = cy - (first + gap + second) / 2;
    // The turn is about the block's own centre, so the lines can be laid out as if level and still
    // end up centred on the band.
    canvas.beginTurn(cx, cy, kHalfTurn);
    canvas.text(kBackBandLine, PrintFont::regular, size, cx, top + first / 2, PrintAnchor::centre, black);
    canvas.text(kBackWebAddress, PrintFont::regular, size, cx, top + first + gap + second / 2,
                PrintAnchor::centre, black);
    canvas.endTurn();
    return canvas.picture();
}

std::shared_ptr<const gl::MipTexture> backLettering(ControllerRenderer& renderer,
                                                    const ControllerProfile& profile) {
    // Without a device the meshes are still built; they just carry no texture.
    if (!renderer.device) return nullptr;
    return makePrintTexture(renderer, backLetteringPicture(profile));
}

void buildBack(ControllerRenderer& renderer, const ControllerProfile& profile, const Outline& caseOutline,
               const Emit& emit, float baseTop) {
    const ControllerFinish& finish = profile.finish;
    const float hw = static_cast<float>(profile.size.width / 2),
                hh = static_cast<float>(profile.size.depth / 2);
    const float metal = static_cast<float>(finish.metal);
    const bool dark = faceLuma(finish.body) <= 0.45;
    const ControllerRenderer::Float3 body = floats(finish.body), pad = floats(finish.pad);
    const models3d::Rect whole{0, 0, hw, hh};

    const std::shared_ptr<const gl::MipTexture> lettering = backLettering(renderer, profile);

    // From here each layer lies a little lower than the one before: cover at baseTop, screws 0.015
    // below, margin 0.03, plate 0.06. The small steps keep overlapping flat pieces out of one
    // plane, where they would flicker.
    emit(models3d::flatCap(caseOutline, true, {0, 0}, 0.45f, baseTop, whole), 25, body, [&](Mesh& m) {
        m.texture = lettering;
        // The upper screw's centre and head radius. They repeat the numbers used for the screw
        // heads below, so the two places must change together.
        m.rect = {hw - 8, hh - 10, 2.8f, 0};
        m.metal = metal;
        if (metal > 0) {
            m.rough = 0.38f;
            m.surface = Surface::blast;
        } else {
            // Roughness follows the finish's light flag, while the surface follows the body's
            // luma, with exactly 0.45 counting as dark. Both matter only for a finish without
            // metal.
            m.rough = finish.light ? 0.55f : 0.45f;
            m.surface = dark ? Surface::black : Surface::grey;
        }
    });

    std::shared_ptr<const gl::MipTexture> galvanized;
    // The pointer made here shares ownership of the whole kit while pointing at the texture inside
    // it, so a mesh that holds it keeps the kit alive. Without a scan it stays null and the screws
    // are made untextured.
    if (renderer.kit && renderer.kit->galvanizedColour)
        galvanized = std::shared_ptr<const gl::MipTexture>(renderer.kit, &*renderer.kit->galvanizedColour);
    const Outline head = circle(24, 2.8f);
    for (int i = 0; i < 2; ++i) {
        const float cx = hw - 8, cy = (i == 0 ? 1.0f : -1.0f) * (hh - 10);
        emit(models3d::flatCap(head, true, {cx, cy}, 0, baseTop - 0.015f, {cx, cy, 2.8f, 2.8f}), 26,
             {0.62f, 0.63f, 0.64f}, [&](Mesh& m) {
                 // The first screw is turned by 0.35 and the second by 1.25, so their sockets do
                 // not line up.
                 m.rect = {cx, cy, 2.8f, 0.35f + 0.9f * static_cast<float>(i)};  // the socket's turn, radians
                 m.texture = galvanized;
                 m.rough = 0.3f;
                 m.metal = 1;
                 m.surface = Surface::galvanized;
             });
    }

    // Shifted off centre to leave room for the lettered band. With the half width hw − 9.55, the
    // margin runs from −hw + 3.3 to hw − 15.8: 3.3 from the left end, as at the top and bottom,
    // and 15.8 free on the right.
    const models3d::Vec2 plateCentre{-6.25f, 0};
    emit(models3d::flatCap(models3d::roundRectCorners(6, hw - 9.55f, hh - 3.3f, {3.2f, 3.2f, 3.2f, 3.2f}),
                           true, plateCentre, 0, baseTop - 0.03f, whole),
         11, floats(finish.body.darkened(0.75)), [](Mesh& m) { m.rough = 0.7f; });
    // Smaller than the piece above by 0.2 on every side, which leaves that much of the dark margin
    // showing. It is given the same whole-back rectangle as the cover, so one lettering picture
    // serves both.
    emit(models3d::flatCap(models3d::roundRectCorners(6, hw - 9.75f, hh - 3.5f, {3, 3, 3, 3}), true,
                           plateCentre, 0, baseTop - 0.06f, whole),
         28, pad, [&](Mesh& m) {
             m.texture = lettering;
             m.rect = {-6.25f, 4.8f, 4.6f, 24};  // the mark's centre and dot pitch
             m.rough = 0.8f;
             m.metal = 0;
             m.surface = Surface::rubber;
         });

    const Outline foot = circle(24, 4.5f);
    const auto rubber = [](Mesh& m) {
        m.rough = 0.8f;
        m.surface = Surface::rubber;
    };
    for (const float sx : {-1.0f, 1.0f}) {
        for (const float sy : {-1.0f, 1.0f}) {
            // Each foot's centre is 12 in from the plate's edges both ways, since (hw − 9.75) −
            // (hw − 21.75) = 12 and (hh − 3.5) − (hh − 15.5) = 12. The −6.25 keeps the four
            // centred on the plate.
            const float cx = -6.25f + sx * (hw - 21.75f), cy = sy * (hh - 15.5f);
            emit(models3d::wall(foot, 12, {cx, cy}, baseTop - 2.06f, baseTop - 0.06f, 0, 1.3f), 27, pad,
                 rubber);
            // The cap closes the foot at its lowest level. Its inset of 1.25 goes with the 1.3
            // rounding of the wall, so change them together.
            emit(models3d::flatCap(foot, true, {cx, cy}, 1.25f, baseTop - 2.06f, {cx, cy, 4.5f, 4.5f}), 27,
                 pad, rubber);
        }
    }
}

}  // namespace tessaron
