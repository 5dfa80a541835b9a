/*
 * Checks how one stack takes over part of another. merging() copies from a scene the part that a
 * LayerRef names and keeps the rest of the stage; mergingKept() then gives cards of that result
 * the ids of cards of the same kind that are leaving; matchCardIds() is that kind of id matching
 * tried by itself. The first two tests start from a Fixture whose two stacks differ in the
 * compared fields, so an expected value tells which stack it came from. The later ones use short
 * hand-made lists and mostly compare ids.
 */
#include <gtest/gtest.h>

#include "model/stack.h"

namespace tessaron {

namespace {

// The amount marks where a card comes from: the fixture gives 0.1 to the stage's cards and 0.9 to
// the scene's.
EffectLayer stackMergeCard(EffectKind kind, double amount = 0.5) {
    EffectLayer c(kind);
    c.amount = amount;
    return c;
}

// Keeps the list order, so comparing two results checks the order of the cards as well as which
// ones are there.
std::vector<Uuid> stackMergeIds(const std::vector<EffectLayer>& cards) {
    std::vector<Uuid> out;
    for (const EffectLayer& c : cards) out.push_back(c.id);
    return out;
}

// A stage and a scene sharing one media layer M (and the scene with one more, N).
struct Fixture {
    Stack stage, scene;
    // Put on one media layer of both stacks. The merge pairs media layers by id, so without this
    // shared id nothing in upper would be taken over.
    Uuid m = Uuid::random();

    Fixture() {
        stage.source.hue = 0.1;
        stage.layers = {stackMergeCard(EffectKind::flow, 0.1)};
        stage.finish = {stackMergeCard(EffectKind::grain, 0.1)};
        MediaLayer sm(SourceSettings{});
        sm.id = m;
        sm.cards = {stackMergeCard(EffectKind::ripple, 0.1)};
        sm.mix = 0.2;
        sm.blend = BlendMode::add;
        sm.pace = "half";
        stage.upper = {sm};

        scene.source.hue = 0.9;
        scene.layers = {stackMergeCard(EffectKind::halftone, 0.9)};
        scene.finish = {stackMergeCard(EffectKind::crt, 0.9)};
        // The copy keeps the id m; the lines below then change the fields that the tests compare,
        // such as mix from 0.2 to 0.7 and pace from "half" to "double".
        MediaLayer cm = sm;
        cm.source.kind = SourceKind::picture;
        cm.source.mediaPath = "/other.png";
        cm.cards = {stackMergeCard(EffectKind::swirl, 0.9)};
        cm.mix = 0.7;
        cm.enabled = false;
        cm.blend = BlendMode::darken;
        cm.mixReacts = true;
        cm.pace = "double";
        cm.clip.bars = 4;
        MediaLayer only(SourceSettings{});
        scene.upper = {cm, only};
    }
};

}  // namespace

TEST(StackMerging, EachReferenceTakesOnlyWhatItCovers) {
    Fixture f;
    // A base reference covers the source and the base list. The mix list and the media layers stay
    // the stage's.
    Stack base = f.stage.merging(f.scene, LayerRef::base());
    EXPECT_EQ(base.source, f.scene.source);
    EXPECT_EQ(base.layers, f.scene.layers);
    EXPECT_EQ(base.finish, f.stage.finish);
    EXPECT_EQ(base.upper, f.stage.upper);

    // For the whole mix the merge takes the finish list and, on media layers both stacks have, how
    // the layer is mixed in: mix, enabled, blend and mixReacts. The layer's own source, cards and
    // pace stay as they were.
    Stack mix = f.stage.merging(f.scene, LayerRef::all());
    EXPECT_EQ(mix.source, f.stage.source);
    EXPECT_EQ(mix.layers, f.stage.layers);
    EXPECT_EQ(mix.finish, f.scene.finish);
    ASSERT_EQ(mix.upper.size(), 1u);  // the scene's extra media layer is not added
    const MediaLayer& mm = mix.upper[0];
    EXPECT_EQ(mm.mix, 0.7);
    EXPECT_FALSE(mm.enabled);
    EXPECT_EQ(mm.blend, BlendMode::darken);
    EXPECT_TRUE(mm.mixReacts);
    EXPECT_EQ(mm.source, f.stage.upper[0].source);
    EXPECT_EQ(mm.cards, f.stage.upper[0].cards);
    EXPECT_EQ(mm.pace, "half");

    // The other half of the split above: a media reference brings source, cards, pace and clip,
    // and leaves the switch, blend and mix to the mix reference. Together the two checks show that
    // no compared field belongs to both.
    Stack media = f.stage.merging(f.scene, LayerRef::upper(f.m));
    const MediaLayer& um = media.upper[0];
    EXPECT_EQ(um.source, f.scene.upper[0].source);
    EXPECT_EQ(um.cards, f.scene.upper[0].cards);
    EXPECT_EQ(um.pace, "double");
    EXPECT_EQ(um.clip.bars, 4);
    EXPECT_TRUE(um.enabled);
    EXPECT_EQ(um.blend, BlendMode::add);
    EXPECT_EQ(um.mix, 0.2);
    EXPECT_EQ(media.layers, f.stage.layers);
    EXPECT_EQ(media.finish, f.stage.finish);

    // A media layer the stage lacks changes nothing.
    EXPECT_EQ(f.stage.merging(f.scene, LayerRef::upper(f.scene.upper[1].id)), f.stage);
}

TEST(StackMerging, LeavesOutCardsTheStageUsesElsewhereAndCarriesGroups) {
    Fixture f;
    // The scene's base list holds the stage's mix card too.
    f.scene.layers.push_back(f.stage.finish[0]);
    // g is known to both stacks, h is used by the scene's mix card alone, and no card names
    // unused.
    Uuid g = Uuid::random(), h = Uuid::random(), unused = Uuid::random();
    f.scene.layers[0].group = g;
    f.scene.groups = {CardGroup{unused, "Unused", true, 1, false},
                      CardGroup{g, "Scene name", false, 0.5, true}, CardGroup{h, "New", true, 1, false}};
    f.scene.finish[0].group = h;  // only in the mix list: not carried by a base recall
    // g stands second here with another name, switch and mix, so the result shows whether the
    // entry was replaced where it stood or added at the end.
    f.stage.groups = {CardGroup{Uuid::random(), "Other", true, 1, false},
                      CardGroup{g, "Stage name", true, 1, false}};

    Stack r = f.stage.merging(f.scene, LayerRef::base());
    // The grain card pushed above is dropped, because the result keeps the stage's mix list, which
    // already holds it; otherwise one id would sit in two lists.
    EXPECT_EQ(stackMergeIds(r.layers), std::vector<Uuid>{f.scene.layers[0].id});
    // "Other" stays although no card names it, and g stays with a single card: merging does not
    // prune groups the way setCards does.
    ASSERT_EQ(r.groups.size(), 2u);
    EXPECT_EQ(r.groups[1].name, "Scene name");
    EXPECT_FALSE(r.groups[1].enabled);

    f.stage.groups.pop_back();
    r = f.stage.merging(f.scene, LayerRef::base());
    ASSERT_EQ(r.groups.size(), 2u);
    EXPECT_EQ(r.groups[1].id, g);  // appended after the stage's groups
}

TEST(StackMerging, WorkedExampleKeepsTheLeavingFlowsId) {
    // h1 is in both lists under one id. The two flow cards differ in id and in amount, 0.5 against
    // 0.9, so the outcome shows which of the two came from where.
    EffectLayer f1 = stackMergeCard(EffectKind::flow), h1 = stackMergeCard(EffectKind::halftone);
    EffectLayer g2 = stackMergeCard(EffectKind::grain), f2 = stackMergeCard(EffectKind::flow, 0.9);
    Stack stage, scene;
    stage.layers = {f1, h1};
    scene.layers = {g2, f2, h1};
    Stack target = stage.merging(scene, LayerRef::base());
    EXPECT_EQ(stackMergeIds(target.layers), (std::vector<Uuid>{g2.id, f2.id, h1.id}));
    // Called on the already merged target, with the stage being left as the argument. f1 is
    // leaving and f2 is of the same kind, so f2 takes f1's id; g2 finds no leaving grain card and
    // h1 is in both lists, so those two keep theirs.
    Stack kept = target.mergingKept(stage, LayerRef::base());
    EXPECT_EQ(stackMergeIds(kept.layers), (std::vector<Uuid>{g2.id, f1.id, h1.id}));
    EXPECT_EQ(kept.layers[1].amount, 0.9);  // the scene's settings
    EXPECT_EQ(kept.layers[1].kind, EffectKind::flow);
}

TEST(StackMerging, MatchCardIdsHandsEachLeavingIdOutOnce) {
    EffectLayer leaving = stackMergeCard(EffectKind::flow), elsewhere = stackMergeCard(EffectKind::flow);
    EffectLayer a = stackMergeCard(EffectKind::flow), b = stackMergeCard(EffectKind::flow),
                c = stackMergeCard(EffectKind::swirl);
    std::unordered_set<Uuid> otherIds{leaving.id, elsewhere.id};
    std::vector<EffectLayer> out = Stack::matchCardIds({a, b, c, elsewhere}, {leaving}, otherIds);
    // a is the first flow card and takes the one leaving id. b is a flow card too but finds none
    // left, c is of another kind, and elsewhere keeps the id it has.
    EXPECT_EQ(stackMergeIds(out), (std::vector<Uuid>{leaving.id, b.id, c.id, elsewhere.id}));

    Stack target, other;
    target.upper = {MediaLayer(SourceSettings{})};
    // The other stack has no such media layer, so no card is leaving and the target comes back
    // unchanged.
    EXPECT_EQ(target.mergingKept(other, LayerRef::upper(target.upper[0].id)), target);
}

}  // namespace tessaron
