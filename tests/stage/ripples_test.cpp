// The ripple's stones: thrown by rises of the hit pulse, forgotten after three lives, six at most.
#include "stage/ripples.h"

#include <gtest/gtest.h>

namespace tessaron {
namespace {

TEST(Ripple, RisesOfTheHitPulseThrowStones) {
    struct Case {
        double from, to;
        int stones;
        double strength;
    };
    for (const Case& c : {Case{0, 0.5, 1, 0.7}, Case{0, 0.05, 0, 0}, Case{0, 0.9, 1, 1.0},
                          Case{0.5, 0.55, 0, 0}, Case{0.5, 0.58, 0, 0}, Case{0.8, 0.1, 0, 0}}) {
        Ripple::Motion motion;
        motion.update(0, c.from, 1);
        // A jump to 0.5 on a fresh Motion already throws a stone, so the case 0.5 to 0.55 starts
        // with one. Subtracting this count leaves only what the second update threw.
        const std::size_t before = motion.stones().size();
        motion.update(0.1, c.to, 1);
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        ASSERT_EQ(motion.stones().size() - before, static_cast<std::size_t>(c.stones));
        if (c.stones) {
            EXPECT_NEAR(motion.stones().back().strength, c.strength, 1e-12);
        }
        EXPECT_EQ(motion.lastHit(), c.to);
    }
}

TEST(Ripple, AHitThatStaysHighThrowsOneStone) {
    Ripple::Motion motion;
    // Only the first update is a rise, from rest to 0.9; the other nine repeat the same level.
    for (int i = 0; i < 10; ++i) motion.update(i * 0.1, 0.9, 1);
    EXPECT_EQ(motion.stones().size(), 1u);
}

TEST(Ripple, StonesAreForgottenAfterThreeLives) {
    Ripple::Motion motion;
    motion.update(10, 0.5, 1);
    motion.update(13, 0, 1);  // exactly three lives old: kept
    EXPECT_EQ(motion.stones().size(), 1u);
    motion.update(13.01, 0, 1);
    EXPECT_TRUE(motion.stones().empty());
}

TEST(Ripple, SevenQuickHitsKeepTheNewestSixOldestFirst) {
    Ripple::Motion motion;
    // Each round drops the pulse to 0 first, so that 0.5 is a new rise. The stones fall at 0.05,
    // 0.15 and so on to 0.65, and with a life of 4 none expires, so only the limit of six removes
    // the first.
    for (int i = 0; i < 7; ++i) {
        motion.update(i * 0.1, 0, 4);
        motion.update(i * 0.1 + 0.05, 0.5, 4);
    }
    ASSERT_EQ(motion.stones().size(), 6u);
    const auto groups = motion.packed(1.0);
    EXPECT_FLOAT_EQ(groups[0][0], static_cast<float>(1.0 - 0.15));  // the second hit, now the oldest
    EXPECT_FLOAT_EQ(groups[0][1], 0.7f);
    // A group packs two stones as age and strength, so the sixth stone's age is at index 2 of the
    // third group.
    EXPECT_FLOAT_EQ(groups[2][2], static_cast<float>(1.0 - 0.65));  // the newest
}

TEST(Ripple, EmptyPairsReadMinusOneAndZero) {
    Ripple::Motion motion;
    for (const auto& group : motion.packed(5)) EXPECT_EQ(group, (std::array<float, 4>{-1, 0, -1, 0}));
    motion.update(4, 0.5, 1);
    const auto groups = motion.packed(5);
    // Thrown at 4 and read at 5, the stone has age 1.
    EXPECT_EQ(groups[0], (std::array<float, 4>{1, 0.7f, -1, 0}));
    EXPECT_EQ(groups[1], (std::array<float, 4>{-1, 0, -1, 0}));
}

}  // namespace
}  // namespace tessaron
