// The card drag engine on a real model: the layouts and slots it plans, what each drop asks of the
// model (steps, notices, the stage's preview order), the ticks and cursors it gives, and the hold that
// joins a card or group, stepped on the fake clock.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "app/app_model_fixture.h"
#include "panel/stack_reorder.h"
#include "testkit/recording_haptics.h"

namespace tessaron {
namespace {

using Slot = StackReorder::Slot;
using Row = StackReorder::Row;

// Drives the engine as the panel does: look() puts cards into the model, begin() starts a drag
// with a snapshot of them, dragMoved() gives the distance from the start of the drag, and
// dragEnded() drops. The results are read from the engine's fields, the model's stack and undo
// steps, and the recorded ticks and hook calls.
class StackReorderTest : public AppModelTest {
protected:
    StackReorderTest() {
        AppServices s = services();
        // The recorder must be in the services before start(), which brings up the model with
        // them.
        s.haptics = &haptics;
        start(s);
        // The hooks are shared by the engines, not held by one of them. The first two count the
        // cursor pushed and popped around a copy. The third is told of a finished move: the card,
        // whether it joined by holding, and the anchor.
        StackReorder::hooks() = {[this] { ++pushes; }, [this] { ++pops; },
                                 [this](const Uuid& id, bool done, const std::string& anchor) {
                                     heard.emplace_back(id, done, anchor);
                                 }};
    }
    // The hooks capture this fixture and would outlive it, so they are emptied before it is
    // destroyed.
    ~StackReorderTest() override { StackReorder::hooks() = {}; }

    // The height is stored under the id the card gets when it is made, and copies of the card keep
    // that id, so tests can go on using the local variable after look(). A height of 0 leaves the
    // card unmeasured, and the layout then counts it as 43.
    EffectLayer card(EffectKind kind, std::optional<Uuid> group = std::nullopt, double height = 0) {
        EffectLayer c(kind);
        c.group = group;
        if (height > 0) drag.heights.modify([&](auto& h) { h[c.id] = height; });
        return c;
    }
    CardGroup group(std::string name, bool folded = false) {
        return CardGroup{Uuid::random(), std::move(name), true, 1.0, folded};
    }
    // Replaces the whole stack, so what an earlier drop stored is gone. The base layer is shown
    // because shown() reads that layer's cards.
    void look(std::vector<EffectLayer> cards, std::vector<CardGroup> groups = {}) {
        Stack s;
        s.layers = std::move(cards);
        s.groups = std::move(groups);
        model->stack.set(s);
        model->shownLayer.set(LayerRef::base());
    }
    // Reads the stored cards, not the drag's preview, so the order changes here when a drop is
    // written and not while the card moves.
    const std::vector<EffectLayer>& shown() const { return model->stack.get().cards(LayerRef::base()); }
    std::vector<Uuid> shownIDs() const {
        std::vector<Uuid> ids;
        for (const EffectLayer& c : shown()) ids.push_back(c.id);
        return ids;
    }
    void begin(const Uuid& id, bool copy = false) { drag.dragBegan(id, shown(), *model, copy); }
    // A drop that stores nothing adds no undo step, so an empty list proves that the model was
    // left alone.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const AppModel::Snapshot& step : model->undoSteps.get()) out.push_back(step.label);
        return out;
    }
    // Pairs of slot and y, so that the whole list can be compared in one expectation.
    std::vector<std::pair<Slot, double>> candidates() const {
        std::vector<std::pair<Slot, double>> out;
        for (const auto& c : drag.candidateSlots()) out.emplace_back(c.slot, c.y);
        return out;
    }
    // Counts from the start of the test, so later checks compare with a count taken beforehand.
    std::size_t ticks() const { return haptics.performed.size(); }

    StackReorder drag;
    testkit::RecordingHaptics haptics;
    int pushes = 0, pops = 0;
    std::vector<std::tuple<Uuid, bool, std::string>> heard;
};

const std::nullopt_t none = std::nullopt;

// ---- Layout and slots ---------------------------------------------------------------------------------

TEST_F(StackReorderTest, MovedCardCollapsesAndTheNearestSlotHoldsWithHysteresis) {
    // Rest positions with a collapsed from 100 to 43: b starts at 43, c at 43 + 60 = 103, and the
    // list ends at 103 + 80 = 183. The lift is the height a gave up, 100 - 43 = 57. A slot's y is
    // where a's top would be with a itself taken out: 0, then 60 after b, then 60 + 80 = 140 after
    // c.
    EffectLayer a = card(EffectKind::halftone, none, 100), b = card(EffectKind::grain, none, 60),
                c = card(EffectKind::crt, none, 80);
    look({a, b, c});
    begin(a.id);
    EXPECT_EQ(drag.rest, (std::map<Uuid, double>{{a.id, 0}, {b.id, 43}, {c.id, 103}}));
    EXPECT_EQ(drag.restHeight, 183);
    EXPECT_EQ(drag.lift, 57);
    EXPECT_EQ(drag.slot, (Slot{0, none}));
    EXPECT_EQ(candidates(),
              (std::vector<std::pair<Slot, double>>{{{0, none}, 0}, {{1, none}, 60}, {{2, none}, 140}}));

    struct Case {
        std::optional<Slot> current;
        double top;
        Slot chosen;
    };
    // Slots at 0 and 60 meet at 30, and the held slot is given up 8 points past that: going down
    // at 38, going up at 22. Without this margin a card held at the midpoint would flip between
    // the two. With no current slot a tie goes to the first one.
    for (const Case& k : std::vector<Case>{{Slot{0, none}, 37, {0, none}},
                                           {Slot{0, none}, 38, {1, none}},
                                           {Slot{1, none}, 23, {1, none}},
                                           {Slot{1, none}, 22, {0, none}},
                                           {none, 30, {0, none}}}) {
        EXPECT_EQ(drag.nearestSlot(k.current, k.top), k.chosen) << k.top;
    }
}

// The slot above an open group lies half a collapsed card down, 43 / 2 = 21.5. Inside, the first
// is under the header at 41, then 41 + 50 = 91 and 141. The end of the group and the place after
// it share 141: a fresh choice takes the inside, while a card already outside stays there.
TEST_F(StackReorderTest, AnUnfoldedGroupOffersItsEdgesAndInsideAndWinsTheEndTie) {
    CardGroup g = group("G");
    EffectLayer x = card(EffectKind::halftone), p = card(EffectKind::grain, g.id, 50),
                q = card(EffectKind::crt, g.id, 50);
    look({x, p, q}, {g});
    begin(x.id);
    EXPECT_EQ(candidates(),
              (std::vector<std::pair<Slot, double>>{
                  {{0, none}, 21.5}, {{0, g.id}, 41}, {{1, g.id}, 91}, {{2, g.id}, 141}, {{2, none}, 141}}));
    EXPECT_EQ(drag.nearestSlot(none, 141), (Slot{2, g.id}));
    EXPECT_EQ(drag.nearestSlot(Slot{2, none}, 141), (Slot{2, none}));
}

TEST_F(StackReorderTest, FoldedGroupsTakeOnlyTheirHeaderAndOfferNoSlotInside) {
    CardGroup f = group("F", true), h = group("H", true), open = group("Open");
    EffectLayer x = card(EffectKind::halftone, none, 60), f1 = card(EffectKind::grain, f.id, 80),
                f2 = card(EffectKind::crt, f.id, 80), h1 = card(EffectKind::riso, h.id),
                h2 = card(EffectKind::ascii, h.id), o1 = card(EffectKind::swirl, open.id, 50),
                o2 = card(EffectKind::ripple, open.id, 50);
    // F's cards are measured at 80 and still add nothing, as a folded group counts for its header
    // alone.
    look({x, f1, f2, h1, h2, o1, o2}, {f, h, open});
    begin(x.id);
    // Headers only: F at 43 (x collapsed), H at 84, Open at 125.
    EXPECT_EQ(drag.headersRest, (std::map<Uuid, double>{{f.id, 43}, {h.id, 84}, {open.id, 125}}));
    EXPECT_EQ(drag.hidden, (std::set<Uuid>{f1.id, f2.id, h1.id, h2.id}));
    // The indices count hidden cards too: with x taken out, four cards of F and H come before
    // Open's first, so its slots start at 4. The two folded headers make up the 82.
    EXPECT_EQ(candidates(), (std::vector<std::pair<Slot, double>>{{{0, none}, 0},
                                                                  // gap 1, 3: inside folded groups: none
                                                                  // gap 2: between F and H: none
                                                                  {{4, none}, 82 + 21.5},
                                                                  {{4, open.id}, 82 + 41},
                                                                  {{5, open.id}, 82 + 41 + 50},
                                                                  {{6, open.id}, 82 + 41 + 100},
                                                                  {{6, none}, 82 + 41 + 100}}));
}

TEST_F(StackReorderTest, LayoutFormsHeightsAndANewEngine) {
    // A new engine answers as when no drag runs.
    const Uuid any = Uuid::random();
    // Views ask these for ids the engine has not seen, so the answers must leave the list as it
    // is: headers shown and no offsets. With no candidates the nearest slot is {0, none}, however
    // far down the position.
    EXPECT_TRUE(drag.headerShown(any));
    EXPECT_EQ(drag.cardOffset(any), 0);
    EXPECT_EQ(drag.headerOffset(any), 0);
    EXPECT_EQ(drag.draggedOffset(), 0);
    EXPECT_TRUE(drag.candidateSlots().empty());
    EXPECT_EQ(drag.nearestSlot(none, 500), (Slot{0, none}));

    // Unmeasured cards count 43; a one-row group has a header at rest, none while dragging.
    CardGroup g = group("G");
    const Uuid a = Uuid::random(), b = Uuid::random();
    const std::vector<Row> order{{a, g.id}, {b, none}};
    // The flag asks for the form at rest: the header takes 41, so a starts there and b at 41 + 43
    // = 84. While dragging, the lone row loses its header and the two start at 0 and 43.
    EXPECT_EQ(drag.layout(order, true).tops, (std::map<Uuid, double>{{a, 41}, {b, 84}}));
    EXPECT_EQ(drag.layout(order, false).tops, (std::map<Uuid, double>{{a, 0}, {b, 43}}));
    EXPECT_TRUE(drag.layout(order, false).groups.empty());

    // Heights: a later report for an id wins; an equal map tells no one.
    int told = 0;
    drag.heights.observe([&] { ++told; });
    // a is reported twice and the 55 replaces the 30. The observer hears of this update once, and
    // the equal map after it adds nothing.
    drag.updateHeights({{a, 30}, {b, 70}, {a, 55}});
    EXPECT_EQ(drag.heights.get(), (std::map<Uuid, double>{{a, 55}, {b, 70}}));
    drag.updateHeights({{b, 70}, {a, 55}});
    EXPECT_EQ(told, 1);
}

// p rests at 41 under the header, and 20 points up puts its top at 21, next to the slot above the
// group at 21.5. That leaves q alone in G, so until the drop the header goes and q is shown as
// ungrouped.
TEST_F(StackReorderTest, AOneRowGroupShowsNoHeaderWhileDragging) {
    CardGroup g = group("G");
    EffectLayer p = card(EffectKind::grain, g.id), q = card(EffectKind::crt, g.id);
    look({p, q}, {g});
    begin(p.id);
    EXPECT_EQ(drag.slot, (Slot{0, g.id}));
    drag.dragMoved(-20, *model);  // p above the group, out of it
    EXPECT_EQ(drag.slot, (Slot{0, none}));
    EXPECT_FALSE(drag.headerShown(g.id));
    EXPECT_EQ(drag.shownGroup(q), none);
}

// ---- Moving -------------------------------------------------------------------------------------------

TEST_F(StackReorderTest, AReleaseWithoutMovingStoresNothingAndKeepsTheCardRaised) {
    EffectLayer a = card(EffectKind::halftone), b = card(EffectKind::grain);
    look({a, b});
    const std::vector<Uuid> before = shownIDs();
    begin(a.id);
    EXPECT_EQ(model->previewOrder.get(), before);
    drag.dragEnded(*model);
    EXPECT_EQ(shownIDs(), before);
    EXPECT_TRUE(labels().empty());
    EXPECT_EQ(model->previewOrder.get(), none);
    EXPECT_EQ(drag.raisedID.get(), a.id);
    EXPECT_EQ(drag.draggingID.get(), none);
    EXPECT_EQ(drag.slot, (Slot{0, none}));  // kept with the snapshot
    EXPECT_EQ(drag.transition.response, StackReorder::kDropSpring.response);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::make_tuple(a.id, false, std::string("effects")));
}

TEST_F(StackReorderTest, ACardUnderAGroupShowsInItAtOnceAndJoinsOnRelease) {
    CardGroup g = group("Warm");
    EffectLayer p = card(EffectKind::grain, g.id), q = card(EffectKind::crt, g.id),
                u = card(EffectKind::halftone);
    look({p, q, u}, {g});
    // u rests at 41 + 43 + 43 = 127, where the group's end and the place after it coincide, and
    // the inside wins that tie. So u counts as the group's third card before it has moved, and
    // releasing it there is a real change with an undo step.
    begin(u.id);
    EXPECT_EQ(drag.slot, (Slot{2, g.id}));
    EXPECT_EQ(drag.shownGroup(u), g.id);
    drag.dragEnded(*model);
    EXPECT_EQ(model->stack.get().layers.back().group, g.id);
    EXPECT_EQ(labels(), std::vector<std::string>{"Move Halftone"});
    EXPECT_EQ(model->notice.get(), "Halftone joined Warm");
}

TEST_F(StackReorderTest, EachSlotChangeTicksAndAnimatesOnce) {
    EffectLayer a = card(EffectKind::halftone, none, 100), b = card(EffectKind::grain, none, 60),
                c = card(EffectKind::crt, none, 80);
    look({a, b, c});
    begin(a.id);
    // Read after begin, since raising the card may count as a transition of its own. The checks
    // below compare with the growth from here.
    const std::uint64_t raised = drag.transitions;
    EXPECT_EQ(ticks(), 0u);
    struct Step {
        double translation;
        std::int64_t index;
        std::size_t ticks;
    };
    // a rests at 0, so the translation is also its top, and the slots lie at 0, 60 and 140. A move
    // within the held slot, as from 50 to 60, adds neither a tick nor a transition, while a return
    // to an earlier slot counts as a new change.
    for (const Step& s : std::vector<Step>{
             {10, 0, 0}, {50, 1, 1}, {60, 1, 1}, {140, 2, 2}, {145, 2, 2}, {60, 1, 3}, {0, 0, 4}}) {
        drag.dragMoved(s.translation, *model);
        EXPECT_EQ(drag.slot.index, s.index) << s.translation;
        EXPECT_EQ(ticks(), s.ticks) << s.translation;
        EXPECT_EQ(drag.transitions - raised, s.ticks) << s.translation;
        EXPECT_EQ(drag.offset.get(), s.translation);
    }
    EXPECT_EQ(drag.transition.response, StackReorder::kDragSpring.response);
    EXPECT_EQ(drag.slack.get(), 57);
    // With a at the end, b moves up from its rest at 43 to 0, an offset of -43. The model's
    // preview follows the slot during the drag, before the stack is written.
    drag.dragMoved(140, *model);
    EXPECT_EQ(model->previewOrder.get(), (std::vector<Uuid>{b.id, c.id, a.id}));
    EXPECT_EQ(drag.cardOffset(b.id), -43);
    drag.dragEnded(*model);
    EXPECT_EQ(shownIDs(), (std::vector<Uuid>{b.id, c.id, a.id}));
    // The drag crossed slots several times but wrote once, on release, so one undo step takes it
    // back.
    EXPECT_EQ(labels(), std::vector<std::string>{"Move Halftone"});
}

// The lift is the height above 43, so a card of 30 has none and one of 60 has 17. The second drag
// must replace all that the first left behind: the raised card, the cards, the folded groups and
// the hidden ids.
TEST_F(StackReorderTest, ShortCardsLiftNothingAndASecondDragRewritesTheSnapshot) {
    CardGroup f = group("F", true);
    EffectLayer a = card(EffectKind::halftone, none, 30), b = card(EffectKind::grain, none, 60);
    look({a, b});
    begin(a.id);
    EXPECT_EQ(drag.lift, 0);
    drag.dragEnded(*model);

    EffectLayer c = card(EffectKind::crt, f.id), d = card(EffectKind::riso, f.id);
    look({b, c, d}, {f});
    begin(b.id);
    EXPECT_EQ(drag.raisedID.get(), b.id);
    EXPECT_EQ(drag.cards.size(), 3u);
    EXPECT_EQ(drag.lift, 17);
    EXPECT_EQ(drag.folded, std::set<Uuid>{f.id});
    EXPECT_EQ(drag.hidden, (std::set<Uuid>{c.id, d.id}));
    // b collapsed to 43 plus F's header of 41. The two folded cards add no height.
    EXPECT_EQ(drag.restHeight, 43 + 41);
}

// Moves and a release that follow a drag which did not start must pass without effect: the offset
// stays 0 and the hook is not called.
TEST_F(StackReorderTest, AnEmptyListStartsNoDrag) {
    drag.dragBegan(Uuid::random(), {}, *model, false);
    EXPECT_EQ(drag.draggingID.get(), none);
    drag.dragMoved(40, *model);
    drag.dragEnded(*model);
    EXPECT_EQ(drag.offset.get(), 0);
    EXPECT_TRUE(heard.empty());
}

// ---- Copying ------------------------------------------------------------------------------------------

TEST_F(StackReorderTest, ACopyOpensAGapAndDuplicatesBeforeTheSnapshotCard) {
    CardGroup g = group("G");
    EffectLayer a = card(EffectKind::halftone, none, 100), b = card(EffectKind::grain, g.id, 60),
                c = card(EffectKind::crt, g.id, 80);
    look({a, b, c}, {g});
    // In a copy the original stays in place at its full 100, so nothing collapses and the lift is
    // 0. The gap belongs to a placeholder with its own id, copyID, 43 high. The order of the real
    // cards does not change, so there is no preview order.
    begin(a.id, true);
    EXPECT_EQ(pushes, 1);
    EXPECT_EQ(drag.lift, 0);
    EXPECT_EQ(drag.layoutHeight(a.id, false), 100);
    EXPECT_EQ(drag.layoutHeight(drag.copyID, false), 43);
    EXPECT_EQ(model->previewOrder.get(), none);
    begin(a.id, false);  // the modifier changing mid-drag changes nothing
    EXPECT_TRUE(drag.copying.get());

    // The rows are a to 100, the header to 141, b to 201, then c. A top at 200 is nearest the
    // place before c, so the placeholder goes to 201 and c moves down by its 43. The index counts
    // the original as well, as it stays in the list.
    drag.dragMoved(200, *model);  // the placeholder between b and c, in g
    EXPECT_EQ(drag.slot, (Slot{2, g.id}));
    EXPECT_EQ(drag.placed.get().at(drag.copyID), 100 + 41 + 60);
    EXPECT_EQ(drag.cardOffset(c.id), 43);
    EXPECT_EQ(drag.draggedOffset(), 200);
    // The placeholder is shown in g, but the original keeps its own place and stays ungrouped.
    EXPECT_EQ(drag.shownGroup(a), none);
    EXPECT_EQ(drag.resting, none);
    EXPECT_FALSE(drag.wait);
    EXPECT_EQ(model->previewOrder.get(), none);
    EXPECT_EQ(pops, 0);

    // The duplicate goes in before c, takes the group of the slot and gets an id of its own, while
    // a stays first. The cursor is popped once for the one push. The hook for finished moves is
    // not called for a copy.
    drag.dragEnded(*model);
    EXPECT_EQ(pops, 1);
    ASSERT_EQ(shown().size(), 4u);
    EXPECT_EQ(shown()[2].kind, EffectKind::halftone);
    EXPECT_EQ(shown()[2].group, g.id);
    EXPECT_NE(shown()[2].id, a.id);
    EXPECT_EQ(shown()[0].id, a.id);
    EXPECT_EQ(labels(), std::vector<std::string>{"Duplicate Halftone"});
    EXPECT_TRUE(heard.empty());
}

TEST_F(StackReorderTest, ACopyAtTheEndGoesAfterTheLastCard) {
    EffectLayer a = card(EffectKind::halftone), b = card(EffectKind::grain);
    look({a, b});
    begin(a.id, true);
    // The cards end at 43 + 43 = 86, so 90 is nearest the last slot. Its index 2 equals the number
    // of cards, so there is no card to insert before and the duplicate is appended.
    drag.dragMoved(90, *model);
    EXPECT_EQ(drag.slot, (Slot{2, none}));
    drag.dragEnded(*model);
    ASSERT_EQ(shown().size(), 3u);
    EXPECT_EQ(shown()[1].id, b.id);
    EXPECT_EQ(shown()[2].kind, EffectKind::halftone);
}

// ---- Joining ------------------------------------------------------------------------------------------

TEST_F(StackReorderTest, OverlapAtTheLeastMakesACandidate) {
    EffectLayer a = card(EffectKind::halftone), b = card(EffectKind::grain);
    look({a, b});
    begin(b.id);
    // a lies at 0…43; the band is 42 points from the card's top.
    EXPECT_EQ(drag.dropCandidate(43 - 10.75), CardDropTarget::card(a.id));
    // The least overlap is a quarter of the lone card's height, 43 / 4 = 10.75. A top at 32.25
    // covers exactly that much of a and counts, while a hundredth less does not.
    EXPECT_EQ(drag.dropCandidate(43 - 10.74), none);
}

// Follows one hold from coming to rest, through the would-be group, to the drop. The hold has to
// run on the same target with the card staying near the point where it came to rest.
TEST_F(StackReorderTest, HoldingOverALoneCardMakesAPendingGroupAndJoinsIt) {
    // The variables are named after the titles the cards show, not their kinds: the poppies card
    // reads "Bloom" and the bloom card "Glow", as the pending group's name shows.
    EffectLayer bloom = card(EffectKind::poppies), glow = card(EffectKind::bloom);
    look({bloom, glow});
    begin(glow.id);
    // glow rests at 43, so its top is now at 23 and covers 20 points of bloom, more than the 10.75
    // needed.
    drag.dragMoved(-20, *model);  // resting over bloom
    EXPECT_EQ(drag.resting, CardDropTarget::card(bloom.id));
    wait(0.2);
    // The top at 32 still covers 11 points of bloom, so the target stays the same. It is the
    // distance of 9 from the resting point that restarts the wait.
    drag.dragMoved(-11, *model);  // 9 points: the wait starts again
    wait(0.2);
    EXPECT_EQ(drag.target.get(), none);
    // 4 points from the new resting point at -11, so the wait goes on: the 0.2 s already spent and
    // the 0.1 s below complete the hold.
    drag.dragMoved(-15, *model);  // within 8 points of where it came to rest
    // Taken after the last move, so the one tick that follows comes from the hold and not from a
    // change of slot.
    const std::size_t before = ticks();
    wait(0.1);
    EXPECT_EQ(ticks(), before + 1);
    ASSERT_TRUE(drag.pending.get());
    EXPECT_EQ(drag.pending.get()->name, "Bloom + Glow");
    EXPECT_EQ(drag.pendingAnchor.get(), bloom.id);
    EXPECT_EQ(drag.target.get(), CardDropTarget::card(bloom.id));
    EXPECT_EQ(drag.resting, none);
    EXPECT_TRUE(drag.headerShown(drag.pending.get()->id));
    EXPECT_EQ(drag.draggedOffset(), 41 + 43 - 43);  // snapped under the would-be header and bloom

    // The id is kept before the drop ends the pending state. The stored group must have this same
    // id.
    const Uuid made = drag.pending.get()->id;
    drag.dragEnded(*model);
    EXPECT_EQ(labels(), std::vector<std::string>{"Group"});
    ASSERT_EQ(model->stack.get().groups.size(), 1u);
    EXPECT_EQ(model->stack.get().groups[0].id, made);
    EXPECT_EQ(model->notice.get(), "Glow joined Bloom + Glow");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::make_tuple(glow.id, true, std::string("effects")));

    wait(1);  // nothing is left armed
    EXPECT_EQ(ticks(), before + 1);
}

// The group exists already, so the hold makes no pending one. The card is shown at 41, right under
// the header, and becomes the group's first card on release.
TEST_F(StackReorderTest, HoldingOverAGroupHeaderShowsTheCardAtItsTopAndGroupsOnRelease) {
    CardGroup g = group("Warm");
    EffectLayer p = card(EffectKind::grain, g.id), q = card(EffectKind::crt, g.id),
                x = card(EffectKind::halftone);
    look({p, q, x}, {g});
    begin(x.id);                  // rest top 127; the card ends g at (2, g)
    drag.dragMoved(-97, *model);  // above the group, over its header
    EXPECT_EQ(drag.resting, CardDropTarget::group(g.id));
    wait(0.3);
    EXPECT_EQ(drag.target.get(), CardDropTarget::group(g.id));
    EXPECT_EQ(drag.pending.get(), none);
    EXPECT_EQ(drag.placed.get().at(x.id), 41);
    drag.dragEnded(*model);
    EXPECT_EQ(shownIDs(), (std::vector<Uuid>{x.id, p.id, q.id}));
    EXPECT_EQ(shown()[0].group, g.id);
    EXPECT_EQ(labels(), std::vector<std::string>{"Group"});
}

TEST_F(StackReorderTest, HoldingOverAGroupedCardJoinsItsGroupAfterIt) {
    CardGroup g = group("Warm");
    EffectLayer x = card(EffectKind::halftone), p = card(EffectKind::grain, g.id),
                q = card(EffectKind::crt, g.id);
    look({x, p, q}, {g});
    begin(x.id);
    drag.dragMoved(84, *model);   // between p and q
    // The held slot is still the one between p and q, and a plain release would put x there.
    // Completing the hold over q places it after q instead, in the group q already has, so no
    // second group appears.
    drag.dragMoved(100, *model);  // over q
    EXPECT_EQ(drag.resting, CardDropTarget::card(q.id));
    wait(0.3);
    EXPECT_EQ(drag.pending.get(), none);
    drag.dragEnded(*model);
    EXPECT_EQ(shownIDs(), (std::vector<Uuid>{p.id, q.id, x.id}));
    EXPECT_EQ(shown()[2].group, g.id);
    EXPECT_EQ(model->stack.get().groups.size(), 1u);
}

// Joining is given up by moving away: once the probe is 6 points beyond the held group's top or
// bottom, the pending group is dropped and the card takes an ordinary slot again.
TEST_F(StackReorderTest, TheProbeLeavesTheHeldGroupSixPointsOutside) {
    EffectLayer bloom = card(EffectKind::poppies), glow = card(EffectKind::bloom);
    look({bloom, glow});
    struct Case {
        double probeFromTop;  // the probe against the held group's top
        bool leaves;
    };
    // The two cases sit on either side of the limit: exactly 6 points outside leaves, 5.9 does
    // not.
    for (const Case& k : std::vector<Case>{{-6, true}, {-5.9, false}}) {
        // Laid out anew for each case, because a release while still joined writes a group into
        // the model.
        look({bloom, glow});
        begin(glow.id);
        drag.dragMoved(-20, *model);
        wait(0.3);
        ASSERT_TRUE(drag.target.get());
        // The would-be group spans 0 (its header) to 41 + 43 + 43; the card's rest top is 43.
        const auto span = drag.targetSpan();
        ASSERT_TRUE(span);
        EXPECT_EQ(*span, std::make_pair(0.0, 127.0));
        const std::size_t before = ticks();
        const std::uint64_t animated = drag.transitions;
        // Turns the wanted probe position into a translation: the probe lies 22 below the card's
        // top and the card rests at 43. For -6 that is 0 - 6 - 22 - 43 = -71.
        drag.dragMoved(span->first + k.probeFromTop - 22 - 43, *model);
        EXPECT_EQ(drag.target.get().has_value(), !k.leaves) << k.probeFromTop;
        // Leaving gives one tick and one transition, though the slot changes in the same move.
        // Staying inside gives neither.
        EXPECT_EQ(ticks(), before + (k.leaves ? 1 : 0));
        EXPECT_EQ(drag.transitions, animated + (k.leaves ? 1 : 0));
        if (k.leaves) {
            EXPECT_EQ(drag.pending.get(), none);
            EXPECT_EQ(drag.slot, (Slot{0, none}));
            EXPECT_EQ(drag.resting, none);
        }
        drag.dragEnded(*model);
    }
    // Leaving by the bottom as well.
    look({bloom, glow});
    begin(glow.id);
    drag.dragMoved(-20, *model);
    wait(0.3);
    // The same sum for the bottom edge: the probe at 127 + 6 = 133 gives a translation of 68.
    drag.dragMoved(127 + 6 - 22 - 43, *model);
    EXPECT_EQ(drag.target.get(), none);
}

// Joining its own group would change nothing for a card, and a folded group takes no card by
// holding. Neither may start the wait.
TEST_F(StackReorderTest, OwnGroupFoldedHeadersAndHiddenCardsAreNeverCandidates) {
    CardGroup own = group("Own"), shut = group("Shut", true);
    EffectLayer a = card(EffectKind::halftone, own.id), b = card(EffectKind::grain, own.id),
                c = card(EffectKind::crt, own.id), s1 = card(EffectKind::riso, shut.id),
                s2 = card(EffectKind::ascii, shut.id);
    look({a, b, c, s1, s2}, {own, shut});
    begin(a.id);
    // Rows while a stays in its group: Own header 0, a 41, b 84, c 127, Shut header 170.
    for (double top = -60; top <= 260; top += 1) {
        EXPECT_EQ(drag.dropCandidate(top), none) << top;
    }
}

TEST_F(StackReorderTest, RestingThenDroppingIsAPlainMoveAndACopyNeverRests) {
    EffectLayer a = card(EffectKind::halftone), b = card(EffectKind::grain), c = card(EffectKind::crt);
    look({a, b, c});
    begin(c.id);
    // c rests at 86, so its top is at 26: nearest the slot at 43 and covering 17 points of a. The
    // card has a slot and a resting target at once, and until the hold completes a release follows
    // the slot.
    drag.dragMoved(-60, *model);  // between a and b, resting over a
    EXPECT_EQ(drag.resting, CardDropTarget::card(a.id));
    wait(0.2);
    drag.dragEnded(*model);
    EXPECT_EQ(shownIDs(), (std::vector<Uuid>{a.id, c.id, b.id}));
    EXPECT_EQ(labels(), std::vector<std::string>{"Move CRT"});
    // The drop has to cancel the running wait. Otherwise it would complete later and set a target
    // with no drag under way.
    EXPECT_FALSE(drag.wait);
    const std::size_t before = ticks();
    wait(1);
    EXPECT_EQ(ticks(), before);
    EXPECT_EQ(drag.target.get(), none);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_FALSE(std::get<1>(heard[0]));

    // The 10 points keep the copy well over a card for a full second, longer than the hold, yet no
    // target is set.
    begin(a.id, true);
    drag.dragMoved(10, *model);
    wait(1);
    EXPECT_EQ(drag.resting, none);
    EXPECT_EQ(drag.target.get(), none);
    drag.dragEnded(*model);
}

TEST_F(StackReorderTest, TheHoldTimerDoesNothingOnceTheEngineIsGone) {
    EffectLayer a = card(EffectKind::halftone), b = card(EffectKind::grain);
    look({a, b});
    {
        // An engine of its own in a block, so that it is destroyed while its hold is still
        // running.
        StackReorder brief;
        brief.dragBegan(b.id, shown(), *model, false);
        brief.dragMoved(-20, *model);
        // Resting shows that the hold had begun, without which the wait below would prove nothing.
        EXPECT_TRUE(brief.resting);
    }
    // Well past the hold time. A timer that still reached the destroyed engine would use freed
    // storage, or tick as a completed hold does. The move to 23 kept the slot, so no tick is
    // expected from that either.
    wait(1);
    EXPECT_TRUE(haptics.performed.empty());
}

}  // namespace
}  // namespace tessaron
