// The own controller's look on the model: the finish it is drawn in while none is chosen, a chosen
// finish, a stored id the catalogue lacks, and the setters' writes.
#include <gtest/gtest.h>

#include "app/app_model_fixture.h"
#include "kit/theme.h"

namespace tessaron {
namespace {

TEST_F(AppModelTest, OwnControllerFollowsThePaletteUntilAFinishIsChosen) {
    AppModel& m = start();
    ASSERT_TRUE(m.followsSystem.get());
    m.systemIsLight.set(true);
    EXPECT_EQ(m.ownControllerFinish().id, "paper");
    m.systemIsLight.set(false);
    EXPECT_EQ(m.ownControllerFinish().id, "graphite");

    struct Case {
        const char* palette;
        const char* finish;
    };
    for (const Case& c : {Case{"dusk", "dusk"}, Case{"slate", "graphite"}, Case{"night", "graphite"},
                          Case{"paper", "paper"}}) {
        m.choosePalette(c.palette);
        EXPECT_EQ(m.ownControllerFinish().id, c.finish) << c.palette;
    }

    m.setControllerFinish("device.oxblood");
    EXPECT_EQ(store().find(settings::controllerFinish), "device.oxblood");
    for (const char* palette : {"paper", "night"}) {
        m.choosePalette(palette);
        EXPECT_EQ(m.ownControllerFinish(), *Theme::finish("device.oxblood")) << palette;
    }

    m.setControllerFinish(std::nullopt);
    EXPECT_FALSE(store().contains(settings::controllerFinish));
    EXPECT_EQ(m.controllerFinish.get(), std::nullopt);
    EXPECT_EQ(m.ownControllerFinish().id, "graphite");  // night is dark
}

TEST_F(AppModelTest, AnUnknownStoredFinishCountsAsNoneAndStaysStored) {
    store().set(settings::controllerFinish, "device.gone");
    store().set(settings::themeFollowsSystem, false);
    store().set(settings::theme, "dusk");
    AppModel& m = start();
    EXPECT_EQ(m.controllerFinish.get(), "device.gone");
    EXPECT_EQ(m.ownControllerFinish().id, "dusk");
    EXPECT_EQ(store().find(settings::controllerFinish), "device.gone");
}

TEST_F(AppModelTest, ControllerFaceIsStoredByNameAndTheSameFaceWritesNothing) {
    AppModel& m = start();
    int told = 0;
    m.controllerFace.observe([&] { ++told; });
    m.setControllerFace(MiniFace::tape);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(store().find(settings::controllerFace), "tape");

    // Stored behind the model's back: setting the face it already has must not write it again.
    store().set(settings::controllerFace, "clock");
    m.setControllerFace(MiniFace::tape);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(store().find(settings::controllerFace), "clock");

    m.setControllerFace(std::nullopt);
    EXPECT_EQ(told, 2);
    EXPECT_FALSE(store().contains(settings::controllerFace));

    m.setControllerFinish("device.sage");
    restart();
    AppModel& again = start();
    EXPECT_EQ(again.controllerFinish.get(), "device.sage");
    EXPECT_EQ(again.controllerFace.get(), std::nullopt);
}

}  // namespace
}  // namespace tessaron
