// The device's printed pictures on Cairo: the stand-in stage picture's bars, the key tops' dots, the
// back's small print and the stage still's black frame; and the live stage's texture size.
#include <gtest/gtest.h>

#include "devices/render/device_printed_pictures.h"
#include "devices/render/device_renderer.h"
#include "devices/render/device_stage_picture.h"

namespace tessaron {
namespace {

int alphaAt(const DevicePicture& picture, int x, int y) {
    return picture.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                         static_cast<std::size_t>(x)) *
                            4 +
                        3];
}

TEST(DeviceStagePicture, BarsFiveApartInThePaletteAndNoneOnAThinPicture) {
    const DeviceStagePicture picture{Theme::paper().palette, 0};
    EXPECT_TRUE(picture.bars(100, 2).empty());
    EXPECT_TRUE((DeviceStagePicture{{}, 0}).bars(100, 100).empty());
    const auto bars = picture.bars(20, 10);
    ASSERT_EQ(bars.size(), 8u);  // columns 2.5 … 17.5, rows 2.5 and 7.5
    EXPECT_DOUBLE_EQ(bars[1].x - bars[0].x, 5);
    EXPECT_DOUBLE_EQ(bars[0].width, 2.6);
    for (const auto& bar : bars) {
        EXPECT_NE(std::find(picture.palette.begin(), picture.palette.end(), bar.colour),
                  picture.palette.end());
        EXPECT_GE(bar.opacity, 0.18);
        EXPECT_LE(bar.opacity, 1.0);
    }
}

TEST(DevicePrintedPictures, KeysBackAndStill) {
    PrintedDevicePictures pictures;
    KeyPrint print;
    print.glyph = {KeyGlyph::Kind::full};
    print.colour = {1, 0, 0};
    const std::optional<DevicePicture> key = pictures.keyTop(print);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->width, 84);
    // Every lit dot of the glyph is drawn at its place on the 1.5-point grid inside the 18-point frame.
    const GlyphPicture dots = print.glyph.picture(false);
    for (int row = 0; row < 12; ++row)
        for (int column = 0; column < 12; ++column) {
            const bool lit = dots[static_cast<std::size_t>(row)] & (1u << (11 - column));
            const int x = static_cast<int>((5 + (column + 0.5) * 1.5) * 3);
            const int y = static_cast<int>((5 + (row + 0.5) * 1.5) * 3);
            EXPECT_EQ(alphaAt(*key, x, y) > 128, lit) << row << ", " << column;
        }
    EXPECT_EQ(alphaAt(*key, 2, 2), 0);

    for (const auto& [height, smallPrint] : {std::pair{300.0, false}, std::pair{301.0, true}}) {
        const std::optional<DevicePicture> back = pictures.backPrint(360, height);
        ASSERT_TRUE(back);
        int inked = 0;
        const int bottom = static_cast<int>(height * 3) - 1;
        for (int y = bottom - 100; y <= bottom; ++y)
            for (int x = 0; x < back->width; ++x) inked += alphaAt(*back, x, y) > 0;
        EXPECT_EQ(inked > 0, smallPrint) << height;
    }

    const std::optional<DevicePicture> still = pictures.stageStill(Theme::graphite(), 100, 60);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->width, 300);
    EXPECT_EQ(alphaAt(*still, 0, 0), 0);                                    // the rounded corner
    const std::size_t edge = (static_cast<std::size_t>(90) * 300 + 4) * 4;  // inside the 4-point black rim
    EXPECT_EQ(still->rgba[edge], 0);
    EXPECT_EQ(still->rgba[edge + 3], 255);
}

TEST(DeviceLiveStage, TextureIsTheScreenLessFourPointsAtTheScale) {
    EXPECT_EQ(DeviceRenderer::liveSize(20, 10, 2), (std::pair{64, 24}));
    EXPECT_EQ(DeviceRenderer::liveSize(4, 3, 2), (std::pair{1, 1}));
    EXPECT_EQ(DeviceRenderer::liveSize(166, 95, 1), (std::pair{324, 182}));
}

}  // namespace
}  // namespace tessaron
