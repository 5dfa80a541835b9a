/*
 * Tables of input and expected text check how a string is flattened to one line and how bytes that
 * are not UTF-8 are replaced, with the empty string left empty by both.
 */
#include "platform/core/text_line.h"

#include <gtest/gtest.h>

namespace tessaron {
namespace {

TEST(OneLine, RunsOfBreaksBecomeOneSpaceAndNulsGo) {
    struct Case {
        std::string text;
        std::string line;
    };
    // A break at the end still leaves its space, so "c" and a delete character give "c ". The
    // explicit length 7 keeps the NULs, at which a plain literal would end.
    const Case cases[] = {
        {"plain", "plain"},
        {"a\r\nb\tc\x7f", "a b c "},
        {"a\u0085b\u2028\u2029c", "a b c"},
        {std::string("a\0b\0\n\0c", 7), "ab c"},
        {"caf\u00e9 \u2026", "caf\u00e9 \u2026"},  // other characters untouched
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(oneLine(c.text), c.line) << c.text;
}

TEST(WellFormedUtf8, EachStrayByteBecomesOneReplacementCharacter) {
    struct Case {
        std::string text;
        std::string made;
    };
    // The count follows bytes, not characters: the three bytes of a surrogate give three
    // replacements.
    const Case cases[] = {
        {"caf\u00e9 \u2026 \U0001F3B5", "caf\u00e9 \u2026 \U0001F3B5"},  // well formed: kept
        {"caf\xe9 latin1.mp3", "caf\uFFFD latin1.mp3"},                  // Latin-1
        {"\xe9t\xe9", "\uFFFDt\uFFFD"},
        {"a\xe2\x80", "a\uFFFD\uFFFD"},                    // cut short at the end
        {"\xc0\xaf", "\uFFFD\uFFFD"},                      // an overlong "/"
        {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(wellFormedUtf8(c.text), c.made) << c.text;
}

}  // namespace
}  // namespace tessaron
