// The painter's small discs drawn as one quad from the discs baked into the font atlas: each looks as
// ImGui's own anti-aliased circle of the same radius does (a 96-sided polygon drawn beside it in the same
// frame, at the same place within a pixel), at one and two pixels a point, for four vertices; discs too
// large for the atlas and lists without anti-aliased fills keep ImGui's polygons.
#include "kit/disc_sprites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kit/painter.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

struct DiscCase {
    float radius;   // points
    float scale;    // pixels a point
    ImVec2 within;  // where the centre lies within a point
    bool quad;      // drawn as the baked quad
    int worst;      // the largest difference allowed at a pixel, of 255
};

TEST(DiscSprites, LookAsImGuiCirclesForAQuadEach) {
    // ImGui's own dots (of 4 to 16 sides) stray from a true circle by up to about 70 at an edge pixel.
    const DiscCase cases[] = {
        {1.3f, 1, {0.5f, 0.5f}, true, 48},   // a dot slider's dot at rest
        {1.8f, 1, {0, 0}, true, 48},         // on a pixel corner
        {2.6f, 1, {0.3f, 0.7f}, true, 48},   // between baked radii
        {3.5f, 1, {0.25f, 0.1f}, true, 48},  // a ring's disc
        {2.6f, 2, {0.3f, 0.7f}, true, 48},   // two pixels a point: magnified as the polygon is
        {9, 1, {0.4f, 0.4f}, true, 48},      // large, still baked
        // Under a point across, ImGui's fringe folds over itself: the same ink, spread otherwise.
        {0.6f, 1, {0.5f, 0.5f}, true, 96},
        {disc_sprites::kLargestRadius + 2, 1, {0.5f, 0.5f}, false, 255},
    };
    const RGB white{1, 1, 1};
    for (const DiscCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "radius " << c.radius << " scale " << c.scale);
        KitHarness harness({80, 40});
        const ImVec2 ours{20 + c.within.x, 20 + c.within.y}, theirs{60 + c.within.x, 20 + c.within.y};
        int added = -1;
        const gl::Image image = harness.render(
            [&] {
                ImDrawList* list = ImGui::GetWindowDrawList();
                const int before = list->VtxBuffer.Size;
                Painter::window().circle(ours, c.radius, white);
                added = list->VtxBuffer.Size - before;
                list->AddCircleFilled(theirs, c.radius, IM_COL32_WHITE, 96);
            },
            c.scale);
        ASSERT_GT(image.width, 0);
        EXPECT_EQ(added == 4, c.quad) << added << " vertices";
        // Pixel by pixel over the disc's square (the two centres 40 points apart), and the ink in all.
        const int s = static_cast<int>(c.scale);
        const int reach = static_cast<int>(std::ceil((c.radius + 2) * c.scale));
        const int ox = static_cast<int>(20 * c.scale), oy = static_cast<int>(20 * c.scale);
        int worst = 0;
        double inkOurs = 0, inkTheirs = 0;
        for (int y = oy - reach; y <= oy + reach; ++y)
            for (int x = ox - reach; x <= ox + reach; ++x) {
                const int a = testkit::colourAt(image, x, y).r;
                const int b = testkit::colourAt(image, x + 40 * s, y).r;
                worst = std::max(worst, std::abs(a - b));
                inkOurs += a;
                inkTheirs += b;
            }
        EXPECT_LE(worst, c.worst);
        EXPECT_NEAR(inkOurs, inkTheirs, 0.05 * inkTheirs + 255);
        // The middle is solid where the disc is more than a pixel across.
        if (c.radius * c.scale >= 1.5f) {
            const testkit::Rgb8 middle = testkit::colourAt(image, static_cast<int>(ours.x * c.scale),
                                                           static_cast<int>(ours.y * c.scale));
            EXPECT_EQ(middle.r, 255);
        }
    }
}

TEST(DiscSprites, ListsWithoutAntiAliasedFillsKeepPolygons) {
    KitHarness harness({40, 40});
    int added = -1;
    harness.render([&] {
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->Flags &= ~ImDrawListFlags_AntiAliasedFill;
        const int before = list->VtxBuffer.Size;
        Painter::window().circle({20, 20}, 2.6f, RGB{1, 1, 1});
        added = list->VtxBuffer.Size - before;
    });
    EXPECT_GT(added, 4);
}

}  // namespace
}  // namespace tessaron
