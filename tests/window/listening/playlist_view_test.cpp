// The playlist view: its heights, one row per entry (a file listed twice too), the × of the hovered row,
// a hover that survives a late leave of the row before, what a click on the current song does, the
// numbers and the line of title and artist, and the order of a right-to-left title and artist.
#include "window/listening/playlist_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kit/fonts.h"
#include "kit/painter.h"
#include "listening_fixture.h"

namespace tessaron {
namespace {

class PlaylistViewTest : public testkit::ListeningFixture {
protected:
    std::function<void()> panel() {
        return [this] {
            ImGui::SetCursorScreenPos({20, 20});
            PlaylistView{m(), Theme::dusk()}.show();
        };
    }
    const PlaylistView::Drawn& drawn() { return *PlaylistView::lastDrawn(); }
};

TEST(PlaylistView, ListHeightGrowsWithTheSongsUpToTheCap) {
    struct Case {
        std::size_t songs;
        float height;
        bool scrolls;
    };
    const Case cases[] = {{0, 12, false}, {1, 40, false}, {13, 376, false}, {14, 380, true}, {40, 380, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(PlaylistView::listHeight(c.songs), c.height) << c.songs;
        EXPECT_EQ(PlaylistView::scrolls(c.songs), c.scrolls) << c.songs;
    }
}

TEST(PlaylistView, LineIsTheTitleAndTheArtistWhenThereIsOne) {
    EXPECT_EQ(PlaylistView::line({.title = "Tide", .artist = std::nullopt}), "Tide");
    EXPECT_EQ(PlaylistView::line({.title = "Tide", .artist = std::string("Moss")}), "Tide  Moss");
}

TEST(PlaylistView, ALateLeaveOfTheRowBeforeKeepsTheNextHovered) {
    std::optional<std::int64_t> hovered;
    PlaylistView::hoverChanged(hovered, 2, true);
    PlaylistView::hoverChanged(hovered, 3, true);   // row 4 entered first
    PlaylistView::hoverChanged(hovered, 2, false);  // then row 3's leave arrives
    EXPECT_EQ(hovered, 3);
    PlaylistView::hoverChanged(hovered, 3, false);
    EXPECT_EQ(hovered, std::nullopt);
}

TEST_F(PlaylistViewTest, AFileListedTwiceGivesTwoRowsAndTheCrossTakesOnlyItsOwn) {
    const auto files = songs({"a.mp3", "b.mp3", "a.mp3"});
    frames(panel());
    ASSERT_EQ(drawn().rows.size(), 3u);
    EXPECT_EQ(drawn().rows[0].id, files[0].string() + "#1");
    EXPECT_EQ(drawn().rows[2].id, files[0].string() + "#2");
    EXPECT_EQ(drawn().rows[2].number, "03");
    EXPECT_EQ(drawn().listHeight, 3 * 28 + 12);
    EXPECT_FALSE(drawn().scrollBar);

    h.pointer(drawn().rows[2].centre);
    frames(panel());
    ASSERT_TRUE(drawn().rows[2].remove);
    EXPECT_FALSE(drawn().rows[0].remove);
    click(drawn().rows[2].removeCentre, panel());
    const std::vector<std::filesystem::path> left{files[0], files[1]};
    EXPECT_EQ(m().playlist.get(), left);
    EXPECT_EQ(m().index.get(), 0);
}

TEST_F(PlaylistViewTest, ClickingTheCurrentSongResumesItOnlyWhilePaused) {
    numbered(3, 1);
    fake->play();
    frames(panel());
    EXPECT_TRUE(drawn().rows[1].current);
    EXPECT_TRUE(drawn().rows[1].dot) << "the current song's live dot while it plays";
    const std::size_t loads = fake->loads.size();
    click(drawn().rows[1].centre, panel());
    EXPECT_TRUE(fake->playing);
    EXPECT_EQ(fake->loads.size(), loads) << "neither restarted nor paused";

    fake->pause();
    h.pointer({0, 0});
    frames(panel());
    EXPECT_FALSE(drawn().rows[1].dot);
    click(drawn().rows[1].centre, panel());
    EXPECT_TRUE(fake->playing) << "resumed";
    EXPECT_EQ(fake->loads.size(), loads);

    click(drawn().rows[2].centre, panel());
    EXPECT_EQ(m().index.get(), 2);
    EXPECT_EQ(fake->loads.size(), loads + 1);
}

TEST_F(PlaylistViewTest, LongListsScrollToTheCurrentSongAndNumberPastNinetyNine) {
    numbered(100, 60);
    frames(panel());
    ASSERT_EQ(drawn().rows.size(), 100u);
    EXPECT_EQ(drawn().rows[99].number, "100");
    EXPECT_EQ(drawn().rows[8].number, "09");
    EXPECT_EQ(drawn().rows[8].line, "song 9");
    EXPECT_TRUE(drawn().scrollBar);
    EXPECT_EQ(drawn().listHeight, 380);
    // The current row's middle lies in the middle of the list.
    const float middle = drawn().min.y + 380 / 2.0f;
    EXPECT_NEAR(drawn().rows[60].centre.y, middle, 1);

    // "+ Add songs" closes the dropdown and asks for songs.
    click(drawn().add, panel());
    EXPECT_EQ(panels, 1);
}

TEST_F(PlaylistViewTest, ATitleAndArtistBothRightToLeftReadFromTheRight) {
    // The artist follows the title after the gap; when both run right to left the line reads from the
    // right, so the artist comes first from the left. One of them in another script keeps the usual order.
    const std::string layl = "\u0627\u0644\u0644\u064a\u0644", fairuz = "\u0641\u064a\u0631\u0648\u0632",
                      lailah = "\u05dc\u05d9\u05dc\u05d4";
    const struct {
        std::string title, artist;
        bool fromRight;
    } cases[] = {{"Tide", "Moss", false},
                 {layl, fairuz, true},
                 {lailah, fairuz, true},
                 {"Tide", fairuz, false},
                 {layl, "Moss", false}};
    const auto files = numbered(static_cast<int>(std::size(cases)));
    m().songTags.modify([&](auto& tags) {
        for (std::size_t i = 0; i < files.size(); ++i)
            tags[files[i]] = SongTags{cases[i].title, cases[i].artist};
    });
    std::vector<Painter::Mark> marks;
    h.kit().setRecording(&marks);
    frames(panel(), 1);
    h.kit().setRecording(nullptr);
    const FontFace body = Font::ui13();
    const float gap = body.measure("  ").x;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.title + " / " + c.artist);
        const float rowTop = drawn().rows[i].centre.y - 14, rowBottom = drawn().rows[i].centre.y + 14;
        const auto markOf = [&](const std::string& text) {
            return std::find_if(marks.begin(), marks.end(), [&](const Painter::Mark& mark) {
                return mark.kind == Painter::Mark::Kind::text && mark.text == text && mark.min.y >= rowTop &&
                       mark.min.y < rowBottom;
            });
        };
        const auto title = markOf(c.title), artist = markOf(c.artist);
        ASSERT_NE(title, marks.end());
        ASSERT_NE(artist, marks.end());
        const auto& [left, right] = c.fromRight ? std::pair{artist, title} : std::pair{title, artist};
        EXPECT_NEAR(right->min.x, left->min.x + body.measure(left->text).x + gap, 0.5);
    }
}

}  // namespace
}  // namespace tessaron
