// The wrapping row and the equal-width row, measured and placed from their children's ideal sizes.
#include "cards/flow_layouts.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tessaron {
namespace {

// Compares each axis to within float rounding. A mismatch is reported at these lines without
// stopping the test, so callers that loop over cases add a trace with the case's name.
void expectPoint(ImVec2 actual, ImVec2 expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
}

TEST(WrapRow, MeasuresAndPlacesLineByLine) {
    // Two children take 50 + 6 + 50 = 106; a third would need 162, so at 110 it wraps to y = 20 +
    // 4 = 24 and the height becomes 24 + 30 = 54.
    const std::vector<ImVec2> three{{50, 20}, {50, 20}, {50, 30}};
    const struct {
        const char* name;
        std::vector<ImVec2> children;
        // No value means no limit on the line; placing then uses 1000, ample for the 162 needed.
        std::optional<float> width;
        // The width is that of the widest line, but capped at the width offered: a 200 wide child
        // in 100 measures 100 though it is placed at 200.
        ImVec2 size;
        std::vector<ImVec2> at;  // placed in bounds from (0, 0) to (width or 1000, 1000)
    } cases[] = {
        {"no children", {}, 110.0f, {0, 0}, {}},
        {"two fit a line of 106, the third wraps", three, 110.0f, {106, 54}, {{0, 0}, {56, 0}, {0, 24}}},
        {"exactly the width still fits", three, 106.0f, {106, 54}, {{0, 0}, {56, 0}, {0, 24}}},
        {"unbounded stays on one line", three, std::nullopt, {162, 30}, {{0, 0}, {56, 0}, {112, 0}}},
        {"a child wider than the width is placed whole", {{200, 18}}, 100.0f, {100, 18}, {{0, 0}}},
        {"a wide child after another takes a line of its own",
         {{30, 10}, {200, 18}, {30, 12}},
         100.0f,
         {100, 48},
         {{0, 0}, {0, 14}, {0, 36}}},
    };
    const WrapRow row{.spacing = 6, .lineSpacing = 4};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectPoint(row.sizeThatFits(c.width, c.children), c.size);
        const auto places = row.place({0, 0}, {c.width.value_or(1000), 1000}, c.children);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same
        // count.
        ASSERT_EQ(places.size(), c.at.size());
        for (std::size_t i = 0; i < places.size(); ++i) {
            expectPoint(places[i].at, c.at[i]);
            expectPoint(places[i].proposed, c.children[i]);  // always its ideal size
        }
    }
}

TEST(WrapRow, PlacesFromTheBoundsOrigin) {
    const WrapRow row{.spacing = 6, .lineSpacing = 4};
    const std::vector<ImVec2> three{{50, 20}, {50, 20}, {50, 30}};
    const auto places = row.place({10, 5}, {120, 100}, three);
    ASSERT_EQ(places.size(), 3u);
    expectPoint(places[0].at, {10, 5});
    expectPoint(places[1].at, {66, 5});
    expectPoint(places[2].at, {10, 29});
}

TEST(EqualWidths, GivesEverySlotTheWidestWidth) {
    // The widest child is 60 and the tallest 22, so three slots ask for 180 by 22.
    const std::vector<ImVec2> children{{40, 20}, {60, 22}, {50, 18}};
    expectPoint(EqualWidths::sizeThatFits(children), {180, 22});
    expectPoint(EqualWidths::sizeThatFits({}), {0, 0});

    const struct {
        const char* name;
        ImVec2 granted;
        // The granted width split evenly among the three: 240 / 3 = 80, so extra room widens the
        // slots and leaves no gap.
        float slot;
    } cases[] = {{"granted what it asked", {180, 22}, 60}, {"granted more", {240, 30}, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto places = EqualWidths::place({5, 7}, c.granted, children.size());
        ASSERT_EQ(places.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            expectPoint(places[i].at, {5 + static_cast<float>(i) * c.slot, 7});
            expectPoint(places[i].proposed, {c.slot, c.granted.y});
        }
    }
    // With no children there is no slot width to work out, and the result is empty whatever was
    // granted.
    EXPECT_TRUE(EqualWidths::place({0, 0}, {100, 10}, 0).empty());
}

}  // namespace
}  // namespace tessaron
