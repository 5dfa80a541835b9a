// The open card's body: the tabs with their titles, storage and counted heights, the preset bar, the
// live value and choice rows, the parameter rows, and the Shape and Layer tabs, drawn on the kit's
// harness from a model with its own settings store and a fake music frame.
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "card_rig.h"
#include "cards/animate_card.h"
#include "cards/live_rows.h"
#include "cards/param_rows.h"
#include "cards/setting_rows.h"
#include "kit/dot_slider.h"
#include "model/effect_kind.h"
#include "model/effect_preset.h"

namespace tessaron {
namespace {

using testkit::CardRig;
using Mark = Painter::Mark;
using Tap = Haptics::Pattern;

// Expected colours are read from this one theme, so the colour checks hold only while the rig's
// cards are drawn in it too.
const Theme& dusk = Theme::dusk();
// The text colour of an option that isn't chosen: ink taken 66% of the way to the background. The
// choice row test compares it exactly, so the fraction has to match the one the row draws with.
const RGB dimText = dusk.ink.movedTowards(dusk.bg, 0.66);

// Finds a parameter by its exact name and gives -1 when the kind has none. Callers check for that
// before they index with it or cast it to std::size_t, where -1 would become a huge index.
int paramIndex(EffectKind kind, const std::string& name) {
    const auto& specs = params(kind);
    for (std::size_t i = 0; i < specs.size(); ++i)
        if (specs[i].name == name) return static_cast<int>(i);
    return -1;
}

// Holds every pulse at the same 0.5 and leaves only the beat count to the caller, so any
// difference between two draws that comes from the music comes from the beats.
LiveEngine::Frame beatsFrame(double beats) {
    LiveEngine::Frame frame = LiveEngine::Frame::empty();
    frame.pulses = {0.5, 0.5, 0.5, 0.5, 0.5};
    frame.playing = true;
    frame.beats = beats;
    return frame;
}

// A rig with one open card of `kind` drawn 480 points wide, the body tall enough for every tab.
struct BodyRig : CardRig {
    // The stack is set before the card is opened, because id(0) names the layer just put there.
    // The music frame captures this rig and reads beats on each call, so a test can change beats
    // between draws, but the rig must stay where it was built.
    explicit BodyRig(EffectKind kind) : CardRig({kLeft + kWidth, 400}) {
        Stack stack;
        stack.layers = {EffectLayer(kind)};
        model->stack.set(stack);
        model->expandedLayers.set({id(0)});
        h.kit().setMusicFrame([this](double) { return beatsFrame(beats); });
    }
    // Position in the music, in beats. A new value reaches the card with the next frame drawn.
    double beats = 0;

    std::size_t shown = 0;  // the card drawn
    // Builds the card anew on every call, so a frame shows edits made to the model since the last
    // one.
    std::vector<EffectCard> cards() { return {card(shown)}; }
    // One frame is enough to see a change begin. Tests draw two or three to let the layout settle
    // and 60 to let an animation finish.
    void draw(int n = 1) {
        frames([this] { return cards(); }, n);
    }
    // Passes the card builder on to the rig's own click; alt is the modifier that puts a slider
    // back to its detent.
    void click(ImVec2 at, bool alt = false) {
        CardRig::click([this] { return cards(); }, at, false, false, alt);
    }
    // Copies the stack, changes its first layer and stores the whole stack again. It works on
    // layer 0 whatever shown says, and it adds no undo step, which the checks for an empty undo
    // list rely on.
    void edit(const std::function<void(EffectLayer&)>& change) {
        Stack s = model->stack.get();
        change(s.layers[0]);
        model->stack.set(s);
    }
    // Matches the whole text, so "Ink" doesn't find "Ink 2". The pointers lead into marks: take
    // the position or colour needed from them before drawing again.
    std::vector<const Mark*> texts(const std::string& what) const {
        std::vector<const Mark*> found;
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text == what) found.push_back(&m);
        return found;
    }
};

// [SECTION] Tabs

TEST(CardBody, TabsAreKeptPerCardAndTitledByTheirChanges) {
    BodyRig rig(EffectKind::halftone);
    const EffectCard card = rig.card(0);
    EXPECT_EQ(card.tab(), CardTab::shape) << "a new card opens on Shape";
    EXPECT_EQ(card.tabTitle(CardTab::layer), "Layer");
    rig.model->setBlend(rig.id(0), static_cast<int>(BlendMode::screen));
    EXPECT_EQ(rig.card(0).tabTitle(CardTab::layer), "Layer \u00b7");

    // Choosing Music by its segment; folded and opened again it shows Music, and after a restart.
    rig.draw(2);
    // Stops here when the segment wasn't drawn, since the next line takes the first match without
    // looking.
    ASSERT_FALSE(rig.texts("Music").empty());
    rig.click(rig.texts("Music")[0]->centre());
    EXPECT_EQ(rig.card(0).tab(), CardTab::music);
    rig.model->toggleCardOpen(rig.id(0));
    rig.model->toggleCardOpen(rig.id(0));
    EXPECT_EQ(rig.card(0).tab(), CardTab::music);
    // Copied now, because the model that knows the card's id is destroyed on the next line.
    const Uuid id = rig.id(0);
    // The first model goes before the store restarts, so what the second one finds must come from
    // the stored settings and not from memory still shared with the first.
    rig.model.reset();
    rig.xdg.restartStore();
    AppServices services;
    services.makeMidiInput = [](AppModel&) { return std::make_unique<MIDIInput>(nullptr); };
    AppModel again(Defaults::standard(), std::move(services));
    // at() throws when the card has no entry, so a lost tab fails the test instead of reading as a
    // default.
    EXPECT_EQ(again.cardTabs.get().at(id), CardTab::music);
}

TEST(CardBody, AClickOnTheChosenTabDoesNothing) {
    BodyRig rig(EffectKind::halftone);
    rig.draw(2);
    // Cleared after the first draws, so only taps from the click itself would be counted.
    rig.h.haptics.performed.clear();
    // The animation state is shared by the whole process, so the count is compared with a reading
    // taken just before the click and not with zero.
    const std::uint64_t changes = CardAnimation::shared().changes;
    rig.click(rig.texts("Shape")[0]->centre());
    EXPECT_TRUE(rig.h.haptics.performed.empty());
    EXPECT_EQ(CardAnimation::shared().changes, changes);
    // Shape is the tab a card has without an entry. Clicking it must not store one.
    EXPECT_TRUE(rig.model->cardTabs.get().empty());
}

// Rows are 30 high with 4 between them. Flow's Layer tab has three rows, 3 × 30 + 2 × 4 = 98, and
// choosing the lights adds a fourth, 98 + 34 = 132. A stepping blend likewise adds one row to
// halftone's Music tab, 114 + 34 = 148.
TEST(CardBody, TabHeightsAreCountedFromTheRows) {
    // Read from the parameter table so that adding a halftone parameter doesn't break the case.
    // With n parameters the Shape tab has n + 1 rows and n gaps.
    const double n = static_cast<double>(params(EffectKind::halftone).size());
    struct Case {
        const char* name;
        EffectKind kind;
        CardTab tab;
        std::function<void(EffectLayer&)> change;
        double height;
    } cases[] = {
        {"halftone on Shape", EffectKind::halftone, CardTab::shape, nullptr, (n + 1) * 30 + n * 4},
        {"flow on Layer", EffectKind::flow, CardTab::layer, nullptr, 98},
        {"flow on Layer in the lights", EffectKind::flow, CardTab::layer,
         [](EffectLayer& c) { c.region = Region::lights; }, 132},
        {"a grown card on Music", EffectKind::poppies, CardTab::music, nullptr, 216},
        {"halftone on Music", EffectKind::halftone, CardTab::music, nullptr, 114},
        {"halftone on Music, its blend stepping", EffectKind::halftone, CardTab::music,
         [](EffectLayer& c) { c.blendSteps = true; }, 148},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case keeps one case's edits and stored tab out of the next.
        BodyRig rig(c.kind);
        // Cases without a change hold an empty function, and calling that would throw.
        if (c.change) rig.edit(c.change);
        rig.model->setCardTab(c.tab, rig.id(0));
        EXPECT_EQ(rig.card(0).tabHeight(), c.height);
        // The body shows that height under the tab row once the card has settled.
        rig.draw(3);
        // The counted height is checked exactly, the drawn one within half a point. The sum adds
        // the tab row, the space under it, the body spacing and the bottom margin to the counted
        // rows.
        const double body = rig.look(0).body;
        EXPECT_NEAR(body,
                    EffectCard::kTabRow + EffectCard::kTabRowBottom + EffectCard::kBodySpacing + c.height +
                        EffectCard::kBodyBottom,
                    0.5);
    }
}

// [SECTION] The preset bar

TEST(CardBody, PresetBarOffersPresetsShuffleAndTheMenu) {
    // A kind without presets begins with Shuffle.
    std::optional<EffectKind> bare;
    {
        // Only here to ask a model for its presets, and gone at the end of the block. The loop has
        // no break, so the last kind without presets is the one used.
        BodyRig probe(EffectKind::halftone);
        for (EffectKind k : allEffectKinds())
            if (probe.model->presets(k).empty()) bare = k;
    }
    // When every kind has presets there is nothing to try, and this part is skipped.
    if (bare) {
        BodyRig rig(*bare);
        rig.draw(2);
        EXPECT_TRUE(rig.texts("Presets").empty());
        EXPECT_FALSE(rig.card(0).presetList([] {}));
        const Mark* shuffle = rig.texts("Shuffle").at(0);
        // A separator left of Shuffle would mean that the bar still keeps a place for the Presets
        // button.
        for (const Mark* slash : rig.texts("/")) EXPECT_GT(slash->min.x, shuffle->max.x);
    }

    BodyRig rig(EffectKind::halftone);
    ASSERT_FALSE(rig.model->presets(EffectKind::halftone).empty());
    // Gives the list one preset of the user's own, so that both kinds of detail line appear: the
    // built-in ones come first and the kept one last.
    rig.model->keepPreset(rig.id(0), "Mine");
    const std::optional<ActionsList> list = rig.card(0).presetList([] {});
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->searchable);
    EXPECT_EQ(list->width, 280);
    ASSERT_EQ(list->sections.size(), 2u);
    EXPECT_EQ(list->sections[0].title, "Halftone presets");
    const auto& items = list->sections[0].items;
    EXPECT_EQ(items.front().detail, "Tessaron's.");
    EXPECT_EQ(items.back().title, "Mine");
    EXPECT_EQ(items.back().detail, "Yours.");
    // Saving stands in a section of its own with no title, apart from the presets.
    EXPECT_EQ(list->sections[1].title, "");
    ASSERT_EQ(list->sections[1].items.size(), 1u);
    EXPECT_EQ(list->sections[1].items[0].title, "Save as Preset");

    // The bar reads "Presets ⌄ / Shuffle / ⋯"; two shuffles in a second make one step.
    rig.draw(2);
    const Mark* presets = rig.texts("Presets").at(0);
    const Mark* shuffle = rig.texts("Shuffle").at(0);
    EXPECT_LT(presets->max.x, shuffle->min.x);
    // Copied out of the mark because the first click draws new frames, and the second click needs
    // the same place.
    const ImVec2 at = shuffle->centre();
    // Emptied so that the final check sees the steps of the two clicks and nothing earlier.
    rig.model->undoSteps.set({});
    rig.click(at);
    rig.click(at);
    EXPECT_EQ(rig.undoLabels(), std::vector<std::string>{"Shuffle (Halftone)"});
}

// [SECTION] The live value row

struct RowHarness {
    testkit::KitHarness h{{400, 60}};
    // The row's width, measured inside the frame before the row is drawn. It is 0 until the first
    // frame, so diamond() is of use only after that.
    float width = 0;
    void frame(const std::function<void()>& draw) {
        h.frame([&] {
            ImGui::SetCursorScreenPos({10, 10});
            width = ImGui::GetContentRegionAvail().x;
            draw();
        });
    }
    // The diamond's centre lies 11 in from the row's right edge and 15 down, half of a 30 point
    // row. A width of 380 gives (379, 25).
    ImVec2 diamond() const { return {10 + width - 11, 25}; }
};

TEST(CardBody, LiveValueRowHelpsAndToggles) {
    // The wording depends on whether the value reacts and then on the sign of its reach: a still
    // value offers to move, a reach of 0 reads as moving with the pulse, and a negative one as
    // being pulled down.
    EXPECT_EQ(LiveValueRow::diamondHelp(Pulse::low, false, 1), "Click to move this with Low");
    EXPECT_EQ(LiveValueRow::diamondHelp(Pulse::beat, true, 0), "Moves with Beat. Click to hold still.");
    EXPECT_EQ(LiveValueRow::diamondHelp(Pulse::hit, true, -0.2), "Hit pulls this down. Click to hold still.");
    LiveValueRow row{.title = "Size", .value = 0.4, .reacts = false, .reach = 0, .help = "Size"};
    EXPECT_EQ(row.sliderHelp(), "Size");
    EXPECT_FALSE(row.inverted());
    row.reacts = true;
    EXPECT_EQ(row.sliderHelp(), "Size. Drag the ring to set how far the music moves it.");
    EXPECT_FALSE(row.inverted()) << "a reach of 0 is not inverted";
    row.reach = -0.01;
    EXPECT_TRUE(row.inverted());

    int toggles = 0;
    RowHarness rh;
    const LiveValueRow plain{.title = "Size", .value = 0.4, .onToggle = [&] { ++toggles; }};
    // This first frame lays the row out and fills in the width that diamond() needs.
    rh.frame([&] { plain.show("row"); });
    rh.h.pointer(rh.diamond(), true);
    rh.frame([&] { plain.show("row"); });
    // The press and the release each get a frame of their own, so the row sees both. Together they
    // must toggle once, not twice.
    rh.h.pointer(rh.diamond(), false);
    rh.frame([&] { plain.show("row"); });
    EXPECT_EQ(toggles, 1);
}

TEST(CardBody, LiveValueRowHoldsItsTitleWhileDragged) {
    std::vector<double> changes;
    const LiveValueRow row{
        .title = "Size", .value = 0.4, .onChange = [&](double v) { changes.push_back(v); }};
    // Without a focus the drag edits and holds nothing.
    RowHarness bare;
    float sliderX = 0;
    bare.frame([&] {
        // The slider starts after the title and a gap of 12, and the row itself starts at 10. The
        // title is measured inside the frame, where the font is at hand.
        sliderX = 10 + RowLabel{"Size"}.size().x + 12;
        row.show("row");
    });
    const ImVec2 press{sliderX + 30, 25};
    bare.h.pointer(press, true);
    bare.frame([&] { row.show("row"); });
    bare.h.pointer({press.x + 20, press.y}, true);
    bare.frame([&] { row.show("row"); });
    bare.h.pointer({press.x + 20, press.y}, false);
    bare.frame([&] { row.show("row"); });
    EXPECT_FALSE(changes.empty());

    // With one, the title is held while dragged; letting go keeps a title another row took meanwhile.
    RowFocus focus;
    RowHarness rh;
    const auto draw = [&] {
        // The scope lives until the lambda returns, so the focus is in reach for as long as the
        // row draws and for nothing after it.
        RowFocusScope scope(focus);
        row.show("row");
    };
    rh.frame(draw);
    rh.h.pointer(press, true);
    rh.frame(draw);
    EXPECT_EQ(focus.held.get(), std::optional<std::string>("Size"));
    // Stands for another row taking the title while the button is still down. On release the row
    // may clear the focus only if its own title is still held.
    focus.held.set("Mix");
    rh.h.pointer(press, false);
    rh.frame(draw);
    EXPECT_EQ(focus.held.get(), std::optional<std::string>("Mix"));
}

// [SECTION] The choice row

TEST(CardBody, ChoiceRowStoresWhatTheClickShowsWhileStepping) {
    ChoiceRow row{.options = {"A", "B", "C"}, .steps = true};
    // While stepping, the option shown is the stored one plus the step count, wrapped round. At
    // step 5 of three options a click on 0 stores 1, since (1 + 5) mod 3 = 0, and a click on 2
    // stores 0, since (0 + 5) mod 3 = 2.
    EXPECT_EQ(row.stored(0, 5), 1);
    EXPECT_EQ(row.stored(2, 5), 0);
    row.steps = false;
    EXPECT_EQ(row.stored(0, 5), 0) << "without stepping the click is stored as is";
    EXPECT_EQ(ChoiceRow::diamondHelp(StepRate::fourBars, true),
              "Steps to the next option every 4 bars. Click to hold still.");
    EXPECT_EQ(ChoiceRow::diamondHelp(StepRate::beat, false), "Click to step this every beat");

    // A parameter of three options ("Square", "Circle", "Bar") stepping per bar from option 0: Bar at
    // beat 20, then a click on Square stores option 1 and Square shows at once.
    std::optional<EffectKind> kind;
    // Any kind with such a parameter will do, and the last match wins. The index is checked for -1
    // before params(k) is indexed with it, so the order of the conditions matters.
    for (EffectKind k : allEffectKinds())
        if (!isGrown(k) && paramIndex(k, "Shape") >= 0 &&
            params(k)[paramIndex(k, "Shape")].scale.choices.size() == 3)
            kind = k;
    ASSERT_TRUE(kind);
    BodyRig rig(*kind);
    const int shape = paramIndex(*kind, "Shape");
    rig.edit([&](EffectLayer& c) {
        c.values[static_cast<std::size_t>(shape)] = 0;
        c.reacts[static_cast<std::size_t>(shape)] = true;
        c.step = StepRate::bar;
    });
    // With four beats to the bar, beat 20 is step 5, and 5 mod 3 = 2 is the third option, Bar.
    rig.beats = 20;
    rig.draw(2);
    EXPECT_EQ(rig.texts("Bar").at(0)->colour, dusk.ink);
    EXPECT_EQ(rig.texts("Square").at(0)->colour, dimText);
    rig.click(rig.texts("Square").at(0)->centre());
    // Choices are stored as fractions of the last index, so option 1 of three is 1 / 2 = 0.5.
    EXPECT_DOUBLE_EQ(rig.layer(0).values[static_cast<std::size_t>(shape)], 0.5);
    rig.draw();
    EXPECT_EQ(rig.texts("Square").at(0)->colour, dusk.ink);
}

TEST(CardBody, BlendStepsAndListsItsDetails) {
    BodyRig rig(EffectKind::flow);
    rig.model->setCardTab(CardTab::layer, rig.id(0));
    rig.edit([](EffectLayer& c) {
        c.blend = BlendMode::difference;
        c.blendSteps = true;
        c.step = StepRate::beat;
    });
    const struct {
        double beats;
        const char* shown;
    } steps[] = {{0, "Difference \u203a"}, {1, "Soft light \u203a"}};
    // One step each beat, starting from the stored Difference: beat 1 shows Soft light and beat 2
    // Normal. The first two appear with the arrow, on the segment that opens the list, while
    // Normal has a segment of its own.
    for (const auto& s : steps) {
        rig.beats = s.beats;
        rig.draw(2);
        EXPECT_FALSE(rig.texts(s.shown).empty()) << s.shown;
    }
    rig.beats = 2;
    rig.draw(2);
    EXPECT_EQ(rig.texts("Normal").at(0)->colour, dusk.ink);

    // The list behind "More ›" carries the blend modes' lines.
    rig.edit([](EffectLayer& c) { c.blendSteps = false; });
    rig.draw(2);
    // With stepping off the stored mode shows again although the beat is still 2, so this is the
    // text to click.
    rig.click(rig.texts("Difference \u203a").at(0)->centre());
    rig.draw(2);
    EXPECT_FALSE(rig.texts("Inverts where it's bright. Psychedelic.").empty());
    EXPECT_FALSE(rig.texts("A gentle Overlay, like a tint of light.").empty());
}

// [SECTION] Parameter rows

TEST(CardBody, ParamRowsMapChoicesAndEditTheCard) {
    BodyRig rig(EffectKind::halftone);
    const int size = paramIndex(EffectKind::halftone, "Size");
    // Any valid index serves these checks, because each row brings its own spec; the first is
    // taken when there is no Size.
    const int at = size >= 0 ? size : 0;
    // Builds a row from the layer as it is at the call, so it is called again after each edit. An
    // index below zero stands for the default parameter.
    const auto row = [&](ParamSpec spec, int index = -1) {
        return ParamRow{
            .model = rig.model.get(), .layer = rig.layer(0), .index = index < 0 ? at : index, .spec = spec};
    };
    rig.edit([&](EffectLayer& c) { c.values[static_cast<std::size_t>(at)] = 0.7; });
    // With one option there is no last index to divide by: the selection must be 0 whatever the
    // value, here 0.7, and selecting it writes 0.
    const ChoiceRow single = row({"One", ParamScale::options({"Only"}), 0}).choiceRow();
    EXPECT_EQ(single.selection, 0);
    single.onSelect(0);
    EXPECT_EQ(rig.layer(0).values[static_cast<std::size_t>(at)], 0);

    rig.edit([&](EffectLayer& c) { c.values[static_cast<std::size_t>(at)] = 0.5; });
    const ChoiceRow four = row({"Four", ParamScale::options({"a", "b", "c", "d"}), 0}).choiceRow();
    // 0.5 of the last index 3 is 1.5, which rounds up to 2. Selecting option 1 writes 1 / 3 back.
    EXPECT_EQ(four.selection, 2);
    four.onSelect(1);
    EXPECT_DOUBLE_EQ(rig.layer(0).values[static_cast<std::size_t>(at)], 1.0 / 3.0);

    // A parameter past the card's lists shows its initial value, does not react, and edits nothing.
    const int past = static_cast<int>(rig.layer(0).values.size());
    rig.model->undoSteps.set({});
    const ParamRow beyond = row({"Ghost", ParamScale::percent(), 0.25}, past);
    EXPECT_EQ(beyond.value(), 0.25);
    EXPECT_FALSE(beyond.reacts());
    beyond.liveValueRow().onChange(0.9);
    beyond.liveValueRow().onToggle();
    beyond.liveValueRow().onReach(0.3);
    EXPECT_TRUE(rig.undoLabels().empty());

    // A reach edit without a reach entry records nothing.
    rig.edit([](EffectLayer& c) { c.reach.clear(); });
    row({"Size", ParamScale::percent(), 0.5}).liveValueRow().onReach(0.3);
    EXPECT_TRUE(rig.undoLabels().empty());
}

TEST(CardBody, DraggingAParameterIsOneStep) {
    BodyRig rig(EffectKind::halftone);
    rig.draw(3);
    const std::string first = params(EffectKind::halftone)[0].name;
    const Mark* label = rig.texts(first).at(0);
    // The slider begins after the fixed title column and a gap of 12, however short the title is;
    // 30 more lands inside it. Both coordinates are copied before the next draw replaces the
    // marks.
    const float x = label->min.x + RowLabel::kTitleWidth + 12 + 30;
    const float y = label->centre().y;
    rig.model->undoSteps.set({});
    // A frame with the pointer resting there comes before the press, as it would with a real
    // mouse.
    rig.h.pointer({x, y});
    rig.draw();
    rig.h.pointer({x, y}, true);
    rig.draw();
    // Four moves of 10 points with the button down, each with its own frame, change the value
    // several times. They must still join into one undo step.
    for (int i = 1; i <= 4; ++i) {
        rig.h.pointer({x + 10.0f * static_cast<float>(i), y}, true);
        rig.draw();
    }
    rig.h.pointer({x + 40, y}, false);
    rig.draw();
    EXPECT_EQ(rig.undoLabels(), std::vector<std::string>{"Change Halftone"});
}

TEST(CardBody, GrownRowsLineUpTheirFieldsWithOtherCards) {
    // The right edges of the first parameter's value text, on a grown card and on halftone.
    const auto fieldRight = [](EffectKind kind) {
        BodyRig rig(kind);
        rig.draw(3);
        const ParamSpec& spec = params(kind)[0];
        const std::string text = spec.scale.text(rig.layer(0).values[0]);
        const auto found = rig.texts(text);
        // The last match is taken, since the same text could also stand earlier in the card. A
        // missing text gives -1, which fails the checks below.
        return found.empty() ? -1.0f : found.back()->max.x;
    };
    const float grown = fieldRight(EffectKind::poppies);
    const float other = fieldRight(EffectKind::halftone);
    ASSERT_GT(grown, 0);
    EXPECT_NEAR(grown, other, 0.5);
}

// [SECTION] The Shape tab

TEST(CardBody, ShapeTabColours) {
    EXPECT_TRUE(BodyRig(EffectKind::grain).card(0).colourChoices().empty());
    EXPECT_EQ(BodyRig(EffectKind::ascii).card(0).colourChoices(),
              (std::vector<PrintColour>{PrintColour::palette, PrintColour::pick}));

    BodyRig halftone(EffectKind::halftone);
    // Two components don't make a colour, so the well falls back to the theme's ink.
    halftone.edit([](EffectLayer& c) { c.inkColour = std::vector<double>{0.1, 0.2}; });
    EXPECT_EQ(halftone.card(0).colourWells(dusk).at(0).colour, dusk.ink);

    BodyRig riso(EffectKind::riso);
    const auto wells = riso.card(0).colourWells(dusk);
    ASSERT_EQ(wells.size(), 3u);
    EXPECT_EQ(wells[1].name, "Ink 2");
    wells[1].set({0.2, 0.4, 0.6});
    EXPECT_EQ(riso.layer(0).ink2Colour, (std::optional<std::vector<double>>{{0.2, 0.4, 0.6}}));
    EXPECT_EQ(riso.undoLabels(), std::vector<std::string>{"Change Ink 2 (Riso)"});

    // Pick shows the wells' names.
    riso.edit([](EffectLayer& c) { c.printColour = PrintColour::pick; });
    riso.draw(2);
    for (const char* name : {"Ink", "Ink 2", "Paper"}) EXPECT_FALSE(riso.texts(name).empty()) << name;
    // Palette fades them out; the picked colour stays in the card.
    riso.model->setPrintColour(riso.id(0), PrintColour::palette);
    riso.draw();
    EXPECT_FALSE(riso.texts("Ink 2").empty()) << "still fading";
    // 60 frames are enough for the fade to end, after which the names are no longer drawn at all.
    riso.draw(60);
    EXPECT_TRUE(riso.texts("Ink 2").empty());
    EXPECT_TRUE(riso.layer(0).ink2Colour);
}

TEST(CardBody, ShapeTabPoint) {
    // A point close to its effect's home is named, others read as whole percents. For ripple,
    // 0.001 off still counts as home and 0.003 doesn't, so that point reads "50, 50". Home differs
    // by kind: flower's is at 0.4 down and still called Center.
    const struct {
        EffectKind kind;
        double x, y;
        const char* text;
    } cases[] = {
        {EffectKind::flower, 0.5, 0.4, "Center"},    {EffectKind::flower, 0.333, 0.75, "33, 75"},
        {EffectKind::mycelium, 0.5, 0.92, "Bottom"}, {EffectKind::ripple, 0.501, 0.499, "Center"},
        {EffectKind::ripple, 0.5, 0.503, "50, 50"},
    };
    for (const auto& c : cases) {
        BodyRig rig(c.kind);
        rig.edit([&](EffectLayer& l) {
            l.pointX = c.x;
            l.pointY = c.y;
        });
        EXPECT_EQ(rig.card(0).pointText(), c.text);
    }

    // A click on the point puts it back.
    BodyRig rig(EffectKind::flower);
    rig.edit([](EffectLayer& l) {
        l.pointX = 0.333;
        l.pointY = 0.75;
    });
    rig.draw(3);
    rig.click(rig.texts("33, 75").at(0)->centre());
    EXPECT_EQ(rig.layer(0).pointX, 0.5);
    EXPECT_EQ(rig.layer(0).pointY, 0.4);
    rig.draw();
    EXPECT_FALSE(rig.texts("Center").empty());
}

TEST(CardBody, EditOnStageFocusesOnlyAnOpenCard) {
    BodyRig rig(EffectKind::flower);
    // The rig opens its card when built, so both the open set and the focus are emptied to get a
    // closed card.
    rig.model->expandedLayers.set({});
    rig.model->expandedLayer.set(std::nullopt);
    rig.h.frame([&] { rig.card(0).editOnStage(); });
    // The tap is felt even though a closed card takes no focus.
    EXPECT_EQ(rig.h.haptics.performed, std::vector<Tap>{Tap::alignment});
    EXPECT_EQ(rig.model->expandedLayer.get(), std::nullopt);

    // Two open cards, the first in focus: the second offers the button, which focuses it.
    Stack s = rig.model->stack.get();
    s.layers.push_back(EffectLayer(EffectKind::ripple));
    rig.model->stack.set(s);
    rig.model->expandedLayers.set({rig.id(0), rig.id(1)});
    rig.model->expandedLayer.set(rig.id(0));
    // From here on draw() and click() work on the second card.
    rig.shown = 1;
    rig.draw(2);
    ASSERT_FALSE(rig.texts("Edit on stage").empty());
    rig.click(rig.texts("Edit on stage").at(0)->centre());
    EXPECT_EQ(rig.model->expandedLayer.get(), std::optional<Uuid>(rig.id(1)));
    rig.draw();
    EXPECT_FALSE(rig.texts("Drag on the stage").empty());
    EXPECT_TRUE(rig.texts("Edit on stage").empty());
}

// [SECTION] The Layer tab

TEST(CardBody, LayerRowsFollowTheCard) {
    // A grown card has a row for what it is made of, and as glass it has no Blend. The lights add
    // Spread at the end.
    BodyRig glass(EffectKind::poppies);
    glass.edit([](EffectLayer& c) { c.made = Made::glass; });
    EXPECT_EQ(glass.card(0).layerRowTitles(), (std::vector<std::string>{"Made of", "Mix", "Where"}));
    glass.edit([](EffectLayer& c) { c.region = Region::lights; });
    EXPECT_EQ(glass.card(0).layerRowTitles(),
              (std::vector<std::string>{"Made of", "Mix", "Where", "Spread"}));
    EXPECT_EQ(BodyRig(EffectKind::halftone).card(0).layerRowTitles(),
              (std::vector<std::string>{"Mix", "Blend", "Where"}));

    // Grown is offered after a grown card only.
    BodyRig rig(EffectKind::halftone);
    Stack s = rig.model->stack.get();
    s.layers.push_back(EffectLayer(EffectKind::poppies));
    s.layers.push_back(EffectLayer(EffectKind::bloom));
    rig.model->stack.set(s);
    EXPECT_EQ(rig.card(0).whereChoices().size(), 4u);
    // Card 2 comes after the poppies at 1, card 0 before them.
    EXPECT_EQ(rig.card(2).whereChoices().back(), Region::grown);

    // Rounds to the nearest whole percent: 0.5 goes up to 1 and 0.4 down to 0.
    EXPECT_EQ(EffectCard::percentText(0.005), "1%");
    EXPECT_EQ(EffectCard::percentText(0.004), "0%");
}

TEST(CardBody, LayerResetsGoBackToTheirDetents) {
    BodyRig rig(EffectKind::halftone);
    rig.model->setCardTab(CardTab::layer, rig.id(0));
    rig.edit([](EffectLayer& c) {
        c.mix = 0.3;
        c.region = Region::lights;
        c.spread = 0.9;
    });
    rig.draw(3);
    for (const char* title : {"Mix", "Spread"}) {
        const Mark* label = rig.texts(title).at(0);
        // The last argument is alt. A plain click there would set the slider to that place; with
        // alt the place doesn't matter and the value returns to its detent.
        rig.click({label->min.x + RowLabel::kTitleWidth + 12 + 40, label->centre().y}, true);
    }
    EXPECT_EQ(rig.layer(0).mix, 1.0);
    EXPECT_EQ(rig.layer(0).spread, 0.5);
    rig.draw(60);  // the fields count to their new numbers
    EXPECT_FALSE(rig.texts("100%").empty());
    EXPECT_FALSE(rig.texts("50%").empty());
}

TEST(CardBody, TypedMixIsReadAsPercentAndARejectedTextCommitsNothing) {
    BodyRig rig(EffectKind::halftone);
    rig.model->setCardTab(CardTab::layer, rig.id(0));
    rig.draw(3);
    rig.model->undoSteps.set({});
    const auto typeIn = [&](const char* typed) {
        // The field is found by the number it shows, so this knows the two values that the mix has
        // in this test.
        rig.click(rig.texts("100%").empty() ? rig.texts("40%").at(0)->centre()
                                            : rig.texts("100%").at(0)->centre());
        // Lets the field open for typing before the characters are queued. They are read by the
        // frame after that.
        rig.draw(3);
        ImGui::GetIO().AddInputCharactersUTF8(typed);
        rig.draw();
        rig.h.holdKey(SDL_SCANCODE_RETURN);
        rig.draw();
        // Return is let go again so that the next call makes a fresh press, and the 60 frames let
        // the field count to its new number.
        rig.h.holdKey(SDL_SCANCODE_RETURN, false);
        rig.draw(60);
    };
    typeIn("lots");
    // Text that isn't a number leaves both the mix and the undo list as they were.
    EXPECT_EQ(rig.layer(0).mix, 1.0);
    EXPECT_TRUE(rig.undoLabels().empty());
    typeIn("40");
    EXPECT_DOUBLE_EQ(rig.layer(0).mix, 0.4);
    EXPECT_EQ(rig.undoLabels(), std::vector<std::string>{"Change Halftone"});
}

TEST(CardBody, LayerRowsBelowANewRowMoveDown) {
    BodyRig rig(EffectKind::poppies);
    rig.model->setCardTab(CardTab::layer, rig.id(0));
    rig.edit([](EffectLayer& c) { c.made = Made::glass; });
    rig.draw(3);
    // Taken once the card has settled, as the base for both comparisons below.
    const float before = rig.texts("Where").at(0)->min.y;
    rig.model->setMade(rig.id(0), Made::ink);  // brings Blend back above Where
    rig.draw();
    // One frame after the change the row must be strictly between its old and new places, which
    // shows that it glides and doesn't jump.
    const float moving = rig.texts("Where").at(0)->min.y;
    rig.draw(60);
    const float after = rig.texts("Where").at(0)->min.y;
    EXPECT_FLOAT_EQ(after - before, 30 + EffectCard::kRowSpacing);
    EXPECT_GT(moving, before);
    EXPECT_LT(moving, after);
}

}  // namespace
}  // namespace tessaron
