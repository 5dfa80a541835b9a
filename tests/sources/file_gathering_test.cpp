// Which opened files are songs, pictures and videos, and the walk of dropped folders.
#include <gtest/gtest.h>

#include <fstream>

#include "sources/file_gathering.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

// Checks how file names are told apart as songs, pictures and videos, how names are ordered, and
// how a mix of dropped paths becomes one flat list. The first two tests work on bare names, so
// nothing has to exist on disk. The fixture's tests build real trees under a temporary home, hand
// the paths to gatherFiles and compare the names that come back, in order.
TEST(FileKinds, ByExtensionInAnyCase) {
    const std::pair<const char*, std::optional<FileKind>> cases[] = {
        {"a.mp3", FileKind::song},   {"TRACK.FLAC", FileKind::song}, {"x.Wave", FileKind::song},
        {"p.HEIC", FileKind::image}, {"p.webp", FileKind::image},    {"v.M4V", FileKind::video},
        {"v.mov", FileKind::video},  {"notes.txt", std::nullopt},    {"mp3", std::nullopt},
        {"a.", std::nullopt},        {"s.ogg", FileKind::song},      {"s.OGA", FileKind::song},
        {"s.Opus", FileKind::song},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(fileKind(name), kind) << name;
}

TEST(FileKinds, FinderOrder) {
    std::vector<std::string> names{"b.mp3", "track 10.mp3", "A.png", "track 2.mp3", "a.mp3", "track 02.mp3"};
    // Digits compare as numbers, so track 2 comes before track 10. Case is ignored, so A.png falls
    // between a.mp3 and b.mp3.
    std::sort(names.begin(), names.end(), finderLess);
    EXPECT_EQ(names, (std::vector<std::string>{"a.mp3", "A.png", "b.mp3", "track 02.mp3", "track 2.mp3",
                                               "track 10.mp3"}));
}

class Gathering : public ::testing::Test {
protected:
    fs::path file(const fs::path& relative) {
        fs::path p = xdg.home() / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
        return p;
    }
    static std::vector<std::string> names(const GatheredFiles& g) {
        std::vector<std::string> out;
        for (const fs::path& p : g.files) out.push_back(p.filename().string());
        return out;
    }
    testkit::TempXdg xdg;
};

TEST_F(Gathering, FoldersAreSortedAcrossDepthsAndOtherPathsStay) {
    file("drop/b.mp3");
    file("drop/A.png");
    file("drop/notes.txt");
    file("drop/sub/c.mov");
    file("drop/sub/deeper/TRACK.FLAC");
    fs::path notes = file("notes.txt");
    fs::path drop = xdg.home() / "drop";
    // The folder given twice is gathered twice and the missing file yields nothing. notes.txt is
    // kept when named directly but left out when met inside the folder.
    GatheredFiles g = gatherFiles({drop, notes, xdg.home() / "gone.mp3", drop});
    EXPECT_EQ(names(g), (std::vector<std::string>{"A.png", "b.mp3", "c.mov", "TRACK.FLAC", "notes.txt",
                                                  "A.png", "b.mp3", "c.mov", "TRACK.FLAC"}));
    EXPECT_FALSE(g.capped);
}

TEST_F(Gathering, LinksAreNotFollowedAndTheWalkStopsAtItsCap) {
    file("music/a.mp3");
    file("elsewhere/secret.mp3");
    fs::create_directory_symlink(xdg.home() / "elsewhere", xdg.home() / "music/link");
    fs::create_symlink(xdg.home() / "elsewhere/secret.mp3", xdg.home() / "music/linked.mp3");
    fs::create_directory_symlink(xdg.home() / "music", xdg.home() / "music/loop");
    // Each link would add to this list if followed: a song in another folder, the same song by its
    // own link, and music inside itself.
    EXPECT_EQ(names(gatherFiles({xdg.home() / "music"})), (std::vector<std::string>{"a.mp3"}));

    for (int i = 0; i < 5; ++i) file("many/s" + std::to_string(i) + ".wav");
    // Five songs in the first folder already pass the cap of 3.
    GatheredFiles g = gatherFiles({xdg.home() / "many", xdg.home() / "music"}, 3);
    EXPECT_EQ(g.files.size(), 3u);
    EXPECT_TRUE(g.capped);
}

}  // namespace
}  // namespace tessaron
