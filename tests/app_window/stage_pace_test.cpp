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

// The scene previews as the stage draws them in each frame: the stage first, then the leaving preview
// while it fades out, then the one shown. Resting on key 1, moving to key 2 and away makes one renderer
// for each scene, kept while its preview is drawn, and each preview draws at 30 frames a second.
TEST_F(StagePaceTest, ScenePreviewsKeepARendererEachWhileDrawn) {
    app = std::make_unique<TessaronApp>(store(), services(), TessaronApp::Shell{});
    AppModel& m = app->model();
    m.saveScene(0);
    m.saveScene(1);
    runUntil(true);
    // One frame 1/60 s on: the stage, then the previews given (the leaving first).
    const auto frame = [&](std::vector<int> previews) {
        now += 1.0 / 60;
        drawStage();
        std::vector<unsigned> textures;
        for (int slot : previews) textures.push_back(app->drawScene(slot, 48, 27));
        return textures;
    };
    m.previewScene.set(0);
    for (int i = 0; i < 20; ++i) frame({0});
    m.previewScene.set(1);
    for (int i = 0; i < 20; ++i) frame({0, 1});
    m.previewScene.set(std::nullopt);
    for (int i = 0; i < 20; ++i) frame({1});
    EXPECT_EQ(app->scenePreviewCounts().made, 2);
    EXPECT_EQ(app->scenePreviewCounts().drawn, 40);  // each preview every other frame of 40

    // Once neither is drawn, the next look at a scene makes its renderer anew.
    frame({});
    frame({0});
    EXPECT_EQ(app->scenePreviewCounts().made, 3);
}

}  // namespace
}  // namespace tessaron
