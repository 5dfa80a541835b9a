/*
 * Pins how an effect card is created, read from JSON, written back and fitted to its kind.
 * fromJSON refuses a card with a wrong type or unknown number but keeps lists and values as they
 * were stored; upgrade, called after it, brings list lengths and ranges into line with the kind.
 * Defaults therefore come from two places, the constructor and the reader, and the tests show
 * where they differ.
 */
#include "model/effect_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/json.h"

namespace tessaron {

namespace {

constexpr const char* kId = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";

// A card object with the six required keys, plus `extra` members.
Json minimalCard(const char* kind, Json extra = Json::object()) {
    // The lists have four entries whatever the kind, so a card for grain, with its three
    // parameters, is already too long and must still read.
    Json j = {{"id", kId},
              {"kind", kind},
              {"values", {0.1, 0.2, 0.3, 0.4}},
              {"reacts", {true, false, false, false}},
              {"pulse", 1},
              {"amount", 0.5}};
    // Members in extra replace the base ones of the same name, which is how a case spoils a
    // required key.
    for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
    return j;
}

}  // namespace

TEST(EffectLayer, NewCardsHaveTheirKindsDefaults) {
    for (EffectKind k : allEffectKinds()) {
        EffectLayer c(k);
        const auto& ps = params(k);
        ASSERT_EQ(c.values.size(), ps.size());
        ASSERT_EQ(c.reacts.size(), ps.size());
        EXPECT_EQ(c.reach, std::vector<double>(ps.size(), 1.0));
        for (std::size_t i = 0; i < ps.size(); ++i) {
            // At most one parameter reacts on a new card, the one reactingParam names. For a kind
            // such as mycelium it matches no index, and all entries stay false.
            EXPECT_EQ(c.values[i], ps[i].initial);
            EXPECT_EQ(c.reacts[i], static_cast<int>(i) == reactingParam(k)) << rawName(k);
        }
        EXPECT_EQ(c.pulse, defaultPulse(k));
        EXPECT_EQ(c.amount, defaultAmount(k));
        EXPECT_EQ(c.pointY, homeY(k));
        EXPECT_TRUE(c.enabled);
        EXPECT_FALSE(c.id.isNil());
        EXPECT_FALSE(c.group);
    }
    EffectLayer myc(EffectKind::mycelium);
    EXPECT_EQ(myc.pointY, 0.92);
    EXPECT_EQ(myc.reacts, std::vector<bool>(4, false));
    EXPECT_EQ(myc.pulse, Pulse::mid);
    EffectLayer half(EffectKind::halftone);
    EXPECT_EQ(half.printColour, PrintColour::picture);
    EXPECT_EQ(half.reacts, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(half.pulse, Pulse::hit);
    EffectLayer flower(EffectKind::flower);
    EXPECT_EQ(flower.pointY, 0.4);
    EXPECT_EQ(flower.values, (std::vector<double>{0.8, 0.5, 0.5, 0.4, 0.5}));
    // Each new card draws its own id, so two of the same kind can be told apart.
    EXPECT_NE(EffectLayer(EffectKind::grain).id, EffectLayer(EffectKind::grain).id);
}

TEST(EffectLayer, SixKeysReadWithEveryDefault) {
    std::optional<EffectLayer> c = EffectLayer::fromJSON(minimalCard("mycelium"));
    ASSERT_TRUE(c);
    // The id is written in capitals whatever case it was read in.
    EXPECT_EQ(c->id.text(), "3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    EXPECT_TRUE(c->enabled);
    EXPECT_EQ(c->reach, std::vector<double>(4, 1.0));
    EXPECT_EQ(c->feel, Feel::punch);
    EXPECT_EQ(c->step, StepRate::bar);
    EXPECT_EQ(c->pointX, 0.5);
    EXPECT_EQ(c->pointY, 0.5);  // not the kind's home
    EXPECT_EQ(c->start, 0.5);
    EXPECT_EQ(c->grownBy, 1.0);
    EXPECT_EQ(c->mix, 1.0);
    EXPECT_EQ(c->blend, BlendMode::normal);
    EXPECT_EQ(c->region, Region::all);
    EXPECT_EQ(c->spread, 0.5);
    EXPECT_EQ(c->made, Made::ink);
    EXPECT_EQ(c->speed, 0.5);
    EXPECT_EQ(c->movement, 0.5);
    EXPECT_EQ(c->rhythm, Rhythm::free);
    EXPECT_FALSE(c->inkColour || c->paperColour || c->ink2Colour || c->group);
    // The one default here that depends on the kind: without the key, halftone prints in the
    // picture's colours and riso in the palette's.
    EXPECT_EQ(EffectLayer::fromJSON(minimalCard("halftone"))->printColour, PrintColour::picture);
    EXPECT_EQ(EffectLayer::fromJSON(minimalCard("riso"))->printColour, PrintColour::palette);
    // A missing reach follows the values as read, not the kind.
    Json two = minimalCard("mycelium", {{"values", {0.1, 0.2}}});
    EXPECT_EQ(EffectLayer::fromJSON(two)->reach, std::vector<double>(2, 1.0));
}

TEST(EffectLayer, BadCardsFailToRead) {
    struct Case {
        const char* what;
        Json json;
    };
    // minimalCard can only add or replace members, so the cards lacking a required key are made by
    // erasing it.
    Json missingAmount = minimalCard("grain");
    missingAmount.erase("amount");
    Json missingId = minimalCard("grain");
    missingId.erase("id");
    // Numbers outside an enum are refused, not held to the nearest, and types are not converted: 1
    // is no boolean and "1" no number. One bad member fails the whole card, even an optional one
    // such as group.
    const Case cases[] = {
        {"pulse 5", minimalCard("grain", {{"pulse", 5}})},
        {"pulse -1", minimalCard("grain", {{"pulse", -1}})},
        {"feel 3", minimalCard("grain", {{"feel", 3}})},
        {"blend 9", minimalCard("grain", {{"blend", 9}})},
        {"made 4", minimalCard("grain", {{"made", 4}})},
        {"group not an id", minimalCard("grain", {{"group", "G1"}})},
        {"missing amount", missingAmount},
        {"missing id", missingId},
        {"kind glow", minimalCard("glow")},
        {"kind Halftone", minimalCard("Halftone")},
        {"values of strings", minimalCard("grain", {{"values", {"a"}}})},
        {"reacts of numbers", minimalCard("grain", {{"reacts", {1, 0}}})},
        {"enabled as number", minimalCard("grain", {{"enabled", 1}})},
        {"mix as string", minimalCard("grain", {{"mix", "1"}})},
        {"inkColour as number", minimalCard("grain", {{"inkColour", 1}})},
        {"not an object", Json::array()},
    };
    for (const Case& c : cases) EXPECT_FALSE(EffectLayer::fromJSON(c.json)) << c.what;
    // Nulls read as absent.
    EXPECT_TRUE(EffectLayer::fromJSON(minimalCard("grain", {{"group", nullptr}, {"feel", nullptr}})));
}

TEST(EffectLayer, WritesAndReadsBackEqual) {
    EffectLayer bare(EffectKind::riso);
    Json j = bare.toJSON();
    // Unset options are left out, not written as null.
    for (const char* key : {"group", "inkColour", "paperColour", "ink2Colour"})
        EXPECT_FALSE(j.contains(key)) << key;
    // A key added to or dropped from the format has to be counted here too.
    EXPECT_EQ(j.size(), 29u);
    // Members keep the order they were written in; sorted keys would put amount before id.
    EXPECT_EQ(j.begin().key(), "id");
    EXPECT_EQ(j["kind"], "riso");
    // The pulse is stored by its number, 3 for hit, while the kind goes by name, so reordering the
    // pulses would change the meaning of stored cards.
    EXPECT_EQ(j["pulse"], 3);
    EXPECT_EQ(EffectLayer::fromJSON(j), bare);

    EffectLayer full(EffectKind::colony);
    // 1.7 and -0.3 lie outside 0–1 and must survive, since reading does not clamp. 0.1 + 0.2 is
    // not quite 0.3 and comes back equal only if the text carries enough digits.
    full.values = {0.123456789012345, 1.7, -0.3, 0.1 + 0.2};
    full.group = Uuid::random();
    full.inkColour = std::vector<double>{0.1, 0.2, 0.3};
    full.paperColour = std::vector<double>{1};  // any length is kept as stored
    // A list that is set but empty has to come back as set, not as absent.
    full.ink2Colour = std::vector<double>{};
    full.feel = Feel::snap;
    full.blend = BlendMode::softLight;
    full.made = Made::glass;
    full.rhythm = Rhythm::bar;
    full.mixReach = -0.75;
    // Goes through text and the parser, where digits could be lost; the bare card above is read
    // straight from the Json object.
    std::optional<std::string> text = jsonText(full.toJSON(), JsonStyle::compact);
    ASSERT_TRUE(text);
    std::optional<EffectLayer> back = EffectLayer::fromJSON(*parseJson(*text));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, full);

    EffectLayer nearly = full;
    // Equality has no slack, so a difference of one ten-millionth makes another card. Without this
    // the comparison above would prove little.
    nearly.values[0] += 1e-7;
    EXPECT_NE(nearly, full);
}

TEST(EffectLayer, NonFiniteNumbersAreWrittenAsDefaults) {
    EffectLayer c(EffectKind::grain);
    // JSON has no way to write NaN or infinity, so each gives way to a default: a value to its
    // parameter's initial position, mix to 1.
    c.values[1] = std::numeric_limits<double>::quiet_NaN();
    c.mix = std::numeric_limits<double>::infinity();
    Json j = c.toJSON();
    EXPECT_EQ(j["values"][1], 0.1);  // the parameter's initial position
    EXPECT_EQ(j["mix"], 1.0);
}

TEST(EffectLayer, UpgradeFitsTheCardToItsKind) {
    // Reads and upgrades in the order stored cards need: fromJSON leaves lists and ranges as they
    // are, and upgrade then repairs them.
    auto upgraded = [](const char* kind, Json extra) {
        std::optional<EffectLayer> c = EffectLayer::fromJSON(minimalCard(kind, std::move(extra)));
        EXPECT_TRUE(c);
        c->upgrade();
        return *c;
    };
    EffectLayer shortList =
        upgraded("mycelium", {{"values", {0.1, 0.2}}, {"reacts", {true}}, {"reach", {0.5}}});
    // Stored entries stay in place and only the missing tail is filled: values from the kind's
    // initial positions, reacts with false and reach with 1.
    EXPECT_EQ(shortList.values, (std::vector<double>{0.1, 0.2, 0.6, 0.5}));
    EXPECT_EQ(shortList.reacts, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(shortList.reach, (std::vector<double>{0.5, 1, 1, 1}));
    EffectLayer longList = upgraded(
        "mycelium", {{"values", {1, 2, 3, 4, 5, 6}}, {"reacts", {1 == 1, false, true, false, true, true}}});
    EXPECT_EQ(longList.values, (std::vector<double>{1, 2, 3, 4}));  // values themselves are not clamped
    EXPECT_EQ(longList.reacts.size(), 4u);
    // The card has no reach, so reading makes six ones to match its six values; upgrade cuts them
    // to four with the rest.
    EXPECT_EQ(longList.reach.size(), 4u);

    // Colony turns both hit and beat into mid, while ripple keeps its beat: which pulses may stay
    // depends on the kind.
    EXPECT_EQ(upgraded("colony", {{"pulse", 4}}).pulse, Pulse::mid);
    EXPECT_EQ(upgraded("colony", {{"pulse", 3}}).pulse, Pulse::mid);
    EXPECT_EQ(upgraded("ripple", {{"pulse", 4}}).pulse, Pulse::beat);

    // A growth cannot be due before it starts. A start of 0.9 is (0.9 − 0.5) × 1.8 = 0.72 of the
    // way in, so grownBy is lifted from 0.3 to 0.72.
    EXPECT_NEAR(upgraded("poppies", {{"start", 0.9}, {"grownBy", 0.3}}).grownBy, 0.72, 1e-12);
    // The start is held to 1 before it sets the floor for grownBy, which makes 0.5 × 1.8 = 0.9;
    // from the raw 1.4 the floor would be 1.62, beyond the range.
    EffectLayer late = upgraded("poppies", {{"start", 1.4}, {"grownBy", 0.2}});
    EXPECT_EQ(late.start, 1.0);
    EXPECT_GE(late.grownBy, 0.9);
    // A start below 0.5 means already partly grown, so it sets no floor, and grownBy is merely
    // held to 0.
    EXPECT_EQ(upgraded("poppies", {{"start", 0.3}, {"grownBy", -0.2}}).grownBy, 0.0);
    EXPECT_EQ(upgraded("poppies", {{"grownBy", 3}}).grownBy, 1.0);

    // Reaches are held to -1 to 1, because their sign gives the direction; amount, mix, spread and
    // the point are held to 0 to 1. The value 1.7 stays as stored, and liveValue limits it when it
    // is used.
    EffectLayer clamped = upgraded("grain", {{"values", {1.7, 0.1, 0.3}},
                                             {"reach", {3, -2, 0.5}},
                                             {"amount", 4},
                                             {"mixReach", -9},
                                             {"spreadReach", 9},
                                             {"pointX", -1},
                                             {"pointY", 2},
                                             {"mix", 1.8},
                                             {"spread", -0.5}});
    EXPECT_EQ(clamped.values[0], 1.7);
    EXPECT_EQ(clamped.reach, (std::vector<double>{1, -1, 0.5}));
    EXPECT_EQ(clamped.amount, 1.0);
    EXPECT_EQ(clamped.mixReach, -1.0);
    EXPECT_EQ(clamped.spreadReach, 1.0);
    EXPECT_EQ(clamped.pointX, 0.0);
    EXPECT_EQ(clamped.pointY, 1.0);
    EXPECT_EQ(clamped.mix, 1.0);
    EXPECT_EQ(clamped.spread, 0.0);

    EffectLayer fresh(EffectKind::flower);
    EffectLayer again = fresh;
    // Upgrading a card that already fits must change nothing, or a new card would come back
    // different from the one made.
    again.upgrade();
    EXPECT_EQ(again, fresh);
}

}  // namespace tessaron
