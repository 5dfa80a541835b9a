// The studio light map the build drew (tools/controller_maps): its shape, its lights' brightness, where
// its key softbox hangs, and its seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "models3d/controller_kit.h"

namespace tessaron {
namespace {

TEST(StudioResource, IsAWholeSphereWithLightsInRangeAboveTheHorizonAndNoSeam) {
    const auto studio = loadStudioHDR(std::filesystem::path(TESSARON_RESOURCE_DIR) / "studio.hdr");
    ASSERT_TRUE(studio);
    EXPECT_EQ(studio->width, 2 * studio->height);
    EXPECT_GE(studio->height, 512);
    auto at = [&](int column, int row) {
        return &studio->rgba[(static_cast<std::size_t>(row) * static_cast<std::size_t>(studio->width) +
                              static_cast<std::size_t>(column)) *
                             4];
    };
    auto peak = [](const float* p) { return std::max({p[0], p[1], p[2]}); };

    float brightest = 0;
    int brightestRow = 0, lightPixels = 0;
    for (int row = 0; row < studio->height; ++row) {
        for (int column = 0; column < studio->width; ++column) {
            const float p = peak(at(column, row));
            if (p > brightest) brightest = p, brightestRow = row;
            if (p >= 1.8f) ++lightPixels;
        }
    }
    EXPECT_GE(brightest, 1.8f);
    EXPECT_LE(brightest, 9.0f);
    EXPECT_GT(lightPixels, 0);
    // The key softbox, the brightest light, is above the horizon (the map's upper half).
    EXPECT_LT(brightestRow, studio->height / 2);

    // u = 0 and u = 1 are one direction: the first and last columns agree within the file's precision.
    for (int row = 0; row < studio->height; ++row) {
        const float* first = at(0, row);
        const float* last = at(studio->width - 1, row);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(first[c], last[c], 0.02f * std::max(first[c], 0.05f)) << "row " << row;
    }
}

}  // namespace
}  // namespace tessaron
