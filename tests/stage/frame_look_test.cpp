// The frame's look and the look-change fades: which stack, source kind and pictures each kind of
// renderer draws, thumbnails of missing slots and missing pictures, and the table of changes that fade
// (and for how long) or do not.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/effect_kind.h"
#include "stack_composition_test_fixture.h"
#include "stage/frame_look.h"
#include "stage/media_source.h"

namespace tessaron {
namespace {

using Mode = StageRenderer::Mode;

// The application model as the look reads it.
class FakeLookModel : public LookModel {
public:
    // The two stacks are kept apart so that a test can tell which one a mode asked for: the mirror
    // look is compared with this one, the stage look with drawn.
    Stack stage;
    Stack drawn;
    SourceKind kind = SourceKind::aura;
    // Two different kinds of nothing: an empty optional means no media at all, while a Media with
    // a null texture is a source that has no frame yet.
    std::optional<Media> picture;
    // The textures are borrowed, so one put in here has to outlive the looks built from the model.
    std::map<std::string, const gl::Texture*> layerPictures;  // by media path
    // The outer index is the slot number; the inner optional is empty for a slot that holds
    // nothing.
    std::vector<std::optional<Stack>> slots;
    LayerRef shown = LayerRef::base();

    Stack stageStack() override { return stage; }
    Stack stackToDraw() override { return drawn; }
    SourceKind sourceKind() override { return kind; }
    std::optional<Media> media() override { return picture; }
    // Answers null both for a layer without a path and for a path that was not registered, so a
    // test makes a picture missing by leaving it out of layerPictures.
    const gl::Texture* layerTexture(const SourceSettings& source) override {
        if (!source.mediaPath) return nullptr;
        const auto found = layerPictures.find(*source.mediaPath);
        return found != layerPictures.end() ? found->second : nullptr;
    }
    std::optional<Stack> sceneSlot(int slot) override {
        // The range check has to come before the cast below: a slot of -1 turned into std::size_t
        // would be a huge index. Out of range and empty both answer nullopt.
        if (slot < 0 || slot >= static_cast<int>(slots.size())) return std::nullopt;
        return slots[static_cast<std::size_t>(slot)];
    }
    LayerRef shownLayer() override { return shown; }
};

MediaLayer pictureLayer(const std::string& path) {
    SourceSettings source;
    source.kind = SourceKind::picture;
    source.mediaPath = path;
    return MediaLayer(source);
}

TEST(FrameLook, EachModeDrawsItsStackAndAPictureWithoutTextureIsTheAura) {
    testing::GlStage stage;
    ASSERT_TRUE(stage.ok()) << stage.failure;
    const gl::Texture red = testing::flatTexture(2, 2, {1, 0, 0, 1});
    FakeLookModel model;
    // One card here against two in drawn, so the stack comparisons below cannot pass with the
    // wrong stack.
    model.stage.layers = {EffectLayer(EffectKind::halftone)};
    model.drawn.layers = {EffectLayer(EffectKind::grain), EffectLayer(EffectKind::crt)};
    // Only /b.png gets a texture. The layer for /a.png stays in the stack but must have no entry
    // among the layer textures.
    model.drawn.upper = {pictureLayer("/a.png"), pictureLayer("/b.png")};
    model.layerPictures["/b.png"] = &red;
    std::shared_ptr<MediaSource> preview;

    std::optional<StageRenderer::Look> look = buildLook(Mode::stage(), model, true, preview);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->stack, model.drawn);
    EXPECT_EQ(look->baseCards, model.drawn.layers);
    EXPECT_EQ(look->kind, SourceKind::aura);
    // Only the layer that has a texture is in the map.
    EXPECT_EQ(look->layerTextures.size(), 1u);
    // The map is keyed by the layer's id, not by its path; at() throws if the entry is missing,
    // which also fails the test.
    EXPECT_EQ(look->layerTextures.at(model.drawn.upper[1].id), &red);

    look = buildLook(Mode::mirror(), model, true, preview);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->stack, model.stage);

    // A picture on stage whatever the kind; a picture source whose video has no frame draws the aura.
    int identity = 0;
    // The identity is compared as an address and its value plays no part, so a local int is
    // enough.
    model.picture = LookModel::Media{&red, &identity, "/stage.mp4"};
    model.kind = SourceKind::picture;
    look = buildLook(Mode::offline(), model, true, preview);
    EXPECT_EQ(look->kind, SourceKind::picture);
    EXPECT_EQ(look->basePicture, &red);
    EXPECT_EQ(look->basePictureIdentity, &identity);
    // The model's kind is still picture here, so the aura expected below can come only from the
    // missing texture.
    model.picture->texture = nullptr;
    look = buildLook(Mode::stage(), model, true, preview);
    EXPECT_EQ(look->kind, SourceKind::aura);
}

TEST(FrameLook, SceneThumbnailsOfMissingSlotsHaveNoLookAndMissingPicturesShowTheAura) {
    FakeLookModel model;
    std::shared_ptr<MediaSource> preview;
    Stack saved;
    saved.source.kind = SourceKind::picture;
    // The path is meant to lead to no file: the look must still be built, with the kind turned to
    // aura, no base picture and the preview source left null.
    saved.source.mediaPath = "/nowhere/gone.png";
    saved.layers = {EffectLayer(EffectKind::grain)};
    // Eight empty slots, of which only slot 2 is filled. Slot 0 therefore tests an empty slot,
    // while 9 and -1 test both sides of the range.
    model.slots = std::vector<std::optional<Stack>>(8);
    model.slots[2] = saved;

    EXPECT_FALSE(buildLook(Mode::scene(9), model, false, preview));  // a shelf of eight slots
    EXPECT_FALSE(buildLook(Mode::scene(0), model, false, preview));  // empty
    EXPECT_FALSE(buildLook(Mode::scene(-1), model, false, preview));
    const std::optional<StageRenderer::Look> look = buildLook(Mode::scene(2), model, false, preview);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->kind, SourceKind::aura);
    EXPECT_EQ(look->basePicture, nullptr);
    EXPECT_EQ(look->baseCards, saved.layers);  // the base taken from the slot
    EXPECT_EQ(preview, nullptr);
}

// The renderer draws the look its model gives: an aura source on stage colours the view; a thumbnail of
// an empty slot shows the plain stage colour.
class AuraModel : public StageRenderer::Model {
public:
    // Only the stage stack and the source kind are overridden; whatever else the renderer asks
    // comes from the base class's own answers.
    Stack stageStack() override {
        Stack stack;
        stack.source.kind = SourceKind::aura;
        stack.source.hue = 0.1;
        return stack;
    }
    SourceKind sourceKind() override { return SourceKind::aura; }
};

TEST(FrameLook, TheRendererDrawsTheLookOfItsModel) {
    testing::GlStage stage;
    ASSERT_TRUE(stage.ok()) << stage.failure;
    AuraModel model;
    // The same model serves both modes, so the different pictures come from the mode alone.
    for (const Mode mode : {Mode::mirror(), Mode::scene(0)}) {
        StageRenderer renderer(model, mode);
        Theme theme = Theme::dusk();
        // Pure blue marks a view where nothing was drawn over the stage colour: the aura with hue
        // 0.1 must give some other colour at the centre.
        theme.stage = RGB::bytes(0, 0, 255);
        renderer.setTheme(theme);
        StageRenderer::View view;
        view.width = 16;
        view.height = 16;
        renderer.draw(view);
        // The texture is dereferenced on the next line, so a null one has to end the test here.
        ASSERT_NE(view.texture(), nullptr);
        const gl::Framebuffer shown(*view.texture());
        if (mode == Mode::mirror())
            EXPECT_NE(testing::centreOf(shown), (testing::Rgba{0, 0, 255, 255}));
        else
            EXPECT_EQ(testing::centreOf(shown), (testing::Rgba{0, 0, 255, 255}));
    }
}

// The watch on a small stage: every change of the table against a settled look.
class LookFades : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stage.ok()) << stage.failure;
        cards = {EffectLayer(EffectKind::halftone), EffectLayer(EffectKind::grain),
                 EffectLayer(EffectKind::crt)};
        source.kind = SourceKind::aura;
    }
    // One frame of the watch; answers the fade length started, or none.
    std::optional<double> frame(const std::vector<EffectLayer>& layers, const SourceSettings& src,
                                const void* media, std::optional<double> dissolve = std::nullopt,
                                bool gliding = false, const Theme& palette = Theme::dusk()) {
        // Cleared before each call, so a value above 0 afterwards means that this very call
        // started a fade. The length cannot tell that, as it keeps its value from an earlier fade.
        fade = 0;
        // The last braces hand over the fixture's own fields, which the watch writes its results
        // into; they carry over from one frame to the next.
        watch.watch(layers, src, media, dissolve, gliding,
                    {palette, started, stage.targets[0].get(), stage.snapshot.get()},
                    {fade, fadeLength, holding, needsClear});
        // False only for the first frame of a test, which is how the watch knows to fade in from
        // the stage colour.
        started = true;
        if (fade > 0) return fadeLength;
        return std::nullopt;
    }

    testing::GlStage stage;
    LookWatch watch;
    std::vector<EffectLayer> cards;
    SourceSettings source;
    double fade = 0;
    double fadeLength = 0;
    bool holding = false;
    // A request to the watch: a test sets it, and the next frame clears the snapshot and resets
    // it.
    bool needsClear = false;
    bool started = false;
};

TEST_F(LookFades, TheFirstFrameRisesFromTheStageColour) {
    Theme palette = Theme::dusk();
    palette.stage = RGB::bytes(40, 80, 120);
    // White beforehand, so the stage colour read back below must have been put there by the watch.
    gl::PassEncoder::clear(stage.snapshot->framebuffer(), {1, 1, 1, 1});
    EXPECT_EQ(frame(cards, source, nullptr, std::nullopt, false, palette), 0.9);
    EXPECT_TRUE(holding);
    EXPECT_EQ(testing::centreOf(stage.snapshot->framebuffer()), (testing::Rgba{40, 80, 120, 255}));
    // The same look again: nothing.
    EXPECT_EQ(frame(cards, source, nullptr, std::nullopt, false, palette), std::nullopt);
}

TEST_F(LookFades, WhatChangesFadeAndForHowLong) {
    int pictureA = 0, pictureB = 0;
    // The same three cards in the order 1, 0, 2. Reordering fades, while the added and removed
    // lists further down change the number of cards and do not.
    std::vector<EffectLayer> swapped{cards[1], cards[0], cards[2]};
    std::vector<EffectLayer> choice = cards;
    choice[0].values[3] = 1.0;  // the halftone's Paper: a choice
    std::vector<EffectLayer> slider = cards;
    slider[0].values[0] = 0.9;  // its Size: pixels
    std::vector<EffectLayer> added = cards;
    added.push_back(EffectLayer(EffectKind::bloom));
    std::vector<EffectLayer> removed{cards[0], cards[2]};
    SourceSettings picture = source;
    picture.kind = SourceKind::picture;
    // The same change of fit is made to a picture and to an aura: the picture fades over 0.45 s,
    // the aura not at all.
    SourceSettings refit = picture;
    refit.fit = 1;
    SourceSettings auraRefit = source;
    auraRefit.fit = 1;
    SourceSettings spaced = source;
    spaced.kind = SourceKind::space;

    struct Change {
        std::string name;
        std::vector<EffectLayer> layers;
        SourceSettings source;
        const void* media;
        std::optional<double> dissolve;
        bool gliding;
        const Theme* palette;
        // Empty means that no fade may start, matching what frame() answers when fade stays 0.
        std::optional<double> fade;
        // The settled look each change is made from.
        SourceSettings fromSource;
        const void* fromMedia;
    };
    // Named references keep both themes alive for the whole loop, since the table stores their
    // addresses.
    const Theme& dusk = Theme::dusk();
    const Theme& paper = Theme::paper();
    // Some rows show which rule wins. Palette and cards together take the palette's 0.55 s, not
    // the cards' 0.45 s. In a glide a new picture is cut from 0.45 s to 0.12 s, and a card swap
    // does not fade.
    const std::vector<Change> changes{
        {"two cards swap", swapped, source, nullptr, {}, false, &dusk, 0.45, source, nullptr},
        {"a choice changes", choice, source, nullptr, {}, false, &dusk, 0.45, source, nullptr},
        {"a slider moves", slider, source, nullptr, {}, false, &dusk, {}, source, nullptr},
        {"a card is added", added, source, nullptr, {}, false, &dusk, {}, source, nullptr},
        {"a card is removed", removed, source, nullptr, {}, false, &dusk, {}, source, nullptr},
        {"the palette changes", cards, source, nullptr, {}, false, &paper, 0.55, source, nullptr},
        {"palette and cards", swapped, source, nullptr, {}, false, &paper, 0.55, source, nullptr},
        {"a new picture", cards, picture, &pictureB, {}, false, &dusk, 0.45, picture, &pictureA},
        {"a new picture in a glide", cards, picture, &pictureB, {}, true, &dusk, 0.12, picture, &pictureA},
        {"cards swap in a glide", swapped, source, nullptr, {}, true, &dusk, {}, source, nullptr},
        {"a dissolve of 2 s", cards, source, nullptr, 2.0, false, &dusk, 2.0, source, nullptr},
        {"the picture's fit", cards, refit, &pictureA, {}, false, &dusk, 0.45, picture, &pictureA},
        {"an aura's fit", cards, auraRefit, nullptr, {}, false, &dusk, {}, source, nullptr},
        {"ground to space", cards, spaced, nullptr, {}, false, &dusk, 0.45, source, nullptr},
        {"the picture goes", cards, source, nullptr, {}, false, &dusk, 0.45, picture, &pictureA},
    };
    for (const Change& c : changes) {
        // The answer is ignored because this call may rightly fade: the first row starts from
        // nothing, and later rows may start from another source than the one before. The second,
        // identical call has to be quiet, which proves the look has settled.
        frame(cards, c.fromSource, c.fromMedia);  // settle (the first call fades in)
        EXPECT_EQ(frame(cards, c.fromSource, c.fromMedia), std::nullopt) << c.name << " (settled)";
        EXPECT_EQ(frame(c.layers, c.source, c.media, c.dissolve, c.gliding, *c.palette), c.fade) << c.name;
        frame(cards, c.fromSource, c.fromMedia);  // back, with the palette of the next case
    }
}

TEST_F(LookFades, WithoutALastPictureNothingFadesButTheChangeIsRecorded) {
    frame(cards, source, nullptr);
    // This test calls the watch directly, without the reset that frame() does, so the fade left by
    // the first frame has to be cleared by hand.
    fade = 0;
    const std::vector<EffectLayer> swapped{cards[1], cards[0], cards[2]};
    // The null pointer stands where frame() passes the last picture. Without it there is nothing
    // to fade from, although swapping cards otherwise takes 0.45 s.
    watch.watch(swapped, source, nullptr, std::nullopt, false,
                {Theme::dusk(), true, nullptr, stage.snapshot.get()},
                {fade, fadeLength, holding, needsClear});
    EXPECT_EQ(fade, 0);
    // A last picture is available again here, so an unrecorded swap would start its 0.45 s fade
    // now.
    EXPECT_EQ(frame(swapped, source, nullptr), std::nullopt);
}

TEST_F(LookFades, ARemadeSnapshotIsClearedBeforeTheHeldFadeGoesOn) {
    // The first frame leaves a held fade, which the rest of the test continues.
    frame(cards, source, nullptr);
    gl::PassEncoder::clear(stage.snapshot->framebuffer(), {1, 1, 1, 1});
    needsClear = true;
    // The look is unchanged, so the white can be replaced only because needsClear was set.
    frame(cards, source, nullptr);
    EXPECT_FALSE(needsClear);
    EXPECT_EQ(testing::centreOf(stage.snapshot->framebuffer()),
              (testing::Rgba{0, 0, 0, 255}));  // dusk's stage
}

}  // namespace
}  // namespace tessaron
