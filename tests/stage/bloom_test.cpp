// The poppies' pure logic: the sway and drop motion, the plants' shapes and drawing order, the packing
// of a shape into its record, and the two geometric helpers.
#include "stage/bloom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stage/grown_passes.h"

namespace tessaron {
namespace {

using Bloom::Kind;

constexpr int kKind = 56;  // float offsets inside a record
constexpr int kAlpha = 57;
constexpr int kEnds = 60;
constexpr int kCentre = 68;
constexpr int kBox = 80;

float field(const std::vector<float>& floats, int record, int offset) {
    return floats[static_cast<std::size_t>(record * Bloom::kRecordFloats + offset)];
}

std::vector<Kind> kinds(const std::vector<float>& floats, int count) {
    std::vector<Kind> out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<Kind>(static_cast<int>(field(floats, i, kKind))));
    return out;
}

TEST(Bloom, StemsComeFromTheFirstValueThroughTheCountHelper) {
    const double initial = params(EffectKind::poppies)[0].initial;
    const struct {
        double position;
        int stems;
    } cases[] = {{0, 1}, {0.25, 1}, {0.26, 2}, {1, 4}, {-3, 1}, {1e308, 4}, {INFINITY, 3}, {NAN, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(grownCount(c.position, initial, 3.99, 1, 1, 4), c.stems);
    }
}

// Plants are drawn smallest first, the largest (plant 0) last: told apart here by the height of their
// stems at growth 0, 0.12 × scale above the ground.
TEST(Bloom, PlantsAreDrawnInTheirOrder) {
    const struct {
        int stems;
        std::vector<int> plants;
    } cases[] = {{1, {0}}, {2, {1, 0}}, {3, {1, 2, 0}}, {4, {3, 1, 2, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stems);
        Bloom::Inputs in;
        in.stems = c.stems;
        std::vector<float> floats;
        const int count = Bloom::geometry(in, floats);
        ASSERT_EQ(count, 7 * c.stems);
        std::vector<int> order;
        for (int i = 0; i < count; ++i) {
            if (field(floats, i, kKind) != 0) continue;
            const double height = field(floats, i, kEnds + 1) - field(floats, i, kEnds);
            for (int plant = 0; plant < 4; ++plant)
                if (std::abs(height - 0.12 * Bloom::plants()[static_cast<std::size_t>(plant)].scale) < 1e-5)
                    order.push_back(plant);
        }
        EXPECT_EQ(order, c.plants);
    }
}

// A bud before anything grows: a stem 0.12 × scale high, its receptacle, four folded petals and the cap;
// no fronds, no floor, no stamens.
TEST(Bloom, UngrownPlantIsAStemAndAClosedBud) {
    Bloom::Inputs in;
    in.open = 0;
    std::vector<float> floats;
    const int count = Bloom::geometry(in, floats);
    EXPECT_EQ(kinds(floats, count), (std::vector<Kind>{Kind::stem, Kind::receptacle, Kind::petal, Kind::petal,
                                                       Kind::petal, Kind::petal, Kind::cap}));
    EXPECT_NEAR(field(floats, 0, kEnds + 1) - field(floats, 0, kEnds), 0.12, 1e-6);
    EXPECT_EQ(field(floats, 0, kEnds), -0.52f);
}

// Fully risen and without lean, the heads of plants 0 and 1 stand at their offsets from the point, within
// the foot's wobble, at any aspect; grown fully, the flowers have fronds, floors and stamens.
TEST(Bloom, GrownHeadsStandAtTheirOffsets) {
    for (double aspect : {1.0, 16.0 / 9}) {
        Bloom::Inputs in;
        in.open = 1;
        in.sun = 1;
        in.stems = 2;
        in.aspect = aspect;
        in.time = 3.7;
        std::vector<float> floats;
        const int count = Bloom::geometry(in, floats);
        std::vector<std::pair<float, float>> heads;
        int floors = 0, stamens = 0, fronds = 0;
        for (int i = 0; i < count; ++i) {
            const Kind kind = static_cast<Kind>(static_cast<int>(field(floats, i, kKind)));
            if (kind == Kind::receptacle)
                heads.emplace_back(field(floats, i, kCentre), field(floats, i, kCentre + 1));
            floors += kind == Kind::floor;
            stamens += kind == Kind::stamens;
            fronds += kind == Kind::frond;
            EXPECT_NE(kind, Kind::cap);
        }
        ASSERT_EQ(heads.size(), 2u);  // plant 1, then plant 0
        EXPECT_NEAR(heads[1].first, 0.0, 0.004);
        EXPECT_NEAR(heads[1].second, 0.0, 1e-6);
        EXPECT_NEAR(heads[0].first, -0.36, 0.004);
        EXPECT_NEAR(heads[0].second, -0.02, 1e-6);
        EXPECT_EQ(floors, 2);
        EXPECT_EQ(stamens, 4);
        EXPECT_EQ(fronds, 6);
    }
}

TEST(Bloom, HitsRiseOnlyAboveTheirThreshold) {
    Bloom::Motion motion;
    motion.step(1.0 / 60, 1, 0.25, 0, 0.8, 0, 0, 0, 1);
    const double gustBefore = motion.gust;  // the first frame rose by 0.25 from 0
    EXPECT_NEAR(gustBefore, 0.8 * 0.25, 1e-12);
    motion.step(1.0 / 60, 1, 0.5, 0, 0.8, 0, 0, 0, 1);
    EXPECT_NEAR(motion.gust, std::max(gustBefore * std::exp(-(1.0 / 60) / 0.35), 0.8 * 0.25), 1e-12);
    EXPECT_GT(motion.rate[0], 0) << "even plants are knocked one way";
    EXPECT_LT(motion.rate[1], 0) << "odd plants the other";

    const double gust = motion.gust;
    motion.step(1.0 / 60, 1, 0.55, 0, 0.8, 0, 0, 0, 1);  // 0.05 counts as no rise
    EXPECT_NEAR(motion.gust, gust * std::exp(-(1.0 / 60) / 0.35), 1e-12);
    EXPECT_EQ(motion.lastHit, 0.55);
}

// Late in the song strong hits drop petals one at a time, petal by petal across the plants, never
// closer than 1.2 motion-time units; seeking back below 80 % brings them all back.
TEST(Bloom, PetalsDropInTheirOrderAndComeBackOnASeek) {
    Bloom::Motion motion;
    const double late = (0.9 - 0.86) / 0.14;
    std::vector<int> order;
    double time = 0;
    for (int beat = 0; beat < 30 && order.size() < 8; ++beat) {
        time += 0.7;
        motion.step(1.0 / 60, 1, 0, 0, 0.5, time, 0.9, late, 2);
        motion.step(1.0 / 60, 1, 0.5, 0, 0.5, time, 0.9, late, 2);  // a rise of 0.5
        for (const auto& [key, at] : motion.drops)
            if (at == time) order.push_back(key);
    }
    EXPECT_EQ(order, (std::vector<int>{2, 6, 0, 4, 3, 7, 1, 5}));
    std::vector<double> times;
    for (const auto& entry : motion.drops) times.push_back(entry.second);
    std::sort(times.begin(), times.end());
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i] - times[i - 1], 1.2);

    motion.step(1.0 / 60, 1, 0, 0, 0.5, time + 5, 0.79, 0, 2);
    EXPECT_TRUE(motion.drops.empty());
}

TEST(Bloom, DroppedPetalsFallAndFadeThenGo) {
    Bloom::Inputs in;
    in.open = 1;
    in.sun = 1;
    in.time = 20;
    std::vector<float> floats;
    const auto petals = [&] {
        const int count = Bloom::geometry(in, floats);
        std::vector<float> alphas;
        for (int i = 0; i < count; ++i)
            if (field(floats, i, kKind) == 3) alphas.push_back(field(floats, i, kAlpha));
        return alphas;
    };
    EXPECT_EQ(petals(), (std::vector<float>{1, 1, 1, 1}));
    in.drops = {{2, 20 - 3.3}};
    EXPECT_EQ(petals(), (std::vector<float>{1, 1, 1}));
    in.drops = {{2, 20 - 2.7}};
    const std::vector<float> falling = petals();
    ASSERT_EQ(falling.size(), 4u);
    EXPECT_FLOAT_EQ(falling.back(), 0.5f) << "1 − ss(0.5), after the attached ones";
    in.drops = {{2, 20}};  // the frame of its drop: still with the others
    EXPECT_EQ(petals(), (std::vector<float>{1, 1, 1, 1}));
}

TEST(Bloom, ArcPointIsContinuousAcrossItsStraightCase) {
    for (double t : {0.0, 0.3, 1.0}) {
        const auto straight = Bloom::arcPoint(t, 0.2, 0.01, 0.7, 0.7 + 0.0000999);
        const auto curved = Bloom::arcPoint(t, 0.2, 0.01, 0.7, 0.7 + 0.0001001);
        EXPECT_NEAR(straight.first, curved.first, 2e-5);
        EXPECT_NEAR(straight.second, curved.second, 2e-5);
    }
    const auto end = Bloom::arcPoint(1, 1, 0, 0, M_PI / 2);  // a quarter circle of length 1
    EXPECT_NEAR(end.first, 2 / M_PI, 1e-12);
    EXPECT_NEAR(end.second, 2 / M_PI, 1e-12);
}

TEST(Bloom, HullKeepsOnlyCornersAndTheEndsOfCollinearPoints) {
    using P = Bloom::Point;
    EXPECT_EQ(Bloom::hull({{2, 0}, {0, 0}, {1, 0}}), (std::vector<P>{{0, 0}, {2, 0}}));
    EXPECT_EQ(Bloom::hull({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {1, 1}}),
              (std::vector<P>{{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
    EXPECT_EQ(Bloom::hull({{1, 1}, {0, 0}}), (std::vector<P>{{0, 0}, {1, 1}}));
}

TEST(Bloom, ShapesPackIntoTheirRecords) {
    Bloom::Shape stem;
    stem.kind = Kind::stem;
    stem.pts = {{0, -0.52}, {0.01, -0.3}, {0.02, -0.1}};
    stem.y0 = -0.52;
    stem.y1 = -0.1;
    stem.base = {9, 9};
    stem.reach = 0.01;
    std::vector<float> floats;
    stem.pack(floats);
    ASSERT_EQ(floats.size(), 84u);
    EXPECT_EQ(std::vector<float>(floats.begin() + 60, floats.begin() + 64),
              (std::vector<float>{-0.52f, -0.1f, 0, 0}));
    EXPECT_EQ(floats[4], 0.02f) << "the last point";
    EXPECT_EQ(floats[55], -0.1f) << "repeated up to 28 points";
    EXPECT_EQ(floats[76], 3.0f);
    EXPECT_NEAR(floats[kBox], 0 - 0.016, 1e-6);
    EXPECT_NEAR(floats[kBox + 1], -0.52 - 0.016, 1e-6);
    EXPECT_NEAR(floats[kBox + 2], 0.02 + 0.016, 1e-6);
    EXPECT_NEAR(floats[kBox + 3], -0.1 + 0.016, 1e-6);

    Bloom::Shape floor;
    floor.kind = Kind::floor;
    floor.centre = {0.1, 0.2};
    floor.p0 = 0.03;
    floor.p1 = 0.01;
    floor.base = {0.4, 0.5};
    floor.tip = {0.6, 0.7};
    floor.reach = 0.02;
    floats.clear();
    floor.pack(floats);
    EXPECT_EQ(std::vector<float>(floats.begin() + 60, floats.begin() + 64),
              (std::vector<float>{0.4f, 0.5f, 0.6f, 0.7f}));
    EXPECT_NEAR(floats[kBox], 0.1 - 0.03 - 0.026, 1e-6);
    EXPECT_NEAR(floats[kBox + 3], 0.2 + 0.03 + 0.026, 1e-6);
    EXPECT_EQ(floats[0], 0.0f);
    EXPECT_EQ(floats[76], 0.0f);

    Bloom::Shape empty;
    empty.kind = Kind::cap;
    floats.clear();
    empty.pack(floats);
    EXPECT_NEAR(floats[kBox], -0.006, 1e-7);
    EXPECT_NEAR(floats[kBox + 2], 0.006, 1e-7);
}

}  // namespace
}  // namespace tessaron
