// The thumbnail cache: pictures and a video's first frame made to fit the asked size at the window's
// scale, kept by the path as asked, the first size winning, failures not kept.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/core/main_queue.h"
#include "platform/media/png_file.h"
#include "sources/thumbnails.h"
#include "testkit/media_files.h"
#include "testkit/temp_xdg.h"
#include "testkit/waits.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

// Checks an asynchronous thumbnail cache by writing pictures or a clip into a temporary home,
// asking for them and running the main queue until the callback answers. A size is asked in window
// units and multiplied by the scale to get the pixel box that the image is fitted into. Answers
// are shared pointers, so comparing two of them tells a kept image from one made again.
class ThumbnailsTest : public ::testing::Test {
protected:
    // The main queue is shared by the whole process, so work left from an earlier test is run off
    // before this one starts.
    ThumbnailsTest() { MainQueue::shared().drain(); }

    fs::path picture(const fs::path& relative, int width, int height) {
        const fs::path file = xdg.home() / relative;
        fs::create_directories(file.parent_path());
        std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width * height * 4), 90);
        EXPECT_TRUE(writePng(file, bgra.data(), width, height, width * 4));
        return file;
    }
    // Asks and waits for the answer.
    Thumbnails::Image ask(const fs::path& file, double width, double height) {
        // The outer optional tells "not answered yet" from an answer that is null, which is how a
        // failure arrives.
        std::optional<Thumbnails::Image> answer;
        thumbnails.thumbnail(file, width, height,
                             [&](Thumbnails::Image image) { answer = std::move(image); });
        EXPECT_TRUE(testkit::drainUntil([&] { return answer.has_value(); }, 30)) << file;
        return answer.value_or(nullptr);
    }

    // Declared before the cache and so destroyed after it: the folder outlives the object that
    // reads from it.
    testkit::TempXdg xdg;
    Thumbnails thumbnails;
};

TEST_F(ThumbnailsTest, TheFirstSizeAskedForAFileWins) {
    const fs::path file = picture("wide.png", 400, 200);
    EXPECT_EQ(thumbnails.scale(), 2.0);
    const Thumbnails::Image small = ask(file, 88, 56);
    ASSERT_TRUE(small);
    // 176 × 112 pixels at scale 2; the picture's 2:1 shape fits it at 176 × 88.
    EXPECT_EQ(small->width, 176);
    EXPECT_EQ(small->height, 88);
    EXPECT_EQ(small->rgba.size(), 176u * 88u * 4u);
    // The larger request gets the very same small image, since the path alone decides what is
    // found.
    EXPECT_EQ(ask(file, 480, 480), small);
}

TEST_F(ThumbnailsTest, TheWindowsScaleSetsThePixelsAndPicturesAreNeverEnlarged) {
    EXPECT_EQ(Thumbnails::shared().scale(), 2.0);  // no window in the tests
    thumbnails.setScale(1.5);
    // Zero, negative and NaN scales are ignored and leave 1.5 in force.
    for (double ignored : {0.0, -1.0, std::nan("")}) thumbnails.setScale(ignored);
    EXPECT_EQ(thumbnails.scale(), 1.5);
    // 40 × 40 at scale 1.5 is a box of 60 × 60 pixels. The 1:3 picture fills its height, which
    // gives 20 × 60.
    const Thumbnails::Image tall = ask(picture("tall.png", 100, 300), 40, 40);
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->width, 20);
    EXPECT_EQ(tall->height, 60);
    // The box is 132 × 84 pixels here, yet the picture keeps its own 10 × 6.
    const Thumbnails::Image tiny = ask(picture("tiny.png", 10, 6), 88, 56);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->width, 10);
    EXPECT_EQ(tiny->height, 6);
}

TEST_F(ThumbnailsTest, AFailureIsNotKeptAndEachSpellingOfAPathIsMadeAgain) {
    const fs::path file = xdg.home() / "later.png";
    // The file does not exist yet. Were this failure kept, the next request for the path would
    // fail too.
    EXPECT_FALSE(ask(file, 88, 56));
    picture("later.png", 16, 16);
    const Thumbnails::Image made = ask(file, 88, 56);
    ASSERT_TRUE(made);

    const fs::path roundabout = xdg.home() / "folder" / ".." / "later.png";
    // The folder must exist, or the system could not resolve the ".." that passes through it.
    fs::create_directories(xdg.home() / "folder");
    const Thumbnails::Image again = ask(roundabout, 88, 56);
    ASSERT_TRUE(again);
    EXPECT_NE(again, made);
    // Both are kept: neither is read from the file again.
    fs::remove(file);
    EXPECT_EQ(ask(file, 88, 56), made);
    EXPECT_EQ(ask(roundabout, 88, 56), again);
}

TEST_F(ThumbnailsTest, AVideoGivesItsFirstFrame) {
    const fs::path clip = xdg.home() / "clip.mp4";
    ASSERT_TRUE(testkit::makeCounterClip(clip, 1));
    const Thumbnails::Image image = ask(clip, 72, 72);
    ASSERT_TRUE(image);
    // 72 units at scale 2 allow 144 pixels, and the wide clip is limited by its width.
    EXPECT_EQ(image->width, 144);
    EXPECT_EQ(image->height, 32);
    EXPECT_EQ(testkit::counterFrame([&](int x, int y) { return image->pixel(x, y); }), 0);
}

TEST_F(ThumbnailsTest, AnAnswerDueAfterTheCacheWentIsDropped) {
    const fs::path file = picture("gone.png", 16, 16);
    bool answered = false;
    {
        // The cache is gone at the end of this block, before the queue runs, so an answer still
        // waiting there must not reach the callback.
        Thumbnails shortLived;
        shortLived.thumbnail(file, 10, 10, [&](Thumbnails::Image) { answered = true; });
    }
    MainQueue::shared().drain();
    EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace tessaron
