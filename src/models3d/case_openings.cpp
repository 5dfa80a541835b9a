// What shows through the own controller's openings. The face and sides are never cut by geometry: the
// shader discards them inside the same rectangles, so the linings here must use exactly the cut's
// centres, half sizes and corner radii for the holes to look clean.
#include <algorithm>
#include <cmath>

#include "models3d/case_fixtures.h"
#include "models3d/face_parts.h"

namespace tessaron {

namespace {

using Mesh = ControllerRenderer::Mesh;
using models3d::Outline;
using models3d::Surface;
using models3d::Vec2;
using models3d::Vertices;

constexpr float kCaseOpeningsPi = 3.14159265358979323846f;

models3d::CV caseOpeningsAt(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    return {x, y, z, nx, ny, nz, u, v};
}

// A quad facing +y at `y` over x0…x1 by z0…z1, texture (0, 0) at its low left.
Vertices farQuad(float y, float x0, float x1, float z0, float z1) {
    return {caseOpeningsAt(x0, y, z0, 0, 1, 0, 0, 0), caseOpeningsAt(x1, y, z0, 0, 1, 0, 1, 0),
            caseOpeningsAt(x1, y, z1, 0, 1, 0, 1, 1), caseOpeningsAt(x0, y, z0, 0, 1, 0, 0, 0),
            caseOpeningsAt(x1, y, z1, 0, 1, 0, 1, 1), caseOpeningsAt(x0, y, z1, 0, 1, 0, 0, 1)};
}

// One radius serves all four corners. With r equal to both half sizes the shape is a circle, as
// for the 1.8 button; with r equal to the smaller half size it is a slot with round ends, as for
// 2.2 by 4.2.
Outline evenRect(int segments, float hw, float hh, float r) {
    return models3d::roundRectCorners(segments, hw, hh, {r, r, r, r});
}

// A port's outline in (x, z): four quarter arcs of radius min(w, h), joined along x by straight runs
// when the port is wider than tall; every normal faces into the opening.
models3d::Profile portOutline(float x, float z, float w, float h) {
    // At least one of sx and sz is 0. For half sizes 4.47 by 1.63, r is 1.63 and sx 2.84, so the
    // ends are half circles 5.68 apart; for 2.4 by 2.4 both are 0 and the outline is a circle.
    // Only runs along x are added, so w must not be smaller than h.
    const float r = std::min(w, h), sx = w - r, sz = h - r;
    models3d::Profile out;
    // The arcs go round from angle 0 to 2π, so each piece starts where the one before it ended.
    // Keep this order when adding pieces, or the profile stops being one closed loop.
    models3d::appendArc(out, 6, true, {x + sx, z + sz}, r, 0, kCaseOpeningsPi / 2);
    // For a round port both ends of this run would be the same point, so it is left out.
    if (sx > 0) models3d::appendSegment(out, {x + sx, z + h}, {x - sx, z + h});
    models3d::appendArc(out, 6, true, {x - sx, z + sz}, r, kCaseOpeningsPi / 2, kCaseOpeningsPi);
    models3d::appendArc(out, 6, true, {x - sx, z - sz}, r, kCaseOpeningsPi, 3 * kCaseOpeningsPi / 2);
    if (sx > 0) models3d::appendSegment(out, {x - sx, z - h}, {x + sx, z - h});
    models3d::appendArc(out, 6, true, {x + sx, z - sz}, r, 3 * kCaseOpeningsPi / 2, 2 * kCaseOpeningsPi);
    return out;
}

}  // namespace

// The returned function holds a reference to the renderer, so it must not be kept longer than the
// renderer lives.
Emit emitInto(ControllerRenderer& renderer) {
    return [&renderer](const Vertices& vertices, float material, ControllerRenderer::Float3 colour,
                       const ControllerRenderer::Configure& configure) {
        renderer.addMesh(vertices, material, colour, configure);
    };
}

// Takes the rectangles that ControllerRenderer::build has filled in, so it must run after them. A
// group whose size is still zero is skipped; the power switch is built regardless. The model's
// face is z = 0 and negative z goes into the case.
void buildOpenings(const ControllerProfile& profile, const ControllerRenderer::Openings& openings,
                   const Emit& emit) {
    const ControllerFinish& finish = profile.finish;
    const ControllerRenderer::Float3 lining = floats(finish.body.darkened(0.55));
    const ControllerRenderer::Float3 pad = floats(finish.pad);
    const float metal = static_cast<float>(finish.metal);
    // Both values are captured by copy, so the configure function does not depend on this call's
    // locals.
    const auto roughMetal = [metal](float rough) {
        return [metal, rough](Mesh& m) {
            m.rough = rough;
            m.metal = metal;
        };
    };
    // The packing, as build fills it: screen is centre x, y and half sizes; grid is the first
    // aperture's centre, the column pitch and the half size; grid2 is columns, rows and the row
    // pitch; spec is the screen's corner radius, the pads' corner radius, the far edge's y and the
    // right end's x.
    const models3d::Vec4 &screen = openings.screen, &grid = openings.grid, &grid2 = openings.grid2,
                         &spec = openings.spec;

    // The half width stays 0 when there is no screen or no filled panel holds it.
    if (screen.z > 0) {
        const Outline outline = evenRect(8, screen.z, screen.w, spec.x);
        // The wall is turned because a lining is seen from inside the hole, unlike the button or
        // the tongue, which are seen from outside. It reaches from the face down 0.7.
        emit(models3d::turnInward(models3d::wall(outline, 12, {screen.x, screen.y}, -0.7f, 0, 0, 0)), 11,
             lining, roughMetal(0.45f));
    }

    if (grid.w > 0) {
        // The counts travel as floats in the vector and come back as whole numbers here.
        const int rows = static_cast<int>(grid2.y), columns = static_cast<int>(grid2.x);
        const float half = grid.w;
        const Outline outline = evenRect(6, half, half, spec.y);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                // Rows step towards -y because the grid starts at the far left pad. With a first
                // centre of (-30, 40) and both pitches 20, row 1, column 2 lands at (10, 20).
                // Every crossing gets a lining, whether or not a pad stands there.
                const Vec2 centre{grid.x + grid.z * static_cast<float>(c),
                                  grid.y - grid2.z * static_cast<float>(r)};
                emit(models3d::turnInward(models3d::wall(outline, 12, centre, -1.2f, 0, 0, 0)), 11, lining,
                     roughMetal(0.45f));
            }
        }
        // The mat stops 1 inside the outer apertures across x and reaches 1 past them along y.
        const float left = grid.x - half + 1;
        // With half 8, first centre -30, pitch 20 and 4 columns, the mat runs from -37 to 37. For
        // a single column the pitch term is 0 and the width is 2 · half - 2.
        const float right = grid.x + grid.z * static_cast<float>(columns - 1) + half - 1;
        const float top = grid.y + half + 1;
        const float bottom = grid.y - grid2.z * static_cast<float>(rows - 1) - half - 1;
        // This is the depth at which the pad linings end, so one quad closes all the apertures
        // from below.
        const float z = -1.2f;
        const Vertices mat = {
            caseOpeningsAt(left, top, z, 0, 0, 1, 0, 0),     caseOpeningsAt(right, top, z, 0, 0, 1, 1, 0),
            caseOpeningsAt(right, bottom, z, 0, 0, 1, 1, 1), caseOpeningsAt(left, top, z, 0, 0, 1, 0, 0),
            caseOpeningsAt(right, bottom, z, 0, 0, 1, 1, 1), caseOpeningsAt(left, bottom, z, 0, 0, 1, 0, 1)};
        emit(mat, 2, pad, [](Mesh& m) {
            m.rough = 0.7f;
            m.surface = Surface::rubber;
        });
    }

    buildPowerSwitch(profile, emit);

    // The ports sit in the far edge, so smaller y values go deeper into the case.
    const float y = spec.z;
    for (int k = 0; k < 3; ++k) {
        // Here the vector is centre x, centre z, half width and half height.
        const models3d::Vec4& port = openings.ports[static_cast<std::size_t>(k)];
        const float x = port.x, z = port.y, w = port.z, h = port.w;
        if (w <= 0) continue;
        const models3d::Profile outline = portOutline(x, z, w, h);
        // The lining takes the first 2 behind the edge. What follows depends on the port's index,
        // not on its size: the first is the receptacle, the others are round jacks.
        emit(models3d::extrudeAlongY(false, {}, outline, {}, 0, y - 2, y), 11, lining, roughMetal(0.4f));
        const auto rough = [](float r) { return [r](Mesh& m) { m.rough = r; }; };
        if (k == 0) {
            // A USB-C receptacle: the metal shell, its dark back and the tongue lying level inside.
            emit(models3d::extrudeAlongY(false, {}, outline, {}, 0, y - 9.3f, y - 2), 11,
                 {0.62f, 0.63f, 0.64f}, [](Mesh& m) {
                     m.rough = 0.3f;
                     m.metal = 1;
                 });
            // The back stands exactly where the shell ends, 9.3 in. It is the outline's bounding
            // rectangle, so its corners lie beyond the shell's round ends.
            emit(farQuad(y - 9.3f, x - w, x + w, z - h, z + h), 11, {0.01f, 0.01f, 0.012f}, rough(0.6f));
            // The half depth 3.25 about y - 5.65 puts the tongue between y - 8.9 and y - 2.4,
            // clear of the back at y - 9.3 and behind the lining's end at y - 2. It is 0.7 thick,
            // centred on the port's height.
            const Outline tongue = evenRect(2, 3.3f, 3.25f, 0.2f);
            const Vec2 centre{x, y - 5.65f};
            emit(models3d::wall(tongue, 12, centre, z - 0.35f, z + 0.35f, 0, 0), 11, {0.03f, 0.03f, 0.032f},
                 rough(0.5f));
            emit(models3d::flatCap(tongue, false, centre, 0, z + 0.35f, {x, y - 5.65f, 3.3f, 3.25f}), 11,
                 {0.03f, 0.03f, 0.032f}, rough(0.5f));
        } else {
            // The plate lies 0.19 behind the lining's end, and the darker hole 0.01 in front of
            // the plate. That gap keeps the two from fighting for the same depth.
            emit(farQuad(y - 2.19f, x - w, x + w, z - h, z + h), 11, {0.025f, 0.025f, 0.027f}, rough(0.6f));
            emit(farQuad(y - 2.18f, x - 1.8f, x + 1.8f, z - 1.8f, z + 1.8f), 11, {0.004f, 0.004f, 0.004f},
                 rough(0.6f));
        }
    }
}

// Shapes are made flat in local x, y and then stood up on the right end: local x runs down the
// case, local y stays y and local z becomes model x. The point (1.8, 1.5, 0.2) ends at y 1.5, z
// -5.95 and 0.2 outside the end.
void buildPowerSwitch(const ControllerProfile& profile, const Emit& emit) {
    const ControllerFinish& finish = profile.finish;
    const ControllerRenderer::Float3 lining = floats(finish.body.darkened(0.55));
    const ControllerRenderer::Float3 body = floats(finish.body);
    const ControllerRenderer::Float3 ink = floats(finish.ink.value_or(RGB{}));
    const float metal = static_cast<float>(finish.metal);
    // Local z points out of the right end; the origin is the end's middle, 4.15 below the face.
    const models3d::Mat4 place =
        models3d::Mat4::columns({0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0},
                                {static_cast<float>(profile.size.width / 2), 0, -4.15f, 1});
    // The inner function copies place, metal and its arguments, so it does not refer back to this
    // call. The surface is assigned even when omitted, which clears it, while metal is left alone
    // for the ink.
    const auto set = [&](float rough, bool withMetal, std::optional<Surface> surface = std::nullopt) {
        return [=](Mesh& m) {
            m.rough = rough;
            if (withMetal) m.metal = metal;
            m.surface = surface;
            m.transform = place;
        };
    };

    // This must match powerCut in build: 4.2 along y and 2.2 along z, about the same middle.
    // Change both together or the lining leaves the hole's edge.
    const Outline slot = evenRect(10, 2.2f, 4.2f, 2.2f);
    emit(models3d::turnInward(models3d::wall(slot, 12, {0, 0}, -0.6f, 0, 0, 0)), 11, lining,
         set(0.45f, true));
    emit(models3d::flatCap(slot, false, {0, 0}, 0, -0.6f, {0, 0, 2.2f, 4.2f}), 11, lining, set(0.5f, true));

    // The slot's straight sides span y -2 to 2, so a button of radius 1.8 at y 1.5 has 0.4 of
    // clearance on either side.
    const Outline button = evenRect(8, 1.8f, 1.8f, 1.8f);
    emit(models3d::wall(button, 12, {0, 1.5f}, -0.5f, 0.2f, 0.15f, 0), 51, body,
         set(0.34f, true, Surface::blast));
    // The cap is drawn in by 0.15, the same as the wall's rounding, so it starts where the rounded
    // edge ends.
    emit(models3d::flatCap(button, false, {0, 1.5f}, 0.15f, 0.2f, {0, 1.5f, 1.8f, 1.8f}), 51, body,
         set(0.3f, true, Surface::blast));

    // The print floats 0.005 above the button's top at 0.2, so it does not share a depth with it.
    // The bar below does the same.
    emit(models3d::flatCap(evenRect(4, 0.45f, 0.45f, 0.45f), false, {0, 1.5f}, 0, 0.205f,
                           {0, 1.5f, 0.45f, 0.45f}),
         52, ink, set(0.6f, false));
    emit(models3d::flatCap(evenRect(2, 0.11f, 0.6f, 0.1f), false, {0, 2.4f}, 0, 0.205f,
                           {0, 2.4f, 0.11f, 0.6f}),
         52, ink, set(0.6f, false));
    // The ring and the dash are printed on the case's end itself, 5.6 either side of the middle
    // and so beyond the slot, which stops at 4.2. They rise 0.01 from the surface.
    emit(models3d::ringSlab(models3d::roundRect(6, 0.62f, 0.62f, 0.62f),
                            models3d::roundRect(6, 0.46f, 0.46f, 0.46f), {0, -5.6f}, 0.005f, 0.01f),
         53, ink, set(0.6f, false));
    emit(models3d::flatCap(evenRect(2, 0.62f, 0.08f, 0.05f), false, {0, 5.6f}, 0, 0.01f,
                           {0, 5.6f, 0.62f, 0.08f}),
         53, ink, set(0.6f, false));
}

}  // namespace tessaron
