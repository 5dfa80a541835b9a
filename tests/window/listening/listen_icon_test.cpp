// The listen icon: the morph's frames at set times, read as cell colours and levels and as drawn marks,
// and the icon's changes of key: morphs that take over from each other, Reduce Motion, and the picture
// at rest as rendered.
#include "window/listening/listen_icon.h"

#include <gtest/gtest.h>

#include "kit/painter.h"
#include "kit_harness.h"
#include "window/listening/input_menu_items.h"
#include "window/listening/listen_icon_frame.h"

namespace tessaron {
namespace {

using testkit::KitHarness;
using Frame = ListenIconFrame;

TEST(ListenIconFrame, RowsDrainFromTheBottomAndTheNewPictureFadesInLast) {
    // The bottom row's old dots start to go at 0.05 s, the top row's at 0.206 s.
    EXPECT_NEAR(Frame::oldLevel(0.05, 6), 1, 1e-9);
    EXPECT_LT(Frame::oldLevel(0.055, 6), 1);
    EXPECT_NEAR(Frame::oldLevel(0.12, 6), 0, 1e-12);
    EXPECT_NEAR(Frame::oldLevel(0.18, 1), 1, 1e-9);
    EXPECT_LT(Frame::oldLevel(0.185, 1), 1);
    EXPECT_NEAR(Frame::oldLevel(0.206, 0), 1, 1e-9);
    EXPECT_LT(Frame::oldLevel(0.21, 0), 1);
    // New dots come 0.09 s after their row's old ones began to go; the top row is complete at 0.366 s.
    EXPECT_NEAR(Frame::newLevel(0.14, 6), 0, 1e-12);
    EXPECT_GT(Frame::newLevel(0.145, 6), 0);
    EXPECT_NEAR(Frame::newLevel(0.296, 0), 0, 1e-9);
    EXPECT_LT(Frame::newLevel(0.36, 0), 1);
    EXPECT_NEAR(Frame::newLevel(0.366, 0), 1, 1e-12);

    const AppPicture a = AppPicture::fromRows(micDots(), RGB{1, 0, 0});
    const AppPicture b = AppPicture::fromRows(jackDots(), RGB{0, 0, 1});
    const auto at = [&](double t) {
        return Frame{.from = &a, .to = &b, .t = t, .grid = {RGB{1, 1, 1}, 0.3}};
    };
    EXPECT_EQ(at(0).fromOpacity(), 1);
    EXPECT_GT(at(0.07).fromOpacity(), 0);
    EXPECT_EQ(at(0.08).fromOpacity(), 0);
    EXPECT_EQ(at(0.336).toOpacity(), 0);
    EXPECT_GT(at(0.34).toOpacity(), 0);
    EXPECT_LT(at(0.4).toOpacity(), 1);
    EXPECT_NEAR(at(0.426).toOpacity(), 1, 1e-12);
}

TEST(ListenIconFrame, EachCellShowsTheNewDotOverTheOldAndEmptyCellsOnlyTheGrid) {
    const AppPicture a = AppPicture::fromRows(micDots(), RGB{1, 0, 0});
    const AppPicture b = AppPicture::fromRows(jackDots(), RGB{0, 0, 1});
    const Frame start{.from = &a, .to = &b, .t = 0};
    const Frame middle{.from = &a, .to = &b, .t = 0.2};  // rows 5 and 6 new, rows 0 and 1 still old
    const Frame end{.from = &a, .to = &b, .t = 0.426};
    for (int r = 0; r < 7; ++r)
        for (int k = 0; k < 7; ++k) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << k);
            const std::size_t i = static_cast<std::size_t>(r * 7 + k);
            const bool mic = micDots()[r][k], jack = jackDots()[r][k];
            EXPECT_EQ(start.cells()[i].colour, mic ? std::optional(RGB{1, 0, 0}) : std::nullopt);
            EXPECT_EQ(start.cells()[i].level, mic ? 1 : 0);
            EXPECT_EQ(end.cells()[i].colour, jack ? std::optional(RGB{0, 0, 1}) : std::nullopt);
            const Frame::Cell mid = middle.cells()[i];
            if (r >= 5 && jack) {
                EXPECT_EQ(mid.colour, (RGB{0, 0, 1}));
            }
            if (r <= 1) {
                EXPECT_EQ(mid.colour, mic ? std::optional(RGB{1, 0, 0}) : std::nullopt);
            }
            if (!mic && !jack) {
                EXPECT_EQ(mid.level, 0);
            }
        }
    // Without an old picture only the new one's dots come; without a new one only the old go.
    const Frame onlyNew{.from = nullptr, .to = &b, .t = 0};
    for (const auto& cell : onlyNew.cells()) EXPECT_FALSE(cell.colour);
    EXPECT_EQ(onlyNew.fromOpacity(), 0);
    const Frame onlyOld{.from = &a, .to = nullptr, .t = 0.426};
    for (const auto& cell : onlyOld.cells()) EXPECT_FALSE(cell.colour);
    EXPECT_EQ(onlyOld.toOpacity(), 0);
}

TEST(ListenIconFrame, DrawsGridDotsUnderPartLevelsAndFullDotsAlone) {
    KitHarness h;  // the images' textures are the kit's; without a GL context only the dots draw
    const AppPicture b = AppPicture::fromRows(jackDots(), RGB{0, 0, 1});
    const RGB grid{1, 1, 1};
    std::vector<Painter::Mark> marks;
    Painter painter(nullptr);
    painter.record(&marks);
    Frame{.from = nullptr, .to = &b, .t = 1, .grid = {grid, 0.3}}.draw(painter, {0, 0}, 14);
    // 25 lit cells draw their dot alone, 0.36 of a 2-point cell wide; the 24 others a faint grid dot.
    int full = 0, faint = 0;
    for (const auto& m : marks) {
        ASSERT_EQ(m.kind, Painter::Mark::Kind::circle);
        if (m.colour == grid) {
            ++faint;
            EXPECT_NEAR(m.max.x - m.min.x, 2 * 0.14 * 2, 1e-5);
            EXPECT_NEAR(m.opacity, 0.3, 1e-9);
        } else {
            ++full;
            EXPECT_NEAR(m.max.x - m.min.x, 2 * 0.36 * 2, 1e-5);
        }
    }
    EXPECT_EQ(full, 25);
    EXPECT_EQ(faint, 24);
}

class ListenIconTest : public ::testing::Test {
protected:
    // One frame `seconds` after the last, drawing the icon for `app`; the icon's state after it.
    ListenIcon::State step(const std::optional<std::string>& app, double seconds = KitHarness::kFrame) {
        ListenIcon::State seen;
        h.frame(
            [&] {
                ImGui::SetCursorScreenPos({8, 8});
                ListenIcon::show("icon", app);
                size = ImGui::GetItemRectSize();
                seen = *ListenIcon::stateOf("icon");
            },
            seconds);
        return seen;
    }
    // Keeps drawing `app` for `seconds`, a frame at a time.
    ListenIcon::State hold(const std::optional<std::string>& app, double seconds) {
        ListenIcon::State seen;
        for (double t = 0; t < seconds - 1e-9; t += KitHarness::kFrame) seen = step(app);
        return seen;
    }

    KitHarness h{{64, 64}};
    ImVec2 size;  // what the last icon drawn took, points
    const std::optional<std::string> mic = "input:mic", jack = "input:jack", none = std::nullopt;
};

TEST_F(ListenIconTest, ANewChangeTakesOverFromTheRunningMorphsDestination) {
    EXPECT_FALSE(step(mic).swap);
    const auto first = step(jack);
    ASSERT_TRUE(first.swap);
    EXPECT_EQ(first.swap->from, mic);
    EXPECT_EQ(first.swap->to, jack);
    EXPECT_EQ(first.swap->start, h.now());

    // To the computer and on: the morph to the computer has no key to start from, so the next one starts
    // from the resting key.
    const auto toComputer = hold(none, 0.1);
    EXPECT_EQ(toComputer.swap->from, jack);
    const auto third = step(std::string("Player"));
    EXPECT_EQ(third.swap->id, 3);
    EXPECT_EQ(third.swap->from, mic);
    EXPECT_EQ(third.resting, mic);

    // The older morphs' ends pass and change nothing; the last one's brings the icon to rest.
    const auto later = hold(std::string("Player"), 0.35);
    ASSERT_TRUE(later.swap);
    EXPECT_EQ(later.swap->id, 3);
    const auto rest = hold(std::string("Player"), 0.1);
    EXPECT_FALSE(rest.swap);
    EXPECT_EQ(rest.resting, std::string("Player"));
}

TEST_F(ListenIconTest, ChangingBackWithinTheMorphStillRunsAFullMorph) {
    step(mic);
    step(jack);
    hold(jack, 0.2);
    const auto back = step(mic);
    EXPECT_EQ(back.swap->from, jack);
    EXPECT_EQ(back.swap->to, mic);
    const double start = back.swap->start;
    const auto still = hold(mic, 0.4);
    ASSERT_TRUE(still.swap);  // past the first morph's end, not yet this one's
    EXPECT_LT(h.now() - start, ListenIconFrame::kLength);
    const auto rest = hold(mic, 0.05);
    EXPECT_FALSE(rest.swap);
    EXPECT_EQ(rest.resting, mic);
}

TEST_F(ListenIconTest, ReduceMotionRestsOnTheNewKeyAtOnce) {
    h.reduceMotion = true;
    step(mic);
    const auto changed = step(jack);
    EXPECT_FALSE(changed.swap);
    EXPECT_EQ(changed.resting, jack);
    EXPECT_EQ(changed.leaving, mic);
    EXPECT_EQ(changed.swaps, 0);
    EXPECT_EQ(size.x, ListenIcon::kSide);  // the same 16-point frame whatever it shows
    EXPECT_EQ(size.y, ListenIcon::kSide);
}

TEST_F(ListenIconTest, AtRestThePictureIsShownAndAMorphStartsWithTheOldOne) {
    const float scale = 4;
    const Theme& theme = Theme::dusk();
    const auto draw = [&](const std::optional<std::string>& app) {
        return [&, app] {
            ImGui::SetCursorScreenPos({8, 8});
            ListenIcon::show("icon", app);
        };
    };
    const auto px = [&](double pt) { return static_cast<int>(pt * scale); };
    const double cell = ListenIcon::kSide / 7.0;
    // The microphone's top dot (row 0, column 3) is lit, its neighbour (row 0, column 1) is not.
    const gl::Image rest = h.render(draw(mic), scale, KitHarness::kFrame, theme);
    const auto inkAt = [&](const gl::Image& image, int row, int column) {
        return testkit::colourAt(image, px(8 + cell * (column + 0.5)), px(8 + cell * (row + 0.5)));
    };
    EXPECT_TRUE(testkit::near(inkAt(rest, 0, 3), testkit::bytesOf(theme.ink), 40));
    EXPECT_TRUE(testkit::near(inkAt(rest, 0, 1), {0, 0, 0}, 2));  // nothing drawn between its dots at rest
    // The first frame of the morph to the jack still shows the microphone, fully.
    const gl::Image first = h.render(draw(jack), scale, KitHarness::kFrame, theme);
    EXPECT_TRUE(testkit::near(inkAt(first, 0, 3), testkit::bytesOf(theme.ink), 40));
    // Where only the jack has a dot, only the faint grid dot shows (drawn by the draw list's smoothing
    // larger and brighter than its size at this scale, still well short of a lit dot).
    EXPECT_FALSE(testkit::near(inkAt(first, 0, 0), testkit::bytesOf(theme.ink), 30));
    // At rest on the jack its corner dot is lit.
    for (int i = 0; i < 30; ++i) h.frame(draw(jack));
    const gl::Image after = h.render(draw(jack), scale, KitHarness::kFrame, theme);
    EXPECT_TRUE(testkit::near(inkAt(after, 0, 0), testkit::bytesOf(theme.ink), 40));
}

}  // namespace
}  // namespace tessaron
