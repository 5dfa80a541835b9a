// The finished-video tiles: their shared height, the header's box and the tiles' ticks through clicks,
// the posters' pictures asked once at 480 × 480 for the first frame of a folder, and the live layer a
// hovered movie poster plays (and a frames poster does not).
#include "export_sheet/export_video_tiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "export_sheet/export_players.h"
#include "kit/selection_controls.h"
#include "kit_harness.h"
#include "testkit/media_files.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

FinishedVideo exportVideoTilesVideo(std::filesystem::path url, int width, int height,
                                    VideoFormat format = VideoFormat::stage,
                                    VideoKind kind = VideoKind::mp4) {
    return FinishedVideo{std::move(url), "Song", format, width, height, 60, kind};
}

TEST(ExportVideoTiles, OneHeightForEveryTile) {
    const ImVec2 room{780, 380};
    const std::vector<FinishedVideo> two{exportVideoTilesVideo("a", 1920, 1080),
                                         exportVideoTilesVideo("b", 1080, 1920)};
    const double h = exportTileHeight(two, room);
    EXPECT_DOUBLE_EQ(h, 284) << "(780 − 14 − 24) ÷ 2.34 ≈ 317 is held to 380 − 96";
    EXPECT_NEAR(videoAspect(two[0]) * h, 505, 1);
    EXPECT_NEAR(videoAspect(two[1]) * h, 160, 1);
    const std::vector<FinishedVideo> squares(5, exportVideoTilesVideo("s", 1080, 1080));
    EXPECT_NEAR(exportTileHeight(squares, room), 664.0 / 5, 1e-9);
    const std::vector<FinishedVideo> wide(30, exportVideoTilesVideo("w", 1920, 1080));
    EXPECT_DOUBLE_EQ(exportTileHeight(wide, room), 60);
    // No videos, or no width at all: the sum counts as 0.1, never a division by zero.
    EXPECT_DOUBLE_EQ(exportTileHeight({}, room), 284);
    EXPECT_DOUBLE_EQ(exportTileHeight({exportVideoTilesVideo("z", 0, 0)}, room), 284);
    EXPECT_EQ(exportTileHelp(exportVideoTilesVideo("r", 1080, 1920, VideoFormat::reel), true),
              "Leave the Reel video out");
    EXPECT_EQ(exportTileHelp(exportVideoTilesVideo("r", 1080, 1920, VideoFormat::reel), false),
              "Take the Reel video too");
    EXPECT_EQ((ExportVideoLabel{two[1], true, std::nullopt}.details()), "1080 \u00d7 1920");
    EXPECT_EQ((ExportVideoLabel{two[1], true, 84'100'000}.details()), "1080 \u00d7 1920  \u00b7  84.1 MB");
}

class ExportVideoTilesView : public ::testing::Test {
protected:
    void frame() {
        h.frame([&] {
            ImGui::SetCursorScreenPos({0, 0});
            ExportVideoTiles{videos, leftOut, {780, 380}, nullptr, pictures}.show("tiles");
        });
    }
    void click(ImVec2 at) {
        h.pointer(at, true);
        frame();
        h.pointer(at, false);
        frame();
    }
    // The centre of tile i's picture, with the tiles 284 high under the 28-point header.
    ImVec2 tileCentre(std::size_t i) const {
        const float hh = static_cast<float>(exportTileHeight(videos, {780, 380}));
        float x = 0;
        for (std::size_t k = 0; k < i; ++k) x += static_cast<float>(videoAspect(videos[k])) * hh + 12 + 14;
        return {x + 6 + static_cast<float>(videoAspect(videos[i])) * hh / 2, 28 + 12 + 6 + hh / 2};
    }

    testkit::TempXdg xdg;
    KitHarness h{{900, 500}};
    std::vector<FinishedVideo> videos;
    std::set<std::filesystem::path> leftOut;
    std::vector<std::pair<std::filesystem::path, ImVec2>> asked;
    PosterPictures pictures = [this](const std::filesystem::path& file, double w, double hh,
                                     Thumbnails::Done) {
        asked.push_back({file, {static_cast<float>(w), static_cast<float>(hh)}});
    };
};

TEST_F(ExportVideoTilesView, TheHeaderAndTheTilesTickAndLeaveVideosOut) {
    videos = {exportVideoTilesVideo("/a.mp4", 1920, 1080),
              exportVideoTilesVideo("/b.mp4", 1080, 1920, VideoFormat::reel),
              exportVideoTilesVideo("/c.mp4", 1080, 1080, VideoFormat::square)};
    frame();
    // All ticked: the box is on and picks none.
    click({8, 14});
    EXPECT_EQ(leftOut.size(), 3u);
    // None ticked: it picks them all.
    click({8, 14});
    EXPECT_TRUE(leftOut.empty());
    // A ticked reel clicked is left out at once; clicked again, it is back.
    click(tileCentre(1));
    EXPECT_EQ(leftOut, (std::set<std::filesystem::path>{"/b.mp4"}));
    SelectAllHeader header{.title = "Videos", .count = 2, .total = 3};
    EXPECT_EQ(header.state(), CheckState::mixed);
    EXPECT_EQ(header.tooltip(), "Pick them all");
    click({8, 14});
    EXPECT_TRUE(leftOut.empty()) << "mixed picks them all";
    click(tileCentre(1));
    click(tileCentre(1));
    EXPECT_TRUE(leftOut.empty());

    // Each poster asked once for its picture, at 480 × 480, however often the row was drawn.
    ASSERT_EQ(asked.size(), 3u);
    for (const auto& [file, size] : asked) {
        EXPECT_EQ(size.x, 480);
        EXPECT_EQ(size.y, 480);
    }
}

TEST_F(ExportVideoTilesView, AHoveredMoviePlaysSilentlyAndAFramesFolderShowsItsFirstPictureAndPlaysNothing) {
    const auto clip = xdg.home() / "clip.mp4";
    ASSERT_TRUE(testkit::makeCounterClip(clip, 1, 10));
    const auto frames = xdg.home() / "Song frames";
    std::filesystem::create_directories(frames);
    for (const char* name : {"000002.png", "000001.png", "Sound.m4a"}) std::ofstream(frames / name) << "x";
    videos = {exportVideoTilesVideo(clip, 144, 32, VideoFormat::wide),
              exportVideoTilesVideo(frames, 1080, 1080, VideoFormat::square, VideoKind::frames)};
    frame();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].first, clip);
    EXPECT_EQ(asked[1].first, frames / "000001.png") << "a frames folder shows its first PNG";

    h.pointer(tileCentre(1));
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(liveExportPlayers(), 0) << "frames play nothing";

    h.pointer(tileCentre(0));
    frame();
    EXPECT_EQ(liveExportPlayers(), 1);
    EXPECT_TRUE(exportPlayerLook(clip)) << "the hovered movie plays";
    EXPECT_FALSE(exportPlayerLook(clip)->soundPlaying);

    // Leaving it fades the loop out, then frees its player.
    h.pointer({850, 450});
    frame();
    EXPECT_EQ(liveExportPlayers(), 1) << "still fading";
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(liveExportPlayers(), 0);
}

}  // namespace
}  // namespace tessaron
