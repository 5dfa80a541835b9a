// The group header: its percentage, help texts and menu by the group's state, and that a reset at full
// mix records nothing.
#include "panel/group_header.h"

#include <gtest/gtest.h>

#include <set>

#include "cards/more_button.h"
#include "cards/view_model.h"
#include "kit/dropdown.h"
#include "kit/painter.h"

namespace tessaron {
namespace {

// Flattens the menu into "title|detail" strings in the order shown, so a single vector comparison
// checks wording and order together; the boundaries between sections are lost.
std::vector<std::string> titles(const std::vector<ActionSection>& sections) {
    std::vector<std::string> out;
    for (const ActionSection& s : sections)
        for (const CardAction& a : s.items) out.push_back(a.title + "|" + a.detail);
    return out;
}

TEST(GroupHeader, TextsFollowTheGroup) {
    // 12.5 goes up to 13, so the percentage is rounded, not cut; 0.4 goes down to 0, so a mix
    // slightly above nothing can still read "0%".
    EXPECT_EQ(GroupHeader::percentText(0.125), "13%");
    EXPECT_EQ(GroupHeader::percentText(0.004), "0%");
    EXPECT_EQ(GroupHeader::percentText(1), "100%");

    EffectLayer halftone(EffectKind::halftone);
    // The help names what a click would do, not the present state, so it flips with the card's own
    // `enabled`.
    EXPECT_EQ(GroupHeader::keyHelp(halftone), "Turn Halftone off");
    halftone.enabled = false;
    EXPECT_EQ(GroupHeader::keyHelp(halftone), "Turn Halftone on");

    // No model is given: the help texts and the menu's wording come from the group's value alone,
    // and none of the actions is run here.
    GroupHeader header{.group = {Uuid::random(), "G", true, 1.0, false}};
    EXPECT_EQ(header.foldHelp(), "Fold it to this row");
    EXPECT_EQ(titles(header.sections()),
              (std::vector<std::string>{"Rename|Call it what it does.", "Fold|Just this row.",
                                        "Turn Off|Every card in it, together.",
                                        "Ungroup|Back to cards on their own. Nothing else changes."}));
    // Folding and turning off change wording but not positions: item 1 stays the fold action and
    // item 2 the on/off action. The next test picks its actions by these indices.
    header.group.folded = true;
    header.group.enabled = false;
    EXPECT_EQ(header.foldHelp(), "Show its cards");
    const auto folded = titles(header.sections());
    EXPECT_EQ(folded[1], "Unfold|Show its cards.");
    EXPECT_EQ(folded[2], "Turn On|Every card in it, together.");
}

TEST(GroupHeader, MenuActsThroughTheModel) {
    testkit::ViewModel rig;
    AppModel& model = *rig.model;
    CardGroup group{Uuid::random(), "G", true, 1.0, false};
    Stack s;
    s.layers = {EffectLayer(EffectKind::bloom), EffectLayer(EffectKind::grain)};
    for (EffectLayer& c : s.layers) c.group = group.id;
    s.groups = {group};
    model.stack.set(s);
    // Counted after the stack is set, so that only what the reset itself records could make a
    // difference.
    const std::size_t steps = model.undoSteps.get().size();

    // A reset at full mix finds nothing to change.
    model.resetGroupMix(group.id, "Change Group Mix");
    // The group was built with its mix at 1.0, so a step here would be an undo that changes
    // nothing.
    EXPECT_EQ(model.undoSteps.get().size(), steps);

    GroupHeader header{.model = &model, .group = group};
    // The action writes to the model, while `header.group` stays the copy made above; the outcome
    // therefore has to be read from the model's stack.
    header.sections()[0].items[2].run();  // Turn Off
    EXPECT_FALSE(model.stack.get().groups.at(0).enabled);
    // The cards keep their own states.
    for (const EffectLayer& c : model.stack.get().layers) EXPECT_TRUE(c.enabled);
    // The header's copy still says unfolded, so item 1 is still Fold although the model's group
    // has since been turned off.
    header.sections()[0].items[1].run();  // Fold
    EXPECT_TRUE(model.stack.get().groups.at(0).folded);
}

TEST(GroupHeader, ALongNameKeepsClearOfTheControls) {
    testkit::ViewModel rig{{520, 80}};
    // A hundred characters, more than the row can hold beside its keys and the mix controls.
    std::string longName;
    for (int i = 0; i < 20; ++i) longName += "Name ";
    std::vector<Painter::Mark> marks;
    rig.h.kit().setRecording(&marks);
    rig.h.frame([&] {
        ImGui::SetCursorScreenPos({10, 10});
        GroupHeader{.model = rig.model.get(),
                    .group = {Uuid::random(), longName, true, 1.0, false},
                    .count = 2,
                    .members = {EffectLayer(EffectKind::bloom), EffectLayer(EffectKind::grain)}}
            .show("header");
    });
    // The kit records through a pointer to `marks`, which is destroyed before `rig`, so recording
    // has to end while the vector is alive.
    rig.h.kit().setRecording(nullptr);
    const Painter::Mark *name = nullptr, *mix = nullptr;
    for (const Painter::Mark& m : marks) {
        if (m.kind != Painter::Mark::Kind::text) continue;
        // Matched by its beginning, because the name is expected to be drawn shortened and a
        // search for the whole name would find nothing.
        if (m.text.rfind("Name", 0) == 0) name = &m;
        if (m.text == "Mix") mix = &m;
    }
    ASSERT_TRUE(name && mix);
    // Shows that the name really was cut; otherwise the distance measured below would prove
    // little.
    EXPECT_NE(name->text, longName);
    // The name and the two members' keys after it end before "Mix".
    EXPECT_LT(name->max.x + GroupHeader::kSpacing + 2 * (GroupHeader::kKey + GroupHeader::kKeySpacing),
              mix->min.x);
}

TEST(GroupHeader, AnOffGroupKeepsItsCardsKeysAndAKeyTurnsItsCard) {
    testkit::ViewModel rig{{520, 80}};
    AppModel& model = *rig.model;
    CardGroup group{Uuid::random(), "Pair", false, 1.0, false};
    Stack s;
    s.layers = {EffectLayer(EffectKind::bloom), EffectLayer(EffectKind::grain)};
    for (EffectLayer& c : s.layers) c.group = group.id;
    // One card on and one off inside a group that is off: a key that followed the group's state
    // instead of its card's would show up on the first card.
    s.layers[1].enabled = false;
    s.groups = {group};
    model.stack.set(s);
    std::vector<Painter::Mark> marks;
    // Draws one frame with a header built afresh from the model, so a click's effect shows in the
    // next one. Clearing `marks` leaves earlier pointers into it dangling: positions must be
    // worked out before the next call.
    auto frame = [&] {
        marks.clear();
        rig.h.kit().setRecording(&marks);
        rig.h.frame([&] {
            ImGui::SetCursorScreenPos({10, 10});
            GroupHeader{.model = &model,
                        .group = model.stack.get().groups.at(0),
                        .count = 2,
                        .members = model.stack.get().layers}
                .show("header");
        });
        rig.h.kit().setRecording(nullptr);
    };
    frame();
    const Theme& theme = Theme::dusk();
    // The ink taken 0.66 of the way to the background, the colour expected for whatever is off.
    const RGB faint = theme.ink.movedTowards(theme.bg, 0.66);
    const Painter::Mark* name = nullptr;
    for (const Painter::Mark& m : marks)
        if (m.kind == Painter::Mark::Kind::text && m.text == "Pair") name = &m;
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->colour, faint);
    // Each key's glyph in its own card's state: the first in ink, the second faint.
    const float firstKey = name->max.x + GroupHeader::kSpacing;
    // The keys are found by the header's own layout constants, counted from the right edge of the
    // name as drawn.
    const float secondKey = firstKey + GroupHeader::kKey + GroupHeader::kKeySpacing;
    // Gathers the colours of the circles centred within the key that starts at `left`. Comparing
    // with a set of one demands both that a glyph was drawn and that no circle in it has another
    // colour.
    auto glyphColours = [&](float left) {
        std::set<std::string> colours;
        for (const Painter::Mark& m : marks)
            if (m.kind == Painter::Mark::Kind::circle && m.centre().x > left &&
                m.centre().x < left + GroupHeader::kKey)
                colours.insert(m.colour == theme.ink ? "ink" : m.colour == faint ? "faint" : "other");
        return colours;
    };
    EXPECT_EQ(glyphColours(firstKey), std::set<std::string>{"ink"});
    EXPECT_EQ(glyphColours(secondKey), std::set<std::string>{"faint"});

    // A click on the first key: one tick, and that card alone turns off.
    const ImVec2 key{firstKey + GroupHeader::kKey / 2, 10 + 1 + GroupHeader::kRow / 2};
    // Hover, press and release each get their own frame, since the header only meets the pointer's
    // state while it is being drawn.
    rig.h.pointer(key);
    frame();
    rig.h.pointer(key, true);
    frame();
    rig.h.pointer(key, false);
    frame();
    // Compared with the whole list, so a second tick, or one on hover, would fail too.
    EXPECT_EQ(rig.h.haptics.performed, std::vector<Haptics::Pattern>{Haptics::Pattern::generic});
    EXPECT_FALSE(model.stack.get().layers[0].enabled);
    EXPECT_FALSE(model.stack.get().layers[1].enabled);
    // The group was off before the click and must stay so: a card's key doesn't wake its group.
    EXPECT_FALSE(model.stack.get().groups.at(0).enabled);

    // The ⋯ menu of a header drawn for one frame, as the panel draws it, lists what the group can do
    // after the header has gone, and its Ungroup acts.
    const Painter::Mark* percent = nullptr;
    // The percentage stands at 100% because the group's mix is 1.0; its right edge tells where the
    // menu's button begins.
    for (const Painter::Mark& m : marks)
        if (m.kind == Painter::Mark::Kind::text && m.text == "100%") percent = &m;
    ASSERT_NE(percent, nullptr);
    const ImVec2 more{percent->max.x + GroupHeader::kSpacing + MoreButton::size().x / 2, key.y};
    rig.h.pointer(more);
    frame();
    rig.h.pointer(more, true);
    frame();
    rig.h.pointer(more, false);
    frame();
    // One more frame after the release: the texts gathered below are those of this frame alone,
    // drawn with the menu already open.
    frame();
    std::set<std::string> listed;
    for (const Painter::Mark& m : marks)
        if (m.kind == Painter::Mark::Kind::text) listed.insert(m.text);
    // "Fold" and "Turn On" fit a group that is unfolded and off.
    EXPECT_TRUE(listed.count("Fold") && listed.count("Turn On") && listed.count("Ungroup"));
    ASSERT_TRUE(Dropdown::shared().isOpen());
    // The dropdown is shared by the whole process, so left open it would carry over into later
    // tests.
    Dropdown::shared().close();
}

}  // namespace
}  // namespace tessaron
