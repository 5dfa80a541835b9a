// The card's actions menu as a table over actionSections (titles by state, the conditional items,
// words, choices and what each runs), the "⋯" button that opens it, and the switch of the header.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>

#include "card_rig.h"
#include "cards/animate_card.h"
#include "cards/more_button.h"
#include "kit/setting_switch.h"
#include "model/effect_kind.h"

namespace tessaron {
namespace {

using testkit::CardRig;
using testkit::headerMiddle;

// Section and title are joined by a slash, so an item of the untitled section starts with one, as
// in "/Remove".
std::vector<std::string> effectCardActionsTitles(const std::vector<ActionSection>& sections) {
    std::vector<std::string> all;
    for (const ActionSection& s : sections)
        for (const CardAction& a : s.items) all.push_back(s.title + "/" + a.title);
    return all;
}

// The first item with this title in any section, or null. The pointer reaches into `sections`:
// calling `run` on a temporary list in one expression is fine, but a pointer kept for later needs
// the list in a named variable.
const CardAction* find(const std::vector<ActionSection>& sections, const std::string& title) {
    for (const ActionSection& s : sections)
        for (const CardAction& a : s.items)
            if (a.title == title) return &a;
    return nullptr;
}

bool has(const std::vector<ActionSection>& sections, const std::string& title) {
    return find(sections, title) != nullptr;
}

TEST(EffectCardMenu, TitlesFollowTheCardsState) {
    CardRig rig;
    // Makes the card and its menu afresh at each call, so the titles come from the model as it is
    // after the last action.
    auto sections = [&] { return rig.card(0).actionSections(); };
    EXPECT_TRUE(has(sections(), "Turn Off"));
    EXPECT_TRUE(has(sections(), "Solo"));
    find(sections(), "Turn Off")->run();
    EXPECT_FALSE(rig.layer(0).enabled);
    // CardAnimation is shared, and its spring tells which animation the last change asked for: the
    // quick one for the switch.
    EXPECT_EQ(CardAnimation::shared().spring.response, CardAnimation::kQuick.response);
    EXPECT_TRUE(has(sections(), "Turn On"));
    find(sections(), "Solo")->run();
    EXPECT_EQ(rig.model->soloLayer.get(), rig.id(0));
    EXPECT_TRUE(has(sections(), "Stop Solo"));
    // With another card soloed the item reads "Solo" again, because the title asks whether this
    // card is the soloed one, not whether there is a solo.
    rig.model->soloLayer.set(rig.id(1));
    EXPECT_TRUE(has(sections(), "Solo"));
    rig.model->soloLayer.set(std::nullopt);

    // The whole menu of a middle card in a stack with no other list.
    EXPECT_EQ(effectCardActionsTitles(rig.card(1).actionSections()),
              (std::vector<std::string>{
                  "This card/Turn Off", "This card/Solo", "This card/Duplicate", "This card/Copy",
                  "This card/Reset", "Look/Presets", "Look/Save as Preset", "Look/Shuffle",
                  "Arrange/Group with Card Below", "Live/Assign Key or MIDI", "/Remove"}));
    const std::vector<ActionSection> menu = sections();
    EXPECT_EQ(find(menu, "Duplicate")->keys, "Ctrl+D");
    EXPECT_EQ(find(menu, "Copy")->keys, "Ctrl+Alt+C");
    EXPECT_EQ(find(menu, "Group with Card Below")->detail,
              "One switch and one Mix for both. Or Ctrl-click cards, then Group.");
}

TEST(EffectCardMenu, CopyAndMoveTargetsAreEveryListButTheCardsOwn) {
    CardRig rig;
    EXPECT_FALSE(has(rig.card(0).actionSections(), "Copy to"));
    EXPECT_FALSE(has(rig.card(0).actionSections(), "Move to"));

    // A media layer makes three lists: base, the layer and the mix.
    rig.model->stack.modify([](Stack& s) { s.upper.emplace_back(SourceSettings{}); });
    // Kept in a variable because `copyTo` and `moveTo` point into it for the rest of the test.
    const std::vector<ActionSection> sections = rig.card(0).actionSections();
    const CardAction* copyTo = find(sections, "Copy to");
    const CardAction* moveTo = find(sections, "Move to");
    ASSERT_TRUE(copyTo && moveTo);
    // An item with choices has an empty `run` here; the work is in the choices.
    EXPECT_FALSE(copyTo->run);
    ASSERT_EQ(copyTo->choices.size(), 2u);
    EXPECT_EQ(copyTo->choices[0].title,
              rig.model->layerName(LayerRef::upper(rig.model->stack.get().upper[0].id)));
    EXPECT_EQ(copyTo->choices[1].title, "Mix");
    ASSERT_EQ(moveTo->choices.size(), 2u);
    // The second choice is the mix, so the card leaves the base list, which drops from three cards
    // to two, and lands in `finish`.
    moveTo->choices[1].run();
    ASSERT_EQ(rig.model->stack.get().finish.size(), 1u);
    EXPECT_EQ(CardAnimation::shared().spring.response, CardAnimation::kSlower.response);

    // From the mix, the base list is a target and the mix is not.
    const Uuid moved = rig.model->stack.get().finish[0].id;
    // Made by hand because the rig's card() reads from the base list only.
    EffectCard mixCard{.model = rig.model.get(), .layer = rig.model->stack.get().finish[0]};
    const std::vector<ActionSection> mixMenu = mixCard.actionSections();
    const CardAction* back = find(mixMenu, "Copy to");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->choices.size(), 2u);
    EXPECT_EQ(back->choices[0].title, rig.model->layerName(LayerRef::base()));
    back->choices[0].run();
    // Two cards were left after the move, and the copy makes three again.
    EXPECT_EQ(rig.model->stack.get().layers.size(), 3u);
    // The copy has an id of its own; with a shared id, anything keyed by card id, such as the solo
    // or a link, could not tell the two apart.
    EXPECT_NE(rig.model->stack.get().layers.back().id, moved);
}

TEST(EffectCardMenu, GroupingItems) {
    CardRig rig;
    EXPECT_TRUE(has(rig.card(0).actionSections(), "Group with Card Below"));
    EXPECT_FALSE(has(rig.card(2).actionSections(), "Group with Card Below"));
    EXPECT_FALSE(has(rig.card(0).actionSections(), "Leave Group"));
    find(rig.card(0).actionSections(), "Group with Card Below")->run();
    EXPECT_TRUE(rig.layer(0).group.has_value());
    EXPECT_TRUE(has(rig.card(0).actionSections(), "Leave Group"));
    // Being in a group does not take the item away, as there is still a card below.
    EXPECT_TRUE(has(rig.card(0).actionSections(), "Group with Card Below"));
    // Only the last card of the list has nothing below it, and nothing in Arrange at all here.
    const std::vector<ActionSection> last = rig.card(2).actionSections();
    // A section with no items is left out altogether, so no bare title appears in the menu.
    EXPECT_TRUE(
        std::none_of(last.begin(), last.end(), [](const ActionSection& s) { return s.title == "Arrange"; }));
}

TEST(EffectCardMenu, PresetsAndTheirChoices) {
    CardRig rig;
    const std::vector<ActionSection> menu = rig.card(0).actionSections();
    const CardAction* presets = find(menu, "Presets");
    ASSERT_TRUE(presets);
    EXPECT_EQ(presets->detail, "Start from one of Glow's looks.");
    const std::vector<EffectPreset> offered = rig.model->presets(EffectKind::bloom);
    // Fatal, because the loop below indexes the choices by the number of presets offered.
    ASSERT_EQ(presets->choices.size(), offered.size());
    for (std::size_t i = 0; i < offered.size(); ++i) {
        EXPECT_EQ(presets->choices[i].title, offered[i].name);
        EXPECT_EQ(presets->choices[i].mine, offered[i].mine);
    }
    // A kind without presets keeps Save as Preset and Shuffle.
    for (EffectKind kind : allEffectKinds()) {
        if (!rig.model->presets(kind).empty()) continue;
        EffectCard card = rig.card(0);
        // Only the card's own copy of the layer changes. The menu follows the card's layer, so the
        // model can stay as it is.
        card.layer = EffectLayer(kind);
        const std::vector<ActionSection> sections = card.actionSections();
        EXPECT_FALSE(has(sections, "Presets"));
        EXPECT_TRUE(has(sections, "Save as Preset") && has(sections, "Shuffle"));
    }
}

TEST(EffectCardMenu, AssignSkipsOptionSettingsAndKeepsFullIndexes) {
    CardRig rig;
    // Counts the kinds that have an option setting, so that the test cannot pass merely because
    // none of them had anything to skip.
    int optionKinds = 0;
    for (EffectKind kind : allEffectKinds()) {
        SCOPED_TRACE(std::string(title(kind)));
        const std::vector<ParamSpec>& specs = params(kind);
        // Changes the model and not just a card, since the ids and labels below are read back
        // through the rig.
        rig.model->stack.modify([&](Stack& s) { s.layers[0] = EffectLayer(kind); });
        const std::vector<ActionSection> menu = rig.card(0).actionSections();
        const CardAction* assign = find(menu, "Assign Key or MIDI");
        ASSERT_TRUE(assign);
        const auto plain = std::count_if(specs.begin(), specs.end(),
                                         [](const ParamSpec& p) { return !p.scale.isOptions(); });
        // One choice for each setting that is not an option list, plus "On and Off" in front. A
        // kind with four settings, one of them options, gives 3 + 1 = 4 choices.
        ASSERT_EQ(assign->choices.size(), static_cast<std::size_t>(plain) + 1);
        EXPECT_EQ(assign->choices[0].title, "On and Off");
        assign->choices[0].run();
        EXPECT_EQ(rig.model->learning.get(), ControlMapping::Action::cardOn(rig.id(0)));
        // Starts at 1 because choice 0 is the switch, checked above.
        for (std::size_t i = 1; i < assign->choices.size(); ++i) {
            assign->choices[i].run();
            const auto learning = rig.model->learning.get();
            ASSERT_TRUE(learning && learning->kind == ControlMapping::Action::Kind::cardSetting);
            // `param` must index the full list of settings, not the shortened list of choices.
            // With settings plain, options, plain, the last choice has to carry 2; a 1 would land
            // on the option setting, and the name would not match.
            const ParamSpec& spec = specs.at(static_cast<std::size_t>(learning->param));
            EXPECT_EQ(spec.name, assign->choices[i].title);
            EXPECT_FALSE(spec.scale.isOptions());
        }
        // The comparison adds 1 for a kind with at least one option setting and 0 for the others.
        optionKinds += plain < static_cast<std::ptrdiff_t>(specs.size());
    }
    EXPECT_GT(optionKinds, 0);
    // The MIDI input is made once, before the first learning is set.
    EXPECT_EQ(rig.learningWhenMidiStarted, std::vector<bool>{false});
    // Starting to learn changes no card, so it leaves nothing to undo.
    EXPECT_TRUE(rig.undoLabels().empty());
}

TEST(EffectCardMenu, RemoveLinksRemovesEveryLinkOfTheSameAction) {
    CardRig rig;
    const Uuid id = rig.id(0);
    EXPECT_FALSE(has(rig.card(0).actionSections(), "Remove Links"));
    // Two knobs drive the same setting and a note drives the switch: three links but two actions.
    rig.model->mappings.set(
        {{Uuid::random(), ControlMapping::Trigger::control(0, 70),
          ControlMapping::Action::cardSetting(id, 0)},
         {Uuid::random(), ControlMapping::Trigger::control(0, 71),
          ControlMapping::Action::cardSetting(id, 0)},
         {Uuid::random(), ControlMapping::Trigger::note(0, 36), ControlMapping::Action::cardOn(id)}});
    const std::vector<ActionSection> menu = rig.card(0).actionSections();
    const CardAction* remove = find(menu, "Remove Links");
    ASSERT_TRUE(remove);
    // Taken from the model so that the expected text follows the setting's own name.
    const std::string setting = rig.model->mappingLabel(ControlMapping::Action::cardSetting(id, 0));
    EXPECT_EQ(remove->detail, "Knob 70: " + setting + ", Knob 71: " + setting + ", Note 36: Glow on and off");
    // There is one choice for each link, even where two links share an action.
    ASSERT_EQ(remove->choices.size(), 3u);
    EXPECT_EQ(remove->choices[1].title, "Knob 71");
    remove->choices[1].run();
    // Choosing Knob 71 takes Knob 70 with it, because both carry the same action: 3 - 2 = 1 link
    // left.
    ASSERT_EQ(rig.model->mappings.get().size(), 1u);
    EXPECT_EQ(rig.model->mappings.get()[0].trigger, ControlMapping::Trigger::note(0, 36));
}

TEST(EffectCardMenu, RemoveIsAloneInItsUntitledSectionAndTheOnlyDestructiveItem) {
    CardRig rig;
    // A second list brings in the copy and move items, so the checks run over a fuller menu.
    rig.model->stack.modify([](Stack& s) { s.upper.emplace_back(SourceSettings{}); });
    const std::vector<ActionSection> sections = rig.card(0).actionSections();
    ASSERT_FALSE(sections.empty());
    EXPECT_EQ(sections.back().title, "");
    ASSERT_EQ(sections.back().items.size(), 1u);
    EXPECT_EQ(sections.back().items[0].title, "Remove");
    EXPECT_FALSE(sections.back().items[0].icon.has_value());
    int destructive = 0;
    for (const ActionSection& s : sections) {
        // Comparing addresses works because the loop goes by reference; a copy would never equal
        // the last section.
        if (&s != &sections.back()) {
            EXPECT_NE(s.title, "");
        }
        for (const CardAction& a : s.items) destructive += a.destructive;
    }
    EXPECT_EQ(destructive, 1);
    // Run from a menu with no card view on screen, it removes at once.
    rig.h.frame([&] { sections.back().items[0].run(); });
    // Three cards less one in a single frame: with no view to play the leaving steps there is
    // nothing to wait for.
    EXPECT_EQ(rig.model->stack.get().layers.size(), 2u);
}

// [SECTION] The ⋯ button

struct MoreRig {
    testkit::KitHarness h{{600, 500}};
    // How many times the button has asked for its sections, which tells a list made at opening
    // from one made every frame.
    int made = 0;
    // For each run of the action, whether the shared dropdown was still open at that moment.
    std::vector<bool> openWhenRun;
    bool on = true;

    // The dropdown is shared between tests, and its list holds closures over this rig, so it must
    // be closed before the rig goes.
    ~MoreRig() { Dropdown::shared().close(); }
    void draw() {
        ImGui::SetCursorScreenPos({500, 20});
        MoreButton{.help = "Everything Glow can do",
                   .sections =
                       [this] {
                           ++made;
                           return std::vector<ActionSection>{
                               {.title = "This card",
                                .items = {{.title = on ? "Turn Off" : "Turn On", .run = [this] {
                                               openWhenRun.push_back(Dropdown::shared().isOpen());
                                               on = !on;
                                           }}}}};
                       }}
            .show("more");
    }
    void frame() {
        h.frame([this] { draw(); });
    }
    // Half the least width in from the button's left edge, and 6 points below its top at 20.
    ImVec2 centre() const { return {500 + MoreButton::kMinWidth / 2, 26}; }
    void click() {
        h.pointer(centre());
        frame();
        h.pointer(centre(), true);
        frame();
        h.pointer(centre(), false);
        frame();
    }
};

TEST(MoreButton, OpensATrailingSearchableListMadeAtEachOpening) {
    MoreRig rig;
    rig.frame();
    rig.click();
    // A few more frames for the panel to be laid out before its frame is read.
    for (int i = 0; i < 3; ++i) rig.frame();
    ASSERT_TRUE(Dropdown::shared().isOpen());
    // Still 1 although several frames were drawn with the list open, so the sections are not
    // rebuilt while it shows.
    EXPECT_EQ(rig.made, 1);
    const auto panel = Dropdown::shared().panel();
    ASSERT_TRUE(panel);
    // The list is trailing: its right edge lines up with the button's, and it grows to the left.
    EXPECT_NEAR(panel->max.x, 500 + MoreButton::size().x, 1);
    EXPECT_GE(panel->max.x - panel->min.x, MoreButton::kListWidth);
    // The panel may be wider than the list's nominal width, but by less than 40 points.
    EXPECT_LT(panel->max.x - panel->min.x, MoreButton::kListWidth + 40);

    // Return picks the first action: the dropdown is closed before it runs.
    rig.h.holdKey(SDL_SCANCODE_RETURN);
    rig.frame();
    rig.h.holdKey(SDL_SCANCODE_RETURN, false);
    for (int i = 0; i < 3; ++i) rig.frame();
    // The entry is false because the dropdown closed first, which leaves an action free to open
    // something of its own.
    EXPECT_EQ(rig.openWhenRun, std::vector<bool>{false});
    EXPECT_FALSE(rig.on);

    // Opened again, after the guard: made afresh, with the state of the moment.
    rig.h.frame([&] { rig.draw(); }, 0.5);
    rig.click();
    rig.frame();
    EXPECT_EQ(rig.made, 2);
}

TEST(MoreButton, HoverBrightensTheSignWithoutAnimation) {
    const Theme& theme = Theme::dusk();
    EXPECT_EQ(MoreButton::colour(theme, true), theme.ink);
    EXPECT_EQ(MoreButton::colour(theme, false), theme.ink.movedTowards(theme.bg, 0.38));
    MoreRig rig;
    std::vector<Painter::Mark> marks;
    rig.h.kit().setRecording(&marks);
    rig.h.pointer({10, 10});
    rig.frame();
    // A second frame, because ImGui knows the window under the pointer only from the one before.
    // These marks pile up, as nothing here clears them between frames, so the checks look at the
    // last one painted.
    rig.frame();
    ASSERT_FALSE(marks.empty());
    EXPECT_EQ(marks.back().colour, MoreButton::colour(theme, false));
    marks.clear();
    rig.h.pointer(rig.centre());
    rig.frame();
    ASSERT_FALSE(marks.empty());
    // Exactly ink on the first frame under the pointer; a fade would give a colour in between.
    EXPECT_EQ(marks.back().colour, theme.ink);
    // `marks` is declared after the rig and so destroyed before it; the recording must not outlive
    // it.
    rig.h.kit().setRecording(nullptr);
}

// [SECTION] The switch

TEST(SettingSwitch, AClickTapsAndAsksForTheOpposite) {
    testkit::KitHarness h{{100, 60}};
    bool on = false;
    std::vector<bool> asked;
    // Starts at a value that is no switch position, so a reading that never happened would show
    // up.
    double at = -1;
    auto draw = [&] {
        ImGui::SetCursorScreenPos({10, 10});
        SettingSwitch{.on = on, .label = "Glow", .action = [&](bool v) { asked.push_back(v); }}.show(
            "switch");
        // Read inside the frame, straight after the switch has been drawn under the same name.
        at = SettingSwitch::position("switch");
    };
    h.frame(draw);
    h.pointer({29, 20});
    h.frame(draw);
    h.pointer({29, 20}, true);
    h.frame(draw);
    h.pointer({29, 20}, false);
    h.frame(draw);
    // The switch hands over the opposite of what it was given and leaves `on` alone; `asked` holds
    // one entry for the whole click.
    EXPECT_EQ(asked, std::vector<bool>{true});
    EXPECT_EQ(h.haptics.performed, std::vector<Haptics::Pattern>{Haptics::Pattern::generic});
    EXPECT_DOUBLE_EQ(at, 0);  // the owner has not changed it
    // The owner takes up the change only now, and this, not the click, sets the knob moving.
    on = true;
    h.frame(draw);
    EXPECT_GT(at, 0);
    // Strictly between the ends after one frame, so the knob travels instead of jumping.
    EXPECT_LT(at, 1);
    for (int i = 0; i < 60; ++i) h.frame(draw);
    EXPECT_NEAR(at, 1, 1e-3);
}

}  // namespace
}  // namespace tessaron
