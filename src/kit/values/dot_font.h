// The 5 × 7 dot font of the panels' numbers, times and short codes: each character is a picture of up
// to five columns by seven rows of dots. Plain data with no UI, so that exports and the engines can draw
// digits into their own dot pictures too. Any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaron {

struct DotFont {
    static constexpr int kRows = 7;
    // Seven row bytes, top row first; a glyph `width` columns wide uses the low `width` bits of each
    // byte, the highest of them being the leftmost column.
    using Glyph = std::array<std::uint8_t, kRows>;

    // The picture of one character: digits, ":", ".", "-" and the minus sign U+2212 (the same dash);
    // every other character is blank.
    static Glyph glyph(char32_t character);
    // Its width in columns: digits and unknown characters 5, space 2, ":" and "." 1, the dashes 3.
    static int width(char32_t character);
    // Width of a text in columns: its characters' widths plus one gap column between neighbours;
    // 0 for the empty text.
    static int columns(std::string_view utf8);
    // The characters of a UTF-8 text; a malformed byte reads as U+FFFD (drawn blank).
    static std::u32string characters(std::string_view utf8);
};

}  // namespace tessaron
