/*
 * Drives the system performer and a recording fake through the same call, then compares the fake's
 * list with the calls made.
 */
#include "platform/core/haptics.h"

#include <gtest/gtest.h>

#include "testkit/recording_haptics.h"

namespace tessaron {
namespace {

TEST(Haptics, SystemPerformerTakesEveryPatternAndTheFakeKeepsThemInOrder) {
    // There is no result to assert: both calls need only return.
    Haptics::system().perform(Haptics::Pattern::generic);
    Haptics::system().perform(Haptics::Pattern::alignment);

    testkit::RecordingHaptics fake;
    Haptics& haptics = fake;
    haptics.perform(Haptics::Pattern::alignment);
    haptics.perform(Haptics::Pattern::generic);
    EXPECT_EQ(fake.performed, (std::vector{Haptics::Pattern::alignment, Haptics::Pattern::generic}));
}

}  // namespace
}  // namespace tessaron
