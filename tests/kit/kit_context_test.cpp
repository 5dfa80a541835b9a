// The kit's environment: theme scopes, the frame clock, and view state that lives while a view is drawn.
#include "kit/kit_context.h"

#include <gtest/gtest.h>

#include "kit_harness.h"
#include "platform/core/haptics.h"
#include "platform/core/main_queue.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

TEST(KitContext, ThemeScopesAndDefaults) {
    KitHarness h;
    std::vector<std::string> seen;
    std::vector<bool> light;
    h.frame(
        [&] {
            KitContext& kit = KitContext::current();
            seen.push_back(kit.theme().id);
            light.push_back(kit.theme().isLight);
            {
                // Both scopes last until the closing brace and nest, the inner one winning while
                // it lives. The id read after the block must be paper again, so leaving them
                // restores the frame's own theme.
                OnDarkScope dark;
                light.push_back(kit.theme().isLight);
                ThemeScope night(Theme::night());
                seen.push_back(kit.theme().id);
            }
            seen.push_back(kit.theme().id);
        },
        KitHarness::kFrame, Theme::paper());
    EXPECT_EQ(seen, (std::vector<std::string>{"paper", "night", "paper"}));
    EXPECT_EQ(light, (std::vector<bool>{true, false}));

    h.reduceMotion = true;
    // No theme is passed here, so the frame falls back to the harness's default, which is dusk.
    h.frame([] {});
    EXPECT_EQ(h.kit().theme().id, "dusk");
    EXPECT_TRUE(h.kit().reduceMotion());
    EXPECT_NEAR(h.kit().deltaTime(), KitHarness::kFrame, 1e-12);
    EXPECT_EQ(h.kit().now(), h.now());
    h.kit().haptics().perform(Haptics::Pattern::alignment);
    EXPECT_EQ(h.haptics.performed, std::vector{Haptics::Pattern::alignment});
}

TEST(KitContext, StateLivesWhileItsViewIsDrawn) {
    KitHarness h;
    std::vector<bool> appearances;
    // Asking for the state is what keeps it alive for the frame. The count is held by reference,
    // so each drawn frame adds one to the stored value.
    auto view = [&] {
        bool appeared = false;
        int& count = h.kit().state<int>(7, &appeared);
        appearances.push_back(appeared);
        ++count;
    };
    h.frame(view);
    h.frame(view);
    h.frame(view);
    EXPECT_EQ(h.kit().state<int>(7), 3);  // asking outside a frame draws it into the last one
    EXPECT_EQ(appearances, (std::vector<bool>{true, false, false}));
    h.frame([] {});
    EXPECT_FALSE(h.kit().onScreen(7));
    h.frame(view);
    EXPECT_TRUE(appearances.back());
    // The empty frame dropped the old count of 3, so the view starts again from 0 and this one
    // draw makes it 1, not 4.
    EXPECT_EQ(h.kit().state<int>(7), 1);
    EXPECT_EQ(h.kit().state<double>(7), 0.0);  // another type under the same id starts afresh
}

TEST(KitContext, TasksRunWhileTheViewStaysAndAreCancelledWhenItGoes) {
    KitHarness h;
    int ran = 0;
    bool post = true;
    auto view = [&] {
        h.kit().state<int>(1);
        // The exchange clears the flag as it reads it, so a task is posted on one frame only,
        // however often the view is drawn.
        if (std::exchange(post, false)) h.kit().after(1, 0.1, [&] { ++ran; });
    };
    h.frame(view);
    for (int i = 0; i < 10; ++i) h.frame(view);
    EXPECT_EQ(ran, 1);

    post = true;
    h.frame(view);
    // The queue is shared, so the check compares its length before and after instead of expecting
    // a fixed number.
    const std::size_t waiting = MainQueue::shared().pending();
    h.frame([] {});  // gone: its task is cancelled
    EXPECT_EQ(MainQueue::shared().pending(), waiting - 1);
    // These thirteen frames outlast the ten that were enough for the first task, so a cancelled
    // task that still ran would raise the count to 2. The same id coming back must not revive it.
    for (int i = 0; i < 3; ++i) h.frame(view);  // back, as a new view
    for (int i = 0; i < 10; ++i) h.frame(view);
    EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace tessaron
