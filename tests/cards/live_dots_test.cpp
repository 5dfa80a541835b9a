// The live dots in pixels: the card's dot in the live colour faded by its pulse's level, and the pulse
// dots in their sources' colours, read from the music of the moment.
#include "cards/live_dots.h"

#include <gtest/gtest.h>

#include "kit/painter.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::bytesOf;
using testkit::colourAt;
using testkit::KitHarness;
using testkit::near;

constexpr float kScale = 4;

// Renders the dots on the theme's bg with every pulse at `levels`, and gives the colour at the middle
// of the dot placed at `at`.
struct DotRig {
    KitHarness h{{60, 40}};

    gl::Image render(const std::vector<double>& levels, const std::function<void()>& dots,
                     const Theme& theme) {
        h.kit().setMusicFrame([levels](double) {
            LiveEngine::Frame frame = LiveEngine::Frame::empty();
            frame.pulses = levels;
            return frame;
        });
        return h.render(
            [&] {
                Painter::window().rect({0, 0}, {60, 40}, theme.bg);
                dots();
            },
            kScale, KitHarness::kFrame, theme);
    }
    static testkit::Rgb8 middle(const gl::Image& image, ImVec2 at) {
        return colourAt(image, static_cast<int>((at.x + 3) * kScale), static_cast<int>((at.y + 3) * kScale));
    }
};

TEST(CardLiveDot, FadesTheLiveColourTowardsTheBackgroundBySilence) {
    const Theme& theme = Theme::graphite();
    const struct {
        const char* name;
        double level;
        RGB expected;
    } cases[] = {
        {"silence", 0, theme.live.movedTowards(theme.bg, 0.65)},
        {"half", 0.5, theme.live.movedTowards(theme.bg, 0.325)},
        {"full", 1, theme.live},
        {"beyond full", 1.3, theme.live},
    };
    DotRig rig;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const gl::Image image = rig.render(
            {0, 0, c.level, 0, 0},
            [] {
                ImGui::SetCursorScreenPos({10, 10});
                CardLiveDot{.pulse = Pulse::high}.show();
            },
            theme);
        EXPECT_TRUE(near(DotRig::middle(image, {10, 10}), bytesOf(c.expected)));
    }
}

TEST(LivePulseDot, TakesItsPulsesSourceColourModuloTheirCount) {
    Theme theme = Theme::graphite();
    theme.sources = {RGB::bytes(250, 40, 40), RGB::bytes(40, 250, 40), RGB::bytes(40, 40, 250)};
    DotRig rig;
    const gl::Image image = rig.render(
        {0, 0, 0, 1, 0.5},
        [] {
            ImGui::SetCursorScreenPos({10, 10});
            LivePulseDot{.pulse = Pulse::hit}.show();
            ImGui::SetCursorScreenPos({30, 10});
            LivePulseDot{.pulse = Pulse::beat}.show();
        },
        theme);
    EXPECT_TRUE(near(DotRig::middle(image, {10, 10}), bytesOf(theme.sources[0])));
    EXPECT_TRUE(
        near(DotRig::middle(image, {30, 10}), bytesOf(theme.sources[1].movedTowards(theme.bg, 0.325))));
}

TEST(LivePulseDot, AFrameWithoutLevelsReadsSilence) {
    EXPECT_EQ(pulseLevel(LiveFrame{}, Pulse::beat), 0);
    LiveFrame frame;
    frame.pulses = {0.1, 0.2, 0.3, 0.4, 0.5};
    EXPECT_EQ(pulseLevel(frame, Pulse::beat), 0.5);
}

}  // namespace
}  // namespace tessaron
