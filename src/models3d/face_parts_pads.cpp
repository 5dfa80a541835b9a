/*
 * Builds pads, buttons and piano keys, and holds the small helpers that the other face part
 * builders share: placing a part, its colour conversion, the flat quad and the shadow. A pad or
 * button is a rounded wall with a dished or inset top, followed by its shadow, an optional collar
 * and, if it has a job, a blended sheet for its light. Milled parts leave that path early for a
 * builder that cuts them flush into the case in the body's own colour and material. Meshes that
 * move together take their motion from one shared callback, so wall and top cannot drift apart.
 */
#include <algorithm>
#include <cmath>

#include "models3d/face_parts.h"
#include "models3d/legend_print.h"

namespace tessaron {

namespace {

using Case = ControllerPart::Kind::Case;
using Mesh = ControllerRenderer::Mesh;
using models3d::Surface;
using models3d::Vec2;

// Rubber needs both a pad and a finish with rubber pads; a button on such a finish is still judged
// by its colour. The limit of 0.45 is the one FaceParts uses for a dark body.
Surface surfaceFor(bool padLike, const ControllerFinish& finish, const RGB& colour) {
    if (padLike && finish.rubberPads) return Surface::rubber;
    return faceLuma(colour) <= 0.45 ? Surface::black : Surface::grey;
}

void buildMilled(ControllerRenderer& renderer, const FaceParts& values, const ControllerPart& part,
                 const PartPlace& place, bool padLike) {
    const ControllerProfile& profile = values.profile;
    const ControllerFinish& finish = profile.finish;
    const ControllerForm& form = profile.form;
    const float cx = place.cx, cy = place.cy, hw = place.hw, hh = place.hh;
    // The top is practically level with the face, so nothing here depends on the profile's pad or
    // button height.
    const float h = 0.02f;
    const RGB body = finish.body;
    const float metal = static_cast<float>(finish.metal);
    const Surface surface = finish.metal > 0 ? Surface::blast : surfaceFor(padLike, finish, body);
    const float topRough = 0.46f;
    const float sideRough = finish.metal > 0 ? 0.36f : (finish.light ? 0.5f : 0.42f);
    const float c = part.kind.is == Case::round ? std::min(hw, hh) : 0.9f;
    const float e = padLike && form.padEdge ? static_cast<float>(*form.padEdge) : 0.6f;
    // The frame's x counts from the case's left side, so this finds a key within 1 of that edge,
    // which gets the edge profile below.
    const bool atLeftEdge = part.frame.x < 1;
    // The angle whose slope covers 2.6 in height over the key's width less 0.7: hw = 10 gives
    // atan(2.6 / 19.3), about 0.134 radians. The tilt is mirrored for a key at the left edge: its
    // x lies near the key's right side and the angle changes sign.
    const float a = std::atan(2.6f / (2 * hw - 0.7f));
    const Mesh::Tilt tilt = atLeftEdge ? Mesh::Tilt{cx + hw - 0.7f, -1, a} : Mesh::Tilt{cx - hw, -1, -a};
    // The rect is left to each caller because the top of a key at the left edge uses a shifted
    // one.
    auto common = [&](Mesh& m, float rough) {
        m.part = place.index;
        m.corner = c;
        m.rough = rough;
        m.metal = metal;
        m.motion = tilt;
        m.surface = surface;
        m.dome = 0;
    };
    if (atLeftEdge) {
        const models3d::KeyProfile key = models3d::keyProfile(2 * hw, static_cast<float>(form.roundOver));
        const int top = key.topSegment;
        // Two passes over one profile share out its segments: this one keeps the top segment, the
        // next keeps the rest. Each segment is drawn once, and top and sides can differ in
        // roughness and rect.
        renderer.addMesh(
            models3d::extrudeAlongY(
                false, [top](int i) { return i == top; }, key.segments, key.caps, cx - hw, cy - hh, cy + hh),
            5, values.bodyColour, [&](Mesh& m) {
                common(m, topRough);
                m.rect = {cx + 0.28f * hw, cy, hw, hh};
            });
        renderer.addMesh(
            models3d::extrudeAlongY(
                true, [top](int i) { return i != top; }, key.segments, key.caps, cx - hw, cy - hh, cy + hh),
            4, values.bodyColour, [&](Mesh& m) {
                common(m, sideRough);
                m.rect = place.rect();
            });
        return;
    }
    const models3d::Outline outline = models3d::roundRectCorners(8, hw, hh, {c, c, c, c});
    const std::vector<float> rounds(outline.size(), e);
    renderer.addMesh(models3d::wallVaried(outline, rounds, 12, {cx, cy}, -2.0f, h, 0), padLike ? 2 : 4,
                     values.bodyColour, [&](Mesh& m) {
                         common(m, sideRough);
                         m.rect = place.rect();
                     });
    // The top is inset 0.02 less than the wall's rounding, so the two overlap slightly and no
    // hairline gap shows at the rim.
    const std::vector<float> insets(outline.size(), e - 0.02f);
    const float dish = padLike ? static_cast<float>(form.dish) : 0;
    const models3d::Vertices top =
        dish > 0 ? models3d::dishCap(outline, insets, 8, {cx, cy}, h, dish, place.primitiveRect())
                 : models3d::insetCap(outline, insets, {cx, cy}, h, place.primitiveRect());
    renderer.addMesh(top, padLike ? 3 : 5, values.bodyColour, [&](Mesh& m) {
        common(m, topRough);
        m.rect = place.rect();
    });
}

}  // namespace

// The profile is held by reference, so it must outlive this object; the other values are worked
// out once here and do not follow later changes to it.
FaceParts::FaceParts(const ControllerProfile& forProfile)
    : profile(forProfile),
      caseHalfW(static_cast<float>(forProfile.size.width / 2)),
      bodyColour(floats(forProfile.finish.body)),
      darkBody(faceLuma(forProfile.finish.body) <= 0.45),
      own(forProfile.finish.ink.has_value()) {}

// Frames count from the case's far left corner, model space from its middle with y pointing away
// from the player, hence the reversed sign. On a case 300 by 200, a frame at (20, 10) of 40 by 40
// gets centre (−110, 70) and half sizes 20. An index out of range, negative ones included, makes
// at() throw.
PartPlace placePart(const ControllerProfile& profile, int index) {
    const ControllerPart::Frame& f = profile.parts.at(static_cast<std::size_t>(index)).frame;
    return {index, static_cast<float>(f.x + f.width / 2 - profile.size.width / 2),
            static_cast<float>(profile.size.depth / 2 - (f.y + f.height / 2)),
            static_cast<float>(f.width / 2), static_cast<float>(f.height / 2)};
}

// The weights add up to 1, so white gives 1. Pure red gives 0.3 and counts as dark against the
// limit of 0.45, pure green gives 0.59 and does not.
double faceLuma(const RGB& colour) { return 0.3 * colour.r + 0.59 * colour.g + 0.11 * colour.b; }

ControllerRenderer::Float3 floats(const RGB& colour) {
    return {static_cast<float>(colour.r), static_cast<float>(colour.g), static_cast<float>(colour.b)};
}

models3d::Vertices flatQuad(float x, float y, float a, float b, float z) {
    const models3d::CV p00{x - a, y + b, z, 0, 0, 1, 0, 0};
    const models3d::CV p10{x + a, y + b, z, 0, 0, 1, 1, 0};
    const models3d::CV p11{x + a, y - b, z, 0, 0, 1, 1, 1};
    const models3d::CV p01{x - a, y - b, z, 0, 0, 1, 0, 1};
    // Two triangles share the diagonal from far left to near right, and both run clockwise seen
    // from above. Keep the winding the same if the corners are reordered.
    return {p00, p10, p11, p00, p11, p01};
}

// The sheet grows with the height and slides towards the player: h = 4 gives a margin of 11 and a
// shift of 1.2. The shift stays smaller than the margin, so the part's footprint is covered on
// every side. The rect keeps the part's size, not the sheet's.
void addUnderShadow(ControllerRenderer& renderer, const PartPlace& place, float corner, float x, float y,
                    float h) {
    renderer.addMesh(flatQuad(place.cx, place.cy - 0.3f * h, x + 2 * h + 3, y + 2 * h + 3, 0.03f), 18, {},
                     [&](Mesh& m) {
                         m.part = place.index;
                         m.rect = place.rect();
                         m.corner = corner;
                         m.rough = 0.5f;
                         m.blended = true;
                         m.lift = h;
                     });
}

void buildPad(ControllerRenderer& renderer, const FaceParts& values, const ControllerPart& part,
              const PartPlace& place) {
    const ControllerProfile& profile = values.profile;
    const ControllerFinish& finish = profile.finish;
    const ControllerForm& form = profile.form;
    const Case kind = part.kind.is;
    // A round part with a job is treated as a pad in height, material and edge; without one it is
    // a button.
    const bool padLike = kind == Case::pad || (kind == Case::round && part.role);
    if (part.milled) {
        buildMilled(renderer, values, part, place, padLike);
        return;
    }
    const float cx = place.cx, cy = place.cy, hw = place.hw, hh = place.hh;
    const float h = static_cast<float>(padLike ? form.pad : form.button);
    // A round part uses the smaller half size, which closes the corners into arcs. With half sizes
    // of 15 the others get 15 · 0.16 = 2.4 for a pad without its own setting and 3.9 for a button.
    const float c = kind == Case::round ? std::min(hw, hh)
                    : padLike           ? std::min(hw, hh) * static_cast<float>(form.padCorner.value_or(0.16))
                                        : std::min(hw, hh) * 0.26f;
    // Without a pad edge from the profile, the rounding is 0.8 but no more than the corner radius.
    const float e = padLike && form.padEdge ? static_cast<float>(*form.padEdge) : std::min(0.8f, c);
    const models3d::Outline outline = models3d::roundRectCorners(8, hw, hh, {c, c, c, c});

    // The part's own fill comes first, then the finish's pad colour. A button without a fill takes
    // the body colour, lightened on a light finish and darkened on a dark one, so that it stands
    // out from the case.
    const RGB colour = part.fill      ? *part.fill
                       : padLike      ? finish.pad
                       : finish.light ? finish.body.mixed({1, 1, 1}, 0.35)
                                      : finish.body.mixed({0, 0, 0}, 0.25);
    const Surface surface = surfaceFor(padLike, finish, colour);
    const float rough = padLike ? 0.62f : 0.4f;
    const float dish = padLike ? static_cast<float>(form.dish) : 0;
    // A dished top is hollow already, so its dome is 0; the other values apply to flat tops.
    const float dome = dish > 0 ? 0 : form.domed ? 0.45f : (padLike && form.padEdge ? 0.05f : 0.07f);
    const Mesh::Press press{h};
    std::shared_ptr<const gl::MipTexture> label;
    // A part with a job and a centred legend gets no printed texture, and label stays null.
    if (!(part.role && part.legend == ControllerPart::Legend::centre))
        label = legendTexture(renderer, part, colour);

    auto common = [&](Mesh& m) {
        m.part = place.index;
        m.rect = place.rect();
        m.corner = c;
        m.rough = rough;
        m.metal = 0;
        m.motion = press;
        m.surface = surface;
    };
    // The own controller's pads sit in sunken openings, so their walls reach deeper to keep the
    // lower edge out of sight.
    const float zBottom = padLike && values.own ? -1.2f : -0.5f;
    const std::vector<float> rounds(outline.size(), e);
    renderer.addMesh(models3d::wallVaried(outline, rounds, 12, {cx, cy}, zBottom, h, 0), padLike ? 2 : 4,
                     floats(colour), common);
    const std::vector<float> insets(outline.size(), e - 0.02f);
    const models3d::Vertices top =
        dish > 0 ? models3d::dishCap(outline, insets, 8, {cx, cy}, h, dish, place.primitiveRect())
                 : models3d::insetCap(outline, insets, {cx, cy}, h, place.primitiveRect());
    renderer.addMesh(top, padLike ? 3 : 5, floats(colour), [&](Mesh& m) {
        common(m);
        m.texture = label;
        m.dome = dome;
    });
    // Drops this function's share of the texture. It must come after the top's addMesh, whose
    // callback reads label by reference.
    label.reset();
    addUnderShadow(renderer, place, c, hw, hh, h);
    // Rubber pads have no collar, though buttons on the same finish do. The ring's corners grow by
    // the same 1.1 as its sides, so its width stays even round the part. It sets no motion and so
    // does not take the part's press.
    if (finish.collar && !(padLike && finish.rubberPads)) {
        const models3d::Outline ring =
            models3d::roundRectCorners(8, hw + 1.1f, hh + 1.1f, {c + 1.1f, c + 1.1f, c + 1.1f, c + 1.1f});
        auto collar = [&](Mesh& m) {
            m.rough = 0.34f;
            m.metal = 0.9f;
            m.surface = Surface::blast;
        };
        renderer.addMesh(models3d::wall(ring, 12, {cx, cy}, -0.3f, 0.55f, 0.35f, 0), 4,
                         floats(*finish.collar), collar);
        renderer.addMesh(
            models3d::flatCap(ring, false, {cx, cy}, 0.35f, 0.55f, {cx, cy, hw + 1.1f, hh + 1.1f}), 5,
            floats(*finish.collar), collar);
    }
    // Only a part with a job has light to spill. The sheet reaches 14 beyond the part and lies at
    // 0.05, above the shadow.
    if (part.role)
        renderer.addMesh(flatQuad(cx, cy, hw + 14, hh + 14, 0.05f), 14, {}, [&](Mesh& m) {
            m.part = place.index;
            m.rect = place.rect();
            m.corner = c;
            m.blended = true;
        });
}

void buildKey(ControllerRenderer& renderer, const ControllerPart& part, const PartPlace& place) {
    const bool black = part.kind.black;
    // A black key rises 4 above the white ones, the height its shadow is drawn for.
    const float h = black ? 13 : 9;
    const ControllerRenderer::Float3 colour = black ? ControllerRenderer::Float3{0.06f, 0.06f, 0.065f}
                                                    : ControllerRenderer::Float3{0.94f, 0.94f, 0.93f};
    const float material = black ? 9 : 8;
    auto common = [&](Mesh& m) {
        m.part = place.index;
        m.rect = place.rect();
        m.corner = 0;
        m.rough = 0.5f;
        m.metal = 0;
        m.motion = Mesh::Key{};
    };
    // Taking 0.3 off each side leaves a gap of 0.6 between keys whose frames touch; the rect still
    // holds the full frame.
    const models3d::Outline outline =
        models3d::roundRectCorners(3, place.hw - 0.3f, place.hh, {0.8f, 0.8f, 0.8f, 0.8f});
    renderer.addMesh(models3d::wall(outline, 12, {place.cx, place.cy}, -0.5f, h, 0.8f, 0), material, colour,
                     common);
    renderer.addMesh(models3d::flatCap(outline, false, {place.cx, place.cy}, 0.8f, h, place.primitiveRect()),
                     material, colour, common);
    // A black key stands on a shadow as if 4 mm high; a white key's well is the case's.
    if (black) addUnderShadow(renderer, place, 0.8f, place.hw, place.hh, 4);
}

}  // namespace tessaron
