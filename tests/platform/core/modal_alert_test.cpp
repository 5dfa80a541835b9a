// The app's alert queue: alerts wait their turn, and an answer reaches its asker only at the next drain
// of the main queue, never inside the call that answered.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/core/main_queue.h"
#include "platform/core/modal_alert.h"

namespace tessaron {
namespace {

TEST(ModalAlertQueueTest, AlertsWaitTheirTurnAndAnswersArriveAtTheNextDrain) {
    MainQueue::shared().drain();
    ModalAlertQueue queue;
    EXPECT_EQ(queue.current(), nullptr);
    queue.answer({0, "ignored"});  // nothing shows: nothing happens

    std::vector<ModalAlert::Answer> answers;
    queue.show({"First", "", ModalAlert::TextField{"Name", "Song look"}, {"Save", "Cancel"}},
               [&](ModalAlert::Answer a) { answers.push_back(a); });
    queue.show({"Second", "", std::nullopt, {"OK"}}, [&](ModalAlert::Answer a) { answers.push_back(a); });
    ASSERT_NE(queue.current(), nullptr);
    EXPECT_EQ(queue.current()->message, "First");
    EXPECT_EQ(queue.waiting(), 2u);
    const std::size_t firstShown = queue.shownCount();

    queue.answer({0, "Mine"});
    EXPECT_TRUE(answers.empty()) << "answered later, not inside answer()";
    EXPECT_EQ(queue.current()->message, "Second");
    EXPECT_NE(queue.shownCount(), firstShown) << "a new alert on show is told apart";
    MainQueue::shared().drain();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].first());
    EXPECT_EQ(answers[0].text, "Mine");

    queue.answer({std::nullopt, ""});
    MainQueue::shared().drain();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[1].first());
    EXPECT_EQ(queue.current(), nullptr);
}

}  // namespace
}  // namespace tessaron
