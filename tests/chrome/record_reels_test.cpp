// The record reels: each frame as a function of the clock, and their life cycle in the footer as the
// model's recording starts and stops, on the harness's clock.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "chrome/footer_view.h"
#include "chrome/record_reels.h"
#include "footer_fixture.h"

namespace tessaron {
namespace {

using Pattern = Haptics::Pattern;
using Reels = RecordReels;

// At full speed a bare hub turns at 3π/2 rad/s and shows ghosts; a full reel at about 1.37 without.
TEST(RecordReelsFrame, SpeedsFollowThePacks) {
    Reels::Spin spin;
    const Reels::Frame f = Reels::frame(10, 0, std::nullopt, 1, false, spin);
    EXPECT_NEAR(f.supply.pack, 0.25, 1e-9);
    EXPECT_NEAR(f.take.pack, 0.86, 1e-9);
    EXPECT_NEAR(f.supply.speed, 3 * std::numbers::pi / 2, 1e-9);
    EXPECT_NEAR(f.take.speed, 1.37, 0.005);
    EXPECT_TRUE(f.supply.ghosts());
    EXPECT_FALSE(f.take.ghosts());

    // A frame half a second late turns the reels by 0.1 s worth, both the same way.
    spin.last = 9.5;
    spin.supply = spin.take = 0;
    const Reels::Frame late = Reels::frame(10, 0, std::nullopt, 1, false, spin);
    EXPECT_NEAR(late.supply.angle, -late.supply.speed * 0.1, 1e-9);
    EXPECT_NEAR(late.take.angle, -late.take.speed * 0.1, 1e-9);
}

// Stopped within the first half second the reels never turn, yet each rocks once its wind-down time
// (0.25 + 0.5 × weight) has passed; the block goes back between 1.05 and 1.41 s after the stop.
TEST(RecordReelsFrame, AnEarlyStopStillRocksAndGoesBack) {
    Reels::Spin spin;
    // An empty take reel: the supply weighs 1 (rocks from 0.75 s), the take 0.25 (from 0.375 s).
    struct Case {
        double ts;
        bool supplyRocks, takeRocks;
        double back;
    } cases[] = {{0.1, false, false, 0}, {0.37, false, false, 0}, {0.45, false, true, 0},
                 {0.8, true, true, 0},   {1.05, true, true, 0},   {1.41, true, true, 1}};
    for (const Case& c : cases) {
        const Reels::Frame f = Reels::frame(0.4 + c.ts, 0, 0.4, 0, false, spin);
        EXPECT_EQ(f.supply.speed, 0) << c.ts;
        EXPECT_EQ(f.take.speed, 0) << c.ts;
        EXPECT_EQ(f.supply.rock != 0, c.supplyRocks) << c.ts;
        EXPECT_EQ(f.take.rock != 0, c.takeRocks) << c.ts;
        EXPECT_NEAR(f.back, c.back, 1e-9) << c.ts;
    }
    EXPECT_EQ(spin.supply, 0);
    EXPECT_EQ(spin.take, 0);
}

// With Reduce Motion the block is full width at once, nothing turns, and the reels fade out over the
// quarter second after the stop, before any rock could begin.
TEST(RecordReelsFrame, ReduceMotion) {
    Reels::Spin spin;
    Reels::Frame f = Reels::frame(0, 0, std::nullopt, 0.5, true, spin);
    EXPECT_FLOAT_EQ(f.width(), Reels::kWidth);
    EXPECT_EQ(f.shown, 0);
    f = Reels::frame(0.2, 0, std::nullopt, 0.5, true, spin);
    EXPECT_EQ(f.shown, 1);
    f = Reels::frame(10, 0, std::nullopt, 0.5, true, spin);
    EXPECT_EQ(f.supply.speed, 0);
    f = Reels::frame(10.25, 0, 10, 0.5, true, spin);
    EXPECT_EQ(f.shown, 0);
    EXPECT_EQ(f.supply.rock, 0);
    EXPECT_EQ(f.take.rock, 0);
    EXPECT_EQ(spin.supply, 0);
}

class RecordReelsTest : public testkit::FooterFixture {
protected:
    void frame(double seconds = testkit::KitHarness::kFrame) {
        h.frame([&] { footer.draw({0, 0}, 1160); }, seconds);
    }
    // Frames until `seconds` have passed.
    void run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.05) frame(std::min(0.05, seconds - t));
    }

    FooterView footer{*model};
};

// How much tape is wound: a song recorded from its middle starts there; without a song ten minutes of
// recording fill the take reel.
TEST_F(RecordReelsTest, TheWoundTape) {
    loadSong(50);
    EXPECT_DOUBLE_EQ(Reels::wound(*model, 1000, 1000, std::nullopt), 0.5);
    Reels::Spin spin;
    const Reels::Frame f = Reels::frame(1000, 1000, std::nullopt, 0.5, false, spin);
    EXPECT_LT(f.supply.pack, Reels::frame(1000, 1000, std::nullopt, 0, false, spin).supply.pack);
    listen(std::nullopt);
    EXPECT_DOUBLE_EQ(Reels::wound(*model, 1300, 1000, std::nullopt), 0.5);
    EXPECT_DOUBLE_EQ(Reels::wound(*model, 1700, 1000, std::nullopt), 1);
    EXPECT_DOUBLE_EQ(Reels::wound(*model, 1700, 1000, 1150), 0.25);
}

// The reels' life cycle: a tick as they start to turn, an alignment tick 0.75 s after the stop and a
// tick as they go at 1.41 s (0.25 s with Reduce Motion, with no other tick); the record key stays down
// until they have gone. A restart before they go keeps them out and the old steps do nothing.
TEST_F(RecordReelsTest, LifeCycle) {
    model->recording.set(true);
    frame();  // the value first seen starts nothing
    EXPECT_FALSE(footer.reelsOut);
    model->recording.set(false);
    frame();
    EXPECT_FALSE(footer.reelsOut);
    EXPECT_TRUE(h.haptics.performed.empty());

    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce);
        h.reduceMotion = reduce;
        h.haptics.performed.clear();
        model->recording.set(true);
        frame();
        EXPECT_TRUE(footer.reelsOut);
        EXPECT_TRUE(footer.drawnAt.count("reels"));
        run(0.6);
        EXPECT_EQ(h.haptics.performed,
                  reduce ? std::vector<Pattern>{} : std::vector<Pattern>{Pattern::generic});
        h.haptics.performed.clear();
        model->recording.set(false);
        frame();
        run(reduce ? 0.2 : 1.3);
        EXPECT_TRUE(footer.reelsOut);
        EXPECT_TRUE(FooterView::transport(*model, Theme::dusk(), footer.reelsOut).recordDown);
        EXPECT_EQ(h.haptics.performed,
                  reduce ? std::vector<Pattern>{} : std::vector<Pattern>{Pattern::alignment});
        run(0.2);
        EXPECT_FALSE(footer.reelsOut);
        EXPECT_EQ(h.haptics.performed.back(), Pattern::generic);
        EXPECT_FALSE(FooterView::transport(*model, Theme::dusk(), footer.reelsOut).recordDown);
    }

    // Restarted 1 s after a stop: the block reopens and stays, the key stays down.
    h.reduceMotion = false;
    model->recording.set(true);
    frame();
    run(1);
    model->recording.set(false);
    frame();
    run(1);
    model->recording.set(true);
    frame();
    const double restarted = footer.reelsStarted;
    h.haptics.performed.clear();
    run(1);
    EXPECT_TRUE(footer.reelsOut);
    EXPECT_FALSE(footer.reelsStopped);
    EXPECT_EQ(footer.reelsStarted, restarted);
    EXPECT_EQ(h.haptics.performed, std::vector<Pattern>{Pattern::generic});  // only the new start's
}

}  // namespace
}  // namespace tessaron
