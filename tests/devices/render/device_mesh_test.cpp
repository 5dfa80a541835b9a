// The device's mesh generators: how many points and vertices they make, and where the seams meet; and
// the winding a turning frame culls by.
#include "devices/render/device_mesh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaron {
namespace {

TEST(DeviceMesh, RoundedOutlineAddsSidePointsEverySixPoints) {
    const DeviceOutline outline = roundedOutline(32, 180, 196, 12);
    EXPECT_EQ(outline.size(), 362u);  // 4 × 33 corner points, 55 + 55 + 60 + 60 on the sides
    for (const models3d::OutlinePoint& point : outline) {
        EXPECT_NEAR(std::hypot(point.normal.x, point.normal.y), 1.0, 1e-5);
        EXPECT_LE(std::abs(point.position.x), 180.0001f);
        EXPECT_LE(std::abs(point.position.y), 196.0001f);
    }
    // A circle has corner points only.
    EXPECT_EQ(roundedOutline(16, 7.6f, 7.6f, 7.6f).size(), 4u * 17u);
}

TEST(DeviceMesh, GeneratorsMakeTheirCounts) {
    const DeviceOutline outline = roundedOutline(12, 14, 14, 7);
    const std::size_t c = outline.size();
    const std::vector<ProfileStep> three = {{0, 13, 1, 0, 0}, {0, 12, 1, 0, 0.5f}, {1, 11, 1, 0.5f, 1}};
    EXPECT_EQ(sweepWall(outline, three, false, {}).size(), 6 * c * 2);
    EXPECT_TRUE(sweepWall(outline, {three[0]}, false, {}).empty());
    EXPECT_TRUE(sweepWall({}, three, false, {}).empty());
    EXPECT_EQ(flatCap(outline, std::nullopt, {}, 0, 13, 1).size(), 3 * c);
    const std::vector<LatheRing> rings = {{0, 7, 1, 0, 0}, {0, 11, 1, 0, 0.5f}, {2, 11, 0, 1, 1}};
    EXPECT_EQ(lathe(rings, 352, 20).size(), 6u * 352u * 2u);
    EXPECT_TRUE(lathe({rings[0]}, 352, 20).empty());
    EXPECT_TRUE(lathe(rings, 0, 20).empty());
}

TEST(DeviceMesh, SeamsCloseAndNormalsFaceTheirWay) {
    const DeviceOutline outline = roundedOutline(8, 20, 10, 4);
    const DeviceMesh wall = sweepWall(outline, {{0, 1, 1, 0, 0}, {0, -1, 1, 0, 1}}, true, {5, 0});
    // The last quad runs back to the first point, with u = 1; inward walls face the middle.
    const MV& back = wall[wall.size() - 5];  // B of the last quad
    EXPECT_FLOAT_EQ(back.px, outline[0].position.x + 5);
    EXPECT_FLOAT_EQ(back.u, 1.0f);
    EXPECT_LT(wall[0].nx, 0.0f);  // the first point is on the +x side

    const std::vector<LatheRing> rings = {{0, 5, 0, 1, 0}, {1, 5, 0, 1, 1}};
    const DeviceMesh turned = lathe(rings, 16, 20);
    const MV& closing = turned[turned.size() - 5];  // (a, N) of the last segment: angle 2π, back to 0
    EXPECT_NEAR(closing.py, 20.0f, 1e-6);
    EXPECT_NEAR(closing.pz, 5.0f, 1e-6);
    EXPECT_FLOAT_EQ(closing.u, 1.0f);
    EXPECT_NEAR(turned[0].nz, 1.0f, 1e-6);  // angle 0 faces the viewer

    const DeviceMesh cap = flatCap(outline, TextureRect{-20, -10, 40, 20}, {}, 0, 2, 1);
    EXPECT_FLOAT_EQ(cap[0].u, 0.5f);  // the centre
    EXPECT_FLOAT_EQ(cap[0].v, 0.5f);
    EXPECT_FLOAT_EQ(cap[1].v, 0.0f + (10 - outline[0].position.y) / 20);  // v grows downward
}

// Each triangle comes out counter-clockwise seen from where its normals point (the side a frame keeps
// when it culls), whichever way it went in; one without area stays as it was; one lying edge-on to its
// normals cannot be told, and the mesh is refused whole.
TEST(DeviceMesh, FacingOutWindsEachTriangleTowardItsNormals) {
    const auto at = [](float x, float y, float z, float nz) { return MV{x, y, z, 0, 0, nz, 0, 0}; };
    const auto counterClockwiseFromItsNormal = [](const MV& a, const MV& b, const MV& c) {
        const float gz = (b.px - a.px) * (c.py - a.py) - (b.py - a.py) * (c.px - a.px);
        return gz * a.nz > 0;
    };
    const DeviceMesh mesh = {
        at(0, 0, 1, 1),  at(1, 0, 1, 1),  at(0, 1, 1, 1),   // counter-clockwise from +z, facing +z: kept
        at(0, 0, 2, 1),  at(0, 1, 2, 1),  at(1, 0, 2, 1),   // clockwise from +z, facing +z: turned
        at(0, 0, 3, -1), at(1, 0, 3, -1), at(0, 1, 3, -1),  // counter-clockwise from +z, facing -z: turned
        at(0, 0, 4, 1),  at(1, 1, 4, 1),  at(2, 2, 4, 1),   // no area: as it was
    };
    const std::optional<DeviceMesh> wound = facingOut(mesh);
    ASSERT_TRUE(wound);
    ASSERT_EQ(wound->size(), mesh.size());
    for (std::size_t i = 0; i < 9; i += 3)
        EXPECT_TRUE(counterClockwiseFromItsNormal((*wound)[i], (*wound)[i + 1], (*wound)[i + 2])) << i / 3;
    EXPECT_EQ((*wound)[1].px, 1);  // the first as it was
    EXPECT_EQ((*wound)[4].px, 1);  // the second's last two swapped
    EXPECT_EQ((*wound)[10].px, 1);
    EXPECT_EQ((*wound)[11].px, 2);

    DeviceMesh edgeOn = mesh;
    edgeOn.push_back({0, 0, 0, 1, 0, 0, 0, 0});  // in the plane z = 0, its normal along +x
    edgeOn.push_back({1, 0, 0, 1, 0, 0, 0, 0});
    edgeOn.push_back({0, 1, 0, 1, 0, 0, 0, 0});
    EXPECT_FALSE(facingOut(edgeOn));

    // Every generator's pieces can be told: a wall, a cap and a lathe.
    const DeviceOutline outline = roundedOutline(12, 14, 14, 7);
    EXPECT_TRUE(facingOut(sweepWall(outline, {{0, 13, 1, 0, 0}, {1, 11, 1, 0.5f, 1}}, true, {})));
    EXPECT_TRUE(facingOut(flatCap(outline, std::nullopt, {}, 0, 13, -1)));
    EXPECT_TRUE(facingOut(lathe({{0, 7, 1, 0, 0}, {0, 11, 1, 0, 0.5f}, {2, 11, 0, 1, 1}}, 88, 20)));
}

}  // namespace
}  // namespace tessaron
