// The diamond: its pictures in pixels, the switching steps and how a newer switch takes over, clicks,
// the brightness that follows the level while the music plays, and Reduce Motion.
#include "kit/diamond.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "dot_marks.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::FakeMusic;
using testkit::KitHarness;
using testkit::Recorder;

// Marks are told apart by exact colour, so this one must differ from the background and the muted
// ink of the themes used here.
const RGB kColour = RGB::bytes(240, 83, 28);

// Writes the mouse state straight into ImGui's input, to be picked up by the next frame.
// ImGui::GetIO needs a context, so the tests build their KitHarness before calling this.
void mouseAt(ImVec2 at, bool down = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    io.MouseDown[0] = down;
}
// ImGui takes -FLT_MAX as no mouse at all, so nothing is hovered.
void mouseAway() { mouseAt({-FLT_MAX, -FLT_MAX}); }

// Compares colours exactly and ignores opacity, so faded dots count too.
int countOf(const std::vector<Painter::Mark>& marks, const RGB& colour) {
    int n = 0;
    for (const Painter::Mark& m : marks) n += m.colour == colour;
    return n;
}

TEST(DiamondPixels, OnInvertedOffAndTheHoverHint) {
    const Theme& theme = Theme::graphite();
    const RGB muted = theme.ink.movedTowards(theme.bg, 0.66);
    constexpr float size = 70;
    // The view's frame is larger than its picture, and half the surplus is where the picture
    // starts on each axis.
    constexpr float inset = (size * Diamond::kFrame / Diamond::kPicture - size) / 2;
    // On a 7 by 7 grid, 1 + 4 + 8 + 12 = 25 cells lie within three steps of the centre. Inverted
    // and on, the inner cells of the upper rows go, one in row 1 and three in row 2, which leaves
    // 21. Switched off, only the rim of 12 remains.
    const struct {
        bool on;
        bool inverted;
        bool hover;
        int dots;
        RGB colour;
    } cases[] = {{true, false, false, 25, kColour},
                 {true, true, false, 21, kColour},
                 {false, false, false, 12, muted},
                 {false, true, true, 12, muted}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.on << c.inverted << c.hover);
        KitHarness h({100, 100});
        if (c.hover) {
            // This is the centre of the picture, well inside the view.
            mouseAt({inset + size / 2, inset + size / 2});
        } else {
            mouseAway();
        }
        auto draw = [&] {
            // Fills the whole window first, so that pixels between the dots read as exactly the
            // theme's background.
            Painter::window().rect({0, 0}, {100, 100}, theme.bg);
            ImGui::SetCursorScreenPos({0, 0});
            Diamond{.on = c.on, .colour = kColour, .inverted = c.inverted}.show("d", size);
        };
        h.frame(draw, KitHarness::kFrame, theme);  // the first frame learns the hover
        const gl::Image image = h.render(draw, 1, KitHarness::kFrame, theme);
        if (!c.hover) {
            EXPECT_EQ(static_cast<int>(testkit::dots(image, theme.bg, c.colour).size()), c.dots);
        }
        // Every cell's centre: the dot's colour, half the colour over bg for the hint, else bg.
        const float cell = size / 7;
        int coloured = 0;
        for (int row = 0; row < 7; ++row)
            for (int column = 0; column < 7; ++column) {
                // Steps from the centre cell (3, 3) along rows and columns: 0 is the centre and 3
                // is the rim.
                const int d = std::abs(row - 3) + std::abs(column - 3);
                RGB expected = theme.bg;
                if (c.on && d <= 3 && !(c.inverted && d < 3 && row <= 2)) expected = kColour;
                if (!c.on && d == 3) expected = muted;
                // The hint fills the centre and its four neighbours halfway between background and
                // colour. They aren't muted, so the hover case still counts 12 dots.
                if (!c.on && c.hover && d <= 1) expected = theme.bg.movedTowards(kColour, 0.5);
                // Counts the expected colours, not the drawn ones, so the check after the loops
                // ties this formula to the table's number of dots.
                coloured += expected == c.colour;
                // The half moves from a cell's edge to its centre. A cell is 10 points and the
                // image has one pixel a point, so column 3 is read 35 pixels right of the inset.
                const int x = static_cast<int>(inset + cell * (column + 0.5f));
                const int y = static_cast<int>(inset + cell * (row + 0.5f));
                EXPECT_TRUE(testkit::near(testkit::colourAt(image, x, y), testkit::bytesOf(expected), 3))
                    << row << "," << column;
            }
        EXPECT_EQ(coloured, c.dots);
    }
}

TEST(Diamond, SwitchingStepsAndANewerSwitchTakesOver) {
    KitHarness h;
    mouseAway();
    const Theme& theme = Theme::dusk();
    const RGB muted = theme.ink.movedTowards(theme.bg, 0.66);
    Recorder rec;
    bool on = false;
    auto draw = [&] { Diamond{.on = on, .colour = kColour}.show("d", rec.fresh()); };
    constexpr double step = 1.0 / 64;
    // A first frame while off gives the diamond a state to switch from; it shows just the muted
    // rim.
    h.frame(draw, step, theme);
    EXPECT_EQ(countOf(rec.marks, muted), 12);

    // Turning on: 12, 17, then 25 dots in the colour, 0.06 s apart.
    on = true;
    std::vector<int> counts;
    // The last of these frames comes 13/64 = 0.203 s after the switch, long enough to show that
    // the count stays at 25 once the steps are over.
    for (int i = 0; i < 14; ++i) {
        h.frame(draw, step, theme);
        counts.push_back(countOf(rec.marks, kColour));
    }
    // Frames at 0, 1/64, … after the switch: 0.06 s falls between frames 3 and 4, 0.12 s between 7 and 8.
    EXPECT_EQ(counts, (std::vector<int>{12, 12, 12, 12, 17, 17, 17, 17, 25, 25, 25, 25, 25, 25}));

    // Off again, then on in the middle of the wind-down: the build-up starts at once, and the
    // wind-down's remaining step (due 0.06 s after it started) writes nothing.
    on = false;
    h.frame(draw, step, theme);
    // Switching off starts with all 25 dots still there but already muted; the inner ones go in
    // later steps.
    EXPECT_EQ(countOf(rec.marks, muted), 25);
    h.frame(draw, step, theme);
    on = true;
    // The switch back on comes 2/64 = 0.031 s after the wind-down began, so the wind-down's step
    // at 0.06 s is still to come.
    h.frame(draw, step, theme);
    EXPECT_EQ(countOf(rec.marks, kColour), 12);
    // The old step would fall due between the first and second of these frames. The count staying
    // at 12 shows that it neither changes the picture nor speeds up the build-up.
    for (int i = 0; i < 3; ++i) {
        h.frame(draw, step, theme);
        EXPECT_EQ(countOf(rec.marks, kColour), 12) << i;
    }
    h.frame(draw, step, theme);
    // This frame is 4/64 = 0.0625 s after the newer switch, so the first step, due at 0.06 s, is
    // timed from that switch and not from the earlier one.
    EXPECT_EQ(countOf(rec.marks, kColour), 17);
}

TEST(Diamond, EachClickTapsThenActs) {
    KitHarness h({60, 60});
    bool on = false;
    std::vector<std::size_t> tapsAtAction;
    auto draw = [&] {
        ImGui::SetCursorScreenPos({0, 0});
        Diamond{.on = on,
                .colour = kColour,
                .action =
                    [&] {
                        // Records how many taps had been made when the action ran. The values 1
                        // and 2 below mean that each tap came before its own action.
                        tapsAtAction.push_back(h.haptics.performed.size());
                        on = !on;
                    }}
            .show("d");
    };
    for (int click = 0; click < 2; ++click) {
        // A click takes three frames: the mouse arrives, the button goes down, and the button
        // comes up. ImGui needs to see the press and the release in separate frames.
        mouseAt({11, 11});
        h.frame(draw);
        mouseAt({11, 11}, true);
        h.frame(draw);
        mouseAt({11, 11}, false);
        h.frame(draw);
    }
    EXPECT_EQ(tapsAtAction, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(h.haptics.performed, (std::vector<Haptics::Pattern>(2, Haptics::Pattern::generic)));
    // Two clicks toggle twice, which ends where it began.
    EXPECT_FALSE(on);
    // The clickable square is 22 points: its corner takes a click too.
    mouseAt({21, 21}, true);
    h.frame(draw);
    mouseAt({21, 21});
    h.frame(draw);
    EXPECT_TRUE(on);
    mouseAway();
}

TEST(Diamond, BrightnessFollowsTheLevelWhileTheMusicPlays) {
    KitHarness h;
    mouseAway();
    FakeMusic fake;
    fake.install(h.kit());
    Recorder rec;
    double level = 0;
    int calls = 0;
    auto draw = [&] {
        Diamond{.on = true,
                .colour = kColour,
                .level =
                    [&](const LiveEngine::Frame&) {
                        ++calls;
                        return level;
                    }}
            .show("d", rec.fresh());
    };
    // While playing, opacity is 0.55 + 0.45 × level with the level held to 0 to 1, so 0.5 gives
    // 0.775. NaN counts as 0. When the music stops, the dots are at full opacity even at level 0.
    const struct {
        bool playing;
        double level;
        double opacity;
    } cases[] = {{true, 0, 0.55}, {true, 0.5, 0.775}, {true, 1, 1},
                 {true, 3, 1},    {true, -1, 0.55},   {true, std::numeric_limits<double>::quiet_NaN(), 0.55},
                 {false, 0, 1}};
    for (const auto& c : cases) {
        fake.music.playing = c.playing;
        level = c.level;
        h.frame(draw);
        // Stops the test if nothing was drawn, since the next line reads the first mark.
        ASSERT_FALSE(rec.marks.empty());
        EXPECT_NEAR(rec.marks[0].opacity, c.opacity, 1e-9) << c.playing << " " << c.level;
    }
    // At most 60 asks a second.
    const int asks = fake.asks;
    // Sixty frames of 1/120 s last half a second, which allows 30 asks, plus one for where the
    // count happens to begin.
    for (int i = 0; i < 60; ++i) h.frame(draw, 1.0 / 120);
    EXPECT_LE(fake.asks - asks, 31);

    // Reduce Motion: no steps, full opacity, the level never asked.
    h.reduceMotion = true;
    fake.music.playing = true;
    // Level 0 would dim the dots to 0.55, so an opacity of 1 below can only mean that the level
    // was left out.
    level = 0;
    calls = 0;
    h.frame(draw);
    EXPECT_EQ(rec.marks[0].opacity, 1);
    EXPECT_EQ(calls, 0);
    bool on = true;
    // A new id starts without the state kept for "d", so this frame is the diamond's first and the
    // next one is a true switch.
    h.frame([&] { Diamond{.on = on, .colour = kColour}.show("e", rec.fresh()); });
    on = false;
    h.frame([&] { Diamond{.on = on, .colour = kColour}.show("e", rec.fresh()); });
    EXPECT_EQ(countOf(rec.marks, kColour), 0);
    // The muted rim of 12 is there in the very frame of the switch; with motion that frame would
    // still show 25 dots.
    EXPECT_EQ(rec.marks.size(), 12u);
}

TEST(Diamond, AccessibilityLabels) {
    // With the first argument false the label is about holding still, although the second is true.
    // The second makes a difference in the two labels below, where the first is true.
    EXPECT_EQ(Diamond::accessibilityLabel(false, true), "Holds still");
    EXPECT_EQ(Diamond::accessibilityLabel(true, false), "Moves with the music");
    EXPECT_EQ(Diamond::accessibilityLabel(true, true), "The music pulls this down");
}

}  // namespace
}  // namespace tessaron
