// The card picture: the removal order, the sweeps when switching and when first shown, thinning at
// rest, hidden dots, Reduce Motion and the music, read back from the dots drawn on the harness's clock.
#include "kit/card_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "dot_marks.h"
#include "kit_harness.h"
#include "platform/core/uuid.h"

namespace tessaron {
namespace {

using testkit::FakeMusic;
using testkit::KitHarness;
using testkit::pictureOf;
using testkit::Recorder;

const Theme& theme() { return Theme::dusk(); }
RGB lit() { return theme().ink; }
RGB dim() { return theme().ink.movedTowards(theme().bg, 0.66); }

GlyphPicture full() {
    GlyphPicture p{};
    p.fill(0x0FFF);
    return p;
}

// Which rows are drawn lit: one letter a row, L lit, D dim, . empty or mixed.
std::string rowsOf(const std::vector<Painter::Mark>& marks) {
    const GlyphPicture l = pictureOf(marks, 12, {0, 0}, lit()), d = pictureOf(marks, 12, {0, 0}, dim());
    std::string rows;
    for (std::size_t r = 0; r < 12; ++r) rows += l[r] && !d[r] ? 'L' : d[r] && !l[r] ? 'D' : '.';
    return rows;
}

// Frames of 1/64 s: exact in binary, and never on a step's time, so each step shows in the first frame
// after it.
constexpr double kStep = 1.0 / 64;

// The rows of a picture switched off `t` seconds ago.
std::string sweptOff(double t) {
    const int dimRows = t >= 0.22 ? 12 : std::min(9, static_cast<int>(t / 0.055) * 3);
    return std::string(static_cast<std::size_t>(12 - dimRows), 'L') +
           std::string(static_cast<std::size_t>(dimRows), 'D');
}

struct Card {
    KitHarness h;
    Recorder rec;
    GlyphPicture picture = full();
    CardPicture card{.frames = std::span<const GlyphPicture>(&picture, 1)};

    void frame(double seconds = KitHarness::kFrame) {
        h.frame([&] { card.draw(rec.fresh(), {0, 0}, 12, 42); }, seconds, theme());
    }
};

TEST(CardPicture, DotOrderIsTheIdentifiersShuffle) {
    const std::vector<int> zero = CardPicture::dotOrder(Uuid());
    ASSERT_EQ(zero.size(), 144u);
    EXPECT_EQ(std::vector<int>(zero.begin(), zero.begin() + 8),
              (std::vector<int>{46, 59, 86, 11, 57, 116, 19, 138}));
    EXPECT_EQ(std::vector<int>(zero.end() - 4, zero.end()), (std::vector<int>{61, 119, 103, 143}));
    std::vector<int> sorted = zero;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> all(144);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(sorted, all);

    Uuid::Bytes counting{};
    std::iota(counting.begin(), counting.end(), std::uint8_t{0});
    const std::vector<int> order = CardPicture::dotOrder(Uuid(counting));
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 6),
              (std::vector<int>{1, 115, 76, 123, 77, 127}));
    EXPECT_EQ(CardPicture::dotOrder(Uuid(counting)), order);
}

TEST(CardPicture, SwitchingOffSweepsTheDimPartUpFromTheBottom) {
    Card c;
    c.card.on = true;
    c.frame();
    EXPECT_EQ(rowsOf(c.rec.marks), "LLLLLLLLLLLL");
    c.card.on = false;
    c.frame(kStep);
    const double start = c.h.now();
    std::vector<std::pair<double, std::string>> seen{{0, rowsOf(c.rec.marks)}};
    for (int i = 0; i < 18; ++i) {
        c.frame(kStep);
        seen.emplace_back(c.h.now() - start, rowsOf(c.rec.marks));
    }
    // Every 0.055 s three more rows dim, from the bottom; at 0.22 s the picture is plain (and dim).
    for (const auto& [t, rows] : seen) EXPECT_EQ(rows, sweptOff(t)) << t;
}

TEST(CardPicture, OnThenOffQuicklyLeavesOnlyTheNewerSweep) {
    Card c;
    c.frame();
    EXPECT_EQ(rowsOf(c.rec.marks), "DDDDDDDDDDDD");
    c.card.on = true;
    c.frame(kStep);  // sweep 1 on: all dim to start with
    EXPECT_EQ(rowsOf(c.rec.marks), "DDDDDDDDDDDD");
    c.card.on = false;
    c.frame(2 * kStep);  // sweep 2 off, 0.031 s later: all lit to start with
    const double start = c.h.now();
    EXPECT_EQ(rowsOf(c.rec.marks), "LLLLLLLLLLLL");
    std::vector<std::pair<double, std::string>> seen;
    for (int i = 0; i < 18; ++i) {
        c.frame(kStep);
        seen.emplace_back(c.h.now() - start, rowsOf(c.rec.marks));
    }
    // Sweep 1's steps (due from 0.024 s on) write nothing, and its end does not cut sweep 2 short.
    for (const auto& [t, rows] : seen) EXPECT_EQ(rows, sweptOff(t)) << t;
}

TEST(CardPicture, OpeningSweepAndReduceMotion) {
    {
        Card c;
        c.card.on = true;
        c.card.sweepIn = true;
        c.frame();
        EXPECT_EQ(rowsOf(c.rec.marks), "DDDDDDDDDDDD");
        c.frame(0.056);
        EXPECT_EQ(rowsOf(c.rec.marks), "LLLDDDDDDDDD");
        for (int i = 0; i < 12; ++i) c.frame(kStep);
        EXPECT_EQ(rowsOf(c.rec.marks), "LLLLLLLLLLLL");
    }
    {
        Card c;
        c.h.reduceMotion = true;
        c.card.on = true;
        c.card.sweepIn = true;
        c.frame();
        EXPECT_EQ(rowsOf(c.rec.marks), "LLLLLLLLLLLL");
        c.card.on = false;
        c.frame();
        EXPECT_EQ(rowsOf(c.rec.marks), "DDDDDDDDDDDD");
        c.card.resting = true;
        c.frame();
        EXPECT_EQ(testkit::litCount(pictureOf(c.rec.marks, 12)), 72);  // thinned 2 at once
    }
}

TEST(CardPicture, ThinningAndRemovalHideTheirDots) {
    const std::vector<int> order = CardPicture::dotOrder(Uuid());
    const struct {
        bool resting;
        int gone;
        int shown;
    } cases[] = {{true, 0, 72}, {false, 1, 120}, {false, 3, 72},
                 {false, 6, 0}, {false, 9, 0},   {false, -2, 144}};
    for (const auto& k : cases) {
        Card c;
        c.card.on = true;
        c.card.resting = k.resting;
        c.card.gone = k.gone;
        c.card.order = order;
        c.frame();
        const GlyphPicture drawn = pictureOf(c.rec.marks, 12);
        EXPECT_EQ(testkit::litCount(drawn), k.shown) << k.resting << " " << k.gone;
        if (k.gone > 0) {
            for (std::size_t i = 0; i < static_cast<std::size_t>(std::min(k.gone, 6) * 24); ++i)
                EXPECT_FALSE(drawn[static_cast<std::size_t>(order[i] / 12)] >> (11 - order[i] % 12) & 1)
                    << order[i];
        }
        if (k.resting) {
            for (std::size_t r = 0; r < 12; ++r) EXPECT_EQ(drawn[r], r % 2 ? 0x555 : 0xAAA) << r;
        }
    }

    // Waking: 2 → 1 at once, → 0 after 0.06 s. Thinned 1 hides the odd columns of even rows.
    Card c;
    c.card.on = true;
    c.card.resting = true;
    c.frame();
    c.card.resting = false;
    c.frame(0.01);
    GlyphPicture drawn = pictureOf(c.rec.marks, 12);
    EXPECT_EQ(drawn[0], 0xAAA);
    EXPECT_EQ(drawn[1], 0xFFF);
    EXPECT_EQ(testkit::litCount(drawn), 108);
    c.frame(0.061);
    EXPECT_EQ(testkit::litCount(pictureOf(c.rec.marks, 12)), 144);

    // A short order hides only what it lists; entries off the grid hide nothing.
    const std::vector<int> odd{0, 143, 500, -1};
    c.card.order = odd;
    c.card.gone = 1;
    c.frame();
    EXPECT_EQ(testkit::litCount(pictureOf(c.rec.marks, 12)), 142);
}

TEST(CardPicture, FollowsTheMusicOnlyInItsPlainOnState) {
    Card c;
    FakeMusic fake;
    fake.install(c.h.kit());
    fake.music.playing = true;
    fake.music.beats = 2.6;  // frame floor(5.2) = 5
    GlyphLoop loop;
    for (int k = 0; k < 8; ++k) {
        GlyphPicture p{};
        p[static_cast<std::size_t>(k)] = 0x800;
        loop.push_back(p);
    }
    c.card.frames = loop;
    c.card.on = true;
    c.frame();
    EXPECT_EQ(pictureOf(c.rec.marks, 12), loop[5]);
    c.card.gone = -1;  // not 0: frozen on the first frame
    c.frame(0.1);
    EXPECT_EQ(pictureOf(c.rec.marks, 12), loop[0]);
    c.card.gone = 0;
    c.card.resting = true;
    c.frame(0.1);
    EXPECT_EQ(pictureOf(c.rec.marks, 12), loop[0]);
}

TEST(CardPicture, StepsAfterTheCardHasGoneDoNoHarm) {
    Card c;
    c.card.on = true;
    c.frame();
    c.card.on = false;
    c.card.resting = true;
    c.frame();
    c.h.frame([] {}, 0.01);  // the card goes away with its sweep and thinning still waiting
    for (int i = 0; i < 30; ++i) c.h.frame([] {}, 0.01);
    c.frame();  // a new card under the same id starts plain
    EXPECT_EQ(rowsOf(c.rec.marks), "DDDDDDDDDDDD");
}

}  // namespace
}  // namespace tessaron
