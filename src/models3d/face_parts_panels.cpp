/*
 * Builds the flat parts of the face: screens, speaker grilles and panels, mostly as single quads
 * at carefully staggered heights. On an ordinary controller these sheets lie just above the face,
 * print below screen below glass. On the own controller the screen is sunk to −1.3 and the panel's
 * print to −0.7, so the print needs a real opening and the screen a side wall between the two. A
 * change to one of these heights has to be matched in the others.
 */
#include <algorithm>

#include "models3d/face_parts.h"
#include "models3d/face_print.h"

namespace tessaron {

namespace {

using Case = ControllerPart::Kind::Case;
using Mesh = ControllerRenderer::Mesh;
using models3d::Surface;

// Shared edges count as inside, so a screen with exactly the panel's frame is contained.
bool contains(const ControllerPart::Frame& outer, const ControllerPart::Frame& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

}  // namespace

void buildScreen(ControllerRenderer& renderer, const FaceParts& values, const ControllerPart& part,
                 const PartPlace& place) {
    const ControllerFinish& finish = values.profile.finish;
    std::shared_ptr<const gl::MipTexture> picture;
    if (finish.palette) picture = screenPicture(renderer, *finish.palette, part.frame);
    // The count is taken before addMesh so that it is the index the screen's quad is about to get;
    // a mesh added in between would make screenMesh point at the wrong one.
    renderer.screenMesh = static_cast<int>(renderer.meshes.size());
    renderer.addMesh(flatQuad(place.cx, place.cy, place.hw, place.hh, values.own ? -1.3f : 0.02f), 10,
                     {0.02f, 0.02f, 0.025f}, [&](Mesh& m) {
                         m.rect = place.rect();
                         m.corner = static_cast<float>(part.corner.value_or(0));
                         m.rough = 0.5f;
                         m.texture = picture;
                     });
    // The side wall of the sunken screen, from the screen up to the height of the panel's print.
    // It is turned inward because it is seen from inside the opening.
    if (values.own) {
        const float r = static_cast<float>(part.corner.value_or(0.5));
        const models3d::Outline outline = models3d::roundRectCorners(6, place.hw, place.hh, {r, r, r, r});
        renderer.addMesh(
            models3d::turnInward(models3d::wall(outline, 12, {place.cx, place.cy}, -1.3f, -0.7f, 0, 0)), 11,
            {0, 0, 0}, [&](Mesh& m) { m.rough = 0.6f; });
    }
}

void buildGrille(ControllerRenderer& renderer, const FaceParts& values, const ControllerPart& part,
                 const PartPlace& place) {
    const ControllerFinish& finish = values.profile.finish;
    // The fill acts as a switch here: its colour is not used, and the grille takes the body's
    // colour and material.
    if (part.fill) {
        renderer.addMesh(flatQuad(place.cx, place.cy, place.hw, place.hh, 0.012f), 22, values.bodyColour,
                         [&](Mesh& m) {
                             m.rect = place.rect();
                             m.corner = std::min(place.hw, place.hh);
                             m.rough = finish.light ? 0.5f : 0.42f;
                             m.metal = static_cast<float>(finish.metal);
                             m.surface = finish.metal > 0  ? Surface::blast
                                         : values.darkBody ? Surface::black
                                                           : Surface::grey;
                             // For this mesh lift carries the grille's pitch, not a height as it
                             // does for shadows.
                             m.lift = static_cast<float>(part.pitch.value_or(1.5));
                         });
        return;
    }
    // Without a fill the grille is a separate metal sheet, drawn 0.6 inside its frame on each
    // side.
    const float hw = place.hw - 0.6f, hh = place.hh - 0.6f;
    renderer.addMesh(flatQuad(place.cx, place.cy, hw, hh, 0.05f), 20, {0.56f, 0.56f, 0.55f}, [&](Mesh& m) {
        m.rect = {place.cx, place.cy, hw, hh};
        m.corner = 0;
        m.rough = 0.42f;
        m.metal = 0.9f;
    });
}

void buildPanel(ControllerRenderer& renderer, const FaceParts& values, const ControllerPart& part,
                const PartPlace& place) {
    const ControllerFinish& finish = values.profile.finish;
    if (part.engraved) {
        const std::shared_ptr<const gl::MipTexture> mask = markTexture(renderer, part);
        renderer.addMesh(flatQuad(place.cx, place.cy, place.hw, place.hh, 0.01f), 23, values.bodyColour,
                         [&](Mesh& m) { applyFaceFinish(m, mask, finish, place.rect()); });
        return;
    }
    // Only a dark fill can become a window: 0.1 in each component adds up to 0.3 and goes on, 0.3
    // in each gives 0.9 and adds no mesh.
    if (!part.fill || part.fill->r + part.fill->g + part.fill->b >= 0.6) return;
    const ControllerPart* screen = nullptr;
    int screenIndex = 0;
    // The first screen inside the panel wins. The counter moves on only past parts that do not
    // match, so it ends as the index of the screen, which placePart needs below.
    for (const ControllerPart& other : values.profile.parts) {
        if (other.kind.is == Case::screen && contains(part.frame, other.frame)) {
            screen = &other;
            break;
        }
        ++screenIndex;
    }
    if (!screen) return;

    // The window keeps 1.8 away from the case's left and right sides, and its centre follows the
    // cut. With a half width of 150, a panel at −100 of half width 50 runs from −148.2 to −50, so
    // wx is −99.1 and whw 49.1.
    const float lo = std::max(place.cx - place.hw, 1.8f - values.caseHalfW);
    const float hi = std::min(place.cx + place.hw, values.caseHalfW - 1.8f);
    const float wx = (lo + hi) / 2, whw = (hi - lo) / 2;
    const ControllerRenderer::Vec4 window{wx, place.cy, whw, place.hh};
    const float wc = static_cast<float>(part.corner.value_or(1.5));
    auto print = [&](Mesh& m) {
        m.rect = window;
        m.corner = wc;
        m.rough = 0.5f;
    };
    const ControllerRenderer::Float3 fill = floats(*part.fill);
    if (!values.own) {
        // Print at 0.01 lies under the screen's 0.02, so the screen covers it and no opening is
        // needed.
        renderer.addMesh(flatQuad(wx, place.cy, whw, place.hh, 0.01f), 24, fill, print);
    } else {
        // The print rings the screen's opening, so the screen shows through.
        const float sc = static_cast<float>(screen->corner.value_or(0.5));
        const PartPlace s = placePart(values.profile, screenIndex);
        // The opening is 0.4 smaller than the screen on each side, so the print overlaps the
        // screen's rim and hides it.
        models3d::Outline inner = models3d::roundRect(6, s.hw - 0.4f, s.hh - 0.4f, sc);
        // The opening is moved from the screen's centre to coordinates relative to the window's,
        // since ringSlab places both outlines at the window's centre.
        for (models3d::OutlinePoint& p : inner)
            p.position = p.position + models3d::Vec2{s.cx - wx, s.cy - place.cy};
        const models3d::Outline outer = models3d::roundRect(6, whw, place.hh, wc);
        const models3d::Vertices slab = models3d::ringSlab(outer, inner, {wx, place.cy}, -0.701f, -0.7f);
        // Six vertices, two triangles, for each outline point make up one face of the slab. The
        // second such block is kept as the upper face, which relies on ringSlab's order and on
        // both outlines being cut with the same 6 segments.
        const std::size_t face = outer.size() * 6;
        const models3d::Vertices upper(slab.begin() + static_cast<std::ptrdiff_t>(face),
                                       slab.begin() + static_cast<std::ptrdiff_t>(2 * face));
        renderer.addMesh(upper, 24, fill, print);
    }
    // The glass covers the whole window: just below the face on the own controller, otherwise at
    // 0.15, clear of the screen and the print.
    renderer.addMesh(flatQuad(wx, place.cy, whw, place.hh, values.own ? -0.01f : 0.15f), 17, {},
                     [&](Mesh& m) {
                         m.rect = window;
                         m.corner = wc;
                         m.rough = 0.5f;
                         m.blended = true;
                     });
}

}  // namespace tessaron
