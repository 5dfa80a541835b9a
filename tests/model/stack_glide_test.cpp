#include <gtest/gtest.h>

#include <cmath>

#include "model/stack.h"

namespace tessaron {

namespace {

EffectLayer card(EffectKind kind, double mix = 1.0) {
    EffectLayer c(kind);
    c.mix = mix;
    return c;
}

std::vector<Uuid> ids(const std::vector<EffectLayer>& cards) {
    std::vector<Uuid> out;
    for (const EffectLayer& c : cards) out.push_back(c.id);
    return out;
}

const EffectLayer& byId(const std::vector<EffectLayer>& cards, const Uuid& id) {
    for (const EffectLayer& c : cards)
        if (c.id == id) return c;
    throw std::logic_error("no card");
}

// A mirror card and its target: every lerped field, every switching field and one option value differ.
struct Pair {
    EffectLayer old = card(EffectKind::mirror, 0.4);
    EffectLayer target = old;
    Pair() {
        old.values = {0, 0.2, 0.1, 0.3};  // Folds "2"
        old.reach = {0, 0, 0, 0};
        old.amount = 0.1;
        old.pointX = old.pointY = 0.1;
        old.spread = old.mixReach = old.spreadReach = 0.1;
        old.reacts = {true, true, true, true};
        target.values = {1, 0.6, 0.5, 0.7};  // Folds "8"
        target.reach = {1, 1, 1, 1};
        target.amount = 0.9;
        target.pointX = target.pointY = 0.9;
        target.spread = target.mixReach = target.spreadReach = 0.9;
        target.mix = 0.8;
        target.reacts = {false, false, false, false};
        target.pulse = Pulse::beat;
        target.feel = Feel::snap;
        target.step = StepRate::fourBars;
        target.blend = BlendMode::add;
        target.blendSteps = true;
        target.region = Region::shadows;
        target.made = Made::glass;
        target.mixReacts = target.spreadReacts = true;
        target.start = 0.9;
        target.grownBy = 0.95;
        target.printColour = PrintColour::pick;
        target.inkColour = std::vector<double>{1, 0, 0};
        target.group = Uuid::random();
        target.speed = target.movement = 0.9;
        target.speedReacts = true;
        target.rhythm = Rhythm::bar;
        target.enabled = false;
    }
};

}  // namespace

TEST(StackGlide, EndsAndMiddleOfAGlide) {
    Pair p;
    EffectLayer onlyOld = card(EffectKind::grain), onlyNew = card(EffectKind::crt, 0.3);
    Stack from, to;
    from.layers = {p.old, onlyOld};
    to.layers = {p.target, onlyNew};
    to.source.hue = 0.7;
    to.groups = {CardGroup{*p.target.group, "G", true, 1, false}};

    Stack g0 = Stack::glided(from, to, 0);
    EXPECT_EQ(g0.source, to.source);
    EXPECT_EQ(g0.groups, to.groups);
    ASSERT_EQ(ids(g0.layers), (std::vector<Uuid>{p.target.id, onlyNew.id}));
    const EffectLayer& c0 = g0.layers[0];
    // The old values and settings, in every lerped and switching field, with the old mix.
    EffectLayer expected0 = p.target;
    for (auto field : {&EffectLayer::amount, &EffectLayer::pointX, &EffectLayer::pointY, &EffectLayer::spread,
                       &EffectLayer::mixReach, &EffectLayer::spreadReach, &EffectLayer::mix})
        expected0.*field = p.old.*field;
    expected0.values = p.old.values;
    expected0.reach = p.old.reach;
    expected0.reacts = p.old.reacts;
    expected0.pulse = p.old.pulse;
    expected0.feel = p.old.feel;
    expected0.step = p.old.step;
    expected0.blend = p.old.blend;
    expected0.blendSteps = p.old.blendSteps;
    expected0.region = p.old.region;
    expected0.made = p.old.made;
    expected0.mixReacts = p.old.mixReacts;
    expected0.spreadReacts = p.old.spreadReacts;
    EXPECT_EQ(c0, expected0);  // and id, kind, enabled, start, colours, group, motion: the target's
    EXPECT_EQ(g0.layers[1].mix, 0.3);

    Stack half = Stack::glided(from, to, 0.5);
    const EffectLayer& c5 = half.layers[0];
    EXPECT_EQ(c5.values[0], 1.0);  // the option switched
    EXPECT_EQ(c5.values[1], 0.4);  // the others halfway
    EXPECT_EQ(c5.pulse, Pulse::beat);
    EXPECT_EQ(c5.blend, BlendMode::add);
    EXPECT_EQ(c5.reacts, p.target.reacts);
    EXPECT_EQ(c5.mix, 0.0);  // dipped
    EXPECT_NEAR(c5.amount, 0.5, 1e-12);

    EXPECT_EQ(Stack::glided(from, to, 1), to);
    EXPECT_EQ(Stack::glided(from, to, 3), to);
}

TEST(StackGlide, KindChangeAndUnevenListsTakeTheTarget) {
    EffectLayer old = card(EffectKind::flow), target = card(EffectKind::swirl);
    target.id = old.id;
    EXPECT_EQ(EffectLayer::blended(old, target, 0.2), target);

    // Lists of uneven length blend only where both have entries; extra entries lerp without a scale.
    EffectLayer shortOld = card(EffectKind::mirror), longNew = card(EffectKind::mirror);
    shortOld.values = {0};
    shortOld.reach = {};
    shortOld.reacts = {true};
    longNew.values = {1, 0.5, 0.5, 0.5, 0.9, 0.1};
    EffectLayer b = EffectLayer::blended(shortOld, longNew, 0.25);
    EXPECT_EQ(b.values, (std::vector<double>{0, 0.5, 0.5, 0.5, 0.9, 0.1}));
    EXPECT_EQ(b.reacts, longNew.reacts);
    EXPECT_EQ(b.mix, 0.5);  // Folds differs: dipped by |1 − 0.5|
}

TEST(StackGlide, ReorderDipsTheMovedCard) {
    EffectLayer a = card(EffectKind::flow), b = card(EffectKind::grain), c = card(EffectKind::crt),
                d = card(EffectKind::riso, 0.6);
    Stack from, to;
    from.layers = {a, b, c};
    to.layers = {c, a, b, d};
    for (double t : {0.0, 0.25, 0.49}) {
        Stack g = Stack::glided(from, to, t);
        EXPECT_EQ(ids(g.layers), (std::vector<Uuid>{a.id, b.id, c.id, d.id})) << t;
        EXPECT_DOUBLE_EQ(byId(g.layers, c.id).mix, std::abs(1 - 2 * t)) << t;
        EXPECT_EQ(byId(g.layers, a.id).mix, 1.0);
        EXPECT_EQ(byId(g.layers, d.id).mix, 0.6);
    }
    Stack late = Stack::glided(from, to, 0.75);
    EXPECT_EQ(ids(late.layers), (std::vector<Uuid>{c.id, a.id, b.id, d.id}));
    EXPECT_DOUBLE_EQ(byId(late.layers, c.id).mix, 0.5);

    // A card that moves and changes blend dips twice.
    to.layers[0].blend = BlendMode::screen;
    EXPECT_DOUBLE_EQ(byId(Stack::glided(from, to, 0.25).layers, c.id).mix, 0.25);

    // Common cards in the same relative order: no reordering, no dip, whatever comes and goes.
    Stack kept;
    kept.layers = {d, a, card(EffectKind::swirl), c};
    Stack g = Stack::glided(from, kept, 0.3);
    EXPECT_EQ(ids(g.layers), ids(kept.layers));
    EXPECT_EQ(byId(g.layers, c.id).mix, 1.0);
}

TEST(StackGlide, MediaLayers) {
    EffectLayer moved = card(EffectKind::flow);
    EffectLayer stay = card(EffectKind::grain);
    Stack from, to;
    from.layers = {moved};
    MediaLayer m(SourceSettings{});
    m.cards = {stay};
    m.mix = 0.4;
    m.blend = BlendMode::screen;
    from.upper = {m};
    MediaLayer mt = m;
    mt.mix = 0.8;
    mt.blend = BlendMode::multiply;
    mt.cards = {moved, stay};  // moved from the base cards into the media layer
    mt.cards[0].amount = 0.9;
    MediaLayer fresh(SourceSettings{});
    fresh.mix = 0.3;
    to.upper = {mt, fresh};

    Stack g = Stack::glided(from, to, 0.25);
    ASSERT_EQ(g.upper.size(), 2u);
    EXPECT_EQ(g.upper[0].blend, BlendMode::screen);
    EXPECT_DOUBLE_EQ(g.upper[0].mix, (0.4 + 0.4 * 0.25) * 0.5);
    EXPECT_EQ(ids(g.upper[0].cards), (std::vector<Uuid>{moved.id, stay.id}));
    EXPECT_NEAR(g.upper[0].cards[0].amount, 0.6, 1e-12);  // blended with its old self from the base list
    EXPECT_EQ(g.upper[0].cards[0].mix, 1.0);              // but new in this list's order: no dip
    EXPECT_EQ(g.upper[1].mix, 0.3);
    Stack half = Stack::glided(from, to, 0.5);
    EXPECT_EQ(half.upper[0].mix, 0.0);
    EXPECT_EQ(half.upper[0].blend, BlendMode::multiply);
}

TEST(StackCrossfade, CardsOfOneSceneFadeOutAndIn) {
    EffectLayer x = card(EffectKind::flow), y = card(EffectKind::grain), z = card(EffectKind::crt),
                w = card(EffectKind::riso);
    Stack a, b;
    a.layers = {x, y, z};
    b.layers = {y, w};
    const double t = 0.25;
    Stack c = Stack::crossfaded(a, b, t);
    ASSERT_EQ(ids(c.layers), (std::vector<Uuid>{x.id, y.id, z.id, w.id}));
    EXPECT_EQ(c.layers[0].mix, 1 - t);
    EXPECT_EQ(c.layers[1].mix, 1.0);
    EXPECT_EQ(c.layers[2].mix, 1 - t);
    EXPECT_EQ(c.layers[3].mix, t);

    // A card only in a that is off is absent; z goes in at its index 2, and the card at index 3 (the
    // list then holding three) goes in at 3.
    a.layers[0].enabled = false;
    a.layers.push_back(card(EffectKind::swirl));
    b.layers = {y, w};
    Stack d = Stack::crossfaded(a, b, t);
    EXPECT_EQ(ids(d.layers), (std::vector<Uuid>{y.id, w.id, z.id, a.layers[3].id}));
    // A card at index 3 of a when the list holds only two is appended.
    Stack a2, b2;
    EffectLayer off = card(EffectKind::mirror);
    off.enabled = false;
    a2.layers = {off, off, off, z};
    a2.layers[1].id = Uuid::random();
    a2.layers[2].id = Uuid::random();
    b2.layers = {y, w};
    EXPECT_EQ(ids(Stack::crossfaded(a2, b2, t).layers), (std::vector<Uuid>{y.id, w.id, z.id}));

    // On in a, off in b: shown on with its blended mix times (1 − t).
    Stack onA, offB;
    onA.finish = {x};
    offB.finish = {x};
    offB.finish[0].enabled = false;
    offB.finish[0].mix = 0.5;
    Stack e = Stack::crossfaded(onA, offB, t);
    ASSERT_EQ(e.finish.size(), 1u);
    EXPECT_TRUE(e.finish[0].enabled);
    EXPECT_DOUBLE_EQ(e.finish[0].mix, (1 + (0.5 - 1) * t) * (1 - t));
    // Off in a, on in b: fades in.
    EXPECT_DOUBLE_EQ(Stack::crossfaded(offB, onA, t).finish[0].mix, (0.5 + 0.5 * t) * t);
}

TEST(StackCrossfade, MediaLayersComeFromSceneB) {
    Stack a, b;
    MediaLayer onlyA(SourceSettings{}), onlyB(SourceSettings{}), both(SourceSettings{});
    onlyB.mix = 0.7;
    EffectLayer x = card(EffectKind::flow);
    both.cards = {x};
    MediaLayer bothB = both;
    bothB.cards = {};
    a.upper = {onlyA, both};
    b.upper = {bothB, onlyB};
    for (double t : {0.1, 0.5, 0.9}) {
        Stack c = Stack::crossfaded(a, b, t);
        ASSERT_EQ(c.upper.size(), 2u);
        EXPECT_EQ(c.upper[0].id, both.id);
        EXPECT_EQ(c.upper[1].mix, 0.7);
        ASSERT_EQ(c.upper[0].cards.size(), 1u);  // the card of a's layer fades out
        EXPECT_DOUBLE_EQ(c.upper[0].cards[0].mix, 1 - t);
    }
}

TEST(StackGlide, RepeatedIdsDoNotCrash) {
    EffectLayer a = card(EffectKind::flow), b = card(EffectKind::grain);
    EffectLayer a2 = a;
    a2.kind = EffectKind::crt;
    a2.values = {0.1};
    Stack from, to;
    from.layers = {a, b, a2, a};
    from.finish = {b, a};
    to.layers = {b, a, a, a2, b};
    to.finish = {a2, a2};
    for (double t : {0.0, 0.3, 0.5, 0.7, 1.0}) {
        Stack g = Stack::glided(from, to, t);
        EXPECT_EQ(g.layers.size(), 5u);
        EXPECT_EQ(g.finish.size(), 2u);
        Stack c = Stack::crossfaded(from, to, t);
        EXPECT_GE(c.layers.size(), 5u);
    }
}

}  // namespace tessaron
