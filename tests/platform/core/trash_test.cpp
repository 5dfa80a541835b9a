// Trashing writes the freedesktop layout: the item under files/, its origin and date under info/, and
// never a clash with what the Trash already holds.
#include "platform/core/trash.h"

#include <gtest/gtest.h>

#include <regex>

#include "testkit/files.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;
using testkit::readWhole;
using testkit::TempXdg;

// The path stored in the info file is the place the item came from, while the out-parameter
// reports where it went.
TEST(Trash, MovesTheItemAndWritesItsInfo) {
    TempXdg xdg;
    EXPECT_EQ(trashFolder(), xdg.data() / "Trash");
    const fs::path folder = xdg.home() / "Videos" / "50% näher";
    fs::create_directories(folder);
    const fs::path item = folder / "Song #1.mp4";
    ASSERT_TRUE(writeFileAtomically(item, "first").ok());

    fs::path trashed;
    ASSERT_TRUE(moveToTrash(item, &trashed).ok());
    EXPECT_EQ(trashed, xdg.data() / "Trash" / "files" / "Song #1.mp4");
    EXPECT_EQ(readWhole(trashed), "first");
    EXPECT_FALSE(fs::exists(item));
    const std::string info = readWhole(xdg.data() / "Trash" / "info" / "Song #1.mp4.trashinfo");
    // Escaping works on UTF-8 bytes: "%" becomes %25, a space %20, "#" %23, and "ä" its two bytes
    // %C3%A4, while slashes stay. The home part is compared unescaped, so the temporary folder's
    // own path must need no escaping.
    const std::string escapedFolder =
        (xdg.home() / "Videos").string() + "/50%25%20n%C3%A4her/Song%20%231.mp4";
    // regex_match must cover the whole text, so an extra line or a missing final newline fails.
    const std::regex layout(
        "\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    // The match points into info, which must stay alive and unchanged while it is read.
    std::smatch match;
    ASSERT_TRUE(std::regex_match(info, match, layout)) << info;
    EXPECT_EQ(match[1].str(), escapedFolder);
}

TEST(Trash, GivesClashingNamesANumberAndTakesFolders) {
    TempXdg xdg;
    // Each move frees the path, so the next round can write the same name again. The number starts
    // at 2 and goes before the extension: "clip.mov", "clip 2.mov", "clip 3.mov".
    for (const char* content : {"one", "two", "three"}) {
        ASSERT_TRUE(writeFileAtomically(xdg.home() / "clip.mov", content).ok());
        ASSERT_TRUE(moveToTrash(xdg.home() / "clip.mov").ok());
    }
    const fs::path files = xdg.data() / "Trash" / "files", info = xdg.data() / "Trash" / "info";
    EXPECT_EQ(readWhole(files / "clip.mov"), "one");
    EXPECT_EQ(readWhole(files / "clip 2.mov"), "two");
    EXPECT_EQ(readWhole(files / "clip 3.mov"), "three");
    EXPECT_TRUE(fs::exists(info / "clip 3.mov.trashinfo"));

    // A stray file in files/ without its info is never replaced.
    ASSERT_TRUE(writeFileAtomically(files / "frames", "stray").ok());
    fs::create_directories(xdg.home() / "frames");
    ASSERT_TRUE(writeFileAtomically(xdg.home() / "frames" / "000001.png", "png").ok());
    // With the trailing slash, the path's last component is empty, yet the item must still be
    // named after the folder, here "frames 2".
    ASSERT_TRUE(moveToTrash(xdg.home() / "frames/").ok());
    EXPECT_EQ(readWhole(files / "frames"), "stray");
    EXPECT_EQ(readWhole(files / "frames 2" / "000001.png"), "png");
    // Item and info share the numbered name, so nothing may describe the stray file.
    EXPECT_FALSE(fs::exists(info / "frames.trashinfo"));
    EXPECT_TRUE(fs::exists(info / "frames 2.trashinfo"));
}

// A failed move must not leave an info file that describes an item the Trash does not hold.
TEST(Trash, AMissingItemLeavesNoInfoBehind) {
    TempXdg xdg;
    FileResult result = moveToTrash(xdg.home() / "gone.mp4");
    EXPECT_EQ(result.failure, FileFailure::open);
    EXPECT_EQ(result.error, ENOENT);
    EXPECT_FALSE(fs::exists(xdg.data() / "Trash" / "info" / "gone.mp4.trashinfo"));
}

}  // namespace
}  // namespace tessaron
