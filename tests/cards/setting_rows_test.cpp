// Setting rows: the card's hold and who hears of it, rows dimmed by another row's hold (only within their
// card), labels lit by their own, and the staggered arrival of a newly opened card's rows against the
// harness's clock.
#include "cards/setting_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "kit/painter.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;
using testkit::KitHarness;

bool nearColour(const RGB& a, const RGB& b, double tolerance = 1e-3) {
    return std::fabs(a.r - b.r) < tolerance && std::fabs(a.g - b.g) < tolerance &&
           std::fabs(a.b - b.b) < tolerance;
}

TEST(RowFocus, TellsOnlyOfRealChanges) {
    RowFocus focus;
    int told = 0;
    focus.held.observe([&] { ++told; });
    const struct {
        const char* name;
        const char* title;
        bool on;
        std::optional<std::string> held;
        int told;
    } steps[] = {
        {"holding a title", "Speed", true, "Speed", 1},
        {"holding it again", "Speed", true, "Speed", 1},
        {"letting go of another title", "Size", false, "Speed", 1},
        {"holding another title", "Size", true, "Size", 2},
        {"letting go of the first", "Speed", false, "Size", 2},
        {"letting go of the held one", "Size", false, std::nullopt, 3},
        {"letting go with nothing held", "Size", false, std::nullopt, 3},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        RowFocus::hold(focus, s.title, s.on);
        EXPECT_EQ(focus.held(), s.held);
        EXPECT_EQ(told, s.told);
    }
}

TEST(RowFocus, IsOnlySeenInsideItsCard) {
    RowFocus outer, inner;
    EXPECT_EQ(RowFocus::current(), nullptr);
    {
        RowFocusScope a(outer);
        EXPECT_EQ(RowFocus::current(), &outer);
        {
            RowFocusScope b(inner);
            EXPECT_EQ(RowFocus::current(), &inner);
        }
        EXPECT_EQ(RowFocus::current(), &outer);
    }
    EXPECT_EQ(RowFocus::current(), nullptr);
}

// Two cards and a row outside both; each row paints a rect of its own colour, so the record tells the
// opacity each was drawn at. The first card has a label for "Speed" and one for "Size".
struct Cards {
    KitHarness h;
    RowFocus first, second;
    std::map<std::string, double> drawn;  // by row id: the opacity its rect was recorded at

    static RGB colourOf(int n) { return RGB{n / 10.0, 0, 0}; }

    void row(const char* id, const std::string& title, int n) {
        CardRow row(id, title);
        Painter::window().rect({0, 0}, {4, 4}, colourOf(n));
    }
    void draw() {
        {
            RowFocusScope scope(first);
            row("speed", "Speed", 1);
            row("size", "Size", 2);
            row("speed again", "Speed", 3);
            ImGui::SetCursorScreenPos({10, 40});
            RowLabel{.title = "Speed"}.show("speed label");
            ImGui::SetCursorScreenPos({10, 70});
            RowLabel{.title = "Size"}.show("size label");
        }
        {
            RowFocusScope scope(second);
            row("other card's size", "Size", 4);
        }
        row("outside", "Size", 5);
    }
    std::vector<Mark> settle() {
        for (int i = 0; i < 60; ++i) h.frame([this] { draw(); });
        std::vector<Mark> marks;
        h.kit().setRecording(&marks);
        h.frame([this] { draw(); });
        h.kit().setRecording(nullptr);
        return marks;
    }
    double opacityOf(const std::vector<Mark>& marks, int n) {
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::rect && m.colour == colourOf(n)) return m.opacity;
        ADD_FAILURE() << "row " << n << " drew nothing";
        return -1;
    }
    // The label's title and its icon's dots, found by where they lie.
    const Mark* titleAt(const std::vector<Mark>& marks, float y) {
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.min.y >= y - 1 && m.max.y <= y + 20) return &m;
        return nullptr;
    }
    std::vector<Mark> iconAt(const std::vector<Mark>& marks, float y) {
        std::vector<Mark> dots;
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::circle && m.min.y >= y - 1 && m.max.y <= y + 20 && m.max.x <= 27)
                dots.push_back(m);
        return dots;
    }
};

TEST(CardRow, AHeldRowDimsTheOtherRowsOfItsCardOnly) {
    Cards cards;
    const Theme& theme = Theme::dusk();
    const RGB dim = theme.ink.movedTowards(theme.bg, 0.38);
    const RGB faint = theme.ink.movedTowards(theme.bg, 0.66);

    std::vector<Mark> marks = cards.settle();
    for (int n = 1; n <= 5; ++n) EXPECT_DOUBLE_EQ(cards.opacityOf(marks, n), 1) << "row " << n;
    ASSERT_NE(cards.titleAt(marks, 40), nullptr);
    EXPECT_TRUE(nearColour(cards.titleAt(marks, 40)->colour, dim));
    for (const Mark& dot : cards.iconAt(marks, 40)) EXPECT_TRUE(nearColour(dot.colour, faint));

    RowFocus::hold(cards.first, "Speed", true);
    marks = cards.settle();
    EXPECT_NEAR(cards.opacityOf(marks, 1), 1, 1e-3);     // the held row
    EXPECT_NEAR(cards.opacityOf(marks, 2), 0.38, 1e-3);  // another of its card
    EXPECT_NEAR(cards.opacityOf(marks, 3), 1, 1e-3);     // titled alike: lit too
    EXPECT_DOUBLE_EQ(cards.opacityOf(marks, 4), 1);      // another card's row
    EXPECT_DOUBLE_EQ(cards.opacityOf(marks, 5), 1);      // outside every card
    // The held row's label is lit, icon and title in ink; the other's title is dimmed by its row alone.
    ASSERT_NE(cards.titleAt(marks, 40), nullptr);
    EXPECT_TRUE(nearColour(cards.titleAt(marks, 40)->colour, theme.ink));
    const std::vector<Mark> icon = cards.iconAt(marks, 40);
    EXPECT_FALSE(icon.empty());
    for (const Mark& dot : icon) EXPECT_TRUE(nearColour(dot.colour, theme.ink));
    ASSERT_NE(cards.titleAt(marks, 70), nullptr);
    EXPECT_TRUE(nearColour(cards.titleAt(marks, 70)->colour, dim));

    // The dimming moves on the tap spring: a frame after letting go it is still on its way.
    RowFocus::hold(cards.first, "Speed", false);
    marks.clear();
    cards.h.kit().setRecording(&marks);
    cards.h.frame([&] { cards.draw(); });
    cards.h.kit().setRecording(nullptr);
    EXPECT_GT(cards.opacityOf(marks, 2), 0.38);
    EXPECT_LT(cards.opacityOf(marks, 2), 1);
    marks = cards.settle();
    EXPECT_NEAR(cards.opacityOf(marks, 2), 1, 1e-3);
}

// One row of a newly opened card, at `index`, whose opacity is noted on every frame.
struct Arrival {
    KitHarness h;
    RowFocus focus;
    std::optional<int> index = 10;
    bool shown = true;
    double opacity = -1;

    void frame() {
        h.frame([this] {
            if (!shown) return;
            RowFocusScope scope(focus);
            CardRow row("row", "Speed", index);
            opacity = row.opacity();
        });
    }
};

TEST(CardRow, ANewlyOpenedCardsRowsArriveOneAfterAnother) {
    Arrival row;
    row.frame();  // the card opens: row 10 waits 0.4 s
    EXPECT_EQ(row.opacity, 0);
    for (int i = 1; i < 24; ++i) {
        row.frame();
        ASSERT_EQ(row.opacity, 0) << "frame " << i;
    }
    row.frame();  // 0.4 s: it starts fading in on the ui spring
    EXPECT_GT(row.opacity, 0);
    EXPECT_LT(row.opacity, 0.5);
    for (int i = 0; i < 3; ++i) row.frame();
    EXPECT_LT(row.opacity, 0.95);
    for (int i = 0; i < 60; ++i) row.frame();
    EXPECT_NEAR(row.opacity, 1, 1e-3);

    // A row that stays on screen stays arrived; one drawn anew waits again.
    row.shown = false;
    row.frame();
    row.shown = true;
    row.frame();
    EXPECT_EQ(row.opacity, 0);
}

TEST(CardRow, ShowsAtOnceWithReduceMotionOrWithoutAnIndex) {
    const struct {
        const char* name;
        bool reduceMotion;
        std::optional<int> index;
        std::optional<std::string> held;
        double opacity;
    } cases[] = {
        {"Reduce Motion", true, 10, std::nullopt, 1},
        {"Reduce Motion, another row held", true, 10, "Size", 0.38},
        {"no index", false, std::nullopt, std::nullopt, 1},
        {"no index, another row held", false, std::nullopt, "Size", 0.38},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Arrival row;
        row.h.reduceMotion = c.reduceMotion;
        row.index = c.index;
        if (c.held) RowFocus::hold(row.focus, *c.held, true);
        row.frame();
        EXPECT_NEAR(row.opacity, c.opacity, 1e-9);
    }
}

TEST(CardRow, AHoldDoesNotShowARowThatHasNotArrived) {
    for (const char* held : {"Speed", "Size"}) {
        SCOPED_TRACE(held);
        Arrival row;
        row.index = 3;  // arrives at 0.12 s
        RowFocus::hold(row.focus, held, true);
        row.frame();
        for (int i = 1; i < 7; ++i) {
            row.frame();
            ASSERT_EQ(row.opacity, 0) << "frame " << i;
        }
        for (int i = 0; i < 60; ++i) row.frame();
        EXPECT_NEAR(row.opacity, std::string(held) == "Speed" ? 1 : 0.38, 1e-3);
    }
}

}  // namespace
}  // namespace tessaron
