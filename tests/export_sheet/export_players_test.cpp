// The players of finished exports on the kit's harness, with clips made by ffmpeg: a muted loop that
// wraps to its first frame, lives only while drawn and starts again from the beginning; the player with
// sound on the test server's null sink; and pictures fitted into their frame, a GIF held on its first
// image unless it animates, a missing file drawing nothing.
#include "export_sheet/export_players.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "kit_harness.h"
#include "testkit/media_files.h"
#include "testkit/temp_xdg.h"
#include "testkit/waits.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

class ExportPlayersTest : public ::testing::Test {
protected:
    // Draws `view` each frame until `done` holds, for up to 400 frames (a few seconds of real time, as
    // the players decode on their own threads).
    template <typename View, typename Done>
    bool frameUntil(View view, Done done) {
        for (int i = 0; i < 400; ++i) {
            h.frame(view);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        return false;
    }

    testkit::TempXdg xdg;
    KitHarness h{{400, 300}};
};

// The sink inputs the sound server has open now; -1 when it cannot be asked.
int soundStreams() {
    FILE* out = popen("pactl list short sink-inputs 2>/dev/null | wc -l", "r");
    if (!out) return -1;
    int n = -1;
    if (std::fscanf(out, "%d", &n) != 1) n = -1;
    return pclose(out) == 0 ? n : -1;
}

TEST_F(ExportPlayersTest, AMutedLoopWrapsToItsFirstFrameLivesWhileDrawnAndStartsAgainFromTheBeginning) {
    const auto clip = xdg.home() / "counter.mp4";
    ASSERT_TRUE(testkit::makeCounterClip(clip, 1, 10));
    // Drawn at half the clip's size: its frames are scaled down on the player's thread.
    const auto loop = [&] { SilentLoop{clip}.show("loop", {0, 0}, {72, 16}); };
    double highest = -1;
    const int streams = soundStreams();
    ASSERT_TRUE(frameUntil(loop,
                           [&] {
                               const auto look = exportPlayerLook(clip);
                               if (!look) return false;
                               if (look->frameTime >= 0 && look->frameTime < 0.05 && highest >= 0.85)
                                   return true;
                               highest = std::max(highest, look->frameTime);
                               return false;
                           }))
        << "the highest frame shown: " << highest;
    EXPECT_EQ(liveExportPlayers(), 1);
    const auto look = exportPlayerLook(clip);
    EXPECT_FALSE(look->soundPlaying);
    EXPECT_EQ(soundStreams(), streams) << "a silent loop opens no sound stream";
    ASSERT_TRUE(look->drawnMin && look->drawnMax);
    EXPECT_EQ(look->drawnMax->x - look->drawnMin->x, 72) << "it fills its frame";
    EXPECT_EQ(look->frameWidth, 72);
    EXPECT_EQ(look->frameHeight, 16);

    // One frame without it frees it; drawn again, it starts from its first frame.
    const std::uint64_t made = look->made;
    h.frame([] {});
    EXPECT_EQ(liveExportPlayers(), 0);
    EXPECT_FALSE(exportPlayerLook(clip));
    const auto again = std::chrono::steady_clock::now();
    ASSERT_TRUE(frameUntil(loop, [&] { return exportPlayerLook(clip)->frameTime >= 0; }));
    EXPECT_GT(exportPlayerLook(clip)->made, made);
    // No further into the clip than the time since it was drawn again (a busy machine draws slowly).
    const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count();
    EXPECT_LE(exportPlayerLook(clip)->frameTime, since + 0.11);
    h.frame([] {});
}

TEST_F(ExportPlayersTest, ThePlayerPlaysTheMoviesSoundOnTheSoundServerAndFitsThePicture) {
    const auto clip = xdg.home() / "sound.mp4";
    ASSERT_TRUE(
        testkit::runFfmpeg("-f lavfi -i testsrc=s=160x90:r=10:d=1 -f lavfi -i sine=f=440:d=1 -shortest "
                           "-pix_fmt yuv420p -c:v libx264 -preset ultrafast -c:a aac " +
                           testkit::shellQuoted(clip)));
    const int streams = soundStreams();
    const auto player = [&] { LoopingPlayer{clip}.show("player", {0, 0}, {320, 320}); };
    ASSERT_TRUE(frameUntil(player, [&] {
        const auto look = exportPlayerLook(clip);
        return look && look->drawnMin.has_value();
    }));
    const auto look = exportPlayerLook(clip);
    EXPECT_TRUE(look->soundPlaying) << "the null sink takes the movie's sound";
    if (streams >= 0) {
        EXPECT_EQ(soundStreams(), streams + 1);
    }
    // 16:9 in a square: the whole width, centred.
    EXPECT_FLOAT_EQ(look->drawnMin->y, 160 - 90);
    EXPECT_FLOAT_EQ(look->drawnMax->x, 320);
    h.frame([] {});
    EXPECT_EQ(liveExportPlayers(), 0);
    if (streams >= 0) {
        EXPECT_TRUE(testkit::eventually([&] { return soundStreams() == streams; }));
    }
}

TEST_F(ExportPlayersTest, PicturesFitTheirFrameAGifHoldsItsFirstImageUnlessItAnimatesAndAMissingFileIsEmpty) {
    const auto gif = xdg.home() / "wide.gif";
    ASSERT_TRUE(testkit::runFfmpeg("-f lavfi -i testsrc=s=1000x500:r=10:d=0.5 " + testkit::shellQuoted(gif)));
    const auto still = [&] { ExportPicture{gif, false}.show("picture", {0, 0}, {100, 100}); };
    ASSERT_TRUE(frameUntil(still, [&] {
        const auto look = exportPlayerLook(gif);
        return look && look->drawnMin.has_value();
    }));
    auto look = exportPlayerLook(gif);
    EXPECT_EQ(liveExportPlayers(), 0) << "a GIF that does not animate plays nothing";
    EXPECT_EQ(look->frameTime, 0);
    EXPECT_FLOAT_EQ(look->drawnMin->x, 0);
    EXPECT_FLOAT_EQ(look->drawnMin->y, 25);
    EXPECT_FLOAT_EQ(look->drawnMax->x, 100);
    EXPECT_FLOAT_EQ(look->drawnMax->y, 75);
    EXPECT_LE(look->frameWidth, 100) << "read at the drawn size";
    h.frame([] {});

    // Animating, it plays through its images.
    const auto moving = [&] { ExportPicture{gif, true}.show("picture", {0, 0}, {100, 100}); };
    ASSERT_TRUE(frameUntil(moving, [&] {
        const auto l = exportPlayerLook(gif);
        return l && l->frameTime > 0.15;
    }));
    EXPECT_EQ(liveExportPlayers(), 1);
    h.frame([] {});

    const auto missing = xdg.home() / "gone.png";
    for (int i = 0; i < 20; ++i) {
        h.frame([&] { ExportPicture{missing, false}.show("picture", {0, 0}, {100, 100}); });
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    look = exportPlayerLook(missing);
    ASSERT_TRUE(look);
    EXPECT_FALSE(look->drawnMin) << "nothing is drawn";
}

}  // namespace
}  // namespace tessaron
