// The sources view: each pulse's ring (level, number, dimming, colour, the beat's place in the bar,
// before the first beat too), the pulses' names and labels, and one drawn frame with its columns in
// order, the rule and the spectrum.
#include "panel/sources_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/painter.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;
using testkit::KitHarness;

// Builds on the empty frame so that a test names just what the view reads. The pulses stand in the
// order of the Pulse enum: low, mid, high, hit, beat.
LiveEngine::Frame sourcesViewFrameOf(std::vector<double> pulses, double beats, bool playing) {
    LiveEngine::Frame frame = LiveEngine::Frame::empty();
    frame.pulses = std::move(pulses);
    frame.beats = beats;
    frame.playing = playing;
    return frame;
}

TEST(SourcesView, LevelRingsFollowTheirPulse) {
    const Theme& theme = Theme::night();
    const struct {
        const char* name;
        double level;
        const char* number;
        bool dim;
    } cases[] = {
        {"silence", 0, "0", true},
        {"just below the dimming edge", 0.0049, "0", true},
        {"at the edge", 0.005, "0", false},
        {"half", 0.5, "49", false},
        {"full", 1, "99", false},
        {"beyond full", 1.3, "128", false},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), "0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A level ring must come out the same whether or not the song plays. Playing matters to
        // the beat ring alone.
        for (const bool playing : {true, false}) {
            // Just the third pulse carries the level, so a ring that read a neighbour's value
            // would show 0.
            const RingMeter ring = SourcesView::ring(sourcesViewFrameOf({0, 0, c.level, 0, 0}, 0, playing),
                                                     Pulse::high, theme, 5);
            // NaN is unequal to itself, so that case needs isnan on both sides. The value is
            // passed on unchanged, even above 1.
            EXPECT_TRUE(ring.value == c.level || (std::isnan(c.level) && std::isnan(ring.value)));
            EXPECT_EQ(ring.number, c.number);
            EXPECT_EQ(ring.dim, c.dim);
            EXPECT_TRUE(ring.holdsPeak);
            EXPECT_TRUE(ring.marks.empty());
            EXPECT_EQ(ring.swell, 0);
            EXPECT_EQ(ring.size, 44);
            EXPECT_EQ(ring.now, 5);
            EXPECT_EQ(ring.label, "High: Hats and sparkle");
        }
    }
}

// The value is the fraction of beats / 4, and the number is the value * 4 cut to a whole number,
// plus 1. 6.5 / 4 = 1.625 leaves 0.625, and 0.625 * 4 = 2.5 gives beat 3. The fraction is taken
// downward, so -1 / 4 = -0.25 becomes 0.75 and beat 4. At -1e-20 that fraction rounds to exactly 1
// in a double, which would be a fifth beat, so it must count as 0. Without playback the ring is
// empty and shows a dash.
TEST(SourcesView, TheBeatRingShowsThePlaceInTheBar) {
    const struct {
        const char* name;
        double beats;
        bool playing;
        double value;
        const char* number;
    } cases[] = {
        {"not playing", 6.5, false, 0, "\u2013"},
        {"the bar's first beat", 0, true, 0, "1"},
        {"6.5 beats in", 6.5, true, 5.0 / 8, "3"},
        {"the last beat of a bar", 7.9, true, 7.9 / 4 - 1, "4"},
        {"not finite", std::numeric_limits<double>::infinity(), true, 0, "1"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), true, 0, "1"},
        {"a beat before the song's first", -1, true, 0.75, "4"},
        {"four and a half beats before", -4.5, true, 0.875, "4"},
        {"just before the first", -1e-20, true, 0, "1"},
    };
    const Theme& theme = Theme::night();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The beat pulse's own level, 0.7, goes into the ring's swell, while its value comes from
        // the beat position.
        const RingMeter ring = SourcesView::ring(sourcesViewFrameOf({0, 0, 0, 0, 0.7}, c.beats, c.playing),
                                                 Pulse::beat, theme, 5);
        EXPECT_NEAR(ring.value, c.value, 1e-12);
        EXPECT_EQ(ring.number, c.number);
        EXPECT_EQ(ring.dim, !c.playing);
        EXPECT_FALSE(ring.holdsPeak);
        // One mark at the start of each of the bar's four beats, as fractions of the ring.
        EXPECT_EQ(ring.marks, (std::vector<double>{0, 0.25, 0.5, 0.75}));
        EXPECT_EQ(ring.swell, 0.7);
        EXPECT_EQ(ring.label, "Beat: Every beat of the song, even in quiet parts");
    }
}

// One index ties the Pulse enum, the frame's pulses, the theme's source colours and these labels
// together, so reordering one of them means reordering the others.
TEST(SourcesView, EachPulseHasItsOwnColourNameAndDescription) {
    const Theme& theme = Theme::night();
    // The loop below reads five colours by index, so a shorter list has to end the test here.
    ASSERT_EQ(theme.sources.size(), 5u);
    const char* labels[] = {"Low: Kick and bass", "Mid: Vocals, keys, guitars", "High: Hats and sparkle",
                            "Hit: Every strike", "Beat: Every beat of the song, even in quiet parts"};
    const LiveEngine::Frame frame = sourcesViewFrameOf({0.1, 0.2, 0.3, 0.4, 0.5}, 1, true);
    for (int p = 0; p < 5; ++p) {
        const auto pulse = static_cast<Pulse>(p);
        EXPECT_EQ(SourcesView::ring(frame, pulse, theme, 0).colour,
                  theme.sources[static_cast<std::size_t>(p)]);
        EXPECT_EQ(SourcesView::label(pulse), labels[p]);
    }
    // With fewer colours the theme's list wraps.
    Theme three = theme;
    // The colour index is the pulse's index modulo the list's length: with three colours hit is 3
    // % 3 = 0 and beat is 4 % 3 = 1.
    three.sources.resize(3);
    EXPECT_EQ(SourcesView::ring(frame, Pulse::hit, three, 0).colour, three.sources[0]);
    EXPECT_EQ(SourcesView::ring(frame, Pulse::beat, three, 0).colour, three.sources[1]);
}

TEST(SourcesView, DrawsTheFiveColumnsInOrderThenTheSpectrum) {
    KitHarness h({520, 140});
    // The callback ignores its argument and returns the same frame at whatever time it is asked,
    // so the drawing does not depend on the clock.
    h.kit().setMusicFrame([](double) { return sourcesViewFrameOf({0.2, 0.4, 0.6, 0.8, 1}, 6.5, true); });
    std::vector<Mark> marks;
    h.kit().setRecording(&marks);
    h.frame([] {
        ImGui::SetCursorScreenPos({10, 10});
        SourcesView{}.show();
    });
    h.kit().setRecording(nullptr);
    // The x position comes first in the pair, so sorting puts the names in order from left to
    // right.
    std::vector<std::pair<float, std::string>> names;
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::text &&
            (m.text == "Low" || m.text == "Mid" || m.text == "High" || m.text == "Hit" || m.text == "Beat"))
            names.emplace_back(m.min.x, m.text);
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0].second, "Low");
    EXPECT_EQ(names[4].second, "Beat");
    // The spectrum lies right of the last column.
    const float lastColumnEnd = 10 + 5 * SourcesView::kColumnWidth + 4 * SourcesView::kColumnSpacing;
    // The rule stands one gap after the last column and the spectrum begins a further gap on.
    // Circles belonging to the rings lie left of that limit and are not counted.
    int spectrumDots = 0;
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::circle && m.min.x > lastColumnEnd + 2 * SourcesView::kGap) ++spectrumDots;
    EXPECT_EQ(spectrumDots, 8 * 7);  // a column of seven dots for each band
    // Between them a rule 96 points high and 1 wide, in ink 84 % of the way to bg.
    const Theme& theme = Theme::dusk();
    int rules = 0;
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::rect && m.colour == theme.ink.movedTowards(theme.bg, 0.84)) {
            ++rules;
            EXPECT_FLOAT_EQ(m.max.x - m.min.x, 1);
            EXPECT_FLOAT_EQ(m.max.y - m.min.y, SourcesView::kRuleHeight);
            EXPECT_FLOAT_EQ(m.min.x, lastColumnEnd + SourcesView::kGap);
        }
    // The checks in the loop pass unnoticed if no rule is drawn, so the count has to be tested as
    // well.
    EXPECT_EQ(rules, 1);
}

}  // namespace
}  // namespace tessaron
