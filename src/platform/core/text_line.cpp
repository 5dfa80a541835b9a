/*
 * Filters UTF-8 text into new strings, in three independent ways. cleanText() drops control and
 * text-direction characters, oneLine() folds breaks and control bytes into spaces, and
 * wellFormedUtf8() puts U+FFFD in place of malformed bytes. codePointAt(), which cleanText() steps
 * with, goes by the lead byte alone; wellFormedUtf8() checks the bytes after it too.
 */
#include "platform/core/text_line.h"

#include <utility>

namespace tessaron {

namespace {

// Tab and line feed lie below 0x20, so they count as hidden too.
bool hidden(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

// `at` must be below text.size(). A stray continuation byte, or a sequence cut off by the end,
// comes back as one byte with its own value, so a caller adding the length always advances.
std::pair<char32_t, std::size_t> codePointAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = lead < 0x80         ? 1
                         : (lead >> 5) == 6  ? 2
                         : (lead >> 4) == 14 ? 3
                         : (lead >> 3) == 30 ? 4
                                             : 1;
    if (at + length > text.size()) length = 1;
    if (length == 1) return {lead, 1};
    // The mask keeps the lead's payload bits: for E2 80 A8, 0x7F >> 3 is 0x0F, which leaves 2, and
    // two shifts by 6 build 0x2028.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (byte(at + i) & 0x3F);
    return {value, length};
}

std::string cleanText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto [c, length] = codePointAt(text, i);
        if (!hidden(c)) out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

std::string oneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool breaking = false;
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text[0]);
        std::size_t n = 0;
        // NUL vanishes without ending a run: a newline, a NUL and a newline still give one space.
        if (c == 0) {
            text.remove_prefix(1);
            continue;
        }
        if (c < 0x20 || c == 0x7f)
            n = 1;
        else if (text.substr(0, 2) == "\xC2\x85")
            n = 2;
        else if (text.substr(0, 3) == "\xE2\x80\xA8" || text.substr(0, 3) == "\xE2\x80\xA9")
            n = 3;
        if (n > 0) {
            // One space per run, so "a\r\nb" becomes "a b"; an ordinary space is not part of the
            // run and stays beside it.
            if (!breaking) out.push_back(' ');
            breaking = true;
            text.remove_prefix(n);
            continue;
        }
        breaking = false;
        out.push_back(text[0]);
        text.remove_prefix(1);
    }
    return out;
}

std::string wellFormedUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = byte(i);
        // Stays 0 for a byte that cannot begin a sequence (0x80 to 0xC1, 0xF5 and up).
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // the second byte's range, narrower after some leads
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // no overlong forms
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
        }
        bool whole = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; whole && k < length; ++k) {
            const unsigned char c = byte(i + k);
            whole = k == 1 ? c >= low && c <= high : c >= 0x80 && c <= 0xBF;
        }
        if (whole) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out.append("\xEF\xBF\xBD");
            // Skips just one byte, so the next is judged afresh: E2 80 at the end gives two
            // replacements.
            ++i;
        }
    }
    return out;
}

}  // namespace tessaron
