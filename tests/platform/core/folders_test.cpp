// The application's folders follow the XDG variables; the working folder is private, refuses links and
// other users' folders, and removes leftovers only inside itself and only while no other Tessaron runs.
#include "platform/core/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/core/pictures_folder.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;
using testkit::TempXdg;

// The assertion ends only this helper, not the test that calls it: a failed write is recorded
// while the caller runs on.
void touch(const fs::path& file) { ASSERT_TRUE(writeFileAtomically(file, "x").ok()) << file; }

TEST(Folders, FollowTheXdgVariablesAndFallBackUnderHome) {
    TempXdg xdg;
    EXPECT_EQ(configFolder(), xdg.config() / "tessaron");
    EXPECT_EQ(dataFolder(), xdg.data() / "tessaron");
    EXPECT_EQ(templatesFolder(), xdg.data() / "tessaron" / "Templates");
    EXPECT_EQ(workFolderPath(), xdg.cache() / "tessaron" / "work");

    // Unset or relative variables do not count.
    unsetenv("XDG_CONFIG_HOME");
    // The three variables each get a different unusable state, unset, relative and empty, so each
    // fallback below covers one of them. The last argument 1 makes setenv replace a value that is
    // already set.
    setenv("XDG_DATA_HOME", "relative/data", 1);
    setenv("XDG_CACHE_HOME", "", 1);
    EXPECT_EQ(configFolder(), xdg.home() / ".config" / "tessaron");
    EXPECT_EQ(dataFolder(), xdg.home() / ".local" / "share" / "tessaron");
    EXPECT_EQ(workFolderPath(), xdg.home() / ".cache" / "tessaron" / "work");
    EXPECT_EQ(homeFolder(), xdg.home());
}

TEST(Folders, VideosFolderComesFromUserDirs) {
    TempXdg xdg;
    struct Case {
        const char* file;  // nullptr: no user-dirs.dirs
        fs::path expected;
    };
    // In the third row the commented line is skipped, spaces before the name are allowed and an
    // escaped quote becomes a plain one. "$HOME/" must give the home path without a trailing
    // slash, because fs::path counts the two as different. A relative value is treated like a
    // missing entry.
    const Case cases[] = {
        {nullptr, xdg.home() / "Videos"},
        {"XDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_VIDEOS_DIR=\"$HOME/Films\"\n", xdg.home() / "Films"},
        {"# XDG_VIDEOS_DIR=\"$HOME/Old\"\n  XDG_VIDEOS_DIR=\"$HOME/My \\\"Clips\\\"\"\n",
         xdg.home() / "My \"Clips\""},
        {"XDG_VIDEOS_DIR=\"/srv/videos\"\n", "/srv/videos"},
        {"XDG_VIDEOS_DIR=\"$HOME/\"\n", xdg.home()},
        {"XDG_VIDEOS_DIR=\"relative\"\n", xdg.home() / "Videos"},
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", xdg.home() / "Videos"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no file");
        // Each row starts without the file, so one row's text cannot reach the next. Removing a
        // file that does not exist is no error.
        fs::remove(xdg.config() / "user-dirs.dirs");
        if (c.file) {
            ASSERT_TRUE(writeFileAtomically(xdg.config() / "user-dirs.dirs", c.file).ok());
        }
        EXPECT_EQ(videosFolder(), c.expected);
    }
}

TEST(Folders, PicturesFolderComesFromUserDirs) {
    TempXdg xdg;
    // The videos entry stands before the pictures entry or in place of it, so a reader that
    // confuses the two keys fails here.
    const std::pair<const char*, fs::path> cases[] = {
        {nullptr, xdg.home() / "Pictures"},
        {"XDG_VIDEOS_DIR=\"$HOME/Films\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", xdg.home() / "Bilder"},
        {"XDG_PICTURES_DIR=\"/srv/pictures\"\n", "/srv/pictures"},
        {"XDG_VIDEOS_DIR=\"$HOME/Films\"\n", xdg.home() / "Pictures"},
    };
    for (const auto& [file, expected] : cases) {
        SCOPED_TRACE(file ? file : "no file");
        fs::remove(xdg.config() / "user-dirs.dirs");
        if (file) {
            ASSERT_TRUE(writeFileAtomically(xdg.config() / "user-dirs.dirs", file).ok());
        }
        EXPECT_EQ(picturesFolder(), expected);
    }
}

TEST(WorkFolder, IsMadePrivateAndTightensAnOpenOne) {
    TempXdg xdg;
    FileResult failure;
    auto work = WorkFolder::open(workFolderPath(), false, &failure);
    ASSERT_TRUE(work) << describe(failure);
    EXPECT_EQ(work->path(), xdg.cache() / "tessaron" / "work");
    // The mask keeps the nine read, write and execute bits and ignores special ones such as
    // set-group-ID; what is left must be 0700.
    EXPECT_EQ(fs::status(work->path()).permissions() & fs::perms::all, fs::perms::owner_all);
    work.reset();

    // The folder is opened up to 0777, and the next open must narrow it again rather than refuse
    // it or leave it as it is.
    fs::permissions(workFolderPath(), fs::perms::all);
    work = WorkFolder::open(workFolderPath(), false);
    ASSERT_TRUE(work);
    EXPECT_EQ(fs::status(work->path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(WorkFolder, RefusesALinkAFileAndAnotherUsersFolder) {
    TempXdg xdg;
    const fs::path work = workFolderPath();
    fs::create_directories(work.parent_path());
    fs::create_directories(xdg.root() / "elsewhere");
    // The name has the prefix that clean-up removes, so an open that followed the link below would
    // delete this file.
    touch(xdg.root() / "elsewhere" / "Tessaron-keep.mp4");

    fs::create_directory_symlink(xdg.root() / "elsewhere", work);
    FileResult failure;
    EXPECT_FALSE(WorkFolder::open(work, true, &failure));
    EXPECT_EQ(failure.failure, FileFailure::isLink);
    EXPECT_TRUE(fs::exists(xdg.root() / "elsewhere" / "Tessaron-keep.mp4"));
    // This removes the link and not its target, which frees the path for the plain file.
    fs::remove(work);

    touch(work);
    EXPECT_FALSE(WorkFolder::open(work, true, &failure));
    EXPECT_EQ(failure.failure, FileFailure::notFolder);
    fs::remove(work);

    // The skip stands after the link and file checks so that those run for every user.
    if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    fs::create_directory(work);
    ASSERT_EQ(chown(work.c_str(), 65534, 65534), 0);
    // Root can enter a folder whoever owns it, so the refusal has to come from a check of the
    // owner and not from a permission error.
    EXPECT_FALSE(WorkFolder::open(work, true, &failure));
    EXPECT_EQ(failure.failure, FileFailure::notOwned);
}

TEST(WorkFolder, RemovesLeftoversOnlyInsideItselfAndOnlyWhenAlone) {
    TempXdg xdg;
    const fs::path work = workFolderPath();
    // The returned object dies with this statement: the folder stays on disk, but nobody holds it,
    // so `other` below can be the sole holder.
    ASSERT_TRUE(WorkFolder::open(work, false));
    const fs::path outside = xdg.root() / "outside";
    fs::create_directories(outside);
    touch(outside / "precious");
    touch(work / "Tessaron-1.mp4");
    fs::create_directories(work / "Tessaron-frames" / "deeper");
    touch(work / "Tessaron-frames" / "deeper" / "000001.png");
    // One link lies inside a folder that is removed with its contents, the other at the top level.
    // Both must be unlinked without being followed, or `precious` would be lost.
    fs::create_directory_symlink(outside, work / "Tessaron-frames" / "link");
    fs::create_directory_symlink(outside, work / "Tessaron-link");
    touch(work / "tessaron-lower.mp4");
    touch(work / "Other.mp4");

    {
        // Another Tessaron holds the folder: nothing is removed.
        auto other = WorkFolder::open(work, false);
        ASSERT_TRUE(other);
        EXPECT_TRUE(other->wasSole());
        auto second = WorkFolder::open(work, true);
        ASSERT_TRUE(second);
        EXPECT_FALSE(second->wasSole());
        EXPECT_EQ(second->leftoversRemoved(), 0);
        EXPECT_TRUE(fs::exists(work / "Tessaron-1.mp4"));
    }

    auto alone = WorkFolder::open(work, true);
    ASSERT_TRUE(alone);
    EXPECT_TRUE(alone->wasSole());
    // The three are Tessaron-1.mp4, Tessaron-frames and Tessaron-link: a folder counts once,
    // whatever it holds. The lower-case name does not match the prefix.
    EXPECT_EQ(alone->leftoversRemoved(), 3);
    EXPECT_FALSE(fs::exists(work / "Tessaron-1.mp4"));
    EXPECT_FALSE(fs::exists(work / "Tessaron-frames"));
    // exists() would follow the link and report on its target; is_symlink() looks at the link
    // itself.
    EXPECT_FALSE(fs::is_symlink(work / "Tessaron-link"));
    EXPECT_TRUE(fs::exists(work / "tessaron-lower.mp4"));
    EXPECT_TRUE(fs::exists(work / "Other.mp4"));
    EXPECT_TRUE(fs::exists(work / ".lock"));
    EXPECT_TRUE(fs::exists(outside / "precious"));
}

}  // namespace
}  // namespace tessaron
