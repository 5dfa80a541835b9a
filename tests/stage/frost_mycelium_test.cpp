// The frost's and the mycelium's pure logic: their motions, growers and beads, growing frame by frame
// against building at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <span>
#include <vector>

#include "audio/song_analysis.h"
#include "stage/frost.h"
#include "stage/grown_passes.h"
#include "stage/mycelium.h"

namespace tessaron {
namespace {

using Strike = SongAnalysis::Strike;
constexpr double kPi = std::numbers::pi;

// The energy curve of a 180 s song: a straight rise held at 0 before the start and at 1 after the
// end, so 45 s gives 0.25.
double linear(double t) { return std::clamp(t / 180, 0.0, 1.0); }

std::vector<Strike> songStrikes() {
    std::vector<Strike> strikes;
    // One strike every 1.45 s from 1 s on. The strength is hashed from the time in tenths of a
    // second (the first key is 10), so every run gets the same song.
    for (double t = 1; t < 180; t += 1.45)
        strikes.push_back({t, 0.35 + 0.65 * unitHash(static_cast<std::int64_t>(t * 10))});
    return strikes;
}

// The strikes are a view, not a copy: the vector behind them has to live as long as the inputs are
// used. Fields not set here keep their defaults.
Frost::Inputs frostInputs(std::span<const Strike> strikes, double now) {
    Frost::Inputs in;
    in.energy = linear;
    in.now = now;
    in.strikes = strikes;
    in.seed = 9;
    in.aspect = 16.0 / 9;
    return in;
}

TEST(Frost, TrunksAreBornOverTheFirstTwoPercent) {
    Frost::Grower grower;
    Frost::Inputs in = frostInputs({}, 0);
    in.ferns = grownCount(0, 0.35, 9.99, 3, 1, 12);
    grower.prepare(in);
    ASSERT_EQ(grower.ferns().size(), 3u);
    EXPECT_DOUBLE_EQ(grower.ferns()[0].birth, 0);
    // Three trunks share the span evenly: 0.02 / 2 = 0.01 between neighbours.
    EXPECT_DOUBLE_EQ(grower.ferns()[1].birth, 0.01);
    EXPECT_DOUBLE_EQ(grower.ferns()[2].birth, 0.02);
    // A single trunk has no neighbour to share the span with, so its birth must simply be 0.
    // Preparing the same grower again has to replace the three ferns, not add to them.
    in.ferns = 1;
    grower.prepare(in);
    ASSERT_EQ(grower.ferns().size(), 1u);
    EXPECT_EQ(grower.ferns()[0].birth, 0);
    EXPECT_EQ(grownCount(1e308, 0.35, 9.99, 3, 1, 12), 12);
    // NaN must still give a usable count; 6 agrees with 3 + 9.99 × 0.35 = 6.4965 cut to a whole
    // number.
    EXPECT_EQ(grownCount(NAN, 0.35, 9.99, 3, 1, 12), 6);
}

TEST(Frost, EdgeWalkGoesClockwiseFromTheTopLeft) {
    const double aspect = 16.0 / 9;
    const struct {
        // The distance walked along the edge of a frame of height 1 and width aspect, centred on
        // the origin. For aspect + 0.25 the whole top is used up and a quarter of the right side
        // follows, so y = 0.5 - 0.25 = 0.25.
        double u;
        std::array<double, 2> at;
    } cases[] = {{0, {-aspect / 2, 0.5}},
                 {aspect, {aspect / 2, 0.5}},
                 {aspect + 0.25, {aspect / 2, 0.25}},
                 {aspect + 1, {aspect / 2, -0.5}},
                 {2 * aspect + 1, {-aspect / 2, -0.5}},
                 {2 * aspect + 1.5, {-aspect / 2, 0}}};
    for (const auto& c : cases) {
        const auto at = Frost::edgeAt(c.u, aspect);
        EXPECT_NEAR(at[0], c.at[0], 1e-12) << c.u;
        EXPECT_NEAR(at[1], c.at[1], 1e-12) << c.u;
    }
}

TEST(Frost, HardStrikesAddSideFernsThreeSecondsApartAtMostSixteen) {
    // Of these only the first counts: the second comes 2.9 s after it, and the third is far enough
    // away but too weak at 0.5. Three trunks and one side fern make the 4 below.
    const std::vector<Strike> close{{10, 0.9}, {12.9, 0.9}, {20, 0.5}};
    Frost::Grower grower;
    Frost::Inputs in = frostInputs(close, 30);
    in.ferns = 3;
    grower.prepare(in);
    EXPECT_EQ(grower.ferns().size(), 4u);
    std::vector<Strike> many;
    // Forty full strikes 3.5 s apart, the last at 136.5 s and so well before now. They pass both
    // the strength and the distance rule, which leaves the limit of sixteen as the only thing to
    // stop them.
    for (int i = 0; i < 40; ++i) many.push_back({i * 3.5, 1});
    Frost::Grower full;
    full.prepare(frostInputs(many, 1000));
    EXPECT_EQ(static_cast<int>(full.ferns().size()), full.trunks() + 16);
}

TEST(Frost, ShiverKicksAboveItsThresholdAndDecays) {
    Frost::Motion motion;
    motion.update(0.01, 0.08, 1);
    EXPECT_EQ(motion.shiver, 0);
    motion.update(0.01, 0.9, 1);
    const double strong = motion.shiver;
    // The kick is the strike less the threshold, 0.9 - 0.08 = 0.82, and the same update already
    // lets it decay over its 0.01 s.
    EXPECT_NEAR(strong, 0.82 * std::exp(-0.01 / 0.3), 1e-12);
    motion.update(0.01, 0.0, 1);
    // This kick would be 0.3 - 0.08 = 0.22 against roughly 0.77 still left; with no time passing,
    // the shiver must stay as it was.
    motion.update(0.0, 0.3, 1);  // a weaker kick never lowers a stronger shiver
    EXPECT_NEAR(motion.shiver, strong * std::exp(-0.01 / 0.3), 1e-12);
    Frost::Motion big = motion, capped = motion;
    // A step is cut to 0.05 s, so one long frame decays no further than a short one.
    big.update(1.0, 0, 1);
    capped.update(0.05, 0, 1);
    EXPECT_EQ(big.shiver, capped.shiver);
}

// One fern straight across, its length and growth fixed, to count what it draws.
struct OneFern {
    // Born at energy 0.1 and growing 1.0 per unit of energy up to a length of 0.4: at energy 0.106
    // it shows 0.106 - 0.1 = 0.006.
    Frost::Fern fern{{0, 0}, 0, 0.4, 0.1, 1.0, 5};
    Frost::Inputs in = frostInputs({}, 0);
    Beads::Writer writer;
    int draw(double energy, double fine = 0, double sun = 0) {
        // The energy is captured by value because the function stays in the inputs after this call
        // returns. It ignores the time, so the fern sees exactly the energy given.
        in.energy = [energy](double) { return energy; };
        in.fine = fine;
        in.sun = sun;
        return Frost::writeBeads({fern}, in, writer);
    }
    // A bead takes eight floats, the first two being x and y. The fern starts at the origin and
    // runs along y = 0, so the largest x on that line is the trunk's reach.
    double reach() const {  // the trunk's last bead (the first stroke)
        double far = 0;
        for (int i = 0; i < writer.count; ++i)
            if (writer.floats[static_cast<std::size_t>(i * 8 + 1)] == 0)
                far = std::max<double>(far, writer.floats[static_cast<std::size_t>(i * 8)]);
        return far;
    }
};

TEST(Frost, FernsGrowFromTheirBirthMeltInTheSunAndBranchByFine) {
    OneFern one;
    EXPECT_EQ(one.draw(0.09), 0);
    EXPECT_EQ(one.draw(0.106), 0) << "visible length 0.006 is not yet drawn";
    EXPECT_GT(one.draw(0.107), 0);
    // Beads stand every 0.006 along the visible length: the last within one step of its end.
    one.draw(1);
    EXPECT_GT(one.reach(), 0.4 - 0.006);
    EXPECT_LE(one.reach(), 0.4 + 1e-6);
    // A sun of 0.95 already counts as full: 0.4 × 0.65 = 0.26. Each draw starts the writer afresh,
    // or the longer trunk from before would still be found.
    one.draw(1, 0, 0.95);  // at full sun 35 % shorter
    EXPECT_GT(one.reach(), 0.26 - 0.006);
    EXPECT_LE(one.reach(), 0.26 + 1e-6);

    // Barbs stand every 0.045 at Fine 0 and every 0.025 at Fine 1; sub-barbs only above 0.3.
    const auto barbBases = [&](double fine) {
        one.draw(1, fine);
        std::vector<float> starts;
        for (int i = 0; i < one.writer.count; ++i) {
            // The third float is the radius, and a barb begins at exactly 0.0016, so this picks
            // its first bead. The seventh float is the x of its base, which on this fern is the
            // distance along the trunk.
            const float r = one.writer.floats[static_cast<std::size_t>(i * 8 + 2)];
            if (r == 0.0016f) starts.push_back(one.writer.floats[static_cast<std::size_t>(i * 8 + 6)]);
        }
        return starts;
    };
    const auto coarse = barbBases(0);
    ASSERT_FALSE(coarse.empty());
    EXPECT_NEAR(coarse.front(), 0.045, 1e-6);
    EXPECT_NEAR(barbBases(1).front(), 0.025, 1e-6);
    const auto subs = [&](double fine) {
        one.draw(1, fine);
        int count = 0;
        for (int i = 0; i < one.writer.count; ++i)
            count +=
                one.writer.floats[static_cast<std::size_t>(i * 8 + 2)] < 0.00111f;  // barbs taper to 0.00112
        return count;
    };
    // The limit itself still gives none; Fine has to be above 0.3.
    EXPECT_EQ(subs(0.3), 0);
    EXPECT_GT(subs(0.8), 0);
}

TEST(Frost, GrownFrameByFrameMatchesBuildingOnce) {
    const std::vector<Strike> strikes = songStrikes();
    // Compares exactly, without tolerance: growing in steps has to give the very same numbers as
    // building at once, not merely close ones.
    const auto same = [](const std::vector<Frost::Fern>& a, const std::vector<Frost::Fern>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].origin != b[i].origin || a[i].length != b[i].length || a[i].birth != b[i].birth ||
                a[i].seed != b[i].seed)
                return false;
        return true;
    };
    Frost::Grower stepped, once, upTo60;
    for (double t = 0; t <= 180; t += 1.0 / 30) stepped.prepare(frostInputs(strikes, t));
    // Adding 1/30 over and over gathers rounding error, so the loop may stop just short of 180.
    // This call puts both growers at the same moment.
    stepped.prepare(frostInputs(strikes, 180));
    once.prepare(frostInputs(strikes, 180));
    // Makes sure that strikes did add ferns; with trunks alone the comparison would say little
    // about growing.
    EXPECT_GT(once.ferns().size(), static_cast<std::size_t>(once.trunks()));
    EXPECT_TRUE(same(stepped.ferns(), once.ferns()));
    // Jumping back in the song must drop the ferns that came after 60 s. The smaller count checked
    // below shows that there were some to drop.
    stepped.prepare(frostInputs(strikes, 60));
    upTo60.prepare(frostInputs(strikes, 60));
    EXPECT_TRUE(same(stepped.ferns(), upTo60.ferns()));
    EXPECT_LT(upTo60.ferns().size(), once.ferns().size());
    // Drawing only: Fine, the sun and the shiver never rebuild.
    Frost::Inputs drawn = frostInputs(strikes, 60);
    drawn.fine = 1;
    drawn.sun = 1;
    drawn.shiver = 0.5;
    stepped.prepare(drawn);
    EXPECT_TRUE(same(stepped.ferns(), upTo60.ferns()));
    // The aspect moves the edges the ferns grow from, so unlike the drawing inputs it has to
    // rebuild them.
    drawn.aspect = 1;
    stepped.prepare(drawn);
    EXPECT_FALSE(same(stepped.ferns(), upTo60.ferns()));
}

// Like the frost's inputs, these only view the strikes, so the caller's vector has to stay alive.
Mycelium::Inputs myceliumInputs(std::span<const Strike> strikes, double now) {
    Mycelium::Inputs in;
    in.energy = linear;
    in.now = now;
    in.strikes = strikes;
    in.seed = 4;
    in.aspect = 16.0 / 9;
    return in;
}

TEST(Mycelium, RootIsDrawnBeforeAnythingGrows) {
    Mycelium::Grower grower;
    Mycelium::Inputs in = myceliumInputs({}, 0);
    in.breath = 1;
    EXPECT_EQ(grower.beads(in), 14);
    for (int i = 0; i < 14; ++i) {
        // The fifth float of a bead is its style: 2 for the root here, 0 and 1 in the sprig test
        // below.
        EXPECT_EQ(grower.out()[static_cast<std::size_t>(i * 8 + 4)], 2.0f);
        EXPECT_FLOAT_EQ(grower.out()[static_cast<std::size_t>(i * 8 + 3)], 0.06f)
            << "amount 0: 0.06 × breath";
    }
}

TEST(Mycelium, TrunksFanRoundStraightUpAndOnlyOddOnesTwin) {
    const auto trunks = Mycelium::makeTrunks(3, 4, {0, 0}, 0.5, 0.5);
    ASSERT_EQ(trunks.size(), 3u);
    // The fan is centred on straight up, π/2, with 0.625 between neighbours; the hash then shifts
    // each heading a little.
    const double base[] = {kPi / 2 - 0.625, kPi / 2, kPi / 2 + 0.625};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const double expected = base[i] + (unitHash(31 * 4 + i) - 0.5) * 0.25;
        if (i == 1 && unitHash(41 * 4 + 1) < 0.6) continue;  // a twin takes trunk 0's heading
        EXPECT_NEAR(trunks[static_cast<std::size_t>(i)].heading0, expected, 1e-12);
    }
    // Find a seed whose trunk 1 twins: the pair shares a heading and winds on opposite sides.
    std::int64_t seed = 0;
    while (!(unitHash(41 * seed + 1) < 0.6)) ++seed;
    const auto twins = Mycelium::makeTrunks(3, seed, {0, 0}, 0.5, 1);
    EXPECT_EQ(twins[1].heading0, twins[0].heading0);
    const auto a = twins[0].pointAt(0.1), b = twins[1].pointAt(0.1);
    // The twins start from the same point with the same heading, so a distance at length 0.1 can
    // come only from their winding.
    EXPECT_GT(std::hypot(a[0] - b[0], a[1] - b[1]), 0.005);
    const auto ends0 = twins[0].pointAt(0.0), ends1 = twins[1].pointAt(0.0);
    EXPECT_EQ(ends0, ends1);
}

TEST(Mycelium, PathHelpersInterpolateAndHoldAtTheEnd) {
    Mycelium::Segment segment;
    // Two steps of 0.014, first right and then up. Length 0.007 is therefore the middle of the
    // first step, and any length outside the path holds at the nearer end.
    segment.path = {{0, 0}, {0.014, 0}, {0.014, 0.014}};
    EXPECT_NEAR(segment.pointAt(0.007)[0], 0.007, 1e-12);
    EXPECT_EQ(segment.pointAt(1), (std::array<double, 2>{0.014, 0.014}));
    EXPECT_EQ(segment.pointAt(-1), (std::array<double, 2>{0, 0}));
    EXPECT_NEAR(segment.headingAt(0.001), 0, 1e-12);
    EXPECT_NEAR(segment.headingAt(5), kPi / 2, 1e-12);
}

TEST(Mycelium, BranchesFollowHardStrikesWithTheirStride) {
    const auto hardStrikes = [](int n, double gap) {
        std::vector<Strike> strikes;
        for (int i = 0; i < n; ++i) strikes.push_back({5 + i * gap, 0.9});
        return strikes;
    };
    const auto s44 = hardStrikes(44, 4.1), s21 = hardStrikes(21, 4.1);
    Mycelium::Grower grower;
    // Now is 0, before any strike has sounded, and the stride is already 2: it follows from the
    // whole list. It therefore does not change while the song plays, which would move branches
    // already grown.
    grower.prepare(myceliumInputs(s44, 0));
    EXPECT_EQ(grower.every(), 2);
    grower.prepare(myceliumInputs(s21, 0));
    EXPECT_EQ(grower.every(), 1);

    // A strike 4 s after the last branch makes none; so does one while no thread is still growing
    // (then lastTime stays).
    const std::vector<Strike> close{{40, 0.9}, {43.9, 0.9}};
    Mycelium::Grower near;
    // The second strike is 3.9 s after the first, so three threads and one branch make four
    // segments.
    Mycelium::Inputs in = myceliumInputs(close, 50);
    in.threads = 3;
    near.prepare(in);
    EXPECT_EQ(near.segments().size(), 4u);
    EXPECT_EQ(near.lastTime(), 40);
    // At 0.5 s the energy is about 0.003 and no thread is growing. Had this strike set lastTime
    // all the same, it would hold back branches in the seconds after it.
    const std::vector<Strike> early{{0.5, 0.9}};
    Mycelium::Grower none;
    Mycelium::Inputs before = myceliumInputs(early, 10);
    before.threads = 3;
    none.prepare(before);
    EXPECT_EQ(none.segments().size(), 3u);
    EXPECT_EQ(none.lastTime(), -1e9);
}

TEST(Mycelium, MotionPulsesAndLeanSpring) {
    Mycelium::Motion motion;
    motion.update(0.01, 0, 0, 0.08, 1);
    EXPECT_TRUE(motion.pulses.empty());
    motion.update(0.01, 1, 0, 0.5, 1);  // no pulse before: an even count kicks left
    EXPECT_LT(motion.rate, 0);
    motion.update(0.01, 1.1, 0, 0, 1);
    const double before = motion.rate;
    // No time passes in this step, so the difference in rate is the kick alone: half the strike,
    // 0.5 × 0.5 = 0.25.
    motion.update(0.0, 1.2, 0, 0.5, 1);  // one pulse before: kicks right
    EXPECT_NEAR(motion.rate - before, 0.25, 1e-12);
    // Ten more pulses, at 2.0 to 2.9, join the two from before. Keeping the last eight of the
    // twelve leaves 2.2 to 2.9.
    for (int i = 0; i < 10; ++i) {
        motion.update(0, 2 + i * 0.1, 0, 0, 1);
        motion.update(0, 2 + i * 0.1, 0, 0.9, 1);
    }
    EXPECT_EQ(motion.pulses.size(), 8u);
    EXPECT_DOUBLE_EQ(motion.pulses.front().first, 2.2) << "the oldest dropped";
    // By now the kept pulses are 6.1 to 6.8 s old and have to go. Their age is counted from the
    // time given, as the step itself is 0.
    motion.update(0, 9, 0, 0, 1);
    for (const auto& pulse : motion.pulses) EXPECT_LE(9 - pulse.first, 6.0);

    Mycelium::Motion big = motion, capped = motion;
    big.update(1.0, 9, 0.5, 0, 1);
    capped.update(0.05, 9, 0.5, 0, 1);
    EXPECT_EQ(big.lean, capped.lean);
    Mycelium::Motion still;
    // Five seconds with a full strike at every tenth step, all at amount 0. The lean has to be
    // exactly 0, not just small.
    for (int i = 0; i < 100; ++i) still.update(0.05, i * 0.05, 1, i % 10 == 0 ? 1.0 : 0.0, 0);
    EXPECT_EQ(still.lean, 0) << "amount 0 neither leans nor sways";
}

TEST(Mycelium, SprigsOpenOnGrownThreadsAndSporesRiseLate) {
    Mycelium::Segment segment;
    segment.seed = 1234;
    segment.maxLength = 0.1;
    segment.birth = 0;
    segment.rate = 1;
    segment.path = {{0, 0}};
    // Eight steps make a path of 0.112, a little more than maxLength, so it is maxLength that ends
    // the thread at 0.1.
    for (int k = 1; k <= 8; ++k) segment.path.push_back({0, 0.014 * k});
    Mycelium::Inputs in = myceliumInputs({}, 0);
    Beads::Writer writer;
    const auto count = [&](double energy, double progress, int style) {
        // Captured by value: the direct call to writeBeads near the end still uses this function
        // after count has returned.
        in.energy = [energy](double) { return energy; };
        in.progress = progress;
        Mycelium::writeBeads({segment}, in, writer);
        int n = 0;
        for (int i = 0; i < writer.count; ++i)
            n += writer.floats[static_cast<std::size_t>(i * 8 + 4)] == style;
        return n;
    };
    const int thread = count(0.1, 0, 0);
    // One bead every 0.007 and one at the start: 0.1 / 0.007 is 14.3, so 14 + 1 = 15.
    EXPECT_EQ(thread, static_cast<int>(0.1 / 0.007) + 1) << "fully grown, not yet ripe: no sprigs";
    // Opening sprigs add beads of the thread's own style 0, so the count has to rise above the
    // bare thread's.
    EXPECT_GT(count(0.1 + 1.0 / 12, 0, 0), thread);
    const int ripe = count(0.1 + 1.0 / 6, 0, 1);
    EXPECT_GE(ripe, 9);
    // The first spore rises from 0.84 + 0.16 × its hash and is gone 0.2 of the song later.
    const double first = 0.84 + 0.16 * unitHash(segment.seed + 90);
    // Sprigs have beads of style 1 as well. Taking the two counts from each other cancels them and
    // leaves the one spore that goes between the two moments.
    EXPECT_EQ(count(1, first + 0.199, 1) - count(1, first + 0.201, 1), 1);
    in.progress = first + 0.01;
    Mycelium::writeBeads({segment}, in, writer);
    bool risen = false;
    for (int i = 0; i < writer.count; ++i) {
        // The second float is the bead's y and the eighth the y of its base, so a style 1 bead
        // clearly above its base is a spore on its way up.
        const float* b = &writer.floats[static_cast<std::size_t>(i * 8)];
        if (b[4] == 1 && b[1] > b[7] + 0.003f) risen = true;
    }
    EXPECT_TRUE(risen);
}

TEST(Mycelium, GrownFrameByFrameMatchesBuildingOnce) {
    const std::vector<Strike> strikes = songStrikes();
    const auto same = [](const std::vector<Mycelium::Segment>& a, const std::vector<Mycelium::Segment>& b) {
        if (a.size() != b.size()) return false;
        // The paths are compared point by point and exactly, so one differing step in the winding
        // is enough to fail.
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].path != b[i].path || a[i].birth != b[i].birth || a[i].attach != b[i].attach)
                return false;
        return true;
    };
    Mycelium::Grower stepped, once, upTo60;
    for (double t = 0; t <= 180; t += 1.0 / 30) stepped.prepare(myceliumInputs(strikes, t));
    stepped.prepare(myceliumInputs(strikes, 180));
    once.prepare(myceliumInputs(strikes, 180));
    EXPECT_GT(once.segments().size(), 7u);
    EXPECT_TRUE(same(stepped.segments(), once.segments()));
    // A jump back to 60 s has to give the same threads as a grower that never went past it.
    stepped.prepare(myceliumInputs(strikes, 60));
    upTo60.prepare(myceliumInputs(strikes, 60));
    EXPECT_TRUE(same(stepped.segments(), upTo60.segments()));
}

}  // namespace
}  // namespace tessaron
