// Open cards and the focus, the stage's handles and holds, the stage's source, and the stack the stage
// draws with the performance state (groups, drag preview, holds, solo, bypass, isolation, compare).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "app/stage_model.h"
#include "editing/editing_fixture.h"
#include "stage/frame_look.h"
#include "stage/stage_output.h"

namespace tessaron {
namespace {

// Drives an AppModel through the state around a look: open cards and the focus, point handles,
// held drags, the source, and the stacks made for drawing. The stored stack goes in through
// model->stack; stageStack() returns a copy with holds, solo, bypass, groups and the drag preview
// applied, and stackToDraw() also isolates the shown layer and applies the compare hold. Tests
// read both the drawn copy and the stored stack, since most of this state must leave the stored
// one alone. A start call has to come first, because the model and the card ids are used right
// after it.
class StageCardsTest : public EditingTest {
public:
    AppModel& m() { return *model; }
    // Only the cards given, on base.
    void startWithBase(std::vector<EffectLayer> base) {
        // Starting comes before the stack is set, so the look given here replaces the one start-up
        // put in place.
        start();
        Stack look;
        // The list is taken by value, so moving it leaves the caller's cards whole; they keep the
        // same ids, and tests look the cards up by them afterwards.
        look.layers = std::move(base);
        model->stack.set(look);
    }
    void show(const LayerRef& layer) { model->shownLayer.set(layer); }
    // Start-up opens a card of the stored look; these cases begin with none open.
    void foldEverything() {
        // The open set and the focus are separate fields, and a focus can stay on a card that is
        // not open, so both have to be cleared to begin with neither.
        model->expandedLayers.set({});
        model->expandedLayer.set(std::nullopt);
    }
    void openOutput() { model->output.set(std::make_shared<StageOutput>("HDMI-1#0", 64, 36, RGB{})); }
    std::vector<Uuid> ids(const std::vector<AppModel::PointHandle>& handles) const {
        // Keeps the order of the handles, because the order is part of what the tests compare.
        std::vector<Uuid> out;
        for (const AppModel::PointHandle& h : handles) out.push_back(h.id);
        return out;
    }
    static std::vector<bool> flags(const std::vector<EffectLayer>& cards) {
        // Gives the switches in list order, so an expected {false, true} reads as first card off,
        // second card on.
        std::vector<bool> out;
        for (const EffectLayer& c : cards) out.push_back(c.enabled);
        return out;
    }
};

// ---- Opening cards and the focus ----------------------------------------------------------------------

TEST_F(StageCardsTest, OpeningAllFoldingAllAndTheFocus) {
    startWithLook();
    EffectLayer flow(EffectKind::flow);
    model->stack.modify([&](Stack& s) { s.layers.push_back(flow); });
    show(LayerRef::base());
    foldEverything();

    // Open all: only the shown layer's cards, the first in focus when none was.
    model->expandedLayers.set({swirlID});
    // Opening all replaces the open set instead of adding to it: the swirl of the media layer,
    // open a moment ago, drops out. The glow card is opened too, although it is switched off in
    // this look.
    model->toggleExpanded(true);
    EXPECT_EQ(model->expandedLayers.get(), (std::set<Uuid>{halftoneID, glowID, flow.id}));
    EXPECT_EQ(model->expandedLayer.get(), halftoneID);

    // A focus that is set stays, even on a card of another layer (which is now folded).
    model->expandedLayer.set(swirlID);
    model->toggleExpanded(true);
    EXPECT_EQ(model->expandedLayer.get(), swirlID);
    EXPECT_FALSE(model->expandedLayers.get().count(swirlID));

    // A halftone that is only open is not the focus: the first open handle card is.
    EXPECT_EQ(model->focusedEffect()->id, flow.id);
    // The stored focus is still the swirl, but base is shown, so that focus does not count here.
    // With just the halftone open there is no handle card to fall back on, and the result is
    // empty.
    model->expandedLayers.set({halftoneID});
    EXPECT_FALSE(model->focusedEffect());
    // As the focus itself, any kind is.
    model->expandedLayer.set(halftoneID);
    EXPECT_EQ(model->focusedEffect()->id, halftoneID);

    // Switching the shown layer moves the focus; what is open stays.
    model->expandedLayer.set(std::nullopt);
    // One open card in each of two layers and no stored focus: the answer then depends on the
    // shown layer alone. The media layer gives its swirl; base has just a halftone open and gives
    // nothing.
    model->expandedLayers.set({halftoneID, swirlID});
    show(LayerRef::upper(mediaID));
    EXPECT_EQ(model->focusedEffect()->id, swirlID);
    show(LayerRef::base());
    EXPECT_FALSE(model->focusedEffect());
    EXPECT_EQ(model->expandedLayers.get(), (std::set<Uuid>{halftoneID, swirlID}));

    // Folding all clears the stored focus as well, unlike opening all, which keeps a focus that is
    // already set.
    model->toggleExpanded(false);
    EXPECT_TRUE(model->expandedLayers.get().empty());
    EXPECT_FALSE(model->expandedLayer.get());
    EXPECT_FALSE(model->focusedEffect());

    // A layer with no cards: nothing open, the focus as it was.
    model->stack.modify([](Stack& s) { s.finish.clear(); });
    // Showing all lists the cards of the mix, s.finish, which was just emptied, so opening all
    // finds no card to open or to focus.
    show(LayerRef::all());
    model->expandedLayer.set(halftoneID);
    model->expandedLayers.set({halftoneID});
    model->toggleExpanded(true);
    EXPECT_TRUE(model->expandedLayers.get().empty());
    EXPECT_EQ(model->expandedLayer.get(), halftoneID);
}

TEST_F(StageCardsTest, OpeningAndClosingOneCard) {
    startWithLook();
    foldEverything();
    model->toggleCardOpen(glowID);
    EXPECT_EQ(model->expandedLayers.get(), std::set<Uuid>{glowID});
    EXPECT_EQ(model->expandedLayer.get(), glowID);

    // Closing the card in focus hands the focus to one of the others still open.
    model->toggleCardOpen(halftoneID);
    model->toggleCardOpen(swirlID);
    // Sets the focus back to the glow card by hand, so that the next toggle closes the card in
    // focus whatever opening the other two did to it.
    model->expandedLayer.set(glowID);
    model->toggleCardOpen(glowID);
    EXPECT_EQ(model->expandedLayers.get(), (std::set<Uuid>{halftoneID, swirlID}));
    ASSERT_TRUE(model->expandedLayer.get());
    // Either of the two cards left may take the focus, so the check asks for membership in the
    // open set and not for a certain id.
    EXPECT_TRUE(model->expandedLayers.get().count(*model->expandedLayer.get()));

    // Closing one that is not in focus leaves the focus; closing the last leaves none.
    const Uuid focus = *model->expandedLayer.get();
    // Worked out from the focus actually handed over, since it may be either card; fixed ids here
    // would make the next two steps depend on which one was picked.
    const Uuid other = focus == halftoneID ? swirlID : halftoneID;
    model->toggleCardOpen(other);
    EXPECT_EQ(model->expandedLayer.get(), focus);
    model->toggleCardOpen(focus);
    EXPECT_FALSE(model->expandedLayer.get());
    // Opening, closing and moving the focus are not edits of the look, so undo has nothing to take
    // back.
    EXPECT_TRUE(model->undoSteps.get().empty());
}

// ---- Handles -------------------------------------------------------------------------------------------

TEST_F(StageCardsTest, WhichCardsOfferHandles) {
    EffectLayer flow(EffectKind::flow), swirl(EffectKind::swirl), halftone(EffectKind::halftone);
    // Switched off so that the swirl is missing from the ordinary list and turns up just in the
    // case that solos it.
    swirl.enabled = false;
    struct Case {
        const char* what;
        std::function<void(AppModel&)> set;
        std::vector<Uuid> handles;
    };
    const Uuid gone = Uuid::random();
    const Case cases[] = {
        {"by their own switch, no halftone", [](AppModel&) {}, {flow.id}},
        {"none under bypass", [](AppModel& m) { m.bypass.set(true); }, {}},
        {"a soloed card that is off is the only one",
         [&](AppModel& m) { m.soloLayer.set(swirl.id); },
         {swirl.id}},
        {"a solo in another layer leaves none",
         [&](AppModel& m) { m.soloLayer.set(m.stack.get().finish[0].id); },
         {}},
        {"a solo whose card is gone is ignored", [&](AppModel& m) { m.soloLayer.set(gone); }, {flow.id}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWithBase({flow, swirl, halftone});
        // Puts a card outside base for the case that solos one in another layer. It has to be
        // there before c.set runs, because that case reads finish[0]; no case expects a handle for
        // it.
        model->stack.modify([](Stack& s) { s.finish = {EffectLayer(EffectKind::ripple)}; });
        c.set(*model);
        EXPECT_EQ(ids(model->pointHandles()), c.handles);
    }
}

TEST_F(StageCardsTest, HandlesTheirHomesRingsAndOrder) {
    EffectLayer ripple(EffectKind::ripple), bare(EffectKind::ripple), swirl(EffectKind::swirl),
        mirror(EffectKind::mirror), mycelium(EffectKind::mycelium), flower(EffectKind::flower);
    // An empty value list leaves the ring no setting to read or change, which is the case checked
    // on handles[1].
    bare.values.clear();
    ripple.values[0] = 0.3;
    startWithBase({ripple, bare, swirl, mirror, mycelium, flower});

    const std::vector<AppModel::PointHandle> handles = model->pointHandles();
    ASSERT_EQ(handles.size(), 6u);
    const AppModel::PointHandle& r = handles[0];
    // Stops the test here if the ring is missing, because the lines below dereference it.
    ASSERT_TRUE(r.second);
    EXPECT_EQ(r.second->param, 0);
    // The expected distance is wrapped in Reach because that field can hold either kind of reach:
    // a Distance for the ripple and the swirl, an Angle for the mirror.
    EXPECT_EQ(r.second->reach, SecondRing::Reach(SecondRing::Distance{0.048, 0.36}));
    EXPECT_EQ(r.secondName, params(EffectKind::ripple)[0].name);
    EXPECT_DOUBLE_EQ(r.secondValue, 0.3);
    EXPECT_EQ(r.name, title(EffectKind::ripple));
    // Without values a ripple keeps its point but offers no ring.
    EXPECT_FALSE(handles[1].second);
    EXPECT_EQ(handles[1].secondName, "");
    EXPECT_EQ(handles[1].secondValue, 0);
    // The first number is the index of the value the ring changes: 3 for the swirl, 1 for the
    // mirror, 0 for the ripple. The name shown with the ring comes from the same index into
    // params().
    EXPECT_EQ(handles[2].second, (SecondRing{3, SecondRing::Distance{0.0586, 0.4395}}));
    EXPECT_EQ(handles[2].secondName, params(EffectKind::swirl)[3].name);
    EXPECT_EQ(handles[3].second, (SecondRing{1, SecondRing::Angle{1.0}}));
    // Not every effect has its home in the same place: mycelium and flower share x 0.5 but differ
    // in y.
    EXPECT_EQ(std::make_pair(handles[4].homeX, handles[4].homeY), std::make_pair(0.5, 0.92));
    EXPECT_EQ(std::make_pair(handles[5].homeX, handles[5].homeY), std::make_pair(0.5, 0.4));
    for (const AppModel::PointHandle& h : handles) EXPECT_FALSE(h.open);

    // Three live flow cards, the second in focus: first, third, second.
    EffectLayer a(EffectKind::flow), b(EffectKind::flow), c(EffectKind::flow);
    startWithBase({a, b, c});
    model->expandedLayers.set({b.id});
    model->expandedLayer.set(b.id);
    const std::vector<AppModel::PointHandle> flows = model->pointHandles();
    // The handle of the card in focus goes to the back of the list while the others keep their
    // stack order, so a, b, c with b in focus becomes a, c, b.
    EXPECT_EQ(ids(flows), (std::vector<Uuid>{a.id, c.id, b.id}));
    EXPECT_TRUE(flows.back().open);
}

// ---- Holds ---------------------------------------------------------------------------------------------

TEST_F(StageCardsTest, HoldsShowOnStageAndCommitAsOneStep) {
    EffectLayer ripple(EffectKind::ripple), flow(EffectKind::flow);
    startWithBase({ripple, flow});
    // A copy from before any hold, compared further down to show that dragging changes what the
    // stage draws and not the stored look.
    const Stack stored = model->stack.get();

    // Held points are kept within 0 to 1 on each axis: 1.3 becomes 1.0 and -0.2 becomes 0.0.
    model->holdPoint(flow.id, 1.3, -0.2);
    EXPECT_EQ(model->heldPoints.at(flow.id), std::make_pair(1.0, 0.0));
    // A coordinate that is no number is held as 0, and the other axis keeps its own value. A
    // second hold on the same card replaces the first, so (1.0, 0.0) becomes (0.0, 0.25).
    model->holdPoint(flow.id, std::numeric_limits<double>::quiet_NaN(), 0.25);
    EXPECT_EQ(model->heldPoints.at(flow.id), std::make_pair(0.0, 0.25));
    // A held value is limited like a point, so 2.5 is kept as 1.0, stored together with the index
    // of the value it stands for. The next hold replaces it with 0.7, the value that is later
    // committed.
    model->holdValue(ripple.id, 0, 2.5);
    EXPECT_EQ(model->heldValues.at(ripple.id), std::make_pair(0, 1.0));
    model->holdValue(ripple.id, 0, 0.7);

    const Stack staged = model->stageStack();
    EXPECT_DOUBLE_EQ(staged.layers[0].values[0], 0.7);
    EXPECT_EQ(std::make_pair(staged.layers[1].pointX, staged.layers[1].pointY), std::make_pair(0.0, 0.25));
    EXPECT_EQ(model->stack.get(), stored);
    EXPECT_TRUE(model->undoSteps.get().empty());

    // The ring drag ends: one step named after the setting.
    model->setSetting(ripple.id);
    // Committing a value takes its hold away by itself, which is why a second setSetting finds
    // nothing to record. For a point the caller erases the hold, as the end of this test does.
    EXPECT_TRUE(model->heldValues.empty());
    EXPECT_DOUBLE_EQ(card(ripple.id).values[0], 0.7);
    EXPECT_EQ(labels(),
              std::vector<std::string>{"Change " + params(EffectKind::ripple)[0].name + " (Ripple)"});
    // Nothing held: nothing recorded.
    model->setSetting(ripple.id);
    EXPECT_EQ(labels().size(), 1u);

    // The point drag ends as the stage view ends it: the entry goes, one "Move Point" edit, one save.
    wait(2.0);
    // Copied and not bound by reference, because the next line erases the map entry it comes from.
    const auto point = model->heldPoints.at(flow.id);
    model->heldPoints.erase(flow.id);
    model->setPoint(flow.id, point.first, point.second, "Move Point");
    EXPECT_EQ(labels().back(), "Move Point (" + std::string(title(EffectKind::flow)) + ")");
    EXPECT_EQ(labels().size(), 2u);
    EXPECT_EQ(card(flow.id).pointY, 0.25);
    EXPECT_TRUE(model->pendingSave);
}

// ---- The stage's source --------------------------------------------------------------------------------

TEST_F(StageCardsTest, TheSourceItsTitleAndItsKind) {
    int chooserOpened = 0;
    AppServices s = services();
    // Replaces the picture chooser with a counter, so the test can see that it was asked for. It
    // has to be set before start, which takes the services over.
    s.pickPictures = [&](AppModel&) { ++chooserOpened; };
    start(std::move(s));
    model->stack.modify([](Stack& st) { st.source.kind = SourceKind::picture; });

    // A picture source with nothing loaded is the aura, and choosing the picture opens the chooser.
    EXPECT_EQ(model->sourceKind(), SourceKind::aura);
    EXPECT_EQ(model->sourceTitle(), "Aura");
    model->setSourceKind(SourceKind::picture);
    EXPECT_EQ(chooserOpened, 1);
    EXPECT_TRUE(model->undoSteps.get().empty());

    model->stack.modify([](Stack& st) {
        st.source.kind = SourceKind::space;
        st.source.look = SpaceLook::tunnel;
    });
    EXPECT_EQ(model->sourceTitle(), "3D · Tunnel");
    // Choosing the kind that is already stored changes nothing and must leave no undo step.
    model->setSourceKind(SourceKind::space);
    EXPECT_TRUE(model->undoSteps.get().empty());

    model->setSourceKind(SourceKind::ground);
    EXPECT_EQ(model->stack.get().source.kind, SourceKind::ground);
    // Changing the kind leaves the other source settings alone: the tunnel look is still stored
    // while the ground is on stage.
    EXPECT_EQ(model->stack.get().source.look, SpaceLook::tunnel);
    ASSERT_EQ(model->undoSteps.get().size(), 1u);
    EXPECT_EQ(model->undoSteps.get().back().label, "Change Source");
    EXPECT_EQ(model->lastEdit->first, "source");
    EXPECT_EQ(model->sourceTitle(), "Ground");

    // During a glide the stage shows the gliding source; the title stays the stored one's.
    Stack gliding = model->stack.get();
    gliding.source.kind = SourceKind::aura;
    // From here the two questions have different answers: sourceKind() reads the gliding stack and
    // says aura, while sourceTitle() reads the stored stack and still says Ground.
    model->glidingStack.set(gliding);
    EXPECT_EQ(model->sourceKind(), SourceKind::aura);
    EXPECT_EQ(model->sourceTitle(), "Ground");
}

// ---- What the stage draws ------------------------------------------------------------------------------

TEST_F(StageCardsTest, WhatTheStageDraws) {
    // Both functions get the fixture as an argument and read its ids when they run. The table is
    // built before startWithLook fills those ids in, so copying an id into the table would take it
    // too early.
    struct Case {
        const char* what;
        std::function<void(StageCardsTest&)> set;
        std::function<void(StageCardsTest&)> check;
    };
    // The look: base halftone (on), glow (off); a media layer with swirl; mix grain.
    const Case cases[] = {
        {"bypass: every card off on stage, the stored flags kept",
         [](StageCardsTest& t) { t.m().bypass.set(true); },
         [](StageCardsTest& t) {
             const Stack s = t.m().stageStack();
             EXPECT_EQ(flags(s.layers), (std::vector<bool>{false, false}));
             EXPECT_EQ(flags(s.upper[0].cards), std::vector<bool>{false});
             EXPECT_EQ(flags(s.finish), std::vector<bool>{false});
             // Bypass switches off the cards and not the media layer that holds them, so the
             // layer's own picture can still be drawn.
             EXPECT_TRUE(s.upper[0].enabled);
             EXPECT_TRUE(t.card(t.halftoneID).enabled);
         }},
        {"solo of a card that is off shows it alone; media layers keep their flags",
         [](StageCardsTest& t) {
             // The layer is off before the solo begins, so the check can tell that a solo leaves a
             // layer's switch as it was and does not turn it on.
             t.m().stack.modify([](Stack& s) { s.upper[0].enabled = false; });
             t.m().soloLayer.set(t.glowID);
         },
         [](StageCardsTest& t) {
             const Stack s = t.m().stageStack();
             EXPECT_EQ(flags(s.layers), (std::vector<bool>{false, true}));
             EXPECT_EQ(flags(s.finish), std::vector<bool>{false});
             EXPECT_FALSE(s.upper[0].enabled);
         }},
        {"solo of a card of a switched-off group shows it",
         [](StageCardsTest& t) {
             // Both base cards belong to a group that is off, yet the soloed halftone must show:
             // solo goes before the group's switch. The glow card stays off.
             CardGroup group;
             group.enabled = false;
             t.m().stack.modify([&](Stack& s) {
                 s.groups = {group};
                 s.layers[0].group = group.id;
                 s.layers[1].group = group.id;
             });
             t.m().soloLayer.set(t.halftoneID);
         },
         [](StageCardsTest& t) {
             EXPECT_EQ(flags(t.m().stageStack().layers), (std::vector<bool>{true, false}));
         }},
        {"a switched-off group only on the stage",
         [](StageCardsTest& t) {
             CardGroup group;
             group.enabled = false;
             t.m().stack.modify([&](Stack& s) {
                 s.groups = {group};
                 s.layers[0].group = group.id;
                 // The group reaches across two lists, one card in base and one in the mix, so its
                 // switch has to be applied to both.
                 s.finish[0].group = group.id;
             });
         },
         [](StageCardsTest& t) {
             const Stack s = t.m().stageStack();
             EXPECT_FALSE(s.layers[0].enabled);
             EXPECT_FALSE(s.finish[0].enabled);
             EXPECT_TRUE(t.card(t.halftoneID).enabled);
             EXPECT_EQ(s.groups, t.m().stack.get().groups);
         }},
        {"the preview order reorders only the list holding its first id",
         [](StageCardsTest& t) {
             EffectLayer extra(EffectKind::grain);
             t.m().stack.modify([&](Stack& s) { s.upper[0].cards.push_back(extra); });
             // The first id picks the list, here the media layer's. The random id matches no card,
             // and the halftone lives in base, so neither may have an effect: swirl, extra becomes
             // extra, swirl, and base stays as stored.
             t.m().previewOrder.set(std::vector<Uuid>{extra.id, Uuid::random(), t.halftoneID});
         },
         [](StageCardsTest& t) {
             const Stack s = t.m().stageStack();
             const Stack& stored = t.m().stack.get();
             EXPECT_EQ(s.upper[0].cards[0].id, stored.upper[0].cards[1].id);
             EXPECT_EQ(s.upper[0].cards[1].id, t.swirlID);
             EXPECT_EQ(s.layers, stored.layers);
         }},
        {"a held value beyond the card's values is ignored",
         [](StageCardsTest& t) {
             // The size is one past the last valid index, so this case and the -1 below test both
             // ends of the range. Neither hold may change the stack or read outside the values.
             const auto count = static_cast<std::int64_t>(t.card(t.halftoneID).values.size());
             t.m().holdValue(t.halftoneID, count, 0.9);
             t.m().holdValue(t.swirlID, -1, 0.9);
         },
         [](StageCardsTest& t) { EXPECT_EQ(t.m().stageStack(), t.m().stack.get()); }},
        {"a media layer shown with a mix card: isolated",
         [](StageCardsTest& t) { t.show(LayerRef::upper(t.mediaID)); },
         [](StageCardsTest& t) {
             EXPECT_TRUE(t.m().isolatedLayer());
             const Stack s = t.m().stackToDraw();
             EXPECT_EQ(flags(s.layers), (std::vector<bool>{false, false}));
             EXPECT_EQ(flags(s.finish), std::vector<bool>{false});
             EXPECT_TRUE(s.upper[0].enabled);
             EXPECT_EQ(flags(s.upper[0].cards), std::vector<bool>{true});
             // Isolation works through the switches of cards and layers; the stage's source is
             // passed on unchanged.
             EXPECT_EQ(s.source, t.m().stack.get().source);
         }},
        {"another media layer is off while one is shown",
         [](StageCardsTest& t) {
             t.m().stack.modify([](Stack& s) { s.upper.push_back(MediaLayer{SourceSettings{}}); });
             t.show(LayerRef::upper(t.mediaID));
         },
         [](StageCardsTest& t) {
             const Stack s = t.m().stackToDraw();
             EXPECT_TRUE(s.upper[0].enabled);
             EXPECT_FALSE(s.upper[1].enabled);
         }},
        {"base shown: the media layers are off, base cards keep their flags",
         [](StageCardsTest& t) { t.show(LayerRef::base()); },
         [](StageCardsTest& t) {
             const Stack s = t.m().stackToDraw();
             EXPECT_FALSE(s.upper[0].enabled);
             // Isolating base does not switch its cards on: the glow card was off in the stored
             // look and stays off.
             EXPECT_EQ(flags(s.layers), (std::vector<bool>{true, false}));
             EXPECT_EQ(flags(s.finish), std::vector<bool>{false});
         }},
        {"not isolated with an output display open",
         [](StageCardsTest& t) {
             t.show(LayerRef::upper(t.mediaID));
             // The same shown layer is isolated without an output, as an earlier case checks, so
             // the open output is what makes the difference here.
             t.openOutput();
         },
         [](StageCardsTest& t) { EXPECT_FALSE(t.m().isolatedLayer()); }},
        {"not isolated while recording",
         [](StageCardsTest& t) {
             t.show(LayerRef::upper(t.mediaID));
             t.m().recording.set(true);
         },
         [](StageCardsTest& t) { EXPECT_FALSE(t.m().isolatedLayer()); }},
        {"only base cards are never isolated",
         [](StageCardsTest& t) {
             t.m().stack.modify([](Stack& s) {
                 // With no media layer and no mix card there is nothing to set base apart from, so
                 // the drawn stack has to equal the stored one.
                 s.upper.clear();
                 s.finish.clear();
             });
         },
         [](StageCardsTest& t) {
             EXPECT_FALSE(t.m().isolatedLayer());
             EXPECT_EQ(t.m().stackToDraw(), t.m().stack.get());
         }},
        {"the mix shown is never isolated", [](StageCardsTest& t) { t.show(LayerRef::all()); },
         [](StageCardsTest& t) { EXPECT_FALSE(t.m().isolatedLayer()); }},
        {"the export card in setup: not isolated",
         [](StageCardsTest& t) {
             t.show(LayerRef::upper(t.mediaID));
             t.m().exportStage.set(AppModel::ExportStage{});
         },
         [](StageCardsTest& t) { EXPECT_FALSE(t.m().isolatedLayer()); }},
        {"the export card exporting or done: isolated",
         [](StageCardsTest& t) {
             t.show(LayerRef::upper(t.mediaID));
             AppModel::ExportStage done;
             done.kind = AppModel::ExportStage::Kind::done;
             t.m().exportStage.set(done);
         },
         [](StageCardsTest& t) {
             EXPECT_TRUE(t.m().isolatedLayer());
             AppModel::ExportStage exporting;
             exporting.kind = AppModel::ExportStage::Kind::exporting;
             t.m().exportStage.set(exporting);
             EXPECT_TRUE(t.m().isolatedLayer());
         }},
        {"C held with the mix shown: mix cards off only in the stage view",
         [](StageCardsTest& t) {
             t.show(LayerRef::all());
             t.m().comparing.set(true);
         },
         [](StageCardsTest& t) {
             // The compare hold is applied in stackToDraw() and not in stageStack(), so other
             // readers of stageStack() still get the mix cards on. Base cards keep their flags in
             // both.
             EXPECT_EQ(flags(t.m().stackToDraw().finish), std::vector<bool>{false});
             EXPECT_EQ(flags(t.m().stageStack().finish), std::vector<bool>{true});
             EXPECT_EQ(flags(t.m().stackToDraw().layers), (std::vector<bool>{true, false}));
         }},
        {"during a glide the gliding stack's cards and groups count",
         [](StageCardsTest& t) {
             CardGroup group;
             group.enabled = false;
             Stack gliding = t.m().stack.get();
             // The group exists just in the gliding copy, so the halftone can come out switched
             // off only if the groups are read from there too.
             gliding.groups = {group};
             gliding.layers[0].group = group.id;
             gliding.layers[0].amount = 0.125;
             gliding.layers[1].group = group.id;
             t.m().glidingStack.set(gliding);
             // A hold goes on top of the gliding stack as well: the drawn card has the glide's
             // amount of 0.125 and the held value of 0.5.
             t.m().holdValue(t.halftoneID, 0, 0.5);
         },
         [](StageCardsTest& t) {
             const Stack s = t.m().stageStack();
             EXPECT_EQ(s.layers[0].amount, 0.125);
             EXPECT_FALSE(s.layers[0].enabled);
             EXPECT_DOUBLE_EQ(s.layers[0].values[0], 0.5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the look up again for each case, so the solo, bypass or holds of one case are not
        // carried into the next, and the ids are there before c.set uses them.
        startWithLook();
        c.set(*this);
        c.check(*this);
    }
}

TEST_F(StageCardsTest, TheRenderersLookFollowsTheCompareHoldOnlyOnStage) {
    startWithLook();
    show(LayerRef::all());
    model->comparing.set(true);
    std::unique_ptr<StageRenderer::Model> stageModel = makeStageModel(*model);
    std::shared_ptr<MediaSource> preview;

    // Both looks come from the same model in the same state and differ just in the mode, so a
    // difference in the mix cards can come from nothing else.
    const auto stage = buildLook(StageRenderer::Mode::stage(), *stageModel, false, preview);
    const auto mirror = buildLook(StageRenderer::Mode::mirror(), *stageModel, false, preview);
    ASSERT_TRUE(stage && mirror);
    EXPECT_EQ(flags(stage->stack.finish), std::vector<bool>{false});
    EXPECT_EQ(flags(mirror->stack.finish), std::vector<bool>{true});

    // A picture source with nothing loaded reaches the renderer as the aura.
    model->stack.modify([](Stack& s) { s.source.kind = SourceKind::picture; });
    EXPECT_EQ(buildLook(StageRenderer::Mode::stage(), *stageModel, false, preview)->kind, SourceKind::aura);
}

}  // namespace
}  // namespace tessaron
