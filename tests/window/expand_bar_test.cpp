// The expanded stage's bar on the kit's harness with a fake desktop pointer: shown when made, away 2.5 s
// after the pointer's last move and back within a poll of a move, kept while the pointer rests on it;
// its two forms by Live mode and the controller in use, the reset on a change of form, the collapse key,
// and the colour of its fill.
#include "window/expand_bar.h"

#include <gtest/gtest.h>

#include <utility>

#include "app/app_model.h"
#include "app/updater.h"
#include "cards/view_model.h"
#include "chrome/icon_key.h"
#include "controllers/controller_watch.h"
#include "platform/store/defaults.h"
#include "window/root_view.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

const ImVec2 kExpandBarWindow{1440, 900};

struct Bar {
    testkit::ViewModel v{kExpandBarWindow};
    std::pair<int, int> pointer{500, 500};  // on the desktop
    ExpandBar bar{*v.model, [this] { return pointer; }};

    Bar() {
        m().welcome.set(false);
        m().expanded.set(true);
        v.h.pointer({-100, -100});  // away from the bar
    }
    AppModel& m() { return *v.model; }
    void frames(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += KitHarness::kFrame)
            v.h.frame([&] { bar.show({0, 0}, kExpandBarWindow); });
    }
    bool shown() { return bar.visible(v.h.now()); }
};

TEST(ExpandBar, ShowsOnMovesAndSlidesAwayAtRest) {
    Bar b;
    b.frames(KitHarness::kFrame);
    ASSERT_TRUE(b.bar.drawnBar);
    EXPECT_TRUE(b.shown()) << "at once when made";
    EXPECT_NEAR(b.bar.drawnBar->max.y, kExpandBarWindow.y - ExpandBar::kGap, 0.5) << "at the bottom";
    EXPECT_NEAR((b.bar.drawnBar->min.x + b.bar.drawnBar->max.x) / 2, kExpandBarWindow.x / 2, 0.5);
    b.frames(2.4);
    EXPECT_TRUE(b.shown());
    b.frames(0.2);
    EXPECT_FALSE(b.shown());
    b.frames(1);
    EXPECT_NEAR(b.bar.fullAway(), 1, 1e-3);
    EXPECT_NEAR(b.bar.drawnBar->max.y, kExpandBarWindow.y - ExpandBar::kGap + ExpandBar::kSlide, 0.5)
        << "150 down";

    // The smallest move of the pointer brings it back within a poll.
    b.pointer.first += 1;
    b.frames(ExpandBar::kPoll + KitHarness::kFrame);
    EXPECT_TRUE(b.shown());
    b.frames(1);
    EXPECT_NEAR(b.bar.fullAway(), 0, 1e-3);

    // Resting on the bar keeps it however long the pointer stays still.
    const ExpandBar::Box at = *b.bar.drawnBar;
    b.v.h.pointer({at.min.x + 4, (at.min.y + at.max.y) / 2});
    b.frames(6);
    EXPECT_TRUE(b.bar.over());
    EXPECT_TRUE(b.shown());
    // Leaving it without a move on the desktop: away 2.5 s after the last move.
    b.v.h.pointer({-100, -100});
    b.frames(KitHarness::kFrame * 2);
    EXPECT_FALSE(b.bar.over());
    EXPECT_FALSE(b.shown());
    b.pointer.second += 3;
    b.frames(0.4);
    EXPECT_TRUE(b.shown());
    b.frames(2.5);
    EXPECT_FALSE(b.shown());
}

TEST(ExpandBar, FormsFollowLiveModeAndTheControllerInUse) {
    Bar b;
    b.frames(3);
    ASSERT_FALSE(b.shown());
    EXPECT_FALSE(ExpandBar::compact(b.m()));
    EXPECT_EQ(ExpandBar::controllerHelp(ExpandBar::liveShowing(b.m())),
              "Bring the controller up under the stage, to play it (Alt+Shift+L)");

    // Live mode with nothing plugged in: the own controller, the key group alone at the top right, shown
    // afresh for 2.5 s.
    b.m().liveMode.set(true);
    b.frames(KitHarness::kFrame);
    EXPECT_TRUE(ExpandBar::compact(b.m()));
    EXPECT_TRUE(b.shown());
    EXPECT_NEAR(b.bar.lastMove(), b.v.h.now(), 1e-9);
    EXPECT_EQ(ExpandBar::controllerHelp(ExpandBar::liveShowing(b.m())),
              "Put the controller away (Alt+Shift+L)");
    b.frames(1);
    ASSERT_TRUE(b.bar.drawnBar);
    EXPECT_NEAR(b.bar.drawnBar->max.x, kExpandBarWindow.x - ExpandBar::kGap, 0.5) << "at the top right";
    EXPECT_NEAR(b.bar.drawnBar->min.y, ExpandBar::kGap, 0.5);
    EXPECT_NEAR(b.bar.fullAway(), 1, 1e-3) << "the full bar went down";
    b.frames(2);
    EXPECT_FALSE(b.shown());
    b.frames(1);
    EXPECT_NEAR(b.bar.drawnBar->min.y, ExpandBar::kGap - ExpandBar::kSlide, 0.5) << "150 up";

    // A MIDI controller touched last: the full bar, shown afresh; the own one touched last: compact.
    b.m().liveWatch->controllers.set(
        {MIDIController{-1, "Tessaron", "Tessaron"}, MIDIController{7, "LPD8", "Akai"}});
    b.m().liveWatch->lastTouched.set(7);
    b.frames(KitHarness::kFrame);
    EXPECT_FALSE(ExpandBar::compact(b.m()));
    EXPECT_TRUE(b.shown());
    b.m().liveWatch->lastTouched.set(-1);
    EXPECT_TRUE(ExpandBar::compact(b.m()));
    b.m().liveWatch->lastTouched.set(3);  // not listed: the first listed
    EXPECT_TRUE(ExpandBar::compact(b.m()));

    // While Live mode is leaving: the full bar, its controller key raised.
    b.m().liveLeaving.set(true);
    EXPECT_FALSE(ExpandBar::compact(b.m()));
    EXPECT_FALSE(ExpandBar::liveShowing(b.m()));
}

TEST(ExpandBar, TheCollapseKeyEndsTheExpandedStage) {
    Bar b;
    b.frames(1);
    const ExpandBar::Box at = *b.bar.drawnBar;
    const ImVec2 key{at.max.x - ExpandBar::kPaddingX - IconKey::size().x / 2, (at.min.y + at.max.y) / 2};
    b.v.h.pointer(key, true);
    b.frames(KitHarness::kFrame);
    b.v.h.pointer(key, false);
    b.frames(KitHarness::kFrame * 2);
    EXPECT_FALSE(b.m().expanded.get());
}

// Over the root view's expanded stage, whose layer takes the stage's pointer, the bar's keys still take
// their clicks.
TEST(ExpandBar, ItsKeysWorkOverTheStage) {
    testkit::ViewModel v{kExpandBarWindow};
    v.h.windowTakesInput = false;  // the root view's windows lie under the harness's
    AppModel& m = *v.model;
    m.welcome.set(false);
    Updater updater;
    RootView root(m, updater, Defaults::standard());
    std::pair<int, int> pointer{500, 500};
    ExpandBar bar(m, [&] { return pointer; });
    root.views.expandBar = [&](RootView::Box window) { bar.show(window.min, window.max); };
    m.expanded.set(true);
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) v.h.frame([&] { root.draw({0, 0}, kExpandBarWindow); });
    };
    v.h.pointer({700, 300});
    frames(90);
    ASSERT_TRUE(bar.drawnBar);
    const ExpandBar::Box at = *bar.drawnBar;
    const ImVec2 key{at.max.x - ExpandBar::kPaddingX - IconKey::size().x / 2, (at.min.y + at.max.y) / 2};
    v.h.pointer(key);
    frames(2);
    v.h.pointer(key, true);
    frames(1);
    EXPECT_TRUE(bar.covers(key)) << "a right click there is the bar's";
    EXPECT_FALSE(bar.covers({700, 300}));
    v.h.pointer(key, false);
    frames(3);
    EXPECT_FALSE(m.expanded.get());
    EXPECT_FALSE(bar.covers(key)) << "gone with the expanded stage";
}

TEST(ExpandBar, ItsFillIsTheStageMovedTowardsInk) {
    Bar b;
    b.frames(1);
    const ExpandBar::Box at = *b.bar.drawnBar;
    const gl::Image picture = b.v.h.render([&] { b.bar.show({0, 0}, kExpandBarWindow); });
    const Theme bar = ExpandBar::barTheme(Theme::dusk());
    const testkit::Rgb8 fill = testkit::colourAt(picture, static_cast<int>(at.min.x + 7),
                                                 static_cast<int>((at.min.y + at.max.y) / 2));
    EXPECT_TRUE(testkit::near(fill, testkit::bytesOf(bar.stage.mixed(bar.ink, ExpandBar::kFill)), 2))
        << fill.r << " " << fill.g << " " << fill.b;
}

}  // namespace
}  // namespace tessaron
