// The export's real texture files, in an EGL context: a picture becomes a still, a video a reader with
// its length, and files that are missing or of neither kind open nothing.
#include "export/texture_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "export/stage_exporter.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/texture.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

TEST(TextureFiles, OpenStillsAndVideosInTheContext) {
    gl::ContextError error;
    std::unique_ptr<gl::OffscreenContext> context = gl::OffscreenContext::create(&error);
    ASSERT_TRUE(context) << error.message();
    testkit::TempXdg xdg;
    const std::filesystem::path folder = xdg.root();
    const std::string png = (folder / "red.png").string(), mp4 = (folder / "blue.mp4").string();
    ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i color=red:s=16x8 -frames:v 1 '" + png + "'").c_str()),
              0);
    ASSERT_EQ(
        std::system(("ffmpeg -v error -f lavfi -i color=blue:s=16x16:r=10:d=1 -pix_fmt yuv420p '" + mp4 + "'")
                        .c_str()),
        0);
    std::ofstream(folder / "notes.txt") << "not a picture";

    std::unique_ptr<TextureFiles> files = glTextureFiles();
    const std::unique_ptr<StageExporter::Picture> still = StageExporter::picture(png, *files);
    ASSERT_TRUE(still);
    EXPECT_FALSE(still->isVideo());
    ASSERT_TRUE(still->texture());
    EXPECT_EQ(still->texture()->width(), 16);

    const std::unique_ptr<StageExporter::Picture> video = StageExporter::picture(mp4, *files);
    ASSERT_TRUE(video);
    EXPECT_TRUE(video->isVideo());
    EXPECT_NEAR(video->duration(), 1.0, 0.15);
    video->time = 0.5;
    EXPECT_TRUE(video->texture());

    EXPECT_FALSE(StageExporter::picture(folder / "gone.png", *files));
    EXPECT_FALSE(StageExporter::picture(folder / "notes.txt", *files));
}

}  // namespace
}  // namespace tessaron
