// Undo and redo of the look, the delayed save, the timed marks, the notice, the holds and the stage
// picture, on the model with its settings store and the fake host clock.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/app_model_fixture.h"
#include "app/tessaron_app.h"
#include "kit/theme.h"
#include "platform/core/json.h"
#include "platform/gl/offscreen_context.h"
#include "stage/media_source.h"

namespace tessaron {
namespace {

class UndoTest : public AppModelTest {
protected:
    // One edit of the look as every editing operation makes it: the step, the mark, the change, the
    // save. Each edit gives the first base card a new amount.
    void edit(const std::string& label, std::optional<std::string> key = std::nullopt) {
        model->pushUndo(label, std::move(key));
        model->flashSavingInto();
        model->stack.modify([&](Stack& s) { s.layers[0].amount = ++m_amount / 1000.0; });
        model->stackDidChange();
    }
    double amount() const { return model->stack.get().layers[0].amount; }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const AppModel::Snapshot& step : model->undoSteps.get()) out.push_back(step.label);
        return out;
    }
    // Fills slot `slot` of the base shelf with the present look and makes it current.
    void fillSlot(std::int64_t slot) {
        model->book.modify([&](SceneBook& b) {
            b.shelves["base"].scenes[slot] = SavedScene{model->stack.get()};
            b.shelves["base"].current = slot;
        });
    }

    int m_amount = 0;
};

TEST_F(UndoTest, EditsWithOneKeyFoldWithinASecond) {
    enum class Between { nothing, otherKey, noKey, undo };
    struct Case {
        double gap;
        Between between;
        std::size_t steps;  // after the two edits of key "layer A" (and what lay between)
    };
    const Case cases[] = {
        {0.5, Between::nothing, 1},  {1.0, Between::nothing, 2}, {1.5, Between::nothing, 2},
        {0.3, Between::otherKey, 3}, {0.3, Between::noKey, 3},   {0.3, Between::undo, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gap " << c.gap << " between " << int(c.between));
        start();
        edit("Change Flow", "layer A");
        if (c.between == Between::otherKey) edit("Change Grain", "layer B");
        if (c.between == Between::noKey) edit("Add Layer");
        if (c.between == Between::undo) model->undo();
        wait(c.gap);
        edit("Change Halftone", "layer A");
        EXPECT_EQ(model->undoSteps.get().size(), c.steps);
        if (c.between == Between::nothing && c.steps == 1) {
            EXPECT_EQ(labels(), std::vector<std::string>{"Change Flow"});  // the run keeps its first name
        }
        restart();
    }
}

TEST_F(UndoTest, AFoldedEditLeavesTheRedoStepsAndTheNoticeAlone) {
    start();
    edit("Change Flow", "layer A");
    model->redoSteps.set({model->makeSnapshot("Kept", false)});
    model->showNotice("Removed Grain");
    wait(0.5);
    edit("Change Flow", "layer A");
    EXPECT_EQ(model->redoSteps.get().size(), 1u);
    EXPECT_EQ(model->notice.get(), "Removed Grain");

    wait(0.5);
    edit("Change Grain");  // a new step clears both at once
    EXPECT_TRUE(model->redoSteps.get().empty());
    EXPECT_FALSE(model->notice.get());
}

TEST_F(UndoTest, TheHistoryKeepsAHundredStepsAndRedoGivesBackWhatUndoTookAway) {
    start();
    for (int i = 0; i < 101; ++i) edit("Change " + std::to_string(i));
    ASSERT_EQ(model->undoSteps.get().size(), 100u);
    EXPECT_EQ(model->undoSteps.get().front().label, "Change 1");
    for (int i = 0; i < 100; ++i) model->undo();
    EXPECT_DOUBLE_EQ(amount(), 0.001);  // the look after the first edit, not before it
    model->undo();                      // nothing left
    EXPECT_DOUBLE_EQ(amount(), 0.001);

    model->redo();
    EXPECT_DOUBLE_EQ(amount(), 0.002);
    model->undo();
    EXPECT_DOUBLE_EQ(amount(), 0.001);
    ASSERT_FALSE(model->redoSteps.get().empty());
    EXPECT_EQ(model->redoSteps.get().back().label, "Change 1");
    model->redo();
    EXPECT_DOUBLE_EQ(amount(), 0.002);
    EXPECT_EQ(model->undoSteps.get().back().label, "Change 1");
}

TEST_F(UndoTest, AnEditDuringAGlideStartsFromTheLookOnStageAndEndsIt) {
    start();
    Stack from = model->stack.get(), to = from;
    to.layers[0].amount = 1.0;
    model->glide = SceneGlide{from, to, now, 2.0};
    model->glidingStack.set(Stack::glided(from, to, 0.5));
    model->panelGlide.set(model->glidingStack.get());
    model->stack.set(to);
    const Stack halfway = *model->glidingStack.get();

    model->pushUndo("Change Flow");
    EXPECT_FALSE(model->glide);
    EXPECT_FALSE(model->glidingStack.get());
    EXPECT_FALSE(model->panelGlide.get());
    EXPECT_EQ(model->stack.get(), halfway);
    EXPECT_EQ(model->undoSteps.get().back().stack, halfway);
}

TEST_F(UndoTest, UndoDuringAGlideRestoresWithoutGlideAndKeepsTheTargetForRedo) {
    start();
    const Stack before = model->stack.get();
    model->pushUndo("Switch to Scene 2", "scene");
    Stack to = before;
    to.layers[0].amount = 1.0;
    model->glide = SceneGlide{before, to, now, 2.0};
    model->glidingStack.set(Stack::glided(before, to, 0.5));
    model->stack.set(to);

    model->undo();
    EXPECT_FALSE(model->glide);
    EXPECT_FALSE(model->glidingStack.get());
    EXPECT_EQ(model->stack.get(), before);
    ASSERT_EQ(model->redoSteps.get().size(), 1u);
    EXPECT_EQ(model->redoSteps.get().back().stack, to);
}

TEST_F(UndoTest, UndoClearsTheMarksAndRestoresShelvesButNotMarkersOrScope) {
    start();
    fillSlot(2);
    model->book.modify([&](SceneBook& b) {
        b.markers["/songs/a.mp3"] = {Marker{Uuid::random(), 10.0, 2, std::nullopt}};
    });
    model->pushUndo("Clear Scene 3");
    model->book.modify([&](SceneBook& b) {
        b.shelves["base"].scenes[2].reset();
        b.shelves["base"].current.reset();
        b.markers.clear();
        b.scope = "mix";
    });
    model->armedScene.set(4);
    model->savingInto.set(2);
    model->showNotice("Cleared scene 3");

    model->undo();
    EXPECT_FALSE(model->armedScene.get());
    EXPECT_FALSE(model->savingInto.get());
    EXPECT_FALSE(model->notice.get());
    const SceneBook& b = model->book.get();
    EXPECT_TRUE(b.shelves.at("base").scenes[2]);
    EXPECT_EQ(b.shelves.at("base").current, 2);
    EXPECT_TRUE(b.markers.empty());
    EXPECT_EQ(b.scope, "mix");
}

TEST_F(UndoTest, OnlyATemplateStepPutsThePaletteBack) {
    start();
    model->choosePalette("slate");
    model->pushUndo("Apply Night", std::nullopt, true);
    model->choosePalette("night");
    model->pushUndo("Change Flow");
    model->choosePalette("paper");

    model->undo();  // a card edit leaves the palette
    EXPECT_EQ(model->themeID.get(), "paper");
    model->undo();
    EXPECT_EQ(model->themeID.get(), "slate");
    EXPECT_FALSE(model->followsSystem.get());
    EXPECT_TRUE(model->redoSteps.get().back().palette);  // the redo step holds the palette too
    model->redo();
    EXPECT_EQ(model->themeID.get(), "paper");

    model->setFollowsSystem(true);
    model->pushUndo("Apply Dusk", std::nullopt, true);
    model->choosePalette("dusk");
    model->undo();
    EXPECT_TRUE(model->followsSystem.get());
}

TEST_F(UndoTest, ACardBroughtBackByRedoArrivesAsReturned) {
    start();
    EffectLayer added(EffectKind::ripple);
    model->pushUndo("Add Ripple");
    model->stack.modify([&](Stack& s) { s.layers.push_back(added); });
    model->markArrivals(added.id, AppModel::Arrival::added);
    model->stackDidChange();

    model->undo();
    EXPECT_FALSE(model->stack.get().ref(added.id));
    model->redo();
    EXPECT_TRUE(model->stack.get().ref(added.id));
    EXPECT_EQ(model->arrivals.get().at(added.id), AppModel::Arrival::returned);
    // Only the card that came back is marked.
    EXPECT_EQ(model->arrivals.get().size(), 1u);

    // Marked added, then returned within the second: returned lasts a full second after its own mark.
    wait(1.01);
    EXPECT_TRUE(model->arrivals.get().empty());
    model->markArrivals(added.id, AppModel::Arrival::added);
    wait(0.6);
    model->markArrivals(added.id, AppModel::Arrival::returned);
    wait(0.5);
    EXPECT_EQ(model->arrivals.get().at(added.id), AppModel::Arrival::returned);
    wait(0.52);
    EXPECT_TRUE(model->arrivals.get().empty());
}

TEST_F(UndoTest, ThePanelFollowsTheRestoredStack) {
    start();
    const std::vector<EffectLayer> base = model->stack.get().layers;
    model->pushUndo("Add Grain");
    model->stack.modify([&](Stack& s) { s.finish.push_back(EffectLayer(EffectKind::grain)); });
    model->stackDidChange();
    model->shownLayer.set(LayerRef::all());
    model->pushUndo("Remove Flow");
    model->stack.modify([&](Stack& s) { s.layers.erase(s.layers.begin()); });
    model->stackDidChange();

    model->undo();  // Flow is back, the mix card still there: the mix stays shown
    EXPECT_EQ(model->shownLayer.get(), LayerRef::all());
    model->undo();  // no mix card and no media layer: the panel falls back to the base layers
    EXPECT_EQ(model->shownLayer.get(), LayerRef::base());
    model->redo();
    model->expandedLayers.set({base[0].id, base[2].id});
    model->expandedLayer.set(base[0].id);
    model->redo();  // Flow goes again: its card closes and the focus moves to the other open one
    EXPECT_EQ(model->expandedLayers.get(), std::set<Uuid>{base[2].id});
    EXPECT_EQ(model->expandedLayer.get(), base[2].id);

    // After a recall the focus goes to none instead.
    model->stack.modify([&](Stack& s) { s.layers.pop_back(); });
    model->repairPanel(true);
    EXPECT_TRUE(model->expandedLayers.get().empty());
    EXPECT_FALSE(model->expandedLayer.get());
}

TEST_F(UndoTest, TheSavingMarkNeedsACurrentSlotAndLastsFromTheLatestMark) {
    start();
    model->flashSavingInto();  // no shelf
    EXPECT_FALSE(model->savingInto.get());
    model->book.modify([](SceneBook& b) { b.shelves["base"]; });
    model->flashSavingInto();  // a shelf without a current slot
    EXPECT_FALSE(model->savingInto.get());

    fillSlot(3);
    model->flashSavingInto();
    EXPECT_EQ(model->savingInto.get(), 3);
    wait(0.8);
    model->flashSavingInto();
    wait(0.8);  // the first mark's time is up, the second holds
    EXPECT_EQ(model->savingInto.get(), 3);
    wait(0.41);
    EXPECT_FALSE(model->savingInto.get());
}

TEST_F(UndoTest, ChangesSaveOnceAfterTheyPause) {
    start();
    fillSlot(0);
    // A marker value in the store shows whether the look was written since it was put there.
    const nlohmann::json untouched = "untouched";
    auto written = [&] { return store().find(settings::stack) != untouched; };
    auto mark = [&] {
        store().set(settings::stack, untouched);
        store().set(settings::scenes, untouched);
    };
    mark();
    for (int i = 0; i < 10; ++i) {
        edit("Change Flow", "layer A");
        wait(0.1);
    }
    EXPECT_FALSE(written());
    wait(0.29);  // 0.39 s after the last change
    EXPECT_FALSE(written());
    wait(0.02);
    ASSERT_TRUE(written());
    EXPECT_EQ(Stack::fromJSON(*store().find(settings::stack)), model->stack.get());
    // The book was written too, with the look in its current slot.
    std::optional<SceneBook> saved = SceneBook::fromJSON(*store().find(settings::scenes));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->shelves.at("base").scenes[0]->stack, model->stack.get());
    mark();
    wait(5.0);
    EXPECT_FALSE(written());  // once only
}

TEST_F(UndoTest, QuittingWritesAnArmedSaveAtOnceAndNothingWithoutOne) {
    const nlohmann::json untouched = "untouched";
    {
        TessaronApp quiet(store(), services(), {});
        store().set(settings::stack, untouched);
        quiet.terminate();  // nothing armed since launch
        EXPECT_EQ(store().find(settings::stack), untouched);
    }

    TessaronApp app(store(), services(), {});
    AppModel& m = app.model();
    m.pushUndo("Change Flow");
    m.stack.modify([](Stack& s) { s.layers[0].amount = 0.9; });
    m.stackDidChange();
    wait(0.2);
    app.terminate();
    EXPECT_EQ(Stack::fromJSON(*store().find(settings::stack)), m.stack.get());

    // A save that already ran is written again by the flush.
    store().set(settings::stack, untouched);
    m.flushPendingSave();
    EXPECT_EQ(store().find(settings::stack), untouched);  // the flush above took it
    m.stackDidChange();
    wait(0.5);
    store().set(settings::stack, untouched);
    m.flushPendingSave();
    EXPECT_EQ(Stack::fromJSON(*store().find(settings::stack)), m.stack.get());
}

TEST_F(UndoTest, ANewerNoticeGetsItsFullTime) {
    start();
    model->showNotice("Saved over scene 2");
    EXPECT_TRUE(model->noticeSince.get());
    wait(3.0);
    model->showNotice("Saved over scene 2");
    wait(3.0);
    EXPECT_EQ(model->notice.get(), "Saved over scene 2");
    wait(2.98);
    EXPECT_TRUE(model->notice.get());
    wait(0.03);
    EXPECT_FALSE(model->notice.get());
}

TEST_F(UndoTest, HoldsTellOnlyWhatChanged) {
    start();
    model->setComparing(true);
    EXPECT_EQ(model->message.get(), "Without its effects. Let go of C to bring them back.");
    model->message.set(std::nullopt);
    model->setComparing(true);
    EXPECT_FALSE(model->message.get());
    model->setComparing(false);
    EXPECT_FALSE(model->message.get());

    int told = 0;
    for (auto* hold : {&model->frozen, &model->blackout, &model->bypass, &model->comparing})
        hold->observe([&] { ++told; });
    model->releaseHolds();
    EXPECT_EQ(told, 0);
    model->frozen.set(true);
    model->bypass.set(true);
    told = 0;
    model->releaseHolds();
    EXPECT_EQ(told, 2);
    EXPECT_FALSE(model->frozen.get() || model->bypass.get());
}

TEST_F(UndoTest, ThePaletteInUse) {
    start();
    model->choosePalette("night");
    EXPECT_EQ(model->theme().id, "night");
    model->setFollowsSystem(true);
    model->systemIsLight.set(true);
    EXPECT_EQ(model->theme().id, "paper");
    model->systemIsLight.set(false);
    EXPECT_EQ(model->theme().id, "graphite");
}

// The stage picture, with a real GL context so that the application's own opener makes the sources.
TEST_F(UndoTest, TheStagePictureFollowsTheSource) {
    gl::ContextError error;
    std::unique_ptr<gl::OffscreenContext> context = gl::OffscreenContext::create(&error);
    ASSERT_TRUE(context) << error.message();
    const std::string red = (xdg.home() / "red.png").string(), blue = (xdg.home() / "blue.png").string();
    for (const auto& [colour, file] : {std::pair{"red", red}, std::pair{"blue", blue}}) {
        const std::string command = std::string("ffmpeg -loglevel error -y -f lavfi -i color=c=") + colour +
                                    ":s=16x16 -frames:v 1 '" + file + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    start();
    auto picture = [](std::optional<std::string> path, SourceKind kind = SourceKind::picture) {
        SourceSettings s;
        s.kind = kind;
        s.mediaPath = std::move(path);
        return s;
    };
    model->syncMediaSource(picture(red));
    const std::shared_ptr<MediaSource> opened = model->media.get();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->url().string(), red);
    model->syncMediaSource(picture(red));
    EXPECT_EQ(model->media.get(), opened);  // the same source plays on
    model->syncMediaSource(picture(blue));
    ASSERT_TRUE(model->media.get());
    EXPECT_EQ(model->media.get()->url().string(), blue);

    for (const SourceSettings& drops : {picture((xdg.home() / "gone.png").string()),
                                        picture(red, SourceKind::aura), picture(std::nullopt)}) {
        model->syncMediaSource(picture(blue));
        model->syncMediaSource(drops);
        EXPECT_FALSE(model->media.get()) << drops.mediaPath.value_or("no path");
    }
    model.reset();
    context.reset();

    // Opening needs no graphics device: the picture waits in memory until the stage draws it.
    const std::shared_ptr<MediaSource> early = openStageMedia(red);
    ASSERT_TRUE(early);
    EXPECT_EQ(early->width(), 16);
}

}  // namespace
}  // namespace tessaron
