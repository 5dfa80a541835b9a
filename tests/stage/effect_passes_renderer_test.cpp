// The effect passes as the stage renderer runs them: the cards of the stack drawn on each frame, the
// Live intensity a renderer is given, and per-card state kept to the cards still drawn.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gl/offscreen_context.h"
#include "stage/effect_passes.h"
#include "stage/stage_composition.h"
#include "stage/stage_renderer.h"

namespace tessaron {
namespace {

class CardsModel : public StageRenderer::Model {
public:
    Stack stack;
    EffectPasses::LiveIntensity live;
    Stack stageStack() override { return stack; }
    SourceKind sourceKind() override { return stack.source.kind; }
    EffectPasses::LiveIntensity liveIntensity() const override { return live; }
};

class EffectPassesRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        context = gl::OffscreenContext::create(&error);
        ASSERT_TRUE(context) << error.message();
        renderer = std::make_unique<StageRenderer>(model, StageRenderer::Mode::offline());
        ASSERT_TRUE(renderer->ensureTargets(16, 16));
    }
    void TearDown() override { renderer.reset(); }

    // Renders one frame of the model's stack; answers the names of the effect passes drawn.
    std::vector<std::string> frame() {
        const_cast<EffectPasses&>(renderer->effects()).clearPasses();
        const auto look = renderer->look();
        EXPECT_TRUE(look.has_value());
        if (!look) return {};
        renderer->renderStack(LiveEngine::Frame::empty(), 16, 16, *look, std::nullopt, std::nullopt,
                              1.0 / 60);
        std::vector<std::string> names;
        for (const auto& pass : renderer->effects().passes()) names.push_back(pass.name);
        return names;
    }

    CardsModel model;
    std::unique_ptr<gl::OffscreenContext> context;
    std::unique_ptr<StageRenderer> renderer;
};

TEST_F(EffectPassesRendererTest, BaseAndFinishCardsAreDrawnEveryFrame) {
    EffectLayer base(EffectKind::grain), finish(EffectKind::halftone);
    base.mixReacts = finish.mixReacts = false;
    model.stack.layers = {base};
    model.stack.finish = {finish};
    EXPECT_EQ(frame(),
              (std::vector<std::string>{"fx_grain", "fx_halftone", "fx_halftone", "fx_halftone+dots"}));
    EXPECT_EQ(renderer->effects().phases().size(), 2u);
}

TEST_F(EffectPassesRendererTest, OfflineRendererKeepsTheLiveIntensityItWasGiven) {
    EffectLayer card(EffectKind::grain);
    card.mixReacts = false;
    model.stack.layers = {card};
    model.live = {true, 1.0};  // what the model says now does not reach an offline renderer
    renderer->setLiveIntensity({true, 0.0});
    EXPECT_TRUE(frame().empty());
    renderer->setLiveIntensity({false, 0.0});
    EXPECT_EQ(frame(), std::vector<std::string>{"fx_grain"});
}

TEST_F(EffectPassesRendererTest, RemovedCardFadesOutThenItsStateIsDropped) {
    EffectLayer card(EffectKind::grain);
    card.mixReacts = false;
    model.stack.layers = {card};
    frame();
    model.stack.layers.clear();
    EXPECT_EQ(frame(), (std::vector<std::string>{"fx_grain", "fx_layer"})) << "the ghost is laid on, fading";
    // Once its presence is below 0.002 the ghost goes; the frame after that drops its state.
    auto& passes = const_cast<EffectPasses&>(renderer->effects());
    int frames = 0;
    while (passes.presence().presence(card.id) && frames < 200) {
        frame();
        ++frames;
    }
    EXPECT_NEAR(frames, 37, 2);
    EXPECT_TRUE(frame().empty());
    EXPECT_TRUE(renderer->effects().phases().empty());
}

// A grown card's ring, motion and clock go with the card; the space source's own clock stays.
TEST_F(EffectPassesRendererTest, RemovedGrownCardTakesItsStateAlong) {
    EffectLayer card(EffectKind::poppies);
    card.mixReacts = false;
    card.speedReacts = true;
    model.stack.source.kind = SourceKind::space;
    model.stack.source.speedReacts = true;
    model.stack.source.rhythm = Rhythm::free;
    model.stack.layers = {card};
    EXPECT_EQ(frame(), (std::vector<std::string>{"blit", "grown_bloom"}));
    auto& passes = const_cast<EffectPasses&>(renderer->effects());
    auto& sources = const_cast<StageComposition&>(renderer->composition()).sourcePass();
    EXPECT_EQ(passes.grown().rings().size(), 1u);
    EXPECT_EQ(passes.grown().bloomMotions().size(), 1u);
    EXPECT_EQ(passes.grown().objectClocks().size(), 1u);
    EXPECT_EQ(sources.objectClocks().size(), 1u);

    model.stack.layers.clear();
    for (int frames = 0; frames < 200 && passes.presence().presence(card.id); ++frames) frame();
    frame();
    EXPECT_TRUE(passes.grown().rings().empty());
    EXPECT_TRUE(passes.grown().bloomMotions().empty());
    EXPECT_TRUE(passes.grown().objectClocks().empty());
    EXPECT_EQ(sources.objectClocks().size(), 1u);
}

}  // namespace
}  // namespace tessaron
