// File sizes in decimal units: the unit changes where the rounded value reaches 1,000.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "kit/values/file_size_text.h"

namespace tessaron {
namespace {

// The value is rounded before its unit is settled: 999'499 stays "999 KB", but 999'500 would round
// to 1,000 KB and so becomes "1.0 MB". KB has no decimals, MB one, and GB and above two. A
// negative size reads as zero.
TEST(FileSizeText, UnitsAndRounding) {
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {-5, "0 bytes"},
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1.0 MB"},
        {84'060'000, "84.1 MB"},
        {113'460'000, "113.5 MB"},
        {999'960'000, "1.00 GB"},
        {1'254'000'000, "1.25 GB"},
        {3'000'000'000'000, "3.00 TB"},
        {std::numeric_limits<std::int64_t>::max(), "9.22 EB"},
    };
    for (const auto& c : cases) EXPECT_EQ(fileSizeText(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace tessaron
