// The dot matrix meter: partial dots, clamped levels, and each column's peak holding and falling on a
// fake clock, read from the Painter's record.
#include "kit/dot_matrix_meter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kit/painter.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

// Meters of 8 rows, 10-point dots on a 12-point pitch, drawn by the harness with the owner's clock.
struct MatrixRig {
    KitHarness h{{60, 100}};
    DotMatrixMeter meter{.rows = 8, .dot = 10, .pitch = 12};
    std::vector<Painter::Mark> marks;

    MatrixRig() { h.kit().setRecording(&marks); }
    void frame(std::vector<double> levels, double seconds = KitHarness::kFrame) {
        marks.clear();
        meter.levels = std::move(levels);
        h.frame(
            [&] {
                meter.now = h.now();
                meter.show("matrix");
            },
            seconds);
    }
    // Column c's dot in row j (0 at the bottom).
    const Painter::Mark& at(int c, int j) const {
        return marks.at(static_cast<std::size_t>(c * meter.rows + j));
    }
    double diameter(int c, int j) const { return at(c, j).max.x - at(c, j).min.x; }
    // Whether row j of column c is drawn full and in ink.
    bool full(int c, int j) const {
        return std::fabs(diameter(c, j) - 10) < 1e-4 && at(c, j).colour == Theme::dusk().ink;
    }
    // The full rows of column c above `level` rows: the peak's, or −1.
    int peakRow(int c, int level) const {
        for (int j = level; j < meter.rows; ++j)
            if (full(c, j)) return j;
        return -1;
    }
};

TEST(DotMatrixMeter, LevelsAsDots) {
    const Theme& theme = Theme::dusk();
    MatrixRig rig;
    rig.frame({0.5, 0.55, 1.7, -0.2});
    ASSERT_EQ(rig.marks.size(), 32u);
    for (int j = 0; j < 8; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(rig.full(0, j), j < 4);
        if (j >= 4) {
            EXPECT_NEAR(rig.diameter(0, j), 3.6, 1e-4);
            EXPECT_EQ(rig.at(0, j).colour, theme.orbEmpty);
        }
        EXPECT_TRUE(rig.full(2, j));
        EXPECT_NEAR(rig.diameter(3, j), 3.6, 1e-4);
    }
    EXPECT_NEAR(rig.diameter(1, 4), 6.16, 1e-4);
    const RGB partial = rig.at(1, 4).colour, expected = theme.orbEmpty.movedTowards(theme.ink, 0.4);
    EXPECT_NEAR(partial.r, expected.r, 1e-9);
    EXPECT_NEAR(partial.g, expected.g, 1e-9);
    EXPECT_NEAR(partial.b, expected.b, 1e-9);
    // Centres: 6 points in from the left and the bottom, 12 apart.
    EXPECT_FLOAT_EQ(rig.at(1, 0).centre().x, 18);
    EXPECT_FLOAT_EQ(rig.at(1, 0).centre().y, 96 - 6);
    EXPECT_FLOAT_EQ(rig.at(1, 1).centre().y, 96 - 18);

    MatrixRig none;
    none.meter.rows = 0;
    none.frame({0.5, 1});
    EXPECT_TRUE(none.marks.empty());
    none.meter.rows = -3;
    none.frame({0.7, 1});
    EXPECT_TRUE(none.marks.empty());
}

TEST(DotMatrixMeter, PeaksHoldFallAndRestart) {
    MatrixRig rig;
    rig.frame({0, 0});
    rig.frame({0.75, 0});  // T
    rig.frame({0, 0});
    EXPECT_EQ(rig.peakRow(0, 0), 5);
    EXPECT_EQ(rig.peakRow(1, 0), -1);
    rig.frame({0, 0}, 0.38);  // T + 0.397
    EXPECT_EQ(rig.peakRow(0, 0), 5);
    rig.frame({0, 0}, 0.1);  // T + 0.497: one row down, 0.625
    EXPECT_EQ(rig.peakRow(0, 0), 4);
    rig.frame({0, 0}, 0.4);  // T + 0.897: six rows down, gone
    EXPECT_EQ(rig.peakRow(0, 0), -1);

    // A new level at or above the falling peak sets it again and restarts its hold.
    MatrixRig back;
    back.frame({0.75});
    back.frame({0}, 0.5);  // fallen to 0.625
    EXPECT_EQ(back.peakRow(0, 0), 4);
    back.frame({0.5});  // below: the peak falls on
    EXPECT_EQ(back.peakRow(0, 4), 4);
    back.frame({0.625});  // level with the shown peak: taken
    back.frame({0}, 0.38);
    EXPECT_EQ(back.peakRow(0, 0), 4);
    back.frame({0.25, 0.25}, 0.01);  // a second column: every peak starts afresh
    back.frame({0, 0});
    EXPECT_EQ(back.peakRow(0, 0), 1);
    EXPECT_EQ(back.peakRow(1, 0), 1);

    MatrixRig fourToFive;
    fourToFive.frame({0.9, 0.9, 0.9, 0.9});
    fourToFive.frame({0.1, 0.1, 0.1, 0.1, 0.1});
    for (int c = 0; c < 5; ++c) EXPECT_EQ(fourToFive.peakRow(c, 1), -1) << c;
}

}  // namespace
}  // namespace tessaron
