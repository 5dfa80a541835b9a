// The card tab bar: clicks on the chosen and another segment (taps and reports), the key sliding to the
// new choice on the tap spring, a pressed label's fade, the key's frame in a bar too low for it, and the
// tabs' raw names.
#include "cards/card_tab_bar.h"

#include <gtest/gtest.h>

#include <vector>

#include "kit/painter.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;
using Pattern = Haptics::Pattern;
using testkit::KitHarness;

// Draws the tab bar from `selection` and collects what it reports in `picked`. A reported choice
// does not change `selection`, so a test that wants the key to move must set the field itself.
// `marks` holds the last frame only, and the references and pointers the helpers return point into
// it, so they are good until the next frame.
struct TabRig {
    KitHarness h{{400, 120}};
    CardTab selection = CardTab::shape;
    std::vector<CardTab> picked;
    std::vector<Mark> marks;

    void draw() {
        ImGui::SetCursorScreenPos({20, 20});
        CardTabBar{.selection = selection,
                   .title = [](CardTab tab) { return std::string(enumName(tab)); },
                   .onSelect = [this](CardTab tab) { picked.push_back(tab); }}
            .show("tabs");
    }
    // Clearing first keeps one frame's marks from mixing with the next, so a search finds the bar
    // as it stands now.
    void frame() {
        marks.clear();
        h.kit().setRecording(&marks);
        h.frame([this] { draw(); });
        h.kit().setRecording(nullptr);
    }
    // Sixty frames stand for "at rest": the exact and near checks that follow count on the spring
    // and the fades having finished.
    void settle() {
        for (int i = 0; i < 60; ++i) frame();
    }
    // The first rectangle in paint order with exactly this colour. A miss is reported without
    // stopping, since a gtest fatal assertion cannot be used in a function that returns a value;
    // the static empty mark gives the caller something valid to read.
    const Mark& rectIn(const RGB& colour) const {
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::rect && m.colour == colour) return m;
        static const Mark none;
        ADD_FAILURE() << "no such rect";
        return none;
    }
    const Mark& well() const { return rectIn(Theme::dusk().keyEdge()); }
    const Mark& key() const { return rectIn(Theme::dusk().keyColour()); }
    // The segments share the well less 2 points at each side. In a well 94 wide each is (94 - 4) /
    // 3 = 30, so index 1 is centred 2 + 1.5 * 30 = 47 from the left, the middle.
    ImVec2 segmentCentre(int index) const {
        const Mark& w = well();
        const float segment = (w.max.x - w.min.x - 4) / 3;
        return {w.min.x + 2 + (static_cast<float>(index) + 0.5f) * segment, (w.min.y + w.max.y) / 2};
    }
    const Mark* title(const char* text) const {
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text == text) return &m;
        return nullptr;
    }
    void click(int index) {
        // Found before the first frame below clears the marks, so the bar must have been drawn
        // once already.
        const ImVec2 at = segmentCentre(index);
        h.pointer(at);
        frame();
        h.pointer(at, true);
        frame();
        h.pointer(at, false);
        frame();
    }
};

TEST(CardTabBar, ClickingTheChosenSegmentDoesNothing) {
    TabRig rig;
    rig.settle();
    rig.click(0);
    EXPECT_TRUE(rig.picked.empty());
    EXPECT_TRUE(rig.h.haptics.performed.empty());
}

TEST(CardTabBar, AnotherSegmentTapsReportsAndTheKeySlidesThere) {
    TabRig rig;
    rig.settle();
    // A copy, not a reference, because the frames that follow clear the vector it comes from.
    const Mark well = rig.well();
    const float width = well.max.x - well.min.x;
    EXPECT_FLOAT_EQ(rig.key().min.x, well.min.x + 2);
    EXPECT_FLOAT_EQ(rig.key().min.y, well.min.y + 2);
    EXPECT_FLOAT_EQ(rig.key().max.y, well.max.y - 2);
    EXPECT_FLOAT_EQ(rig.key().max.x - rig.key().min.x, (width - 4) / 3);

    rig.click(2);
    EXPECT_EQ(rig.picked, std::vector<CardTab>{CardTab::music});
    EXPECT_EQ(rig.h.haptics.performed, std::vector<Pattern>{Pattern::alignment});

    // The card hands the new choice back; the key slides across on the tap spring.
    rig.selection = CardTab::music;
    const float target = well.min.x + 2 + 2 * (width - 4) / 3;
    rig.frame();
    EXPECT_GT(rig.key().min.x, well.min.x + 2);
    // One frame in, the key has left its old place but is still more than a point short, so it
    // slides and does not jump.
    EXPECT_LT(rig.key().min.x, target - 1);
    rig.settle();
    EXPECT_NEAR(rig.key().min.x, target, 0.01);
    // Setting the selection from outside is not reported as a pick.
    EXPECT_EQ(rig.picked.size(), 1u);

    // The chosen title is in ink, the others dimmed.
    const Theme& theme = Theme::dusk();
    ASSERT_NE(rig.title("Music"), nullptr);
    ASSERT_NE(rig.title("Shape"), nullptr);
    EXPECT_EQ(rig.title("Music")->colour, theme.ink);
    EXPECT_EQ(rig.title("Shape")->colour, theme.ink.movedTowards(theme.bg, 0.38));
}

TEST(CardTabBar, APressFadesTheLabel) {
    TabRig rig;
    rig.settle();
    const ImVec2 at = rig.segmentCentre(1);
    rig.h.pointer(at);
    rig.frame();
    rig.h.pointer(at, true);
    // The button stays down for all sixty frames, so the fade is read at its resting value.
    rig.settle();
    ASSERT_NE(rig.title("Layer"), nullptr);
    EXPECT_NEAR(rig.title("Layer")->opacity, 0.6, 1e-3);
    EXPECT_NEAR(rig.title("Music")->opacity, 1, 1e-9);
    // Let go outside: no choice, and the label comes back.
    rig.h.pointer({390, 110}, true);
    // A frame with the button still down outside, so that the release does not fall on the
    // segment.
    rig.frame();
    rig.h.pointer({390, 110}, false);
    rig.settle();
    EXPECT_NEAR(rig.title("Layer")->opacity, 1, 1e-3);
    EXPECT_TRUE(rig.picked.empty());
}

TEST(CardTabBar, TheKeysFrame) {
    const struct {
        const char* name;
        ImVec2 size;
        double index;
        ImVec2 min, max;
    } cases[] = {
        {"first", {94, 30}, 0, {12, 7}, {42, 33}},
        {"last", {94, 30}, 2, {72, 7}, {102, 33}},
        {"half way", {94, 30}, 0.5, {27, 7}, {57, 33}},
        {"a bar 3 points high", {94, 3}, 1, {42, 7}, {72, 7}},
    };
    // The bar starts at (10, 5), and 94 points give segments of 30. Index 0.5 starts at 10 + 2 +
    // 15 = 27 and ends at 57. In the bar 3 points high the top is 5 + 2 = 7, while 5 + 3 - 2 = 6
    // would put the bottom above it; the expected 7 makes the height zero, not negative.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImVec2 min = CardTabBar::keyMin({10, 5}, c.size, c.index);
        const ImVec2 max = CardTabBar::keyMax({10, 5}, c.size, c.index);
        EXPECT_FLOAT_EQ(min.x, c.min.x);
        EXPECT_FLOAT_EQ(min.y, c.min.y);
        EXPECT_FLOAT_EQ(max.x, c.max.x);
        EXPECT_FLOAT_EQ(max.y, c.max.y);
    }
}

// Lookup is by exact case, and an unknown or empty name gives no tab instead of a default one.
TEST(CardTab, RawNamesAreCapitalised) {
    EXPECT_EQ(enumFromName<CardTab>("Shape"), CardTab::shape);
    EXPECT_EQ(enumFromName<CardTab>("Music"), CardTab::music);
    EXPECT_EQ(enumFromName<CardTab>("shape"), std::nullopt);
    EXPECT_EQ(enumFromName<CardTab>(""), std::nullopt);
    EXPECT_EQ(enumName(CardTab::layer), "Layer");
}

}  // namespace
}  // namespace tessaron
