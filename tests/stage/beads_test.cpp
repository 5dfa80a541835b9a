// The bead-drawn grown effects' pure logic: the hash and noise every random choice comes from, the
// colony's grower and beads, and the flock's scatter spring and birds.
#include "stage/beads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>
#include <vector>

#include "stage/colony.h"
#include "stage/flock.h"
#include "stage/grown_passes.h"

namespace tessaron {
namespace {

using Strike = SongAnalysis::Strike;

// Checks the arithmetic behind bead-drawn effects without any GL. Random choices come from a
// seeded hash, so equal inputs must give equal beads. The colony's grower and the flock's spring
// keep state between calls, and the tests step them in chosen orders to see when that state
// changes. The drawing functions fill a writer with eight floats per bead, which the tests read by
// offset: the position at 0 and 1, the size at 2, the glow at 3 and the undisturbed x at 6.
TEST(Beads, UnitHashTakesTheLow32BitsAndStaysInZeroToOne) {
    EXPECT_NEAR(unitHash(0), 0.678286, 1e-6);
    EXPECT_NEAR(unitHash(-1), 0.971400, 1e-6);
    for (std::int64_t n : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{12345},
                           std::int64_t{3'600'000'000}, std::int64_t{-987'654'321'012}}) {
        // Adding 2^32 leaves the low 32 bits alone, so the hash must not change, for negative
        // numbers too.
        EXPECT_EQ(unitHash(n), unitHash(n + (std::int64_t{1} << 32)));
        EXPECT_GE(unitHash(n), 0.0);
        EXPECT_LE(unitHash(n), 1.0);
    }
    for (std::int64_t n = -5000; n < 5000; n += 7) {
        const double h = unitHash(n * 104729);
        ASSERT_TRUE(h >= 0 && h <= 1) << n;
    }
}

TEST(Beads, ValueNoiseIsContinuousAcrossWholeTimes) {
    for (std::int64_t seed : {std::int64_t{0}, std::int64_t{7}, std::int64_t{3'600'000'000}}) {
        for (double t = -3; t < 3; t += 0.013) {
            const double v = valueNoise(seed, t);
            ASSERT_GE(v, -1.0);
            ASSERT_LE(v, 1.0);
        }
        for (double whole : {-2.0, 0.0, 1.0, 5.0}) {
            // A hair before a whole time the noise must already be at that time's value, or motion
            // driven by it would jump there.
            EXPECT_NEAR(valueNoise(seed, whole - 1e-9), valueNoise(seed, whole), 1e-6);
            // At a whole time the noise is the hash itself, stretched from 0…1 to −1…1.
            EXPECT_DOUBLE_EQ(valueNoise(seed, whole),
                             2 * unitHash(seed * 7919 + static_cast<std::int64_t>(whole)) - 1);
        }
    }
}

TEST(Beads, WriterStopsAt12000) {
    Beads::Writer writer;
    // The last five beads are dropped without an error, leaving 12,000 × 8 = 96,000 floats.
    for (int i = 0; i < 12'005; ++i) writer.add(i, 0, 0.01, 0, 0, 1, i, 0);
    EXPECT_EQ(writer.count, 12'000);
    EXPECT_EQ(writer.floats.size(), 96'000u);
    // Clearing must keep the memory, so that filling the writer again does not allocate.
    const std::size_t capacity = writer.floats.capacity();
    writer.clear();
    EXPECT_EQ(writer.count, 0);
    EXPECT_EQ(writer.floats.capacity(), capacity);
}

// A colony whose energy rises evenly over a 100-second song.
Colony::Inputs colonyInputs(std::span<const Strike> strikes, double now) {
    Colony::Inputs in;
    // Energy is time / 100, which makes births easy to predict: a strike at 4.5 s is born at
    // 0.045.
    in.energy = [](double t) { return std::clamp(t / 100, 0.0, 1.0); };
    in.now = now;
    // Only a view of the strikes is stored, so the caller's list must outlive these inputs.
    in.strikes = strikes;
    in.seed = 5;
    in.tremor = 0.5;
    in.aspect = 16.0 / 9;
    return in;
}

TEST(Colony, HardStrikesSeedSpotsAtLeastTwoSecondsApart) {
    Colony::Grower grower;
    const std::vector<Strike> strikes{{0, 0.9}, {1.9, 1.0}, {3, 0.5}, {4.5, 0.7}, {10, 0.8}};
    // At time 5 the strike at 10 s is still ahead, and 0.7 at 4.5 s is strong enough. That leaves
    // two spots, and a third once time has reached 20.
    grower.prepare(colonyInputs(strikes, 5));
    ASSERT_EQ(grower.spots().size(), 2u) << "the first at time 0; 1.9 s later is too soon; 0.5 is too weak";
    EXPECT_EQ(grower.spots()[0].time, 0);
    EXPECT_EQ(grower.spots()[1].time, 4.5);
    EXPECT_DOUBLE_EQ(grower.spots()[1].birth, 0.045);
    grower.prepare(colonyInputs(strikes, 20));
    EXPECT_EQ(grower.spots().size(), 3u);

    grower.prepare(colonyInputs(strikes, 4));  // a seek back: rebuilt up to then
    ASSERT_EQ(grower.spots().size(), 1u);

    std::vector<Strike> many;
    // All 60 strikes are strong, 2.5 s apart and in the past, so only the limit of 40 holds the
    // count down.
    for (int i = 0; i < 60; ++i) many.push_back({i * 2.5, 1.0});
    grower.prepare(colonyInputs(many, 1000));
    EXPECT_EQ(grower.spots().size(), 40u);
}

TEST(Colony, RebuildsOnlyForWhatShapesTheSpots) {
    const std::vector<Strike> strikes{{0, 0.9}, {10, 0.9}};
    Colony::Grower grower;
    Colony::Inputs in = colonyInputs(strikes, 20);
    grower.prepare(in);
    const std::vector<Colony::Spot> before = grower.spots();
    // Tells whether one changed input gives a different first spot. It compares the spot's values,
    // so a rebuild with the same outcome counts as none.
    const auto rebuilt = [&](const std::function<void(Colony::Inputs&)>& change) {
        Colony::Inputs changed = colonyInputs(strikes, 20);
        change(changed);
        // Without this step each change would be measured against the previous change instead of
        // the common start.
        grower.prepare(in);  // back in step with the first inputs
        grower.prepare(changed);
        return grower.spots()[0].centre != before[0].centre ||
               grower.spots()[0].maxRadius != before[0].maxRadius || grower.spots()[0].seed != before[0].seed;
    };
    EXPECT_FALSE(rebuilt([](Colony::Inputs& c) { c.rim = 1; }));
    EXPECT_FALSE(rebuilt([](Colony::Inputs& c) { c.aspect = 1; })) << "the point at the middle stays put";
    EXPECT_TRUE(rebuilt([](Colony::Inputs& c) { c.size = 1; }));
    EXPECT_TRUE(rebuilt([](Colony::Inputs& c) {
        c.aspect = 1;
        c.point = {0.2, 0.5};
    }));
    Colony::Inputs wide = colonyInputs(strikes, 20);
    wide.point = {0.2, 0.5};
    grower.prepare(wide);
    const auto centre = grower.spots()[0].centre;
    wide.aspect = 1;
    grower.prepare(wide);
    EXPECT_NE(grower.spots()[0].centre, centre) << "off the middle, the aspect moves the centre";
}

TEST(Colony, SpotsDrawRingsThatStopAtTheirNeighbours) {
    Colony::Spot a;
    a.centre = {0, 0};
    a.birth = 0;
    a.rate = 0.5;
    a.maxRadius = 0.1;
    a.seed = 3;
    a.time = -100;
    Colony::Spot b = a;
    // The centres are 0.15 apart and the radii 0.1, so the two rings overlap and each has to stop
    // inside the other.
    b.centre = {0.15, 0};
    b.seed = 4;
    Colony::Inputs in = colonyInputs({}, 50);
    // Full energy at every time lets both spots, born at 0, reach their largest radius.
    in.energy = [](double) { return 1.0; };
    in.tremor = 0;
    Beads::Writer writer;
    const int count = Colony::writeBeads({a, b}, in, writer);
    ASSERT_GT(count, 0);
    int ring = 0;
    for (int i = 0; i < count; ++i) {
        const float* bead = &writer.floats[static_cast<std::size_t>(i * 8)];
        // Inner dots are told from ring beads by size alone. They may lie anywhere inside a spot,
        // so the ring rules below do not apply to them.
        if (bead[2] < 0.002f) continue;  // the inner scatter
        ++ring;
        const double da = std::hypot(bead[0] - a.centre[0], bead[1] - a.centre[1]);
        const double db = std::hypot(bead[0] - b.centre[0], bead[1] - b.centre[1]);
        EXPECT_FALSE(da < 0.1 - 0.006 - 1e-6 && db < 0.1 - 0.006 - 1e-6);
        // A bead on a's ring may reach at most 0.006 into b, so it stays 0.094 or more from b's
        // centre. Any other ring bead belongs to b and is held to the same distance from a.
        EXPECT_TRUE(std::abs(da - 0.1) < 1e-5 ? db >= 0.094 - 1e-5 : da >= 0.094 - 1e-5);
        EXPECT_EQ(bead[3], 0.0f) << "no flash without tremor";
        EXPECT_EQ(bead[6], bead[0]) << "no breathing without tremor";
    }
    // Two whole rings with a bead every 0.008 would have 2 × 78 beads; the overlap must cost some.
    EXPECT_LT(ring, 2 * static_cast<int>(0.1 * 2 * M_PI / 0.008));

    // A spot born at the final energy never grows; a tiny one still has 12 dots.
    Colony::Spot late = a;
    late.birth = 1;
    EXPECT_EQ(Colony::writeBeads({late}, in, writer), 0);
    Colony::Spot tiny = a;
    // A circumference of about 0.031 has room for only 3 beads at that spacing, so the minimum of
    // 12 decides.
    tiny.maxRadius = 0.005;
    EXPECT_EQ(Colony::writeBeads({tiny}, in, writer), 12);

    // At the song's end the insides are empty.
    in.progress = 1;
    Colony::writeBeads({a}, in, writer);
    for (int i = 0; i < writer.count; ++i)
        EXPECT_GT(writer.floats[static_cast<std::size_t>(i * 8 + 2)], 0.002f);
}

TEST(Flock, ScatterSpringKicksOnRisingHitsWithinItsLimits) {
    Flock::Motion motion;
    motion.update(1.0 / 60, 0.08, 1);  // a rise of 0.08 does not kick
    EXPECT_EQ(motion.rate, 0);
    motion.update(1.0 / 60, 0.58, 1);
    EXPECT_GT(motion.rate, 0);
    // The kick sets the rate to 6 × 0.25 = 1.5, and damping takes off 1.5 × 3 / 60 = 0.075 in the
    // same step. No pull back appears because the scatter was still 0.
    EXPECT_NEAR(motion.rate, 6 * 0.25 - (1.0 / 60) * 3 * 1.5, 1e-9);
    const Flock::Motion before = motion;
    motion.update(0, 0.58, 1);
    EXPECT_EQ(motion.rate, before.rate) << "a zero step leaves the spring";
    EXPECT_EQ(motion.scatter, before.scatter);
    // Two copies of one state, so the length of the step is the only difference between them.
    Flock::Motion big = before, capped = before;
    big.update(1.0, 0.58, 1);
    capped.update(0.05, 0.58, 1);
    EXPECT_EQ(big.scatter, capped.scatter) << "a step over 0.05 s counts as 0.05 s";
    // The hit stays at 0.58 and so never rises again: the spring just settles, and must not swing
    // below 0 on the way.
    for (int i = 0; i < 600; ++i) {
        motion.update(0.05, 0.58, 1);
        ASSERT_GE(motion.scatter, 0);
    }
    Flock::Motion still;
    still.update(1.0 / 60, 1, 0);
    EXPECT_EQ(still.rate, 0) << "amount 0 does not kick";
}

Flock::Inputs flockInputs() {
    Flock::Inputs in;
    in.grown = 1;
    in.seed = 42;
    // 0.4 × 1400 + 100 = 660, inside the limits of 100 and 1500.
    in.birds = grownCount(0.4, 0.4, 1400, 100, 100, 1500);
    in.tremor = 0.8;
    in.time = 12.3;
    in.aspect = 16.0 / 9;
    return in;
}

TEST(Flock, BirdsAppearWithGrowthAndLandAtTheEnd) {
    Beads::Writer writer;
    Flock::Inputs in = flockInputs();
    EXPECT_EQ(in.birds, 660);
    in.grown = 0;
    EXPECT_EQ(Flock::writeBeads(in, writer), 0);
    in.grown = 1;
    EXPECT_EQ(Flock::writeBeads(in, writer), 660);
    // At 86 % of the song all birds are still drawn; the thinning out comes after that.
    in.progress = 0.86;
    EXPECT_EQ(Flock::writeBeads(in, writer), 660);
    in.progress = 1;
    // 30 % of the 660 birds are left at the end. The writer starts anew on each call, so these are
    // its first 198 beads.
    ASSERT_EQ(Flock::writeBeads(in, writer), 198);
    for (int i = 0; i < 198; ++i) {
        // The same hash that picks a bird's place is worked out here, to pass over those that need
        // not lie in the narrow band near the ground.
        if (unitHash(42 * 1000 + i + 9) < 0.5) continue;
        const float y = writer.floats[static_cast<std::size_t>(i * 8 + 1)];
        EXPECT_GE(y, -0.44f - 1e-6f);
        EXPECT_LE(y, -0.42f + 1e-6f);
    }
}

TEST(Flock, AmountZeroNeitherGathersFluttersGlowsNorScatters) {
    Flock::Inputs calm = flockInputs();
    calm.tremor = 0;
    Flock::Inputs pushed = calm;
    pushed.low = 1;
    pushed.flutter = 1;
    Beads::Writer a, b;
    Flock::writeBeads(calm, a);
    Flock::writeBeads(pushed, b);
    // With tremor 0, full low and flutter inputs must not change a single float.
    EXPECT_EQ(a.floats, b.floats);
    for (int i = 0; i < a.count; ++i) {
        EXPECT_EQ(a.floats[static_cast<std::size_t>(i * 8 + 3)], 0.0f);
        // The drawn x equals the undisturbed x, so no bird is pushed aside.
        EXPECT_EQ(a.floats[static_cast<std::size_t>(i * 8)], a.floats[static_cast<std::size_t>(i * 8 + 6)]);
    }
    Flock::Motion motion;
    motion.update(0.05, 1, 0);
    EXPECT_EQ(motion.scatter, 0);

    // A separate writer shows that the result depends on the inputs alone and not on what was
    // drawn before.
    Beads::Writer again;
    Flock::writeBeads(pushed, again);
    EXPECT_EQ(again.floats, b.floats) << "equal inputs, identical birds";
}

}  // namespace
}  // namespace tessaron
