// The dot slider: its row, presses with snapping and holding, resets, nudges, the reach ring, and its
// animations, driven through the harness's pointer, keys and wheel.
#include "kit/dot_slider.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kit/painter.h"
#include "kit/scroll_nudge.h"
#include "kit_harness.h"
#include "platform/core/modal_alert.h"

namespace tessaron {
namespace {

using testkit::KitHarness;
using Tap = Haptics::Pattern;

std::vector<Painter::Mark> drawnRow(const DotSlider::Row& row, float width,
                                    const Theme& theme = Theme::dusk()) {
    std::vector<Painter::Mark> marks;
    Painter painter(nullptr);
    painter.record(&marks);
    row.draw(painter, {0, 0}, width, theme, std::nullopt);
    return marks;
}

std::vector<Painter::Mark> dotsOf(const std::vector<Painter::Mark>& marks) {
    std::vector<Painter::Mark> dots;
    for (const auto& m : marks)
        if (m.kind == Painter::Mark::Kind::circle && m.colour != Theme::dusk().bg) dots.push_back(m);
    return dots;
}

float radius(const Painter::Mark& m) { return (m.max.x - m.min.x) / 2; }

TEST(DotSliderRow, DotsLaneAndRing) {
    EXPECT_EQ(dotsOf(drawnRow({.value = 0.5}, 200)).size(), 25u);
    const auto few = dotsOf(drawnRow({.value = 0.5}, 20));
    ASSERT_EQ(few.size(), 4u);
    EXPECT_FLOAT_EQ(few[1].centre().x - few[0].centre().x, 5);

    // The lens swells the dot under the pointer by 1.6.
    const auto lensed = dotsOf(drawnRow({.value = 1, .lens = 1, .hoverX = 4}, 200));
    EXPECT_NEAR(radius(lensed[0]), 2.6 * 1.6, 1e-4);
    EXPECT_NEAR(radius(lensed[24]), 2.6, 1e-3);

    const Theme& theme = Theme::dusk();
    const RGB laneOn = theme.ink.movedTowards(theme.ink, 0.4),
              laneOff = theme.ink.movedTowards(theme.bg, 0.62);
    auto ringX = [](const std::vector<Painter::Mark>& marks) {
        for (const auto& m : marks)
            if (m.kind == Painter::Mark::Kind::circle && m.colour == Theme::dusk().bg) return m.centre().x;
        return -1.0f;
    };
    // Reach 0.5 × push 0.4 from 0.3: the lane runs to 0.5 and the ring sits there.
    const auto up = drawnRow({.value = 0.3, .reach = 0.5, .push = 0.4}, 100);
    const auto upDots = dotsOf(up);  // 12 dots, t = (i + 0.5) / 12
    for (int i = 0; i < 12; ++i) {
        const double t = (i + 0.5) / 12;
        EXPECT_EQ(upDots[i].colour, t <= 0.3 ? theme.ink : (t <= 0.5 ? laneOff : theme.orbEmpty)) << i;
    }
    EXPECT_FLOAT_EQ(ringX(up), 50);
    const auto down =
        drawnRow({.value = 0.3, .live = 0.3, .reach = -0.5, .push = 0.4}, 100);  // nothing pulled
    const auto downDots = dotsOf(down);
    for (int i = 0; i < 12; ++i) {
        const double t = (i + 0.5) / 12;
        EXPECT_EQ(downDots[i].colour, t <= 0.1 ? theme.ink : (t <= 0.3 ? laneOn : theme.orbEmpty)) << i;
    }
    EXPECT_FLOAT_EQ(ringX(down), 10);
    EXPECT_FLOAT_EQ(ringX(drawnRow({.value = 0.9, .reach = 1, .push = 0.5}, 100)), 100);
    EXPECT_EQ(ringX(drawnRow({.value = 0.9, .reach = 1, .push = 0.5, .laneShown = 0.5}, 100)), -1);
}

TEST(DotSliderRow, NudgesAndValueText) {
    const struct {
        double from, delta;
        std::optional<double> to;
        bool tap;
    } cases[] = {{0.29, 0.01, 0.3, true},          {0.31, 0.01, 0.32, false}, {1, 0.01, std::nullopt, false},
                 {0.995, 0.01, 1, true},           {0.05, -0.1, 0, true},     {0.5, 0.1, 0.6, true},
                 {std::nan(""), 0.01, 0.01, false}};
    for (const auto& c : cases) {
        const auto result = DotSlider::nudged(c.from, c.delta);
        ASSERT_EQ(result.has_value(), c.to.has_value()) << c.from;
        if (!result) continue;
        EXPECT_DOUBLE_EQ(result->value, *c.to) << c.from;
        EXPECT_EQ(result->tap, c.tap) << c.from;
    }
    EXPECT_EQ(DotSlider{.value = 0.125}.valueText(), "13 percent");
    EXPECT_EQ(DotSlider{.value = std::nan("")}.valueText(), "0 percent");
    std::vector<double> reports;
    DotSlider slider{.value = 0.98, .onChange = [&](double v) { reports.push_back(v); }};
    slider.increment();
    slider.value = 0.02;
    slider.decrement();
    EXPECT_EQ(reports, (std::vector<double>{1, 0}));
    EXPECT_EQ((DotSlider{.detent = 0.5}.snapPoints()), (std::vector<double>{0, 1, 0.5}));
    EXPECT_EQ((DotSlider{.detent = 0.9995}.snapPoints()), (std::vector<double>{0, 1}));
}

// A 200-point slider at the window's top left, owning its value like a panel would.
struct SliderRig {
    KitHarness h{{220, 24}};
    double value = 0.2;
    std::optional<double> reach;
    double push = 0.4;
    std::optional<double> detent;
    bool withReset = false;
    bool withReach = true;
    std::vector<double> changes, reaches;
    std::vector<std::string> events;  // dragging and reset, in order
    std::vector<Painter::Mark> marks;

    SliderRig() {
        h.kit().setRecording(&marks);
        h.pointer({210, 20});
        frame();  // the window exists from here on
    }

    void frame(double seconds = KitHarness::kFrame) {
        marks.clear();
        h.frame(
            [&] {
                DotSlider slider{
                    .value = value, .reach = reach, .push = push, .label = "Amount", .detent = detent};
                slider.onChange = [&](double v) { changes.push_back(v), value = v; };
                if (withReach) slider.onReach = [&](double r) { reaches.push_back(r), reach = r; };
                if (withReset) slider.onReset = [&] { events.push_back("reset"); };
                slider.onDragging = [&](bool on) { events.push_back(on ? "drag" : "end"); };
                slider.show("slider", 200);
            },
            seconds);
    }
    void press(float x) {
        h.pointer({x, 9}, true);
        frame();
    }
    void move(float x) {
        h.pointer({x, 9}, true);
        frame();
    }
    void release() {
        h.pointer(ImGui::GetIO().MousePos, false);
        frame();
    }
    std::size_t taps() const { return h.haptics.performed.size(); }
    // The detent tick's height, 0 when none is drawn.
    float tick() const {
        for (const auto& m : marks)
            if (m.kind == Painter::Mark::Kind::rect && m.max.x - m.min.x == 1) return m.max.y - m.min.y;
        return 0;
    }
};

TEST(DotSlider, PressSnapsToTheDetentAndHoldsSixPoints) {
    SliderRig rig;
    rig.detent = 0.5;
    rig.h.pointer({103, 9});
    rig.frame();
    rig.press(103);
    EXPECT_EQ(rig.changes, std::vector<double>{0.5});
    EXPECT_EQ(rig.taps(), 1u);
    EXPECT_EQ(rig.tick(), 5);
    rig.move(108);  // 5 points from the detent: held
    EXPECT_EQ(rig.changes.size(), 1u);
    rig.move(109);  // 6 points away: follows
    ASSERT_EQ(rig.changes.size(), 2u);
    EXPECT_DOUBLE_EQ(rig.changes.back(), 106.0 / 200);  // the grip moved 6 from the detent
    rig.release();
    for (int i = 0; i < 10; ++i) rig.frame(0.01);  // 0.15 s since the flash
    EXPECT_EQ(rig.tick(), 5);
    rig.frame(0.1);
    EXPECT_EQ(rig.tick(), 3);
    EXPECT_EQ(rig.events, (std::vector<std::string>{"drag", "end"}));

    // A new flash keeps the tick lit for its own 0.22 s.
    rig.press(100);
    rig.release();
    rig.frame(0.15);
    rig.press(100);
    rig.release();
    rig.frame(0.15);  // 0.3 s after the first flash
    EXPECT_EQ(rig.tick(), 5);
    rig.frame(0.1);
    EXPECT_EQ(rig.tick(), 3);
}

TEST(DotSlider, DragStopsOnTheDetentEvenInOneFrameAndShiftIsFine) {
    SliderRig rig;
    rig.detent = 0.5;
    rig.press(40);  // 0.2
    rig.move(160);  // straight to 0.8 in one frame
    EXPECT_EQ(rig.changes, (std::vector<double>{0.2, 0.5}));
    EXPECT_EQ(rig.taps(), 1u);
    rig.release();

    SliderRig fine;
    fine.press(40);
    fine.h.holdModifiers(false, true, false);
    fine.move(80);  // 40 points with Shift: the grip moves 10
    EXPECT_DOUBLE_EQ(fine.changes.back(), 50.0 / 200);
}

TEST(DotSlider, AltOrCtrlShiftPressResets) {
    for (auto [ctrl, shift, alt] : {std::tuple{false, false, true}, std::tuple{true, true, false}}) {
        SliderRig rig;
        rig.withReset = true;
        rig.detent = 0.5;
        rig.h.holdModifiers(ctrl, shift, alt);
        rig.press(150);
        rig.move(170);  // ignored until the release
        rig.release();
        EXPECT_TRUE(rig.changes.empty());
        EXPECT_EQ(rig.events, (std::vector<std::string>{"drag", "reset", "end"}));
        EXPECT_EQ(rig.taps(), 1u);
    }
    SliderRig resting;  // already on the detent: no tap
    resting.withReset = true;
    resting.detent = 0.5;
    resting.value = 0.5;
    resting.h.holdModifiers(false, false, true);
    resting.press(20);
    EXPECT_EQ(resting.taps(), 0u);

    SliderRig plain;  // without onReset an Alt-press is an ordinary press
    plain.h.holdModifiers(false, false, true);
    plain.press(100);
    EXPECT_EQ(plain.changes, std::vector<double>{0.5});
}

TEST(DotSlider, WheelAndArrowNudges) {
    SliderRig rig;
    rig.value = 0.29;
    rig.h.pointer({50, 9});
    rig.frame();  // hovering: the slider owns the wheel
    auto wheel = [](float x, float y) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.preciseX = x;
        event.wheel.preciseY = y;
        return ScrollNudge::shared().filter(event);
    };
    EXPECT_TRUE(wheel(1, 0));
    EXPECT_EQ(rig.changes, std::vector<double>{0.3});
    EXPECT_EQ(rig.taps(), 1u);
    rig.frame();
    EXPECT_TRUE(wheel(0.3f, 0.1f));  // mostly horizontal: taken, though no whole step yet
    EXPECT_FALSE(wheel(0.2f, 1));    // mostly vertical: the panel scrolls
    EXPECT_EQ(rig.changes.size(), 1u);
    EXPECT_TRUE(wheel(0.7f, 0));  // with the 3 points left over: one step
    EXPECT_TRUE(wheel(1, 0));     // two events before the next drawing: two steps
    EXPECT_EQ(rig.changes, (std::vector<double>{0.3, 0.31, 0.32}));
    rig.frame();
    rig.changes.clear();

    // Arrows only while focused: a press takes focus.
    rig.h.holdKey(SDL_SCANCODE_RIGHT);
    rig.frame();
    rig.h.holdKey(SDL_SCANCODE_RIGHT, false);
    rig.frame();
    EXPECT_TRUE(rig.changes.empty());
    rig.press(60);
    rig.release();
    rig.changes.clear();
    rig.h.holdModifiers(false, true, false);
    rig.h.holdKey(SDL_SCANCODE_LEFT);
    rig.frame();
    rig.h.holdKey(SDL_SCANCODE_LEFT, false);
    rig.frame();
    EXPECT_EQ(rig.changes, std::vector<double>{0.2});
    // An alert over the window keeps the keys from the slider under it.
    ModalAlert::Request ask;
    ask.message = "Quit?";
    ask.buttons = {"Quit", "Cancel"};
    ModalAlert::app().show(ask, [](ModalAlert::Answer) {});
    rig.h.holdKey(SDL_SCANCODE_LEFT);
    rig.frame();
    rig.h.holdKey(SDL_SCANCODE_LEFT, false);
    rig.frame();
    EXPECT_EQ(rig.changes.size(), 1u);
    ModalAlert::app().answer({});

    // Leaving gives the wheel back.
    rig.h.pointer({210, 30});
    rig.frame();
    EXPECT_FALSE(wheel(1, 0));
}

TEST(DotSlider, ReachDragStopsAtZeroAndTapsAtTheEnds) {
    SliderRig rig;
    rig.value = 0.5;
    rig.reach = 0.25;  // ring at 0.6 × 200 = 120
    rig.press(121);
    EXPECT_TRUE(rig.changes.empty());
    EXPECT_EQ(rig.events, std::vector<std::string>{});
    rig.move(110);  // reach 0.125
    rig.move(95);   // through zero: held at 0
    EXPECT_DOUBLE_EQ(rig.reaches.back(), 0);
    EXPECT_EQ(rig.taps(), 1u);
    const std::size_t count = rig.reaches.size();
    rig.move(96);  // 4 points from the value: still held
    EXPECT_EQ(rig.reaches.size(), count);
    rig.move(89);  // the grip 6 points from the value: follows
    EXPECT_LT(rig.reaches.back(), 0);
    rig.move(10);  // past −1
    rig.move(0);
    EXPECT_DOUBLE_EQ(rig.reaches.back(), -1);
    EXPECT_EQ(rig.taps(), 2u);
    rig.release();
    EXPECT_EQ(rig.events, std::vector<std::string>{"end"});
    EXPECT_TRUE(rig.changes.empty());

    SliderRig weak;  // push too small: a press on the ring moves the value
    weak.value = 0.5;
    weak.reach = 0.5;
    weak.push = 0.01;
    weak.press(101);
    EXPECT_EQ(weak.changes.size(), 1u);
    SliderRig deaf;  // no onReach
    deaf.withReach = false;
    deaf.value = 0.5;
    deaf.reach = 0.25;
    deaf.press(120);
    EXPECT_EQ(deaf.changes.size(), 1u);
}

TEST(DotSlider, LensAndLaneFollowReduceMotion) {
    for (bool reduce : {false, true}) {
        SCOPED_TRACE(reduce);
        SliderRig rig;
        rig.h.reduceMotion = reduce;
        rig.value = 1;
        rig.h.pointer({4, 9});
        for (int i = 0; i < 30; ++i) rig.frame();
        const auto dots = dotsOf(rig.marks);
        EXPECT_NEAR(radius(dots[0]), reduce ? 2.6 : 2.6 * 1.6, 0.01);

        rig.value = 0.3;
        rig.reach = 0.5;
        rig.frame();
        auto hasRing = [&] {
            for (const auto& m : rig.marks)
                if (m.kind == Painter::Mark::Kind::circle && m.colour == Theme::dusk().bg) return true;
            return false;
        };
        EXPECT_EQ(hasRing(), reduce);
        for (int i = 0; i < 60; ++i) rig.frame();
        EXPECT_TRUE(hasRing());
    }
}

TEST(DotSliderPixels, RowShowsItsDots) {
    KitHarness h({200, 18});
    const Theme& theme = Theme::dusk();
    const gl::Image image = h.render(
        [&] {
            Painter::window().rect({0, 0}, {200, 18}, theme.bg);
            DotSlider{.value = 0.6}.show("row", 200);
        },
        2);
    const auto all = testkit::dots(image, theme.bg, theme.orbEmpty);
    const auto ink = testkit::dots(image, theme.bg, theme.ink);
    EXPECT_NEAR(static_cast<int>(all.size()), 25, 2);
    ASSERT_NEAR(static_cast<int>(ink.size()), 15, 2);
    for (const auto& d : ink) {
        EXPECT_LT(d.x, 0.6 * 400);
        EXPECT_NEAR(d.area, 3.14159 * 5.2 * 5.2, 16);  // radius 2.6 at scale 2
    }
}

}  // namespace
}  // namespace tessaron
