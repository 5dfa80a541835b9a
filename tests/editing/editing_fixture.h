// A fixture for stack editing: the model on its temporary settings store and fake clock, holding a
// small look with a card in every list, a filled current scene slot, an alert the tests answer, and
// helpers that read back what an edit left behind (its undo steps, its folding key, its saving mark and
// its armed save).
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/app_model_fixture.h"
#include "testkit/fake_modal_alert.h"

namespace tessaron {

class EditingTest : public AppModelTest {
public:  // the cases of table tests reach the look through the fixture
    // The model goes before the alert it was given.
    ~EditingTest() override { model.reset(); }

    // Base: halftone (multiply blend, a picked ink), glow (off). Media layer: aura with a swirl card.
    // Mix: grain. Scene slot 1 of the base shelf is current.
    void startWithLook() { startWithLook(services()); }
    void startWithLook(AppServices s) {
        s.alert = &alert;
        start(std::move(s));
        Stack look;
        EffectLayer halftone(EffectKind::halftone), glow(EffectKind::bloom), swirl(EffectKind::swirl),
            grain(EffectKind::grain);
        halftone.blend = BlendMode::multiply;
        halftone.inkColour = std::vector<double>{1, 0, 0};
        glow.enabled = false;
        MediaLayer media{SourceSettings{}};
        media.cards = {swirl};
        look.layers = {halftone, glow};
        look.upper = {media};
        look.finish = {grain};
        model->stack.set(look);
        model->book.modify([&](SceneBook& b) {
            b.shelves["base"].scenes[0] = SavedScene{look};
            b.shelves["base"].current = 0;
            b.scope = "base";
        });
        if (model->pendingSave) MainQueue::shared().cancel(*model->pendingSave);
        model->pendingSave.reset();
        halftoneID = halftone.id;
        glowID = glow.id;
        swirlID = swirl.id;
        grainID = grain.id;
        mediaID = media.id;
    }

    const EffectLayer& card(const Uuid& id) const {
        const Stack& s = model->stack.get();
        const std::vector<EffectLayer>& list = s.cards(*s.ref(id));
        return *std::find_if(list.begin(), list.end(), [&](const EffectLayer& c) { return c.id == id; });
    }
    const MediaLayer& mediaLayer() const { return model->stack.get().upper.at(0); }

    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const AppModel::Snapshot& step : model->undoSteps.get()) out.push_back(step.label);
        return out;
    }
    std::string lastKey() const { return model->lastEdit ? model->lastEdit->first : std::string("none"); }

    Uuid halftoneID, glowID, swirlID, grainID, mediaID;
    testkit::FakeModalAlert alert;  // answered by the tests
};

}  // namespace tessaron
