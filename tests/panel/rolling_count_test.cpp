// The rolling count: which stretches of a changed count roll, and that a drawn change rolls the new
// digits up from below and the old ones up and out, settling on the whole text; none under Reduce Motion.
#include "panel/rolling_count.h"

#include <gtest/gtest.h>

#include "cards/view_model.h"
#include "kit/painter.h"

namespace tessaron {
namespace {

using Roll = RollingCount::Roll;

TEST(RollingCount, WhatRolls) {
    const struct {
        const char* from;
        const char* to;
        std::vector<Roll> rolls;
    } cases[] = {
        {"3 of 4 on", "3 of 4 on", {}},
        {"3 of 4 on", "4 of 4 on", {{0, 1, "3"}}},
        {"3 of 4 on", "2 of 5 on", {{0, 1, "3"}, {5, 1, "4"}}},
        // Only the changed digit of a number of the same length.
        {"12 of 19 on", "13 of 19 on", {{1, 1, "2"}}},
        // A number that gains a digit rolls whole.
        {"9 of 12 on", "10 of 12 on", {{0, 2, "9"}}},
        // Other words: the whole text.
        {"3 fx", "2 of 3 fx", {{0, 9, "3 fx"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " → " + c.to);
        EXPECT_EQ(RollingCount::rolls(c.from, c.to), c.rolls);
    }
}

class RollingCountView : public ::testing::Test {
protected:
    testkit::ViewModel rig{{200, 60}};
    std::vector<Painter::Mark> marks;
    const ImVec2 kAt{10, 20};

    void frame(const std::string& text) {
        marks.clear();
        rig.h.kit().setRecording(&marks);
        rig.h.frame([&] {
            RollingCount{.face = Font::ui10_5(), .colour = RGB{1, 1, 1}}.show("count", kAt, text);
        });
        rig.h.kit().setRecording(nullptr);
    }
    const Painter::Mark* text(const std::string& what) const {
        for (const Painter::Mark& m : marks)
            if (m.kind == Painter::Mark::Kind::text && m.text == what) return &m;
        return nullptr;
    }
};

TEST_F(RollingCountView, ChangedDigitsRollUpward) {
    frame("3 of 4 on");
    ASSERT_NE(text("3 of 4 on"), nullptr);
    frame("4 of 4 on");
    const Painter::Mark* in = text("4");
    const Painter::Mark* out = text("3");
    const Painter::Mark* still = text(" of 4 on");
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->min.y, kAt.y);
    // The new digit comes from below, the old one leaves upward, each part faded.
    EXPECT_GT(in->min.y, kAt.y);
    EXPECT_LT(out->min.y, kAt.y);
    EXPECT_LT(in->opacity, 1);
    EXPECT_GT(out->opacity, 0);
    EXPECT_EQ(in->min.x, kAt.x);
    // On the 0.22 s spring it settles on the whole text.
    for (int i = 0; i < 40; ++i) frame("4 of 4 on");
    const Painter::Mark* settled = text("4 of 4 on");
    ASSERT_NE(settled, nullptr);
    EXPECT_EQ(settled->min.y, kAt.y);
}

TEST_F(RollingCountView, ReduceMotionReplacesAtOnce) {
    rig.h.reduceMotion = true;
    frame("3 of 4 on");
    frame("4 of 4 on");
    EXPECT_NE(text("4 of 4 on"), nullptr);
    EXPECT_EQ(text("3"), nullptr);
}

}  // namespace
}  // namespace tessaron
