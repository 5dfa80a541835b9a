// Atomic writes leave either the old or the new file whole, also when the writer is killed; the move
// never replaces anything, within one filesystem and from a tmpfs folder into the home folder, and a
// move killed while it copies keeps its source and leaves only partial copies the clean-up removes.
#include "platform/core/file_io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/syscall.h>

#include <atomic>
#include <cstdio>
#include <random>

#include "testkit/files.h"
#include "testkit/temp_xdg.h"

// This test program's link() and renameat2() can act as FAT's and exFAT's do (USB sticks, drives shared
// with Windows): no hard links, no RENAME_NOREPLACE; two file systems are still told apart first, as the
// kernel does. Otherwise they are the system calls.
static std::atomic<bool> g_likeFat{false};
static bool oneFileSystem(const char* from, const char* to) {
    struct stat a {
    }, b{};
    const std::filesystem::path folder = std::filesystem::path(to).parent_path();
    return ::lstat(from, &a) == 0 && ::stat(folder.c_str(), &b) == 0 && a.st_dev == b.st_dev;
}
// A definition in the program takes precedence over the C library's, so calls from the linked code
// land here. The real work goes through syscall(), since calling link() again would recurse.
extern "C" int link(const char* from, const char* to) noexcept {
    if (g_likeFat) {
        errno = oneFileSystem(from, to) ? EPERM : EXDEV;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_link, from, to));
}
extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned flags) noexcept {
    // Only a rename that asks for RENAME_NOREPLACE is refused; a plain one still reaches the
    // kernel. The device check ignores the two folder descriptors, so it fits absolute paths,
    // which is what these tests use.
    if (g_likeFat && (flags & RENAME_NOREPLACE)) {
        errno = oneFileSystem(from, to) ? EINVAL : EXDEV;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}

namespace tessaron {
namespace {

namespace fs = std::filesystem;
using testkit::namesIn;
using testkit::readWhole;
using testkit::TempXdg;

// Gives 0 when the path cannot be examined. Callers compare two results to learn whether a move
// between the folders has to copy.
dev_t deviceOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

// A folder under /dev/shm (tmpfs) removed afterwards.
struct ShmFolder {
    // Stays empty when the folder could not be made; the tests check this to skip what needs
    // tmpfs.
    fs::path path;
    ShmFolder() {
        // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer and
        // not a literal.
        std::string tmpl = "/dev/shm/tessaron-test-XXXXXX";
        if (::mkdtemp(tmpl.data())) path = tmpl;
    }
    ~ShmFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

TEST(AtomicWrite, MakesAndReplacesKeepingTheModeAndLeavingNoTemporaryFile) {
    TempXdg xdg;
    const fs::path file = xdg.home() / "Exports.json";
    ASSERT_TRUE(writeFileAtomically(file, "first", 0600).ok());
    EXPECT_EQ(readWhole(file), "first");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // No mode is passed this time, and the check below still expects 0600: replacing a file takes
    // over the mode of the one it replaces.
    ASSERT_TRUE(writeFileAtomically(file, "second, longer").ok());
    EXPECT_EQ(readWhole(file), "second, longer");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(writeFileAtomically(file, "").ok());
    EXPECT_EQ(readWhole(file), "");
    // namesIn lists dot names too, as the kill test for moves relies on, so a hidden temporary
    // file would show up here.
    EXPECT_EQ(namesIn(xdg.home()), std::vector<std::string>{"Exports.json"});
}

TEST(AtomicWrite, FailuresNameTheStepAndLeaveTheOldFile) {
    TempXdg xdg;
    // The parent folder is missing and is not created by the write, so it already fails at opening
    // its temporary file, with ENOENT.
    FileResult missingFolder = writeFileAtomically(xdg.home() / "no" / "file", "x");
    EXPECT_EQ(missingFolder.failure, FileFailure::open);
    EXPECT_EQ(missingFolder.error, ENOENT);

    // Renaming a file over a folder fails at the last step; the folder and its content stay.
    fs::create_directories(xdg.home() / "taken" / "inside");
    FileResult overFolder = writeFileAtomically(xdg.home() / "taken", "x");
    EXPECT_EQ(overFolder.failure, FileFailure::rename);
    EXPECT_EQ(overFolder.error, EISDIR);
    EXPECT_TRUE(fs::is_directory(xdg.home() / "taken" / "inside"));
    // The temporary file had been written in full before the rename failed, so this also checks
    // that the failure path removes it.
    EXPECT_EQ(namesIn(xdg.home()), std::vector<std::string>{"taken"});
    EXPECT_NE(describe(overFolder).find("rename"), std::string::npos);
}

// The child stops itself at a step of the write and is killed there.
int g_reportFd = -1;
// Set in the child after the fork, together with the pipe end above. They are globals because the
// hook receives nothing but the step.
AtomicWriteStep g_stopAt;
// Runs inside writeFileAtomically in the child. At the chosen step it sends one byte to the parent
// and then sleeps, so the kill hits exactly that point; at other steps it returns and the write
// goes on.
void stopAtStep(AtomicWriteStep step) {
    if (step != g_stopAt) return;
    char c = 1;
    if (::write(g_reportFd, &c, 1) != 1) _exit(4);
    // pause() returns after a handled signal, hence the loop. The child leaves it only by being
    // killed.
    for (;;) ::pause();
}

TEST(AtomicWrite, KilledAtAnyStepLeavesTheOldFileWhole) {
    TempXdg xdg;
    const fs::path file = xdg.home() / "Exports.json";
    // Old and new content differ in letter and in length (300000 against 400000 bytes), so a
    // cut-off or mixed file cannot compare equal to the old one.
    const std::string old(300000, 'o');
    for (AtomicWriteStep stopAt : {AtomicWriteStep::tempWritten, AtomicWriteStep::beforeRename}) {
        SCOPED_TRACE(static_cast<int>(stopAt));
        // Puts the old content in place again for each step, with no hook set in the parent.
        ASSERT_TRUE(writeFileAtomically(file, old).ok());
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            g_reportFd = fds[1];
            g_stopAt = stopAt;
            // The hook is installed after the fork, so it exists only in the child's copy of the
            // program and the parent's own writes run through.
            setAtomicWriteHookForTesting(stopAtStep);
            writeFileAtomically(file, std::string(400000, 'n'));
            // Reached only if the step was not reported. _exit ends the child without running the
            // parent's exit handlers or going on with the remaining tests.
            _exit(3);
        }
        // The parent must drop its copy of the write end. Otherwise a child that dies without
        // reporting would leave the read below blocked, instead of ending it with 0 bytes and a
        // failed assertion.
        close(fds[1]);
        char c = 0;
        ASSERT_EQ(read(fds[0], &c, 1), 1) << "the child never reached the step";
        close(fds[0]);
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone before the file is read, and leaves no zombie
        // behind. The comparison uses EXPECT_TRUE so that a failure does not print hundreds of
        // thousands of letters.
        waitpid(child, &status, 0);
        EXPECT_TRUE(readWhole(file) == old);
    }
}

// Killed at a random moment of a long series of writes, the file is always one whole version.
TEST(AtomicWrite, KilledAtRandomMomentsLeavesOneWholeVersion) {
    TempXdg xdg;
    const fs::path file = xdg.home() / "big.json";
    // 4 MiB of one letter and 3 MiB of another: a truncated file, or a short version written over
    // a long one, matches neither.
    const std::string a(4 << 20, 'a'), b(3 << 20, 'b');
    ASSERT_TRUE(writeFileAtomically(file, a).ok());
    // A fixed seed repeats the same delays on each run, though where a kill falls still depends on
    // scheduling.
    std::mt19937 random(7);
    for (int round = 0; round < 6; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            char c = 1;
            // The byte is sent before the first write, so the parent's delay starts once the child
            // is running and not at the fork.
            if (write(fds[1], &c, 1) != 1) _exit(4);
            // Starts with b, because a is already in place, then alternates so that each write
            // changes the content. The loop has no end; the kill stops it.
            for (int i = 0;; ++i) writeFileAtomically(file, i % 2 ? a : b);
        }
        close(fds[1]);
        char c = 0;
        ASSERT_EQ(read(fds[0], &c, 1), 1);
        close(fds[0]);
        // Waits between 0 and 40 ms, so that the kills spread over different moments of the
        // writes.
        usleep(std::uniform_int_distribution<useconds_t>(0, 40000)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        std::string now = readWhole(file);
        EXPECT_TRUE(now == a || now == b)
            << "round " << round << ": " << now.size() << " bytes of a torn file";
    }
}

TEST(Move, RefusesToReplaceAndMovesWithinOneFilesystem) {
    TempXdg xdg;
    const fs::path from = xdg.home() / "Tessaron-1.mp4", to = xdg.home() / "Song.mp4";
    ASSERT_TRUE(writeFileAtomically(from, "new video").ok());
    ASSERT_TRUE(writeFileAtomically(to, "saved before").ok());
    // The target is taken: the move must report exists with EEXIST and leave both files with their
    // own content.
    FileResult clash = moveWithoutReplacing(from, to);
    EXPECT_EQ(clash.failure, FileFailure::exists);
    EXPECT_EQ(clash.error, EEXIST);
    EXPECT_EQ(readWhole(to), "saved before");
    EXPECT_EQ(readWhole(from), "new video");

    const fs::path free = xdg.home() / "Song 2.mp4";
    ASSERT_TRUE(moveWithoutReplacing(from, free).ok());
    EXPECT_EQ(readWhole(free), "new video");
    EXPECT_FALSE(fs::exists(from));
    // A folder moves as a whole.
    fs::create_directories(xdg.home() / "Tessaron-frames" / "sub");
    ASSERT_TRUE(moveWithoutReplacing(xdg.home() / "Tessaron-frames", xdg.home() / "Song frames").ok());
    EXPECT_TRUE(fs::is_directory(xdg.home() / "Song frames" / "sub"));
    EXPECT_EQ(moveWithoutReplacing(xdg.home() / "absent", xdg.home() / "x").error, ENOENT);
}

TEST(Move, FromATmpfsFolderIntoTheHomeFolder) {
    TempXdg xdg;
    ShmFolder shm;
    if (shm.path.empty()) GTEST_SKIP() << "no /dev/shm here";
    // On one device a rename is enough, and the test would pass without touching the copying code,
    // so it is skipped instead.
    if (deviceOf(shm.path) == deviceOf(xdg.home())) {
        GTEST_SKIP() << shm.path << " and " << xdg.home()
                     << " are on one filesystem; the copying path is not reached";
    }
    const std::string video(3 << 20, 'v');
    const fs::path from = shm.path / "Tessaron-2.mp4";
    // 0640 is set so that the check after the move can tell that the copy takes over the source's
    // mode.
    ASSERT_TRUE(writeFileAtomically(from, video, 0640).ok());
    const fs::path to = xdg.home() / "Song.mp4";

    ASSERT_TRUE(writeFileAtomically(to, "saved before").ok());
    EXPECT_EQ(moveWithoutReplacing(from, to).failure, FileFailure::exists);
    EXPECT_EQ(readWhole(to), "saved before");
    EXPECT_TRUE(fs::exists(from));

    const fs::path free = xdg.home() / "Song 2.mp4";
    ASSERT_TRUE(moveWithoutReplacing(from, free).ok());
    EXPECT_TRUE(readWhole(free) == video);
    EXPECT_EQ(fs::status(free).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_FALSE(fs::exists(from));
    // The refused move and the finished one must both leave no temporary copy in the target
    // folder.
    EXPECT_EQ(namesIn(xdg.home()), (std::vector<std::string>{"Song 2.mp4", "Song.mp4"}));

    // A folder moves with everything in it; links stay links. A clash leaves both sides as they were.
    const fs::path frames = shm.path / "Tessaron-frames";
    fs::create_directories(frames / "sub");
    ASSERT_TRUE(writeFileAtomically(frames / "000001.png", "png").ok());
    ASSERT_TRUE(writeFileAtomically(frames / "sub" / "Sound.m4a", "m4a").ok());
    fs::create_symlink("000001.png", frames / "first");
    fs::create_directories(xdg.home() / "Song frames");
    // The target is an empty folder on purpose: a plain rename() of a folder may replace an empty
    // one, so this shows that even that counts as taken.
    EXPECT_EQ(moveWithoutReplacing(frames, xdg.home() / "Song frames").failure, FileFailure::exists);
    EXPECT_TRUE(fs::is_empty(xdg.home() / "Song frames"));
    EXPECT_TRUE(fs::exists(frames / "sub" / "Sound.m4a"));

    ASSERT_TRUE(moveWithoutReplacing(frames, xdg.home() / "Song frames 2").ok());
    EXPECT_FALSE(fs::exists(frames));
    EXPECT_EQ(readWhole(xdg.home() / "Song frames 2" / "000001.png"), "png");
    EXPECT_EQ(readWhole(xdg.home() / "Song frames 2" / "sub" / "Sound.m4a"), "m4a");
    // The link's text is compared, not the file behind it; a copy that followed the link would
    // have made a regular file.
    EXPECT_EQ(fs::read_symlink(xdg.home() / "Song frames 2" / "first"), "000001.png");
    // Nothing temporary is left beside the moved items.
    EXPECT_EQ(namesIn(xdg.home()),
              (std::vector<std::string>{"Song 2.mp4", "Song frames", "Song frames 2", "Song.mp4"}));

    // A special file cannot be copied: refused, and the copy made so far is removed again.
    fs::create_directories(shm.path / "odd");
    ASSERT_TRUE(writeFileAtomically(shm.path / "odd" / "a", "a").ok());
    // The fifo stands beside a regular file, so the copy may already have begun when it is met.
    // The source must stay complete and the target folder unchanged.
    ASSERT_EQ(mkfifo((shm.path / "odd" / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(moveWithoutReplacing(shm.path / "odd", xdg.home() / "odd").failure, FileFailure::unsupported);
    EXPECT_TRUE(fs::exists(shm.path / "odd" / "a"));
    EXPECT_EQ(namesIn(xdg.home()),
              (std::vector<std::string>{"Song 2.mp4", "Song frames", "Song frames 2", "Song.mp4"}));
    // A name as long as names go leaves room for the copy's temporary name beside it.
    const std::string longName = std::string(250, 'a') + ".mp4";
    // The target name has 254 bytes, and Linux file systems commonly allow 255. A temporary name
    // made by adding a suffix to the full name would not fit, so it has to be shortened.
    ASSERT_TRUE(writeFileAtomically(shm.path / "long", "long").ok());
    ASSERT_TRUE(moveWithoutReplacing(shm.path / "long", xdg.home() / longName).ok());
    EXPECT_EQ(readWhole(xdg.home() / longName), "long");
}

TEST(Move, OntoAFileSystemWithoutHardLinks) {
    TempXdg xdg;
    ShmFolder shm;
    // From here link() and the no-replace rename fail as on FAT, so a move must refuse a taken
    // name by some other means. The flag is global and is cleared at the end for the tests that
    // follow.
    g_likeFat = true;
    struct Case {
        const char* name;
        fs::path folder;  // where the video starts
    };
    const Case cases[] = {{"within the folder's file system", xdg.home() / "work"},
                          {"from another file system", shm.path}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is empty when no folder could be made under /dev/shm; that case is left out.
        if (c.folder.empty()) continue;
        fs::create_directories(c.folder);
        fs::create_directories(xdg.home() / "Stick");
        const fs::path from = c.folder / "Tessaron-3.mp4", to = xdg.home() / "Stick" / "Song.mp4";
        ASSERT_TRUE(writeFileAtomically(from, "new video").ok());
        ASSERT_TRUE(writeFileAtomically(to, "saved before").ok());
        EXPECT_EQ(moveWithoutReplacing(from, to).failure, FileFailure::exists);
        EXPECT_EQ(readWhole(to), "saved before");
        EXPECT_EQ(readWhole(from), "new video");

        const fs::path free = xdg.home() / "Stick" / "Song 2.mp4";
        ASSERT_TRUE(moveWithoutReplacing(from, free).ok());
        EXPECT_EQ(readWhole(free), "new video");
        EXPECT_FALSE(fs::exists(from));
        EXPECT_EQ(namesIn(xdg.home() / "Stick"), (std::vector<std::string>{"Song 2.mp4", "Song.mp4"}));
        // Both cases use the same target names, so the folder is emptied for the next one.
        fs::remove_all(xdg.home() / "Stick");
    }
    g_likeFat = false;
}

// A move across filesystems killed at any moment keeps the video whole at its source or at its target;
// what it leaves half-copied is one of its own hidden names, which the clean-up removes, and nothing else
// of that look goes with it.
TEST(Move, KilledWhileCopyingAcrossKeepsTheSourceAndLeavesOnlyItsOwnPartialCopies) {
    TempXdg xdg;
    ShmFolder shm;
    if (shm.path.empty() || deviceOf(shm.path) == deviceOf(xdg.home()))
        GTEST_SKIP() << "needs /dev/shm on a filesystem of its own";
    const fs::path videos = xdg.home() / "Videos";
    fs::create_directories(videos);
    // Names the clean-up must leave: the user's, one letter short of the copies' names, and a link.
    ASSERT_TRUE(writeFileAtomically(videos / ".notes.move-abc12", "mine").ok());
    // This name lacks the leading dot of the copies' names, while the one above has five
    // characters after "move-" instead of six. The link below has a fitting name but is not a
    // regular file.
    ASSERT_TRUE(writeFileAtomically(videos / "Song.mp4.move-abc123", "mine").ok());
    fs::create_symlink(xdg.home(), videos / ".link.mp4.move-abc123");
    // 24 MiB makes the copy last long enough for some of the random kills to fall into it.
    const std::string video(24 << 20, 'v');
    const fs::path from = shm.path / "Tessaron-1.mp4", to = videos / "Song.mp4";
    std::mt19937 random(11);
    int cutOff = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::error_code ignored;
        // A copy saved in an earlier round would make the next move fail with exists. Often there
        // is none, so the error is ignored.
        fs::remove(to, ignored);
        // The source is gone only after a round whose move got as far as removing it; otherwise
        // the same file serves again.
        if (!fs::exists(from)) {
            ASSERT_TRUE(writeFileAtomically(from, video).ok());
        }
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(moveWithoutReplacing(from, to).ok() ? 0 : 3);
        usleep(std::uniform_int_distribution<useconds_t>(0, 60000)(random));
        // The child may have finished already. Its process id stays reserved until waitpid, so the
        // signal cannot hit another process.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Source and target may both exist, when the kill falls between putting the copy in place
        // and removing the source. What may not happen is that both are missing.
        const bool saved = fs::exists(to);
        if (saved) {
            EXPECT_TRUE(readWhole(to) == video) << "a published copy is whole";
        }
        if (fs::exists(from)) {
            EXPECT_TRUE(readWhole(from) == video) << "the source is untouched while it is kept";
        } else {
            EXPECT_TRUE(saved) << "the source goes only once the copy is in place";
        }
        // Returns how many partial copies it removed. The sum over the rounds shows at the end
        // whether a kill ever interrupted a copy.
        const int partial = removeMoveLeftovers(videos);
        cutOff += partial;
        std::vector<std::string> left{".link.mp4.move-abc123", ".notes.move-abc12", "Song.mp4.move-abc123"};
        // Keeps the list in the sorted order of namesIn: the two dot names come first, and
        // "Song.mp4" sorts before the longer name that begins with it, so it goes to index 2.
        if (saved) left.insert(left.begin() + 2, "Song.mp4");
        EXPECT_EQ(namesIn(videos), left);
    }
    EXPECT_GT(cutOff, 0) << "no kill fell into a copy: the test proved nothing";
}

TEST(RemoveItem, RemovesFoldersWithContentButNeverFollowsLinks) {
    TempXdg xdg;
    fs::create_directories(xdg.root() / "outside");
    ASSERT_TRUE(writeFileAtomically(xdg.root() / "outside" / "precious", "x").ok());
    fs::create_directories(xdg.home() / "tree" / "deeper");
    ASSERT_TRUE(writeFileAtomically(xdg.home() / "tree" / "deeper" / "f", "x").ok());
    // One link lies inside the tree and one is itself the item to remove. Both point to a folder
    // outside, whose file must survive both removals.
    fs::create_directory_symlink(xdg.root() / "outside", xdg.home() / "tree" / "link");
    fs::create_directory_symlink(xdg.root() / "outside", xdg.home() / "top-link");
    EXPECT_TRUE(removeItem(xdg.home() / "tree").ok());
    EXPECT_TRUE(removeItem(xdg.home() / "top-link").ok());
    EXPECT_TRUE(fs::is_empty(xdg.home()));
    EXPECT_TRUE(fs::exists(xdg.root() / "outside" / "precious"));
    EXPECT_EQ(removeItem(xdg.home() / "absent").error, ENOENT);
}

TEST(MakeFolders, MakesParentsAndRefusesAFileInTheWay) {
    TempXdg xdg;
    ASSERT_TRUE(makeFolders(xdg.data() / "tessaron" / "Templates").ok());
    EXPECT_TRUE(fs::is_directory(xdg.data() / "tessaron" / "Templates"));
    // Asking for a folder that already exists counts as success, so callers need not check first.
    EXPECT_TRUE(makeFolders(xdg.data() / "tessaron").ok());
    ASSERT_TRUE(writeFileAtomically(xdg.data() / "file", "x").ok());
    EXPECT_EQ(makeFolders(xdg.data() / "file").failure, FileFailure::notFolder);
    // Here the file stands where a parent folder is needed. Only failure is required, not a
    // particular kind.
    EXPECT_FALSE(makeFolders(xdg.data() / "file" / "below").ok());
}

}  // namespace
}  // namespace tessaron
