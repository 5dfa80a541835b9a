// The volume roller: the steps of the wheel and of a drag, what resting takes away and what it keeps,
// its accessibility texts, and the wheel's turn, drawn.
#include <gtest/gtest.h>

#include <SDL.h>

#include <numeric>

#include "kit/painter.h"
#include "kit/scroll_nudge.h"
#include "kit_harness.h"
#include "mini/volume_roller.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

TEST(VolumeRoller, WheelSteps) {
    const struct {
        ScrollEvent event;
        double step;
    } cases[] = {{{.dy = 40, .precise = true}, 0.1},   {{.dy = -40, .precise = true, .flipped = true}, 0.1},
                 {{.dy = -40, .precise = true}, -0.1}, {{.dy = 1}, 0.025},
                 {{.dy = -1, .flipped = true}, 0.025}, {{.dx = 5}, 0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(VolumeRoller::scrollStep(c.event), c.step) << c.event.dy << " " << c.event.flipped;
    EXPECT_DOUBLE_EQ(VolumeRoller::dragStep(-16), 0.1);
    EXPECT_DOUBLE_EQ(VolumeRoller::dragStep(16), -0.1);

    // SDL's flipped wheel comes through as such.
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.preciseY = -4.5f;
    event.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    ScrollEvent scroll;
    ASSERT_TRUE(ScrollEvent::fromSdl(event, &scroll));
    EXPECT_TRUE(scroll.flipped);
    EXPECT_DOUBLE_EQ(VolumeRoller::scrollStep(scroll), 45.0 / 400);
}

TEST(VolumeRoller, TextsAndSteps) {
    std::vector<double> rolled;
    VolumeRoller roller{.volume = 0.125, .rests = true, .roll = [&](double d) { rolled.push_back(d); }};
    EXPECT_EQ(VolumeRoller::accessibilityLabel(), "Volume");
    EXPECT_EQ(roller.accessibilityValue(), "13 percent");
    EXPECT_EQ(roller.helpText(), "Volume: this computer's own while listening");
    roller.increment();
    roller.decrement();
    EXPECT_EQ(rolled, (std::vector<double>{0.05, -0.05}));
    roller.rests = false;
    EXPECT_EQ(roller.helpText(), "Volume. Scroll or drag up and down.");
    EXPECT_EQ((VolumeRoller{.volume = 0.5}).accessibilityValue(), "50 percent");
}

// The roller at (20, 20) at scale 2, driven by the pointer and the wheel.
class RollerTest : public ::testing::Test {
protected:
    void frame() {
        h.frame([&] {
            ImGui::SetCursorScreenPos({20, 20});
            VolumeRoller{
                .k = 2, .volume = 0.5, .rests = rests, .roll = [&](double d) { rolled.push_back(d); }}
                .show("roller");
            cursor = ImGui::GetMouseCursor();
        });
    }
    double total() const { return std::accumulate(rolled.begin(), rolled.end(), 0.0); }
    // A wheel event as SDL gives it, through the shared filter.
    bool wheel(float preciseY) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.preciseY = preciseY;
        event.wheel.y = static_cast<Sint32>(preciseY);
        return ScrollNudge::shared().filter(event);
    }

    KitHarness h{{200, 200}};
    bool rests = false;
    std::vector<double> rolled;
    ImGuiMouseCursor cursor = ImGuiMouseCursor_Arrow;
};

TEST_F(RollerTest, DragAndWheelTurnIt) {
    // Over the roller (45 × 76 points): the up-down cursor and the wheel.
    h.pointer({50, 58});
    frame();
    frame();
    EXPECT_EQ(cursor, ImGuiMouseCursor_ResizeNS);
    EXPECT_TRUE(wheel(1));
    EXPECT_DOUBLE_EQ(total(), 0.025);
    rolled.clear();

    // A drag of 16 points up, in steps, and back down.
    h.pointer({50, 58}, true);
    frame();
    for (float y = 54; y >= 42; y -= 4) {
        h.pointer({50, y}, true);
        frame();
    }
    EXPECT_NEAR(total(), 0.1, 1e-12);
    rolled.clear();
    for (float y = 46; y <= 58; y += 4) {
        h.pointer({50, y}, true);
        frame();
    }
    EXPECT_NEAR(total(), -0.1, 1e-12);
    h.pointer({50, 58});
    frame();

    // Away from it the wheel passes.
    rolled.clear();
    h.pointer({150, 150});
    frame();
    EXPECT_FALSE(wheel(1));
    EXPECT_TRUE(rolled.empty());
}

TEST_F(RollerTest, RestingTakesNothing) {
    rests = true;
    h.pointer({50, 58});
    frame();
    frame();
    EXPECT_NE(cursor, ImGuiMouseCursor_ResizeNS);
    EXPECT_FALSE(wheel(1));
    h.pointer({50, 58}, true);
    frame();
    h.pointer({50, 30}, true);
    frame();
    h.pointer({50, 30});
    frame();
    EXPECT_TRUE(rolled.empty());

    // Dimmed: every mark at no more than 0.55 of its own opacity; the body's ground at exactly 0.55.
    std::vector<Painter::Mark> marks;
    Painter painter(nullptr);
    painter.record(&marks);
    VolumeRoller{.volume = 0.3, .rests = true}.draw(painter, {0, 0}, {22.5f, 38}, Theme::dusk());
    ASSERT_FALSE(marks.empty());
    EXPECT_NEAR(marks.front().opacity, 0.55, 1e-6);
    EXPECT_EQ(marks.front().colour, Theme::dusk().bg);
}

TEST(VolumeRollerPicture, NoVolumeAndFullVolumeLookAlike) {
    KitHarness h({60, 90});
    auto picture = [&](double volume) {
        return h.render(
            [&] {
                Painter painter = Painter::window();
                painter.rect({0, 0}, {60, 90}, Theme::dusk().chip);
                VolumeRoller{.k = 2, .volume = volume}.draw(painter, {5, 5}, {50, 81}, Theme::dusk());
            },
            2);
    };
    const gl::Image none = picture(0), full = picture(1), half = picture(0.5);
    EXPECT_EQ(none.rgba, full.rgba);
    EXPECT_NE(none.rgba, half.rgba);
    // The wheel hugs the right edge of its frame: nothing drawn left of x0 − 1.4k.
    const auto ink = testkit::inkBounds(none, Theme::dusk().chip, 4);
    EXPECT_GE(ink[0], static_cast<int>((50 - 25 - 2.8) * 2) - 1);
    EXPECT_LE(ink[2], 50 * 2 + 1);
}

}  // namespace
}  // namespace tessaron
