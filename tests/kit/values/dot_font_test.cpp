// The dot font's pictures and widths.
#include "kit/values/dot_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kit/values/clamp.h"

namespace tessaron {
namespace {

// A text is as wide as its characters plus one column between neighbours: "12:34" is four digits
// of 5, a colon of 1 and four gaps, 25 in all. The space is narrower than an undrawable character:
// "1 2" leaves 2 for it, while "A" takes 5.
TEST(DotFont, ColumnsAddWidthsAndGaps) {
    const struct {
        const char* text;
        int columns;
    } cases[] = {{"", 0},
                 {"0", 5},
                 {"000", 17},
                 {"12:34", 25},
                 {"1 2", 14},
                 {"1.5", 13},
                 {"-3", 9},
                 {"\u22123", 9},
                 {"A", 5},
                 {"  ", 5},
                 {"\xff"
                  "1",
                  11}};  // a malformed byte is one blank character
    for (const auto& c : cases) EXPECT_EQ(DotFont::columns(c.text), c.columns) << c.text;
}

TEST(DotFont, Glyphs) {
    // Seven rows from the top, one bit per column: 0x0E is .XXX. and 0x11 is X...X.
    EXPECT_EQ(DotFont::glyph(U'8'), (DotFont::Glyph{0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}));
    EXPECT_EQ(DotFont::glyph(U'\u2212'), DotFont::glyph(U'-'));
    EXPECT_EQ(DotFont::glyph(U'-'), (DotFont::Glyph{0, 0, 0, 0x07, 0, 0, 0}));
    EXPECT_EQ(DotFont::glyph(U'.'), (DotFont::Glyph{0, 0, 0, 0, 0, 0, 0x01}));
    for (char32_t blank : {U' ', U'A', U'\uFFFD'}) EXPECT_EQ(DotFont::glyph(blank), DotFont::Glyph{});
    // Every lit bit lies inside the glyph's width.
    for (char32_t c : U"0123456789:.-")
        for (std::uint8_t row : DotFont::glyph(c)) EXPECT_EQ(row >> DotFont::width(c), 0) << char(c);
}

TEST(DotFont, Utf8Decoding) {
    EXPECT_EQ(DotFont::characters("1\u2212\u22ef"), U"1\u2212\u22ef");
    // These are the first two of the three bytes of U+2212; each yields its own replacement
    // character.
    EXPECT_EQ(DotFont::characters("\xe2\x88"), U"\uFFFD\uFFFD");  // cut short
}

// NaN fails every ordered comparison, so a clamp made of plain comparisons could let it through;
// here it must come out as 0.
TEST(Clamp01, LimitsAndNaN) {
    const double cases[][2] = {{-1, 0},
                               {0, 0},
                               {0.25, 0.25},
                               {1, 1},
                               {7, 1},
                               {std::numeric_limits<double>::infinity(), 1},
                               {-std::numeric_limits<double>::infinity(), 0},
                               {std::nan(""), 0}};
    for (const auto& c : cases) EXPECT_EQ(clamp01(c[0]), c[1]) << c[0];
}

}  // namespace
}  // namespace tessaron
