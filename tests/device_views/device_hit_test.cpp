// The device's resting camera and hit testing, plain: what a point over each key, the readout and the
// crown hits, and when the device faces front.
#include <gtest/gtest.h>

#include <cmath>

#include "device_views/device_hit.h"

namespace tessaron {
namespace {

TEST(DeviceHits, FacingFrontIsWithinADegreeOfAWholeTurn) {
    // Yaw is not kept within one turn, so nearness counts from either side of a multiple of 360:
    // 359.5 is half a degree short of one turn and 720.2 is 0.2 past two, while 1.5 is already too
    // far.
    const std::pair<float, bool> cases[] = {{0, true},      {0.5f, true},   {-0.5f, true},  {1.5f, false},
                                            {-1.5f, false}, {359.5f, true}, {360.5f, true}, {-359.5f, true},
                                            {720.2f, true}, {180, false},   {90, false}};
    for (const auto& [yaw, front] : cases) EXPECT_EQ(facesFront(yaw), front) << yaw;
}

TEST(DeviceHits, LookAtPutsTheEyeAtTheOriginLookingDownMinusZ) {
    // The eye stands 50 in front of the target at the same height, so the target lands at z = -50,
    // and a point one unit along world x from the eye keeps x = 1: the view neither mirrors nor
    // scales.
    const models3d::Mat4 view = lookAt({0, 3, 50}, {0, 3, 0}, {0, 1, 0});
    const models3d::Vec4 eye = view * models3d::Vec4{0, 3, 50, 1};
    const models3d::Vec4 target = view * models3d::Vec4{0, 3, 0, 1};
    const models3d::Vec4 right = view * models3d::Vec4{1, 3, 50, 1};
    EXPECT_NEAR(eye.x, 0, 1e-4);
    EXPECT_NEAR(eye.z, 0, 1e-4);
    EXPECT_NEAR(target.z, -50, 1e-3);
    EXPECT_NEAR(right.x, 1, 1e-4);
}

TEST(DeviceHits, KeysTheReadoutAndTheCrownAreFoundWhereTheyAreDrawn) {
    const DeviceGeometry geometry(MiniLayout::portrait, StageShape::window);
    // Both asserted, since the loop below walks the key columns and dereferences keyY.
    ASSERT_EQ(geometry.keyXs.size(), 5u);
    ASSERT_TRUE(geometry.keyY);
    constexpr double w = 360, h = 400;
    // The face's middle projects to the view's middle across; up is up.
    EXPECT_NEAR(projectOnFace(geometry, {0, 0}, w, h)[0], w / 2, 1e-3);
    // View y grows downward, so the higher face point has the smaller y.
    EXPECT_LT(projectOnFace(geometry, {0, 50}, w, h)[1], projectOnFace(geometry, {0, 0}, w, h)[1]);

    for (std::size_t i = 0; i < geometry.keyXs.size(); ++i) {
        // Each key's centre goes out through the projection and back through the hit test, so the
        // two must agree on camera and view size; the hit carries the key's index in keyXs.
        const auto at = projectOnFace(geometry, {geometry.keyXs[i], *geometry.keyY}, w, h);
        EXPECT_EQ(deviceHit(geometry, at, w, h), (DeviceHit{DeviceHit::Kind::key, static_cast<int>(i)})) << i;
    }
    const auto readout = std::find_if(geometry.screens.begin(), geometry.screens.end(), [](const auto& s) {
        return s.kind == DeviceGeometry::Screen::readout;
    });
    ASSERT_NE(readout, geometry.screens.end());
    EXPECT_EQ(deviceHit(geometry, projectOnFace(geometry, {readout->cx, readout->cy}, w, h), w, h),
              (DeviceHit{DeviceHit::Kind::readout, 0}));
    const DeviceRect roller = rollerRect(geometry, w, h);
    EXPECT_GT(roller.width, 0);
    // The ratio holds in view points, so width and height must share one scale although the view
    // is 360 by 400.
    EXPECT_NEAR(roller.height / roller.width, 1.25, 1e-6);
    EXPECT_EQ(deviceHit(geometry, {roller.x + roller.width / 2, roller.y + roller.height / 2}, w, h),
              (DeviceHit{DeviceHit::Kind::roller, 0}));
    EXPECT_FALSE(deviceHit(geometry, {1, 1}, w, h));
    EXPECT_FALSE(deviceHit(geometry, {w / 2, h / 2}, 0, 0));  // an empty view
}

}  // namespace
}  // namespace tessaron
