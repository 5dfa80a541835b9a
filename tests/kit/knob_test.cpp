// The knob: its look from the Painter's record and in pixels, drags with snapping, holding and dot
// ticks, Alt resets, wheel and arrow nudges, accessibility adjustments, and who owns the wheel, driven
// through the harness's pointer, keys and wheel.
#include "kit/knob.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

#include "kit/painter.h"
#include "kit/ring_meter.h"
#include "kit/scroll_nudge.h"
#include "kit_harness.h"
#include "platform/core/modal_alert.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

const ImVec2 kAt{20, 150};  // the knob's top-left corner

// A knob at kAt owning its value like a panel would; y positions are relative to its centre.
struct KnobRig {
    KitHarness h{{100, 250}};
    double value = 0.25;
    float size = 22;
    std::optional<double> detent;
    std::optional<double> live;
    double thump = 0;
    std::optional<RGB> thumpColour;
    bool withReset = false;
    std::vector<double> changes;
    std::vector<std::string> events;  // dragging and reset, in order
    std::vector<Painter::Mark> marks;
    ImVec2 itemSize;

    KnobRig() {
        h.kit().setRecording(&marks);
        h.pointer({95, 5});
        frame();
    }
    ImVec2 centre() const { return {kAt.x + (size + 14) / 2, kAt.y + (size + 14) / 2}; }

    void frame(double seconds = KitHarness::kFrame) {
        marks.clear();
        h.frame(
            [&] {
                ImGui::SetCursorScreenPos(kAt);
                Knob knob{.value = value,
                          .live = live,
                          .label = "Tempo. Drag up or down.",
                          .detent = detent,
                          .size = size,
                          .thump = thump,
                          .thumpColour = thumpColour};
                knob.onChange = [&](double v) { changes.push_back(v), value = v; };
                if (withReset) knob.onReset = [&] { events.push_back("reset"); };
                knob.onDragging = [&](bool on) { events.push_back(on ? "drag" : "end"); };
                knob.show("knob");
                itemSize = ImGui::GetItemRectSize();
            },
            seconds);
    }
    void hover(float dy = 0) {
        h.pointer({centre().x, centre().y + dy});
        frame();
    }
    void press(float dy = 0) {
        h.pointer({centre().x, centre().y + dy}, true);
        frame();
    }
    void move(float dy) { press(dy); }
    void release() {
        h.pointer(ImGui::GetIO().MousePos, false);
        frame();
    }
    void key(int scancode) {
        h.holdKey(scancode);
        frame();
        frame();  // held: no repeat within the repeat delay either way
        h.holdKey(scancode, false);
        frame();
    }
    std::size_t taps() const { return h.haptics.performed.size(); }

    // The ring's dots, in order from value 0.
    std::vector<Painter::Mark> ring() const {
        std::vector<Painter::Mark> dots;
        for (const auto& m : marks)
            if (m.kind == Painter::Mark::Kind::circle) dots.push_back(m);
        return dots;
    }
    // The pointer's direction, degrees clockwise from straight up, and its middle's distance from the
    // centre.
    std::pair<double, double> pointer() const {
        for (const auto& m : marks)
            if (m.kind == Painter::Mark::Kind::line) {
                const double dx = m.centre().x - centre().x, dy = m.centre().y - centre().y;
                return {std::atan2(dx, -dy) * 180 / 3.14159265358979, std::hypot(dx, dy)};
            }
        return {NAN, NAN};
    }
};

float knobRadius(const Painter::Mark& m) { return (m.max.x - m.min.x) / 2; }

TEST(Knob, LookSizePointerAndThump) {
    const Theme& theme = Theme::dusk();
    const struct {
        double value, angle;
    } cases[] = {{0, -135}, {0.5, 0}, {1, 135}, {1.7, 135}, {-0.3, -135}, {std::nan(""), -135}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        KnobRig rig;
        rig.value = c.value;
        rig.frame(1);  // settled
        EXPECT_EQ(rig.itemSize.x, 36);
        EXPECT_EQ(rig.itemSize.y, 36);
        const auto [angle, distance] = rig.pointer();
        EXPECT_NEAR(angle, c.angle, 1e-3);
        EXPECT_NEAR(distance, 22 * 0.28, 1e-3);
        EXPECT_TRUE(rig.changes.empty());
    }
    // Focused (a press takes focus), the knob shows its focus ring, 26 points across.
    KnobRig focused;
    auto focusRing = [&]() -> const Painter::Mark* {
        for (const auto& m : focused.marks)
            if (m.kind == Painter::Mark::Kind::stroke) return &m;
        return nullptr;
    };
    EXPECT_EQ(focusRing(), nullptr);
    focused.press();
    focused.release();
    ASSERT_NE(focusRing(), nullptr);
    EXPECT_FLOAT_EQ(focusRing()->max.x - focusRing()->min.x, 26);
    EXPECT_FLOAT_EQ(focusRing()->centre().x, focused.centre().x);
    EXPECT_FLOAT_EQ(focusRing()->thickness, 1);
    EXPECT_DOUBLE_EQ(focusRing()->opacity, 0.35);

    KnobRig over;  // an owner's 1.7 shows as 1: every dot lit
    over.value = 1.7;
    over.frame(1);
    const auto full = over.ring();
    ASSERT_EQ(full.size(), 13u);
    for (const auto& dot : full) EXPECT_EQ(dot.colour, theme.ink);

    KnobRig thumping;
    thumping.value = 0.5;
    thumping.thump = 0.5;
    thumping.thumpColour = RGB{1, 0, 0};
    thumping.frame(1);
    const auto dots = thumping.ring();
    ASSERT_EQ(dots.size(), 13u);
    const RGB glow = theme.ink.movedTowards({1, 0, 0}, 0.5);
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dots[static_cast<std::size_t>(i)].colour, i <= 6 ? glow : theme.orbEmpty);
        EXPECT_NEAR(knobRadius(dots[static_cast<std::size_t>(i)]), i <= 6 ? 2.15 : 1.3, 1e-5);
    }
    // The music's live value pushes the unlit dots up to it, in ink (no accent) moved 20 % to bg.
    KnobRig pushed;
    pushed.live = 0.75;
    pushed.frame(1);
    EXPECT_EQ(pushed.ring()[6].colour, theme.ink.movedTowards(theme.bg, 0.2));
    EXPECT_EQ(pushed.ring()[10].colour, theme.orbEmpty);
}

TEST(Knob, DragsTurnItAndShiftIsFine) {
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift);
        KnobRig rig;
        rig.press();
        EXPECT_TRUE(rig.changes.empty());
        rig.h.holdModifiers(false, shift, false);
        for (int dy = 1; dy <= 80; ++dy) rig.move(static_cast<float>(-dy));
        EXPECT_DOUBLE_EQ(rig.changes.back(), shift ? 0.375 : 0.75);
        // One tick for each ring dot passed: 0.25 is dot 3, 0.75 dot 9 and 0.375 dot 4.
        EXPECT_EQ(rig.taps(), shift ? 1u : 6u);
        rig.release();
        EXPECT_EQ(rig.events, (std::vector<std::string>{"drag", "end"}));
    }
    // The square's corners lie outside the knob's circle: a press there turns nothing.
    KnobRig corner;
    corner.h.pointer({kAt.x + 2, kAt.y + 2}, true);
    corner.frame();
    corner.h.pointer({kAt.x + 2, kAt.y - 40}, true);
    corner.frame();
    corner.release();
    EXPECT_TRUE(corner.events.empty());
    EXPECT_TRUE(corner.changes.empty());
}

TEST(Knob, DragSnapsToTheEndsAndTheDetent) {
    KnobRig down;
    down.press();
    down.move(30);  // 0.25 − 30/160
    down.move(50);  // past 0: snapped with a tap
    EXPECT_EQ(down.changes.back(), 0);
    const std::size_t taps = down.taps();
    const std::size_t count = down.changes.size();
    down.move(55);  // −5 points: held
    EXPECT_EQ(down.changes.size(), count);
    down.move(56);  // −6 points: 0 again, no tap
    EXPECT_EQ(down.changes.size(), count + 1);
    EXPECT_EQ(down.changes.back(), 0);
    EXPECT_EQ(down.taps(), taps);
    down.move(80);  // the position stays at −6, so 7 points up is 1 above 0
    down.move(73);
    EXPECT_DOUBLE_EQ(down.changes.back(), 1.0 / 160);

    KnobRig detent;
    detent.value = 0.4;
    detent.detent = 0.5;
    detent.press();
    detent.move(-8);   // 0.45
    detent.move(-17);  // 0.50625: the detent reached
    ASSERT_EQ(detent.changes.size(), 2u);
    EXPECT_DOUBLE_EQ(detent.changes[0], 0.45);
    EXPECT_EQ(detent.changes[1], 0.5);
    const std::size_t snapTaps = detent.taps();
    EXPECT_EQ(snapTaps, 2u);  // dot 5 passed, then the detent
    detent.move(-22);         // position 85: 5 points from 80
    detent.move(-12);         // 75
    EXPECT_EQ(detent.changes.size(), 2u);
    detent.move(-11);  // 74: 6 points below
    ASSERT_EQ(detent.changes.size(), 3u);
    EXPECT_DOUBLE_EQ(detent.changes[2], 74.0 / 160);
    EXPECT_EQ(detent.taps(), snapTaps + 1);  // dot 5 again

    KnobRig onIt;  // a press within 0.001 of the detent is held from the start
    onIt.value = 0.5004;
    onIt.detent = 0.5;
    onIt.press();
    onIt.move(-5);
    EXPECT_TRUE(onIt.changes.empty());
    onIt.move(-7);  // 0.5004 × 160 + 7 is 7.064 from 80
    ASSERT_EQ(onIt.changes.size(), 1u);
    EXPECT_EQ(onIt.taps(), 0u);

    EXPECT_EQ((Knob{.detent = 0.5}.snapPoints()), (std::vector<double>{0, 1, 0.5}));
    for (double unused : {0.9995, 0.001, 0.999, -1.0})
        EXPECT_EQ((Knob{.detent = unused}.snapPoints()), (std::vector<double>{0, 1})) << unused;
}

TEST(Knob, AltOrCtrlShiftPressResets) {
    const struct {
        std::optional<double> detent;
        double value;
        bool ctrlShift;
        std::size_t taps;
    } cases[] = {{0.5, 0.5, false, 0},
                 {0.5, 0.3, false, 1},
                 {std::nullopt, 0.5, false, 1},
                 {std::nullopt, 0.2, true, 1},
                 {0.9995, 0.9995, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        KnobRig rig;
        rig.withReset = true;
        rig.detent = c.detent;
        rig.value = c.value;
        rig.h.holdModifiers(c.ctrlShift, c.ctrlShift, !c.ctrlShift);
        rig.press();
        rig.move(-40);  // ignored until the release
        rig.release();
        EXPECT_TRUE(rig.changes.empty());
        EXPECT_EQ(rig.events, (std::vector<std::string>{"drag", "reset", "end"}));
        EXPECT_EQ(rig.taps(), c.taps);
    }
    KnobRig plain;  // without onReset an Alt-press is an ordinary press
    plain.h.holdModifiers(false, false, true);
    plain.press();
    plain.move(-16);
    EXPECT_EQ(plain.changes, std::vector<double>{0.35});
}

bool wheel(float x, float y) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.preciseX = x;
    event.wheel.preciseY = y;
    return ScrollNudge::shared().filter(event);
}

TEST(Knob, ArrowAndWheelNudges) {
    KnobRig rig;
    rig.value = 0.333;
    rig.press();
    rig.release();  // focused
    rig.h.pointer({95, 5});
    rig.frame();
    rig.changes.clear();
    rig.key(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(rig.changes, std::vector<double>{0.34});
    EXPECT_EQ(rig.taps(), 1u);  // dot 4 begins at 1/3

    // An alert over the window keeps the keys from the knob under it.
    ModalAlert::Request ask;
    ask.message = "Quit?";
    ask.buttons = {"Quit", "Cancel"};
    ModalAlert::app().show(ask, [](ModalAlert::Answer) {});
    rig.key(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(rig.changes.size(), 1u);
    ModalAlert::app().answer({});

    rig.value = 0.95;
    rig.changes.clear();
    rig.frame();
    rig.h.holdModifiers(false, true, false);
    rig.key(SDL_SCANCODE_UP);
    EXPECT_EQ(rig.changes, std::vector<double>{1});
    EXPECT_EQ(rig.taps(), 2u);
    rig.h.holdModifiers(false, false, false);

    rig.value = 0;
    rig.changes.clear();
    rig.frame();
    rig.key(SDL_SCANCODE_LEFT);
    rig.key(SDL_SCANCODE_DOWN);
    EXPECT_TRUE(rig.changes.empty());

    // The wheel, while the pointer is on the knob.
    rig.value = std::nan("");
    rig.hover();
    EXPECT_TRUE(wheel(0.4f, 0));  // 4 points: taken, no step yet
    EXPECT_TRUE(wheel(0.5f, 0.1f));
    EXPECT_FALSE(wheel(0.1f, 1));  // mostly vertical: the panel scrolls
    EXPECT_TRUE(rig.changes.empty());
    EXPECT_TRUE(wheel(1, 0));  // a whole step from NaN, counted as 0
    EXPECT_EQ(rig.changes, std::vector<double>{0.01});
    // Off the knob's circle, in the square's corner: the wheel is given back.
    rig.h.pointer({kAt.x + 1, kAt.y + 1});
    rig.frame();
    EXPECT_FALSE(wheel(1, 0));
}

TEST(Knob, AccessibilityAndNudgeSteps) {
    EXPECT_EQ(Knob{.value = 0.125}.valueText(), "13 percent");
    EXPECT_EQ(Knob{.value = std::nan("")}.valueText(), "0 percent");
    std::vector<double> reports;
    Knob knob{.value = 0.98, .onChange = [&](double v) { reports.push_back(v); }};
    knob.increment();
    knob.value = 1;
    knob.increment();  // reported even unchanged
    knob.value = 0.02;
    knob.decrement();
    EXPECT_EQ(reports, (std::vector<double>{1, 1, 0}));

    const Knob sized{.size = 22};  // 13 dots: one per 1/12
    const struct {
        double current, delta;
        std::optional<double> to;
        bool tap;
    } cases[] = {{0.31, 0.01, 0.32, false}, {0.95, 0.1, 1, true},   {0, -0.01, std::nullopt, false},
                 {0.08, 0.01, 0.09, true},  {0.02, -0.02, 0, true}, {1, 0.01, std::nullopt, false}};
    for (const auto& c : cases) {
        const auto result = sized.nudged(c.delta, c.current);
        ASSERT_EQ(result.has_value(), c.to.has_value()) << c.current;
        if (!result) continue;
        EXPECT_DOUBLE_EQ(result->value, *c.to) << c.current;
        EXPECT_EQ(result->tap, c.tap) << c.current;
    }
    EXPECT_EQ(sized.dotIndex(0.0005), -1);
    EXPECT_EQ(sized.dotIndex(0.5), 6);
    EXPECT_EQ(Knob{.size = 40}.dotIndex(1), 24);
}

TEST(Knob, TheWheelGoesToTheKnobEnteredLast) {
    KitHarness h({200, 60});
    std::vector<double> first, second;
    bool secondShown = true;
    auto frame = [&] {  // the second is drawn first, so the first sees the pointer leave after it entered
        h.frame([&] {
            if (secondShown) {
                ImGui::SetCursorScreenPos({100, 10});
                Knob{.value = 0.5, .size = 22, .onChange = [&](double v) { second.push_back(v); }}.show("b");
            }
            ImGui::SetCursorScreenPos({10, 10});
            Knob{.value = 0.5, .size = 22, .onChange = [&](double v) { first.push_back(v); }}.show("a");
        });
    };
    h.pointer({28, 28});
    frame();
    frame();
    EXPECT_TRUE(wheel(1, 0));
    EXPECT_EQ(first.size(), 1u);
    // Onto the second: it takes the wheel, and the first leaving afterwards does not take it back.
    h.pointer({118, 28});
    frame();
    EXPECT_TRUE(wheel(1, 0));
    EXPECT_EQ(second.size(), 1u);
    frame();
    EXPECT_TRUE(wheel(1, 0));
    EXPECT_EQ(second.size(), 2u);
    EXPECT_EQ(first.size(), 1u);
    // The second goes away while owning the wheel: it is given back.
    secondShown = false;
    frame();
    frame();
    EXPECT_FALSE(wheel(1, 0));
}

}  // namespace
}  // namespace tessaron
