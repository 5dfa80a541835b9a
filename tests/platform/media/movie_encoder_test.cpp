// The movie writer at background priority: the threads it starts (its own, the codec's, the colour
// conversion's) run at background niceness while its caller keeps its own, and the file is byte for
// byte the one written at normal priority.
#include "platform/media/movie_encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/thread_priority.h"
#include "testkit/temp_xdg.h"
#include "testkit/thread_niceness.h"

namespace tessaron {
namespace {

// Encodes the same six synthetic frames twice, with the background flag off and then on. Both runs
// share one settings builder and one frame generator, so only that flag and the file name differ
// between them. Thread niceness is sampled around the second open, and the finished files are
// compared last.
constexpr int kEncoderTestWidth = 64;
constexpr int kEncoderTestHeight = 48;

MovieEncoder::Settings encoderTestSettings(const std::filesystem::path& file, bool background) {
    MovieEncoder::Settings s;
    s.file = file;
    s.width = kEncoderTestWidth;
    s.height = kEncoderTestHeight;
    s.fps = 30;
    s.bitRate = 2'000'000;
    s.background = background;
    return s;
}

// Six frames of a moving gradient.
void encoderTestFrames(MovieEncoder& encoder) {
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(kEncoderTestWidth) * kEncoderTestHeight * 4);
    for (int frame = 0; frame < 6; ++frame) {
        for (int y = 0; y < kEncoderTestHeight; ++y)
            for (int x = 0; x < kEncoderTestWidth; ++x) {
                std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * kEncoderTestWidth + x) * 4];
                // The cast wraps modulo 256: at x = 63 in frame 5 the sum is 252 + 100 = 352,
                // stored as 96.
                p[0] = static_cast<std::uint8_t>(x * 4 + frame * 20);
                p[1] = static_cast<std::uint8_t>(y * 5);
                p[2] = static_cast<std::uint8_t>((x + y) * 2 + frame * 7);
                p[3] = 255;
            }
        while (!encoder.videoReady()) std::this_thread::yield();
        // Dividing by 30.0 keeps the fraction; integer division would give all six frames time 0.
        encoder.addFrame(bgra.data(), kEncoderTestWidth * 4, frame / 30.0);
    }
}

std::string encoderTestBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(MovieEncoderBackground, ItsThreadsRunLowWhileTheCallerKeepsItsPriorityAndTheFileIsTheSame) {
    const int callerNiceness = threadNiceness();
    // At that niceness the caller and the encoder's threads could not be told apart.
    if (callerNiceness >= kBackgroundNiceness) GTEST_SKIP() << "the test runs at background niceness";
    testkit::TempXdg dir;

    auto normal = MovieEncoder::open(encoderTestSettings(dir.root() / "normal.mp4", false));
    ASSERT_TRUE(normal);
    encoderTestFrames(*normal);
    // A result that tests false means success here.
    ASSERT_FALSE(normal->finish());
    normal.reset();

    const auto before = testkit::threadNicenesses();
    auto low = MovieEncoder::open(encoderTestSettings(dir.root() / "low.mp4", true));
    ASSERT_TRUE(low);
    // Sampled before any frame is added, so threads started later are not checked.
    const auto started = testkit::threadsStartedSince(before, testkit::threadNicenesses());
    // With an empty list the loop below would pass without checking anything.
    EXPECT_FALSE(started.empty());
    for (const auto& [id, niceness] : started) EXPECT_EQ(niceness, kBackgroundNiceness) << "thread " << id;
    EXPECT_EQ(threadNiceness(), callerNiceness);
    encoderTestFrames(*low);
    ASSERT_FALSE(low->finish());
    low.reset();

    const std::string a = encoderTestBytes(dir.root() / "normal.mp4");
    // Two unreadable files would both come back as empty strings and compare equal.
    EXPECT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == encoderTestBytes(dir.root() / "low.mp4"));
}

}  // namespace
}  // namespace tessaron
