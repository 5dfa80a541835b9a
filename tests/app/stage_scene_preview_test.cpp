// The stage adapter in scene mode: the renderer of a scene's preview draws the look saved in that slot
// of the shelf in use, not the live one, and nothing for an empty slot.
#include <gtest/gtest.h>

#include <memory>

#include "app/app_model_fixture.h"
#include "app/stage_model.h"
#include "stage/frame_look.h"
#include "stage/media_source.h"

namespace tessaron {
namespace {

using StageScenePreviewTest = AppModelTest;

std::vector<EffectKind> kinds(const std::vector<EffectLayer>& layers) {
    std::vector<EffectKind> out;
    for (const EffectLayer& l : layers) out.push_back(l.kind);
    return out;
}

TEST_F(StageScenePreviewTest, ASavedSlotDrawsItsOwnLookNotTheLiveOne) {
    AppModel& m = start();
    EffectLayer card;
    card.id = Uuid::random();
    card.kind = EffectKind::halftone;
    m.stack.modify([&](Stack& s) { s.layers = {card}; });
    m.saveScene(2);
    card.id = Uuid::random();
    card.kind = EffectKind::dither;
    m.stack.modify([&](Stack& s) { s.layers = {card}; });

    std::unique_ptr<StageRenderer::Model> adapter = makeStageModel(m);
    std::shared_ptr<MediaSource> media;
    const auto live = buildLook(StageRenderer::Mode::stage(), *adapter, false, media);
    const auto scene = buildLook(StageRenderer::Mode::scene(2), *adapter, false, media);
    ASSERT_TRUE(live && scene);
    EXPECT_EQ(kinds(live->stack.layers), std::vector<EffectKind>{EffectKind::dither});
    EXPECT_EQ(kinds(scene->stack.layers), std::vector<EffectKind>{EffectKind::halftone});
    EXPECT_FALSE(buildLook(StageRenderer::Mode::scene(5), *adapter, false, media));
    EXPECT_FALSE(buildLook(StageRenderer::Mode::scene(9), *adapter, false, media));
}

}  // namespace
}  // namespace tessaron
