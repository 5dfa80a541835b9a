/*
 * Draws the flap, spine, cover and whole card from the facts of sampleTape() and checks what the
 * painter recorded: which texts were printed, where, and whether they were shrunk or cut. Lengths
 * are given in card units and multiplied by the unit size, so a place in units times 10 is the
 * place in the painter. Rendered pixels are used only where the reading direction or the image
 * size is in question. drawnText matches a whole string and gives null when there is none, so a
 * pointer is asserted before it is read.
 */
#include "tapes/tape_jcard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "tape_sample.h"
#include "tapes/tape_cover.h"
#include "tapes/tape_label.h"

namespace tessaron {
namespace {

TEST(TapeJCardTest, TheFlapListsTheFirstSixMadeShapes) {
    // The flap prints a date, so zone and locale are fixed before drawing. The sample is dated
    // 15:00 UTC on 12 December, and a zone nine hours ahead would print the 13th. tzset() makes
    // the C library take up the new TZ.
    setenv("TZ", "UTC", 1);
    setenv("LC_ALL", "en_US.UTF-8", 1);
    tzset();
    TapeFacts facts = sampleTape();
    facts.made.clear();
    // All eight shapes share one size text, so counting that text below counts the rows printed.
    for (int i = 1; i <= 8; ++i) facts.made.push_back({"Shape" + std::to_string(i), "100 \u00D7 100"});
    TapePainter p(27 * 10, 101.6 * 10, 1);
    TapeFlap{facts, 10}.draw(p);
    for (int i = 1; i <= 8; ++i) {
        std::string line = "A" + std::to_string(i) + "  Shape" + std::to_string(i);
        // One comparison covers both sides: A1 to A6 must be there, A7 and A8 must not.
        EXPECT_EQ(drawnText(p, line) != nullptr, i <= 6) << line;
    }
    EXPECT_EQ(drawnCount(p, "100 \u00D7 100"), 6);
    EXPECT_NE(drawnText(p, "TES-012  \u00B7  Dec 12, 2025"), nullptr);
}

// Where the artist is printed, in the case each piece prints it, and that nothing is printed without one.
TEST(TapeJCardTest, ArtistLinesOnlyWithAnArtist) {
    struct Piece {
        const char* name;
        std::function<void(const TapeFacts&, TapePainter&)> draw;
        std::string printed;  // for the artist "Sigur Rós"
    };
    const double u = 4;
    const std::vector<Piece> pieces = {
        {"flap",
         [&](const TapeFacts& f, TapePainter& p) {
             TapeFlap{f, u}.draw(p);
         },
         "Sigur R\u00F3s"},
        {"spine",
         [&](const TapeFacts& f, TapePainter& p) {
             TapeSpine{f, u}.draw(p);
         },
         "SIGUR R\u00D3S"},
        {"classic",
         [&](const TapeFacts& f, TapePainter& p) {
             TapeCover{f, TapeStyle::classic, u}.draw(p);
         },
         "sigur r\u00F3s"},
        {"dots",
         [&](const TapeFacts& f, TapePainter& p) {
             TapeCover{f, TapeStyle::dots, u}.draw(p);
         },
         "Sigur R\u00F3s"},
        {"bars",
         [&](const TapeFacts& f, TapePainter& p) {
             TapeCover{f, TapeStyle::bars, u}.draw(p);
         },
         "Sigur R\u00F3s"},
        {"diagonal",
         [&](const TapeFacts& f, TapePainter& p) {
             TapeCover{f, TapeStyle::diagonal, u}.draw(p);
         },
         "sigur r\u00F3s"},
        {"split",
         [&](const TapeFacts& f, TapePainter& p) {
             TapeCover{f, TapeStyle::split, u}.draw(p);
         },
         "SIGUR R\u00D3S"},
        {"rainbow",
         [&](const TapeFacts& f, TapePainter& p) {
             TapeCover{f, TapeStyle::rainbow, u}.draw(p);
         },
         "SIGUR R\u00D3S"},
    };
    for (const Piece& piece : pieces) {
        TapeFacts facts = sampleTape();
        facts.artist = "Sigur R\u00F3s";
        // 120 by 110 units is larger than the whole card, so one painter size holds every piece.
        TapePainter with(120 * u, 110 * u, 1);
        piece.draw(facts, with);
        const TapePainter::Drawn* printed = drawnText(with, piece.printed);
        ASSERT_NE(printed, nullptr) << piece.name;
        EXPECT_FALSE(printed->cut) << piece.name;
        facts.artist.reset();
        // A fresh painter, since the first one still holds the artist in its record.
        TapePainter without(120 * u, 110 * u, 1);
        piece.draw(facts, without);
        // Lower-casing lets one search word cover all three printed cases, and "sigur" stops
        // before the accented letter.
        for (const TapePainter::Drawn& d : without.drawn())
            EXPECT_EQ(lowerCased(d.what).find("sigur"), std::string::npos) << piece.name;
    }
}

TEST(TapeJCardTest, ALongTitleOnTheSpineGivesWayToTheArtist) {
    TapeFacts facts = sampleTape();
    facts.title = "Songs from the long and winding midnight road";
    TapePainter p(12.7 * 10, 101.6 * 10, 1);
    TapeSpine{facts, 10}.draw(p);
    const TapePainter::Drawn* title = drawnText(p, upperCased(facts.title));
    const TapePainter::Drawn* artist = drawnText(p, "LUMEN FIELD");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(artist, nullptr);
    // The title shrinks no further than half its size; what still does not fit is cut, while the
    // artist stays whole.
    EXPECT_DOUBLE_EQ(title->scale, 0.5);
    EXPECT_TRUE(title->cut);
    EXPECT_FALSE(artist->cut);
    // Both stand on the 66-unit line from 4 units down, the artist after the title.
    EXPECT_GE(title->y, 4 * 10 - 1e-6);
    EXPECT_GT(artist->y, title->y + title->h);
    // The line ends at 4 + 66 = 70 units, 700 here; the small margin allows for floating-point
    // rounding.
    EXPECT_LE(artist->y + artist->h, 70 * 10 + 1e-6);
}

TEST(TapeJCardTest, TheSpineTitleReadsFromTheTopDown) {
    // A one-letter title stands at the top end of its line: a title turned the other way would stand at
    // its bottom end, near the tape number.
    TapeFacts facts = sampleTape();
    facts.title = "W";
    // An artist would leave dark pixels further down the line, where the last check expects none.
    facts.artist.reset();
    const double u = 10;
    RgbaImage img = TapeSpine{facts, u}.render(1);
    // Counts pixels with a red value under 120 across the full width, from the first row up to but
    // not including the last. With u at 10, darkRows(4, 8) looks at rows 40 to 79.
    auto darkRows = [&](double from, double to) {
        int dark = 0;
        for (int y = static_cast<int>(from * u); y < static_cast<int>(to * u); ++y)
            for (int x = 0; x < img.width; ++x) dark += img.pixel(x, y)[0] < 120;
        return dark;
    };
    EXPECT_GT(darkRows(4, 8), 20);
    EXPECT_EQ(darkRows(9, 70), 0);
}

TEST(TapeJCardTest, FlapSpineAndCoverFromLeftToRight) {
    const double u = 10;
    TapeJCard card{sampleTape(), TapeStyle::classic, u};
    RgbaImage img = card.render(1);
    // The panels are 27, 12.7 and 65.1 units wide, 104.8 together, which makes 1048 pixels at 10
    // per unit.
    EXPECT_EQ(img.width, 1048);
    EXPECT_EQ(img.height, 1016);
    TapePainter p(TapeJCard::kWidth * u, TapeJCard::kHeight * u, 1);
    card.draw(p);
    // Each panel starts where the one before ends: the spine at 27 units, the cover at 27 + 12.7 =
    // 39.7.
    const std::pair<const char*, double> panels[] = {{"flap", 0}, {"spine", 270}, {"ground", 397}};
    for (auto [what, x] : panels) {
        const TapePainter::Drawn* d = nullptr;
        for (const TapePainter::Drawn& e : p.drawn())
            if (e.what == what) d = &e;
        // Stopping here also guards the find_if below, whose result is dereferenced without a
        // check for the end.
        ASSERT_NE(d, nullptr) << what;
        EXPECT_NEAR(d->x, x, 1e-6) << what;
    }
    // The cover takes the 65.1 units beside the other two.
    const TapePainter::Drawn& ground = *std::find_if(
        p.drawn().begin(), p.drawn().end(), [](const TapePainter::Drawn& d) { return d.what == "ground"; });
    EXPECT_NEAR(ground.w, 651, 1e-6);
    // The ground is centred on the card's height: half of 1016 is 508.
    EXPECT_NEAR(ground.y + ground.h / 2, 508, 1e-6);
}

}  // namespace
}  // namespace tessaron
