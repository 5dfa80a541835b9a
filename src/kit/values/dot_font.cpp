// The font's pictures are written as row bytes, as they were designed on a 5 × 7 grid.
#include "kit/values/dot_font.h"

namespace tessaron {

// Glyphs use the low bits given by `width`, so the two switches must agree. In a five-column digit
// 0x10 is the leftmost dot and 0x01 the rightmost: 0x0E lights the middle three columns.
DotFont::Glyph DotFont::glyph(char32_t character) {
    switch (character) {
        case U'0':
            return {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E};
        case U'1':
            return {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E};
        case U'2':
            return {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F};
        case U'3':
            return {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E};
        case U'4':
            return {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02};
        case U'5':
            return {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E};
        case U'6':
            return {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E};
        case U'7':
            return {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08};
        case U'8':
            return {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E};
        case U'9':
            return {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C};
        case U':':
            return {0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
        case U'.':
            return {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
        case U'-':
        case U'\u2212':
            // 0x07 sets the low three bits, the whole of the three columns that `width` gives both
            // dashes.
            return {0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00};
        default:
            return {};
    }
}

int DotFont::width(char32_t character) {
    switch (character) {
        case U' ':
            return 2;
        case U':':
        case U'.':
            return 1;
        case U'-':
        case U'\u2212':
            return 3;
        default:
            return 5;
    }
}

int DotFont::columns(std::string_view utf8) {
    const std::u32string text = characters(utf8);
    if (text.empty()) return 0;
    // One gap fewer than there are characters. "1:2" gives 2 gaps + 5 + 1 + 5 = 13 columns. The
    // empty text has returned already, as it would come out as -1 here.
    int total = static_cast<int>(text.size()) - 1;
    for (char32_t c : text) total += width(c);
    return total;
}

std::u32string DotFont::characters(std::string_view utf8) {
    std::u32string out;
    // Each pass of the loop uses up at least one byte, so the byte count is an upper bound for the
    // characters.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        }
        // `length` is still 0 when the byte cannot start a character, such as a stray continuation
        // byte. The second test refuses a sequence cut off by the end of the text before the loop
        // reads past it.
        bool good = length > 0 && i + length <= utf8.size();
        for (int k = 1; good && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) good = false;
            // Each continuation byte adds six bits. E2 88 92 goes 0x2, 0x88, 0x2212, the minus
            // sign that `glyph` knows.
            code = (code << 6) | (next & 0x3F);
        }
        if (!good) {
            out.push_back(U'\uFFFD');
            // Only the lead byte is skipped, so the bytes after it are read afresh: E2 followed by
            // "A" gives U+FFFD and then "A".
            ++i;
            continue;
        }
        out.push_back(code);
        i += length;
    }
    return out;
}

}  // namespace tessaron
