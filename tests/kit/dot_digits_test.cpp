// Dot-matrix text: the field, its alignment, the grid and the lit limit, read from the marks drawn and
// from the pixels rendered; and numbers that count through their changes.
#include "kit/dot_digits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "kit/painter.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

// One drawing's marks sorted by size, because the record itself doesn't say whether a mark is a
// lit dot or a grid dot.
struct Drawn {
    std::vector<Painter::Mark> lit;   // full-size dots
    std::vector<Painter::Mark> grid;  // small dots
};

// Needs no window: the painter is built on null and its marks go to a vector. Drawing at the
// origin lets a mark's centre divided by the pitch give its column.
Drawn drawn(const DotDigits& digits, const Theme& theme = Theme::dusk()) {
    std::vector<Painter::Mark> marks;
    Painter painter(nullptr);
    painter.record(&marks);
    digits.draw(painter, {0, 0}, theme);
    Drawn out;
    // The width comes from subtracting two floats, so a full dot may measure slightly under its
    // size; the 1e-4 keeps it among the lit ones.
    for (const Painter::Mark& m : marks)
        (m.max.x - m.min.x >= digits.dot - 1e-4 ? out.lit : out.grid).push_back(m);
    return out;
}

// Field columns holding at least one lit dot.
std::set<int> litColumns(const Drawn& d, float pitch) {
    std::set<int> columns;
    for (const auto& m : d.lit) columns.insert(static_cast<int>(m.centre().x / pitch));
    return columns;
}

TEST(DotDigits, FieldAndGrid) {
    DotDigits empty{.text = "", .pitch = 6, .dot = 4};
    // With no text and no minimum of columns the field has no width.
    EXPECT_EQ(empty.size().x, 0);
    empty.columns = 3;
    empty.grid = true;
    const Drawn grid = drawn(empty);
    EXPECT_EQ(grid.lit.size(), 0u);
    // Three columns of seven rows make 21 cells, and with no text none of them is lit.
    ASSERT_EQ(grid.grid.size(), 21u);
    EXPECT_EQ(grid.grid[0].colour, Theme::dusk().orbEmpty);
    EXPECT_FLOAT_EQ(grid.grid[0].max.x - grid.grid[0].min.x, 4 * 0.45f);
    EXPECT_EQ(empty.size().x, 18);
    EXPECT_EQ(empty.size().y, 42);

    // A lit cell shows only its large dot: lit + grid dots fill the field once.
    const DotDigits clock{
        .text = "12:34", .pitch = 6, .dot = 4, .colour = RGB::bytes(255, 0, 0), .grid = true};
    // Four digits of five columns, a colon of one and four gaps make 25 columns, so 175 cells: 54
    // lit and 121 grid dots.
    const Drawn both = drawn(clock);
    EXPECT_EQ(both.lit.size(), 54u);
    EXPECT_EQ(both.lit.size() + both.grid.size(), 25u * 7);
    EXPECT_EQ(both.lit[0].colour, RGB::bytes(255, 0, 0));

    // Wider text than the field: the field grows, alignment no longer matters.
    const DotDigits wide{.text = "123", .columns = 4, .alignment = DotDigits::Alignment::trailing};
    // Three digits of five columns and two gaps make 17, more than the 4 asked for. The offset
    // stays 0 and doesn't go negative, even with trailing alignment.
    EXPECT_EQ(wide.fieldColumns(), 17);
    EXPECT_EQ(wide.offset(), 0);
}

TEST(DotDigits, CharactersAndAlignment) {
    // A 1 lights the middle three of its five columns. The space takes two columns plus a gap on
    // either side, so the second 1 starts at column 9.
    EXPECT_EQ(litColumns(drawn({.text = "1 1", .pitch = 1}), 1), (std::set<int>{1, 2, 3, 10, 11, 12}));
    EXPECT_EQ(drawn({.text = "\u2212"}).lit.size(), 3u);
    EXPECT_EQ(drawn({.text = "\u2212"}).lit[0].centre().y, drawn({.text = "-"}).lit[0].centre().y);
    // A character without a dot pattern lights nothing.
    EXPECT_EQ(drawn({.text = "A"}).lit.size(), 0u);
    const Drawn point = drawn({.text = "1.1", .pitch = 1});
    EXPECT_EQ(litColumns(point, 1).count(6), 1u);  // the point: one dot in the bottom row
    EXPECT_EQ(DotDigits{.text = "1.1"}.fieldColumns(), 13);

    // A digit is 5 columns wide, which leaves 5 of the 10 spare. Centring halves that and rounds
    // down to 2.
    const struct {
        DotDigits::Alignment alignment;
        int offset;
    } cases[] = {{DotDigits::Alignment::leading, 0},
                 {DotDigits::Alignment::centre, 2},
                 {DotDigits::Alignment::trailing, 5}};
    for (const auto& c : cases) {
        const DotDigits digits{.text = "8", .pitch = 1, .columns = 10, .alignment = c.alignment};
        EXPECT_EQ(digits.offset(), c.offset);
        // The 8 reaches its own leftmost column, so the smallest lit column shows that the drawing
        // really uses the offset.
        EXPECT_EQ(*litColumns(drawn(digits), 1).begin(), c.offset);
    }
}

TEST(DotDigits, LitLimitCountsFromTheFieldsEdge) {
    const DotDigits base{.text = "8", .pitch = 1, .columns = 9, .alignment = DotDigits::Alignment::centre};
    ASSERT_EQ(base.offset(), 2);
    // The limit counts blank columns too: with the digit at offset 2, a limit of 4 covers field
    // columns 0 to 3 and lights just 2 and 3. A limit past the field changes nothing.
    const struct {
        int lit;
        std::set<int> columns;
    } cases[] = {{0, {}}, {4, {2, 3}}, {9, {2, 3, 4, 5, 6}}, {100, {2, 3, 4, 5, 6}}};
    for (const auto& c : cases) {
        DotDigits digits = base;
        digits.lit = c.lit;
        EXPECT_EQ(litColumns(drawn(digits), 1), c.columns) << c.lit;
    }
}

TEST(DotNumber, TextRoundsHalvesAwayAndRefusesTheUnshowable) {
    // A value that rounds to zero from below loses its minus sign. 1e19 is beyond the signed
    // 64-bit range, which ends near 9.22e18, and gives no text; 9.2e18 still fits.
    const struct {
        double value;
        const char* text;
    } cases[] = {{2.5, "3"},
                 {-2.5, "-3"},
                 {-0.4, "0"},
                 {0, "0"},
                 {1234.49, "1234"},
                 {std::numeric_limits<double>::quiet_NaN(), ""},
                 {std::numeric_limits<double>::infinity(), ""},
                 {-std::numeric_limits<double>::infinity(), ""},
                 {1e19, ""},
                 {-1e19, ""},
                 {9.2e18, "9200000000000000000"}};
    for (const auto& c : cases) EXPECT_EQ(DotNumber::text(c.value), c.text) << c.value;
    EXPECT_EQ(drawn(DotNumber{.value = std::nan("")}.digits(std::nan(""))).lit.size(), 0u);
}

TEST(DotNumber, CountsThroughEveryWholeNumberOnASpring) {
    KitHarness h;
    double value = 2;
    std::vector<int> shown;  // read back from the state the view keeps
    auto view = [&] { DotNumber{.value = value, .pitch = 1, .dot = 1}.show("n", Animation::slowSpring); };
    // The first frame settles the state at 2, so the change to 8 is a movement to animate and not
    // a starting value.
    h.frame(view);
    value = 8;
    for (int i = 0; i < 60; ++i) {
        h.frame([&] {
            view();
            // Looked up inside the frame and after the view has run, so that the ID is made in the
            // same ImGui window and the value is this frame's.
            const Animated& a = h.kit().state<Animated>(ImGui::GetID("n"));
            shown.push_back(static_cast<int>(std::llround(a.value())));
        });
    }
    std::set<int> distinct(shown.begin(), shown.end());
    EXPECT_EQ(distinct, (std::set<int>{2, 3, 4, 5, 6, 7, 8}));
    // Rising order together with the exact set above rules out skipped numbers, steps back and an
    // overshoot to 9.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.back(), 8);

    // Without a spring it jumps.
    h.frame([&] {
        DotNumber{.value = 40}.show("n");
        EXPECT_EQ(h.kit().state<Animated>(ImGui::GetID("n")).value(), 40);
    });
}

TEST(DotDigitsPixels, ClockTextShowsItsDotsInsideItsField) {
    KitHarness h({170, 56});
    const RGB bg = Theme::dusk().bg;
    const gl::Image image = h.render(
        [&] {
            Painter painter = Painter::window();
            painter.rect({0, 0}, {170, 56}, bg);
            ImGui::SetCursorScreenPos({4, 4});
            DotDigits{.text = "12:34", .pitch = 6, .dot = 4, .grid = true}.show();
        },
        2);
    const auto found = testkit::dots(image, bg, Theme::dusk().ink);
    EXPECT_NEAR(static_cast<int>(found.size()), 54, 2);
    // Pixel bounds at scale 2: the corner at 4 points is pixel 8, and the field is 300 pixels wide
    // and 84 high.
    for (const auto& d : found) {
        EXPECT_GE(d.x, 8);
        EXPECT_LE(d.x, 8 + 25 * 6 * 2);
        EXPECT_GE(d.y, 8);
        EXPECT_LE(d.y, 8 + 7 * 6 * 2);
        EXPECT_NEAR(d.area, 3.14159 * 4 * 4, 14) << d.x << "," << d.y;  // 4-point dots at scale 2
    }
    // Away from the dots the background reads back as its own bytes.
    EXPECT_EQ(testkit::colourAt(image, 2, 2), testkit::bytesOf(bg));
    // The image is 340 by 112 pixels, so this point lies right of and below the field, which ends
    // at 308 and 92.
    EXPECT_EQ(testkit::colourAt(image, 330, 105), testkit::bytesOf(bg));
}

}  // namespace
}  // namespace tessaron
