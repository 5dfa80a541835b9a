// The header on the kit's harness: the tempo it shows and its light, the song line, the keys and what
// they call, the Live note, the update badge and the palette key with its menu.
#include "chrome/header_view.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <utility>

#include "app/updater.h"
#include "cards/view_model.h"
#include "chrome/icon_key.h"
#include "chrome/live_note.h"
#include "chrome/theme_select.h"
#include "chrome/update_badge.h"
#include "export/export_record.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/painter.h"
#include "sources/song_fakes.h"
#include "window/stage/stage_view.h"

namespace tessaron {
namespace {

using Pattern = Haptics::Pattern;
using testkit::KitHarness;

// A model, a wide harness and a bar drawn across it.
struct Bar {
    // The window is 900 points wide, the width the header is laid out to, and 200 high unless a
    // test needs more room below the bar for a menu or the stage.
    explicit Bar(float height = 200) : v{{900, height}} {}
    testkit::ViewModel v;
    Updater updater;

    KitHarness& h() { return v.h; }
    AppModel& m() { return *v.model; }
    // The clock moves by this many seconds for the one frame. A long frame, such as 1.0, carries
    // fades and springs to their end in one step; the usual pattern is an ordinary frame that sees
    // a change, then a long one that settles it.
    void frame(double seconds = KitHarness::kFrame) {
        v.h.frame([&] { HeaderView{.updater = &updater}.show(m(), 900); }, seconds);
    }
    // A copy, so a layout kept from one frame can be compared with a later one. It needs a frame
    // first, as the optional is read without a check.
    HeaderView::Layout layout() { return *HeaderView::lastLayout(); }
    // Clicks at `at`: a frame with the button down, one with it up.
    void click(ImVec2 at) {
        h().pointer(at, true);
        frame();
        h().pointer(at, false);
        frame();
        // The pointer leaves the window after the click, so no hover lasts into the checks that
        // follow.
        h().pointer({-10, -10});
        frame();
    }
    void song(const std::string& title, std::optional<std::string> artist = std::nullopt) {
        const AppModel::Path path = "/songs/" + title + ".mp3";
        // The tags go in under the path before the path enters the playlist, so the first frame
        // with the song already has its title. No file is made at that path.
        m().songTags.modify([&](auto& tags) { tags[path] = SongTags{title, std::move(artist)}; });
        m().playlist.set({path});
        m().index.set(0);
    }
    void bpm(std::optional<double> value) {
        // No value removes the whole analysis, where a value sets one with nothing but the tempo
        // filled in.
        if (!value) {
            m().analysis.set(std::nullopt);
            return;
        }
        SongAnalysis analysis;
        analysis.bpm = value;
        m().analysis.set(analysis);
    }
};

ImVec2 centre(ImVec2 min, ImVec2 max) { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }

TEST(ShownTempo, OutlivesGapsInTheKnownTempo) {
    // One call of follow() and the tempo that must show after it. The analyzing flag comes last,
    // after the expected value, so that steps without analysis can leave it out.
    struct Step {
        std::optional<double> bpm;
        bool songCurrent;
        bool listening;
        std::optional<double> shown;
        bool analyzing = false;
    };
    // An unknown tempo alone does not tell what shows; it depends on what went before. A song at
    // 90 followed by no tempo shows none, but a song listened to at 100 that then gives no tempo
    // keeps the 100, and so does the step after that.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"starts with the model's", {{120, true, false, 120}}},
        {"a new song's unknown tempo keeps the last while it is analysed",
         {{120, true, false, 120}, {std::nullopt, true, false, 120, true}, {96, true, false, 96}}},
        {"a new song found to have no tempo shows none",
         {{120, true, false, 120},
          {std::nullopt, true, false, 120, true},
          {std::nullopt, true, false, std::nullopt}}},
        {"a fixed tempo taken away from a song with none shows none",
         {{90, true, false, 90}, {std::nullopt, true, false, std::nullopt}}},
        {"removing the last song clears it",
         {{120, true, false, 120}, {std::nullopt, false, false, std::nullopt}}},
        {"listening before a tempo is heard clears it",
         {{120, true, false, 120}, {std::nullopt, true, true, std::nullopt}}},
        {"listening with a tempo takes it", {{120, true, false, 120}, {100, true, true, 100}}},
        {"stopping with a song and no tempo keeps it",
         {{std::nullopt, true, false, std::nullopt},
          {100, true, true, 100},
          {std::nullopt, true, false, 100},
          {std::nullopt, true, false, 100}}},
        {"stopping with no song clears it",
         {{100, false, true, 100}, {std::nullopt, false, false, std::nullopt}}},
        {"the song going while listening keeps it", {{100, true, true, 100}, {100, false, true, 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One ShownTempo lives through the steps of a case, as the value it kept helps to decide
        // the next.
        ShownTempo tempo;
        for (const Step& step : c.steps) {
            tempo.follow(step.bpm, step.songCurrent, step.listening, step.analyzing);
            EXPECT_EQ(tempo.value, step.shown);
        }
    }
}

TEST(CutTail, CutsBetweenCharactersAndKeepsWhatFits) {
    const auto measure = [](const std::string& text) {
        float n = 0;  // one point a character
        // UTF-8 continuation bytes have 10 as their top two bits and aren't counted, so é, two
        // bytes long, measures one point.
        for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1.0f : 0.0f;
        return n;
    };
    EXPECT_EQ(cutTail("Song", 4, measure), "Song");
    // The ellipsis counts towards the limit: Song takes 4 points and the ellipsis 1, together 5.
    EXPECT_EQ(cutTail("Song title", 5, measure), "Song\u2026");
    // The result is five characters but eight bytes, so a cut that counted bytes would come out
    // too short or split the é.
    EXPECT_EQ(cutTail("Caf\u00e9 noir", 5, measure), "Caf\u00e9\u2026");
    // With no room at all, not even the ellipsis is left.
    EXPECT_EQ(cutTail("Song", 0, measure), "");
}

// The dots a recorded frame drew inside `min`…`max`, as (row, column) on the icon's 7 × 7 grid.
std::set<std::pair<int, int>> iconDots(const std::vector<Painter::Mark>& marks, ImVec2 min) {
    std::set<std::pair<int, int>> lit;
    // The icon is 16 points across 7 cells, so a cell is about 2.29 points: a dot centred 5 points
    // from the left edge gives 5 / 2.29 = 2.19 and falls in column 2.
    const float cell = 16.0f / 7;
    for (const Painter::Mark& mark : marks) {
        if (mark.kind != Painter::Mark::Kind::circle) continue;
        const ImVec2 c = mark.centre();
        const int column = static_cast<int>((c.x - min.x) / cell),
                  row = static_cast<int>((c.y - min.y) / cell);
        if (column >= 0 && column < 7 && row >= 0 && row < 7) lit.insert({row, column});
    }
    return lit;
}
// Turns a frame's rows of bits into the same set of (row, column) pairs as iconDots(), so a
// drawing can be compared with its source. Bit 6 is the leftmost column: the row 1000001 lights
// columns 0 and 6.
std::set<std::pair<int, int>> frameDots(const DotIcon::Frame& frame) {
    std::set<std::pair<int, int>> lit;
    for (int r = 0; r < static_cast<int>(frame.size()); ++r)
        for (int c = 0; c < 7; ++c)
            if (frame[r] >> (6 - c) & 1) lit.insert({r, c});
    return lit;
}

TEST(IconKey, HoveredPlaysItsFramesAndAStillIconStaysStill) {
    const struct {
        const char* name;
        const DotIcon* icon;
        std::vector<int> frames;  // shown at 0.17 s steps from the hover's start, which steps at once
    } cases[] = {
        {"settings plays its four frames", &HeaderView::settingsIcon(), {1, 2, 3, 0, 1}},
        {"library: the first, then the second three times", &HeaderView::libraryIcon(), {1, 2, 3, 0, 1}},
        {"a still icon", &HeaderView::miniIcon(), {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KitHarness h{{100, 60}};
        std::vector<Painter::Mark> marks;
        h.kit().setRecording(&marks);
        const auto draw = [&] {
            // Drawn at (10, 10), the key has its icon at (16, 16), the corner given to iconDots()
            // below; the pointer at (24, 24) is then the icon's middle.
            ImGui::SetCursorScreenPos({10, 10});
            IconKey{c.icon, "Key", "", [] {}}.show("##key");
        };
        h.frame(draw);
        h.pointer({24, 24});
        h.frame(draw);  // the hover is seen
        for (const int expected : c.frames) {
            marks.clear();
            // A frame of 1 ms records the dots now showing without reaching the next step; the
            // frame of 0.17 s after the check moves on by one. In the list 1, 2, 3, 0, 1 the
            // fourth check sees the animation wrap.
            h.frame(draw, 0.001);
            EXPECT_EQ(iconDots(marks, {16, 16}),
                      frameDots(c.icon->frames[static_cast<std::size_t>(expected)]));
            h.frame(draw, 0.17);
        }
    }
}

TEST(IconKey, AClickTicksThenActsAndADisabledKeyDoesNeither) {
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled ? "disabled" : "enabled");
        KitHarness h{{100, 60}};
        int runs = 0;
        std::size_t ticksBefore = 0;
        const auto draw = [&] {
            ImGui::BeginDisabled(disabled);
            ImGui::SetCursorScreenPos({10, 10});
            IconKey{&HeaderView::miniIcon(), "Mini", "",
                    [&] {
                        // Counted when the action runs: 1 means the tick had been given by then, 0
                        // would mean the action came first.
                        ticksBefore = h.haptics.performed.size();
                        ++runs;
                    }}
                .show("##key");
            ImGui::EndDisabled();
        };
        h.frame(draw);
        h.pointer({24, 24}, true);
        h.frame(draw);
        h.pointer({24, 24}, false);
        h.frame(draw);
        EXPECT_EQ(runs, disabled ? 0 : 1);
        // Compared as a whole list, so a second tick fails too, and a disabled key must leave the
        // list empty.
        EXPECT_EQ(h.haptics.performed,
                  disabled ? std::vector<Pattern>{} : std::vector<Pattern>{Pattern::alignment});
        if (!disabled) {
            EXPECT_EQ(ticksBefore, 1u);  // the tick came first
        }
    }
}

TEST(HeaderView, AnEmptyPlaylistAsksForASongInThePlaceholderColour) {
    Bar bar;
    std::vector<Painter::Mark> marks;
    bar.h().kit().setRecording(&marks);
    bar.frame();
    const HeaderView::Layout layout = bar.layout();
    EXPECT_EQ(layout.songShown, "Drop a song to begin");
    EXPECT_FALSE(layout.shownBPM);
    EXPECT_FALSE(layout.dotShown);
    const Theme& theme = Theme::dusk();
    const auto text = std::find_if(marks.begin(), marks.end(), [](const Painter::Mark& m) {
        return m.kind == Painter::Mark::Kind::text && m.text == "Drop a song to begin";
    });
    ASSERT_NE(text, marks.end());
    // The placeholder is the ink moved 66 per cent of the way to the background, fainter than the
    // 38 per cent of a song's credit.
    EXPECT_EQ(text->colour, theme.ink.movedTowards(theme.bg, 0.66));
}

TEST(HeaderView, ASongShowsItsTitleAndCreditInTheirColours) {
    // The credit follows the title after a gap of two spaces; a right-to-left title with a right-to-left
    // credit reads from the right, so there the credit comes first from the left.
    const std::string layl = "\u0627\u0644\u0644\u064a\u0644", fairuz = "\u0641\u064a\u0631\u0648\u0632";
    // The title's direction decides the order: the last case has a right-to-left credit, yet its
    // title stays on the left.
    const struct {
        std::string title, credit;
        bool fromRight;
    } cases[] = {{"Night drive", "Mira", false}, {layl, fairuz, true}, {"Night drive", fairuz, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.credit);
        Bar bar;
        bar.song(c.title, c.credit);
        std::vector<Painter::Mark> marks;
        bar.h().kit().setRecording(&marks);
        bar.frame();
        // songShown keeps the reading order, title then credit, even where the credit is drawn on
        // the left.
        EXPECT_EQ(bar.layout().songShown, c.title + "  " + c.credit);
        const Theme& theme = Theme::dusk();
        const auto markOf = [&](const std::string& text) {
            return std::find_if(marks.begin(), marks.end(), [&](const Painter::Mark& m) {
                return m.kind == Painter::Mark::Kind::text && m.text == text;
            });
        };
        const auto title = markOf(c.title), credit = markOf(c.credit);
        ASSERT_NE(title, marks.end());
        ASSERT_NE(credit, marks.end());
        EXPECT_EQ(title->colour, theme.ink);
        EXPECT_EQ(credit->colour, theme.ink.movedTowards(theme.bg, 0.38));
        const FontFace face = Font::glyphic17();  // the song line's
        const float gap = face.measure("  ").x;
        // From here the check is the same both ways round: the right piece starts where the left
        // one ends, plus two spaces. The widths have to be measured in the font the line is drawn
        // with.
        const auto& [left, right] = c.fromRight ? std::pair{credit, title} : std::pair{title, credit};
        EXPECT_NEAR(right->min.x, left->min.x + face.measure(left->text).x + gap, 0.5);
    }
}

// The dot follows the listener: full while the heard sound is above its silence gate, dim while it is
// quiet, whether or not the song player plays.
TEST(HeaderView, ListeningShowsTheBeatDotDimWhileNothingSounds) {
    Bar bar;
    auto listener = std::make_shared<FakeActiveListener>();
    listener->isSounding = false;
    bar.m().listenerBox.set(listener);
    bar.m().listening.set(true);
    bar.frame();
    // The first frame sees the listener, and the long one lets the opacity settle.
    bar.frame(1.0);
    EXPECT_TRUE(bar.layout().dotShown);
    EXPECT_NEAR(bar.layout().dotOpacity, 0.35, 0.01);
    // Changed on the listener alone. No field of the model is set, so the header has to ask the
    // listener again as it draws.
    listener->isSounding = true;
    bar.frame(1.0);
    EXPECT_NEAR(bar.layout().dotOpacity, 1, 0.01);
    listener->isSounding = false;
    bar.frame(1.0);
    EXPECT_NEAR(bar.layout().dotOpacity, 0.35, 0.01);
    // The listener stays in the model; with no song in the playlist either, ending the listening
    // is enough to remove the dot.
    bar.m().listening.set(false);
    bar.frame(1.0);
    EXPECT_FALSE(bar.layout().dotShown);
}

// A picture of `width` × `height` pixels in one colour, or with `sides` in its left and right thirds.
std::shared_ptr<const MusicRemote::Picture> picture(int width, int height, std::array<std::uint8_t, 3> colour,
                                                    std::optional<std::array<std::uint8_t, 3>> sides = {}) {
    auto made = std::make_shared<MusicRemote::Picture>();
    made->width = width;
    made->height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // With a width of 300 the side colour fills columns 0 to 99 and 200 to 299, which
            // leaves the middle 100 in the main colour.
            const auto& c = sides && (x < width / 3 || x >= width * 2 / 3) ? *sides : colour;
            made->rgba.insert(made->rgba.end(), {c[0], c[1], c[2], 255});
        }
    return made;
}

// The heard track's cover shows beside the dot, 18 points square and filled (a wide picture shows its
// middle), while the listener announces a track; its texture is made once for each picture however many
// frames show it, and a new picture replaces it.
TEST(HeaderView, TheHeardTracksArtworkShowsUploadedOncePerPicture) {
    Bar bar;
    auto listener = std::make_shared<FakeActiveListener>();
    listener->announced = LiveTrack{};
    // With 300 by 100 pixels and green sides, the middle square, columns 100 to 199, is exactly
    // the red part. If the picture were squeezed into the square instead, green would show near
    // the artwork's edges.
    listener->cover = picture(300, 100, {230, 20, 20}, std::array<std::uint8_t, 3>{20, 200, 20});
    bar.song("Night drive");
    bar.m().listenerBox.set(listener);
    bar.m().listening.set(true);
    // render() gives back the pixels, which the checks on colour need. At scale 1 a point is a
    // pixel, so layout positions can be used to read the image.
    const auto render = [&](double seconds = KitHarness::kFrame) {
        return bar.h().render([&] { HeaderView{.updater = &bar.updater}.show(bar.m(), 900); }, 1, seconds);
    };
    render();
    gl::Image image = render(1.0);
    HeaderView::Layout layout = bar.layout();
    EXPECT_EQ(layout.artwork, listener->cover.get());
    EXPECT_NEAR(layout.artworkOpacity, 1, 0.01);
    EXPECT_FLOAT_EQ(layout.artworkMax.x - layout.artworkMin.x, 18);
    EXPECT_FLOAT_EQ(layout.artworkMax.y - layout.artworkMin.y, 18);
    EXPECT_GT(layout.songMin.x, layout.artworkMax.x) << "the song text follows the artwork";
    const ImVec2 middle = centre(layout.artworkMin, layout.artworkMax);
    for (float x : {middle.x, layout.artworkMin.x + 3, layout.artworkMax.x - 3})
        EXPECT_TRUE(testkit::near(testkit::colourAt(image, static_cast<int>(x), static_cast<int>(middle.y)),
                                  {230, 20, 20}, 3))
            << x;
    EXPECT_EQ(layout.artworkUploads, 1);
    for (int i = 0; i < 5; ++i) render();
    EXPECT_EQ(bar.layout().artworkUploads, 1) << "uploaded again while the picture stayed the same";

    // A new picture object while the same track stays announced: the header has to notice the
    // change of picture by itself.
    listener->cover = picture(3, 3, {20, 20, 230});
    image = render(1.0);
    EXPECT_EQ(bar.layout().artworkUploads, 2);
    EXPECT_EQ(bar.layout().artwork, listener->cover.get());
    EXPECT_TRUE(testkit::near(
        testkit::colourAt(image, static_cast<int>(middle.x), static_cast<int>(middle.y)), {20, 20, 230}, 3));

    // No track heard: the artwork fades out and the text moves back beside the dot.
    listener->announced.reset();
    // Listening goes on and the listener still holds its cover; without an announced track it must
    // not show.
    render();
    render(1.0);
    layout = bar.layout();
    EXPECT_EQ(layout.artwork, nullptr);
    EXPECT_LT(layout.songMin.x, middle.x);
    // Fading out makes no new texture, so the count stays at the two pictures shown.
    EXPECT_EQ(layout.artworkUploads, 2);
}

TEST(HeaderView, AnalysingDimsTheKeptTempo) {
    Bar bar;
    bar.song("One");
    bar.bpm(120);
    bar.frame();
    // The analysis goes while analyzing is on, as when a new song has just been chosen: the old
    // 120 stays, dimmed to 0.45.
    bar.bpm(std::nullopt);
    bar.m().analyzing.set(true);
    bar.frame();
    bar.frame(1.0);
    EXPECT_EQ(bar.layout().shownBPM, 120);
    EXPECT_NEAR(bar.layout().tempoOpacity, 0.45, 0.01);
    // The analyzing flag is still on here, so an empty playlist has to win over the rule that
    // keeps the tempo during analysis.
    bar.m().playlist.set({});
    bar.frame();
    EXPECT_FALSE(bar.layout().shownBPM);
}

TEST(HeaderView, TouchesKeepTheTempoLitUntilAfterTheLast) {
    Bar bar;
    bar.song("One");
    bar.bpm(120);
    bar.frame();
    EXPECT_FALSE(bar.layout().tempoLit);
    // The first touch takes an ordinary frame, the next two 0.2 s each. The 0.3 s after the loop
    // then ends some 0.7 s after the first touch with the tempo still lit, and little more than
    // 0.06 s later it is out, so a later touch has to start the time again.
    for (int touch = 0; touch < 3; ++touch) {
        bar.m().tempoTouches.set(touch + 1);
        bar.frame(touch == 0 ? KitHarness::kFrame : 0.2);
        EXPECT_TRUE(bar.layout().tempoLit);
    }
    bar.frame(0.3);
    EXPECT_TRUE(bar.layout().tempoLit);
    bar.frame(0.06);
    bar.frame();
    EXPECT_FALSE(bar.layout().tempoLit);
}

TEST(HeaderView, ALongTitleIsCutWhileTheRightGroupKeepsItsSize) {
    Bar bar;
    bar.song("Short");
    bar.frame();
    bar.frame();
    const HeaderView::Layout shortLayout = bar.layout();
    bar.song(std::string(300, 'w'));
    bar.frame();
    bar.frame(1.0);
    const HeaderView::Layout longLayout = bar.layout();
    EXPECT_EQ(longLayout.rightMin.x, shortLayout.rightMin.x);
    EXPECT_EQ(longLayout.rightMax.x, shortLayout.rightMax.x);
    // The ellipsis is three bytes in UTF-8, hence the last three of the string.
    EXPECT_EQ(longLayout.songShown.substr(longLayout.songShown.size() - 3), "\u2026");
    // At least 24 points stay free between the song and the right group.
    EXPECT_LE(longLayout.songMax.x, longLayout.rightMin.x - 24);
}

TEST(HeaderView, ANewSongSlidesInFadingOrOnlyFadesWithReduceMotion) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        Bar bar;
        bar.h().reduceMotion = reduce;
        bar.song("One");
        bar.frame();
        const float restY = bar.layout().songMin.y;
        std::vector<Painter::Mark> marks;
        // Recording starts with the change of song, so the marks hold its first frame, where the
        // new line is still faint and may be off its place.
        bar.h().kit().setRecording(&marks);
        bar.song("Two");
        bar.frame();
        const auto two = std::find_if(marks.begin(), marks.end(), [](const Painter::Mark& m) {
            return m.kind == Painter::Mark::Kind::text && m.text == "Two";
        });
        ASSERT_NE(two, marks.end());
        EXPECT_LT(two->opacity, 0.5);
        // Kept as a number, because clearing the marks below ends the life of the mark it is read
        // from.
        const float glyphTop = two->min.y;
        bar.h().kit().setRecording(nullptr);
        bar.frame(1.0);
        marks.clear();
        bar.h().kit().setRecording(&marks);
        bar.frame();
        const auto rest = std::find_if(marks.begin(), marks.end(), [](const Painter::Mark& m) {
            return m.kind == Painter::Mark::Kind::text && m.text == "Two";
        });
        ASSERT_NE(rest, marks.end());
        EXPECT_NEAR(rest->opacity, 1, 0.01);
        // y grows downwards, so a difference of 3 means that the line starts 3 points low and
        // rises. With reduced motion it starts in place and just fades.
        EXPECT_NEAR(glyphTop - rest->min.y, reduce ? 0 : 3, 0.3);
        EXPECT_EQ(bar.layout().songMin.y, restY);
    }
}

TEST(HeaderView, TheExportCardDisablesTheTrayLibraryAndSettings) {
    Bar bar;
    ExportRecord record;
    // One export on the shelf puts the library key in the bar, which makes up the seven keys
    // counted below.
    bar.m().exportShelf.set({record});
    bar.m().exportStage.set(AppModel::ExportStage{});
    bar.frame();
    bar.frame(1.0);
    const HeaderView::Layout layout = bar.layout();
    ASSERT_EQ(layout.keys.size(), 7u);
    // A tick shows that a click was taken. While the export card is open, four of the seven keys
    // must give none.
    const struct {
        const char* key;
        bool ticks;
    } cases[] = {{"panel", false},  {"live", false},    {"mini", true},     {"expand", true},
                 {"palette", true}, {"library", false}, {"settings", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        bar.h().haptics.performed.clear();
        bar.click(layout.keys.at(c.key));
        EXPECT_EQ(!bar.h().haptics.performed.empty(), c.ticks);
        // The expand key changes the model; this puts it back so that the next click does not meet
        // an expanded stage.
        bar.m().expanded.set(false);
    }
}

TEST(HeaderView, TheLibraryKeyComesWithTheFirstExportAndGoesWithTheLast) {
    Bar bar;
    bar.frame();
    EXPECT_EQ(bar.layout().keys.count("library"), 0u);
    bar.m().exportShelf.set({ExportRecord{}});
    bar.frame();
    // A long frame follows either change of the shelf, so that a key still on its way in or out
    // isn't counted halfway.
    bar.frame(1.0);
    EXPECT_EQ(bar.layout().keys.count("library"), 1u);
    bar.m().exportShelf.set({});
    bar.frame();
    bar.frame(1.0);
    EXPECT_EQ(bar.layout().keys.count("library"), 0u);
}

TEST(HeaderView, KeysCallTheirOperations) {
    Bar bar;
    int live = 0, shelf = 0;
    // Turning on adds 1 and turning off takes away 100, so the two can't cancel out: an on and an
    // off would give -99, not 1.
    bar.m().services().setLiveMode = [&](AppModel&, bool on) { live += on ? 1 : -100; };
    bar.m().services().toggleExportsShelf = [&](AppModel&) { ++shelf; };
    bar.m().exportShelf.set({ExportRecord{}});
    bar.frame();
    bar.frame(1.0);
    bar.click(bar.layout().keys.at("live"));
    bar.click(bar.layout().keys.at("library"));
    bar.click(bar.layout().keys.at("expand"));
    EXPECT_EQ(live, 1);
    EXPECT_EQ(shelf, 1);
    EXPECT_TRUE(bar.m().expanded.get());
}

TEST(LiveNote, ShowsOnlyWhileTheIntroAndLiveAreOn) {
    // In the last case the mode flag is still on but Live is on its way out, and the note has to
    // treat that as Live being off.
    const struct {
        const char* name;
        bool intro, live, leaving, shown;
    } cases[] = {
        {"intro in Live", true, true, false, true},
        {"no intro", false, true, false, false},
        {"Live off", true, false, false, false},
        {"Live leaving", true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bar bar;
        bar.m().liveIntro.set(c.intro);
        bar.m().liveMode.set(c.live);
        bar.m().liveLeaving.set(c.leaving);
        bar.frame();
        bar.frame();
        const std::optional<LiveNote::Shown> note = LiveNote::shown();
        EXPECT_EQ(note.has_value(), c.shown);
        if (note) {
            EXPECT_FLOAT_EQ(note->max.x - note->min.x, LiveNote::kWidth);
            const HeaderView::Layout layout = bar.layout();
            // 0.75 of the tray's width is the middle of its right half: for a tray from 600 to 700
            // the arrow points at 675.
            EXPECT_FLOAT_EQ(note->arrowTip.x,
                            layout.trayMin.x + (layout.trayMax.x - layout.trayMin.x) * 0.75f);
            EXPECT_GT(note->min.y, layout.trayMax.y);
        }
    }
}

// Under the header the stage's chips sit at the right: the note hangs clear of them (left of them where
// the window has room, else below them), its arrow still pointing at the tray.
TEST(LiveNote, HangsClearOfTheStageChips) {
    // In a window 900 points wide, chips of 180 leave room at their left while chips of 760 don't,
    // so the two widths cover both places the note can take.
    for (const float chipsWidth : {180.0f, 760.0f}) {
        SCOPED_TRACE(chipsWidth);
        Bar bar(600);
        bar.m().liveIntro.set(true);
        bar.m().liveMode.set(true);
        StageView stage;
        // One function tells the width, the other draws. An empty item of that size is enough, as
        // what matters to the note is the space taken.
        stage.chips.stage = {[chipsWidth] { return chipsWidth; },
                             [chipsWidth] {
                                 ImGui::Dummy({chipsWidth, StageView::kRowHeight});
                             }};
        const auto frame = [&] {
            bar.h().frame([&] {
                HeaderView{.updater = &bar.updater}.show(bar.m(), 900);
                // The stage is placed by the header's layout from this same frame and raised by
                // its own padding, so that the chip row starts 4 points above the tray's lower
                // edge, right where the note would hang.
                const float top = bar.layout().trayMax.y - 4;  // the chip row just under the header
                stage.show(bar.m(), {{0, top - StageView::kPadding}, {900, 600}});
            });
        };
        // The header is drawn before the stage, so at best it can know where the chips were in an
        // earlier frame; repeating the frame lets that come round.
        for (int i = 0; i < 3; ++i) frame();
        const std::optional<StageBox> chips = StageView::rightChips();
        ASSERT_TRUE(chips);
        const std::optional<LiveNote::Shown> note = LiveNote::shown();
        ASSERT_TRUE(note);
        // Two boxes are apart when one ends before the other begins on either axis; edges that
        // just touch count as apart.
        const bool apart = note->max.x <= chips->min.x || note->min.x >= chips->max.x ||
                           note->max.y <= chips->min.y || note->min.y >= chips->max.y;
        EXPECT_TRUE(apart) << note->min.x << "," << note->min.y << " " << note->max.x << "," << note->max.y
                           << " over " << chips->min.x << "," << chips->min.y << " " << chips->max.x << ","
                           << chips->max.y;
        const HeaderView::Layout layout = bar.layout();
        EXPECT_FLOAT_EQ(note->arrowTip.x, layout.trayMin.x + (layout.trayMax.x - layout.trayMin.x) * 0.75f);
    }
}

TEST(LiveNote, ReturnGotItOrAClickOutsideDismissItForGood) {
    const struct {
        const char* name;
        std::function<void(Bar&)> act;
    } cases[] = {
        {"Return",
         [](Bar& bar) {
             bar.h().holdKey(SDL_SCANCODE_RETURN);
             bar.frame();
             bar.h().holdKey(SDL_SCANCODE_RETURN, false);
             bar.frame();
         }},
        {"Got it", [](Bar& bar) { bar.click(LiveNote::shown()->button); }},
        {"a click outside",
         [](Bar& bar) {
             bar.click({20, 150});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bar bar;
        bar.m().liveMode.set(true);
        bar.m().liveIntro.set(true);
        bar.frame();
        bar.frame();
        ASSERT_TRUE(LiveNote::shown());
        c.act(bar);
        // Dismissing has to clear the model's flag and not just hide the drawing, or the note
        // would be back on the next frame.
        EXPECT_FALSE(bar.m().liveIntro.get());
        bar.frame();
        EXPECT_FALSE(LiveNote::shown());
    }
}

TEST(HeaderView, WhileLiveLeavesPanelIsSelected) {
    Bar bar;
    int asked = 0;
    // Counts requests with a sign, 1 for on and -1 for off. The mode flag below stays on while
    // Live leaves, yet the tray must already treat Panel as the selected key.
    bar.m().services().setLiveMode = [&](AppModel&, bool on) { asked += on ? 1 : -1; };
    bar.m().liveMode.set(true);
    bar.m().liveLeaving.set(true);
    bar.frame();
    bar.frame();
    bar.click(bar.layout().keys.at("panel"));  // the selected key: nothing
    EXPECT_EQ(asked, 0);
    bar.click(bar.layout().keys.at("live"));  // not selected: turns Live back on
    EXPECT_EQ(asked, 1);
}

// With the panel hidden the Panel key is not lit, so a click on it is taken: it brings the panel back.
TEST(HeaderView, APanelKeyOfAHiddenPanelIsUnlitAndShowsIt) {
    Bar bar;
    int asked = 0;
    bar.m().services().setLiveMode = [&](AppModel&, bool on) { asked += on ? 1 : -1; };
    bar.frame();
    bar.frame();
    bar.click(bar.layout().keys.at("panel"));  // lit while the panel shows: nothing
    EXPECT_EQ(asked, 0);
    // Live is off before and after this; the panel's being hidden is what makes the same key take
    // a click it ignored above.
    bar.m().setPanelHidden(true);
    bar.frame();
    bar.click(bar.layout().keys.at("panel"));
    EXPECT_FALSE(bar.m().panelHidden.get());
    EXPECT_EQ(asked, -1);  // and out of Live, where it already was
}

TEST(UpdateBadge, OpensTheUpdatesNotesOrAPendingEntryForItsVersion) {
    WhatsNew notes{
        .version = "2.1", .groups = {{"New", {{"Tapes", "Record the stage.", {}}}}}, .pending = true};
    // An update without notes still opens an entry: it carries the version, is marked pending and
    // has no groups.
    const struct {
        const char* name;
        std::optional<WhatsNew> carried;
        std::size_t groups;
    } cases[] = {{"no notes", std::nullopt, 0}, {"notes", notes, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bar bar;
        bool installed = false;
        bar.frame();
        const float songTop = bar.layout().songMin.y;
        // The last member is the installing action. A click on the badge opens the notes and must
        // not install, which the flag would show.
        bar.updater.ready.set(Updater::Ready{"2.1", c.carried, [&] { installed = true; }});
        bar.frame();
        bar.frame(1.0);
        EXPECT_EQ(bar.layout().songMin.y, songTop);  // the title row keeps its height
        const std::optional<UpdateBadge::Shown> badge = UpdateBadge::shown("##badge");
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->arrived, 1);
        bar.click(centre(badge->min, badge->max));
        ASSERT_TRUE(bar.m().whatsNew.get());
        EXPECT_EQ(bar.m().whatsNew.get()->version, "2.1");
        EXPECT_TRUE(bar.m().whatsNew.get()->pending);
        EXPECT_EQ(bar.m().whatsNew.get()->groups.size(), c.groups);
        EXPECT_FALSE(installed);
        EXPECT_EQ(bar.h().haptics.performed, std::vector<Pattern>{Pattern::alignment});
    }
}

TEST(UpdateBadge, HoveringTintsTheChipOnTheHoverSpring) {
    Bar bar;
    bar.updater.ready.set(Updater::Ready{"2.1", std::nullopt, nullptr});
    bar.frame();
    bar.frame(1.0);
    const UpdateBadge::Shown badge = *UpdateBadge::shown("##badge");
    EXPECT_EQ(badge.hover, 0);
    bar.h().pointer(centre(badge.min, badge.max));
    bar.frame();
    // One frame to notice the pointer, then 50 ms: long enough to be moving, too short to be done.
    // A value outside 0.1 to 0.95 would mean that the tint jumps or is slow to start.
    bar.frame(0.05);
    const double midway = UpdateBadge::shown("##badge")->hover;
    EXPECT_GT(midway, 0.1);
    EXPECT_LT(midway, 0.95);
    bar.frame(1.0);
    EXPECT_NEAR(UpdateBadge::shown("##badge")->hover, 1, 0.01);
    const Theme& theme = Theme::dusk();
    // The spring's value says nothing of the colour drawn, so a picture is taken as well and read
    // near the chip's lower left corner, 3 points from the left and 6 above the bottom.
    const gl::Image image = bar.h().render([&] { HeaderView{.updater = &bar.updater}.show(bar.m(), 900); });
    EXPECT_TRUE(testkit::near(
        testkit::colourAt(image, static_cast<int>(badge.min.x + 3), static_cast<int>(badge.max.y - 6)),
        testkit::bytesOf(theme.chip.movedTowards(theme.ink, UpdateBadge::kTint))));
}

TEST(ThemeSelect, TheKeyAndTheMenuFollowTheChoice) {
    Bar bar;
    bar.m().systemIsLight.set(true);
    // Collects the titles of the ticked entries, so a comparison with a list of one name also
    // proves that nothing else is ticked.
    const auto checkedTitles = [](const std::vector<ActionItem>& entries) {
        std::vector<std::string> titles;
        for (const auto& entry : entries)
            if (entry.checked) titles.push_back(entry.title);
        return titles;
    };
    bar.m().setFollowsSystem(true);
    EXPECT_EQ(ThemeSelect::keyTitle(bar.m()), "Auto");
    EXPECT_EQ(bar.m().themeInUse(), "paper");
    EXPECT_EQ(checkedTitles(ThemeSelect::entries(bar.m())), std::vector<std::string>{"Auto"});
    EXPECT_EQ(ThemeSelect::help(bar.m()),
              "Palette: Auto, Paper when the system is light and Graphite when it's dark");

    // Entries come in menu order, Auto, Dusk, Graphite, Slate, Night, Paper, so 4 is Night.
    // Picking a fixed palette must also end the following of the system.
    ThemeSelect::entries(bar.m())[4].run();  // Night
    EXPECT_FALSE(bar.m().followsSystem.get());
    EXPECT_EQ(ThemeSelect::keyTitle(bar.m()), "Night");
    EXPECT_EQ(checkedTitles(ThemeSelect::entries(bar.m())), std::vector<std::string>{"Night"});
    EXPECT_EQ(ThemeSelect::help(bar.m()), "Palette: Night");

    // Night is chosen first to leave Auto, and the system's setting changes while it is not
    // followed. Entry 0 then has to take up the present setting, not one remembered from before.
    for (const bool light : {true, false}) {
        bar.m().choosePalette("night");
        bar.m().systemIsLight.set(light);
        ThemeSelect::entries(bar.m())[0].run();
        EXPECT_EQ(ThemeSelect::keyTitle(bar.m()), "Auto");
        EXPECT_EQ(bar.m().themeInUse(), light ? "paper" : "graphite");
    }
}

TEST(ThemeSelect, TheMenuOpensUnderTheKeyWithItsSwatches) {
    Bar bar{400};  // room for the menu under the key
    bar.m().systemIsLight.set(true);
    bar.m().setFollowsSystem(true);
    const Theme& paper = Theme::paper();
    bar.frame();
    bar.frame();
    // The layout stores the key's centre, which is why half the key's height is added further down
    // to reach its lower edge.
    const ImVec2 key = bar.layout().keys.at("palette");
    bar.h().pointer(key, true);
    bar.frame();
    bar.h().pointer(key, false);
    bar.frame();
    bar.h().pointer({-10, -10});
    bar.frame(0.2);  // placed and faded in
    const std::optional<MenuShown> menu = menuShown();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->titles,
              (std::vector<std::string>{"Auto", "Dusk", "Graphite", "Slate", "Night", "Paper"}));
    EXPECT_EQ(menu->checked, (std::vector<bool>{true, false, false, false, false, false}));
    EXPECT_NEAR(menu->topLeft.y, key.y + ThemeSelect::height() / 2 + 4, 0.5);  // 4 points under the key
    // The first row starts 6 points inside the menu, so its middle lies at 6 plus half its height.
    EXPECT_NEAR(menu->rowCentres[0].y - menu->topLeft.y, 6 + menu->heights[0] / 2, 0.5);

    // Rendered at double scale, which gives the small swatches more pixels. The helper below
    // therefore doubles a point: (30, 12) reads the pixel (60, 24).
    const gl::Image image =
        bar.h().render([&] { HeaderView{.updater = &bar.updater}.show(bar.m(), 900); }, 2);
    const ImVec2 autoSwatch = menu->imageMins[0];
    const auto at = [&](float x, float y) {
        return testkit::colourAt(image, static_cast<int>(x * 2), static_cast<int>(y * 2));
    };
    // Auto's swatch is split: 3 points in it shows Paper's colour and 7 points in Graphite's, the
    // two palettes it chooses between.
    EXPECT_TRUE(testkit::near(at(autoSwatch.x + 3, autoSwatch.y + 5), testkit::bytesOf(paper.live), 6));
    EXPECT_TRUE(
        testkit::near(at(autoSwatch.x + 7, autoSwatch.y + 5), testkit::bytesOf(Theme::graphite().live), 6));
    const ImVec2 nightSwatch = menu->imageMins[4];
    EXPECT_TRUE(
        testkit::near(at(nightSwatch.x + 5, nightSwatch.y + 5), testkit::bytesOf(Theme::night().live), 6));

    // Choosing an entry runs it and closes the menu.
    bar.click(menu->rowCentres[4]);
    EXPECT_EQ(ThemeSelect::keyTitle(bar.m()), "Night");
    EXPECT_FALSE(menuShown());
}

}  // namespace
}  // namespace tessaron

namespace tessaron {
namespace {

// The export chip comes first in the right group while exports go on behind a closed card.
TEST(HeaderView, TheExportChipShowsWhileExportsWaitBehindTheCard) {
    Bar bar;
    bar.frame();
    EXPECT_EQ(bar.layout().keys.count("export"), 0u);
    const float before = bar.layout().rightMin.x;
    ExportRequest waiting;
    waiting.title = "Tides";
    // An export in the queue with no exportStage set is the state in which work goes on behind a
    // closed card.
    bar.m().exportQueue.set({waiting});
    bar.frame();
    bar.frame();
    ASSERT_EQ(bar.layout().keys.count("export"), 1u);
    EXPECT_LT(bar.layout().keys.at("export").x, bar.layout().keys.at("panel").x);
    EXPECT_LT(bar.layout().rightMin.x, before);  // the group grew leftwards to hold it
    // Its list open, the chip goes (the card shows): the list goes with it.
    bar.click(bar.layout().keys.at("export"));
    bar.frame();
    ASSERT_TRUE(Dropdown::shared().isOpen());
    // The queue still holds the export, so it is the opened card that takes the chip away. The
    // chip and its list must go within one frame, or the list would hang from a key that is no
    // longer there.
    bar.m().exportStage.set(AppModel::ExportStage{});
    bar.frame();
    EXPECT_EQ(bar.layout().keys.count("export"), 0u);
    EXPECT_FALSE(Dropdown::shared().isOpen());
}

}  // namespace
}  // namespace tessaron
