// The panel's two layer menus on a real model: "+ Add layer" with its three rows, what each adds, in
// which spring and after the dropdown has closed, and its label's colours; and the menu of a media
// layer's line on the mix card: its sections for the layer's place, its learned links, and what each
// action and choice does (with its spring), in both of the menu's presentations.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cards/action_menu_items.h"
#include "cards/actions_list.h"
#include "cards/animate_card.h"
#include "cards/view_model.h"
#include "kit/dropdown.h"
#include "kit/painter.h"
#include "kit/with_spring.h"
#include "panel/add_layer_menu.h"
#include "panel/mix_card.h"
#include "sources/open_panel.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;
using Action = ControlMapping::Action;
using Trigger = ControlMapping::Trigger;

// "label", or "label @0.34" for a change made inside a spring; "(open)" when the dropdown was still open.
std::string entry(const std::string& what) {
    std::string out = what;
    // std::to_string writes six decimals, so a response of 0.34 becomes "0.340000" and its first
    // four characters, "0.34", are kept. The spring is read at the moment of the call, so an
    // observer that calls this records the spring its change ran in.
    if (const auto spring = Animation::current()) out += " @" + std::to_string(spring->response).substr(0, 4);
    if (Dropdown::shared().isOpen()) out += " (open)";
    return out;
}

// A model whose steps, shown layer, learning and file panel are written down as they happen.
class LayerMenuTest : public ::testing::Test {
protected:
    LayerMenuTest() {
        // The newest step's label is logged. The steps can also be emptied, and then there is no
        // last label to read, hence the check.
        model.undoSteps.observe([this] {
            if (!model.undoSteps.get().empty()) log.push_back(entry(model.undoSteps.get().back().label));
        });
        model.shownLayer.observe([this] { log.push_back(entry("show " + model.shownLayer.get().key())); });
        model.learning.observe([this] { log.push_back(entry("learn")); });
        // The request is logged and its callback kept, so a test decides when, and with which
        // files, the panel answers. A later request replaces the callback kept from an earlier
        // one.
        model.mediaPanel = [this](const OpenPanelRequest& request,
                                  std::function<void(std::vector<Path>)> done) {
            log.push_back(entry("panel " + request.acceptLabel));
            answer = std::move(done);
        };
    }
    // The dropdown is shared by the whole process. A test that ends with it open would otherwise
    // hand it on to the next one.
    ~LayerMenuTest() override { Dropdown::shared().close(); }

    using Path = AppModel::Path;

    // Appends `count` ground layers directly, without steps.
    std::vector<MediaLayer> layers(int count) {
        model.stack.modify([&](Stack& s) {
            for (int i = 0; i < count; ++i) s.upper.emplace_back(SourceSettings{});
        });
        // Returned by value: the copy keeps the ids, titles and order of this moment, however the
        // model changes afterwards.
        return model.stack.get().upper;
    }

    testkit::ViewModel rig{{420, 520}};
    // Bound to what rig owns, so it has to stay declared after rig: members are initialised in the
    // order of their declaration.
    AppModel& model = *rig.model;
    std::vector<std::string> log;
    std::function<void(std::vector<Path>)> answer;
};

// [SECTION] Add layer

std::vector<Mark> textMarks(const std::vector<Mark>& marks, const std::string& text) {
    // Copies in drawing order, matched on the whole text. They stay valid after the recording they
    // came from is gone, which lets callers pass the result of frame() directly.
    std::vector<Mark> found;
    for (const Mark& mark : marks)
        if (mark.kind == Mark::Kind::text && mark.text == text) found.push_back(mark);
    return found;
}

class AddLayerMenuTest : public LayerMenuTest {
protected:
    std::vector<Mark> frame() {
        std::vector<Mark> marks;
        rig.h.kit().setRecording(&marks);
        rig.h.frame([this] {
            ImGui::SetCursorScreenPos({300, 20});
            AddLayerMenu{.model = &model}.show("add");
        });
        // The kit holds a pointer to the local vector, so recording has to stop before this
        // function returns.
        rig.h.kit().setRecording(nullptr);
        return marks;
    }
    void click(ImVec2 at) {
        // Press and release each get a frame of their own, so that the button is seen going down
        // in one and up in the next.
        rig.h.pointer(at, true);
        frame();
        rig.h.pointer(at, false);
        frame();
    }
    // Opens the dropdown and clicks the row titled `title`.
    void choose(const std::string& title) {
        click(textMarks(frame(), AddLayerMenu::kLabel).at(0).centre());
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(Dropdown::shared().isOpen());
        frame();
        const auto rows = textMarks(frame(), title);
        // Exactly one text may match, so that the click below can't land on something else with
        // the same words.
        ASSERT_EQ(rows.size(), 1u) << title;
        click(rows[0].centre());
        // The pointer leaves both the label and the list, so nothing is hovered when the next
        // choice begins. That next choice starts with a click on the label and expects it to open
        // the dropdown, so this one has to be finished by then.
        rig.h.pointer({0, 500});
        for (int i = 0; i < 30; ++i) frame();  // the dropdown fades out
    }
};

TEST_F(AddLayerMenuTest, OffersThreeKindsOfLayer) {
    const auto sections = AddLayerMenu::sections(model);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].title, "New layer");
    const struct {
        const char* title;
        const char* detail;
        const char* icon;
    } rows[] = {
        {"Ground", "Black, for effects that draw their own: Bloom, Mycelium, Colony, Flock.", "Backdrop"},
        {"Aura", "A glow of its own, in other colours.", "Hue"},
        {"Picture or video\u2026", "One of yours, from a file.", "Media"},
    };
    // The sizes have to agree before the loop, which indexes both lists with the same i.
    ASSERT_EQ(sections[0].items.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const CardAction& action = sections[0].items[i];
        SCOPED_TRACE(action.title);
        EXPECT_EQ(action.title, rows[i].title);
        EXPECT_EQ(action.detail, rows[i].detail);
        EXPECT_EQ(action.icon, std::optional<std::string>(rows[i].icon));
        EXPECT_FALSE(action.dots || action.image || action.keys || action.destructive || action.checked);
        // A row without choices acts by itself, so it needs a run; compare "Assign Key or MIDI" in
        // the layer menu, which has choices and no run.
        EXPECT_TRUE(action.choices.empty());
        EXPECT_TRUE(action.run);
    }
    // Every opening builds the list afresh.
    EXPECT_NE(AddLayerMenu::sections(model)[0].items[0].id, sections[0].items[0].id);
}

TEST_F(AddLayerMenuTest, EachRowAddsItsLayerAfterTheDropdownCloses) {
    choose("Ground");
    choose("Aura");
    choose("Picture or video\u2026");
    // Calling an empty std::function throws, so the test stops here if the panel was never asked
    // for.
    ASSERT_TRUE(answer);
    answer({"/pictures/Dawn.mov"});

    const auto& upper = model.stack.get().upper;
    ASSERT_EQ(upper.size(), 3u);
    EXPECT_EQ(upper[0].source.kind, SourceKind::ground);
    EXPECT_EQ(upper[1].source.kind, SourceKind::aura);
    EXPECT_EQ(upper[2].source.kind, SourceKind::picture);
    EXPECT_EQ(upper[2].source.mediaPath, std::optional<std::string>("/pictures/Dawn.mov"));
    // Each addition logs its undo step first and then the newly shown layer. None of the entries
    // ends in "(open)", which is how the log proves that the rows act only once the dropdown has
    // closed.
    const std::vector<std::string> expected = {
        "Add Layer @0.34", "show " + upper[0].id.text() + " @0.34",
        "Add Layer @0.34", "show " + upper[1].id.text() + " @0.34",
        "panel Add layer",  // asked without a spring; the file comes later, without one too
        "Add Layer",       "show " + upper[2].id.text(),
    };
    EXPECT_EQ(log, expected);
}

TEST_F(AddLayerMenuTest, TheLabelLightensUnderThePointerAndTheListLinesUpWithItsTrailingEdge) {
    const Theme& theme = Theme::dusk();
    rig.h.pointer({0, 500});
    const Mark idle = textMarks(frame(), AddLayerMenu::kLabel).at(0);
    // At rest the label is the ink colour moved a tenth of the way to the background.
    EXPECT_EQ(idle.colour, theme.ink.movedTowards(theme.bg, 0.1));
    EXPECT_NE(idle.colour, theme.ink);

    rig.h.pointer(idle.centre());
    frame();
    EXPECT_EQ(textMarks(frame(), AddLayerMenu::kLabel).at(0).colour, theme.ink);

    // Open, the label keeps the pointer's colour only; the list's right edge is the label's.
    click(idle.centre());
    ASSERT_TRUE(Dropdown::shared().isOpen());
    rig.h.pointer({0, 500});
    frame();
    EXPECT_EQ(textMarks(frame(), AddLayerMenu::kLabel).at(0).colour, idle.colour);
    const auto panel = Dropdown::shared().panel();
    ASSERT_TRUE(panel);
    EXPECT_NEAR(panel->max.x, idle.max.x, 1);
    EXPECT_NEAR(panel->max.x - panel->min.x, AddLayerMenu::kWidth, 2);
    // Screen y grows downwards, so a greater min.y puts the list below the label.
    EXPECT_GT(panel->min.y, idle.max.y);
}

// [SECTION] Layer menu

// Section titles in brackets, then their actions' titles.
std::vector<std::string> layerMenusTitles(const std::vector<ActionSection>& sections) {
    std::vector<std::string> out;
    for (const ActionSection& section : sections) {
        // A section without a title comes out as "[]", as the one around "Remove Layer" does.
        out.push_back("[" + section.title + "]");
        for (const CardAction& action : section.items) out.push_back(action.title);
    }
    return out;
}

// The result points into the given sections. With a temporary menu it may be used only within the
// same statement, as in find(...).run(); to keep it longer, hold the menu in a variable or copy
// the action.
const CardAction& find(const std::vector<ActionSection>& sections, const std::string& title) {
    for (const ActionSection& section : sections)
        for (const CardAction& action : section.items)
            if (action.title == title) return action;
    // Throwing spares callers a null check, and lets a test state that an action is absent by
    // expecting the exception.
    throw std::runtime_error("no action " + title);
}

TEST_F(LayerMenuTest, SectionsFollowTheLayersPlace) {
    const auto upper = layers(3);
    const struct {
        const char* name;
        std::size_t layer;
        bool top, bottom;
        std::vector<std::string> shown;
    } cases[] = {
        {"the only one",
         0,
         true,
         true,
         {"[This layer]", "Edit This Layer", "Change Video or Image", "[Live]", "Assign Key or MIDI", "[]",
          "Remove Layer"}},
        {"the top one",
         2,
         true,
         false,
         {"[This layer]", "Edit This Layer", "Change Video or Image", "[Stack]", "Move Down", "[Live]",
          "Assign Key or MIDI", "[]", "Remove Layer"}},
        {"the bottom one",
         0,
         false,
         true,
         {"[This layer]", "Edit This Layer", "Change Video or Image", "[Stack]", "Move Up", "[Live]",
          "Assign Key or MIDI", "[]", "Remove Layer"}},
        {"one in between",
         1,
         false,
         false,
         {"[This layer]", "Edit This Layer", "Change Video or Image", "[Stack]", "Move Up", "Move Down",
          "[Live]", "Assign Key or MIDI", "[]", "Remove Layer"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two flags decide what is offered, not the layer's index in the model: "the only one"
        // passes upper[0] of a stack of three with both flags set, and gets no "[Stack]" section
        // at all.
        EXPECT_EQ(layerMenusTitles(MixCard::layerMenu(model, upper[c.layer], c.top, c.bottom)), c.shown);
    }

    // Only "Remove Layer" is destructive, and it alone has no icon; nothing has a picture, keys or a mark.
    const auto menu = MixCard::layerMenu(model, upper[1], false, false);
    for (const ActionSection& section : menu) {
        for (const CardAction& action : section.items) {
            SCOPED_TRACE(action.title);
            const bool remove = action.title == "Remove Layer";
            EXPECT_EQ(action.destructive, remove);
            EXPECT_EQ(action.icon.has_value(), !remove);
            EXPECT_FALSE(action.dots || action.image || action.keys || action.checked);
            for (const ActionChoice& choice : action.choices) EXPECT_FALSE(choice.mine);
        }
    }
    const CardAction& assign = find(menu, "Assign Key or MIDI");
    EXPECT_EQ(assign.detail, "A key or note takes it in and out; a MIDI knob drives its Mix.");
    ASSERT_EQ(assign.choices.size(), 2u);
    EXPECT_EQ(assign.choices[0].title, "In and Out");
    EXPECT_EQ(assign.choices[1].title, "Mix");
    EXPECT_FALSE(assign.run);
    EXPECT_NE(MixCard::layerMenu(model, upper[1], false, false)[0].items[0].id, menu[0].items[0].id);

    // Searching the list for "knob" finds the assignment through its detail.
    const ActionsList list{.sections = menu, .searchable = true, .query = "knob"};
    // Sections in which nothing matches drop out together with their titles, leaving one of the
    // four.
    EXPECT_EQ(layerMenusTitles(list.filteredSections()),
              (std::vector<std::string>{"[Live]", "Assign Key or MIDI"}));

    // As context-menu items: dividers between sections, the choices as submenus.
    std::vector<std::string> items;
    for (const ActionMenuItems::Entry& e :
         ActionMenuItems{MixCard::layerMenu(model, upper[2], true, false)}.entries()) {
        using Kind = ActionMenuItems::Entry::Kind;
        // Each entry is written as one string: "-" for a divider, "title>n" for a submenu with n
        // entries, and "title!" for a destructive item. So "Assign Key or MIDI" with its two
        // choices reads "Assign Key or MIDI>2".
        items.push_back(e.kind == Kind::separator ? "-"
                        : e.kind == Kind::submenu ? e.title + ">" + std::to_string(e.entries.size())
                                                  : e.title + (e.destructive ? "!" : ""));
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Edit This Layer", "Change Video or Image", "-", "Move Down",
                                               "-", "Assign Key or MIDI>2", "-", "Remove Layer!"}));
}

TEST_F(LayerMenuTest, LinksOfTheLayerCanBeRemovedOneActionAtATime) {
    const auto upper = layers(2);
    const Uuid id = upper[0].id;
    // Without links the action is left out of the menu altogether, so find throws.
    EXPECT_THROW(find(MixCard::layerMenu(model, upper[0], false, true), "Remove Links"), std::runtime_error);

    const Uuid card = Uuid::random();
    model.mappings.set({
        {Uuid::random(), Trigger::note(0, 36), Action::layerOn(id)},
        {Uuid::random(), Trigger::ofKey("k"), Action::cardOn(card)},  // a card's: not this layer's
        {Uuid::random(), Trigger::control(1, 70), Action::layerMix(id)},
        {Uuid::random(), Trigger::note(0, 40), Action::layerOn(upper[1].id)},  // the other layer's
        {Uuid::random(), Trigger::ofKey("j"), Action::layerOn(id)},            // takes it in and out too
    });
    const auto menu = MixCard::layerMenu(model, upper[0], false, true);
    const CardAction& remove = find(menu, "Remove Links");
    // The links are listed in the order of the mappings, skipping those of the card and of the
    // other layer. The first media layer, upper[0], is called "Layer 2".
    EXPECT_EQ(remove.detail, "Note 36: Layer 2 in and out, Knob 70: Layer 2's Mix, J: Layer 2 in and out");
    EXPECT_EQ(remove.icon, std::optional<std::string>("Tremor"));
    EXPECT_FALSE(remove.run);
    // There is one choice for each link, even though Note 36 and J share the same action.
    ASSERT_EQ(remove.choices.size(), 3u);
    EXPECT_EQ(remove.choices[0].title, "Note 36");
    EXPECT_EQ(remove.choices[1].title, "Knob 70");
    EXPECT_EQ(remove.choices[2].title, "J");

    // Choosing "Note 36" lets go of every link that takes the layer in and out; no step.
    remove.choices[0].run();
    std::vector<std::string> left;
    for (const ControlMapping& link : model.mappings.get()) left.push_back(link.trigger.label());
    // Of the five links, the two with layerOn(id), Note 36 and J, are gone. The rest keep their
    // order, including the layer's own Mix link.
    EXPECT_EQ(left, (std::vector<std::string>{"K", "Knob 70", "Note 40"}));
    EXPECT_TRUE(model.undoSteps.get().empty());
    // The menu is built again because the earlier one still holds the choices it was made with;
    // now just Knob 70 is left to remove.
    EXPECT_EQ(find(MixCard::layerMenu(model, upper[0], false, true), "Remove Links").choices.size(), 1u);
}

TEST_F(LayerMenuTest, ActionsRunTheirOperationsInTheirSprings) {
    const auto upper = layers(3);
    const Uuid id = upper[1].id;
    // Runs an action on whichever layer stands at index 1 now, and returns a copy of what that
    // alone logged. The layer under test therefore has to be back in the middle before each call.
    const auto run = [&](const std::string& title) {
        log.clear();
        find(MixCard::layerMenu(model, model.stack.get().upper[1], false, false), title).run();
        return log;
    };
    EXPECT_EQ(run("Edit This Layer"), std::vector<std::string>{"show " + id.text() + " @0.22"});
    // The counter belongs to the whole process and may have been raised before, so it is compared
    // with this reading and not with a fixed number.
    const std::uint64_t changes = CardAnimation::shared().changes;
    EXPECT_EQ(run("Move Up"), std::vector<std::string>{"Move Layer @0.34"});
    EXPECT_EQ(CardAnimation::shared().changes, changes + 1);  // the panel's list knows to animate
    EXPECT_EQ(CardAnimation::shared().spring.response, 0.34);
    // Up means towards the end of the list: the layer went from index 1 to 2.
    EXPECT_EQ(model.stack.get().upper[2].id, id);
    // Puts the layer back at index 1 directly, without a step, so that the next run finds it in
    // the middle again.
    model.stack.modify([&](Stack& s) { std::swap(s.upper[1], s.upper[2]); });
    EXPECT_EQ(run("Move Down"), std::vector<std::string>{"Move Layer @0.34"});
    EXPECT_EQ(model.stack.get().upper[0].id, id);
    model.stack.modify([&](Stack& s) { std::swap(s.upper[0], s.upper[1]); });

    // Learning: the MIDI input is made, `learning` names the layer, and no step is taken.
    const std::size_t steps = model.undoSteps.get().size();
    // A copy, because the menu it is found in is a temporary that ends with this statement, while
    // the choices are run further down.
    const CardAction assign = find(MixCard::layerMenu(model, upper[1], false, false), "Assign Key or MIDI");
    EXPECT_FALSE(model.midi);
    assign.choices[1].run();
    EXPECT_TRUE(model.midi);
    EXPECT_EQ(model.learning.get(), std::optional(Action::layerMix(id)));
    assign.choices[0].run();
    // The second choice replaces the action being learned; the two don't add up.
    EXPECT_EQ(model.learning.get(), std::optional(Action::layerOn(id)));
    EXPECT_EQ(model.undoSteps.get().size(), steps);

    // "Edit This Layer" had left this layer shown. Removing it logs the step first and then the
    // mix as the shown layer, both in the same spring.
    EXPECT_EQ(run("Remove Layer"), (std::vector<std::string>{"Remove Layer @0.34", "show mix @0.34"}));
    EXPECT_EQ(model.stack.get().upper.size(), 2u);
    // The title comes from the copy taken at the start, since the model no longer has the layer.
    EXPECT_EQ(model.notice.get(), std::optional<std::string>("Removed " + upper[1].title()));
}

TEST_F(LayerMenuTest, ChangingTheFileActsOnAPictureOrVideoOnly) {
    auto upper = layers(1);
    EffectLayer card;
    card.kind = EffectKind::grain;
    // The layer gets a card of its own, so that the end of the test can show that a new file
    // leaves the cards alone.
    model.stack.modify([&](Stack& s) { s.upper[0].cards.push_back(card); });
    const MediaLayer before = model.stack.get().upper[0];
    // Asks for a file and leaves the callback waiting in answer. The log has to hold the panel's
    // entry alone: nothing changes until the answer comes.
    const auto change = [&] {
        log.clear();
        find(MixCard::layerMenu(model, model.stack.get().upper[0], true, true), "Change Video or Image")
            .run();
        EXPECT_EQ(log, std::vector<std::string>{"panel Use"});
        ASSERT_TRUE(answer);
    };

    change();
    answer({});  // cancelled
    change();
    answer({"/notes/readme.txt"});
    // The whole layer is compared, so neither the cancelled panel nor the text file may have
    // touched its source, cards or blend.
    EXPECT_EQ(model.stack.get().upper[0], before);
    EXPECT_TRUE(model.undoSteps.get().empty());

    change();
    answer({"/pictures/Dusk.png"});
    const MediaLayer& after = model.stack.get().upper[0];
    // The layer began as ground, so the answer changes its kind as well as its path. The test
    // creates no such file; the path alone is enough here.
    EXPECT_EQ(after.source.kind, SourceKind::picture);
    EXPECT_EQ(after.source.mediaPath, std::optional<std::string>("/pictures/Dusk.png"));
    EXPECT_EQ(after.cards, before.cards);
    EXPECT_EQ(after.blend, before.blend);
    // Kind and path change together in a single step, and the two refused answers before it added
    // none.
    ASSERT_EQ(model.undoSteps.get().size(), 1u);
    EXPECT_EQ(model.undoSteps.get().back().label, "Change Layer Media");
}

}  // namespace
}  // namespace tessaron
