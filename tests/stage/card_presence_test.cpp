// Cards fading in and out, and the ghosts of removed cards kept at their old places while they fade.
#include "stage/card_presence.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaron {
namespace {

// Checks how CardPresence turns the cards of a list, handed over frame by frame, into the entries
// to draw. The tests feed layerPresence a list, a step in seconds and an optional glide, then
// compare the entries returned with the presence kept under a card's id. Enabled cards given
// before setStarted(true) are there in full at once, so tests that need a settled start make their
// first call before it. Later changes fade by exponential steps with a time constant of 0.1 s.
constexpr double kFrame = 1.0 / 60;

EffectLayer card(bool enabled = true) {
    EffectLayer layer(EffectKind::halftone);
    layer.enabled = enabled;
    return layer;
}

std::vector<Uuid> ids(const std::vector<CardPresence::Entry>& entries) {
    std::vector<Uuid> out;
    for (const auto& entry : entries) out.push_back(entry.layer.id);
    return out;
}

const Uuid kList = Uuid::derived("list");

TEST(CardPresence, FirstFrameIsThereAtOnceAndLaterCardsFadeIn) {
    CardPresence presence;
    const EffectLayer on = card(), off = card(false);
    auto entries = presence.layerPresence({on, off}, kList, kFrame, std::nullopt);
    ASSERT_EQ(ids(entries), std::vector<Uuid>{on.id});
    EXPECT_EQ(entries[0].presence, 1.0);
    // The switched-off card has a stored presence of 0, which differs from the empty optional of a
    // forgotten card, yet it yields no entry.
    EXPECT_EQ(presence.presence(off.id), 0.0);

    presence.setStarted(true);
    const EffectLayer added = card();
    entries = presence.layerPresence({on, off, added}, kList, kFrame, std::nullopt);
    ASSERT_EQ(ids(entries), (std::vector<Uuid>{on.id, added.id}));
    const double eased = 1 - std::exp(-1.0 / 6);
    EXPECT_NEAR(*presence.presence(added.id), eased, 1e-12);
    EXPECT_NEAR(*presence.presence(added.id), 0.154, 0.0005);
    // presence() gives the raw exponential value, while an entry carries it through a smoothstep:
    // 0.1535² × (3 − 2 × 0.1535) ≈ 0.0635.
    EXPECT_NEAR(entries[1].presence, eased * eased * (3 - 2 * eased), 1e-12);
    EXPECT_NEAR(entries[1].presence, 0.064, 0.001);
}

TEST(CardPresence, SnapsWithinTwoThousandthsAndGlidesSlowTheFade) {
    CardPresence presence;
    presence.setStarted(true);
    const EffectLayer layer = card();
    // One step that leaves 0.9985: close enough to be 1.
    presence.layerPresence({layer}, kList, -0.1 * std::log(0.0015), std::nullopt);
    EXPECT_EQ(presence.presence(layer.id), 1.0);

    CardPresence gliding;
    gliding.setStarted(true);
    const EffectLayer slow = card();
    // A glide of 2.0 stretches the time constant from 0.1 s to 0.8 s, so the first frame reaches
    // only about 0.0206.
    gliding.layerPresence({slow}, kList, kFrame, 2.0);
    EXPECT_NEAR(*gliding.presence(slow.id), 1 - std::exp(-kFrame / 0.8), 1e-12);
}

TEST(CardPresence, RemovedCardFadesAtItsOldPlaceUntilBelowTwoThousandths) {
    CardPresence presence;
    const EffectLayer a = card(), b = card(), c = card();
    presence.layerPresence({a, b, c}, kList, kFrame, std::nullopt);
    presence.setStarted(true);

    double last = 1.0;
    int frames = 0;
    // Counts the calls that still return the ghost. The 37th leaves exp(−37/6) ≈ 0.0021 and keeps
    // it, the 38th leaves 0.0018 and drops it, so the loop ends with frames at 37.
    for (;; ++frames) {
        const auto entries = presence.layerPresence({a, c}, kList, kFrame, std::nullopt);
        if (entries.size() == 2) break;
        ASSERT_EQ(ids(entries), (std::vector<Uuid>{a.id, b.id, c.id}));
        EXPECT_LT(entries[1].presence, last);
        last = entries[1].presence;
        ASSERT_LT(frames, 200);
    }
    EXPECT_FALSE(presence.presence(b.id).has_value());
    // ln(500) × 0.1 s is some 0.62 s: 37 or 38 frames at 60 a second.
    EXPECT_NEAR(frames, 37, 1);
}

TEST(CardPresence, GhostsGoBackInTheOrderOfTheirOldPlaces) {
    CardPresence presence;
    std::vector<EffectLayer> six;
    for (int i = 0; i < 6; ++i) six.push_back(card());
    presence.layerPresence(six, kList, kFrame, std::nullopt);
    presence.setStarted(true);
    // The ghosts of places 1 and 3 must go back lowest first: 0 2 4 5 becomes 0 1 2 4 5, then 0 1
    // 2 3 4 5. Placing 3 first would end as 0 1 2 4 3 5.
    const auto entries =
        presence.layerPresence({six[0], six[2], six[4], six[5]}, kList, kFrame, std::nullopt);
    EXPECT_EQ(ids(entries),
              (std::vector<Uuid>{six[0].id, six[1].id, six[2].id, six[3].id, six[4].id, six[5].id}));

    // A ghost whose old place lies beyond the list as it now is goes at the end.
    CardPresence sparse;
    const EffectLayer off1 = card(false), off2 = card(false), last = card();
    sparse.layerPresence({off1, off2, last}, kList, kFrame, std::nullopt);
    sparse.setStarted(true);
    EXPECT_EQ(ids(sparse.layerPresence({off1, off2}, kList, kFrame, std::nullopt)),
              std::vector<Uuid>{last.id});
}

TEST(CardPresence, CardPutBackBeforeItsGhostFadedIsDrawnOnceFadingBackIn) {
    CardPresence presence;
    const EffectLayer a = card(), b = card();
    presence.layerPresence({a, b}, kList, kFrame, std::nullopt);
    presence.setStarted(true);
    for (int i = 0; i < 5; ++i) presence.layerPresence({a}, kList, kFrame, std::nullopt);
    const double faded = *presence.presence(b.id);
    ASSERT_LT(faded, 1.0);
    const auto entries = presence.layerPresence({b, a}, kList, kFrame, std::nullopt);
    EXPECT_EQ(ids(entries), (std::vector<Uuid>{b.id, a.id}));
    // Five frames took b down to exp(−5/6) ≈ 0.43. It rises from there to about 0.52 and does not
    // start again from 0.
    EXPECT_GT(*presence.presence(b.id), faded);
}

TEST(CardPresence, CardMovedToAnotherListLeavesNoGhost) {
    CardPresence presence;
    const Uuid other = Uuid::derived("other");
    const EffectLayer a = card(), moved = card();
    presence.layerPresence({a, moved}, kList, kFrame, std::nullopt);
    presence.layerPresence({}, other, kFrame, std::nullopt);
    presence.setStarted(true);
    // The new list is drawn before the old one, so the card already has its new place when kList
    // finds it gone. Its presence goes with the id, not the list, and stays 1.
    presence.layerPresence({moved}, other, kFrame, std::nullopt);
    EXPECT_EQ(ids(presence.layerPresence({a}, kList, kFrame, std::nullopt)), std::vector<Uuid>{a.id});
    EXPECT_EQ(presence.presence(moved.id), 1.0);
}

TEST(CardPresence, SortGhostsByIndexKeepingTies) {
    const EffectLayer x = card(), y = card(), z = card();
    std::vector<std::pair<Uuid, CardPresence::Placed>> entries{
        {x.id, {x, 3}}, {y.id, {y, 1}}, {z.id, {z, 3}}};
    // x and z share index 3, so the sort has to be stable to keep them in input order.
    CardPresence::sortGhosts(entries);
    EXPECT_EQ(entries[0].first, y.id);
    EXPECT_EQ(entries[1].first, x.id);
    EXPECT_EQ(entries[2].first, z.id);
}

TEST(CardPresence, PruneKeepsOnlyDrawnCards) {
    CardPresence presence;
    const EffectLayer a = card(), b = card();
    presence.layerPresence({a, b}, kList, kFrame, std::nullopt);
    presence.prune({a.id});
    EXPECT_TRUE(presence.presence(a.id).has_value());
    EXPECT_FALSE(presence.presence(b.id).has_value());
}

}  // namespace
}  // namespace tessaron
