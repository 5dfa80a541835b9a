// Background priority: lowered on the calling thread alone, never raised again, inherited by the threads
// the lowered thread starts.
#include "platform/core/thread_priority.h"

#include <gtest/gtest.h>

#include <thread>

namespace tessaron {
namespace {

TEST(ThreadPriority, LowersTheCallerAloneNeverRaisesAndIsInherited) {
    const int before = threadNiceness();
    if (before > 10) GTEST_SKIP() << "the test runs at niceness " << before;
    int lowered = -1, kept = -1, child = -1;
    bool refused = false;
    std::thread([&] {
        refused = !lowerThreadPriority(before + 5);
        lowered = threadNiceness();
        lowerThreadPriority(before + 2);  // higher than it is now: left as it is
        kept = threadNiceness();
        std::thread([&] { child = threadNiceness(); }).join();
    }).join();
    ASSERT_FALSE(refused);
    EXPECT_EQ(lowered, before + 5);
    EXPECT_EQ(kept, before + 5);
    EXPECT_EQ(child, before + 5);
    EXPECT_EQ(threadNiceness(), before);  // the thread that started the lowered one keeps its own
}

}  // namespace
}  // namespace tessaron
