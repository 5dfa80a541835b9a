// A real song through the whole path: dropped, opened in the player on the sound server, analysed on the
// analysis queue, started when its analysis is in, and driving the stage's clock. Needs the test
// PulseAudio server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/clock.h"
#include "song_fakes.h"

namespace tessaron {
namespace {

// Runs songs made by command-line tools through the real player and analysis, where the other song
// tests use a fake player. Each test resets the host clock, starts the model with the real
// services and opens files. Two tests then drain the main queue until analysis and playback have
// got far enough to check tempo, length and the stage frame. The last one opens unreadable files
// directly and checks the message at once.
class SongPlaybackTest : public SongModelTest {
protected:
    // Clicks every 0.5 s (120 BPM) for `seconds`.
    std::filesystem::path clicks(const std::string& name, int seconds) {
        std::filesystem::path file = xdg.home() / name;
        // Each click is 0.03 s of tone and 0.47 s of silence, 0.5 s together. The repeat count
        // excludes the first pass: 10 seconds needs 20 clicks, so it is 10 * 2 - 1 = 19.
        std::string command = "sox -n -r 44100 -c 2 '" + file.string() +
                              "' synth 0.03 sine 1000 pad 0 0.47 repeat " + std::to_string(seconds * 2 - 1) +
                              " 2>/dev/null";
        // A fatal ASSERT can't be used in a function that returns a value, so a failed command is
        // reported here and the test goes on.
        EXPECT_EQ(std::system(command.c_str()), 0);
        return file;
    }
    // Keeps the player factory as the services set it, so fake stays null and tests must go
    // through model->player.
    AppModel& startReal() {
        AppServices s = services();
        useSongServices(s);
        return start(std::move(s));
    }
};

TEST_F(SongPlaybackTest, ADroppedSongIsAnalysedThenPlaysAndDrivesTheClock) {
    setHostClockForTesting({});  // the sound server's clock is real
    startReal();
    std::filesystem::path song = clicks("clicks.wav", 10);
    model->openFiles({song});
    // Both conditions are needed: no analysis is running before the file is taken in, so waiting
    // on analyzing alone could end too early.
    ASSERT_TRUE(drainUntil([&] { return !model->playlist.get().empty() && !model->analyzing.get(); }));
    ASSERT_TRUE(model->analysis.get());
    ASSERT_TRUE(model->currentBPM());
    EXPECT_NEAR(*model->currentBPM(), 120, 2);
    EXPECT_EQ(model->analysisProgress.get(), 1.0);
    ASSERT_TRUE(drainUntil([&] { return model->player->isPlaying(); }));
    LiveEngine::Frame f = model->frame(referenceSeconds());
    EXPECT_TRUE(f.playing);
    EXPECT_TRUE(f.song);
    EXPECT_TRUE(model->beatNow());
}

TEST_F(SongPlaybackTest, AFolderOfOggAndOpusSongsIsAddedAndEachOnePlays) {
    setHostClockForTesting({});
    startReal();
    const std::filesystem::path wav = clicks("clicks.wav", 6), folder = xdg.home() / "ogg";
    std::filesystem::create_directory(folder);
    for (const char* name : {"a.ogg", "b.oga", "c.opus"}) {
        // Reading from /dev/null keeps ffmpeg off the test's own standard input.
        const std::string command =
            "ffmpeg -v error -y -i '" + wav.string() + "' '" + (folder / name).string() + "' </dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << name;
    }
    model->openFiles({folder});
    ASSERT_TRUE(drainUntil([&] { return model->playlist.get().size() == 3; }))
        << model->message.get().value_or("");
    for (std::int64_t i = 0; i < 3; ++i) {
        // The first song opens by itself when the folder is added, so only the later ones are
        // opened here.
        if (i > 0) model->openSong(i, true);
        const std::string name = model->playlist.get()[static_cast<std::size_t>(i)].filename().string();
        ASSERT_TRUE(drainUntil([&] { return !model->analyzing.get() && model->player->isPlaying(); }))
            << name;
        ASSERT_TRUE(model->currentBPM()) << name;
        EXPECT_NEAR(*model->currentBPM(), 120, 2) << name;
        // 6 s is 12 clicks of 0.5 s; the margin allows for small length changes from encoding.
        EXPECT_NEAR(model->player->duration(), 6, 0.1) << name;
    }
}

// A file that is no sound says why, in FFmpeg's reason made short.
TEST_F(SongPlaybackTest, AFileThatIsNoSoundCannotBeOpenedAndSaysWhy) {
    setHostClockForTesting({});
    startReal();
    const struct {
        const char* name;
        const char* content;
    } cases[] = {{"empty.mp3", ""}, {"broken.wav", "x"}, {"notes.mp3", "These are notes, not a song.\n"}};
    for (const auto& c : cases) {
        const std::filesystem::path file = xdg.home() / c.name;
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the file is opened.
        std::ofstream(file) << c.content;
        testing::internal::CaptureStderr();
        // Called directly rather than through openFiles, so the outcome can be checked without
        // draining, and the stderr capture covers just this call.
        model->openGathered({file}, false);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "FFmpeg keeps quiet by default";
        EXPECT_EQ(model->message.get(), "Couldn't open " + std::string(c.name) + ": unreadable data.");
        EXPECT_FALSE(model->analyzing.get());
        EXPECT_EQ(model->player->duration(), 0);
    }
}

}  // namespace
}  // namespace tessaron
