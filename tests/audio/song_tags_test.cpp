// Song titles and artists: cleaned file names, and tags read from MP3 and Ogg files written here.
#include "audio/song_tags.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/core/main_queue.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

}  // namespace

void PrintTo(const SongTags& tags, std::ostream* out) {
    *out << '"' << tags.title << "\" by " << (tags.artist ? '"' + *tags.artist + '"' : std::string("nobody"));
}

namespace {

TEST(SongTagsClean, TitlesFromFileNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"01 Intro", "Intro"},
        {"1-03 Song_Name", "Song Name"},
        {"2. Title", "Title"},
        {"3 - Song", "Song"},
        {"12) Twelve", "Twelve"},
        {"1.02. Part", "Part"},
        {"12 Days", "12 Days"},
        {"07", "07"},
        {"07 ", "07"},  // the number is all there is: only the trim applies
        {"Some__Name", "Some Name"},
        {"  spaced \t out  ", "spaced out"},
        {std::string("nul\0led", 7), "nulled"},
        {"   ", "   "},  // nothing left: the name comes back
        {"", ""},
    };
    for (const auto& [name, title] : cases)
        EXPECT_EQ(SongTags::cleanTitle(name), title) << '"' << name << '"';
}

TEST(SongTagsClean, FirstStringSkipsBlankValues) {
    EXPECT_EQ(SongTags::firstString({"  ", std::string("\0", 1), " Real \n", "Later"}), "Real");
    EXPECT_EQ(SongTags::firstString({" ", ""}), std::nullopt);
    EXPECT_EQ(SongTags::firstString({"Line one\r\nLine\ttwo\x7f"}), "Line one Line two");
    EXPECT_EQ(SongTags::firstString({}), std::nullopt);
}

class SongTagsFiles : public ::testing::Test {
protected:
    // An encoded second of tone at `name`, with ffmpeg's -metadata arguments.
    fs::path song(const std::string& name, const std::string& metadata = "") {
        const fs::path path = xdg.root() / name;
        const std::string command = "ffmpeg -y -f lavfi -i sine=frequency=440:duration=1 " + metadata + " '" +
                                    path.string() + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }
    testkit::TempXdg xdg;
};

TEST_F(SongTagsFiles, TagsWinOverTheFileName) {
    const SongTags mp3 =
        SongTags::read(song("01 file name.mp3", "-metadata title='Night Drive' -metadata artist='The Band'"));
    EXPECT_EQ(mp3, (SongTags{"Night Drive", "The Band"}));
    // Vorbis comments sit on the audio stream rather than the container.
    const SongTags ogg = SongTags::read(
        song("file.ogg", "-c:a libvorbis -metadata TITLE='Über Song' -metadata ARTIST=Ørsted"));
    EXPECT_EQ(ogg, (SongTags{"Über Song", "Ørsted"}));
}

TEST_F(SongTagsFiles, FileNameStandsInForMissingTags) {
    EXPECT_EQ(SongTags::read(song("Artist - Title.mp3")), (SongTags{"Title", "Artist"}));
    EXPECT_EQ(SongTags::read(song("A - B - C.mp3")), (SongTags{"A - B - C", std::nullopt}));
    EXPECT_EQ(SongTags::read(song("04 - Only_Artist.mp3", "-metadata artist=Someone")),
              (SongTags{"Only Artist", "Someone"}));
    // A blank title tag is passed over: the name gives title and artist.
    EXPECT_EQ(SongTags::read(song("Band - Tune.ogg", "-c:a libvorbis -metadata TITLE='   '")),
              (SongTags{"Tune", "Band"}));
    // A file that cannot be read at all keeps its whole cleaned name, unsplit.
    const fs::path text = xdg.root() / "Writer - Words.mp3";
    std::ofstream(text) << "just words\n";
    EXPECT_EQ(SongTags::read(text), (SongTags{"Writer - Words", std::nullopt}));
    EXPECT_EQ(SongTags::read(xdg.root() / "02 Gone.flac"), (SongTags{"Gone", std::nullopt}));
}

TEST_F(SongTagsFiles, LoadAnswersOnTheMainQueue) {
    MainQueue::adoptMainThread();
    const fs::path path = song("x.mp3", "-metadata title=Async");
    std::optional<SongTags> result;
    SongTags::load(path, [&](SongTags tags) {
        EXPECT_TRUE(MainQueue::isMainThread());
        result = std::move(tags);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!result && std::chrono::steady_clock::now() < deadline) {
        MainQueue::shared().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(result->title, "Async");
}

}  // namespace
}  // namespace tessaron
