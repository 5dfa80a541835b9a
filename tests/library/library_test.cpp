#include "library/library_view.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "app/app_model_fixture.h"
#include "export/export_batch.h"
#include "export/export_job.h"
#include "export/export_request.h"
#include "export_sheet/export_players.h"
#include "kit/dot_digits.h"
#include "kit/fonts.h"
#include "kit_harness.h"
#include "library/export_queue_list.h"
#include "library/library_case.h"
#include "library/library_player.h"
#include "platform/core/bookmark.h"
#include "platform/core/resources.h"
#include "testkit/media_files.h"
#include "testkit/waits.h"
#include "window/key_dispatch.h"
#include "window/key_monitor.h"

namespace tessaron {
namespace {

ExportRecord record(const std::string& title, std::vector<ExportRecord::Video> videos = {}) {
    ExportRecord r;
    r.id = Uuid::derived(title + std::to_string(videos.size()));
    r.title = title;
    r.made = std::chrono::sys_seconds{std::chrono::seconds{1765600000}};
    r.videos = std::move(videos);
    return r;
}

// The marks of frames drawn on the harness, with the text marks found by their text.
struct LibraryMarks {
    testkit::KitHarness& h;
    std::vector<Painter::Mark> marks = {};

    void frame(const std::function<void()>& draw, double seconds = testkit::KitHarness::kFrame) {
        marks.clear();
        h.kit().setRecording(&marks);
        h.frame(draw, seconds);
        h.kit().setRecording(nullptr);
    }
    void click(ImVec2 at, const std::function<void()>& draw) {
        h.pointer(at, true);
        frame(draw);
        h.pointer(at, false);
        frame(draw);
        h.pointer({2, 2}, false);
    }
    std::vector<const Painter::Mark*> texts(std::string_view text) const {
        std::vector<const Painter::Mark*> found;
        for (const Painter::Mark& mark : marks)
            if (mark.kind == Painter::Mark::Kind::text && mark.text == text) found.push_back(&mark);
        return found;
    }
    const Painter::Mark* text(std::string_view text) const {
        const std::vector<const Painter::Mark*> found = texts(text);
        return found.empty() ? nullptr : found.front();
    }
    std::vector<std::string> allTexts() const {
        std::vector<std::string> found;
        for (const Painter::Mark& mark : marks)
            if (mark.kind == Painter::Mark::Kind::text) found.push_back(mark.text);
        return found;
    }
};

// [SECTION] The records' order, numbers, styles and texts

TEST(LibraryOrderTest, StylesNumbersAndOrder) {
    const TapeStyle byNumber[] = {TapeStyle::classic, TapeStyle::classic,  TapeStyle::dots,
                                  TapeStyle::bars,    TapeStyle::diagonal, TapeStyle::split,
                                  TapeStyle::rainbow, TapeStyle::classic};
    ExportRecord r = record("Rain");
    for (int n = 0; n <= 7; ++n) EXPECT_EQ(r.tapeStyle(n), byNumber[n]) << n;
    EXPECT_EQ(r.tapeStyle(-3), TapeStyle::classic);
    r.tape = "split";
    EXPECT_EQ(r.tapeStyle(1), TapeStyle::split);
    r.tape = "bogus";
    EXPECT_EQ(r.tapeStyle(2), TapeStyle::dots);

    // By song: numbers by value, case aside, equal titles in stored order.
    std::vector<ExportRecord> shelf{record("take 10"), record("Take 2"), record("Apple"),
                                    record("Take 2", {{}})};
    const std::vector<ExportRecord> bySong = LibraryView::ordered(shelf, LibraryOrder::song);
    ASSERT_EQ(bySong.size(), 4u);
    EXPECT_EQ(bySong[0].title, "Apple");
    EXPECT_EQ(bySong[1].id, shelf[1].id);
    EXPECT_EQ(bySong[2].id, shelf[3].id);
    EXPECT_EQ(bySong[3].title, "take 10");
    EXPECT_EQ(LibraryView::ordered(shelf, LibraryOrder::oldest).front().id, shelf.back().id);
    EXPECT_EQ(LibraryView::ordered(shelf, LibraryOrder::newest).front().id, shelf.front().id);

    // Unnumbered records count from the oldest; a stored number wins.
    const std::vector<ExportRecord> three{record("c"), record("b"), record("a")};
    EXPECT_EQ(LibraryView::tapeNumber(three, three[0]), 3);
    EXPECT_EQ(LibraryView::tapeNumber(three, three[1]), 2);
    EXPECT_EQ(LibraryView::tapeNumber(three, three[2]), 1);
    ExportRecord numbered = three[1];
    numbered.number = 42;
    EXPECT_EQ(LibraryView::tapeNumber(three, numbered), 42);

    EXPECT_EQ(libraryOrderTitle(LibraryOrder::newest), "Newest first");
    EXPECT_EQ(libraryOrderTitle(LibraryOrder::oldest), "Oldest first");
    EXPECT_EQ(libraryOrderTitle(LibraryOrder::song), "By song");
}

TEST(LibraryOrderTest, TheChoiceAfterARemoval) {
    const std::vector<ExportRecord> list{record("a"), record("b"), record("c")};
    struct Case {
        int removed;
        std::optional<int> chosen;
        std::optional<int> after;
    };
    const Case cases[] = {{1, 1, 2}, {2, 2, 1}, {0, 0, 1}, {0, 2, 2}, {1, std::nullopt, std::nullopt}};
    auto idOf = [&](std::optional<int> i) { return i ? std::optional<Uuid>(list[*i].id) : std::nullopt; };
    for (const Case& c : cases)
        EXPECT_EQ(LibraryView::choiceAfterRemoving(list, list[c.removed].id, idOf(c.chosen)), idOf(c.after))
            << c.removed;
    const std::vector<ExportRecord> alone{record("a")};
    EXPECT_EQ(LibraryView::choiceAfterRemoving(alone, alone[0].id, alone[0].id), std::nullopt);
}

TEST(LibraryTextsTest, LabelsDetailsAndPanel) {
    EXPECT_EQ(LibraryView::videoLabel({"/v/a.mp4", std::nullopt, "reel", 1080, 1920, 30}), "Reel  9:16");
    EXPECT_EQ(LibraryView::videoLabel({"/v/a.mp4", std::nullopt, "square", 1080, 1080, 30}), "Square  1:1");
    EXPECT_EQ(LibraryView::videoLabel({"/v/a.mp4", std::nullopt, "stage", 1920, 1080, 30}), "Stage");
    EXPECT_EQ(LibraryView::videoLabel({"/v/a.mp4", std::nullopt, "odd", 10, 10, 30}), "odd");

    EXPECT_EQ(LibraryView::panelSize({1440, 900}).x, 1280);
    EXPECT_EQ(LibraryView::panelSize({1440, 900}).y, 852);
    EXPECT_EQ(LibraryView::panelSize({1000, 700}).x, 952);
    EXPECT_EQ(LibraryView::panelSize({1000, 700}).y, 652);

    auto parts = [](const std::string& line) {
        int n = 1;
        for (std::size_t at = line.find("  \u00B7  "); at != std::string::npos;
             at = line.find("  \u00B7  ", at + 1))
            ++n;
        return n;
    };
    ExportRecord movie = record("Rain", {{"/v/Rain.mp4", std::nullopt, "reel", 1080, 1920, 30}});
    movie.kind = "mp4";
    movie.start = 10;
    movie.end = 70;
    const std::string line =
        LibraryView::details(movie, &movie.videos[0], std::filesystem::path("/v/Rain.mp4"), 2'500'000);
    // The subtitle (the time), the date and time, the size, the rate, the bytes and the folder.
    EXPECT_EQ(parts(line), 6) << line;
    EXPECT_NE(line.find("1080 \u00D7 1920"), std::string::npos);
    EXPECT_NE(line.find("30 fps"), std::string::npos);
    EXPECT_NE(line.find("2.5 MB"), std::string::npos);
    EXPECT_EQ(line.substr(line.size() - 1), "v");
    ExportRecord still = movie;
    still.kind = "still";
    EXPECT_EQ(
        LibraryView::details(still, &still.videos[0], std::filesystem::path("/v/Rain.png"), 10).find("fps"),
        std::string::npos);
    const std::string moved = LibraryView::details(movie, &movie.videos[0], std::nullopt, std::nullopt);
    EXPECT_EQ(moved.substr(moved.size() - 16), "Moved or deleted");
    EXPECT_EQ(moved.find("MB"), std::string::npos);
    EXPECT_EQ(LibraryView::details(movie, &movie.videos[0], std::nullopt, std::nullopt, false).find("Moved"),
              std::string::npos)
        << "a file not looked for yet is not called moved";

    // The case's caption and help.
    EXPECT_EQ(LibraryCase::detailLine(movie, false, nullptr), "Moved or deleted");
    TapeFacts facts = TapeFacts::fromRecord(movie, 3, TapeColours::sunsetFirst(5), std::nullopt);
    EXPECT_EQ(facts.length, "1:00");  // from start and end, the file unread
    EXPECT_EQ(LibraryCase::detailLine(movie, true, &facts).rfind("Reel  \u00B7  1:00  \u00B7  ", 0), 0u);
    facts.still = true;
    EXPECT_EQ(LibraryCase::detailLine(movie, true, &facts).find("1:00"), std::string::npos);
    EXPECT_EQ(LibraryCase::help(false, false), "Moved or deleted outside Tessaron: play it to locate it");
    EXPECT_EQ(LibraryCase::help(true, true), "Playing. Click to pause or play it");
    EXPECT_EQ(LibraryCase::help(true, false), "Play it");
}

// Every character of the details line has a glyph in the face it is drawn with: ICU's times in English put
// a narrow no-break space before AM and PM (Debian 12's ICU does), which a face without it drew as "?".
TEST(LibraryTextsTest, TheDetailsLineHasAGlyphForEveryCharacter) {
    testkit::KitHarness h({64, 64});
    const char* before = std::getenv("LC_ALL");
    const std::string kept = before ? before : "";
    setenv("LC_ALL", "en_US.UTF-8", 1);
    ExportRecord movie = record("Rain", {{"/v/Rain.mp4", std::nullopt, "reel", 1080, 1920, 30}});
    const std::string line =
        LibraryView::details(movie, &movie.videos[0], std::filesystem::path("/v/Rain.mp4"), 2'500'000);
    if (before) {
        setenv("LC_ALL", kept.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
    const ImFont* face = Font::ui10_5().font;
    ASSERT_NE(face, nullptr);
    for (const char* at = line.c_str(); *at;) {
        unsigned int c = 0;
        at += ImTextCharFromUtf8(&c, at, nullptr);
        EXPECT_NE(face->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
            << std::hex << c << " in " << line;
    }
}

TEST(LibraryTextsTest, DeckBar) {
    EXPECT_EQ(LibraryView::positionColumns(185), DotDigits{.text = "3:05"}.fieldColumns());
    EXPECT_EQ(LibraryView::positionColumns(0), DotDigits{.text = "0:01"}.fieldColumns());
    const char* titles[] = {"Classic", "Dots", "Bars", "Diagonal", "Split", "Rainbow", "Classic"};
    const ExportRecord tape = record("Rain");
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(LibraryView::styleTitle(tape.tapeStyle(n)), titles[n - 1]);
    EXPECT_EQ(LibraryView::coverRow(TapeStyle::classic), "Classic  \u00B7  After BASF");
    EXPECT_EQ(LibraryView::coverRow(TapeStyle::split), "Split  \u00B7  After Sony");
    EXPECT_EQ(LibraryView::shareHelp(1), "Show it in the folder, or copy its path, to send it on");
    EXPECT_EQ(LibraryView::shareHelp(3), "Show them in the folder, or copy their paths, to send them on");
}

TEST(ExportQueueListTest, Texts) {
    struct Case {
        double done, length;
        const char* text;
    };
    const Case cases[] = {{45, 90, "50%"},   {89.9, 90, "99%"}, {5, 0, "0%"},
                          {120, 90, "100%"}, {-3, 90, "0%"},    {std::nan(""), 90, "0%"}};
    for (const Case& c : cases) EXPECT_EQ(ExportQueueList::progressText(c.done, c.length), c.text) << c.done;

    ExportBatch one;
    one.videos = {
        FinishedVideo{.url = {}, .name = {}, .format = VideoFormat::reel, .width = 1080, .height = 1920}};
    EXPECT_EQ(ExportQueueList::readyDetail(one), "Reel  \u00B7  1080 \u00D7 1920");
    EXPECT_EQ(ExportQueueList::saveTitle(1), "Save");
    EXPECT_EQ(ExportQueueList::openHelp(1), "See it, and share or let it go");
    ExportBatch three;
    three.videos = {FinishedVideo{.url = {}, .name = {}, .format = VideoFormat::stage},
                    FinishedVideo{.url = {}, .name = {}, .format = VideoFormat::square},
                    FinishedVideo{.url = {}, .name = {}, .format = VideoFormat::wide}};
    EXPECT_EQ(ExportQueueList::readyDetail(three), "3 videos  \u00B7  Stage + Square + Wide");
    EXPECT_EQ(ExportQueueList::saveTitle(3), "Save All");
    EXPECT_EQ(ExportQueueList::openHelp(3), "See them, and share or let them go");
    EXPECT_EQ(ExportQueueList::readyDetail(ExportBatch{}), "");
    EXPECT_EQ(ExportQueueList::saveHelp("/home/me/Videos"), "Into Videos, and into the Library");
}

// [SECTION] The player

TEST(LibraryPlayerTest, LoadsSeeksAndLoops) {
    EXPECT_EQ(LibraryPlayer::progress(5, 0), 0);
    EXPECT_EQ(LibraryPlayer::progress(25, 20), 1);
    EXPECT_EQ(LibraryPlayer::progress(5, 20), 0.25);

    testkit::TempXdg xdg;
    const std::filesystem::path clip = xdg.root() / "clip.mp4";
    ASSERT_TRUE(testkit::makeCounterClip(clip, 2, 30));
    LibraryPlayer player;
    player.toggle();  // nothing loaded: nothing happens
    EXPECT_FALSE(player.playing());
    player.load(clip);
    EXPECT_TRUE(player.playing());
    player.seek(0.5);  // the length is not known yet
    EXPECT_LT(player.time(), 0.5);
    ASSERT_TRUE(testkit::drainUntil([&] { return player.length() > 0; }));
    EXPECT_NEAR(player.length(), 2, 0.05);

    // Paused, a seek lands on its frame; loading the same file keeps it paused there.
    player.toggle();
    EXPECT_FALSE(player.playing());
    player.seek(0.5);
    EXPECT_NEAR(player.time(), 1, 0.05);
    ASSERT_TRUE(testkit::drainUntil([&] {
        player.frame();
        const auto look = exportPlayerLook(clip);
        return look && std::abs(look->frameTime - 1) < 0.02;
    }));
    player.load(clip);
    EXPECT_FALSE(player.playing());
    EXPECT_NEAR(player.time(), 1, 0.05);

    // Playing on from near the end, it comes round to the start.
    player.seek(0.95);
    player.toggle();
    ASSERT_TRUE(testkit::drainUntil([&] {
        player.frame();
        return player.time() < 1;
    }));

    // A file that is no video has no length, and its clock stays at 0.
    const std::filesystem::path notVideo = xdg.root() / "notes.mp4";
    std::ofstream(notVideo) << "not a video";
    player.load(notVideo);
    testkit::drainUntil(
        [&] {
            player.frame();
            return false;
        },
        0.6);
    EXPECT_EQ(player.length(), 0);
    EXPECT_EQ(player.time(), 0);

    player.load(std::nullopt);
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.time(), 0);
    EXPECT_EQ(player.length(), 0);
    EXPECT_FALSE(player.url());
}

// [SECTION] The view on the model

class LibraryViewTest : public AppModelTest {
protected:
    void SetUp() override {
        setResourceFolder(xdg.root() / "no-resources");
        start();
    }
    void TearDown() override { setResourceFolder({}); }
    // Frames until the view's worker has looked for the shelf's files.
    static void untilFilesKnown(testkit::KitHarness& h, const LibraryView& view,
                                const std::function<void()>& draw) {
        ASSERT_TRUE(testkit::drainUntil([&] {
            h.frame(draw);
            return view.filesKnown();
        }));
    }
};

TEST_F(LibraryViewTest, ChoosingRemovingAndKeys) {
    const std::string file = touch("Rain.mp4");
    std::vector<ExportRecord> shelf{record("c", {{file, std::nullopt, "reel", 1080, 1920, 30}}), record("b"),
                                    record("a")};
    model->exportShelf.set(shelf);
    model->openExportsShelf();
    LibraryView view(*model);
    testkit::KitHarness h({1440, 900});
    auto draw = [&] { view.show({0, 0}, {1440, 900}); };
    h.frame(draw);
    untilFilesKnown(h, view, draw);
    ASSERT_TRUE(view.chosenRecord());
    EXPECT_EQ(view.chosenRecord()->id, shelf[0].id);  // the newest

    // Another tape is chosen; the chosen one plays or pauses.
    view.choose(shelf[1].id);
    h.frame(draw);
    EXPECT_EQ(view.chosenRecord()->id, shelf[1].id);
    view.choose(shelf[0].id);
    h.frame(draw);
    ASSERT_TRUE(view.player());
    EXPECT_TRUE(view.player()->playing());
    // Space toggles the player through the key dispatch, never the song.
    KeyFacts space;
    space.code = keycode::space;
    EXPECT_EQ(dispatchKey(space, *model).action, KeyAction::librarySpace);
    EXPECT_FALSE(view.player()->playing());
    view.choose(shelf[0].id);
    EXPECT_TRUE(view.player()->playing());

    // Removing the chosen tape chooses the next one, the last the one before.
    view.remove(shelf[0]);
    h.frame(draw);
    EXPECT_EQ(view.chosenRecord()->id, shelf[1].id);
    EXPECT_EQ(model->exportShelf.get().size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(file));

    // A click on the backdrop closes the library; one on the panel does not.
    h.pointer({700, 450}, true);
    h.frame(draw);
    h.pointer({700, 450}, false);
    h.frame(draw);
    EXPECT_TRUE(model->exportsShelfOpen.get());
    h.pointer({10, 10}, true);
    h.frame(draw);
    h.pointer({10, 10}, false);
    h.frame(draw);
    EXPECT_FALSE(model->exportsShelfOpen.get());
}

// Tapes side by side with long titles: each caption is cut to its own case, clear of the next one's.
TEST_F(LibraryViewTest, ALongTitleKeepsToItsCase) {
    const std::string title = "A very long title for a tape that goes on and on and on and on";
    model->exportShelf.set({record(title + " 2"), record(title + " 1")});
    model->openExportsShelf();
    LibraryView view(*model);
    testkit::KitHarness h({1440, 900});
    LibraryMarks m{h};
    auto draw = [&] { view.show({0, 0}, {1440, 900}); };
    h.frame(draw);
    m.frame(draw);
    std::vector<const Painter::Mark*> captions;
    for (const Painter::Mark& mark : m.marks)
        if (mark.kind == Painter::Mark::Kind::text && mark.text.rfind("A very long", 0) == 0)
            captions.push_back(&mark);
    // The two captions are the pair on one line (the chosen tape's panel names it too).
    std::erase_if(captions, [&](const Painter::Mark* c) {
        return std::none_of(captions.begin(), captions.end(), [&](const Painter::Mark* other) {
            return other != c && std::abs(other->min.y - c->min.y) < 0.5f;
        });
    });
    ASSERT_EQ(captions.size(), 2u);
    std::sort(captions.begin(), captions.end(),
              [](const Painter::Mark* a, const Painter::Mark* b) { return a->min.x < b->min.x; });
    EXPECT_LT(captions[0]->max.x, captions[1]->min.x);
    for (const Painter::Mark* c : captions) EXPECT_NE(c->text.find("\u2026"), std::string::npos) << c->text;
}

// The chosen tape's title row: the artist follows the title after a gap, and when both run right to left
// the row reads from the right, the artist first from the left.
TEST_F(LibraryViewTest, ARightToLeftTitleAndArtistReadFromTheRight) {
    const std::string layl = "\u0627\u0644\u0644\u064a\u0644", fairuz = "\u0641\u064a\u0631\u0648\u0632";
    const struct {
        std::string title, artist;
        bool fromRight;
    } cases[] = {{"Rain", "Moss", false}, {layl, fairuz, true}, {layl, "Moss", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title + " / " + c.artist);
        ExportRecord r = record(c.title);
        r.artist = c.artist;
        model->exportShelf.set({r});
        model->openExportsShelf();
        LibraryView view(*model);
        testkit::KitHarness h({1440, 900});
        LibraryMarks m{h};
        auto draw = [&] { view.show({0, 0}, {1440, 900}); };
        h.frame(draw);
        m.frame(draw);
        // The artist is named once, on the title row; the title also captions the tape.
        const Painter::Mark* artist = m.text(c.artist);
        ASSERT_NE(artist, nullptr);
        const Painter::Mark* title = nullptr;
        for (const Painter::Mark* t : m.texts(c.title))
            if (std::abs(t->max.y - artist->max.y) < 6) title = t;
        ASSERT_NE(title, nullptr);
        const auto [left, right] = c.fromRight ? std::pair{artist, title} : std::pair{title, artist};
        EXPECT_LT(left->min.x, right->min.x);
        EXPECT_NEAR(right->min.x, left->max.x + 10, 1.5);
    }
}

// A moved video: the panel asks where it is now, and the answer relinks only that video.
TEST_F(LibraryViewTest, LocatingAMovedVideo) {
    const std::string square = touch("Rain square.mp4");
    const std::string gone = (xdg.home() / "old" / "Rain.mp4").string();
    ExportRecord rain = record("Rain", {{gone, std::nullopt, "reel", 1080, 1920, 30},
                                        {square, std::nullopt, "square", 1080, 1080, 30}});
    model->exportShelf.set({rain});
    std::optional<OpenPanelRequest> asked;
    std::vector<std::filesystem::path> answer;
    model->folderPanel = [&](const OpenPanelRequest& request,
                             std::function<void(std::vector<AppModel::Path>)> done) {
        asked = request;
        done(answer);
    };
    model->openExportsShelf();
    LibraryView view(*model);
    testkit::KitHarness h({1440, 900});
    auto draw = [&] { view.show({0, 0}, {1440, 900}); };
    h.frame(draw);

    if (const char* path = std::getenv("TESSARON_LIBRARY_MOVED")) {
        h.render(draw);
        EXPECT_TRUE(testkit::writePpm(h.render(draw), path));
    }
    const OpenPanelRequest request = LibraryView::locateRequest(rain, rain.videos[0]);
    EXPECT_EQ(request.title, "Where's \u201CRain\u201D (Reel) now?");
    EXPECT_EQ(request.acceptLabel, "Locate");
    EXPECT_FALSE(request.multiple);
    EXPECT_FALSE(request.folders);
    EXPECT_EQ(request.folder, xdg.home());  // "old" is gone: its parent
    std::filesystem::create_directories(xdg.home() / "old");
    EXPECT_EQ(LibraryView::locateRequest(rain, rain.videos[0]).folder, xdg.home() / "old");
    ExportRecord frames = rain;
    frames.kind = "frames";
    EXPECT_TRUE(LibraryView::locateRequest(frames, frames.videos[0]).folders);

    // A cancel changes nothing; a chosen file, however unrelated, relinks the shown video alone.
    view.locate(rain.videos[0]);
    ASSERT_TRUE(asked);
    EXPECT_EQ(model->exportShelf.get().front(), rain);
    answer = {touch("elsewhere.mp4")};
    view.locate(rain.videos[0]);
    const ExportRecord& relinked = model->exportShelf.get().front();
    EXPECT_EQ(relinked.videos[0].path, answer.front().string());
    EXPECT_TRUE(relinked.videos[0].bookmark);
    EXPECT_EQ(relinked.videos[1], rain.videos[1]);
    const std::vector<ExportRecord> stored = ExportRecord::load();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().videos[0].path, answer.front().string());
    untilFilesKnown(h, view, draw);
    h.frame(draw);
    ASSERT_TRUE(view.player());
    EXPECT_EQ(view.player()->url(), answer.front());  // the screen plays it at once
}

// The window's return to the foreground looks for the files again; a frame alone does not.
TEST_F(LibraryViewTest, FilesAreFoundAgainWhenTheWindowRegainsTheFocus) {
    const std::string file = (xdg.home() / "Rain.mp4").string();
    model->exportShelf.set({record("Rain", {{file, std::nullopt, "reel", 1080, 1920, 30}})});
    model->openExportsShelf();
    LibraryView view(*model);
    testkit::KitHarness h({1440, 900});
    auto draw = [&] { view.show({0, 0}, {1440, 900}); };
    untilFilesKnown(h, view, draw);
    ASSERT_TRUE(view.player());
    EXPECT_FALSE(view.player()->url());
    touch("Rain.mp4");
    h.frame(draw);
    h.frame(draw);
    EXPECT_FALSE(view.player()->url()) << "files are not looked for every frame";

    KeyMonitor monitor(*model);
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_FALSE(monitor.handle(event));
    h.frame(draw);
    EXPECT_FALSE(view.player()->url());
    event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    EXPECT_FALSE(monitor.handle(event)) << "the focus event passes on";
    h.frame(draw);
    untilFilesKnown(h, view, draw);
    h.frame(draw);
    ASSERT_TRUE(view.player()->url());
    EXPECT_EQ(*view.player()->url(), file);
}

// Videos are looked for on a worker: the shelf draws at once without marking anything missing, then marks
// the gone video and finds the ones renamed in their folder or moved into an export folder, however many
// files those folders hold.
TEST_F(LibraryViewTest, MovedVideosAreFoundOffTheMainThread) {
    const std::filesystem::path videos = xdg.home() / "Videos";
    const std::filesystem::path elsewhere = xdg.home() / "Elsewhere";
    std::filesystem::create_directories(videos);
    std::filesystem::create_directories(elsewhere);
    for (int i = 0; i < 2000; ++i) std::ofstream(videos / ("clip " + std::to_string(i) + ".mp4")) << "x";
    auto saved = [&](const std::string& name) {
        const std::filesystem::path file = elsewhere / name;
        std::ofstream(file) << "x";
        return ExportRecord::Video{file.string(), makeBookmark(file), "reel", 1080, 1920, 30};
    };
    ExportRecord::Video renamed = saved("Rain.mp4"), moved = saved("Snow.mp4"), gone = saved("Hail.mp4");
    std::filesystem::rename(renamed.path, elsewhere / "Rain (final).mp4");
    std::filesystem::rename(moved.path, videos / "Snow.mp4");
    std::filesystem::remove(gone.path);
    model->setExportFolder(videos);
    model->exportShelf.set({record("Rain", {renamed}), record("Snow", {moved}), record("Hail", {gone})});
    model->openExportsShelf();
    LibraryView view(*model);
    testkit::KitHarness h({1440, 900});
    LibraryMarks m{h};
    auto draw = [&] { view.show({0, 0}, {1440, 900}); };
    auto missing = [&] {
        std::size_t count = 0;
        for (const std::string& text : m.allTexts())
            count += text.find("Moved or deleted") != std::string::npos;
        return count;
    };
    m.frame(draw);
    EXPECT_FALSE(view.filesKnown()) << "the first frame does not wait for the files";
    EXPECT_EQ(missing(), 0u) << "nothing is marked missing before it was looked for";

    untilFilesKnown(h, view, draw);
    m.frame(draw);
    EXPECT_EQ(missing(), 1u) << "only the deleted video is missing";
    view.choose(record("Snow", {moved}).id);
    m.frame(draw);
    ASSERT_TRUE(view.player());
    EXPECT_EQ(view.player()->url(), videos / "Snow.mp4");
    view.choose(record("Rain", {renamed}).id);
    m.frame(draw);
    EXPECT_EQ(view.player()->url(), elsewhere / "Rain (final).mp4");
}

// The cases slide to their new places on the shared spring: after a removal, and on a new order.
TEST_F(LibraryViewTest, CasesSlideToTheirNewPlaces) {
    std::vector<ExportRecord> shelf{record("c"), record("b"), record("a")};
    model->exportShelf.set(shelf);
    model->openExportsShelf();
    LibraryView view(*model);
    testkit::KitHarness h({1440, 900});
    LibraryMarks m{h};
    auto draw = [&] { view.show({0, 0}, {1440, 900}); };
    m.frame(draw);
    auto at = [&](const char* title) {
        const Painter::Mark* mark = m.text(title);
        return mark ? mark->min : ImVec2{-1, -1};
    };
    // c | b on the first row, a under c.
    const ImVec2 c0 = at("c"), b0 = at("b"), a0 = at("a");
    ASSERT_GT(b0.x, c0.x + 100);
    ASSERT_GT(a0.y, c0.y + 100);

    // c goes: b slides left into its place, a up and right into b's.
    view.remove(shelf[0]);
    m.frame(draw);
    m.frame(draw);
    const ImVec2 b1 = at("b"), a1 = at("a");
    EXPECT_GT(b1.x, c0.x + 1);
    EXPECT_LT(b1.x, b0.x - 1);
    EXPECT_GT(a1.x, a0.x + 1);
    EXPECT_LT(a1.y, a0.y - 1);
    for (int i = 0; i < 60; ++i) m.frame(draw);
    // b, now the chosen tape, carries the live dot before its title as c did.
    EXPECT_FLOAT_EQ(at("b").x, c0.x);
    EXPECT_FLOAT_EQ(at("b").y, c0.y);
    EXPECT_FLOAT_EQ(at("a").x, b0.x);
    EXPECT_FLOAT_EQ(at("a").y, b0.y);

    // Oldest first from the order menu: a and b swap places, again on the spring.
    const Painter::Mark* order = m.text("Newest first");
    ASSERT_TRUE(order);
    m.click(order->centre(), draw);
    m.frame(draw);
    const Painter::Mark* oldest = m.text("Oldest first");
    ASSERT_TRUE(oldest);
    m.click(oldest->centre(), draw);
    const float before = at("a").x;
    m.frame(draw);
    EXPECT_LT(at("a").x, before);
    EXPECT_GT(at("a").x, c0.x);
    for (int i = 0; i < 60; ++i) m.frame(draw);
    EXPECT_FLOAT_EQ(at("a").x, c0.x - 10);
    EXPECT_FLOAT_EQ(at("b").x, b0.x + 10);
}

// The deck bar's items for an empty library, a GIF tape and a movie tape with and without its start.
TEST_F(LibraryViewTest, DeckBarItems) {
    LibraryView view(*model);
    testkit::KitHarness h({1440, 900});
    LibraryMarks m{h};
    auto draw = [&] { view.show({0, 0}, {1440, 900}); };
    model->openExportsShelf();
    m.frame(draw);
    // Nothing chosen: no cover editor and no Export Again; the key and the readouts alone.
    EXPECT_FALSE(m.text("Cover"));
    EXPECT_FALSE(m.text("Export Again\u2026"));
    // The deck bar's play key, 28 from the panel's edge, in the middle of the bar's height.
    const ImVec2 panel = LibraryView::panelSize({1440, 900});
    const ImVec2 p0{(1440 - panel.x) / 2, (900 - panel.y) / 2};
    const ImVec2 playKey{p0.x + 28 + 14, p0.y + panel.y - 28};

    // A GIF: its key is disabled and Space does nothing.
    ExportRecord gif = record("Loop", {{touch("Loop.gif"), std::nullopt, "square", 480, 480, 15}});
    gif.kind = "gif";
    ExportRecord movie = record("Rain", {{touch("Rain.mp4"), std::nullopt, "reel", 1080, 1920, 30}});
    movie.song = "/songs/Rain.mp3";
    model->exportShelf.set({gif, movie});
    m.frame(draw);
    untilFilesKnown(h, view, draw);
    m.click(playKey, draw);
    ASSERT_TRUE(view.player());
    EXPECT_FALSE(view.player()->playing());
    view.spaceKey();
    EXPECT_FALSE(view.player()->playing());
    EXPECT_TRUE(m.text("Cover"));
    EXPECT_FALSE(m.text("Export Again\u2026")) << "no song and start";

    // A movie without a start: playable, still no Export Again; with one, Export Again shows.
    view.choose(movie.id);
    m.frame(draw);
    EXPECT_TRUE(view.player()->playing());
    m.click(playKey, draw);
    EXPECT_FALSE(view.player()->playing());
    EXPECT_FALSE(m.text("Export Again\u2026"));
    movie.start = 10;
    model->exportShelf.set({gif, movie});
    m.frame(draw);
    untilFilesKnown(h, view, draw);
    m.frame(draw);
    EXPECT_TRUE(m.text("Export Again\u2026"));

    // The cover editor: tape 1 reads Classic; choosing Split stores "split" and marks it.
    const Painter::Mark* classic = m.text("Classic");
    ASSERT_TRUE(classic);
    m.click(classic->centre(), draw);
    m.frame(draw);
    const Painter::Mark* split = m.text(LibraryView::coverRow(TapeStyle::split));
    ASSERT_TRUE(split);
    m.click(split->centre(), draw);
    ASSERT_EQ(model->exportShelf.get().size(), 2u);
    EXPECT_EQ(model->exportShelf.get()[1].tape, "split");
    for (int i = 0; i < 20; ++i) m.frame(draw);
    EXPECT_TRUE(m.text("Split"));
    EXPECT_FALSE(m.text("Classic"));
}

// [SECTION] The export queue list

class ExportQueueListViewTest : public AppModelTest {
protected:
    void SetUp() override { start(); }
    ~ExportQueueListViewTest() override { Dropdown::shared().close(); }

    ExportRequest request(const std::string& title) {
        ExportRequest r;
        r.title = title;
        r.outputs = {ExportOutput{}};
        return r;
    }
    void draw() {
        ImGui::SetCursorScreenPos({20, 20});
        ExportQueueList{*model, [this] { ++closes; }}.show();
    }
    void frame(double seconds = testkit::KitHarness::kFrame) {
        m.frame([this] { draw(); }, seconds);
    }
    void click(ImVec2 at) {
        m.click(at, [this] { draw(); });
    }
    void settle() {
        for (int i = 0; i < 60; ++i) frame();
    }
    // A waiting row's icon key: 0 up, 1 down, 2 remove, laid from the list's right edge.
    ImVec2 waitingKey(const std::string& title, int key) {
        const Painter::Mark* mark = m.text(title);
        EXPECT_TRUE(mark) << title;
        if (!mark) return {0, 0};
        const float right = 20 + ExportQueueList::kWidth - 14 - 12 - static_cast<float>(2 - key) * 30;
        return {right, mark->max.y};
    }
    std::vector<std::string> waitingTitles() {
        std::vector<std::string> titles;
        for (const ExportRequest& r : model->exportQueue.get()) titles.push_back(r.title);
        return titles;
    }

    testkit::KitHarness h{{480, 600}};
    LibraryMarks m{h};
    int closes = 0;
};

TEST_F(ExportQueueListViewTest, NothingButTheLibraryRow) {
    frame();
    EXPECT_EQ(m.allTexts(), (std::vector<std::string>{"Library\u2026", "Ctrl+Alt+E"}));
    click(m.text("Library\u2026")->centre());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(model->exportsShelfOpen.get());
}

TEST_F(ExportQueueListViewTest, WaitingKeysMoveAndTakeOutWithoutClosing) {
    model->exportQueue.set({request("One"), request("Two"), request("Three")});
    frame();
    // The first cannot be made sooner, the last not later.
    click(waitingKey("One", 0));
    click(waitingKey("Three", 1));
    EXPECT_EQ(waitingTitles(), (std::vector<std::string>{"One", "Two", "Three"}));
    // Two made sooner: first, sliding up over a few frames.
    const float oneTop = m.text("One")->min.y, twoTop = m.text("Two")->min.y;
    click(waitingKey("Two", 0));
    EXPECT_EQ(waitingTitles(), (std::vector<std::string>{"Two", "One", "Three"}));
    frame();
    EXPECT_LT(m.text("Two")->min.y, twoTop - 0.5f);
    EXPECT_GT(m.text("Two")->min.y, oneTop + 0.5f);
    settle();
    EXPECT_FLOAT_EQ(m.text("Two")->min.y, oneTop);
    EXPECT_FLOAT_EQ(m.text("One")->min.y, twoTop);
    // Three made sooner, then taken out.
    click(waitingKey("Three", 0));
    EXPECT_EQ(waitingTitles(), (std::vector<std::string>{"Two", "Three", "One"}));
    settle();
    click(waitingKey("Three", 2));
    EXPECT_EQ(waitingTitles(), (std::vector<std::string>{"Two", "One"}));
    EXPECT_EQ(closes, 0);
}

TEST_F(ExportQueueListViewTest, MakingAndReadyKeys) {
    const ExportRequest running = request("Rain");
    model->exportRunning.set(running);
    auto job =
        std::make_shared<ExportJob>(std::vector<ExportJob::Video>{{VideoFormat::reel, 1080, 1920}}, 30, 90);
    job->done.set(45);
    model->exportJob.set(job);
    ExportBatch batch;
    batch.record.title = "Dusk";
    batch.videos = {FinishedVideo{.url = xdg.home() / "Dusk.mp4",
                                  .name = "Dusk",
                                  .format = VideoFormat::reel,
                                  .width = 1080,
                                  .height = 1920}};
    model->exportsReady.set({batch});
    frame();
    for (const char* text : {"Making", "Ready", "Rain", "Dusk", "Watch", "Stop", "Open", "Save"})
        EXPECT_TRUE(m.text(text)) << text;
    EXPECT_TRUE(m.text(ExportQueueList::readyDetail(batch)));

    // Stop and Save keep the list open; Watch and Open close it.
    click(m.text("Stop")->centre());
    click(m.text("Save")->centre());
    EXPECT_EQ(closes, 0);
    click(m.text("Watch")->centre());
    EXPECT_EQ(closes, 1);
    click(m.text("Open")->centre());
    EXPECT_EQ(closes, 2);
}

// The progress figure rolls a changed digit in when a whole second more is done, and simply shows a
// change within the same second.
TEST_F(ExportQueueListViewTest, ProgressFigureRolls) {
    model->exportRunning.set(request("Rain"));
    auto job =
        std::make_shared<ExportJob>(std::vector<ExportJob::Video>{{VideoFormat::reel, 1080, 1920}}, 30, 90);
    job->done.set(45);
    model->exportJob.set(job);
    frame();
    auto opacityOf = [&](const char* digit) {
        const Painter::Mark* mark = m.text(digit);
        return mark ? mark->opacity : 0.0;
    };
    EXPECT_EQ(opacityOf("5"), 1);
    EXPECT_EQ(opacityOf("0"), 1);
    EXPECT_EQ(opacityOf("1"), 0);
    job->done.set(46);  // 51%: the last digit rolls from 0 to 1
    frame();
    EXPECT_EQ(opacityOf("5"), 1);
    EXPECT_GT(opacityOf("0"), 0.05);
    EXPECT_LT(opacityOf("0"), 0.95);
    EXPECT_GT(opacityOf("1"), 0.05);
    EXPECT_LT(opacityOf("1"), 0.95);
    EXPECT_GT(m.text("1")->min.y, m.text("5")->min.y) << "the new digit comes from below";
    settle();
    EXPECT_EQ(opacityOf("1"), 1);
    EXPECT_EQ(opacityOf("0"), 0);
    EXPECT_FLOAT_EQ(m.text("1")->min.y, m.text("5")->min.y);
    job->done.set(46.8);  // 52% within the same second: shown at once
    frame();
    EXPECT_EQ(opacityOf("2"), 1);
    EXPECT_EQ(opacityOf("1"), 0);
}

}  // namespace
}  // namespace tessaron
