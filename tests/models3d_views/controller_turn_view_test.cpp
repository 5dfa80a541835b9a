// The controller model's mouse input and updates, on a renderer without GL (its picking works on the
// geometry): pressing pads, turning dials with a tick per LED, screen presses, turning the model, picks,
// the power runs an update starts, and pads released on the controller they were pressed on.
#include <gtest/gtest.h>

#include <vector>

#include "kit/theme.h"
#include "models3d/controller_renderer.h"
#include "models3d_views/controller_model_view.h"
#include "models3d_views/model_window.h"
#include "platform/core/main_queue.h"
#include "platform/window/window_host.h"
#include "testkit/recording_haptics.h"

namespace tessaron {
namespace {

constexpr float kTurnW = 600, kTurnH = 400;

// The first point of a grid over the view that picks part `index` near its middle; fails the test when
// none does.
ControllerTurnView::Point turnPointOn(const ControllerRenderer& renderer, int index) {
    for (float y = 4; y < kTurnH; y += 3) {
        for (float x = 4; x < kTurnW; x += 3) {
            const auto hit = renderer.partHit({x, y}, kTurnW, kTurnH);
            if (hit && hit->index == index && std::abs(hit->point[0]) < 0.5f &&
                std::abs(hit->point[1]) < 0.5f)
                return {x, y};
        }
    }
    ADD_FAILURE() << "no point picks part " << index;
    return {0, 0};
}

// The index of the first part of `profile` that passes `test`.
template <class Test>
int turnPartWhere(const ControllerProfile& profile, Test test) {
    for (std::size_t i = 0; i < profile.parts.size(); ++i)
        if (test(profile.parts[i])) return static_cast<int>(i);
    ADD_FAILURE() << "no such part";
    return -1;
}

struct TurnEvent {
    std::int32_t id;
    MIDIControlKey key;
    bool down;
    double value;
};

class TurnViews : public ::testing::Test {
protected:
    void SetUp() override {
        MainQueue::adoptMainThread();
        ModelWindow::hooks().pushCursor = [this](WindowCursor cursor) { cursors.push_back(cursor); };
        ModelWindow::hooks().popCursor = [this] { ++popped; };
        watch.onEvent = [this](std::int32_t id, MIDIControlKey key, bool down, double value) {
            events.push_back({id, key, down, value});
        };
    }
    void TearDown() override {
        ModelWindow::hooks() = {};
        MainQueue::shared().drain();
    }

    // A view of `profile` on a renderer without GL, updated once from `view`.
    std::unique_ptr<ControllerTurnView> turnView(const ControllerModelView& view) {
        auto turn = std::make_unique<ControllerTurnView>();
        turn->renderer = ControllerRenderer::withoutDevice();
        turn->renderer->hasView = true;
        turn->update(view);
        return turn;
    }
    ControllerModelView ownView(bool playable) {
        ControllerModelView view;
        view.watch = &watch;
        view.controller = MIDIController{7, "Own", ""};
        view.profile = ControllerProfile::own(Theme::paper());
        view.playable = playable;
        return view;
    }

    ControllerWatch watch{ControllerWatch::Opener{}};
    std::vector<TurnEvent> events;
    std::vector<WindowCursor> cursors;
    int popped = 0;
    testkit::RecordingHaptics haptics;
};

TEST_F(TurnViews, APadPlaysWhenPlayableAndOnlyPicksOtherwise) {
    ControllerModelView view = ownView(false);
    std::vector<int> picked;
    view.onPick = [&](int i) { picked.push_back(i); };
    auto turn = turnView(view);
    const int pad =
        turnPartWhere(view.profile, [](const ControllerPart& p) { return p.key && p.key->isNote(); });
    const auto at = turnPointOn(*turn->renderer, pad);

    // Not playable, with onPick: a pick only, neither played nor turned.
    turn->mouseDown(at, kTurnW, kTurnH);
    EXPECT_EQ(picked, std::vector<int>{pad});
    EXPECT_FALSE(turn->grab);
    EXPECT_FALSE(turn->renderer->held);
    turn->mouseUp(at, kTurnW, kTurnH);
    EXPECT_TRUE(events.empty());

    // Playable: picked and played at velocity 0.8, held until the release.
    view.playable = true;
    turn->update(view);
    turn->mouseDown(at, kTurnW, kTurnH);
    const std::uint8_t note = view.profile.parts[static_cast<std::size_t>(pad)].key->number;
    EXPECT_EQ(picked.size(), 2u);
    EXPECT_DOUBLE_EQ(watch.held.get().at(7).at(note), 0.8);
    EXPECT_TRUE(turn->renderer->pressedAt.count(pad));
    turn->mouseUp(at, kTurnW, kTurnH);
    EXPECT_TRUE(watch.held.get().at(7).empty());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].down);
    EXPECT_FALSE(events[1].down);
    EXPECT_EQ(events[1].key, MIDIControlKey::note(note));
    EXPECT_DOUBLE_EQ(events[1].value, 0.8);
    EXPECT_FALSE(turn->grab);
    EXPECT_TRUE(turn->renderer->pressedAt.count(pad));  // the entry stays
}

TEST_F(TurnViews, APressThatCannotPlayPicksOrTurns) {
    struct Case {
        const char* name;
        bool controller;
        bool unplayable;
        bool pick;
        bool turns;
    };
    const Case cases[] = {
        {"no controller, no pick", false, false, false, true},
        {"no controller, a pick", false, false, true, false},
        {"not playable, no pick", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerModelView view = ownView(true);
        if (!c.controller) view.controller.reset();
        int picks = 0;
        if (c.pick) view.onPick = [&](int) { ++picks; };
        // A pad, pressed.
        const int pad =
            turnPartWhere(view.profile, [](const ControllerPart& p) { return p.key && p.key->isNote(); });
        if (c.unplayable) view.playable = false;
        auto turn = turnView(view);
        const auto at = turnPointOn(*turn->renderer, pad);
        turn->mouseDown(at, kTurnW, kTurnH);
        EXPECT_EQ(picks, c.pick ? 1 : 0);
        EXPECT_EQ(turn->grab && std::holds_alternative<ControllerGrab::Turning>(*turn->grab), c.turns);
        EXPECT_EQ(turn->renderer->held, c.turns);
        EXPECT_TRUE(watch.held.get().empty());
        turn->mouseUp({0, 0}, kTurnW, kTurnH);
        EXPECT_FALSE(turn->renderer->held);
    }
}

TEST_F(TurnViews, ADialTurnsWithATickPerLitLedAndTheUpDownCursor) {
    ControllerModelView view = ownView(true);
    auto turn = turnView(view);
    const int dial =
        turnPartWhere(view.profile, [](const ControllerPart& p) { return p.key && !p.key->isNote(); });
    const int dots = turn->renderer->dialDots(dial);
    ASSERT_GT(dots, 12);
    const std::uint8_t cc = view.profile.parts[static_cast<std::size_t>(dial)].key->number;
    auto at = turnPointOn(*turn->renderer, dial);

    turn->mouseDown(at, kTurnW, kTurnH);
    ASSERT_TRUE(turn->grab && std::holds_alternative<ControllerGrab::Dial>(*turn->grab));
    EXPECT_EQ(std::get<ControllerGrab::Dial>(*turn->grab).dot, litDot(dots, 0.5));  // 0.5 when never turned
    EXPECT_EQ(cursors, std::vector<WindowCursor>{WindowCursor::resizeVertical});
    // Half a point up: the value moves, the lit LED does not; the rest of 80 crosses several LEDs in one
    // event: one tick.
    turn->mouseDragged({at[0], at[1] + 0.5f}, kTurnW, kTurnH, false, haptics);
    EXPECT_TRUE(haptics.performed.empty());
    turn->mouseDragged({at[0], at[1] + 80}, kTurnW, kTurnH, false, haptics);
    EXPECT_EQ(haptics.performed, std::vector<Haptics::Pattern>{Haptics::Pattern::alignment});
    EXPECT_DOUBLE_EQ(*watch.value(7, cc), 1.0);
    EXPECT_EQ(std::get<ControllerGrab::Dial>(*turn->grab).dot, dots - 1);
    // Further up stays at 1 and LED 12: no tick, but the watch still hears every event.
    turn->mouseDragged({at[0], at[1] + 200}, kTurnW, kTurnH, false, haptics);
    EXPECT_EQ(haptics.performed.size(), 1u);
    EXPECT_EQ(events.size(), 3u);
    turn->mouseUp(at, kTurnW, kTurnH);
    EXPECT_EQ(popped, 1);
    EXPECT_FALSE(turn->grab);

    // With Shift, 160 points move a quarter of the range, from the value the watch holds.
    turn->mouseDown(at, kTurnW, kTurnH);
    turn->mouseDragged({at[0], at[1] - 160}, kTurnW, kTurnH, true, haptics);
    EXPECT_DOUBLE_EQ(*watch.value(7, cc), 0.75);
    turn->mouseUp(at, kTurnW, kTurnH);
    EXPECT_EQ(popped, 2);
}

TEST_F(TurnViews, TheScreenReportsWhereItIsHeldAndMinusOneOffIt) {
    ControllerModelView view = ownView(true);
    std::vector<std::pair<double, bool>> reports;
    view.onScreen = [&](double x, bool released) { reports.emplace_back(x, released); };
    auto turn = turnView(view);
    const int screen = turnPartWhere(view.profile, [](const ControllerPart& p) {
        return p.kind.is == ControllerPart::Kind::Case::screen;
    });
    const auto at = turnPointOn(*turn->renderer, screen);
    turn->mouseDown(at, kTurnW, kTurnH);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_GT(reports[0].first, 0);
    EXPECT_LT(reports[0].first, 1);
    EXPECT_FALSE(reports[0].second);
    turn->mouseDragged({at[0] + 2, at[1]}, kTurnW, kTurnH, false, haptics);
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_GT(reports[1].first, reports[0].first);
    turn->mouseDragged({1, 1}, kTurnW, kTurnH, false, haptics);  // off the screen: nothing
    EXPECT_EQ(reports.size(), 2u);
    turn->mouseUp({1, 1}, kTurnW, kTurnH);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[2], std::make_pair(-1.0, true));
    EXPECT_FALSE(turn->grab);
}

TEST_F(TurnViews, TurningFollowsTheDragWithinTheModelsLimits) {
    struct Case {
        const char* name;
        ControllerProfile profile;
        float dx, dy;
        float yaw, tilt;
    };
    const Case cases[] = {
        {"a back turns freely", ControllerProfile::own(Theme::paper()), 400, 0, 200, 5},
        {"no back stops at 40", ControllerProfile::lpd8(), 400, 0, 40, 5},
        {"no back, the other way", ControllerProfile::lpd8(), -400, 0, -40, 5},
        {"tilt up stops at 5", ControllerProfile::lpd8(), 0, 1000, 0, 5},
        {"tilt down stops at 70", ControllerProfile::lpd8(), 0, -1000, 0, 70},
        {"a little of each", ControllerProfile::lpd8(), 10, -20, 3, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerModelView view;
        view.profile = c.profile;
        auto turn = turnView(view);
        turn->mouseDown({2, 2}, kTurnW, kTurnH);  // a corner: empty space
        ASSERT_TRUE(turn->grab && std::holds_alternative<ControllerGrab::Turning>(*turn->grab));
        EXPECT_TRUE(turn->renderer->held);
        turn->mouseDragged({2 + c.dx / 2, 2 + c.dy / 2}, kTurnW, kTurnH, false, haptics);
        turn->mouseDragged({2 + c.dx, 2 + c.dy}, kTurnW, kTurnH, false, haptics);  // from the press
        EXPECT_FLOAT_EQ(turn->renderer->yaw, c.yaw);
        EXPECT_FLOAT_EQ(turn->renderer->tilt, c.tilt);
        turn->mouseUp({0, 0}, kTurnW, kTurnH);
        EXPECT_FALSE(turn->renderer->held);
        EXPECT_FALSE(turn->from);
    }
}

TEST_F(TurnViews, APadIsReleasedOnTheControllerItWasPressedOnAndNotAfterTheWatchWent) {
    ControllerModelView view = ownView(true);
    auto turn = turnView(view);
    const int pad =
        turnPartWhere(view.profile, [](const ControllerPart& p) { return p.key && p.key->isNote(); });
    const auto at = turnPointOn(*turn->renderer, pad);

    // The view's controller changes while the pad is held: the release still reaches controller 7.
    turn->mouseDown(at, kTurnW, kTurnH);
    view.controller = MIDIController{9, "Other", ""};
    turn->update(view);
    turn->mouseUp(at, kTurnW, kTurnH);
    EXPECT_TRUE(watch.held.get().at(7).empty());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].id, 7);
    EXPECT_FALSE(events[1].down);

    // Released after the watch went: nothing is sent, the grab is cleared.
    auto gone = std::make_unique<ControllerWatch>(ControllerWatch::Opener{});
    view.watch = gone.get();
    turn->update(view);
    turn->mouseDown(at, kTurnW, kTurnH);
    EXPECT_EQ(gone->held.get().at(9).size(), 1u);
    gone.reset();
    turn->mouseUp(at, kTurnW, kTurnH);
    EXPECT_FALSE(turn->grab);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(TurnViews, UpdatesStartPowerRunsPauseAndWake) {
    ControllerModelView view = ownView(true);
    view.rises = true;
    auto turn = turnView(view);
    ControllerRenderer& r = *turn->renderer;
    // The first controller: a rising run for it.
    EXPECT_TRUE(r.booted);
    EXPECT_EQ(r.bootedFor, 7);
    EXPECT_TRUE(r.bootRises);
    const auto firstStart = r.bootStart;
    // The same controller: no new run.
    turn->update(view);
    EXPECT_EQ(r.bootStart, firstStart);
    // Another one, once booted: a run that does not rise.
    view.controller = MIDIController{9, "Other", ""};
    turn->update(view);
    EXPECT_EQ(r.bootedFor, 9);
    EXPECT_FALSE(r.bootRises);
    // Leaving powers off; coming back after a power-off starts a run with the view's rises.
    view.leaving = true;
    turn->update(view);
    EXPECT_TRUE(r.offStart);
    view.leaving = false;
    turn->update(view);
    EXPECT_FALSE(r.offStart);
    EXPECT_TRUE(r.bootRises);
    // Hidden pauses; shown wakes.
    r.resting = true;
    view.hidden = true;
    turn->update(view);
    EXPECT_TRUE(r.paused);
    EXPECT_TRUE(r.hidden());
    view.hidden = false;
    turn->update(view);
    EXPECT_FALSE(r.paused);
    EXPECT_FALSE(r.resting);
    EXPECT_EQ(r.framesPerSecond, 60);
    // An update that changes nothing leaves a resting renderer resting; a new selection wakes it.
    r.resting = true;
    r.framesPerSecond = 4;
    turn->update(view);
    EXPECT_TRUE(r.resting);
    view.selected = 3;
    turn->update(view);
    EXPECT_FALSE(r.resting);
    EXPECT_EQ(r.selected, 3);
}

}  // namespace
}  // namespace tessaron
