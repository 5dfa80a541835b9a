/*
 * Checks the facts printed on a tape: the wording of counts, dates and liner notes, how a record
 * is turned into facts, and how a palette, an accent and levels are chosen. The text tests build
 * facts directly with sample(), while the palette tests paint small pictures whose hues are known
 * and compare what paletteOf finds in them. Dates depend on the zone and locale that the fixture
 * sets before each of its tests.
 */
#include "tapes/tape_facts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "platform/media/picture_orientation.h"

namespace tessaron {
namespace {

// Dates and names read as in an American English session in UTC.
class TapeFactsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        setenv("LC_ALL", "en_US.UTF-8", 1);
        // The C library need not notice a changed TZ until tzset reads it again.
        tzset();
    }
};

std::chrono::sys_seconds dec12() {
    using namespace std::chrono;
    // Three in the afternoon UTC is still December 12 under the fixture's zone; nine hours further
    // east it would already read as the 13th.
    return sys_days{year{2025} / 12 / 12} + hours{15};
}

TapeFacts sample(std::size_t made, bool still = false, std::optional<std::string> artist = "Artist") {
    TapeFacts f;
    f.title = "Song";
    f.artist = std::move(artist);
    f.length = still ? "0:42" : "3:25";
    const TapeFacts::Shape shapes[] = {{"Reel", "1080 \u00D7 1920"}, {"Square", "1080 \u00D7 1080"}};
    // Shapes alternate, Reel first, so two made give one of each, in the order the liner note
    // lists them.
    for (std::size_t i = 0; i < made; ++i) f.made.push_back(shapes[i % 2]);
    f.still = still;
    f.code = "TES-001";
    f.date = dec12();
    return f;
}

// Builds an opaque picture row by row from a colour for each pixel. Components must lie in 0…1, as
// they are scaled to 255 and stored in a byte without clamping.
RgbaImage picture(int w, int h, auto colourAt) {
    RgbaImage img;
    img.width = w;
    img.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            TapeColour c = colourAt(x, y);
            for (double v : {c.r, c.g, c.b})
                img.rgba.push_back(static_cast<std::uint8_t>(std::lround(v * 255)));
            img.rgba.push_back(255);
        }
    return img;
}

TEST_F(TapeFactsTest, CountTextsAndLinerNotes) {
    const std::pair<std::size_t, const char*> counts[] = {
        {0, "No videos"}, {1, "One video"}, {2, "Two videos"}, {7, "Six videos"}};
    for (auto [n, text] : counts) EXPECT_EQ(sample(n).countText(), text) << n;

    EXPECT_EQ(sample(2).linerNote(),
              "Two videos, each 3:25, from Artist's \u201CSong\u201D: Reel 1080 \u00D7 1920, Square 1080 "
              "\u00D7 1080. "
              "Made with Tessaron, Dec 12, 2025.");
    // With no artist the note drops the possessive and keeps only the quoted title.
    TapeFacts still = sample(1, true, std::nullopt);
    still.made = {{"Square", "1080 \u00D7 1080"}};
    EXPECT_EQ(
        still.linerNote(),
        "A still at 0:42, from \u201CSong\u201D: Square 1080 \u00D7 1080. Made with Tessaron, Dec 12, 2025.");
    // Eighteen characters reach just to the end of the time, so this compares the plural and the
    // "at" wording alone.
    EXPECT_EQ(sample(2, true).linerNote().substr(0, 18), "Two stills at 0:42");
    EXPECT_EQ(sample(0).dateText(), "Dec 12, 2025");
}

TEST_F(TapeFactsTest, FromRecordTakesTheStillThenThePartThenTheGivenSeconds) {
    ExportRecord r;
    r.title = "Song";
    r.made = dec12();
    r.videos = {{"/a.mov", {}, "reel", 1080, 1920, 30}, {"/b", {}, "odd", 10, 20, 30}};
    // NaN needs care of its own: it compares false with both bounds, so an ordinary clamp would
    // let it through. Here it must become 0.
    r.levels = std::vector<float>{0.5f, 2.0f, -1.0f, std::nanf("")};

    EXPECT_EQ(TapeFacts::fromRecord(r, 7, {}, std::nullopt).length, "0:00");
    // Seconds are cut down, not rounded: 83.9 reads as 1:23.
    EXPECT_EQ(TapeFacts::fromRecord(r, 7, {}, 83.9).length, "1:23");
    r.start = 10;
    r.end = 75;
    TapeFacts f = TapeFacts::fromRecord(r, 1234, {}, 83.9);
    // The record's own part, 75 − 10 = 65 seconds, now wins over the 83.9 passed in. Start and end
    // stay set below, so the still's time is seen to win over both.
    EXPECT_EQ(f.length, "1:05");
    EXPECT_FALSE(f.still);
    r.stillAt = 42;
    EXPECT_EQ(TapeFacts::fromRecord(r, 1, {}, 83.9).length, "0:42");
    EXPECT_TRUE(TapeFacts::fromRecord(r, 1, {}, 83.9).still);

    EXPECT_EQ(f.code, "TES-1234");
    // The number is padded to at least three digits and never shortened, as 1234 above shows.
    EXPECT_EQ(TapeFacts::fromRecord(r, 7, {}, {}).code, "TES-007");
    ASSERT_EQ(f.made.size(), 2u);
    EXPECT_EQ(f.made[0], (TapeFacts::Shape{"Reel", "1080 \u00D7 1920"}));
    // A format id with no known name is printed as it stands.
    EXPECT_EQ(f.made[1].name, "odd");
    // Levels from the file are held to 0…1.
    EXPECT_EQ(f.levels, (std::vector<double>{0.5, 1.0, 0.0, 0.0}));
    EXPECT_FALSE(f.artist);
}

TEST_F(TapeFactsTest, EqualityAndHashCoverTheLevels) {
    TapeFacts a = sample(2);
    TapeFacts b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(TapeFactsHash()(a), TapeFactsHash()(b));
    b.levels = {0.3};
    EXPECT_NE(a, b);
    // Unequal facts may in general share a hash; this pair must not, which shows that the levels
    // feed into it.
    EXPECT_NE(TapeFactsHash()(a), TapeFactsHash()(b));
}

TEST_F(TapeFactsTest, PaletteFallsBackToTheSunsetWithoutThreeVividHues) {
    const std::vector<TapeColour> sunset = TapeColours::sunset();
    RgbaImage grey = picture(40, 30, [](int, int) { return TapeColour::grey(0.5); });
    RgbaImage dark = picture(40, 30, [](int x, int) { return colourOfHsb(x / 40.0, 1, 0.2); });
    // Saturation and brightness vary widely here but the hue stays at 0.6, so many vivid pixels
    // still make only one hue.
    RgbaImage oneHue =
        picture(40, 30, [](int x, int y) { return colourOfHsb(0.6, 0.4 + x / 80.0, 0.5 + y / 80.0); });
    // The cast gives the null the same pointer type as the others, without which the list's type
    // can't be deduced.
    for (const RgbaImage* p : {&grey, &dark, &oneHue, static_cast<RgbaImage*>(nullptr)})
        EXPECT_EQ(TapeFacts::paletteOf(p, 5), sunset);
    EXPECT_EQ(TapeFacts::paletteOf(nullptr, 2).size(), 2u);
}

TEST_F(TapeFactsTest, PaletteKeepsTheMostVividDistinctHuesByHue) {
    // Six blocks of 2 × 12 pixels, each a hue with a vividness of its own.
    const double hues[] = {0.97, 0.02, 0.3, 0.5, 0.7, 0.85};
    const double vivid[] = {0.9, 1.0, 0.8, 0.7, 0.6, 0.5};
    // Halving x in whole numbers gives each block two columns: 0 and 1 take the first hue, 10 and
    // 11 the last.
    RgbaImage img = picture(12, 12, [&](int x, int) { return colourOfHsb(hues[x / 2], vivid[x / 2], 0.95); });
    std::vector<TapeColour> p = TapeFacts::paletteOf(&img, 3);
    ASSERT_EQ(p.size(), 3u);
    // 0.02 (most vivid) is kept and 0.97, 0.05 away round the circle, is not; then 0.3 and 0.5.
    const double expected[] = {0.02, 0.3, 0.5};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(hsbOf(p[static_cast<std::size_t>(i)]).h, expected[i], 0.02) << i;
    // Five is all there is to find: six hues less 0.97, which lies too close to 0.02.
    EXPECT_EQ(TapeFacts::paletteOf(&img, 5).size(), 5u);
}

TEST_F(TapeFactsTest, AccentAndLevels) {
    EXPECT_EQ(TapeFacts::accent({}), (TapeColour{0.88, 0.18, 0.24}));
    TapeColour vivid{1, 0, 0};
    TapeColour alsoVivid{0, 0, 1};
    // Grey has no vividness, and of the two equally vivid colours the earlier one wins.
    EXPECT_EQ(TapeFacts::accent({TapeColour::grey(0.5), vivid, alsoVivid}), vivid);

    TapeFacts f = sample(1);
    EXPECT_EQ(f.level(3, 10), 0.5);
    f.levels = {0.1, 0.4, 0.2, 0.9};
    EXPECT_EQ(f.level(0, 10), 0.1);
    EXPECT_EQ(f.level(9, 10), 0.9);
    // When there are more levels than places, a place takes the highest level in its share: the
    // first of two covers 0.1 and 0.4 and gives 0.4, and a single place covers all four and gives
    // 0.9.
    EXPECT_EQ(f.level(0, 2), 0.4);
    EXPECT_EQ(f.level(0, 1), 0.9);
}

TEST(TapeStyleTest, RawNames) {
    for (TapeStyle s : allTapeStyles) EXPECT_EQ(tapeStyleNamed(tapeStyleName(s)), s);
    EXPECT_EQ(tapeStyleName(TapeStyle::rainbow), "rainbow");
    // Names must match in case too; the stored form is lower case.
    EXPECT_FALSE(tapeStyleNamed("Classic"));
    EXPECT_FALSE(tapeStyleNamed(""));
}

}  // namespace
}  // namespace tessaron
