// The fixture of the tests that play video against a frozen host clock: a ten-second clip that shows its
// frame number (testkit/media_files.h), made once per suite in a temporary folder, and the host clock
// held at a time the test moves by hand.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testkit/temp_xdg.h"

namespace tessaron::testkit {

class VideoClockTest : public ::testing::Test {
protected:
    // Makes the folder and "counter.mov" in it.
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // Freezes the host clock at 1000 s. A subclass that overrides these calls them.
    void SetUp() override;
    void TearDown() override;

    // A file in the suite's folder.
    static std::filesystem::path file(const std::string& name);
    static std::filesystem::path counterClip() { return file("counter.mov"); }

    // The host clock, seconds.
    static double now();
    static void setNow(double seconds);
    static void advance(double seconds) { setNow(now() + seconds); }

private:
    static TempXdg* s_folder;
};

}  // namespace tessaron::testkit
