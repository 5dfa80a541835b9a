// The Music tab of an open card: its two layouts, the Step row that comes and goes with stepping, the
// resets of its knob and sliders, typed starts, and the card edits it makes, drawn on the kit's harness.
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_rig.h"
#include "cards/setting_rows.h"
#include "model/effect_kind.h"

namespace tessaron {
namespace {

using testkit::CardRig;
using Mark = Painter::Mark;

// A rig with one open card of `kind` on its Music tab, 480 points wide and tall enough for every row.
struct MusicRig : CardRig {
    // Opens the card by writing the model directly rather than by clicking. The undo list is
    // emptied last, so undoLabels() later holds only what a test itself brings about.
    explicit MusicRig(EffectKind kind) : CardRig({kLeft + kWidth, 400}) {
        Stack stack;
        stack.layers = {EffectLayer(kind)};
        model->stack.set(stack);
        model->expandedLayers.set({id(0)});
        model->setCardTab(CardTab::music, id(0));
        model->undoSteps.set({});
    }
    // Asks for the card anew on every call. The draw and click helpers pass this as a callback, so
    // an edit made between frames can reach the next one.
    std::vector<EffectCard> cards() { return {card(0)}; }
    void draw(int n = 1) {
        frames([this] { return cards(); }, n);
    }
    // An alt-click is the reset gesture for the tab's knob and sliders.
    void click(ImVec2 at, bool alt = false) {
        CardRig::click([this] { return cards(); }, at, false, false, alt);
    }
    // Changes a copy of the stack, sets it whole, then empties the undo list. Steps recorded
    // earlier are lost too, so call it before the interaction whose labels are to be checked.
    void edit(const std::function<void(EffectLayer&)>& change) {
        Stack s = model->stack.get();
        change(s.layers[0]);
        model->stack.set(s);
        model->undoSteps.set({});
    }
    // Matches the whole text, so "Grown by" is not found by "Grown". The pointer leads into
    // `marks`: use it before that vector changes.
    const Mark* text(const std::string& what) const {
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text == what) return &m;
        return nullptr;
    }
    bool shows(const std::string& what) const { return text(what) != nullptr; }
    // A point on the slider of the row titled `title`.
    ImVec2 slider(const std::string& title) const {
        const Mark* label = text(title);
        EXPECT_NE(label, nullptr) << title;
        // EXPECT_NE records the failure but does not stop, so a missing label has to be caught
        // before it is dereferenced.
        if (!label) return {};
        return {label->min.x + RowLabel::kTitleWidth + 12 + 40, label->centre().y};
    }
    // Clicks the shown text, types, and presses Return. The characters get a frame of their own
    // before Return goes down, and Return is held for one frame and then let go, so a second call
    // sees a fresh press. The ASSERT leaves only this helper; the calling test goes on.
    void typeInto(const std::string& shown, const char* typed) {
        ASSERT_TRUE(shows(shown)) << shown;
        click(text(shown)->centre());
        draw(3);
        ImGui::GetIO().AddInputCharactersUTF8(typed);
        draw();
        h.holdKey(SDL_SCANCODE_RETURN);
        draw();
        h.holdKey(SDL_SCANCODE_RETURN, false);
        draw(60);
    }
};

TEST(MusicTab, GrownKindsShowHowTheyGrowAndOthersWhatTheyMoveWith) {
    for (EffectKind kind : {EffectKind::poppies, EffectKind::mycelium, EffectKind::colony, EffectKind::flock,
                            EffectKind::frost}) {
        MusicRig rig(kind);
        rig.draw(30);
        EXPECT_EQ(rig.card(0).musicRowTitles(),
                  (std::vector<std::string>{"Speed", "Rhythm", "Movement", "Grows on", "Start", "Grown by"}));
        // The titles above come from the card's own list; this looks for them among the drawn
        // marks, along with two of the pulse choices.
        for (const char* shown :
             {"Speed", "Rhythm", "Movement", "Grows on", "Start", "Grown by", "Low", "High"})
            EXPECT_TRUE(rig.shows(shown)) << title(kind) << ": " << shown;
        EXPECT_FALSE(rig.shows("Hit")) << "Grows on offers three pulses";
        EXPECT_FALSE(rig.shows("Moves with"));
    }

    MusicRig rig(EffectKind::flower);
    rig.draw(30);
    for (const char* shown : {"Moves with", "Feel", "Push", "Low", "Mid", "High", "Hit", "Beat", "Punch"})
        EXPECT_TRUE(rig.shows(shown)) << shown;
    EXPECT_FALSE(rig.shows("Step"));
    EXPECT_FALSE(rig.shows("Grows on"));
}

TEST(MusicTab, TheStepRowComesAndGoesWithStepping) {
    MusicRig rig(EffectKind::halftone);
    rig.draw(30);
    EXPECT_FALSE(rig.shows("Step"));
    const double three = rig.card(0).tabHeight();

    rig.model->toggleBlendSteps(rig.id(0));
    rig.draw(30);
    EXPECT_TRUE(rig.shows("Step"));
    EXPECT_TRUE(rig.shows("4 bars"));
    EXPECT_DOUBLE_EQ(rig.card(0).tabHeight() - three, 30 + EffectCard::kRowSpacing);
    rig.model->toggleBlendSteps(rig.id(0));
    // Two frames are too few for the fade to end, so the row is still drawn although stepping is
    // already off.
    rig.draw(2);
    EXPECT_TRUE(rig.shows("Step")) << "it fades out";
    rig.draw(30);
    EXPECT_FALSE(rig.shows("Step"));

    // A filled choice row (an option setting whose diamond is lit) steps too.
    const auto& specs = params(EffectKind::halftone);
    // The size stands for "none found", which the ASSERT below catches before it is used as an
    // index. With several option settings the last one wins.
    std::size_t option = specs.size();
    for (std::size_t i = 0; i < specs.size(); ++i)
        if (specs[i].scale.isOptions()) option = i;
    ASSERT_LT(option, specs.size());
    // Blend stepping was switched off again above, so the Step row can now come only from this lit
    // setting. The resize makes sure `reacts` has an entry at `option`.
    rig.edit([&](EffectLayer& c) {
        c.reacts.resize(specs.size(), false);
        c.reacts[option] = true;
    });
    rig.draw(30);
    EXPECT_TRUE(rig.shows("Step"));
}

TEST(MusicTab, TheKnobResetsToTheKindsHomeAmount) {
    struct Case {
        EffectKind kind;
        double home;
    };
    for (const Case& c :
         {Case{EffectKind::tileEcho, 0.25}, Case{EffectKind::crt, 0.4}, Case{EffectKind::halftone, 0.5},
          Case{EffectKind::poppies, 0.5}, Case{EffectKind::frost, 0.5}}) {
        MusicRig rig(c.kind);
        // 0.9 is none of the homes listed, so the reset has to move the value, and the field can
        // be found by its text "90%".
        rig.edit([](EffectLayer& l) { l.amount = 0.9; });
        rig.draw(30);
        const Mark* field = rig.text("90%");
        ASSERT_NE(field, nullptr) << title(c.kind);
        // The knob stands just before its field, which leads with its text.
        rig.click({field->min.x - 12 - 23, field->centre().y}, true);
        EXPECT_DOUBLE_EQ(rig.layer(0).amount, c.home) << title(c.kind);
        EXPECT_EQ(rig.undoLabels(), std::vector<std::string>{"Change " + std::string(title(c.kind))});
    }
}

TEST(MusicTab, SlidersResetToTheirDetents) {
    MusicRig rig(EffectKind::poppies);
    rig.edit([](EffectLayer& l) {
        l.speed = 0.9;
        l.start = 0.2;
        l.grownBy = 0.6;
    });
    rig.draw(30);
    // The point clicked is not where the detent lies: a plain press there sets Speed below 0.4, as
    // the drag test shows. Ending at 0.5 therefore proves the reset.
    for (const char* row : {"Speed", "Start", "Grown by"}) rig.click(rig.slider(row), true);
    EXPECT_DOUBLE_EQ(rig.layer(0).speed, 0.5);
    EXPECT_DOUBLE_EQ(rig.layer(0).start, 0.5);
    EXPECT_DOUBLE_EQ(rig.layer(0).grownBy, 1.0);
    rig.draw(60);
    EXPECT_TRUE(rig.shows("From 0%"));
    EXPECT_TRUE(rig.shows("100%"));
}

// A start of 0.5 reads "From 0%". Below it, grown p% is 0.5 - p/200, so 40 gives 0.3; above it, p%
// is 0.5 + p/180, so 50 gives about 0.778.
TEST(MusicTab, TypedStartsCountFromEitherSide) {
    MusicRig rig(EffectKind::poppies);
    rig.draw(30);
    rig.typeInto("From 0%", "grown 40");
    EXPECT_DOUBLE_EQ(rig.layer(0).start, 0.3);
    EXPECT_TRUE(rig.shows("Grown 40%"));
    rig.typeInto("Grown 40%", "50");
    EXPECT_DOUBLE_EQ(rig.layer(0).start, 0.5 + 0.5 / 1.8);
    // startText finds the field by the text it now shows, sparing the test the rounding of 0.778.
    // A minus sign counts as grown: -20 gives 0.5 - 0.1 = 0.4, shown as "Grown 20%".
    rig.typeInto(EffectLayer::startText(rig.layer(0).start), "-20");
    EXPECT_DOUBLE_EQ(rig.layer(0).start, 0.4);
    rig.typeInto("Grown 20%", "lots");
    EXPECT_DOUBLE_EQ(rig.layer(0).start, 0.4) << "a text that is no number changes nothing";
}

TEST(MusicTab, EditsAreCardStepsAndADragIsOne) {
    MusicRig rig(EffectKind::poppies);
    rig.draw(30);
    const ImVec2 from = rig.slider("Speed");
    const auto make = [&] { return rig.cards(); };
    // The pointer rests on the slider for a frame before the button goes down, then moves 45
    // points in three steps with the button held.
    rig.h.pointer(from);
    rig.frame(make);
    rig.h.pointer(from, true);
    rig.frame(make);
    const double pressed = rig.layer(0).speed;
    EXPECT_LT(pressed, 0.4) << "a press sets the value under the pointer";
    for (int i = 1; i <= 3; ++i) {
        rig.h.pointer({from.x + 15.0f * static_cast<float>(i), from.y}, true);
        rig.frame(make);
    }
    // Released where the last step left it, so letting go adds no movement of its own.
    rig.h.pointer({from.x + 45, from.y}, false);
    rig.frame(make);
    EXPECT_GT(rig.layer(0).speed, pressed);
    // The press and three moves changed the value over several frames, yet they leave a single
    // step.
    EXPECT_EQ(rig.undoLabels(), std::vector<std::string>{"Change Bloom"});

    // Choosing the Rhythm already chosen records nothing; another is a change of the same card, folding
    // into the drag's step while within the window.
    rig.draw(2);
    const Stack before = rig.model->stack.get();
    rig.click(rig.text("Free")->centre());
    EXPECT_EQ(rig.model->stack.get(), before);
    EXPECT_EQ(rig.undoLabels(), std::vector<std::string>{"Change Bloom"});
    rig.click(rig.text("Bar")->centre());
    EXPECT_EQ(rig.layer(0).rhythm, Rhythm::bar);
    EXPECT_EQ(rig.undoLabels(), std::vector<std::string>{"Change Bloom"});
}

// The flag tells whether the diamond is already lit: unlit, the help offers what a click would do;
// lit, it says what happens now and how to stop it.
TEST(MusicTab, TheSpeedDiamondNamesTheCardsPulse) {
    EXPECT_EQ(EffectCard::speedHelp(Pulse::hit, false), "Click so it hurries while Hit is loud");
    EXPECT_EQ(EffectCard::speedHelp(Pulse::low, true), "Hurries while Low is loud. Click to keep it steady.");
}

}  // namespace
}  // namespace tessaron
