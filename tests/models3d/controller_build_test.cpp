// The whole controller model, headless: the assembly's order and cut-out fields (through a renderer
// without a device, which keeps each mesh's vertices), and the case's fixtures (openings, back, edge
// parts) through a recording emitter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "models3d/case_fixtures.h"
#include "models3d/controller_renderer.h"

namespace tessaron {
namespace {

using BuildPartCase = ControllerPart::Kind::Case;
using Mesh = ControllerRenderer::Mesh;
using Edge = ControllerForm::EdgePart;
using EdgeCase = Edge::Kind::Case;
using models3d::Vec4;
using models3d::Vertices;

// Baseline case that each test alters for its own needs. It sets no ink, which keeps the cut-out
// fields at zero until a test gives it one. Later numbers lean on the defaults: 200 × 80 puts the
// ends at x = ±100 and the long edges at y = ±40 around the centre.
ControllerProfile plain(double width = 200, double depth = 80) {
    ControllerProfile p;
    p.model = "Test";
    p.size = {width, depth};
    p.corner = 6;
    p.finish = ControllerFinish::plain({0.1, 0.1, 0.1}, {0.3, 0.3, 0.3}, {0.2, 0.2, 0.2}, {0.9, 0.9, 0.9},
                                       false, true);
    return p;
}

ControllerPart part(BuildPartCase kind, ControllerPart::Frame frame) { return ControllerPart(kind, frame); }

// Goes through the full load, so a test sees the final mesh list in its drawing order rather than
// the output of a single builder.
std::shared_ptr<ControllerRenderer> built(const ControllerProfile& p) {
    auto r = ControllerRenderer::withoutDevice();
    r->load(p);
    return r;
}

// Reduces a mesh list to its material numbers in order, which lets one comparison check the count,
// kind and sequence of meshes together.
std::vector<float> materials(const std::vector<Mesh>& meshes) {
    std::vector<float> out;
    for (const Mesh& m : meshes) out.push_back(m.material);
    return out;
}

// Starts inverted, with the low bounds at the largest float and the high ones at its negative, so
// the first point replaces both. With no points the bounds stay inverted and their midpoint comes
// out as 0, which fails a check for a centre elsewhere.
struct Box {
    float x0 = std::numeric_limits<float>::max(), x1 = -std::numeric_limits<float>::max();
    // These initialisers read x0 and x1, so those two must stay declared before them.
    float y0 = x0, y1 = x1, z0 = x0, z1 = x1;
};
Box box(const Vertices& vs) {
    Box b;
    for (const models3d::CV& v : vs) {
        b.x0 = std::min(b.x0, v.px), b.x1 = std::max(b.x1, v.px);
        b.y0 = std::min(b.y0, v.py), b.y1 = std::max(b.y1, v.py);
        b.z0 = std::min(b.z0, v.pz), b.z1 = std::max(b.z1, v.pz);
    }
    return b;
}

// What an emit callback was given, with the mesh its configure step made.
struct Emitted {
    Vertices vertices;
    Mesh mesh;
};
// The returned callback holds a reference to the list, so the list must outlive it. Vertices are
// stored as the builder passed them: a transform set on the mesh is recorded but not applied, so
// boxes taken from such vertices are in the part's own coordinates.
Emit recorder(std::vector<Emitted>& out) {
    return [&out](const Vertices& vs, float material, ControllerRenderer::Float3 colour,
                  const ControllerRenderer::Configure& configure) {
        Mesh m;
        m.material = material;
        m.colour = colour;
        // Runs after material and colour are set, so a configure step can override either. Some
        // meshes may come without one, hence the test.
        if (configure) configure(m);
        out.push_back({vs, m});
    };
}

// [SECTION] Assembly

TEST(ModelAssembly, ACaseByItsFormWithThePaperShadowFirstAndUnderTheLowestPoint) {
    struct Row {
        const char* name;
        bool back;
        std::optional<double> feetHeight;
        float shadowZ;
    };
    // The face is at z = 0 and the body is 18 deep. The shadow lies 0.5 under whatever hangs
    // lowest: 18 + 0.5 bare, 18 + 2.06 + 0.5 with a back, 18 + 3 + 0.5 with feet. With both, the 3
    // mm feet reach below the back's 2.06 and decide the height.
    for (const Row& row : {Row{"bare", false, {}, -18.5f}, Row{"a back, no feet", true, {}, -18 - 2.56f},
                           Row{"feet", false, 3.0, -21.5f}, Row{"feet and a back", true, 3.0, -21.5f}}) {
        SCOPED_TRACE(row.name);
        ControllerProfile p = plain();
        p.form.back = row.back;
        if (row.feetHeight) p.form.feet = ControllerForm::Feet{10, 8, 4, *row.feetHeight};
        auto r = built(p);
        ASSERT_FALSE(r->meshes.empty());
        const Mesh& shadow = r->meshes.front();
        EXPECT_EQ(shadow.material, 15);
        EXPECT_TRUE(shadow.blended);
        // The rectangle is a centre and half sizes, so 200 × 80 gives 100 and 40. The quad that
        // carries it reaches 40 further on each side, to 140 and 80 in the checks below.
        EXPECT_EQ(shadow.rect, (Vec4{0, 0, 100, 40}));
        EXPECT_EQ(shadow.corner, 6);
        const Box b = box(*shadow.vertices);
        EXPECT_FLOAT_EQ(b.z0, row.shadowZ);
        EXPECT_FLOAT_EQ(b.z1, row.shadowZ);
        EXPECT_FLOAT_EQ(b.x1, 140);
        EXPECT_FLOAT_EQ(b.y1, 80);
        if (!row.back && !row.feetHeight) {
            EXPECT_EQ(materials(r->meshes), (std::vector<float>{15, 0, 1}));
        }
        if (row.feetHeight) {
            // Four feet last, at the corners less the inset, hanging below the body.
            const std::vector<Mesh> feet(r->meshes.end() - 4, r->meshes.end());
            // A foot is 10 × 8 with an inset of 4, so its centre lies at 100 − 4 − 5 = 91 and 40 −
            // 4 − 4 = 32. The order is left before right, and within each the lower y first.
            const float xs[] = {-91, -91, 91, 91}, ys[] = {-32, 32, -32, 32};
            for (int i = 0; i < 4; ++i) {
                const Box f = box(*feet[static_cast<std::size_t>(i)].vertices);
                EXPECT_FLOAT_EQ((f.x0 + f.x1) / 2, xs[i]);
                EXPECT_FLOAT_EQ((f.y0 + f.y1) / 2, ys[i]);
                EXPECT_FLOAT_EQ(f.z0, -18 - static_cast<float>(*row.feetHeight));
            }
        }
    }
    // With a back, the back's meshes come between the sides and the face.
    ControllerProfile withBack = plain();
    withBack.form.back = true;
    const auto m = materials(built(withBack)->meshes);
    // Shadow, sides, the thirteen meshes of the back, then the face. The eight 27s are four feet
    // with two meshes each.
    EXPECT_EQ(m, (std::vector<float>{15, 0, 25, 26, 26, 11, 28, 27, 27, 27, 27, 27, 27, 27, 27, 1}));
}

TEST(ModelAssembly, CutOutFieldsOnlyForTheOwnController) {
    ControllerProfile p = plain(300, 120);
    for (int i = 0; i < 5; ++i)
        p.parts.push_back(part(BuildPartCase::knob, {20.0 + 30 * i, 10, i == 3 ? 12.0 : 10, 10}));
    p.parts.push_back(part(BuildPartCase::pad, {20, 40, 12, 12}));
    // Panel and screen share the centre (180, 55), which is (30, 5) from the middle of the case.
    // Only the half sizes tell which one made the pocket: the panel gives 30 × 15 plus 0.1 a side,
    // the screen would give 20 × 10.
    ControllerPart panel = part(BuildPartCase::panel, {150, 40, 60, 30});
    panel.fill = RGB{0, 0, 0};
    p.parts.push_back(panel);
    p.parts.push_back(part(BuildPartCase::screen, {160, 45, 40, 20}));

    auto maker = built(p);
    EXPECT_EQ(maker->dialOpenings, (std::array<Vec4, 3>{}));
    EXPECT_EQ(maker->openings.screen, Vec4{});
    EXPECT_EQ(maker->openings.grid, Vec4{});
    EXPECT_EQ(maker->openings.spec, Vec4{});
    EXPECT_EQ(maker->openings.ports[0], Vec4{});
    EXPECT_EQ(maker->powerCut, Vec4{});
    // Zero because no part here is milled. The well does not depend on the ink: the test of the
    // keys' well gets one from a profile without it.
    EXPECT_EQ(maker->well, Vec4{});

    // The ink is the only thing changed between the two loads, so its presence alone switches the
    // cut-out fields on.
    p.finish.ink = RGB{0.1, 0.1, 0.1};
    auto own = built(p);
    // Only the first four knobs open the case; the ring's measures come from the fourth (12 × 10).
    EXPECT_EQ(own->dialOpenings[0], (Vec4{-125, 45, -95, 45}));
    // Two knob centres share one vector. The third knob's centre is 85 − 150 = −65. The fourth is
    // 12 wide, so its centre is 110 + 6 − 150 = −34. y is flipped: 60 − 15 = 45.
    EXPECT_EQ(own->dialOpenings[1], (Vec4{-65, 45, -34, 45}));
    EXPECT_EQ(own->dialOpenings[2], (Vec4{5, 7.3f, static_cast<float>(own->dialDots(3)), 0.42f}));
    // The pocket is the panel's, not the screen's.
    EXPECT_EQ(own->openings.screen, (Vec4{30, 5, 30.1f, 15.1f}));
    EXPECT_FLOAT_EQ(own->openings.spec.x, 1.6f);
    // Holds the first pad's centre, the column pitch and the half side of the cut: 26 − 150 =
    // −124, 60 − 46 = 14, no pitch for a single column, and 6 + 0.3.
    EXPECT_EQ(own->openings.grid, (Vec4{-124, 14, 0, 6.3f}));
    // Columns, rows, then the row pitch, which like the column pitch is 0 when there is only one.
    EXPECT_EQ(own->openings.grid2, (Vec4{1, 1, 0, 0}));
    EXPECT_FLOAT_EQ(own->openings.spec.y, 6 * 0.16f + 0.3f);
    // Half the depth and, in the next field, half the width of the case.
    EXPECT_FLOAT_EQ(own->openings.spec.z, 60);
    EXPECT_FLOAT_EQ(own->openings.spec.w, 150);
    EXPECT_EQ(own->powerCut, (Vec4{0, -4.15f, 4.2f, 2.2f}));
    EXPECT_EQ(own->openings.ports[0], (Vec4{-110, -4.15f, 4.47f, 1.63f}));

    // One knob: its centre and zeros.
    ControllerProfile one = plain();
    // A default colour still counts as an ink; what matters is that one is set.
    one.finish.ink = RGB{};
    one.parts = {part(BuildPartCase::knob, {40, 20, 10, 10})};
    auto single = built(one);
    EXPECT_EQ(single->dialOpenings[0], (Vec4{-55, 15, 0, 0}));
    EXPECT_EQ(single->dialOpenings[1], Vec4{});
}

// Pitches come from centres rounded to tenths, (241 − 100) / 10 = 14.1 rather than the raw 14.099,
// while the grid's origin keeps the unrounded 10.004. Four pads give two distinct centres each
// way, so the counts are 2 and 2, not 4.
TEST(ModelAssembly, PadGridPitchFromTheDistinctCentresInTenths) {
    ControllerProfile p = plain(300, 120);
    p.finish.ink = RGB{};
    // Columns centred at 10.004 and 24.103 (in tenths 100 and 241); rows 20 apart.
    for (const double x : {4.004, 18.103})
        for (const double y : {20.0, 40.0}) p.parts.push_back(part(BuildPartCase::pad, {x, y, 12, 12}));
    auto r = built(p);
    EXPECT_FLOAT_EQ(r->openings.grid.z, 14.1f);
    EXPECT_FLOAT_EQ(r->openings.grid2.z, 20);
    EXPECT_EQ(r->openings.grid2.x, 2);
    EXPECT_EQ(r->openings.grid2.y, 2);
    EXPECT_FLOAT_EQ(r->openings.grid.x, 10.004f - 150);
    // The origin is the row nearest the far edge: a pad at y = 20 is centred at 26, and 60 − 26 =
    // 34.
    EXPECT_FLOAT_EQ(r->openings.grid.y, 60 - 26);
}

TEST(ModelAssembly, BlocksReachTheRightEndAndRoundOnlyTheCaseCorners) {
    ControllerProfile p = plain(200, 80);
    p.corner = 6;
    ControllerForm::Block farHalf;
    farHalf.x0 = 0;  // no x1: to the right end
    farHalf.y0 = 0;
    farHalf.y1 = 40;
    farHalf.top = 18;
    p.form.blocks = {farHalf};
    auto r = built(p);
    // Must hold before the side mesh is taken by index below. It also shows that a single block
    // still gives one mesh of sides and one of face.
    ASSERT_EQ(materials(r->meshes), (std::vector<float>{15, 0, 1}));
    const Vertices& side = *r->meshes[1].vertices;
    const Box b = box(side);
    EXPECT_FLOAT_EQ(b.x1, 100);
    EXPECT_FLOAT_EQ(b.x0, -100);
    EXPECT_FLOAT_EQ(b.y0, 0);
    EXPECT_FLOAT_EQ(b.y1, 40);
    // How near the foot of the wall comes to each corner of the block's rectangle: 6(√2 − 1) for the
    // case's radius, 0.35(√2 − 1) for the inner corners.
    const auto nearest = [&](float x, float y) {
        float best = 1e9f;
        // The exact comparison is sound because z0 was copied from one of these same vertices. The
        // distance is to vertices, not edges, so the expected value needs a vertex near the middle
        // of each arc: that point is r from the arc's centre, while the square corner is r√2 from
        // it.
        for (const auto& v : side)
            if (v.pz == b.z0) best = std::min(best, std::hypot(v.px - x, v.py - y));
        return best;
    };
    EXPECT_NEAR(nearest(100, 40), 6 * (std::sqrt(2.0f) - 1), 1e-3);
    EXPECT_NEAR(nearest(-100, 40), 6 * (std::sqrt(2.0f) - 1), 1e-3);
    EXPECT_NEAR(nearest(-100, 0), 0.35f * (std::sqrt(2.0f) - 1), 1e-3);
    EXPECT_NEAR(nearest(100, 0), 0.35f * (std::sqrt(2.0f) - 1), 1e-3);
}

// Two milled keys of different width share one well. Its left side is placed at −2, past the end
// of the case, so the cut breaks through the end wall instead of leaving a thin strip.
TEST(ModelAssembly, TheKeysWellOpensOutOfTheLeftEnd) {
    ControllerProfile p = plain(200, 80);
    ControllerPart a = part(BuildPartCase::button, {0.5, 30, 10, 8});
    a.milled = true;
    ControllerPart b = part(BuildPartCase::button, {0.5, 40, 14, 8});
    b.milled = true;
    p.parts = {a, b};
    auto r = built(p);
    // U = x −0.2…14.8, y 29.7…48.3: x0 = −2, x1 = 14.95.
    EXPECT_FLOAT_EQ(r->well.x, (-2 + 14.95f) / 2 - 100);
    // The keys span y 30 to 48, or 29.7 to 48.3 with 0.3 added on each side. The middle is 39,
    // which is 1 above the case's centre, and half the span is the 9.3 checked for w.
    EXPECT_FLOAT_EQ(r->well.y, 40 - 39);
    EXPECT_FLOAT_EQ(r->well.z, (14.95f + 2) / 2);
    EXPECT_FLOAT_EQ(r->well.w, 9.3f);
    // The six recess meshes are copied by iterator range just below, so the list must hold at
    // least the shadow and those six.
    ASSERT_GE(r->meshes.size(), 7u);
    const std::vector<Mesh> recess(r->meshes.begin() + 1, r->meshes.begin() + 7);
    for (const Mesh& m : recess) EXPECT_EQ(m.material, 11);
    // L = −W/2; the end wall stands 0.45 beyond the first key, the cut 0.45 beyond the widest.
    EXPECT_FLOAT_EQ(box(*recess[0].vertices).x0, -100);
    EXPECT_FLOAT_EQ(box(*recess[0].vertices).x1, -97.8f);
    // Two right-hand limits differ on purpose. This wall follows the first key, which ends at
    // 10.5, while the cut checked next follows the wider second key, which ends at 14.5.
    EXPECT_FLOAT_EQ(box(*recess[3].vertices).x0, 10.5f - 100 + 0.45f);
    EXPECT_FLOAT_EQ(r->well.x + r->well.z, 14.5f - 100 + 0.45f);
    EXPECT_FLOAT_EQ(box(*recess[1].vertices).z0, -4.8f);
    EXPECT_FLOAT_EQ(box(*recess[4].vertices).y0, 1 + 9.3f);
}

// [SECTION] Openings

ControllerRenderer::Openings ownOpenings(float rows, float columns) {
    // The arguments are rows then columns, but grid2 stores columns first. The values fit the 200
    // × 80 case of plain(): spec ends with its half depth 40 and half width 100. The last two
    // ports have equal half sizes, which makes them round.
    ControllerRenderer::Openings o;
    o.screen = {30, 10, 20, 12};
    o.grid = {-80, 20, 15, 6};
    o.grid2 = {columns, rows, 14, 0};
    o.spec = {1.6f, 1.3f, 40, 100};
    o.ports = {Vec4{-110, -4.15f, 4.47f, 1.63f}, Vec4{-96, -4.15f, 2.4f, 2.4f},
               Vec4{-84, -4.15f, 2.4f, 2.4f}};
    return o;
}

TEST(CaseOpenings, WhatIsBuiltForEachOpening) {
    ControllerProfile p = plain();
    p.finish.ink = RGB{1, 1, 1};
    struct Row {
        const char* name;
        bool screen, pads, usb;
        std::size_t count;
    };
    // The sums follow the order of building: screen lining, one aperture for each of the 2 × 3
    // pads, the mat, eight switch meshes, five for USB and three for each jack. Every row but the
    // first drops one opening and must lose exactly its share; the switch is built in all of them.
    for (const Row& row : {Row{"all", true, true, true, 1 + 6 + 1 + 8 + 5 + 3 + 3},
                           Row{"no screen", false, true, true, 6 + 1 + 8 + 5 + 3 + 3},
                           Row{"no pads", true, false, true, 1 + 8 + 5 + 3 + 3},
                           Row{"no first port", true, true, false, 1 + 6 + 1 + 8 + 3 + 3}}) {
        SCOPED_TRACE(row.name);
        ControllerRenderer::Openings o = ownOpenings(2, 3);
        if (!row.screen) o.screen = {};
        // Only the grid is zeroed. The counts in grid2 stay at 3 and 2, so this also checks that
        // leftover counts alone build no apertures and no mat.
        if (!row.pads) o.grid = {};
        if (!row.usb) o.ports[0] = {};
        std::vector<Emitted> out;
        buildOpenings(p, o, recorder(out));
        EXPECT_EQ(out.size(), row.count);
        // Searched by colour, not by position, because the indices shift when another opening is
        // left out. The mat is found by its material for the same reason.
        const bool shell = std::any_of(out.begin(), out.end(), [](const Emitted& e) {
            return e.mesh.colour == ControllerRenderer::Float3{0.62f, 0.63f, 0.64f};
        });
        EXPECT_EQ(shell, row.usb);
        const bool mat =
            std::any_of(out.begin(), out.end(), [](const Emitted& e) { return e.mesh.material == 2; });
        EXPECT_EQ(mat, row.pads);
        if (row.screen) {
            // The lining follows the cut exactly and goes 0.7 down.
            const Box b = box(out[0].vertices);
            // The opening is centred at (30, 10) with half sizes 20 and 12, hence x from 10 to 50
            // and a top at 22. No clearance is added here; it is already part of the cut.
            EXPECT_FLOAT_EQ(b.x0, 10);
            EXPECT_FLOAT_EQ(b.x1, 50);
            EXPECT_FLOAT_EQ(b.y1, 22);
            EXPECT_FLOAT_EQ(b.z0, -0.7f);
            EXPECT_EQ(out[0].mesh.material, 11);
            EXPECT_NEAR(out[0].mesh.colour[0], 0.045f, 1e-6);  // the body 55 % of the way to black
        }
    }
}

TEST(CaseOpenings, TheMatOfOneColumnAndThePortLinings) {
    ControllerProfile p = plain();
    std::vector<Emitted> out;
    ControllerRenderer::Openings o = ownOpenings(2, 1);
    // A single column has no pitch, so the mat's width cannot come from the spacing and must come
    // from the pad's half side.
    o.grid.z = 0;
    buildOpenings(p, o, recorder(out));
    // Screen, two apertures, then the mat: 1 mm inside the column across x, 1 mm past the rows along y.
    ASSERT_EQ(out[3].mesh.material, 2);
    const Box mat = box(out[3].vertices);
    // Across x the half width is 6 − 1 = 5 around −80. Along y the mat runs from 20 + 6 + 1 = 27
    // down past the second row, 14 lower, to 20 − 14 − 7 = −1.
    EXPECT_FLOAT_EQ(mat.x0, -85);
    EXPECT_FLOAT_EQ(mat.x1, -75);
    EXPECT_FLOAT_EQ(mat.y1, 27);
    EXPECT_FLOAT_EQ(mat.y0, 20 - 14 - 7);
    EXPECT_FLOAT_EQ(mat.z0, -1.2f);
    EXPECT_EQ(out[3].mesh.surface, models3d::Surface::rubber);

    // After the eight switch meshes: the USB lining, then its four pieces, then each jack's lining.
    const Vertices& usb = out[12].vertices;
    const Vertices& jack = out[17].vertices;
    // 24 arc segments of six vertices. A round opening has no straight runs, while the wider USB
    // opening adds two more quads, giving 156.
    EXPECT_EQ(jack.size(), 144u);
    EXPECT_EQ(usb.size(), (24u + 2u) * 6u);
    // The far wall is at y = 40, so the lining goes 2 into the case.
    EXPECT_FLOAT_EQ(box(usb).y0, 38);
    EXPECT_FLOAT_EQ(box(usb).y1, 40);
    // The straight runs: 5.68 long, the top one facing down and the bottom one up.
    // Six arc segments, the top run, twelve, the bottom run, six: one quad of six vertices each.
    const Vertices topRun(usb.begin() + 6 * 6, usb.begin() + 7 * 6);
    const Vertices bottomRun(usb.begin() + 19 * 6, usb.begin() + 20 * 6);
    // The run is what is left of the width between the round ends: 2 × (4.47 − 1.63) = 5.68.
    EXPECT_NEAR(box(topRun).x1 - box(topRun).x0, 5.68f, 1e-4);
    EXPECT_NEAR(box(bottomRun).x1 - box(bottomRun).x0, 5.68f, 1e-4);
    for (const auto& v : topRun) EXPECT_EQ(v.nz, -1);
    for (const auto& v : bottomRun) EXPECT_EQ(v.nz, 1);
    EXPECT_NEAR(box(topRun).z0, -4.15f + 1.63f, 1e-5);
    EXPECT_NEAR(box(usb).z1, -4.15f + 1.63f, 1e-5);
    // Every normal of both linings faces into its opening.
    for (const auto& [lining, x] : {std::pair{&usb, -110.0f}, std::pair{&jack, -96.0f}}) {
        // The product of the normal and the offset from the opening's centre in x and z. Zero or
        // less means the normal points back towards the centre; a flipped normal would make it
        // positive. y plays no part, as the lining runs along it.
        for (const auto& v : *lining) EXPECT_LE(v.nx * (v.px - x) + v.nz * (v.pz + 4.15f), 1e-5);
    }
}

TEST(CaseOpenings, ThePowerSwitchSitsInTheRightEnd) {
    ControllerProfile p = plain(300, 80);
    p.finish.ink = RGB{0.9, 0.2, 0.1};
    std::vector<Emitted> out;
    buildPowerSwitch(p, recorder(out));
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(materials([&] {
                  std::vector<Mesh> ms;
                  for (const auto& e : out) ms.push_back(e.mesh);
                  return ms;
              }()),
              (std::vector<float>{11, 11, 51, 51, 52, 52, 53, 53}));
    // Every piece shares the same placement, so the whole switch moves with the case's width: 300
    // / 2 puts its origin at x = 150. A last component of 1 transforms a point and 0 a direction,
    // which is how the second product drops the offset and shows local z turned to face out of the
    // end.
    for (const Emitted& e : out) {
        ASSERT_TRUE(e.mesh.transform);
        const Vec4 origin = *e.mesh.transform * Vec4{0, 0, 0, 1};
        EXPECT_EQ(origin, (Vec4{150, 0, -4.15f, 1}));
        const Vec4 outward = *e.mesh.transform * Vec4{0, 0, 1, 0};
        EXPECT_EQ(outward, (Vec4{1, 0, 0, 0}));
    }
    EXPECT_EQ(out[4].mesh.colour, (ControllerRenderer::Float3{0.9f, 0.2f, 0.1f}));
    // The slot runs 8.4 along y and 4.4 across, as the cut.
    const Box slot = box(out[0].vertices);
    // Measured in the switch's own coordinates, before the transform. Both lengths are twice the
    // half sizes 4.2 and 2.2 that the assembly writes into powerCut, and the two must agree or the
    // slot would not fill its hole.
    EXPECT_FLOAT_EQ(slot.y1 - slot.y0, 8.4f);
    EXPECT_FLOAT_EQ(slot.x1 - slot.x0, 4.4f);
}

// [SECTION] The back

TEST(CaseBack, TheBackOfA200By80Controller) {
    ControllerProfile p = plain(200, 80);
    p.finish.metal = 0.6;
    auto r = ControllerRenderer::withoutDevice();
    std::vector<Emitted> out;
    const auto outline = models3d::roundRectCorners(24, 100, 40, {6, 6, 6, 6});
    // The last argument is the z of the case's underside. The back hangs from it: its plate ends
    // at −10.06 and its soles at −12.06, which is the 2.06 that pushes the shadow down in the
    // assembly.
    buildBack(*r, p, outline, recorder(out), -10);
    // One mesh of material 25, two of 26, one each of 11 and 28, then side and sole for each of
    // four feet. The fixed indices below rely on this order.
    ASSERT_EQ(out.size(), 1u + 2 + 2 + 8);
    EXPECT_EQ(out[0].mesh.material, 25);
    EXPECT_EQ(out[0].mesh.rect, (Vec4{92, 30, 2.8f, 0}));
    EXPECT_EQ(out[0].mesh.surface, models3d::Surface::blast);
    EXPECT_FLOAT_EQ(out[0].mesh.rough, 0.38f);
    EXPECT_FLOAT_EQ(box(out[0].vertices).x1, 100 - 0.45f);
    EXPECT_EQ(out[1].mesh.rect, (Vec4{92, 30, 2.8f, 0.35f}));
    EXPECT_EQ(out[2].mesh.rect, (Vec4{92, -30, 2.8f, 0.35f + 0.9f}));
    EXPECT_EQ(out[1].mesh.surface, models3d::Surface::galvanized);
    // The plate ends where the band begins.
    ASSERT_EQ(out[4].mesh.material, 28);
    const Box plate = box(out[4].vertices);
    // The margin is 3.5 on three sides, but 16 at the right end, where the band lies: 100 − 16 =
    // 84.
    EXPECT_FLOAT_EQ(plate.x0, -96.5f);
    EXPECT_FLOAT_EQ(plate.x1, 84);
    EXPECT_FLOAT_EQ(plate.y1, 36.5f);
    EXPECT_FLOAT_EQ(plate.z0, -10.06f);
    // Feet: side then sole, (−,−), (−,+), (+,−), (+,+).
    const float xs[] = {-84.5f, -84.5f, 72, 72}, ys[] = {-24.5f, 24.5f, -24.5f, 24.5f};
    // The feet stand 12 in from the plate's edges, not the case's: −96.5 + 12 = −84.5, 84 − 12 =
    // 72 and 36.5 − 12 = 24.5. They are therefore not symmetrical about the middle of the case in
    // x.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Five meshes come before the feet, so foot i has its side at 5 + 2i and its sole at 6 +
        // 2i.
        const Emitted& sole = out[static_cast<std::size_t>(6 + 2 * i)];
        EXPECT_EQ(sole.mesh.material, 27);
        const Box b = box(sole.vertices);
        EXPECT_NEAR((b.x0 + b.x1) / 2, xs[i], 1e-4);
        EXPECT_NEAR((b.y0 + b.y1) / 2, ys[i], 1e-4);
        EXPECT_FLOAT_EQ(b.z0, -12.06f);
        EXPECT_FLOAT_EQ(b.z1, -12.06f);
        for (const auto& v : sole.vertices) EXPECT_EQ(v.nz, -1);
    }
}

TEST(CaseBack, TheLetteringPicture) {
    const PrintPicture picture = backLetteringPicture(plain(200, 80));
    // Eight pixels to the millimetre: 200 × 8 by 80 × 8. The 16 mm band becomes the 128 pixels at
    // the picture's left, although it is at the right end of the model, since the back is seen
    // from below.
    ASSERT_EQ(picture.width, 1600);
    ASSERT_EQ(picture.height, 640);
    ASSERT_EQ(picture.texts.size(), 3u);
    EXPECT_EQ(picture.texts[0].text, "Tessaron");
    // The middle of the plate, not of the picture: it runs from 128 to (200 − 3.5) × 8 = 1572, and
    // half their sum is 850.
    EXPECT_DOUBLE_EQ(picture.texts[0].x, 850);
    EXPECT_NEAR(picture.texts[0].y, 469.28, 1e-9);
    EXPECT_DOUBLE_EQ(picture.texts[0].size, 36.8);
    EXPECT_EQ(picture.texts[1].text, kBackBandLine);
    EXPECT_EQ(picture.texts[2].text, kBackWebAddress);
    EXPECT_GT(picture.texts[1].turn, 1.57);
    // The band's ink, turned to read upwards, is centred on (64, 320) inside the band (x < 128);
    // the name's ink lies on the plate.
    Box band, name;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Counts a pixel as ink from about half coverage, so the faint rims of the letters do
            // not widen the boxes.
            if (picture.at(x, y).a < 128) continue;
            Box& b = x < 128 ? band : name;
            b.x0 = std::min(b.x0, float(x)), b.x1 = std::max(b.x1, float(x));
            b.y0 = std::min(b.y0, float(y)), b.y1 = std::max(b.y1, float(y));
        }
    }
    EXPECT_NEAR((band.x0 + band.x1) / 2, 64, 6);
    EXPECT_NEAR((band.y0 + band.y1) / 2, 320, 6);
    EXPECT_GT(band.y1 - band.y0, 3 * (band.x1 - band.x0));  // taller than wide: it reads upwards
    EXPECT_GT(band.x0, 29.6);
    EXPECT_NEAR((name.x0 + name.x1) / 2, 850, 4);
    EXPECT_GT(name.x1 - name.x0, name.y1 - name.y0);
}

// [SECTION] Edge parts

TEST(EdgeParts, MeshesByKindAndSide) {
    struct Row {
        const char* name;
        Edge::Side side;
        EdgeCase kind;
        std::vector<float> materials;
    };
    // A slider on the left builds nothing, while one on top gives two pairs of meshes. The other
    // kinds are tried on one side each, and the same size and place are used throughout so that
    // only kind and side vary.
    for (const Row& row : {Row{"slider on the left", Edge::Side::left, EdgeCase::slider, {}},
                           Row{"slider on top", Edge::Side::top, EdgeCase::slider, {4, 5, 4, 5}},
                           Row{"crown on the right", Edge::Side::right, EdgeCase::crown, {6, 5}},
                           Row{"knob on the left", Edge::Side::left, EdgeCase::knob, {4, 7}},
                           Row{"hole on the left", Edge::Side::left, EdgeCase::hole, {21}},
                           Row{"usb on top", Edge::Side::top, EdgeCase::usb, {19}},
                           Row{"slot on the right", Edge::Side::right, EdgeCase::slot, {21}}}) {
        SCOPED_TRACE(row.name);
        ControllerProfile p = plain(100, 60);
        p.form.body = 10;
        p.form.edge = {Edge{row.side, {row.kind, RGB{1, 0.5, 0}}, 20, 3, 6, 6}};
        std::vector<Emitted> out;
        buildEdgeParts(p, recorder(out));
        std::vector<float> got;
        for (const Emitted& e : out) got.push_back(e.mesh.material);
        EXPECT_EQ(got, row.materials);
        if (row.kind == EdgeCase::slot) {
            // A socket on the right end faces out of that end.
            EXPECT_FLOAT_EQ(out[0].vertices[0].px, 50.06f);
            // The quad stands 0.06 proud of the end at x = 50, and its normal points along +x.
            EXPECT_EQ(out[0].vertices[0].nx, 1);
        }
    }
}

TEST(EdgeParts, TheJackExampleAndTheCrownsRoundOver) {
    ControllerProfile p = plain(100, 60);
    p.form.body = 10;
    p.form.edge = {Edge{Edge::Side::top, {EdgeCase::jack, {}}, 20, 3, 6, 6},
                   Edge{Edge::Side::top, {EdgeCase::crown, RGB{1, 0, 0}}, 50, 5, 4, 8},
                   Edge{Edge::Side::left, {EdgeCase::crown, RGB{1, 0, 0}}, 20, 5, 4, 6}};
    std::vector<Emitted> out;
    buildEdgeParts(p, recorder(out));
    ASSERT_EQ(out.size(), 5u);
    const Emitted& jack = out[0];
    // The place 20 is the centre along the edge, 20 − 50 = −30, and 3 is the height above the
    // underside, −10 + 3 = −7. The quad reaches 1 beyond the half size 3 on each side, which gives
    // −34 to −26 and −11 to −3.
    const Box q = box(jack.vertices);
    EXPECT_FLOAT_EQ(q.x0, -34);
    EXPECT_FLOAT_EQ(q.x1, -26);
    EXPECT_FLOAT_EQ(q.z0, -11);
    EXPECT_FLOAT_EQ(q.z1, -3);
    EXPECT_FLOAT_EQ(q.y0, 30.06f);
    EXPECT_FLOAT_EQ(q.y1, 30.06f);
    EXPECT_EQ(jack.mesh.rect, (Vec4{-30, -7, 3, 3}));
    // Equal to both half sizes, so the rounded rectangle becomes a full circle.
    EXPECT_EQ(jack.mesh.corner, 3);
    EXPECT_EQ(jack.mesh.style, 0);
    EXPECT_EQ(jack.mesh.material, 19);
    EXPECT_TRUE(jack.mesh.blended);
    ASSERT_EQ(jack.vertices.size(), 6u);
    EXPECT_EQ(jack.vertices[2].u, 1);
    EXPECT_EQ(jack.vertices[2].v, 1);
    // A crown's top is inset by its round-over: 1.2 for one 8 high, 0.9 for one 6 high.
    for (const auto& [index, r, q2] : {std::tuple{2, 4.0f, 1.2f}, std::tuple{4, 3.0f, 0.9f}}) {
        // The jack is mesh 0 and each crown adds two, its top second, hence 2 and 4. The radius is
        // half the last size, 8 / 2 = 4 and 6 / 2 = 3, and the round-over is 0.15 of that size.
        // Distances are taken from the local origin because the vertices are not yet transformed.
        float reach = 0;
        for (const auto& v : out[static_cast<std::size_t>(index)].vertices)
            reach = std::max(reach, std::hypot(v.px, v.py));
        EXPECT_NEAR(reach, r - q2, 0.01);  // the circle's radius is held 0.01 inside its box
        EXPECT_EQ(out[static_cast<std::size_t>(index)].mesh.material, 5);
    }
    // The crown stands out of the far edge at its place.
    const Vec4 origin = *out[1].mesh.transform * Vec4{0, 0, 0, 1};
    // 50 along a 100 wide case is the middle, 30 is the far edge, and 5 above the underside of a
    // body 10 deep is −5.
    EXPECT_EQ(origin, (Vec4{0, 30, -5, 1}));
}

// [SECTION] Loading

TEST(ModelLoading, RebuildsOnlyWhenWhatTheModelShowsChanges) {
    ControllerProfile base = plain();
    // Set here so that the row which clears it makes a real change.
    base.finish.live = RGB{1, 0.5, 0};
    ControllerPart pad = part(BuildPartCase::pad, {20, 20, 20, 20});
    pad.key = MIDIControlKey::note(36);
    pad.label = "A";
    pad.role = ControllerJob::scene(2);
    base.parts = {pad, part(BuildPartCase::knob, {60, 20, 10, 10})};
    struct Row {
        const char* name;
        std::function<void(ControllerProfile&)> change;
        bool rebuilds;
    };
    // A part's frame and the pad colour are left out of the comparison, so load ignores them.
    // Counts, labels, jobs, keys, kinds, size and the other finish colours tried here do force a
    // rebuild. The key row keeps the number 36 and changes only the message type.
    const Row rows[] = {
        {"the same", [](ControllerProfile&) {}, false},
        {"a moved pad", [](ControllerProfile& p) { p.parts[0].frame.x += 5; }, false},
        {"another pad colour",
         [](ControllerProfile& p) {
             p.finish.pad = {1, 1, 1};
         },
         false},
        {"a label", [](ControllerProfile& p) { p.parts[0].label = "B"; }, true},
        {"a job", [](ControllerProfile& p) { p.parts[0].role = ControllerJob::scene(3); }, true},
        {"a part more", [](ControllerProfile& p) { p.parts.push_back(p.parts[1]); }, true},
        {"the width", [](ControllerProfile& p) { p.size.width += 0.5; }, true},
        {"the body", [](ControllerProfile& p) { p.finish.body.g = 0.2; }, true},
        {"no live colour", [](ControllerProfile& p) { p.finish.live.reset(); }, true},
        {"a key", [](ControllerProfile& p) { p.parts[0].key = MIDIControlKey::cc(36); }, true},
        {"a kind", [](ControllerProfile& p) { p.parts[1].kind = BuildPartCase::fader; }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto r = ControllerRenderer::withoutDevice();
        r->load(base);
        const auto vertices = r->meshes.front().vertices;
        ControllerProfile changed = base;
        row.change(changed);
        r->load(changed);
        // Compares which vertex buffer the shadow holds, not its contents. A new label leaves the
        // shadow's shape as it was, yet must still show as a rebuild.
        EXPECT_EQ(r->meshes.front().vertices != vertices, row.rebuilds);
        // When load skips the rebuild it also keeps the earlier profile, so after a moved pad the
        // renderer still holds the old frame. The unchanged row is the exception, since there old
        // and new are equal anyway.
        EXPECT_EQ(*r->profile == changed, row.rebuilds || changed == base);
    }
}

TEST(ModelLoading, TwoLearnedControllersOfOneNameDrawApart) {
    // Same name, same numbers 1 to 3, and only the message type differs, so a signature built from
    // names and numbers alone would treat the second as already loaded.
    const auto ccs = ControllerProfile::learned(
        "Box", "", {MIDIControlKey::cc(1), MIDIControlKey::cc(2), MIDIControlKey::cc(3)});
    const auto notes = ControllerProfile::learned(
        "Box", "", {MIDIControlKey::note(1), MIDIControlKey::note(2), MIDIControlKey::note(3)});
    EXPECT_NE(modelSignature(ccs), modelSignature(notes));
    auto r = ControllerRenderer::withoutDevice();
    r->load(ccs);
    r->load(notes);
    // Notes are learned as pads, so finding one here proves that the second load replaced the
    // first profile.
    EXPECT_EQ(r->profile->parts[0].kind, ControllerPart::Kind(BuildPartCase::pad));
}

}  // namespace
}  // namespace tessaron
