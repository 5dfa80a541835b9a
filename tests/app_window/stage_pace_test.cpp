// The stage's pace as the real window feeds it under Xvfb: out of sight (hidden) the stage asks for 10
// frames a second, and 60 again once the window shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "app/app_model_fixture.h"
#include "app/tessaron_app.h"
#include "platform/window/window_host.h"

#include <SDL.h>

namespace tessaron {
namespace {

class StagePaceTest : public AppModelTest {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "DISPLAY is not set: start Xvfb (scripts/test_services.sh)";
        WindowError error;
        host = WindowHost::open(&error);
        ASSERT_TRUE(host) << error.message();
        host->onFrame([] {});
    }
    void TearDown() override {
        app.reset();
        host.reset();
    }
    void runUntil(bool visible) {
        for (int i = 0; i < 1000 && host->sight().visible != visible; ++i) host->runFrame();
    }
    // One stage frame with what the window says of itself; answers the pace the stage last asked for.
    int drawStage() {
        host->makeCurrent();
        const WindowHost::Sight sight = host->sight();
        app->drawStage(64, 36, {.hasWindow = sight.onDisplay, .visible = sight.visible},
                       [this](int fps) { pace = fps; });
        return pace;
    }

    std::unique_ptr<WindowHost> host;
    std::unique_ptr<TessaronApp> app;
    int pace = 60;
};

TEST_F(StagePaceTest, HiddenTheStageRestsAtTenAndShownItRunsAtSixty) {
    app = std::make_unique<TessaronApp>(store(), services(), TessaronApp::Shell{});
    runUntil(true);
    ASSERT_TRUE(host->sight().visible);
    EXPECT_TRUE(host->sight().onDisplay);
    EXPECT_EQ(drawStage(), 60);

    SDL_HideWindow(host->window());
    runUntil(false);
    ASSERT_FALSE(host->sight().visible);
    EXPECT_EQ(drawStage(), 10);
    EXPECT_EQ(drawStage(), 10);

    SDL_ShowWindow(host->window());
    runUntil(true);
    ASSERT_TRUE(host->sight().visible);
    EXPECT_EQ(drawStage(), 60);
}

}  // namespace
}  // namespace tessaron
