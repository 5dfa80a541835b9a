// Base64 text of stored bytes, and what it refuses to read.
#include "platform/core/base64.h"

#include <gtest/gtest.h>

namespace tessaron {
namespace {

TEST(Base64, EncodesAndDecodesEveryPaddingLength) {
    // The last case starts with a zero byte, so its length is given: 00 ff 10 splits into the
    // six-bit values 0, 15, 60 and 16, hence AP8Q.
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {{"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
                 {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\0\xff\x10", 3), "AP8Q"}};
    for (const auto& c : cases) {
        EXPECT_EQ(base64Encode(c.bytes), c.text);
        EXPECT_EQ(base64Decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64, RefusesWhatIsNotBase64) {
    // Missing or misplaced padding, text after padding, a newline and the URL alphabet's '-' each
    // give nullopt.
    for (const char* text : {"Zg=", "Zg", "Z===", "Zg==Zg==", "Zm9v\n", "Zm-v", "=Zg="})
        EXPECT_EQ(base64Decode(text), std::nullopt) << text;
}

}  // namespace
}  // namespace tessaron
