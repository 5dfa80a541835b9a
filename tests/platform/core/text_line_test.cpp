#include "platform/core/text_line.h"

#include <gtest/gtest.h>

namespace tessaron {
namespace {

TEST(OneLine, RunsOfBreaksBecomeOneSpaceAndNulsGo) {
    struct Case {
        std::string text;
        std::string line;
    };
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

}  // namespace
}  // namespace tessaron
