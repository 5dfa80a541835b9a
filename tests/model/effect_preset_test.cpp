/*
 * Checks the preset catalogue, the step that turns a preset into a card, and the stored list of
 * the user's presets. The catalogue test walks all effect kinds for the rules they share, then
 * pins chosen values by name. The card test lays a preset over an existing card and also asks for
 * a card with none given. The storage test creates a temporary XDG directory before it fetches the
 * process-wide store, then writes raw JSON there to see what reading keeps, drops or repairs.
 */
#include "model/effect_preset.h"

#include <gtest/gtest.h>

#include "platform/core/json.h"
#include "platform/store/defaults.h"
#include "testkit/temp_xdg.h"

namespace tessaron {

namespace {

// Returns a reference into the list, so the list must outlive it. Called on a temporary list, the
// result may be read or copied within the same expression, but a stored reference would dangle.
const EffectPreset& named(const std::vector<EffectPreset>& list, const std::string& name) {
    for (const EffectPreset& p : list)
        if (p.name == name) return p;
    // A name that is not in the list ends the test with an exception that carries the name.
    throw std::logic_error(name);
}

}  // namespace

TEST(EffectPreset, BuiltInCatalogue) {
    for (EffectKind k : allEffectKinds()) {
        std::vector<EffectPreset> list = EffectPreset::builtIn(k);
        EXPECT_GE(list.size(), 2u) << rawName(k);
        EXPECT_LE(list.size(), 4u) << rawName(k);
        for (const EffectPreset& p : list) {
            EXPECT_EQ(p.id, std::string(rawName(k)) + "." + p.name);
            EXPECT_EQ(p.kind, k);
            EXPECT_EQ(p.card.kind, k);
            EXPECT_FALSE(p.mine);
            EXPECT_EQ(p.card.values.size(), params(k).size());
        }
    }
    std::vector<EffectPreset> stutter = EffectPreset::builtIn(EffectKind::stutter);
    ASSERT_EQ(stutter.size(), 3u);
    EXPECT_EQ(stutter[0].id, "stutter.Half Beat");
    EXPECT_EQ(stutter[1].id, "stutter.Freeze Frame");
    EXPECT_EQ(stutter[2].id, "stutter.Bar Hold");
    EXPECT_EQ(stutter[1].card.values, (std::vector<double>{0.8, 0.5}));
    std::vector<EffectPreset> colony = EffectPreset::builtIn(EffectKind::colony);
    EXPECT_EQ(colony[0].id, "colony.Sparse");
    EXPECT_EQ(colony[1].card.kind, EffectKind::colony);
    // Each call builds new cards with new ids, so presets taken from separate calls do not share a
    // card identity.
    EXPECT_NE(EffectPreset::builtIn(EffectKind::grain)[0].card.id,
              EffectPreset::builtIn(EffectKind::grain)[0].card.id);
    EXPECT_EQ(named(EffectPreset::builtIn(EffectKind::grain), "Film").card.values,
              (std::vector<double>{0.35, 0.3, 0.4}));
    EXPECT_EQ(named(EffectPreset::builtIn(EffectKind::slitscan), "Bands").card.values[1], 2.0 / 3.0);
    EXPECT_EQ(named(EffectPreset::builtIn(EffectKind::gradientMap), "Acid").card.values[3], 1.0 / 3.0);

    std::vector<EffectPreset> flower = EffectPreset::builtIn(EffectKind::flower);
    ASSERT_EQ(flower.size(), 4u);
    for (const EffectPreset& p : flower) EXPECT_EQ(p.card.values[4], 0.5);
    // A plain card of the same kind gives the defaults that Groove is compared with below: it
    // changes the rhythm but leaves the reaction settings alone.
    const EffectLayer fresh(EffectKind::flower);
    const EffectLayer& calm = named(flower, "Calm").card;
    EXPECT_EQ(calm.speed, 0.2);
    EXPECT_EQ(calm.movement, 0.15);
    EXPECT_EQ(calm.rhythm, Rhythm::free);
    EXPECT_EQ(calm.reacts, std::vector<bool>(5, false));
    const EffectLayer& groove = named(flower, "Groove").card;
    EXPECT_EQ(groove.rhythm, Rhythm::beat);
    EXPECT_EQ(groove.reacts, fresh.reacts);
    EXPECT_EQ(groove.speedReacts, fresh.speedReacts);
    const EffectLayer& wild = named(flower, "Wild").card;
    EXPECT_EQ(wild.movement, 1.0);
    EXPECT_TRUE(wild.speedReacts);
    EXPECT_EQ(wild.reacts, (std::vector<bool>{true, true, false, false, false}));
    EXPECT_EQ(named(flower, "Slow").card.rhythm, Rhythm::bar);

    // An option is stored as its index over the last index: option 2 of four gives 2 / 3. The
    // second argument picks the parameter, and one past the end, 9 here, gives 0 instead of
    // failing.
    EXPECT_EQ(EffectPreset::optionValue(2, 0, EffectKind::mirror), 2.0 / 3.0);
    EXPECT_EQ(EffectPreset::optionValue(1, 1, EffectKind::mirror), 0.0);  // a degrees parameter
    EXPECT_EQ(EffectPreset::optionValue(1, 9, EffectKind::mirror), 0.0);
}

TEST(EffectPreset, LaidOverACardOrMakingOne) {
    EffectPreset bigDots = named(EffectPreset::builtIn(EffectKind::halftone), "Big Dots");
    EffectLayer card(EffectKind::halftone);
    // These fields are moved off their defaults to show which side wins: id, enabled and point
    // stay with the card, while values, group and mix come from the preset.
    card.enabled = false;
    card.pointX = 0.2;
    card.pointY = 0.7;
    card.group = Uuid::random();
    card.mix = 0.3;
    EffectLayer applied = bigDots.cardFor(&card);
    EXPECT_EQ(applied.id, card.id);
    EXPECT_FALSE(applied.enabled);
    EXPECT_EQ(applied.pointX, 0.2);
    EXPECT_EQ(applied.pointY, 0.7);
    EXPECT_EQ(applied.values[0], 0.75);
    EXPECT_EQ(ParamScale::optionIndex(2, applied.values[3]), 1);  // "Dark"
    EXPECT_FALSE(applied.group);                                  // the preset card's group: none
    EXPECT_EQ(applied.mix, 1.0);

    EffectLayer added = named(EffectPreset::builtIn(EffectKind::halftone), "Newsprint").cardFor(nullptr);
    EXPECT_NE(added.id, bigDots.card.id);
    EXPECT_TRUE(added.enabled);
    EXPECT_TRUE(added.pointIsHome());

    // A preset stored with a group (as older saves were) hands none on: the group belongs to its look.
    EffectPreset grouped = bigDots;
    grouped.card.group = Uuid::random();
    EXPECT_FALSE(grouped.cardFor(&card).group);
    EXPECT_FALSE(grouped.cardFor(nullptr).group);
}

TEST(EffectPreset, StoredListReadsLenientlyAndSavesOnlyTheUsers) {
    testkit::TempXdg xdg;
    Defaults& store = Defaults::standard();
    EXPECT_TRUE(EffectPreset::loadMine(store).empty());

    EffectPreset a{Uuid::random().text(), "A", EffectKind::grain, EffectLayer(EffectKind::grain), false};
    EffectPreset c{Uuid::random().text(), "C", EffectKind::mycelium, EffectLayer(EffectKind::mycelium), true};
    // One value where this kind has four, so the size checked after loading shows the list was
    // filled up.
    c.card.values = {0.1};  // fitted by the upgrade on reading
    Json bad = a.toJSON();
    // A kind that cannot be read drops this entry alone; its neighbours still load, in their
    // stored order.
    bad["kind"] = "aurora";
    nlohmann::json stored =
        nlohmann::json::array({nlohmann::json(a.toJSON()), nlohmann::json(bad), nlohmann::json(c.toJSON())});
    ASSERT_TRUE(store.set(settings::presets, stored).ok());
    std::vector<EffectPreset> mine = EffectPreset::loadMine(store);
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].name, "A");
    EXPECT_EQ(mine[1].name, "C");
    // Preset A was built with mine false, yet both come back true: whatever loadMine reads counts
    // as the user's.
    EXPECT_TRUE(mine[0].mine && mine[1].mine);
    EXPECT_EQ(mine[1].card.values.size(), 4u);

    // A value that is not a list, be it an object or a string, reads as no presets.
    ASSERT_TRUE(store.set(settings::presets, nlohmann::json::object()).ok());
    EXPECT_TRUE(EffectPreset::loadMine(store).empty());
    EXPECT_TRUE(readEffectPresetList(*parseJson("\"x\"")).empty());

    std::vector<EffectPreset> list = EffectPreset::builtIn(EffectKind::crt);
    list.resize(2);
    // The user's preset sits between two built-in ones, so saving has to filter by the mine flag
    // and not by position.
    list.insert(list.begin() + 1, mine[1]);
    ASSERT_TRUE(EffectPreset::saveMine(list, store).ok());
    // The restart makes the next read come from what was saved, and the store is fetched anew for
    // it.
    xdg.restartStore();
    std::vector<EffectPreset> back = EffectPreset::loadMine(Defaults::standard());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], mine[1]);
}

}  // namespace tessaron
