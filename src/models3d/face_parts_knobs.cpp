/*
 * Shapes knobs, faders and joysticks as stacks of walls and flat caps, each handed to addMesh in
 * turn. A knob first gets its radius and colour, then goes to one of four forms; the round helpers
 * for outline, shadow and light ring are shared between the forms. Heights count from the case's
 * face at 0, and the lowest wall of a standing piece starts a little below it so that no gap opens
 * at the foot. The rounding of a wall and the inset of the cap on it are the same number, so they
 * must change together.
 */
#include <algorithm>
#include <cmath>

#include "models3d/face_parts.h"

namespace tessaron {

namespace {

using Mesh = ControllerRenderer::Mesh;
using Float3 = ControllerRenderer::Float3;
using models3d::Surface;
using models3d::Vec2;

constexpr float kPi = 3.14159265358979323846f;
const Float3 kStemColour{214 / 255.0f, 213 / 255.0f, 210 / 255.0f};

// A square of half size r whose four corner radii are also r has no straight sides left, so the
// rounded rectangle becomes a circle and can go through the same wall and cap builders.
models3d::Outline facePartsKnobsCircle(int segments, float r) {
    return models3d::roundRectCorners(segments, r, r, {r, r, r, r});
}

// The light ring a knob with a job draws on the case round it.
void addLedRing(ControllerRenderer& renderer, const ControllerPart& part, const PartPlace& place, float r,
                float rectRadius) {
    // A knob without a job gets no ring mesh, so callers need not check the role themselves.
    if (!part.role) return;
    // The square reaches 4 beyond the knob and lies at 0.06, above the shadow's 0.03, so the two
    // blended sheets do not share a height. The rect holds the knob's circle, not the square's
    // size.
    renderer.addMesh(flatQuad(place.cx, place.cy, r + 4, r + 4, 0.06f), 13, {}, [&](Mesh& m) {
        m.part = place.index;
        m.rect = {place.cx, place.cy, rectRadius, rectRadius};
        m.rough = 0.5f;
        m.blended = true;
    });
}

// The half size is replaced in a copy of the place because addUnderShadow writes the place's rect
// into the mesh: a knob in a 20 by 12 frame would otherwise pass on 10 by 6 instead of its own
// circle. A corner equal to r makes the shape round.
void addShadow(ControllerRenderer& renderer, const PartPlace& place, float r, float h) {
    PartPlace round = place;
    round.hw = round.hh = r;
    addUnderShadow(renderer, round, r, r, r, h);
}

void buildCrown(ControllerRenderer& renderer, const FaceParts& values, const ControllerPart& part,
                const PartPlace& place, float r) {
    const ControllerFinish& finish = values.profile.finish;
    const Vec2 c{place.cx, place.cy};
    const models3d::Outline outline = facePartsKnobsCircle(24, r);
    // A crown stands 1.6 higher than the other knob forms: with form.knob at 12 its top is at
    // 13.6.
    const float h = static_cast<float>(values.profile.form.knob + 1.6);
    const ControllerRenderer::Vec4 rect{place.cx, place.cy, r, r};
    renderer.addMesh(models3d::wall(outline, 12, c, -0.4f, h, 0.9f, 0), 6, values.bodyColour, [&](Mesh& m) {
        m.part = place.index;
        m.rect = rect;
        m.rough = 0.3f;
        m.metal = 1;
        m.surface = Surface::blast;
    });
    // A little white mixed into the body colour, less on a light finish, sets the top apart from
    // the wall, which keeps the plain body colour.
    renderer.addMesh(models3d::flatCap(outline, false, c, 0.9f, h, {place.cx, place.cy, r, r}), 5,
                     floats(finish.body.mixed({1, 1, 1}, finish.light ? 0.05 : 0.08)), [&](Mesh& m) {
                         m.rect = rect;
                         m.rough = 0.42f;
                         m.metal = 1;
                         m.surface = Surface::blast;
                     });
    addShadow(renderer, place, r, h);
    addLedRing(renderer, part, place, r, r);
}

void buildPlain(ControllerRenderer& renderer, const FaceParts& values, const ControllerPart& part,
                const PartPlace& place, float r, Float3 colour) {
    // The knob takes 0.86 of the radius that fits the frame; wall, cap, shadow and ring all work
    // from rr so that they stay in step.
    const float rr = 0.86f * r;
    const Vec2 c{place.cx, place.cy};
    const models3d::Outline outline = facePartsKnobsCircle(10, rr);
    const float h = static_cast<float>(values.profile.form.knob);
    // The rounding is a quarter of the height up to a limit: h = 4 gives 1, and from 4.8 upwards
    // it stays at 1.2. A low knob thus keeps a straight piece of wall.
    const float e = std::min(1.2f, 0.25f * h);
    const ControllerRenderer::Vec4 rect{place.cx, place.cy, rr, rr};
    renderer.addMesh(models3d::wall(outline, 12, c, -0.5f, h, e, 0), 6, colour, [&](Mesh& m) {
        m.part = place.index;
        m.rect = rect;
        m.rough = 0.38f;
        m.surface = Surface::blast;
    });
    renderer.addMesh(models3d::flatCap(outline, false, c, e, h, {place.cx, place.cy, rr, rr}), 7, colour,
                     [&](Mesh& m) {
                         m.part = place.index;
                         m.rect = rect;
                         m.rough = 0.32f;
                         m.surface = Surface::blast;
                     });
    addShadow(renderer, place, rr, h);
    addLedRing(renderer, part, place, rr, rr);
}

// Builds upwards: a low disc with its top at 1.8, a thin stem of fixed radius 4, and a coloured
// tip on the last 2 of the height. It needs form.knob above 3, or the stem between 1.0 and h − 2
// has no height left.
void buildStem(ControllerRenderer& renderer, const FaceParts& values, const ControllerPart& part,
               const PartPlace& place, float r, Float3 colour) {
    const float rr = 0.98f * r;
    const Vec2 c{place.cx, place.cy};
    const models3d::Outline disc = facePartsKnobsCircle(14, rr);
    const models3d::Outline stem = facePartsKnobsCircle(12, 4);
    const float h = static_cast<float>(values.profile.form.knob);
    const ControllerRenderer::Vec4 rect{place.cx, place.cy, rr, rr};
    auto base = [&](Mesh& m) {
        m.rect = rect;
        m.rough = 0.4f;
        m.surface = Surface::blast;
    };
    renderer.addMesh(models3d::wall(disc, 12, c, -0.5f, 1.8f, 0.7f, 0), 4, colour, base);
    renderer.addMesh(models3d::flatCap(disc, false, c, 0.7f, 1.8f, {place.cx, place.cy, rr, rr}), 5, colour,
                     base);
    // The stem starts at 1.0, inside the disc, so no gap shows where they meet. Its rect is still
    // the disc's circle.
    renderer.addMesh(models3d::wall(stem, 12, c, 1.0f, h - 2, 0, 0), 4, kStemColour, [&](Mesh& m) {
        m.part = place.index;
        m.rect = rect;
        m.rough = 0.4f;
        m.surface = Surface::blast;
    });
    renderer.addMesh(models3d::wall(stem, 12, c, h - 2, h, 0.8f, 0), 4, colour, [&](Mesh& m) {
        m.part = place.index;
        m.rect = rect;
        m.rough = 0.36f;
        m.surface = Surface::blast;
    });
    renderer.addMesh(models3d::flatCap(stem, false, c, 0.8f, h, {place.cx, place.cy, 4, 4}), 7, colour,
                     [&](Mesh& m) {
                         m.part = place.index;
                         m.rect = rect;
                         m.rough = 0.32f;
                         m.surface = Surface::blast;
                     });
    // The shadow belongs to the disc, not the stem. Its margin is 2h + 3, so 1.8 gives 6.6, where
    // a full height of 12 would spread it by 27.
    addShadow(renderer, place, rr, 1.8f);
    addLedRing(renderer, part, place, rr, rr);
}

// Sinks a recess 0.9 deep into the case, sets an arc of LED holes round it and stands the knurled
// knob inside. Unlike the other forms it adds neither a shadow nor a light ring.
void buildDial(ControllerRenderer& renderer, const FaceParts& values, const PartPlace& place, float r,
               Float3 colour) {
    const ControllerFinish& finish = values.profile.finish;
    const ControllerForm& form = values.profile.form;
    const Vec2 c{place.cx, place.cy};
    const float bore = r + 0.5f;
    const Float3 ring = floats(finish.body.mixed({0, 0, 0}, 0.6));
    const float metal = static_cast<float>(finish.metal);
    renderer.addMesh(models3d::cylinderWall(64, true, c, bore, -0.9f, 0), 11, ring, [&](Mesh& m) {
        m.rough = 0.45f;
        m.metal = metal;
    });
    renderer.addMesh(models3d::flatCap(facePartsKnobsCircle(64, bore), false, c, 0, -0.9f,
                                       {place.cx, place.cy, bore, bore}),
                     11, ring, [&](Mesh& m) {
                         m.rough = 0.5f;
                         m.metal = metal;
                     });
    const int n = renderer.dialDots(place.index);
    // The holes clear the recess: their inner edge is at r + 2.3 − 0.42 = r + 1.88, while the bore
    // ends at r + 0.5.
    const float rh = r + 2.3f;
    models3d::Vertices holes;
    for (int i = 0; i < n; ++i) {
        // The same formula as dialHoleAngle, turned into radians; change both together, or the
        // angles it reports no longer match the holes. With n = 11 the step is 27 degrees and hole
        // 5 lies at 0, straight ahead.
        const float a =
            (-135.0f + 270.0f * static_cast<float>(i) / static_cast<float>(std::max(n - 1, 1))) * kPi / 180;
        // Sine gives x and cosine gives y because the angle counts from +y towards +x.
        const models3d::Vertices hole = models3d::cylinderWall(
            10, true, {c.x + rh * std::sin(a), c.y + rh * std::cos(a)}, 0.42f, -0.12f, 0);
        // The holes are joined into one mesh, so a dial needs a single addMesh call for them
        // whatever their number.
        holes.insert(holes.end(), hole.begin(), hole.end());
    }
    renderer.addMesh(holes, 11, ring, [&](Mesh& m) {
        m.rough = 0.5f;
        m.metal = metal;
    });

    // The knurled metal knob.
    const float h = static_cast<float>(form.knob);
    // One ridge for about every 0.6 of the circumference: r = 6 gives 62.8, rounded to 63. A small
    // dial keeps at least 24, so r = 2 gets 24 rather than 21.
    const int k = std::max(24, static_cast<int>(std::lround(2 * kPi * r / 0.6f)));
    models3d::Outline knurl;
    // A ridge is four points: crest at r, flank at r − 0.07, groove at r − 0.14, flank again. The
    // loop makes 4k points so that the pattern closes on itself after the last one.
    const float radii[4] = {r, r - 0.07f, r - 0.14f, r - 0.07f};
    const float twists[4] = {0, -0.5f, 0, 0.5f};
    for (int i = 0; i < 4 * k; ++i) {
        const float t = 2 * kPi * static_cast<float>(i) / static_cast<float>(4 * k);
        const float ct = std::cos(t), st = std::sin(t);
        const float rho = radii[i % 4], tau = twists[i % 4];
        const Vec2 normal{ct - tau * st, st + tau * ct};
        // Adding tau times the tangent to the unit radius lengthens the vector to about 1.118 when
        // tau is ±0.5, so it is scaled back to unit length.
        const float length = std::hypot(normal.x, normal.y);
        knurl.push_back({{rho * ct, rho * st}, {normal.x / length, normal.y / length}});
    }
    // The dial's meshes carry the part's whole frame as their rect, not the circle of radius r
    // that the other knob forms use.
    const ControllerRenderer::Vec4 rect = place.rect();
    // Makes the callback for one metal piece. It copies rough and surface, which end when
    // metalPart returns; rect and place belong to buildDial and can be held by reference.
    auto metalPart = [&](float rough, std::optional<Surface> surface) {
        return [&, rough, surface](Mesh& m) {
            m.part = place.index;
            m.rect = rect;
            m.rough = rough;
            m.metal = 1;
            m.surface = surface;
        };
    };
    // The knurl stops 1.2 below the top. The smooth band above carries the rounded edge, so the
    // cap can use the plain circle.
    renderer.addMesh(models3d::wall(knurl, 12, c, -0.3f, h - 1.2f, 0, 0), 4, colour,
                     metalPart(0.34f, Surface::blast));
    const models3d::Outline smooth = facePartsKnobsCircle(24, r);
    renderer.addMesh(models3d::wall(smooth, 12, c, h - 1.2f, h, 0.7f, 0), 4, colour,
                     metalPart(0.3f, std::nullopt));
    renderer.addMesh(models3d::flatCap(smooth, false, c, 0.7f, h, {place.cx, place.cy, r, r}), 7, colour,
                     metalPart(0.36f, Surface::blast));
}

}  // namespace

// The divisor is kept at 1 or more, so a single hole sits at −135 instead of dividing by zero; two
// holes sit at −135 and +135.
float dialHoleAngle(int i, int n) {
    return -135.0f + 270.0f * static_cast<float>(i) / static_cast<float>(std::max(n - 1, 1));
}

// The order of the tests is the priority: a crown wins over the own controller's dial, and that
// over stem knobs. A crown takes no colour argument, so the part's fill has no effect on it.
void buildKnob(ControllerRenderer& renderer, const FaceParts& values, const ControllerPart& part,
               const PartPlace& place) {
    // The smaller half size is the radius, so the knob stays inside a frame that is not square.
    const float r = std::min(place.hw, place.hh);
    const Float3 colour = floats(part.fill.value_or(values.profile.finish.knob));
    if (part.crown)
        buildCrown(renderer, values, part, place, r);
    else if (values.own)
        buildDial(renderer, values, place, r, colour);
    else if (values.profile.form.stemKnobs)
        buildStem(renderer, values, part, place, r, colour);
    else
        buildPlain(renderer, values, part, place, r, colour);
}

void buildFader(ControllerRenderer& renderer, const FaceParts& values, const PartPlace& place) {
    const ControllerForm& form = values.profile.form;
    const ControllerFinish& finish = values.profile.finish;
    const float cx = place.cx, cy = place.cy, hw = place.hw, hh = place.hh;
    // Half the slot's width, at least 2: hw = 5 gives 1.6 and so 2, hw = 10 gives 3.2. Used as the
    // corner radius as well, it makes the slot's ends round.
    const float w = std::max(2.0f, 0.32f * hw);
    renderer.addMesh(models3d::flatCap(models3d::roundRectCorners(6, w, hh, {w, w, w, w}), false, {cx, cy}, 0,
                                       0.04f, place.primitiveRect()),
                     11, {0.04f, 0.04f, 0.045f}, [&](Mesh& m) {
                         m.rect = place.rect();
                         m.rough = 0.8f;
                     });
    const bool stem = form.stemKnobs;
    const float a = stem ? 3.8f : 1.4f * hw;
    const float b = stem ? 3.8f : 0.5f * std::max(8.0f, 1.8f * hw);
    // The cap is built at the end nearest the player, its edge level with the slot's end.
    const Vec2 cap{cx, cy - hh + b};
    // The way from one end to the other: with hh = 30 and b = 4.5 the cap's centre starts at cy −
    // 25.5 and travels 51, to cy + 25.5. The cap's meshes and its shadow share this value so that
    // they move as one.
    const Mesh::Fader travel{2 * (hh - b)};
    const ControllerRenderer::Vec4 capRect{cap.x, cap.y, a, b};
    auto capMesh = [&](Mesh& m) {
        m.part = place.index;
        m.rect = capRect;
        m.rough = 0.4f;
        m.motion = travel;
        m.surface = Surface::blast;
    };
    const float knob = static_cast<float>(form.knob);
    const models3d::Outline outline =
        stem ? facePartsKnobsCircle(12, 3.8f) : models3d::roundRectCorners(4, a, b, {1.5f, 1.5f, 1.5f, 1.5f});
    if (stem)
        renderer.addMesh(models3d::wall(outline, 12, cap, -0.5f, knob - 2.5f, 0, 0), 4, kStemColour, capMesh);
    const Float3 colour = stem ? Float3{140 / 255.0f, 140 / 255.0f, 138 / 255.0f} : floats(finish.knob);
    // A stem cap follows the profile's knob height, 0.5 below it; the plain cap is 7 high whatever
    // the profile says.
    const float top = stem ? knob - 0.5f : 7;
    renderer.addMesh(stem ? models3d::wall(outline, 12, cap, knob - 2.5f, top, 0.8f, 0)
                          : models3d::wall(outline, 12, cap, -0.5f, top, 1.0f, 0),
                     4, colour, capMesh);
    renderer.addMesh(models3d::flatCap(outline, false, cap, stem ? 0.8f : 1.0f, top, {cap.x, cap.y, a, b}),
                     stem ? 5 : 12, colour, capMesh);
    // These are addUnderShadow's figures for a height of 5 (shift 0.3 · 5 = 1.5, margin 2 · 5 + 3
    // = 13), written out because that function sets no motion and the shadow has to travel with
    // the cap.
    renderer.addMesh(flatQuad(cap.x, cap.y - 1.5f, a + 13, b + 13, 0.03f), 18, {}, [&](Mesh& m) {
        m.part = place.index;
        m.rect = capRect;
        m.corner = 1.5f;
        m.rough = 0.5f;
        m.blended = true;
        m.lift = 5;
        m.motion = travel;
    });
}

void buildJoystick(ControllerRenderer& renderer, const FaceParts& values, const ControllerPart& part,
                   const PartPlace& place) {
    const float rs = 0.32f * std::min(place.hw, place.hh);
    const Vec2 c{place.cx, place.cy};
    const models3d::Outline outline = facePartsKnobsCircle(10, rs);
    const Float3 colour = floats(part.fill.value_or(values.profile.finish.knob));
    const ControllerRenderer::Vec4 rect{place.cx, place.cy, rs, rs};
    auto shaft = [&](Mesh& m) {
        m.rect = rect;
        m.rough = 0.3f;
    };
    // Rounding by 0.8 of the radius makes the top almost a ball: rs = 3.2 leaves a flat cap of
    // radius 0.64.
    renderer.addMesh(models3d::wall(outline, 12, c, -0.5f, 11, 0.8f * rs, 0), 4, colour, shaft);
    renderer.addMesh(models3d::flatCap(outline, false, c, 0.8f * rs, 11, {place.cx, place.cy, rs, rs}), 5,
                     colour, shaft);
    PartPlace round = place;
    round.hw = round.hh = rs;
    addUnderShadow(renderer, round, rs, rs, rs, 11);
}

}  // namespace tessaron
