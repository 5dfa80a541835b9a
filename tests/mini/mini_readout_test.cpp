// The mini readout: its title line and time, the scene card's input, the overlays of a live readout,
// the volume card, and the position strip's drag, on a model whose song player is a fake.
#include <gtest/gtest.h>

#include <algorithm>

#include "mini/mini_readout.h"
#include "mini/scene_screen.h"
#include "mini/volume_card.h"
#include "mini_fixture.h"
#include "platform/core/clock.h"
#include "window/stage/scene_key.h"

namespace tessaron {
namespace {

using testkit::circlesOf;
using testkit::hasText;

class MiniReadoutTest : public testkit::MiniFixture {
protected:
    // The readout drawn over 300 × 96 points at (10, 10).
    std::vector<Painter::Mark> drawn(const MiniReadout& readout) {
        return recorded([&] { readout.show(*model, {10, 10}, {310, 106}); });
    }
    // The lit dots of the position strip (3 points across, in ink).
    int litStrip(const std::vector<Painter::Mark>& marks) { return circlesOf(marks, 3, Theme::dusk().ink); }
};

TEST_F(MiniReadoutTest, TitleLineTimeAndStrip) {
    const Theme& theme = Theme::dusk();
    const RGB prompt = theme.ink.movedTowards(theme.bg, 0.66);
    const RGB muted = theme.ink.movedTowards(theme.bg, 0.38);

    // Nothing to play: the prompt in ink mixed 0.66, "0:00" with or without the time left, a strip that
    // lights nothing and takes no drag.
    MiniReadout::Title title = MiniReadout::titleText(*model, theme);
    EXPECT_EQ(title.text, "Drop a song to begin");
    EXPECT_EQ(title.colour, prompt);
    EXPECT_FALSE(MiniReadout::somethingToSeek(*model));
    EXPECT_EQ(MiniReadout::litStripDots(1, false), 0);
    for (const bool left : {false, true}) {
        model->miniTimeLeft.set(left);
        const MiniReadout::Tick t = MiniReadout{}.tick(*model, music, std::nullopt, 0, 0);
        EXPECT_EQ(t.position, 0);
        EXPECT_EQ(t.time, "0:00") << left;
    }

    // The time as the settings ask: a quarter into 200 s.
    const struct {
        bool left;
        double position, duration;
        const char* text;
    } times[] = {{true, 0.25, 200, "-2:30"},
                 {false, 0.25, 200, "0:50"},
                 {true, 1, 200, "-0:00"},
                 {true, 0.5, 0, "0:00"}};
    for (const auto& c : times) {
        model->miniTimeLeft.set(c.left);
        EXPECT_EQ(MiniReadout::timeText(*model, c.position, c.duration), c.text);
    }
    model->miniTimeLeft.set(false);

    // A song: its title in ink, the strip lit up to the position (dot i while i ÷ 51 ≤ position).
    loadSong(25);
    title = MiniReadout::titleText(*model, theme);
    EXPECT_EQ(title.text, "song");
    EXPECT_EQ(title.colour, theme.ink);
    EXPECT_EQ(MiniReadout::litStripDots(0, true), 1);
    EXPECT_EQ(MiniReadout::litStripDots(0.5, true), 26);
    EXPECT_EQ(MiniReadout::litStripDots(1, true), 52);
    EXPECT_EQ(litStrip(drawn({})), 13);  // 0.25: dots 0 to 12

    // A notice over the title in ink mixed 0.38, the title back when it goes; a message likewise.
    model->notice.set("Saved Scene 2");
    title = MiniReadout::titleText(*model, theme);
    EXPECT_EQ(title.text, "Saved Scene 2");
    EXPECT_EQ(title.colour, muted);
    EXPECT_EQ(title.animated, "Saved Scene 2");
    model->notice.set(std::nullopt);
    model->message.set("Leave full screen first.");
    EXPECT_EQ(MiniReadout::titleText(*model, theme).colour, muted);
    model->message.set(std::nullopt);
    title = MiniReadout::titleText(*model, theme);
    EXPECT_EQ(title.text, "song");
    EXPECT_FALSE(title.animated);
}

TEST_F(MiniReadoutTest, ListeningFollowsTheLiveClockOrTheTrack) {
    loadSong(50);
    // No track known: the live clock, an unlit strip that cannot be dragged.
    FakeActiveListener& listener = listen(std::nullopt);
    MiniReadout::Tick t = MiniReadout{}.tick(*model, music, std::nullopt, 0, 0);
    EXPECT_EQ(t.time, "1:23");
    EXPECT_FALSE(t.seekable);
    EXPECT_EQ(litStrip(drawn({})), 0);
    // A track known: its progress, as time left too.
    listener.progress = std::pair{30.0, 120.0};
    model->miniTimeLeft.set(true);
    t = MiniReadout{}.tick(*model, music, std::nullopt, 0, 0);
    EXPECT_DOUBLE_EQ(t.position, 0.25);
    EXPECT_EQ(t.time, "-1:30");
    EXPECT_TRUE(t.seekable);
}

TEST_F(MiniReadoutTest, SceneCardInput) {
    SceneBook book;
    book.scope = "base";
    book.shelves["base"].current = 2;
    model->book.set(book);
    const MiniReadout live;
    const double now = hostSeconds();

    // Waiting for the beat from 8 to 10: rows in whole sevenths, never 7; before the wait 0.
    model->armedScene.set(4);
    model->armedFrom.set(8);
    model->armedUntil.set(10);
    model->glide = SceneGlide{{}, {}, now - 1, 2};  // the wait wins over a glide
    const struct {
        double beats;
        int rows;
    } waits[] = {{8, 0}, {9, 3}, {10, 6}, {12, 6}, {7, 0}, {std::nan(""), 0}};
    for (const auto& w : waits) {
        const auto card = live.sceneShown(*model, w.beats, now);
        ASSERT_TRUE(card) << w.beats;
        EXPECT_EQ(*card, (MiniReadout::SceneCard{5, w.rows, 0})) << w.beats;
    }
    // A wait of no length counts as 0.001 beat.
    model->armedUntil.set(8);
    EXPECT_EQ(live.sceneShown(*model, 8.0005, now)->rows, 3);

    // A glide: its share of the length, 1 for a glide of no length; on a shelf without a current slot,
    // or a scope without a shelf, no card.
    model->armedScene.set(std::nullopt);
    EXPECT_EQ(live.sceneShown(*model, 0, now), (MiniReadout::SceneCard{3, std::nullopt, 0.5}));
    model->glide = SceneGlide{{}, {}, now + 1, 2};
    EXPECT_EQ(live.sceneShown(*model, 0, now)->glided, 0);
    model->glide = SceneGlide{{}, {}, now, 0};
    EXPECT_EQ(live.sceneShown(*model, 0, now)->glided, 1);
    book.shelves["base"].current.reset();
    model->book.set(book);
    EXPECT_FALSE(live.sceneShown(*model, 0, now));
    book.scope = "mix";
    model->book.set(book);
    EXPECT_FALSE(live.sceneShown(*model, 0, now));
    model->glide.reset();
    EXPECT_FALSE(live.sceneShown(*model, 0, now));
    // A fixed face never shows the card.
    model->armedScene.set(1);
    EXPECT_FALSE((MiniReadout{.face = MiniFace::clock}).sceneShown(*model, 0, now));
}

TEST_F(MiniReadoutTest, AFixedFaceHidesTheOverlaysAndShowsDoesNot) {
    loadSong();
    model->armedScene.set(2);
    model->armedFrom.set(0);
    model->armedUntil.set(4);
    model->volumeShowing.set(true);
    model->padSetShown.set(PadSetShown{"Drums", 1, 3, 0});

    // Shown over a face picked by `shows`: the scene card in place of the face, the volume card and the
    // pad-set notice over it, once faded in.
    const MiniReadout shows{.shows = MiniFace::clock};
    drawn(shows);
    std::vector<Painter::Mark> marks;
    for (int i = 0; i < 40; ++i) marks = drawn(shows);
    EXPECT_TRUE(hasText(marks, "Scene"));
    EXPECT_TRUE(hasText(marks, "On the beat"));
    EXPECT_TRUE(hasText(marks, "Volume"));
    EXPECT_TRUE(hasText(marks, "Pad set"));
    EXPECT_FALSE(hasText(marks, "song"));  // the face is away

    // A fixed face: none of the three, whatever the model says.
    const MiniReadout fixed{.face = MiniFace::clock};
    for (int i = 0; i < 40; ++i) marks = drawn(fixed);
    EXPECT_FALSE(hasText(marks, "Scene"));
    EXPECT_FALSE(hasText(marks, "Volume"));
    EXPECT_FALSE(hasText(marks, "Pad set"));
    EXPECT_TRUE(hasText(marks, "song"));

    // The overlays fade out when the model lets them go.
    model->volumeShowing.set(false);
    model->padSetShown.set(std::nullopt);
    for (int i = 0; i < 60; ++i) marks = drawn(shows);
    EXPECT_FALSE(hasText(marks, "Volume"));
    EXPECT_FALSE(hasText(marks, "Pad set"));
}

TEST(SceneScreen, BarStatusAndNumber) {
    const struct {
        double glided;
        int step;
    } steps[] = {{0.5, 10}, {0.99, 19}, {1, 20}, {0.049, 0}, {0, 0}, {std::nan(""), 0}};
    for (const auto& s : steps) EXPECT_EQ((SceneScreen{.glided = s.glided}).step(), s.step) << s.glided;

    const SceneScreen waiting{.number = 3, .rows = 0};
    EXPECT_EQ(waiting.status(), "On the beat");
    EXPECT_EQ(waiting.accessibilityLabel(), "Scene 3, on the beat");
    const SceneScreen gliding{.number = 3, .glided = 0.5};
    EXPECT_EQ(gliding.status(), "Coming in");
    EXPECT_EQ(gliding.accessibilityLabel(), "Scene 3, coming in");

    // Drawn full and compact: the bar's lit dots in ink, and scene 12 drawn as SceneNumber draws 12.
    testkit::KitHarness h({400, 200});
    const Theme& theme = Theme::dusk();
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact);
        const SceneScreen card{.number = 12, .rows = std::nullopt, .glided = 0.5, .k = 1, .compact = compact};
        std::vector<Painter::Mark> marks;
        Painter painter(nullptr);
        painter.record(&marks);
        card.draw(painter, {0, 0}, {300, 100}, theme);
        EXPECT_EQ(circlesOf(marks, compact ? 4.6f : 6, theme.ink), 10);
        EXPECT_EQ(circlesOf(marks, compact ? 3.4f : 4.4f, theme.orbEmpty), 10);
        const SceneNumber number{.number = 12,
                                 .colour = theme.ink,
                                 .faint = theme.orbEmpty,
                                 .pitch = compact ? 6.6f : 11,
                                 .dot = compact ? 4.8f : 7.9f};
        const auto dots = number.dots(compact ? ImVec2{33, 46.2f} : ImVec2{55, 77});
        const auto inInk =
            std::count_if(dots.begin(), dots.end(), [&](const auto& d) { return d.colour == theme.ink; });
        ASSERT_GT(inInk, 0);
        EXPECT_EQ(circlesOf(marks, compact ? 4.8f : 7.9f, theme.ink), static_cast<int>(inInk));
        EXPECT_EQ(marks.front().kind, Painter::Mark::Kind::rect);  // the black ground
        EXPECT_EQ(marks.front().colour, (RGB{0, 0, 0}));
    }
}

TEST(VolumeCard, DigitsAndDots) {
    testkit::KitHarness h;  // the fonts
    const struct {
        double volume;
        const char* text;
        int lit;
    } cases[] = {{0, "0", 0}, {1, "100", 20}, {0.125, "13", 3}, {0.5, "50", 10}, {0.00001, "0", 1}};
    const Theme& theme = Theme::dusk();
    for (const auto& c : cases) {
        const VolumeCard card{.volume = c.volume};
        EXPECT_EQ(card.percentText(), c.text) << c.volume;
        EXPECT_EQ(card.litDots(), c.lit) << c.volume;
        std::vector<Painter::Mark> marks;
        Painter painter(nullptr);
        painter.record(&marks);
        card.draw(painter, {0, 0}, {300, 96}, theme);
        EXPECT_EQ(circlesOf(marks, 6, theme.ink), c.lit) << c.volume;
        EXPECT_EQ(circlesOf(marks, 4.4f, theme.orbEmpty), 20 - c.lit) << c.volume;
    }
    EXPECT_EQ(VolumeCard{.volume = 0.125}.accessibilityLabel(), "Volume 13 percent");
}

TEST_F(MiniReadoutTest, StripDragSeeksOnceAtTheRelease) {
    loadSong(0);
    const MiniReadout readout{.face = MiniFace::meters};
    drawn(readout);  // lays the strip out
    // The strip spans x 10…310: a press at a quarter, a drag to three quarters.
    auto find = [&](const std::vector<Painter::Mark>& marks) {
        float y = 0;
        for (const Painter::Mark& m : marks)
            if (m.kind == Painter::Mark::Kind::circle && std::abs((m.max.x - m.min.x) - 2.2f) < 0.01f)
                y = m.centre().y;
        return y;
    };
    const float y = find(drawn(readout));
    ASSERT_GT(y, 10);
    h.pointer({85, y}, true);
    std::vector<Painter::Mark> marks = drawn(readout);
    marks = drawn(readout);
    EXPECT_EQ(litStrip(marks), 13);
    h.pointer({235, y}, true);
    drawn(readout);
    marks = drawn(readout);
    EXPECT_EQ(litStrip(marks), 39);
    EXPECT_EQ(fake->seeks, 0);
    EXPECT_EQ(fake->time, 0);
    h.pointer({235, y}, false);
    drawn(readout);
    marks = drawn(readout);
    EXPECT_EQ(fake->seeks, 1);
    EXPECT_DOUBLE_EQ(fake->time, 75);
    EXPECT_EQ(litStrip(marks), 39);  // now from the song's own time

    // While listening the heard player seeks instead.
    h.pointer({0, 0}, false);
    FakeActiveListener& listener = listen(std::pair{0.0, 200.0});
    drawn(readout);
    h.pointer({160, y}, true);
    drawn(readout);
    drawn(readout);
    h.pointer({160, y}, false);
    drawn(readout);
    ASSERT_EQ(listener.seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(listener.seeks[0], 100);
    EXPECT_EQ(fake->seeks, 1);
}

TEST_F(MiniReadoutTest, AZeroWidthStripSeeksNothing) {
    loadSong(0);
    const MiniReadout readout{.face = MiniFace::meters};
    auto show = [&] { return recorded([&] { readout.show(*model, {50, 10}, {50, 106}); }); };
    show();
    for (const bool down : {true, true, false, false}) {
        h.pointer({50, 40}, down);
        show();
    }
    EXPECT_EQ(fake->seeks, 0);
}

TEST_F(MiniReadoutTest, WithNothingToSeekTheStripTakesNoDrag) {
    // Listening to a player that announces no track: the strip is there but inert.
    FakeActiveListener& listener = listen(std::nullopt);
    const MiniReadout readout{.face = MiniFace::meters};
    drawn(readout);
    std::vector<Painter::Mark> marks = drawn(readout);
    float y = 0;
    for (const Painter::Mark& m : marks)
        if (m.kind == Painter::Mark::Kind::circle && std::abs((m.max.x - m.min.x) - 2.2f) < 0.01f)
            y = m.centre().y;
    ASSERT_GT(y, 10);
    for (const float x : {100.0f, 250.0f}) {
        h.pointer({x, y}, true);
        EXPECT_EQ(litStrip(drawn(readout)), 0);
    }
    h.pointer({250, y}, false);
    drawn(readout);
    EXPECT_TRUE(listener.seeks.empty());
}

}  // namespace
}  // namespace tessaron
