// The scrubber's drag, hover and time sources as plain functions of its state, on a model with a
// 100-second song laid over a bar 1000 points wide (10 points a second); and the view's right text and
// marker tags on the kit's harness.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "chrome/scrubber.h"
#include "footer_fixture.h"
#include "kit/painter.h"

namespace tessaron {
namespace {

using Pattern = Haptics::Pattern;
using Mods = Scrubber::Modifiers;

class ScrubberTest : public testkit::FooterFixture {
protected:
    ScrubberTest() { song = loadSong(); }
    Scrubber::Bar bar() const { return Scrubber::bar(*model, state, 1000); }
    // One change of a drag from `start` to `to`.
    void drag(ImVec2 start, ImVec2 to, Mods mods = {}) {
        Scrubber::dragChanged(state, *model, bar(), start, to, mods, taps);
    }
    void release(ImVec2 at) { Scrubber::dragEnded(state, *model, bar(), at); }
    Uuid addMarker(double time, std::int64_t scene = 0) {
        Marker m{Uuid::random(), time, scene, std::nullopt};
        std::vector<Marker> all = markers();
        all.push_back(m);
        model->setMarkers(all, song, false);
        return m.id;
    }
    std::vector<Marker> markers() const {
        const auto& all = model->book.get().markers;
        auto it = all.find(song);
        return it == all.end() ? std::vector<Marker>{} : it->second;
    }

    std::string song;
    Scrubber::State state;
    testkit::RecordingHaptics taps;
};

// A marker drag moves by the pointer's travel (a quarter with Shift) and snaps to beats (120 BPM: every
// 0.5 s) unless Ctrl is held.
TEST_F(ScrubberTest, MarkerDragSpeedAndSnapping) {
    analyse(120);
    struct Case {
        Mods mods;
        float dx;
        double time;
    } cases[] = {
        {{false, false}, 23, 32.5},  // 32.3 s snaps to the beat at 32.5
        {{false, true}, 23, 32.3},   // Ctrl: no snapping
        {{true, true}, 46, 31.15},   // Shift: a quarter of 4.6 s
        {{true, false}, 46, 31.0},   // 31.15 snaps to 31.0
    };
    for (const Case& c : cases) {
        const Uuid id = addMarker(30);
        drag({300, 7}, {300 + c.dx, 7}, c.mods);
        ASSERT_TRUE(state.held) << c.dx;
        release({300 + c.dx, 7});
        ASSERT_EQ(markers().size(), 1u);
        EXPECT_NEAR(markers()[0].time, c.time, 1e-9) << c.dx << " shift " << c.mods.shift;
        EXPECT_EQ(markers()[0].id, id);
        model->setMarkers({}, song, false);
    }
}

// 19 points off the tags' line (y = 7) ticks once and makes the marker go on release; back within 18
// ticks again and the release drops it.
TEST_F(ScrubberTest, DraggingAMarkerOffTheBarRemovesIt) {
    struct Case {
        std::vector<float> ys;
        std::size_t ticks;
        bool kept;
    } cases[] = {{{26}, 1, false}, {{-12}, 1, false}, {{26, 25}, 2, true}, {{25}, 0, true}};
    for (const Case& c : cases) {
        model->setMarkers({}, song, false);
        addMarker(30);
        taps.performed.clear();
        for (float y : c.ys) drag({300, 7}, {300, y}, {false, true});
        EXPECT_EQ(state.held->away, !c.kept);
        release({300, c.ys.back()});
        EXPECT_EQ(taps.performed, std::vector<Pattern>(c.ticks, Pattern::alignment)) << c.ys.size();
        EXPECT_EQ(markers().size(), c.kept ? 1u : 0u);
        EXPECT_FALSE(state.held);
    }
}

// What a drag holds is decided by where it starts: a marker within 9 points in the strip above the dots,
// else a loop handle within 9 points (the pointer's half when both are), else a seek.
TEST_F(ScrubberTest, WhatADragStartHolds) {
    addMarker(30);  // x = 300
    model->loop.set(true);
    enum class Held { marker, startHandle, endHandle, seek };
    struct Case {
        double loopStart, loopEnd;
        ImVec2 start;
        Held held;
    } cases[] = {
        {0.5, 0.53, {309, 5}, Held::marker},
        {0.5, 0.53, {310, 5}, Held::seek},           // 10 points off the marker
        {0.5, 0.53, {309, 20}, Held::seek},          // below the strip
        {0.305, 0.53, {310, 5}, Held::startHandle},  // off the marker, on a handle
        {0.5, 0.51, {504.9f, 25}, Held::startHandle},
        {0.5, 0.51, {505, 25}, Held::endHandle},
        {0.5, 0.53, {521, 25}, Held::endHandle},
        {0.5, 0.53, {491, 25}, Held::startHandle},
        {0.5, 0.53, {490, 25}, Held::seek},
    };
    for (const Case& c : cases) {
        state = {};
        model->loopStart.set(c.loopStart);
        model->loopEnd.set(c.loopEnd);
        drag(c.start, c.start);
        const Held held = state.held   ? Held::marker
                          : state.grip ? (state.grip->end ? Held::endHandle : Held::startHandle)
                                       : Held::seek;
        EXPECT_EQ(held, c.held) << c.start.x << "," << c.start.y;
        EXPECT_EQ(state.preview.has_value(), c.held == Held::seek);
    }
}

// Dragging the start handle onto the end resets the loop with one tick and ends the grip; the rest of
// the drag is a seek from where it began, made on release.
TEST_F(ScrubberTest, HandlesThatMeetResetTheLoopAndTheDragSeeks) {
    model->loop.set(true);
    model->loopStart.set(0.5);
    model->loopEnd.set(0.6);
    drag({500, 25}, {540, 25}, {false, true});
    EXPECT_DOUBLE_EQ(model->loopStart.get(), 0.54);
    EXPECT_TRUE(taps.performed.empty());
    drag({500, 25}, {598.5f, 25}, {false, true});  // within 0.002 of the end
    EXPECT_EQ(model->loopStart.get(), 0.0);
    EXPECT_EQ(model->loopEnd.get(), 1.0);
    EXPECT_EQ(taps.performed, std::vector<Pattern>{Pattern::alignment});
    EXPECT_FALSE(state.grip);
    drag({500, 25}, {620, 25});
    EXPECT_DOUBLE_EQ(*state.preview, 0.62);
    release({620, 25});
    EXPECT_DOUBLE_EQ(fake->time, 62);
    EXPECT_FALSE(state.preview);
}

// A seek drag previews the pointer's time and moves the song only when released.
TEST_F(ScrubberTest, ASeekDragPreviewsAndSeeksOnRelease) {
    drag({100, 25}, {100, 25});
    drag({100, 25}, {400, 25});
    EXPECT_EQ(fake->seeks, 0);
    EXPECT_DOUBLE_EQ(Scrubber::source(*model, state).fraction, 0.4);
    EXPECT_EQ(Scrubber::leftText(Scrubber::source(*model, state), state), "0:40");
    release({400, 25});
    EXPECT_EQ(fake->seeks, 1);
    EXPECT_DOUBLE_EQ(fake->time, 40);
}

// The hover tip hides within 14 points of a marker; moving across a marker ticks once.
TEST_F(ScrubberTest, HoverTipAndCrossingAMarker) {
    addMarker(30);
    struct Case {
        float x;
        bool tip;
        std::size_t ticks;  // so far
    } cases[] = {{250, true, 0},  {286, true, 0}, {287, false, 0}, {290, false, 0}, {305, false, 1},
                 {313, false, 1}, {314, true, 1}, {400, true, 1},  {200, true, 2}};
    for (const Case& c : cases) {
        Scrubber::hoverMoved(state, bar(), c.x, taps);
        EXPECT_EQ(Scrubber::tipShown(state, bar()), c.tip) << c.x;
        EXPECT_EQ(taps.performed.size(), c.ticks) << c.x;
    }
    Scrubber::hoverMoved(state, bar(), std::nullopt, taps);
    EXPECT_FALSE(state.hover);
}

// Where the time comes from: an input gives the live clock with no length and no drags; a listened
// track seeks through the listening hook; the song through its player.
TEST_F(ScrubberTest, TimeSources) {
    listen(std::nullopt);
    Scrubber::Source live = Scrubber::source(*model, state);
    EXPECT_EQ(live.kind, Scrubber::Source::Kind::live);
    EXPECT_DOUBLE_EQ(live.time, 83.5);
    EXPECT_DOUBLE_EQ(live.fraction, 1);  // the spectrum all lit
    EXPECT_FALSE(live.canSeek);
    EXPECT_EQ(Scrubber::accessibilityLabel(live), "Time listening");
    EXPECT_EQ(Scrubber::accessibilityValue(live), "1:23");
    const Scrubber::RightText none = Scrubber::rightText(live, true);
    EXPECT_EQ(none.text, "--:--");
    EXPECT_FALSE(none.enabled);
    drag({100, 25}, {400, 25});
    EXPECT_FALSE(state.preview);
    EXPECT_EQ(Scrubber::levels(*model, live).size(), 64u);

    std::optional<double> sought;
    Scrubber::seekListened() = [&](AppModel&, double f) { sought = f; };
    listen(std::pair{30.0, 200.0});
    drag({750, 25}, {750, 25});
    release({750, 25});
    Scrubber::seekListened() = [](AppModel&, double) {};
    EXPECT_EQ(sought, 0.75);
    EXPECT_EQ(fake->seeks, 0);
    EXPECT_EQ(Scrubber::source(*model, state).kind, Scrubber::Source::Kind::track);
    EXPECT_EQ(Scrubber::accessibilityLabel(Scrubber::source(*model, state)), "Song position");
}

// The right text: the length, or with the time left on "-" and the time left, four columns wider.
TEST_F(ScrubberTest, RightTextShowsTheLengthOrTheTimeLeft) {
    Scrubber::Source s;
    s.time = 60;
    s.duration = 210;
    s.canSeek = s.hasDuration = true;
    const int columns = Scrubber::columns(s);
    EXPECT_EQ(Scrubber::rightText(s, false).text, "3:30");
    EXPECT_EQ(Scrubber::rightText(s, false).columns, columns);
    EXPECT_EQ(Scrubber::rightText(s, true).text, "-2:30");
    EXPECT_EQ(Scrubber::rightText(s, true).columns, columns + 4);
    s.time = 300;  // past the end
    EXPECT_EQ(Scrubber::rightText(s, true).text, "-0:00");
}

// A tag counts scenes from 1, even for the largest stored scene.
TEST(ScrubberTags, NumbersWithoutOverflow) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "1"},
        {7, "8"},
        {-1, "0"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036854775808"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775807"}};
    for (const auto& [scene, text] : cases) EXPECT_EQ(Scrubber::tagText(scene), text);
}

// On screen: a click on the right text switches to the time left, which a restart keeps; a marker dragged
// away shows its tag dimmed and lifted to y = 1.
TEST_F(ScrubberTest, TheViewsTextAndTags) {
    Scrubber::Drawn drawn;
    auto frame = [&] { h.frame([&] { drawn = Scrubber(*model).show("scrubber", 600); }); };
    frame();
    const ImVec2 right(drawn.barMin.x + drawn.barWidth + 30, drawn.barMin.y + 25);
    h.pointer(right, true);
    frame();
    h.pointer(right, false);
    frame();
    EXPECT_TRUE(model->defaults().get(settings::footerRemaining));
    restart();
    loadSong();
    EXPECT_TRUE(model->defaults().get(settings::footerRemaining));

    addMarker(50);
    frame();
    const float x = drawn.barMin.x + drawn.barWidth / 2;
    std::vector<Painter::Mark> marks;
    h.pointer({x, drawn.barMin.y + 7}, true);
    frame();
    h.pointer({x + 0.5f, drawn.barMin.y + 30}, true);
    frame();
    for (int i = 0; i < 30; ++i) frame();  // the tag dims on its spring
    h.kit().setRecording(&marks);
    frame();
    h.kit().setRecording(nullptr);
    const auto tag = std::find_if(marks.begin(), marks.end(),
                                  [](const Painter::Mark& m) { return m.kind == Painter::Mark::Kind::text; });
    ASSERT_NE(tag, marks.end());
    EXPECT_EQ(tag->text, "1");
    EXPECT_NEAR(tag->opacity, 0.35, 1e-9);
    EXPECT_NEAR(tag->centre().y, drawn.barMin.y + 1, 0.5);
    h.pointer({x, drawn.barMin.y + 30}, false);
    frame();
    EXPECT_TRUE(markers().empty());
}

// The pieces come and go with their fades: another song's analysis cross-fades the dot row, the hover
// tip fades out where it was, a new marker's tag comes down 6 points as it fades in and a removed one
// fades out, the loop handles grow as they fade in; Reduce Motion keeps the fades and drops the moves.
TEST_F(ScrubberTest, ThePiecesComeAndGoWithTheirFades) {
    using Mark = Painter::Mark;
    Scrubber::Drawn drawn;
    auto frame = [&] {
        std::vector<Mark> marks;
        h.kit().setRecording(&marks);
        h.frame([&] { drawn = Scrubber(*model).show("scrubber", 600); });
        h.kit().setRecording(nullptr);
        return marks;
    };
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) frame();
    };
    // The circles drawn between `top` and `bottom` points down the bar.
    auto circles = [&](const std::vector<Mark>& marks, float top, float bottom) {
        std::vector<Mark> found;
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::circle && m.centre().y >= drawn.barMin.y + top &&
                m.centre().y < drawn.barMin.y + bottom && m.centre().x >= drawn.barMin.x &&
                m.centre().x <= drawn.barMin.x + drawn.barWidth)
                found.push_back(m);
        return found;
    };
    auto tag = [&](const std::vector<Mark>& marks) -> std::optional<Mark> {
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text == "1") return m;
        return std::nullopt;
    };
    frames(3);
    const std::size_t row = circles(frame(), Scrubber::kStrip, Scrubber::kHeight).size();
    ASSERT_GT(row, 0u);

    // The analysis arrives: both rows for a while, then the new one alone at full strength.
    analyse(120);
    const std::vector<Mark> changing = frame();
    EXPECT_GT(circles(changing, Scrubber::kStrip, Scrubber::kHeight).size(), row);
    frames(120);
    const std::vector<Mark> settled = circles(frame(), Scrubber::kStrip, Scrubber::kHeight);
    EXPECT_LE(settled.size(), row + 4);  // the playhead and such may add a few, never a second row

    // The hover tip fades out where it was once the pointer leaves.
    h.pointer({drawn.barMin.x + drawn.barWidth / 2, drawn.barMin.y + 30});
    frames(30);
    const std::vector<Mark> tipShown = circles(frame(), 0, Scrubber::kStrip);
    ASSERT_FALSE(tipShown.empty());
    EXPECT_NEAR(tipShown.front().opacity, 1, 0.01);
    h.pointer({drawn.barMin.x + drawn.barWidth / 2, drawn.barMin.y + 200});
    const std::vector<Mark> tipLeaving = circles(frame(), 0, Scrubber::kStrip);
    ASSERT_FALSE(tipLeaving.empty());
    EXPECT_LT(tipLeaving.front().opacity, 0.99);
    frames(30);
    EXPECT_TRUE(circles(frame(), 0, Scrubber::kStrip).empty());

    // A marker's tag arrives from above as it fades in, and fades out when the marker goes.
    const Uuid id = addMarker(50);
    std::optional<Mark> arriving = tag(frame());
    ASSERT_TRUE(arriving);
    EXPECT_LT(arriving->opacity, 0.9);
    EXPECT_LT(arriving->centre().y, drawn.barMin.y + 7 - 1);
    frames(40);
    std::optional<Mark> arrived = tag(frame());
    ASSERT_TRUE(arrived);
    EXPECT_NEAR(arrived->opacity, 1, 0.01);
    EXPECT_NEAR(arrived->centre().y, drawn.barMin.y + 7, 0.5);
    model->removeMarker(id);
    const std::optional<Mark> leaving = tag(frame());
    ASSERT_TRUE(leaving);
    EXPECT_LT(leaving->opacity, 0.99);
    frames(40);
    EXPECT_FALSE(tag(frame()));

    // The loop handles grow in as they fade in.
    const auto handles = [&](const std::vector<Mark>& marks) {
        std::vector<Mark> found;
        for (const Mark& m : circles(marks, Scrubber::kDotRow - 1, Scrubber::kDotRow + 1))
            if (m.colour == h.kit().theme().bg) found.push_back(m);
        return found;
    };
    model->loopStart.set(0.25);
    model->loopEnd.set(0.75);
    model->loop.set(true);
    std::vector<Mark> growing = handles(frame());
    ASSERT_EQ(growing.size(), 2u);
    EXPECT_LT(growing[0].max.x - growing[0].min.x, 9.0f);
    EXPECT_LT(growing[0].opacity, 0.9);
    frames(40);
    growing = handles(frame());
    ASSERT_EQ(growing.size(), 2u);
    EXPECT_NEAR(growing[0].max.x - growing[0].min.x, 10.0f, 0.01);
    model->loop.set(false);
    EXPECT_EQ(handles(frame()).size(), 2u);  // leaving
    frames(40);
    EXPECT_TRUE(handles(frame()).empty());

    // Reduce Motion: the fades stay, the tag comes in on its line and the handles at their size.
    h.reduceMotion = true;
    addMarker(60);
    arriving = tag(frame());
    ASSERT_TRUE(arriving);
    EXPECT_LT(arriving->opacity, 0.9);
    EXPECT_NEAR(arriving->centre().y, drawn.barMin.y + 7, 0.5);
    model->loop.set(true);
    growing = handles(frame());
    ASSERT_EQ(growing.size(), 2u);
    EXPECT_NEAR(growing[0].max.x - growing[0].min.x, 10.0f, 0.01);
    EXPECT_LT(growing[0].opacity, 0.9);
}

}  // namespace
}  // namespace tessaron
