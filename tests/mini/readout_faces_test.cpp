// The readout's faces: the resampling of the spectrum, the pulse rings' values, numbers and colours, the
// spectrum fill's grid, and what the full meters and the full clock leave out.
#include <gtest/gtest.h>

#include "mini/mini_readout.h"
#include "mini_fixture.h"

namespace tessaron {
namespace {

using testkit::circlesOf;

TEST(ResampleLevels, Cases) {
    const struct {
        std::vector<double> levels;
        int n;
        std::vector<double> out;
    } cases[] = {{{0, 1}, 3, {0, 0.5, 1}},
                 {{0.2, 0.4, 0.6}, 2, {0.2, 0.6}},
                 {{0.7}, 4, {0.7, 0.7, 0.7, 0.7}},
                 {{}, 0, {0}},
                 {{0.1, 0.9}, 1, {0.1}}};
    for (const auto& c : cases) {
        const std::vector<double> out = resampleLevels(c.levels, c.n);
        ASSERT_EQ(out.size(), c.out.size()) << c.n;
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.out[i], 1e-12) << c.n << " " << i;
    }
}

TEST(PulseRing, ValuesNumbersAndColours) {
    const MiniReadout readout;
    const Theme& theme = Theme::dusk();
    MiniReadout::Tick t;
    t.frame.pulses = {0.004, 1, 0.5, 0.25, 0.8};

    // The beat ring: the bar's fraction and the beat counted from 1 while playing, "–" and dim when not.
    t.frame.beats = 6.5;
    t.frame.playing = true;
    RingMeter beat = readout.pulseRing(t, Pulse::beat, 16, true, theme);
    EXPECT_DOUBLE_EQ(beat.value, 5.0 / 8);
    EXPECT_EQ(beat.number, "3");
    EXPECT_FALSE(beat.dim);
    EXPECT_DOUBLE_EQ(beat.swell, 0.8);
    EXPECT_EQ(beat.marks, (std::vector<double>{0, 0.25, 0.5, 0.75}));
    EXPECT_FALSE(beat.holdsPeak);
    EXPECT_FLOAT_EQ(beat.size, 24);
    t.frame.playing = false;
    beat = readout.pulseRing(t, Pulse::beat, 16, false, theme);
    EXPECT_EQ(beat.value, 0);
    EXPECT_EQ(beat.number, "\u2013");
    EXPECT_TRUE(beat.dim);
    EXPECT_FLOAT_EQ(beat.size, 16);

    // The others: the level, numbered 0…99, dim below 0.005, holding their peak.
    const struct {
        Pulse pulse;
        const char* number;
        bool dim;
    } rings[] = {{Pulse::low, "0", true}, {Pulse::mid, "99", false}, {Pulse::high, "50", false}};
    for (const auto& r : rings) {
        const RingMeter ring = readout.pulseRing(t, r.pulse, 16, false, theme);
        EXPECT_EQ(ring.number, r.number);
        EXPECT_EQ(ring.dim, r.dim);
        EXPECT_TRUE(ring.holdsPeak);
        EXPECT_TRUE(ring.marks.empty());
    }

    // Three source colours: the hit ring takes the first, the beat ring the second.
    Theme three = theme;
    three.sources.resize(3);
    EXPECT_EQ(readout.pulseRing(t, Pulse::hit, 16, false, three).colour, three.sources[0]);
    EXPECT_EQ(readout.pulseRing(t, Pulse::beat, 16, false, three).colour, three.sources[1]);
    EXPECT_EQ(readout.pulseRing(t, Pulse::low, 16, false, three).colour, three.sources[0]);
}

TEST(SpectrumFill, GridOfTheOfferedSize) {
    MiniReadout::Tick t;
    t.frame.spectrum = {0, 1, 0, 1, 0, 1, 0, 1};
    const struct {
        double k;
        ImVec2 offered;
        std::size_t columns;
        int rows;
    } cases[] = {{1, {100, 40}, 12, 5},
                 {2, {100, 40}, 6, 2},
                 {1, {7.9f, 7.9f}, 1, 1},
                 {2, {15, 100}, 1, 6},
                 {1, {0, 0}, 1, 1}};
    for (const auto& c : cases) {
        const DotMatrixMeter meter = MiniReadout{.k = c.k}.spectrumFill(t, c.offered);
        EXPECT_EQ(meter.levels.size(), c.columns) << c.k << " " << c.offered.x;
        EXPECT_EQ(meter.rows, c.rows) << c.k << " " << c.offered.y;
        EXPECT_FLOAT_EQ(meter.pitch, static_cast<float>(8 * c.k));
        EXPECT_FLOAT_EQ(meter.dot, static_cast<float>(4 * c.k));
    }
    // One column reads the lowest band.
    EXPECT_EQ(MiniReadout{}.spectrumFill(t, {5, 5}).levels, std::vector<double>{0});
}

class FacesTest : public testkit::MiniFixture {
protected:
    FacesTest() : MiniFixture({420, 240}) {}

    std::vector<Painter::Mark> face(const MiniReadout& readout, ImVec2 size) {
        const MiniReadout::Tick t = readout.tick(*model, music, std::nullopt, h.now(), 0);
        MiniReadout::Meters meters;
        std::vector<Painter::Mark> marks;
        h.frame([&] {
            Painter painter(nullptr);
            painter.record(&marks);
            readout.draw(painter, {0, 0}, size, Theme::dusk(), t, meters);
        });
        return marks;
    }
};

TEST_F(FacesTest, FullMetersSpectrumBesideOrBelow) {
    // With silence every spectrum dot is an empty one: 0.36 of its dot across, in the empty colour.
    const RGB empty = Theme::dusk().orbEmpty;
    auto small = [&](const auto& marks) { return circlesOf(marks, 0.36f * 3.4f, empty); };
    auto fill = [&](const auto& marks) { return circlesOf(marks, 0.36f * 4, empty); };

    const auto beside = face({.fill = false, .face = MiniFace::meters}, {304, 96});
    EXPECT_EQ(small(beside), 8 * 6);
    EXPECT_EQ(fill(beside), 0);
    const auto below = face({.fill = true, .face = MiniFace::meters}, {300, 152});
    EXPECT_EQ(small(below), 0);
    EXPECT_GT(fill(below), 0);
    // The spectrum face fills the room under its title row.
    EXPECT_GT(fill(face({.face = MiniFace::spectrum}, {300, 96})), 0);
}

TEST_F(FacesTest, FullClockSaysOfTheDurationOnlyForASong) {
    auto saysOf = [&](const std::vector<Painter::Mark>& marks) {
        for (const std::string& text : testkit::textsOf(marks))
            if (text.rfind("of ", 0) == 0) return text;
        return std::string();
    };
    const MiniReadout clock{.face = MiniFace::clock};
    EXPECT_EQ(saysOf(face(clock, {300, 96})), "");  // duration 0
    loadSong(10);
    EXPECT_EQ(saysOf(face(clock, {300, 96})), "of 1:40");
    EXPECT_EQ(saysOf(face({.face = MiniFace::clock, .compact = true}, {300, 60})), "");
    listen(std::pair{10.0, 100.0});
    EXPECT_EQ(saysOf(face(clock, {300, 96})), "");
}

}  // namespace
}  // namespace tessaron
