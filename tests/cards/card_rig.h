// A rig for effect cards on the kit's harness: a model with its own settings store and a recording MIDI
// input, a drag engine that records what the cards hand it, three base cards, and helpers that draw
// cards from the model each frame (one above the other, 480 points wide from x = 10) while recording
// the marks they paint.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_model.h"
#include "cards/effect_card.h"
#include "kit/dropdown.h"
#include "kit/painter.h"
#include "kit_harness.h"
#include "panel/stack_reorder.h"
#include "platform/store/defaults.h"
#include "testkit/temp_xdg.h"

namespace tessaron::testkit {

// Records the calls a card's gesture makes, keeping the engine's two flags as the real one does.
class RecordingReorder : public StackReorder {
public:
    struct Call {
        std::string what;  // "began", "moved", "ended"
        Uuid id;
        std::vector<Uuid> cards;
        bool copy = false;
        double dy = 0;
    };
    std::vector<Call> calls;

    void dragBegan(const Uuid& id, const std::vector<EffectLayer>& list, AppModel&, bool copy) override {
        std::vector<Uuid> ids;
        for (const EffectLayer& c : list) ids.push_back(c.id);
        calls.push_back({"began", id, ids, copy, 0});
        draggingID.set(id);
        copying.set(copy);
    }
    void dragMoved(double translation, AppModel&) override {
        calls.push_back({"moved", {}, {}, false, translation});
    }
    void dragEnded(AppModel&) override {
        calls.push_back({"ended", {}, {}, false, 0});
        draggingID.set(std::nullopt);
        copying.set(false);
    }
    int count(const std::string& what) const {
        int n = 0;
        for (const Call& c : calls) n += c.what == what;
        return n;
    }
};

struct CardRig {
    static constexpr float kLeft = 10;
    static constexpr float kTop = 10;
    static constexpr float kWidth = 480;
    static constexpr float kPitch = 60;  // points between the tops of the cards drawn

    TempXdg xdg;
    KitHarness h;
    std::unique_ptr<AppModel> model;
    RecordingReorder reorder;
    std::vector<Painter::Mark> marks;
    std::vector<bool> learningWhenMidiStarted;  // whether `learning` was set when the MIDI input was made
    std::vector<ImGuiID> views;                 // the views drawn in the last frame, in order

    explicit CardRig(ImVec2 display = {kLeft + kWidth, 200}) : h(display) {
        AppServices services;
        services.makeMidiInput = [this](AppModel&) {
            learningWhenMidiStarted.push_back(model && model->learning.get().has_value());
            return std::make_unique<MIDIInput>(nullptr);
        };
        model = std::make_unique<AppModel>(Defaults::standard(), std::move(services));
        Stack stack;
        stack.layers = {EffectLayer(EffectKind::bloom), EffectLayer(EffectKind::grain),
                        EffectLayer(EffectKind::halftone)};
        model->stack.set(stack);
        model->shownLayer.set(LayerRef::base());
        model->expandedLayers.set({});
        model->soloLayer.set(std::nullopt);
        model->showsCardPreviews.set(true);
    }
    ~CardRig() {
        Dropdown::shared().close();
        model.reset();
        Defaults::closeStandard();
    }
    CardRig(const CardRig&) = delete;
    CardRig& operator=(const CardRig&) = delete;

    const EffectLayer& layer(std::size_t i) const { return model->stack.get().layers.at(i); }
    Uuid id(std::size_t i) const { return layer(i).id; }

    // The card of base card `i` as the panel would make it.
    EffectCard card(std::size_t i) {
        const auto& list = model->stack.get().layers;
        return EffectCard{.model = model.get(),
                          .reorder = &reorder,
                          .layer = list.at(i),
                          .index = static_cast<std::int64_t>(i),
                          .count = static_cast<std::int64_t>(list.size())};
    }

    // Draws `cards` one under the other from (kLeft, kTop), each named "card<i>".
    void drawCards(const std::vector<EffectCard>& cards) {
        views.clear();
        for (std::size_t i = 0; i < cards.size(); ++i) {
            ImGui::SetCursorScreenPos({kLeft, kTop + kPitch * static_cast<float>(i)});
            const std::string name = "card" + std::to_string(i);
            views.push_back(ImGui::GetID(name.c_str()));
            cards[i].show(name.c_str());
        }
    }
    // One frame of `make()`'s cards, made afresh from the model.
    template <class F>
    void frame(F make, double seconds = KitHarness::kFrame) {
        marks.clear();
        h.kit().setRecording(&marks);
        h.frame([&] { drawCards(make()); }, seconds);
        h.kit().setRecording(nullptr);
    }
    template <class F>
    void frames(F make, int n, double seconds = KitHarness::kFrame) {
        for (int i = 0; i < n; ++i) frame(make, seconds);
    }
    // The look of the `i`th card drawn, read inside a frame.
    EffectCard::Look look(std::size_t i) {
        EffectCard::Look seen;
        h.frame([&] { seen = EffectCard::look(views.at(i)); }, 0);
        return seen;
    }

    // A click at `at` (a frame to hover, a press, a release), with the modifiers given held throughout.
    template <class F>
    void click(F make, ImVec2 at, bool ctrl = false, bool shift = false, bool alt = false) {
        h.holdModifiers(ctrl, shift, alt);
        h.pointer(at);
        frame(make);
        h.pointer(at, true);
        frame(make);
        h.pointer(at, false);
        frame(make);
        h.holdModifiers(false, false, false);
    }

    const Painter::Mark* text(const std::string& what) const {
        for (const Painter::Mark& m : marks)
            if (m.kind == Painter::Mark::Kind::text && m.text == what) return &m;
        return nullptr;
    }
    std::vector<std::string> undoLabels() const {
        std::vector<std::string> labels;
        for (const AppModel::Snapshot& s : model->undoSteps.get()) labels.push_back(s.label);
        return labels;
    }
};

// The header's middle line for the `i`th card drawn.
inline float headerMiddle(std::size_t i) {
    return CardRig::kTop + CardRig::kPitch * static_cast<float>(i) + 1 + EffectCard::kHeader / 2;
}

}  // namespace tessaron::testkit
