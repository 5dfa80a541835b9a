// Ring meters: the dot ring's count, lit dots, marks, live range and peak from the Painter's record, its
// geometry in pixels, and the ring meter's peak hold and fall on a fake clock.
#include "kit/ring_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kit/painter.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

constexpr RGB kOn{1, 0, 0}, kOff{0, 0, 1};
constexpr RGBA kPushed{{0, 1, 0}, 1};

std::vector<Painter::Mark> drawnRing(const DotRing& ring) {
    std::vector<Painter::Mark> marks;
    Painter painter(nullptr);
    painter.record(&marks);
    ring.draw(painter, {100, 100});
    return marks;
}

float ringMeterRadius(const Painter::Mark& m) { return (m.max.x - m.min.x) / 2; }

TEST(DotRing, DotCounts) {
    const struct {
        float size;
        int count;
    } cases[] = {{22, 13}, {30, 17}, {40, 25}, {60, 37}, {0, 13}, {-50, 13}, {std::nanf(""), 13}};
    for (const auto& c : cases) EXPECT_EQ(DotRing::dotCount(c.size), c.count) << c.size;
    EXPECT_EQ(drawnRing({.size = std::numeric_limits<float>::infinity()}).size(), 0u);
    EXPECT_EQ(drawnRing({.size = std::nanf("")}).size(), 0u);
}

TEST(DotRing, LitDotsMarksLiveAndPeak) {
    auto lit = [](const DotRing& ring) {
        std::vector<int> on;
        const auto marks = drawnRing(ring);
        for (std::size_t i = 0; i < marks.size(); ++i)
            if (marks[i].colour == ring.on) on.push_back(static_cast<int>(i));
        return on;
    };
    const DotRing base{.size = 22, .on = kOn, .off = kOff, .pushed = kPushed};
    auto with = [&](auto change) {
        DotRing ring = base;
        change(ring);
        return ring;
    };
    EXPECT_TRUE(lit(with([](DotRing& r) { r.value = 0; })).empty());
    EXPECT_TRUE(lit(with([](DotRing& r) { r.value = 0.0004; })).empty());
    EXPECT_EQ(lit(with([](DotRing& r) { r.value = 1; })).size(), 13u);
    EXPECT_EQ(lit(with([](DotRing& r) { r.value = std::nan(""); })).size(), 0u);
    EXPECT_EQ(lit(with([](DotRing& r) { r.value = 0.5; })), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(lit(with([](DotRing& r) { r.peak = 1; })), std::vector<int>{12});
    EXPECT_TRUE(lit(with([](DotRing& r) { r.peak = std::nan(""); })).empty());

    // Dot 6 sits straight up, 16 points (size / 2 + 5) above the centre.
    const auto half = drawnRing(with([](DotRing& r) { r.value = 0.5; }));
    EXPECT_NEAR(half[6].centre().x, 100, 1e-4);
    EXPECT_NEAR(half[6].centre().y, 84, 1e-4);
    EXPECT_NEAR(ringMeterRadius(half[6]), 1.9, 1e-5);
    EXPECT_NEAR(ringMeterRadius(half[7]), 1.3, 1e-5);

    // A mark at 0.5 enlarges dot 6 only, lit or not; swell grows lit dots only.
    const auto marked = drawnRing(with([](DotRing& r) {
        r.value = 0.5;
        r.marks = {0.5};
        r.swell = 0.5;
    }));
    for (int i = 0; i < 13; ++i) {
        const double expected = i == 6 ? 2.35 + 0.25 : (i < 6 ? 1.9 + 0.25 : 1.3);
        EXPECT_NEAR(ringMeterRadius(marked[static_cast<std::size_t>(i)]), expected, 1e-5) << i;
    }
    const auto unlitMark = drawnRing(with([](DotRing& r) {
        r.value = 0.2;
        r.marks = {0.5};
    }));
    EXPECT_NEAR(ringMeterRadius(unlitMark[6]), 1.75, 1e-5);

    // With no live value and nothing lit, dot 0 counts as inside the live range.
    const auto empty = drawnRing(base);
    EXPECT_EQ(empty[0].colour, kPushed.rgb);
    EXPECT_NEAR(ringMeterRadius(empty[0]), 1.9, 1e-5);
    EXPECT_EQ(empty[1].colour, kOff);
    // Up to the live value, unlit dots are pushed.
    const auto pushed = drawnRing(with([](DotRing& r) {
        r.value = 0.25;
        r.live = 0.5;
    }));
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(pushed[static_cast<std::size_t>(i)].colour, i <= 3 ? kOn : (i <= 6 ? kPushed.rgb : kOff))
            << i;
}

TEST(DotRingPixels, FortyPointRingAtHalf) {
    KitHarness h({54, 54});
    const Theme& theme = Theme::dusk();
    const gl::Image image = h.render(
        [&] {
            Painter::window().rect({0, 0}, {54, 54}, theme.bg);
            DotRing{.value = 0.5, .size = 40, .on = theme.ink, .off = theme.orbEmpty, .pushed = {theme.bg, 0}}
                .show();
        },
        2);
    // Lit dots measured against ink; unlit ones against the empty colour, leaving out ink dots (their
    // antialiased edges reach halfway to the dimmer colour, so neighbours can join).
    const auto ink = testkit::dots(image, theme.bg, theme.ink);
    std::vector<testkit::Dot> all = ink;
    auto distance = [](const testkit::Rgb8& a, const testkit::Rgb8& b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    };
    for (const auto& d : testkit::dots(image, theme.bg, theme.orbEmpty))
        if (distance(d.colour, testkit::bytesOf(theme.orbEmpty)) <
            distance(d.colour, testkit::bytesOf(theme.ink)))
            all.push_back(d);
    EXPECT_EQ(ink.size(), 13u);
    ASSERT_EQ(all.size(), 25u);
    const double cx = 54, cy = 54;  // pixels
    double lowest = 0;
    for (const auto& d : all) {
        const double dx = d.x - cx, dy = d.y - cy;
        EXPECT_NEAR(std::hypot(dx, dy), 50, 0.5) << d.x << "," << d.y;  // 25 points at scale 2
        // No dot lies within 45° of straight down, except the two ends on that line.
        const double fromDown = std::fabs(std::atan2(dx, dy)) * 180 / 3.14159265358979;
        EXPECT_GE(fromDown, 45 - 0.5);
        lowest = std::max(lowest, dy);
    }
    EXPECT_NEAR(lowest, 50 * std::cos(3.14159265358979 / 4), 0.5);
}

// A ring meter of 34 points (21 dots: a dot is 0.05) owned like a panel would.
struct MeterRig {
    KitHarness h{{60, 60}};
    RingMeter meter{.colour = {1, 0, 0}, .number = "42", .size = 34, .holdsPeak = true};
    std::vector<Painter::Mark> marks;

    MeterRig() { h.kit().setRecording(&marks); }
    void frame(double value, double seconds = KitHarness::kFrame) {
        marks.clear();
        meter.value = value;
        h.frame(
            [&] {
                meter.now = h.now();
                meter.show("meter");
            },
            seconds);
    }
    // The lit dots' indices.
    std::vector<int> lit() const {
        std::vector<int> on;
        int i = 0;
        for (const auto& m : marks) {
            if (m.kind != Painter::Mark::Kind::circle) continue;
            if (m.colour == meter.colour) on.push_back(i);
            ++i;
        }
        return on;
    }
    // The peak dot shown above the lit ones, or −1.
    int peak() const {
        const auto on = lit();
        const int level = static_cast<int>(std::floor(meter.value * 20 + 0.0001 + 1e-9));
        for (int i : on)
            if (i > level) return i;
        return -1;
    }
    const Painter::Mark* text() const {
        for (const auto& m : marks)
            if (m.kind == Painter::Mark::Kind::text) return &m;
        return nullptr;
    }
};

TEST(RingMeter, PeakHoldsThenFallsADotAtATime) {
    MeterRig rig;
    rig.frame(0.2);
    EXPECT_EQ(rig.peak(), -1);
    rig.frame(0.9);  // the peak is taken at this frame's time
    rig.frame(0.2);
    EXPECT_EQ(rig.peak(), 18);
    rig.frame(0.2, 0.38);  // 0.39 s since the peak: still held
    EXPECT_EQ(rig.peak(), 18);
    rig.frame(0.2, 0.08);  // 0.47 s: one dot down
    EXPECT_EQ(rig.peak(), 17);
    rig.frame(0.2, 0.07);  // 0.54 s: two
    EXPECT_EQ(rig.peak(), 16);
    rig.frame(0.2, 0.07 * 14);  // fallen below 0.2: gone
    EXPECT_EQ(rig.peak(), -1);

    // A rise that stays below the falling peak leaves it; one above takes over and holds again.
    MeterRig again;
    again.frame(0.2);
    again.frame(0.9);
    again.frame(0.2, 0.4 + 0.07 * 3 + 0.01);  // three dots down: 0.75
    EXPECT_EQ(again.peak(), 15);
    again.frame(0.7);
    EXPECT_EQ(again.peak(), 15);
    again.frame(0.8);
    again.frame(0.2, 0.3);
    EXPECT_EQ(again.peak(), 16);  // 0.8 held
    again.frame(0.2, 0.09);       // 0.39 s into the new hold
    EXPECT_EQ(again.peak(), 16);
    again.frame(std::nan(""));  // a level that is not a number lights nothing and takes no peak
    EXPECT_TRUE(again.lit().empty());
    again.frame(0.2);
    EXPECT_EQ(again.peak(), 16);
}

TEST(RingMeter, WithoutHoldNoPeakAndDimOnlyTouchesTheNumber) {
    MeterRig rig;
    rig.meter.holdsPeak = false;
    rig.frame(0.2);
    rig.frame(0.9);
    rig.frame(0.2);
    EXPECT_EQ(rig.peak(), -1);
    const auto ringOf = [](const std::vector<Painter::Mark>& marks) {
        std::vector<std::pair<RGB, float>> ring;
        for (const auto& m : marks)
            if (m.kind == Painter::Mark::Kind::circle) ring.emplace_back(m.colour, m.max.x - m.min.x);
        return ring;
    };
    const auto plain = ringOf(rig.marks);
    ASSERT_NE(rig.text(), nullptr);
    const Theme& theme = Theme::dusk();
    EXPECT_EQ(rig.text()->colour, theme.ink);
    EXPECT_EQ(rig.text()->text, "42");
    // The number is centred on the ring (34 + 14 points square).
    EXPECT_NEAR(rig.text()->centre().x, 24, 0.01);
    EXPECT_NEAR(rig.text()->max.y - rig.text()->min.y, 34 * 0.36, 2.5);
    rig.meter.dim = true;
    rig.frame(0.2);
    EXPECT_EQ(rig.text()->colour, theme.ink.movedTowards(theme.bg, 0.66));
    EXPECT_EQ(ringOf(rig.marks), plain);
}

}  // namespace
}  // namespace tessaron
