// The shown layer and the panel's card state: the layers in panel order, opening and stepping through
// them, the name flashed over the stage, and the card tabs with the grown cards before a card.
#include <gtest/gtest.h>

#include "editing/editing_fixture.h"
#include "platform/core/json.h"

namespace tessaron {
namespace {

TEST_F(EditingTest, LayersInPanelOrderAndSteppingThroughThem) {
    start();
    model->stack.set(Stack{});
    EXPECT_EQ(model->layerRefs(), std::vector<LayerRef>{LayerRef::base()});
    model->stepShownLayer(1);
    model->stepShownLayer(-1);
    EXPECT_EQ(model->shownLayer.get(), LayerRef::base());
    EXPECT_FALSE(model->layerFlash.get());

    // The mix is listed while it holds cards, media layers or not.
    model->stack.modify([](Stack& s) { s.finish = {EffectLayer(EffectKind::grain)}; });
    EXPECT_EQ(model->layerRefs(), (std::vector<LayerRef>{LayerRef::base(), LayerRef::all()}));

    const MediaLayer media{SourceSettings{}};
    model->stack.modify([&](Stack& s) {
        s.finish.clear();
        s.upper = {media};
    });
    const std::vector<LayerRef> three{LayerRef::base(), LayerRef::upper(media.id), LayerRef::all()};
    EXPECT_EQ(model->layerRefs(), three);
    model->openLayer(LayerRef::all());
    model->stepShownLayer(1);  // past the end: back to the first
    EXPECT_EQ(model->shownLayer.get(), LayerRef::base());
    model->stepShownLayer(-1);  // before the first: the last
    EXPECT_EQ(model->shownLayer.get(), LayerRef::all());
    model->stepShownLayer(-1);
    EXPECT_EQ(model->shownLayer.get(), LayerRef::upper(media.id));
}

TEST_F(EditingTest, OpeningALayerClearsTheSelectionFlashesItsNameAndMovesTheScope) {
    startWithLook();
    model->openLayer(LayerRef::base());
    wait(2);
    model->selectedCards.set({halftoneID});
    model->openLayer(LayerRef::upper(mediaID));
    EXPECT_EQ(model->shownLayer.get(), LayerRef::upper(mediaID));
    EXPECT_TRUE(model->selectedCards.get().empty());
    EXPECT_EQ(model->layerFlash.get(), "Layer 2 \u00B7 Aura");
    EXPECT_EQ(model->book.get().scope, mediaID.text());
    model->openLayer(LayerRef::all());
    EXPECT_EQ(model->book.get().scope, "mix");
    EXPECT_EQ(model->layerFlash.get(), "Mix");

    // The layer already shown: nothing is cleared and nothing flashes.
    wait(2);
    model->selectedCards.set({grainID});
    model->openLayer(LayerRef::all());
    EXPECT_EQ(model->selectedCards.get(), std::set<Uuid>{grainID});
    EXPECT_FALSE(model->layerFlash.get());
    // A layer the stack lacks does not open.
    model->openLayer(LayerRef::upper(Uuid::random()));
    EXPECT_EQ(model->shownLayer.get(), LayerRef::all());
}

TEST_F(EditingTest, TheOpenCardFollowsTheOpenedLayer) {
    struct Case {
        const char* what;
        std::optional<bool> focusOnHalftone;  // none: no card in focus
        bool swirlOpen;
        std::optional<bool> focusAfterOnSwirl;  // none: no card in focus afterwards
    };
    const Case cases[] = {
        {"an open card there takes over", true, true, true},
        {"no open card there gives none", true, false, std::nullopt},
        {"none stays none", std::nullopt, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWithLook();
        model->openLayer(LayerRef::base());
        std::set<Uuid> open{halftoneID};
        if (c.swirlOpen) open.insert(swirlID);
        model->expandedLayers.set(open);
        model->expandedLayer.set(c.focusOnHalftone ? std::optional(halftoneID) : std::nullopt);
        model->openLayer(LayerRef::upper(mediaID));
        EXPECT_EQ(model->expandedLayer.get(), c.focusAfterOnSwirl ? std::optional(swirlID) : std::nullopt);
        EXPECT_EQ(model->expandedLayers.get(), open);
        restart();
    }
}

TEST_F(EditingTest, TheNewestFlashDecidesWhenTheNameGoes) {
    startWithLook();
    model->openLayer(LayerRef::upper(mediaID));
    EXPECT_EQ(model->layerFlash.get(), "Layer 2 \u00B7 Aura");
    wait(1.0);
    model->openLayer(LayerRef::all());
    wait(1.0);  // the first flash's time is up, but a newer one shows
    EXPECT_EQ(model->layerFlash.get(), "Mix");
    wait(0.5);
    EXPECT_EQ(model->layerFlash.get(), "Mix");
    wait(0.2);
    EXPECT_FALSE(model->layerFlash.get());
}

TEST_F(EditingTest, CardTabsAreStoredForCardsStillInTheStack) {
    startWithLook();
    auto stored = [&] {
        std::map<std::string, std::string> table;
        if (std::optional<nlohmann::json> json = store().find(settings::cardTabs)) table = *json;
        return table;
    };
    model->setCardTab(CardTab::layer, glowID);
    model->removeCard(glowID);
    model->setCardTab(CardTab::music, halftoneID);
    EXPECT_EQ(stored(), (std::map<std::string, std::string>{{halftoneID.text(), "Music"}}));
    EXPECT_EQ(model->cardTabs.get().count(glowID), 1u);  // kept in memory for the run
    EXPECT_TRUE(model->undoSteps.get().size() == 1);     // the removal's step only

    restart();
    start();
    EXPECT_EQ(model->cardTabs.get(), (std::map<Uuid, CardTab>{{halftoneID, CardTab::music}}));
}

TEST_F(EditingTest, GrownCardsBeforeACard) {
    start();
    EffectLayer first(EffectKind::halftone), frost(EffectKind::frost), under(EffectKind::bloom),
        after(EffectKind::poppies), mixCard(EffectKind::grain);
    model->stack.modify([&](Stack& s) {
        s.layers = {first, frost, under};
        s.finish = {EffectLayer(EffectKind::mycelium), mixCard};
    });
    EXPECT_FALSE(model->hasGrownBefore(first.id));
    EXPECT_TRUE(model->hasGrownBefore(under.id));
    EXPECT_TRUE(model->hasGrownBefore(mixCard.id));
    model->stack.modify([&](Stack& s) {
        s.layers = {first, after};
        s.finish = {EffectLayer(EffectKind::mycelium)};
    });
    EXPECT_FALSE(model->hasGrownBefore(first.id));  // grown after it, or in another list
    EXPECT_FALSE(model->hasGrownBefore(Uuid::random()));
}

}  // namespace
}  // namespace tessaron
