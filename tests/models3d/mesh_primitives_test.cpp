// The outline makers and surface builders: counts, clamps, fillet profiles and the texture coordinates the
// shader relies on.
#include "models3d/mesh_primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <set>

namespace tessaron::models3d {
namespace {

// The distinct heights a wall's vertices take, each a profile entry for walls with no repeated heights.
std::set<float> heights(const Vertices& vs) {
    std::set<float> out;
    for (const CV& v : vs) out.insert(v.pz);
    return out;
}

TEST(RoundRect, ClampsTheRadiusAndKeepsEveryCornerPoint) {
    struct Case {
        int segments;
        float hw, hh, radius, expectRadius;
    };
    for (const Case c : {Case{6, 2, 2, 5, 1.99f}, Case{6, 2, 2, 0, 0.01f}, Case{3, 10, 4, 2, 2}}) {
        SCOPED_TRACE(c.radius);
        const Outline o = roundRect(c.segments, c.hw, c.hh, c.radius);
        ASSERT_EQ(o.size(), 4u * static_cast<size_t>(c.segments + 1));
        // The first point sits on the +x side at the top of the first corner's arc.
        EXPECT_NEAR(o[0].position.x, c.hw, 1e-5);
        EXPECT_NEAR(o[0].position.y, c.hh - c.expectRadius, 1e-5);
        // The corner's last point and the next corner's first share a normal: one flat edge between them.
        const OutlinePoint& end = o[static_cast<size_t>(c.segments)];
        const OutlinePoint& next = o[static_cast<size_t>(c.segments + 1)];
        EXPECT_NEAR(end.normal.x, next.normal.x, 1e-5);
        EXPECT_NEAR(end.normal.y, next.normal.y, 1e-5);
        EXPECT_NEAR(end.position.y, c.hh, 1e-5);
        EXPECT_NEAR(end.position.x - next.position.x, 2 * (c.hw - c.expectRadius), 1e-4);
    }
}

TEST(RoundRectCorners, SplitsOnlyTheLongEdges) {
    const Outline o = roundRectCorners(4, 10, 4, {1, 1, 1, 1});
    // 4 corners of 5 points plus one extra point in the middle of each 18-long edge.
    ASSERT_EQ(o.size(), 22u);
    const OutlinePoint& top = o[5];  // after corner 0 comes the top edge, running towards −x
    EXPECT_NEAR(top.position.x, 0, 1e-5);
    EXPECT_NEAR(top.position.y, 4, 1e-5);
    EXPECT_NEAR(top.normal.y, 1, 1e-5);
    const OutlinePoint& bottom = o[21];  // the closing edge from corner 3 back to corner 0 is not split
    EXPECT_NEAR(bottom.position.y, -4 + 1, 1e-4);
    EXPECT_NEAR(o[16].position.x, 0, 1e-5);  // corner 2's 5 points end at 15, the bottom edge's split at 16
    EXPECT_NEAR(o[16].position.y, -4, 1e-5);
}

TEST(Wall, ProfileEntriesAndSweepCoordinates) {
    const Outline square = roundRect(1, 5, 5, 1);  // 8 points
    struct Case {
        float topRound, bottomRound;
        size_t entries;
    };
    for (const Case c : {Case{0, 0, 2}, Case{1, 0, 14}, Case{0, 1, 14}, Case{1, 1, 26}}) {
        SCOPED_TRACE(c.entries);
        const Vertices vs = wall(square, 12, {0, 0}, -3, 0, c.topRound, c.bottomRound);
        EXPECT_EQ(vs.size(), square.size() * (c.entries - 1) * 6);
        float vMin = 1, vMax = 0;
        for (const CV& v : vs) vMin = std::min(vMin, v.v), vMax = std::max(vMax, v.v);
        EXPECT_EQ(vMin, 0);
        EXPECT_EQ(vMax, 1);
    }
    // With a top round of 1 the top entry lies 1 inside the outline at zTop, facing straight up.
    const Vertices rounded = wall(square, 12, {20, 0}, -3, 0, 1, 0);
    bool found = false;
    for (const CV& v : rounded) {
        if (v.v != 1) continue;
        found = true;
        EXPECT_NEAR(v.pz, 0, 1e-5);
        EXPECT_NEAR(v.nz, 1, 1e-5);
        EXPECT_NEAR(std::hypot(v.nx, v.ny), 0, 1e-5);
    }
    EXPECT_TRUE(found);
    // Entry 1, where the top fillet starts, is still on the outline: point 0 is (5, 4) plus the centre.
    const CV& first = rounded[5];  // p01 of the first quad: point 0 at entry 1
    EXPECT_NEAR(first.px, 25, 1e-5);
    const Vertices flat = wall(square, 12, {0, 0}, -3, 0, 0, 0);
    EXPECT_EQ(heights(flat), (std::set<float>{-3, 0}));
    EXPECT_EQ(flat[0].u, 0);
    EXPECT_NEAR(flat[1].u, 1.0f / 8, 1e-6);
    EXPECT_NEAR(flat[flat.size() - 5].u, 1, 1e-6);  // the last quad closes the loop at u = 1
}

TEST(WallVaried, BottomFilletHasSevenEntriesWhateverTheSteps) {
    const Outline o = roundRect(2, 5, 5, 1);
    const std::vector<float> rounds(o.size(), 0.5f);
    EXPECT_EQ(wallVaried(o, rounds, 6, {0, 0}, -3, 0, 0).size(), o.size() * 7 * 6);   // 8 entries
    EXPECT_EQ(wallVaried(o, rounds, 6, {0, 0}, -3, 0, 1).size(), o.size() * 13 * 6);  // 14 entries
    // Each point takes its own top radius: the top vertex of point 0 sits that radius inside.
    std::vector<float> varied(o.size(), 0.5f);
    varied[0] = 2;
    const Vertices vs = wallVaried(o, varied, 6, {0, 0}, -3, 0, 0);
    const CV& topOfPoint0 = vs[6 * 6 + 5];  // the last band's p01
    EXPECT_NEAR(topOfPoint0.px, 5 - 2, 1e-5);
    EXPECT_NEAR(topOfPoint0.pz, 0, 1e-5);
}

TEST(Caps, FacingAndRectangleCoordinates) {
    const Outline o = roundRect(2, 4, 2, 0.5f);
    const Rect rect{10, 0, 4, 2};
    const Vertices up = flatCap(o, false, {10, 0}, 0, 1, rect);
    const Vertices down = flatCap(o, true, {10, 0}, 0, 1, rect);
    ASSERT_EQ(up.size(), o.size() * 3);
    ASSERT_EQ(down.size(), up.size());
    for (size_t i = 0; i < up.size(); ++i) {
        EXPECT_EQ(up[i].px, down[i].px);
        EXPECT_EQ(up[i].nz, 1);
        EXPECT_EQ(down[i].nz, -1);
    }
    // The middle maps to (0.5, 0.5); the first outline point (4, 1.5) to u 1 and v 0.125 (rows run to −y).
    EXPECT_NEAR(up[0].u, 0.5, 1e-6);
    EXPECT_NEAR(up[0].v, 0.5, 1e-6);
    EXPECT_NEAR(up[1].u, 1, 1e-6);
    EXPECT_NEAR(up[1].v, 0.125, 1e-6);
    // A prism's caps use the fixed window of half size 1 about their centre.
    const Vertices p = prism(o, {10, 0}, -1, 0);
    const CV& topMiddle = p[p.size() - 2 * o.size() * 3];
    EXPECT_EQ(topMiddle.nz, 1);
    EXPECT_NEAR(topMiddle.u, 0.5, 1e-6);
    EXPECT_NEAR(p[p.size() - 2 * o.size() * 3 + 1].u, (4 + 1) / 2.0, 1e-6);
}

TEST(DishCap, OneRingIsOneFanFromTheSunkenMiddle) {
    const Outline o = roundRect(2, 3, 3, 3);
    const std::vector<float> insets(o.size(), 0);
    const Vertices one = dishCap(o, insets, 1, {0, 0}, 0, 0.5f, {0, 0, 3, 3});
    ASSERT_EQ(one.size(), o.size() * 3);
    for (size_t i = 0; i < one.size(); i += 3) {
        EXPECT_NEAR(one[i].pz, -0.5, 1e-6);
        EXPECT_EQ(one[i].nz, 1);
        EXPECT_NEAR(one[i + 1].pz, 0, 1e-6);
        // At the rim the normal leans towards the middle.
        EXPECT_LT(one[i + 1].nx * one[i + 1].px + one[i + 1].ny * one[i + 1].py, 0);
    }
    EXPECT_EQ(dishCap(o, insets, 3, {0, 0}, 0, 0.5f, {0, 0, 3, 3}).size(), o.size() * (3 + 2 * 6));
}

TEST(Extrude, KeepsCapsWhenEverySegmentIsRejected) {
    const KeyProfile key = keyProfile(20, 1);
    ASSERT_EQ(key.segments.size(), 17u);
    EXPECT_EQ(key.topSegment, 11);
    EXPECT_NEAR(key.segments[11].normalA.y, 1, 1e-6);  // the top faces up
    EXPECT_NEAR(key.segments[0].normalA.x, -1, 1e-6);  // the outer face faces out (−x)
    ASSERT_EQ(key.caps.size(), 2u);
    EXPECT_EQ(key.caps[0].size(), 15u);
    const Vertices capsOnly = extrudeAlongY(
        true, [](int) { return false; }, key.segments, key.caps, 0, 0, 5);
    EXPECT_EQ(capsOnly.size(), (15u + 5u) * 3 * 2);
    const Vertices top = extrudeAlongY(
        false, [&](int s) { return s == key.topSegment; }, key.segments, key.caps, 2, 0, 5);
    ASSERT_EQ(top.size(), 6u);
    EXPECT_NEAR(top[0].pz, 0, 1e-6);
    EXPECT_NEAR(top[1].px, 22, 1e-5);
    EXPECT_EQ(top[2].py, 5);
    EXPECT_NEAR(top[0].nz, 1, 1e-6);
}

TEST(Profiles, ArcsFollowTheCircleAndFaceInwardWhenAsked) {
    Profile list;
    appendArc(list, 2, true, {1, 1}, 2, 0, std::numbers::pi_v<float> / 2);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_NEAR(list[0].a.x, 3, 1e-6);
    EXPECT_NEAR(list[1].b.y, 3, 1e-6);
    EXPECT_EQ(list[0].b, list[1].a);
    EXPECT_NEAR(list[0].normalA.x, -1, 1e-6);  // inward: towards the centre
    EXPECT_NEAR(list[1].normalB.y, -1, 1e-6);
    appendSegment(list, {0, 0}, {2, 0});
    EXPECT_NEAR(list[2].normalA.y, 1, 1e-6);  // a quarter turn counter-clockwise from the direction
}

TEST(TurnInward, TwiceIsTheIdentityAndKeepsTheLean) {
    const Vertices w = wall(roundRect(2, 3, 3, 1), 4, {1, 2}, -2, 0, 0.5f, 0.5f);
    const Vertices once = turnInward(w);
    const Vertices twice = turnInward(once);
    ASSERT_EQ(twice.size(), w.size());
    for (size_t i = 0; i < w.size(); ++i) {
        EXPECT_EQ(once[i].nx, -w[i].nx);
        EXPECT_EQ(once[i].nz, w[i].nz);
        EXPECT_EQ(std::memcmp(&twice[i], &w[i], sizeof(CV)), 0);
    }
}

TEST(RingsAndCylinders, NormalsFaceTheirWay) {
    const Vertices in = cylinderWall(8, true, {0, 0}, 2, 0, 0);
    ASSERT_EQ(in.size(), 48u);
    EXPECT_NEAR(in[0].nx, -1, 1e-6);
    EXPECT_EQ(in[2].v, 0);  // a zero height keeps v finite
    const Vertices disc = flatRing(false, 8, {0, 0}, 0.01f, 2, 1);
    EXPECT_EQ(disc[0].nz, -1);
    const Vertices slab = ringSlab(roundRect(2, 2, 2, 2), roundRect(2, 1, 1, 1), {0, 0}, 0, 1);
    // Two face passes of 12 quads, then the outer wall facing out and the inner wall facing the hole.
    ASSERT_EQ(slab.size(), 2u * 12 * 6 + 2u * 12 * 6);
    EXPECT_EQ(slab[0].nz, -1);
    EXPECT_EQ(slab[12 * 6].nz, 1);
    const CV& innerWall = slab[3 * 12 * 6];
    EXPECT_LT(innerWall.nx * innerWall.px + innerWall.ny * innerWall.py, 0);
}

}  // namespace
}  // namespace tessaron::models3d
