// The composition of a stack on a small offscreen stage: the passes of a ground-only look, the fade,
// picture layers with their presence and ping-pong through the stack targets, the isolated layer and
// its veil, the finishing cards, a base source that cannot be drawn, card previews, and per-layer state
// kept by the set of layer ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/effect_kind.h"
#include "stack_composition_test_fixture.h"
#include "stage/stage_composition.h"

namespace tessaron {
namespace {

using testing::GlStage;
using testing::near;
using testing::Rgba;
using Mode = StageRenderer::Mode;
using Into = StageComposition::PassRecord::Into;
using Passes = std::vector<StageComposition::PassRecord>;

// A model whose answers are plain public fields, so a test sets what the composition will be told
// and afterwards reads what it changed.
class StackCompositionFakeModel : public LookModel {
public:
    LayerRef shown = LayerRef::all();
    bool isolating = false;
    bool previews = false;
    Stack modelStack;
    std::set<Uuid> expanded;
    std::set<Uuid> stored;
    // Counts the calls to keepCardPreviews, so a test can check when the tidying happens as well
    // as its result.
    int keeps = 0;

    LayerRef shownLayer() override { return shown; }
    bool isolatedLayer() override { return isolating; }
    bool showsCardPreviews() override { return previews; }
    Stack stack() override { return modelStack; }
    std::set<Uuid> expandedLayers() override { return expanded; }
    std::set<Uuid> cardPreviewIds() override { return stored; }
    // Drops the stored ids that are not in the given set and adds none, so an id that was never
    // stored stays absent even if it is asked for.
    void keepCardPreviews(const std::set<Uuid>& ids) override {
        ++keeps;
        std::erase_if(stored, [&](const Uuid& id) { return !ids.count(id); });
    }
};

// The texture argument is ignored and only shows the reader which picture is meant. The picture
// itself reaches the composition through the fixture's textures map, under the layer's id, so a
// test must add an entry there too.
MediaLayer layerShowing(const gl::Texture* /*texture*/, BlendMode blend = BlendMode::normal) {
    SourceSettings source;
    source.kind = SourceKind::picture;
    MediaLayer layer(source);
    layer.blend = blend;
    return layer;
}

// Holds what a renderer would keep between frames: the fade, the started flag and the last output.
// A test calls frame() one or more times, then checks the recorded passes, the pixels and this
// state. Each test gets a new fixture, so nothing carries over from one test to the next.
class Composition : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stage.ok()) << stage.failure;
        theme.stage = RGB::bytes(10, 20, 30);
        look.kind = SourceKind::ground;
    }

    // Renders one 8 × 8 frame and returns the index of the target that holds the picture, or
    // nothing if the base could not be drawn. Glide comes before dissolve here, but renderStack
    // takes dissolve first; both are optional doubles, so swapping them would still compile.
    std::optional<int> frame(Mode mode, double dt = 1.0 / 60, std::optional<double> glide = std::nullopt,
                             std::optional<double> dissolve = std::nullopt) {
        // The canvas is rebuilt for each frame, but the composition writes started, lastOutput and
        // the fade values back into the fixture's fields, which is how one call continues from the
        // one before.
        StageComposition::Canvas canvas{mode,
                                        theme,
                                        stage.targets,
                                        stage.snapshot.get(),
                                        started,
                                        lastOutput,
                                        {fade, fadeLength, holding, needsClear},
                                        renderLayers,
                                        [this](const std::set<Uuid>& drawn) { prunedTo = drawn; }};
        // Entries are added or replaced and not removed, so a texture given for one frame stays in
        // the look for later ones.
        for (const auto& [id, texture] : textures) look.layerTextures[id] = texture;
        return composition.renderStack(canvas, model, LiveEngine::Frame::empty(), 8, 8, look, dissolve, glide,
                                       dt);
    }
    Rgba output(int index) {
        return testing::centreOf(stage.targets[static_cast<std::size_t>(index)]->framebuffer());
    }
    Rgba stageColour() const { return {10, 20, 30, 255}; }

    GlStage stage;
    // Must be declared after stage, because members are initialised in order and this one takes
    // its lookup and encoder from it.
    StageComposition composition{true, stage.lookup(), stage.encoder.get()};
    StackCompositionFakeModel model;
    Theme theme = Theme::dusk();
    StageRenderer::Look look;
    std::map<Uuid, const gl::Texture*> textures;
    bool started = false;
    std::optional<int> lastOutput;
    double fade = 0;
    double fadeLength = 0.45;
    bool holding = false;
    bool needsClear = false;
    // Stays empty unless a test installs its own function to stand for the drawing of effect
    // cards.
    StageComposition::RenderLayers renderLayers;
    // The set of card ids handed to the canvas's last callback.
    std::set<Uuid> prunedTo;
};

TEST_F(Composition, AGroundOnlyLookIsOnePassOfTheStageColour) {
    EXPECT_EQ(frame(Mode::mirror()), 0);
    EXPECT_EQ(composition.passes(), (Passes{{"clear", Into::target, 0}}));
    EXPECT_EQ(output(0), stageColour());
    EXPECT_TRUE(started);
    EXPECT_EQ(lastOutput, 0);
}

TEST_F(Composition, TheStageFadesInAndTheFadeCountsDown) {
    // The first stage frame fades in from the stage colour over 0.9 s: one more pass, into target 1.
    EXPECT_EQ(frame(Mode::stage(), 0.3), 1);
    EXPECT_EQ(composition.passes(), (Passes{{"clear", Into::target, 0}, {"fx_blend", Into::target, 1}}));
    EXPECT_EQ(output(1), stageColour());
    // One frame of 0.3 s takes a third off a fade of 0.9 s, leaving about 0.667.
    EXPECT_NEAR(fade, 1 - 0.3 / 0.9, 1e-12);
    // The second is longer than the 0.6 s left, so the fade stops at 0 instead of going negative.
    // This frame still blends into target 1, because the fade was running when it began; the next
    // one is back to a single pass.
    EXPECT_EQ(frame(Mode::stage(), 1.0), 1);
    EXPECT_EQ(fade, 0);
    EXPECT_EQ(frame(Mode::stage(), 0.3), 0);
    EXPECT_EQ(composition.passes().size(), 1u);

    // A dissolve asked for: a fade of its length from the last picture.
    EXPECT_EQ(frame(Mode::stage(), 0.5, std::nullopt, 2.0), 1);
    // The requested 2 s replace the earlier length. The fade restarts at 1 and the same frame
    // already takes off 0.5 / 2, which leaves 0.75.
    EXPECT_EQ(fadeLength, 2.0);
    EXPECT_NEAR(fade, 0.75, 1e-12);
}

TEST_F(Composition, MirrorsAndThumbnailsNeverFade) {
    for (Mode mode : {Mode::mirror(), Mode::scene(0)}) {
        started = false;
        for (int i = 0; i < 3; ++i) {
            // Both causes for a fade are offered: the stack's source kind changes from frame to
            // frame, and a dissolve of 2 s is asked for each time.
            look.stack.source.kind = i % 2 ? SourceKind::space : SourceKind::aura;
            frame(mode, 0.1, std::nullopt, 2.0);
            EXPECT_EQ(fade, 0);
        }
    }
}

TEST_F(Composition, TwoPictureLayersPingPongBetweenTheStackTargets) {
    const gl::Texture red = testing::flatTexture(4, 4, {1, 0, 0, 1});
    const gl::Texture green = testing::flatTexture(4, 4, {0, 1, 0, 1});
    // Screen keeps the red below: red gives 1 − (1 − 1)(1 − 0) = 1 and green 1 − (1 − 0)(1 − 1) =
    // 1, so the result is yellow. Normal blending would leave pure green.
    look.stack.upper = {layerShowing(&red, BlendMode::normal), layerShowing(&green, BlendMode::screen)};
    textures = {{look.stack.upper[0].id, &red}, {look.stack.upper[1].id, &green}};

    EXPECT_EQ(frame(Mode::mirror()), 0);
    // Target 0 first holds the ground, which is copied to stack target 0 so that target 0 is free
    // for drawing each picture. Each fx_layer writes the stack target that does not hold the
    // current result, so two layers end in stack target 0, and the last blit brings that back.
    EXPECT_EQ(composition.passes(), (Passes{{"clear", Into::target, 0},
                                            {"blit", Into::stackTarget, 0},
                                            {"src_media", Into::target, 0},
                                            {"fx_layer", Into::stackTarget, 1},
                                            {"src_media", Into::target, 0},
                                            {"fx_layer", Into::stackTarget, 0},
                                            {"blit", Into::target, 0}}));
    // Red laid over the ground, then green screened over it.
    EXPECT_TRUE(near(output(0), {255, 255, 0, 255}));
}

TEST_F(Composition, FinishingCardsStartFromTheBaseCopiedThroughTheStackTargets) {
    look.stack.finish = {EffectLayer(EffectKind::grain)};
    look.baseCards = {EffectLayer(EffectKind::crt)};
    std::vector<std::pair<Uuid, int>> lists;
    // Returns its input index unchanged and draws nothing, so the result stays in the same stack
    // target. It must still add the card ids to drawn, since that is the set the pruning callback
    // receives.
    renderLayers = [&](const std::vector<EffectLayer>& cards, const Uuid& id, int input, const StageUniforms&,
                       std::set<Uuid>& drawn) {
        lists.emplace_back(id, input);
        for (const EffectLayer& card : cards) drawn.insert(card.id);
        return input;
    };
    EXPECT_EQ(frame(Mode::mirror()), 0);
    EXPECT_EQ(
        composition.passes(),
        (Passes{{"clear", Into::target, 0}, {"blit", Into::stackTarget, 0}, {"blit", Into::target, 0}}));
    // The base cards come before the finishing cards, and both lists read stack target 0 because
    // the first call handed that index back.
    EXPECT_EQ(lists, (std::vector<std::pair<Uuid, int>>{{baseListId(), 0}, {finishListId(), 0}}));
    // One set gathers the ids from both calls; a separate set for each list would lose the cards
    // of the other when pruning.
    EXPECT_EQ(prunedTo, (std::set<Uuid>{look.baseCards[0].id, look.stack.finish[0].id}));
    EXPECT_EQ(output(0), stageColour());
}

TEST_F(Composition, PicturePresenceEasesInAfterTheFirstFrame) {
    const gl::Texture red = testing::flatTexture(4, 4, {1, 0, 0, 1});
    MediaLayer first = layerShowing(&red);
    MediaLayer off = layerShowing(&red);
    off.enabled = false;
    look.stack.upper = {first, off};
    // The switched-off layer gets a texture as well, so its missing pass can only come from
    // enabled being false.
    textures = {{first.id, &red}, {off.id, &red}};
    frame(Mode::mirror(), 0.1);
    // The first frame: every layer at its settled strength at once; the switched-off one is not drawn.
    EXPECT_EQ(composition.layerFades().at(first.id), 1.0);
    EXPECT_EQ(composition.layerFades().at(off.id), 0.0);
    EXPECT_EQ(std::count_if(composition.passes().begin(), composition.passes().end(),
                            [](const auto& p) { return p.name == "fx_layer"; }),
              1);

    // A layer added later starts from 0: one step of 0.1 s with τ 0.1 s.
    MediaLayer later = layerShowing(&red);
    look.stack.upper.push_back(later);
    textures[later.id] = &red;
    frame(Mode::mirror(), 0.1);
    // One step covers 1 − exp(−0.1 / 0.1) of the way, about 0.632.
    EXPECT_NEAR(composition.layerFades().at(later.id), 1 - std::exp(-1.0), 1e-12);
    // Switched off during a glide of 2 s: τ = 0.8 s.
    look.stack.upper[0].enabled = false;
    // The glide slows the easing to 0.4 of its length, so one step of 0.1 s lowers the level only
    // from 1 to about 0.882.
    frame(Mode::mirror(), 0.1, 2.0);
    EXPECT_NEAR(composition.layerFades().at(first.id), std::exp(-0.1 / 0.8), 1e-12);
    // Within 0.002 of the target: snapped.
    for (int i = 0; i < 20; ++i) frame(Mode::mirror(), 0.1);
    // Easing alone only comes near its target, so these exact comparisons hold because of the
    // snap.
    EXPECT_EQ(composition.layerFades().at(later.id), 1.0);
    EXPECT_EQ(composition.layerFades().at(first.id), 0.0);
}

TEST_F(Composition, AnIsolatedLayerStandsAloneOverTheVeiledBase) {
    const gl::Texture red = testing::flatTexture(4, 4, {1, 0, 0, 1});
    const gl::Texture green = testing::flatTexture(4, 4, {0, 1, 0, 1});
    look.kind = SourceKind::ground;
    theme.stage = RGB::bytes(0, 0, 255);
    // Both layers multiply, so that the isolated one shows whether its own blend mode was set
    // aside.
    MediaLayer a = layerShowing(&red, BlendMode::multiply);
    MediaLayer b = layerShowing(&green, BlendMode::multiply);
    look.stack.upper = {a, b};
    textures = {{a.id, &red}, {b.id, &green}};
    model.isolating = true;
    model.shown = LayerRef::upper(b.id);

    // First frame: at full strength at once. The base is veiled all the way to the stage colour, a is
    // multiplied over it, and b is drawn alone in normal blend.
    EXPECT_EQ(frame(Mode::scene(0), 0.1), 0);
    // The veil reads the base and so writes the other target, number 1; the copy into the stack
    // starts from there.
    EXPECT_EQ(composition.passes(), (Passes{{"clear", Into::target, 0},
                                            {"fx_veil", Into::target, 1},
                                            {"blit", Into::stackTarget, 0},
                                            {"src_media", Into::target, 0},
                                            {"fx_layer", Into::stackTarget, 1},
                                            {"src_media", Into::target, 0},
                                            {"fx_layer", Into::stackTarget, 0},
                                            {"blit", Into::target, 0}}));
    // Red multiplied over blue is black, and green multiplied over that would stay black. Pure
    // green therefore proves that b was laid down in normal blend.
    EXPECT_TRUE(near(output(0), {0, 255, 0, 255}));

    // Now a is isolated: both levels ease with τ 0.1 s and each layer is drawn twice.
    model.shown = LayerRef::upper(a.id);
    frame(Mode::scene(0), 0.1);
    // The isolation moves from b to a over one time constant: a rises from 0 to about 0.632 while
    // b falls from 1 to about 0.368. With both between the ends, two layers drawn twice give the
    // four passes counted below.
    EXPECT_NEAR(composition.aloneness().at(a.id), 1 - std::exp(-1.0), 1e-12);
    EXPECT_NEAR(composition.aloneness().at(b.id), std::exp(-1.0), 1e-12);
    EXPECT_EQ(std::count_if(composition.passes().begin(), composition.passes().end(),
                            [](const auto& p) { return p.name == "fx_layer"; }),
              4);

    // Mirrors never isolate.
    StageComposition mirrorComposition{true, stage.lookup(), stage.encoder.get()};
    // Separate state for the second composition, so that its frame leaves the fixture's fade and
    // output alone. The model still asks for isolation of a, so the missing veil comes from the
    // mirror mode.
    bool mirrorStarted = false;
    std::optional<int> mirrorOutput;
    double mirrorFade = 0, mirrorLength = 0;
    bool h = false, n = false;
    StageComposition::Canvas canvas{Mode::mirror(),
                                    theme,
                                    stage.targets,
                                    stage.snapshot.get(),
                                    mirrorStarted,
                                    mirrorOutput,
                                    {mirrorFade, mirrorLength, h, n},
                                    nullptr,
                                    nullptr};
    mirrorComposition.renderStack(canvas, model, LiveEngine::Frame::empty(), 8, 8, look, std::nullopt,
                                  std::nullopt, 0.1);
    EXPECT_TRUE(std::none_of(mirrorComposition.passes().begin(), mirrorComposition.passes().end(),
                             [](const auto& p) { return p.name == "fx_veil"; }));
}

TEST_F(Composition, ABaseSourceThatCannotBeDrawnLeavesTheLastPicture) {
    frame(Mode::mirror());
    // Taken after a good frame, so the checks below can tell that the failed frame still advances
    // the tick and clears the earlier pass records.
    const long tick = composition.previewTick();
    look.kind = SourceKind::picture;  // no texture
    // Values the good frame did not leave, as it set true and 0. If the failed frame wrote to
    // either, the checks would notice.
    started = false;
    lastOutput = 2;
    EXPECT_EQ(frame(Mode::mirror()), std::nullopt);
    EXPECT_FALSE(started);
    EXPECT_EQ(lastOutput, 2);
    EXPECT_EQ(composition.previewTick(), tick + 1);
    EXPECT_TRUE(composition.passes().empty());
}

TEST_F(Composition, PerLayerStateIsKeptByTheSetOfLayerIds) {
    // Two space layers, then two others in their place: the same count, nothing of the first two stays.
    const auto spaceLayer = [] {
        SourceSettings source;
        source.kind = SourceKind::space;
        return MediaLayer(source);
    };
    look.stack.upper = {spaceLayer(), spaceLayer()};
    frame(Mode::stage());
    EXPECT_EQ(composition.layerFades().size(), 2u);
    // The base is a ground and keeps no history, so these two belong to the layers.
    EXPECT_EQ(composition.sourcePass().spaceHistories().size(), 2u);

    // The new layers have new ids but the same count, so state pruned only when the count changes
    // would keep the old entries.
    look.stack.upper = {spaceLayer(), spaceLayer()};
    frame(Mode::stage());
    const std::set<Uuid> now{look.stack.upper[0].id, look.stack.upper[1].id};
    for (const auto* levels : {&composition.layerFades(), &composition.aloneness()}) {
        std::set<Uuid> keys;
        for (const auto& [id, level] : *levels) keys.insert(id);
        EXPECT_EQ(keys, now);
    }
    std::set<Uuid> histories;
    for (const auto& [id, history] : composition.sourcePass().spaceHistories()) histories.insert(id);
    EXPECT_EQ(histories, now);
    // No effect card is drawn in this test, so no card ids are reported.
    EXPECT_TRUE(prunedTo.empty());
}

TEST_F(Composition, CardPreviewsAreAskedForEveryFourthStageFrameAndTheirStoreIsTidied) {
    model.previews = true;
    model.shown = LayerRef::base();
    // The first card is collapsed and the second expanded; only the collapsed one is expected to
    // get a preview.
    model.modelStack.layers = {EffectLayer(EffectKind::grain), EffectLayer(EffectKind::crt)};
    model.expanded = {model.modelStack.layers[1].id};
    // An id that belongs to no card in the stack, put in the store so that the tidying has
    // something to remove.
    const Uuid gone = Uuid::derived("gone");
    model.stored = {model.modelStack.layers[0].id, gone};
    // The composition is new, so i matches its own frame count. The run ends on frame 240 because
    // that is where the store is tidied, once.
    for (int i = 1; i <= 240; ++i) {
        frame(Mode::stage());
        if (i % 4 == 0)
            EXPECT_EQ(composition.previewing(), (std::set<Uuid>{model.modelStack.layers[0].id})) << i;
        else
            EXPECT_TRUE(composition.previewing().empty()) << i;
        EXPECT_EQ(model.keeps, i == 240 ? 1 : 0) << i;
    }
    // The collapsed card's preview survives and the unknown id is gone.
    EXPECT_EQ(model.stored, (std::set<Uuid>{model.modelStack.layers[0].id}));
}

}  // namespace
}  // namespace tessaron
