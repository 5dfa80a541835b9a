#include <pthread.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/main_queue.h"
#include "platform/core/serial_queue.h"

namespace tessaron {

class MainQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        setHostClockForTesting([this] { return m_now; });
    }
    void TearDown() override { setHostClockForTesting({}); }
    double m_now = 100;
};

TEST_F(MainQueueTest, RunsDueTasksInOrderAndHonoursDelaysAndCancel) {
    MainQueue q;
    std::vector<std::string> ran;
    q.postAfter(0.4, [&] { ran.push_back("save"); });
    q.post([&] { ran.push_back("a"); });
    auto dropped = q.postAfter(0.1, [&] { ran.push_back("cancelled"); });
    q.post([&] { ran.push_back("b"); });
    EXPECT_TRUE(q.cancel(dropped));
    EXPECT_FALSE(q.cancel(dropped));

    EXPECT_EQ(q.drain(), 2);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    EXPECT_DOUBLE_EQ(q.nextDue(), 100.4);

    m_now = 100.39;
    EXPECT_EQ(q.drain(), 0);
    m_now = 100.4;
    EXPECT_EQ(q.drain(), 1);
    EXPECT_EQ(ran.back(), "save");
    EXPECT_LT(q.nextDue(), 0);
}

TEST_F(MainQueueTest, TaskPostedWhileDrainingWaitsAndTaskMayCancelAnother) {
    MainQueue q;
    std::vector<int> ran;
    MainQueue::Token second = 0;
    q.post([&] {
        ran.push_back(1);
        q.post([&] { ran.push_back(3); });
        q.cancel(second);
    });
    second = q.post([&] { ran.push_back(2); });
    q.drain();
    EXPECT_EQ(ran, (std::vector<int>{1}));
    q.drain();
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST(SerialQueue, RunsInOrderOnItsOwnNamedThread) {
    std::vector<int> seen;
    std::string name;
    bool onQueue = false;
    {
        SerialQueue q("tessaron.export.write.12");
        for (int i = 0; i < 100; ++i) q.async([&seen, i] { seen.push_back(i); });
        q.sync([&] {
            char buf[32] = {};
            pthread_getname_np(pthread_self(), buf, sizeof buf);
            name = buf;
            onQueue = q.isCurrent();
        });
        EXPECT_FALSE(q.isCurrent());
        q.async([&seen] { seen.push_back(100); });
    }  // the destructor runs what is queued
    ASSERT_EQ(seen.size(), 101u);
    for (int i = 0; i <= 100; ++i) EXPECT_EQ(seen[i], i);
    EXPECT_EQ(name, "tessaron.export");  // cut to 15 bytes
    EXPECT_TRUE(onQueue);
}

// stop(), as the end of a run uses it: the task under way is waited for, the tasks not yet begun are
// dropped (the one here, let go of, lets the running one finish), `last` runs on the queue's thread, and
// nothing is taken afterwards: an async is dropped, a sync returns without running, a second stop waits
// for nothing.
TEST(SerialQueue, StopFinishesTheRunningTaskAndDropsTheRest) {
    SerialQueue q("tessaron.stops");
    std::promise<void> entered, released;
    std::shared_future<void> release = released.get_future().share();
    std::vector<std::string> ran;  // written on the queue's thread, read after the join
    std::thread::id queueThread, lastThread;
    q.async([&] {
        queueThread = std::this_thread::get_id();
        entered.set_value();
        release.wait();
        ran.push_back("running");
    });
    std::shared_ptr<void> onDrop(nullptr, [&](void*) { released.set_value(); });
    q.async([&ran, onDrop] { ran.push_back("waiting"); });
    entered.get_future().wait();
    std::thread stopper([&] {
        q.stop([&] {
            lastThread = std::this_thread::get_id();
            ran.push_back("last");
        });
    });
    onDrop.reset();  // the queued task holds the last reference now
    stopper.join();
    EXPECT_EQ(ran, (std::vector<std::string>{"running", "last"}));
    EXPECT_EQ(lastThread, queueThread);
    bool afterwards = false;
    q.async([&] { afterwards = true; });
    q.sync([&] { afterwards = true; });
    q.stop([&] { afterwards = true; });
    EXPECT_FALSE(afterwards);
}

}  // namespace tessaron
