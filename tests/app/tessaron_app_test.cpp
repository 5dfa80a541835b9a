/*
 * Drives the application object through recording hooks in place of the real shell. Opened files
 * come in through AppDelegate or open and leave as entries in calls; quits come in through
 * quitRequested or terminate and show up in quitChecks and flushes. installHooks, the first
 * showing, is the turning point: before it files wait and a quit ends the run unasked, after it
 * files are routed at once and a quit asks the check. AppDelegate and the note of a termination
 * signal belong to the whole process, which is why the fixture resets the one and the signal test
 * forks for the other.
 */
#include "app/tessaron_app.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_model.h"
#include "app/app_model_fixture.h"
#include "app/updater.h"
#include "platform/dbus/mpris_peers.h"
#include "platform/store/defaults.h"

namespace tessaron {
namespace {

using Paths = std::vector<std::filesystem::path>;

// The shell's hooks, each call written down in order.
class TessaronAppTest : public AppModelTest {
protected:
    TessaronAppTest() { AppDelegate::reset(); }
    ~TessaronAppTest() override {
        // The app is declared before the records its hooks write to, so it would be destroyed
        // after them. It is ended here, while they still exist.
        app.reset();
        AppDelegate::reset();
    }

    // Without recordFiles the openFiles hook stays unset and files reach the app's own opener. A
    // second call in one test replaces the app but keeps the same store, so settings carry over.
    TessaronApp& makeApp(bool recordFiles = true) {
        TessaronApp::Shell shell;
        shell.openTemplateFile = [this](AppModel&, const Paths& p) { calls.push_back({"templates", p}); };
        shell.openShareFiles = [this](AppModel&, const Paths& p) { calls.push_back({"share", p}); };
        if (recordFiles)
            shell.openFiles = [this](AppModel&, const Paths& p) { calls.push_back({"files", p}); };
        // The answer is read from reply at each call, so a test can change it after the app is
        // made.
        shell.quitCheck = [this](AppModel&) {
            ++quitChecks;
            return reply;
        };
        AppServices s = services();
        s.darkenControllerLights = [this](AppModel&) { ++flushes; };  // the end of the run
        app = std::make_unique<TessaronApp>(store(), std::move(s), shell);
        return *app;
    }

    std::unique_ptr<TessaronApp> app;
    std::vector<std::pair<std::string, Paths>> calls;
    TerminateReply reply = TerminateReply::now;
    int quitChecks = 0;
    int flushes = 0;
};

TEST_F(TessaronAppTest, FilesBeforeTheFirstShowingWaitAndAreRoutedOnceInOneCall) {
    TessaronApp& shell = makeApp();
    AppDelegate::application({"/looks/Night.tessaron"});
    AppDelegate::application({"/music/song.mp3"});
    EXPECT_TRUE(calls.empty());

    shell.installHooks();
    // The files of both calls were kept and go out sorted by kind, with one hook call for each
    // kind.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (std::pair<std::string, Paths>{"templates", {"/looks/Night.tessaron"}}));
    EXPECT_EQ(calls[1], (std::pair<std::string, Paths>{"files", {"/music/song.mp3"}}));

    shell.installHooks();  // shown again: nothing is routed twice
    EXPECT_EQ(calls.size(), 2u);
    AppDelegate::application({"/music/next.flac"});  // from now on at once
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].second, Paths{"/music/next.flac"});
}

TEST_F(TessaronAppTest, RoutingGoesTemplatesThenShareFilesThenTheRestWhateverTheCase) {
    TessaronApp& shell = makeApp();
    // Only the last extension counts, in any case: "folder.tessaron.bak" goes with the rest, as
    // does "notes", which has none. Within a kind the files keep the order they were given in.
    shell.open({"/m/SONG.MP3", "/t/Look.TESSARON", "/p/pads.TessaronPads", "/m/b.wav",
                "/d/mini.tessarondevice", "/m/notes", "/m/folder.tessaron.bak"});
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], (std::pair<std::string, Paths>{"templates", {"/t/Look.TESSARON"}}));
    EXPECT_EQ(calls[1],
              (std::pair<std::string, Paths>{"share", {"/p/pads.TessaronPads", "/d/mini.tessarondevice"}}));
    EXPECT_EQ(calls[2], (std::pair<std::string, Paths>{
                            "files", {"/m/SONG.MP3", "/m/b.wav", "/m/notes", "/m/folder.tessaron.bak"}}));

    calls.clear();
    shell.open({"/m/only.mp3"});
    ASSERT_EQ(calls.size(), 1u) << "a kind with no files makes no call";
    EXPECT_EQ(calls[0].first, "files");
}

TEST_F(TessaronAppTest, AFileWithoutExtensionReachesTheFileOpener) {
    TessaronApp& shell = makeApp(/*recordFiles=*/false);
    shell.installHooks();
    const std::filesystem::path file = xdg.home() / "README";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // file is opened.
    std::ofstream(file) << "plain text";
    AppDelegate::application({file});
    EXPECT_TRUE(testkit::waitFor([&] {
        return shell.model().message.get() ==
               std::optional<std::string>("That isn't a song, an image or a video.");
    }));
}

TEST_F(TessaronAppTest, SkippingSongsWrapsAtBothEnds) {
    AppModel& m = makeApp().model();
    m.skipSong(1);  // an empty playlist: nothing
    EXPECT_EQ(m.index.get(), 0);
    std::vector<std::filesystem::path> songs;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
        songs.push_back(xdg.home() / name);
        std::ofstream(songs.back()) << "x";
    }
    m.playlist.set(songs);
    // The index wraps around the three songs, also for steps longer than the list: 0 + 4 gives 1,
    // and 0 - 4 gives 2. The remainder of -4 by 3 is -1 in C++, so it has to be brought back into
    // range.
    const struct {
        std::int64_t from, step, to;
    } cases[] = {{2, 1, 0}, {0, -1, 2}, {1, 1, 2}, {1, -1, 0}, {0, 4, 1}, {0, -4, 2}};
    for (const auto& c : cases) {
        m.index.set(c.from);
        m.skipSong(c.step);
        EXPECT_EQ(m.index.get(), c.to) << c.from << " + " << c.step;
    }
}

TEST_F(TessaronAppTest, ClosingTheExportsShelfAnswersWhetherTheSongResumes) {
    AppModel& m = makeApp().model();
    EXPECT_FALSE(m.hideExportsShelf()) << "closed already";
    m.exportsShelfOpen.set(true);
    m.libraryResume = true;
    EXPECT_TRUE(m.hideExportsShelf());
    EXPECT_FALSE(m.exportsShelfOpen.get());
    EXPECT_FALSE(m.libraryResume);
    // The flag is set again with the shelf already closed: the call still clears it, so it cannot
    // resume a song at some later closing.
    m.libraryResume = true;
    EXPECT_FALSE(m.hideExportsShelf()) << "a closed shelf resumes nothing";
    EXPECT_FALSE(m.libraryResume);
}

TEST_F(TessaronAppTest, QuitsAskTheQuitCheckOnlyAfterTheFirstShowing) {
    {
        TessaronApp& shell = makeApp();
        // A check that was asked would refuse, so the true below shows that it was not asked.
        reply = TerminateReply::cancel;
        EXPECT_TRUE(shell.quitRequested()) << "before the content shows a quit ends the run at once";
        EXPECT_EQ(quitChecks, 0);
        EXPECT_EQ(flushes, 1);
    }
    flushes = 0;
    // This destroys the app that has already quit. The zero expected further down also shows that
    // its end adds no second save.
    TessaronApp& shell = makeApp();
    shell.installHooks();
    // Both answers keep the app running for now, so quitRequested gives false for "later" just as
    // for "cancel".
    for (TerminateReply r : {TerminateReply::cancel, TerminateReply::later}) {
        reply = r;
        EXPECT_FALSE(shell.quitRequested());
    }
    EXPECT_EQ(quitChecks, 2);
    EXPECT_EQ(flushes, 0) << "nothing is saved for a quit that did not happen";
    reply = TerminateReply::now;
    EXPECT_TRUE(shell.quitRequested());
    EXPECT_EQ(quitChecks, 3);
    EXPECT_EQ(flushes, 1);
}

TEST_F(TessaronAppTest, TheTerminationSignalSkipsTheQuitCheckButSaves) {
    TessaronApp& shell = makeApp();
    shell.installHooks();
    reply = TerminateReply::cancel;
    // Has to come before the raise: without a handler SIGTERM would end the whole test process.
    TessaronApp::catchTerminationSignal();
    EXPECT_FALSE(TessaronApp::terminationRequested());
    // raise returns only after the handler has run in this thread, so the note can be read at
    // once.
    std::raise(SIGTERM);
    ASSERT_TRUE(TessaronApp::terminationRequested())
        << "the process is still here: the handler only took note";
    shell.terminate();
    shell.terminate();
    EXPECT_EQ(quitChecks, 0);
    EXPECT_EQ(flushes, 1) << "the pending save is made once";
}

// What a shutdown and the end of a session send: each only noted by the handler, so the run ends as a
// quit does. Each signal goes to a process of its own, as the note is kept for the whole process.
TEST(TerminationSignals, ShutdownAndEndOfSessionAreBothOnlyNoted) {
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TessaronApp::catchTerminationSignal();
            std::raise(signal);
            // _exit leaves out the exit handlers and buffered output the child inherited from the
            // test program. Status 3 means that the signal was caught but not noted.
            _exit(TessaronApp::terminationRequested() ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal itself: " << WTERMSIG(status);
        // An exit status has a meaning only after a normal exit; -1 stands in for a child ended by
        // a signal, so the comparison fails.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    }
}

TEST_F(TessaronAppTest, AutomaticUpdateChecksStartAsTheUserLeftThem) {
    EXPECT_TRUE(makeApp().updater().automaticallyChecks()) << "on when never switched";
    // The first app is gone before the setting is written, so the next one can only have it from
    // the store.
    app.reset();
    store().set(settings::updatesAutomatic, false);
    EXPECT_FALSE(makeApp().updater().automaticallyChecks());
}

TEST(TessaronAppWindow, MinimumSizeFitsTheDisplay) {
    using Size = std::pair<int, int>;
    // Each side is cut to the display separately: on 1366 by 700 the width stays 1240 and the
    // height drops to 700. A display of size zero counts as unknown, and the mini window keeps its
    // own minimum.
    const struct {
        bool mini;
        std::optional<Size> usable;
        Size expected;
    } cases[] = {
        {false, std::nullopt, {1240, 800}},    {false, Size{1920, 1050}, {1240, 800}},
        {false, Size{1366, 700}, {1240, 700}}, {false, Size{1024, 600}, {1024, 600}},
        {true, Size{1024, 600}, {100, 100}},   {false, Size{0, 0}, {1240, 800}},
    };
    for (const auto& c : cases) EXPECT_EQ(TessaronApp::minimumSize(c.mini, c.usable), c.expected);
}

}  // namespace
}  // namespace tessaron
