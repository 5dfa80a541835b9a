// The device's plan: the worked values of the 16:9 shape, the stage heights, and what holds for every
// layout and shape.
#include "devices/render/device_geometry.h"

#include <gtest/gtest.h>

#include "app/app_choices.h"

namespace tessaron {
namespace {

using Screen = DeviceGeometry::Screen;
using Place = DeviceGeometry::ScreenPlace;

// Both lists are kept by hand, so a value added to either enum is not swept by the last test until
// it is added here as well.
constexpr MiniLayout kLayouts[] = {MiniLayout::portrait, MiniLayout::landscape, MiniLayout::stage,
                                   MiniLayout::player};
constexpr StageShape kShapes[] = {StageShape::window, StageShape::wide, StageShape::classic,
                                  StageShape::square, StageShape::post, StageShape::tall};

TEST(DeviceGeometry, WideShapeGivesTheWorkedPlans) {
    struct Case {
        MiniLayout layout;
        DeviceGeometry::Size size;
        std::vector<Place> screens;
        // Key centres from left to right, 38 apart inside a group. The wide step between the third
        // and fourth key, -72 to 110 in portrait, is the gap that holds the grille.
        std::vector<float> keyXs;
        // Empty where the layout has no keys, so that a missing row cannot pass for a row at
        // height 0.
        std::optional<float> keyY;
        // The first two numbers are its place. With keys, x is halfway across their gap, (-72 +
        // 110) / 2 = 19 in portrait and (111 + 269) / 2 = 190 in landscape, and y is the key
        // row's.
        std::array<float, 4> grille;
        // The wheel sits on the right edge, so x is half the width: 180 of 360, 339 of 678. Its y
        // is the readout's, or the stage screen's where there is no readout.
        std::array<float, 4> wheel;
        // Twice the readout's half extents, 2 × 166 by 2 × 62 in portrait. The stage layout gives
        // the same size though it places no readout screen.
        DeviceGeometry::Size readoutSize;
    };
    const Case cases[] = {
        {MiniLayout::portrait,
         {360, 392},
         {{Screen::stage, 0, 87, 166, 95}, {Screen::readout, 0, -80, 166, 62}},
         {-148, -110, -72, 110, 148},
         -168.0f,
         {19, -168, 64.2f, 7.2f},
         {180, -80, 11.5f, 12},
         {332, 124}},
        {MiniLayout::landscape,
         {678, 218},
         {{Screen::stage, -159, 0, 166, 95}, {Screen::readout, 171, 19, 154, 76}},
         {35, 73, 111, 269, 307},
         -83.0f,
         {190, -83, 52.2f, 7.2f},
         {339, 19, 11.5f, 12},
         {308, 152}},
        {MiniLayout::stage,
         {360, 234},
         {{Screen::stage, 0, 8, 166, 95}},
         {},
         std::nullopt,
         {0, -102, 67.2f, 7.2f},
         {180, 8, 11.5f, 12},
         {332, 124}},
        {MiniLayout::player,
         {360, 192},
         {{Screen::readout, 0, 20, 166, 62}},
         {-148, -110, -72, 110, 148},
         -68.0f,
         {19, -68, 64.2f, 7.2f},
         {180, 20, 11.5f, 12},
         {332, 124}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        const DeviceGeometry g(c.layout, StageShape::wide);
        EXPECT_EQ(g.size, c.size);
        EXPECT_EQ(g.screens, c.screens);
        EXPECT_EQ(g.keyXs, c.keyXs);
        EXPECT_EQ(g.keyY, c.keyY);
        // The grille may drift by 1e-4, while the wheel must agree to within four units in the
        // last place.
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(g.grille[static_cast<std::size_t>(i)], c.grille[static_cast<std::size_t>(i)], 1e-4);
            EXPECT_FLOAT_EQ(g.wheel[static_cast<std::size_t>(i)], c.wheel[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(g.readoutSize, c.readoutSize);
        EXPECT_EQ(g.readoutFills, c.layout == MiniLayout::landscape);
    }
}

TEST(DeviceGeometry, StageHeightFollowsTheShape) {
    // The heights fit a picture 324 wide with 8 added for its rim: 324 × 3/4 + 8 = 251, 324 × 16/9
    // + 8 = 584. The window shape shares the wide one's 190.
    const std::pair<StageShape, int> heights[] = {{StageShape::window, 190},  {StageShape::wide, 190},
                                                  {StageShape::classic, 251}, {StageShape::square, 332},
                                                  {StageShape::post, 413},    {StageShape::tall, 584}};
    for (const auto& [shape, s] : heights) {
        EXPECT_EQ(deviceStageHeight(shape), s);
        const DeviceGeometry portrait(MiniLayout::portrait, shape);
        EXPECT_FLOAT_EQ(portrait.screens[0].hy * 2, static_cast<float>(s));
        // The stage screen's top stays 14 below the face's top: its centre at 87 from the middle.
        EXPECT_FLOAT_EQ(portrait.screens[0].cy, 87.0f);
        // Down from the stage's centre by its half height, a gap of 10 and the readout's own half
        // height of 62. For 190 that is 87 - 95 - 10 - 62 = -80, the value in the worked plan.
        EXPECT_FLOAT_EQ(portrait.screens[1].cy, 87.0f - static_cast<float>(s) / 2 - 10 - 62);
        const DeviceGeometry landscape(MiniLayout::landscape, shape);
        // In landscape the readout grows with the stage beside it, staying 38 shorter: 190 gives
        // 152.
        EXPECT_EQ(landscape.readoutSize.height, s - 38);
        EXPECT_FLOAT_EQ(landscape.screens[1].hy * 2, static_cast<float>(s - 38));
        // The tops line up, so the 38 is all missing at the bottom, where the keys are. For 190
        // both tops are at 95: 0 + 95 and 19 + 76.
        EXPECT_FLOAT_EQ(landscape.screens[1].cy + landscape.screens[1].hy,
                        landscape.screens[0].cy + landscape.screens[0].hy);
    }
}

TEST(DeviceGeometry, HoldsForEveryLayoutAndShape) {
    // The player has no stage screen, so its whole plan must stay equal to this one whichever
    // shape is asked for.
    const DeviceGeometry player(MiniLayout::player, StageShape::wide);
    for (MiniLayout layout : kLayouts) {
        for (StageShape shape : kShapes) {
            // One number names the failing pair: the layout's value times ten plus the shape's.
            SCOPED_TRACE(static_cast<int>(layout) * 10 + static_cast<int>(shape));
            const DeviceGeometry g(layout, shape);
            // The free function and the plan must agree on the size, or a caller that uses one
            // would not fit the other.
            const auto [w, h] = contentSize(layout, shape);
            EXPECT_EQ(g.size, (DeviceGeometry::Size{w, h}));
            EXPECT_FALSE(g.grilleOnBack);
            if (layout == MiniLayout::player) {
                EXPECT_EQ(g, player);
            }
            if (layout == MiniLayout::stage) {
                EXPECT_TRUE(g.keyXs.empty());
                EXPECT_FALSE(g.keyY);
                EXPECT_EQ(g.readoutSize, (DeviceGeometry::Size{332, 124}));
                EXPECT_EQ(g.wheel[1], g.screens[0].cy);
            }
            if (layout == MiniLayout::portrait || layout == MiniLayout::player) {
                EXPECT_FLOAT_EQ(g.grille[0], 19.0f);
            }
        }
    }
}

}  // namespace
}  // namespace tessaron
