/*
 * Covers the stack in memory and as JSON: what reading accepts or refuses, how layers and cards
 * are found through a LayerRef, when card groups are dropped, and how upgrade() brings old or
 * out-of-range values into line. Reading already tidies the groups, while upgrading is a separate
 * step that the tests call on the stack they have read. Equality includes ids, so the tests
 * compare copies, lists of ids, or cards whose ids were made equal first.
 */
#include "model/stack.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/json.h"

namespace tessaron {

namespace {

// The text must be valid JSON, since the parsed result is used unchecked. A stack that is refused
// fails the test but yields an empty one, so the remaining checks still run.
Stack stackRead(const std::string& text) {
    std::optional<Stack> s = Stack::fromJSON(*parseJson(text));
    EXPECT_TRUE(s) << text;
    return s.value_or(Stack{});
}

EffectLayer stackCard(EffectKind kind, std::optional<Uuid> group = std::nullopt) {
    EffectLayer c(kind);
    c.group = group;
    return c;
}

// In list order, so a comparison also catches cards that changed places.
std::vector<Uuid> stackIds(const std::vector<EffectLayer>& cards) {
    std::vector<Uuid> out;
    for (const EffectLayer& c : cards) out.push_back(c.id);
    return out;
}

}  // namespace

TEST(Stack, ReadsAndWritesTheMinimalForm) {
    Stack s = stackRead(R"({"layers":[]})");
    EXPECT_EQ(s, Stack{});
    EXPECT_EQ(s.source.kind, SourceKind::aura);
    // layers is the one key that must be there: the form above leaves out all the others and still
    // reads.
    EXPECT_FALSE(Stack::fromJSON(*parseJson(R"({"source":{}})")));
    EXPECT_FALSE(Stack::fromJSON(*parseJson(R"({"layers":null})")));
    EXPECT_FALSE(Stack::fromJSON(*parseJson(R"({"layers":[],"upper":{}})")));
    // The group gives four of CardGroup's five values, and a partial entry refuses the whole stack
    // instead of being filled in. The card below, with nothing but a kind, is refused likewise.
    EXPECT_FALSE(Stack::fromJSON(*parseJson(
        R"({"layers":[],"groups":[{"id":"00000000-0000-4000-8000-000000000001","name":"G","enabled":true,"mix":1}]})")));
    EXPECT_FALSE(Stack::fromJSON(*parseJson(R"({"layers":[{"kind":"grain"}]})")));

    // The empty upper, finish and groups lists are left out of what is written.
    Json j = Stack{}.toJSON();
    ASSERT_EQ(j.size(), 2u);
    EXPECT_TRUE(j.contains("source"));
    EXPECT_TRUE(j.contains("layers"));

    Stack full = Stack::starter();
    full.upper.push_back(MediaLayer(SourceSettings{}));
    full.upper[0].cards = {stackCard(EffectKind::ripple)};
    full.finish = {stackCard(EffectKind::crt)};
    Uuid g = Uuid::random();
    // Two cards have to name the group, since reading drops a group with fewer and the round trip
    // would then not compare equal. They sit in different lists, which counts just as well.
    full.layers[0].group = full.finish[0].group = g;
    full.groups = {CardGroup{g, "Pair", true, 0.5, false}};
    std::optional<std::string> text = jsonText(full.toJSON(), JsonStyle::compact);
    EXPECT_EQ(Stack::fromJSON(*parseJson(*text)), full);
}

TEST(Stack, MediaLayersWithoutIdsKeepOneIdAcrossReads) {
    const std::string text = R"({"layers":[],"upper":[{},{},{"id":"00000000-0000-4000-8000-000000000001"}]})";
    Stack a = stackRead(text), b = stackRead(text);
    ASSERT_EQ(a.upper.size(), 3u);
    // The first two layers are both {} and still get different ids, so the id cannot come from the
    // content alone. It cannot be random either, or two reads of one text would differ and
    // references to the layer would be lost.
    EXPECT_EQ(a.upper[0].id, b.upper[0].id);
    EXPECT_EQ(a.upper[1].id, b.upper[1].id);
    EXPECT_NE(a.upper[0].id, a.upper[1].id);
    EXPECT_EQ(a.upper[2].id.text(), "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(a, b);
}

TEST(LayerRef, KeysAndLookups) {
    EXPECT_EQ(LayerRef::fromKey("mix"), LayerRef::all());
    EXPECT_EQ(LayerRef::fromKey("base"), LayerRef::base());
    // What is neither "mix" nor an id falls back to the base. Case counts for "mix", so "MIX" ends
    // up at the base too.
    EXPECT_EQ(LayerRef::fromKey(""), LayerRef::base());
    EXPECT_EQ(LayerRef::fromKey("Base"), LayerRef::base());
    EXPECT_EQ(LayerRef::fromKey("MIX"), LayerRef::base());
    LayerRef up = LayerRef::fromKey("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
    EXPECT_EQ(up.which, LayerRef::Case::upper);
    // An id reads in either case and is written in capitals, so a key may come back spelled
    // differently from the text it was read from.
    EXPECT_EQ(up.key(), "3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    EXPECT_EQ(LayerRef::all().key(), "mix");
    EXPECT_EQ(LayerRef::base().key(), "base");
    EXPECT_NE(up, LayerRef::upper(Uuid::random()));
    // References that are equal must hash alike, or a lookup in a hashed container would miss
    // them.
    EXPECT_EQ(LayerRefHash()(up), LayerRefHash()(LayerRef::fromKey(up.key())));
}

TEST(LayerRef, FirstIndexTellsMediaLayersApartByIdAndTheOthersByCase) {
    const Uuid a = Uuid::random(), b = Uuid::random();
    // A stray id on base or mix does not matter: those two are found by their case alone.
    const LayerRef strayBase{LayerRef::Case::base, a}, strayMix{LayerRef::Case::all, b};
    // b is listed at positions 2 and 4, and the search has to answer 2.
    const std::vector<LayerRef> refs{strayBase, LayerRef::upper(a), LayerRef::upper(b), strayMix,
                                     LayerRef::upper(b)};
    EXPECT_EQ(LayerRef::base().firstIndex(refs), 0u);
    EXPECT_EQ(LayerRef::upper(a).firstIndex(refs), 1u);
    EXPECT_EQ(LayerRef::upper(b).firstIndex(refs), 2u);
    EXPECT_EQ(LayerRef::all().firstIndex(refs), 3u);
    EXPECT_EQ(LayerRef::upper(Uuid::random()).firstIndex(refs), std::nullopt);
    EXPECT_EQ(LayerRef::all().firstIndex({}), std::nullopt);
}

TEST(Stack, CardListsRefsAndOrder) {
    Stack s;
    EffectLayer a = stackCard(EffectKind::flow), b = stackCard(EffectKind::grain),
                c = stackCard(EffectKind::swirl), d = stackCard(EffectKind::riso),
                e = stackCard(EffectKind::crt);
    s.layers = {a, b};
    MediaLayer m1(SourceSettings{}), m2(SourceSettings{});
    m1.cards = {c};
    m2.cards = {d};
    s.upper = {m1, m2};
    s.finish = {e};
    // The order is base, then the media layers from first to last, then the mix.
    EXPECT_EQ(stackIds(s.allCards()), (std::vector<Uuid>{a.id, b.id, c.id, d.id, e.id}));
    EXPECT_EQ(s.ref(e.id), LayerRef::all());
    EXPECT_EQ(s.ref(d.id), LayerRef::upper(m2.id));
    EXPECT_EQ(s.ref(a.id), LayerRef::base());
    EXPECT_FALSE(s.ref(Uuid::random()));
    // The same id in base and mix is found in base first; in mix and a media layer, in the mix.
    s.finish.push_back(a);
    s.upper[0].cards.push_back(e);
    // Now a is in base and mix, and e is in the mix and the first media layer. ref() looks in
    // base, then mix, then media layers, which is not the order of allCards(), where the mix comes
    // last.
    EXPECT_EQ(s.ref(a.id), LayerRef::base());
    EXPECT_EQ(s.ref(e.id), LayerRef::all());

    EXPECT_EQ(stackIds(s.cards(LayerRef::upper(m1.id))), (std::vector<Uuid>{c.id, e.id}));
    EXPECT_TRUE(s.cards(LayerRef::upper(Uuid::random())).empty());
    EXPECT_TRUE(s.contains(LayerRef::upper(m2.id)));
    EXPECT_FALSE(s.contains(LayerRef::upper(Uuid::random())));
    EXPECT_TRUE(s.contains(LayerRef::all()));

    Stack before = s;
    // Setting cards on a media layer the stack lacks does nothing; no layer is made for them.
    s.setCards({b}, LayerRef::upper(Uuid::random()));
    EXPECT_EQ(s, before);
    s.setCards({b}, LayerRef::upper(m2.id));
    EXPECT_EQ(stackIds(s.upper[1].cards), std::vector<Uuid>{b.id});
    s.setCards({}, LayerRef::all());
    EXPECT_TRUE(s.finish.empty());
}

TEST(Stack, PruneGroups) {
    Uuid g = Uuid::random(), h = Uuid::random(), k = Uuid::random();
    CardGroup G{g, "G", true, 1, false}, H{h, "H", true, 1, false}, K{k, "K", true, 1, false};

    // A group shared by a base card and a mix card stays.
    Stack shared;
    shared.layers = {stackCard(EffectKind::flow, g)};
    shared.finish = {stackCard(EffectKind::grain, g)};
    shared.groups = {G};
    Stack tidy = shared;
    tidy.pruneGroups();
    EXPECT_EQ(tidy, shared);

    // A, B in G; C alone in H; K named by no card.
    Stack s;
    s.layers = {stackCard(EffectKind::flow, g), stackCard(EffectKind::grain, g)};
    s.finish = {stackCard(EffectKind::crt, h)};
    s.groups = {H, G, K};
    // A group needs two cards to stay. G has two; H has one, so that card loses its group and H
    // goes; K has none and goes as well.
    s.pruneGroups();
    EXPECT_EQ(s.layers[0].group, g);
    EXPECT_EQ(s.layers[1].group, g);
    EXPECT_FALSE(s.finish[0].group);
    EXPECT_EQ(s.groups, std::vector<CardGroup>{G});

    // Removing one of two cards through setCards frees the other and drops the group.
    s.setCards({s.layers[0]}, LayerRef::base());
    EXPECT_FALSE(s.layers[0].group);
    EXPECT_TRUE(s.groups.empty());

    // Two cards sharing an unregistered group keep it; no entry is added.
    Stack unregistered;
    unregistered.layers = {stackCard(EffectKind::flow, h)};
    unregistered.upper = {MediaLayer(SourceSettings{})};
    unregistered.upper[0].cards = {stackCard(EffectKind::flow, h)};
    Stack copy = unregistered;
    unregistered.pruneGroups();
    EXPECT_EQ(unregistered, copy);

    // A stored stack comes back tidied.
    Json j = s.toJSON();
    // s has a single base card left, so the group written in here has one member and reading has
    // to free that card again.
    j["layers"][0]["group"] = k.text();
    j["groups"] = Json::array({K.toJSON()});
    // From here to the end of the test this name means the stack and hides the helper function
    // above.
    Stack stackRead = *Stack::fromJSON(j);
    EXPECT_FALSE(stackRead.layers[0].group);
    EXPECT_TRUE(stackRead.groups.empty());
}

TEST(Stack, UpgradeConvertsTheOldBloomAndClampsMixes) {
    Stack s =
        stackRead(R"({"source":{"kind":"bloom","grownValues":{"bloom":[1.5,-0.2]},"growsOn":7,"tremor":2},
                      "layers":[{"id":"00000000-0000-4000-8000-000000000001","kind":"grain","values":[0.5],
                                 "reacts":[],"pulse":0,"amount":3}],
                      "upper":[{"mix":1.8,"source":{"kind":"bloom","tremor":0.1}}]})");
    s.upgrade();
    EXPECT_EQ(s.source.kind, SourceKind::ground);
    EXPECT_FALSE(s.source.legacyBloom);
    // The old bloom of the base source turns into a poppies card placed ahead of the stored grain
    // card, which moves to index 1.
    ASSERT_EQ(s.layers.size(), 2u);
    const EffectLayer& bloom = s.layers[0];
    EXPECT_EQ(bloom.kind, EffectKind::poppies);
    // The two stored values are held to 0 to 1, so 1.5 becomes 1 and -0.2 becomes 0. The last two
    // are not in the text and are filled in.
    EXPECT_EQ(bloom.values, (std::vector<double>{1, 0, 0.4, 0.5}));
    // With growsOn 7 and tremor 2 the new card gets Pulse::high and an amount held to 1; the bare
    // source below has neither and gets Pulse::low and 0.5.
    EXPECT_EQ(bloom.pulse, Pulse::high);
    EXPECT_EQ(bloom.amount, 1.0);
    // The text gave this card one value; the upgrade fills it up to three.
    EXPECT_EQ(s.layers[1].values.size(), 3u);  // the stored card was upgraded
    EXPECT_EQ(s.layers[1].amount, 1.0);
    EXPECT_EQ(s.upper[0].mix, 1.0);
    EXPECT_TRUE(s.upper[0].source.legacyBloom);  // a media layer's old bloom is left as read

    Stack bare = stackRead(R"({"source":{"kind":"bloom"},"layers":[]})");
    bare.upgrade();
    ASSERT_EQ(bare.layers.size(), 1u);
    EXPECT_EQ(bare.layers[0].values, EffectLayer(EffectKind::poppies).values);
    EXPECT_EQ(bare.layers[0].pointX, 0.5);
    EXPECT_EQ(bare.layers[0].pointY, 0.5);
    EXPECT_EQ(bare.layers[0].pulse, Pulse::low);
    EXPECT_EQ(bare.layers[0].amount, 0.5);
}

TEST(Stack, UpgradeHoldsTheSourcesToTheirRanges) {
    Stack s = stackRead(R"({"source":{"kind":"picture","hue":1e308,"scale":-1e308,"fit":7,"zoom":1e308,
                                      "panX":-5,"panY":0.25,"speed":2,"movement":-1,"height":0.7,"colour":3},
                            "layers":[],
                            "upper":[{"mix":0.5,"source":{"kind":"aura","hue":-2,"scale":0.3,"zoom":0}}]})");
    s.upgrade();
    const SourceSettings& b = s.source;
    // 1e308 and -1e308 land on the nearest end of the range instead of overflowing: hue 1, scale
    // 0, zoom 4. panY is already in range and stays 0.25.
    EXPECT_EQ(std::vector<double>({b.hue, b.scale, b.fit, b.zoom, b.panX, b.panY}),
              std::vector<double>({1, 0, 1, 4, -1, 0.25}));
    EXPECT_EQ(std::vector<double>({b.speed, b.movement, b.height, b.colour}),
              std::vector<double>({1, 0, 0.7, 1}));
    // Media layers have their sources held to the ranges as well, although their old bloom is not
    // converted. The zoom of 0 shows the lower end, which is 1.
    const SourceSettings& m = s.upper[0].source;
    EXPECT_EQ(std::vector<double>({m.hue, m.scale, m.zoom}), std::vector<double>({0, 0.3, 1}));

    // What the editors can set is read back as it was.
    SourceSettings edited;
    edited.hue = 0.55;
    edited.zoom = 2.5;
    edited.panX = -0.3;
    SourceSettings held = edited;
    held.clampToRanges();
    EXPECT_EQ(held, edited);
    // A value that is no number goes back to its default.
    held.scale = std::nan("");
    held.clampToRanges();
    EXPECT_EQ(held.scale, 0.4);
}

TEST(Stack, Starter) {
    Stack s = Stack::starter();
    EXPECT_EQ(s.source, SourceSettings{});
    ASSERT_EQ(s.layers.size(), 3u);
    EXPECT_EQ(s.layers[0].kind, EffectKind::flow);
    EXPECT_EQ(s.layers[0].amount, 0.55);
    EXPECT_EQ(s.layers[1].kind, EffectKind::halftone);
    EXPECT_EQ(s.layers[1].amount, 0.35);
    EXPECT_EQ(s.layers[2].kind, EffectKind::grain);
    EXPECT_EQ(s.layers[2].amount, 0.3);
    // Once the amount and id are evened out, the starter's grain card must equal a new one, which
    // shows that the starter changes nothing else on it.
    EffectLayer plain = s.layers[2];
    plain.amount = 0.5;
    plain.id = EffectLayer(EffectKind::grain).id;
    EffectLayer fresh(EffectKind::grain);
    fresh.id = plain.id;
    EXPECT_EQ(plain, fresh);
    EXPECT_TRUE(s.upper.empty() && s.finish.empty() && s.groups.empty());
}

}  // namespace tessaron
