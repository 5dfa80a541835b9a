/*
 * Checks two texts made for exports: the one-line summary of a request and the dated name of a
 * video. Both tests run a table of cases and compare exact text. The name gets its time and date
 * format passed in, so the result does not hang on the machine's clock or locale.
 */
#include "export/export_request.h"

#include <gtest/gtest.h>

namespace tessaron {
namespace {

ExportRequest requestOf(std::vector<VideoFormat> shapes, VideoKind kind, double start, double end,
                        std::optional<double> stillAt = std::nullopt) {
    ExportRequest r;
    for (VideoFormat f : shapes) r.outputs.push_back({f, {}, start, end});
    r.kind = kind;
    r.start = start;
    r.end = end;
    r.stillAt = stillAt;
    return r;
}

TEST(ExportRequestTest, SummaryNamesShapesKindAndTime) {
    struct Case {
        ExportRequest request;
        std::string summary;
    };
    // Shapes keep the order they are given in, mp4 goes unnamed, and times are cut to whole
    // seconds: 61.5 s reads 1:01.
    const Case cases[] = {
        {requestOf({VideoFormat::reel, VideoFormat::square}, VideoKind::hevc, 12, 90),
         "Reel + Square HEVC  \u00b7  0:12\u20131:30"},
        {requestOf({VideoFormat::reel, VideoFormat::square}, VideoKind::mp4, 12, 90),
         "Reel + Square  \u00b7  0:12\u20131:30"},
        {requestOf({VideoFormat::stage}, VideoKind::still, 40, 42.02, 42), "Stage Still  \u00b7  at 0:42"},
        {requestOf({VideoFormat::wide, VideoFormat::post}, VideoKind::frames, 0, 61.5),
         "Wide + Post Frames  \u00b7  0:00\u20131:01"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.request.summary(), c.summary);
}

TEST(ExportRequestTest, VideoNameFollowsTheLocaleDateOrder) {
    // std::tm counts years from 1900 and months from 0, so 11 is December.
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 4;
    when.tm_hour = 5;
    when.tm_min = 21;
    struct Case {
        std::string base;
        std::string format;
        std::string name;
    };
    // A two-digit "%y" still gives 2026, and "%e" gives 04 with its zero.
    const Case cases[] = {
        {"Song", "%m/%d/%y", "Song 12-04-2026, 05.21"},  // the C locale
        {"AC/DC", "%d.%m.%Y", "AC-DC 04.12.2026, 05.21"},
        {"Song", "%F", "Song 2026-12-04, 05.21"},
        {"Song", "%Y\u5e74%m\u6708%d\u65e5", "Song 2026\u5e7412\u670804\u65e5, 05.21"},
        {"Song", "%a %e/%m/%Y", "Song  04-12-2026, 05.21"},  // a weekday name is left out
        {"a:b", "", "a:b 12-04-2026, 05.21"},                // only the date's ":" are replaced
    };
    for (const Case& c : cases) EXPECT_EQ(videoNameWith(c.base, when, c.format), c.name) << c.format;
}

}  // namespace
}  // namespace tessaron
