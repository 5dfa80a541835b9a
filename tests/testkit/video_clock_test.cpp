/*
 * Keeps one folder and clip for the whole suite, while each test starts with the clock back at
 * 1000. The installed clock reads a shared variable at every call, so moving the time needs no new
 * installation.
 */
#include "testkit/video_clock_test.h"

#include <atomic>

#include "platform/core/clock.h"
#include "testkit/media_files.h"

namespace tessaron::testkit {
namespace {
// Atomic, so another thread may read the clock while the test moves it.
std::atomic<double> g_now{1000};
}

TempXdg* VideoClockTest::s_folder = nullptr;

void VideoClockTest::SetUpTestSuite() {
    s_folder = new TempXdg;
    ASSERT_TRUE(makeCounterClip(counterClip()));
}

void VideoClockTest::TearDownTestSuite() {
    delete s_folder;
    s_folder = nullptr;
}

void VideoClockTest::SetUp() {
    g_now = 1000;
    setHostClockForTesting([] { return g_now.load(); });
}

void VideoClockTest::TearDown() { setHostClockForTesting({}); }

std::filesystem::path VideoClockTest::file(const std::string& name) { return s_folder->root() / name; }

double VideoClockTest::now() { return g_now.load(); }

void VideoClockTest::setNow(double seconds) { g_now = seconds; }

}  // namespace tessaron::testkit
