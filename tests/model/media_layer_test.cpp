/*
 * Checks how clips, media layers and card groups read from JSON and write back. Clips and layers
 * take defaults for missing keys, and a few fields also forgive unreadable values, while a wrong
 * type elsewhere fails the whole object. Card groups are strict and need every key. The title test
 * covers the name a layer shows for its source.
 */
#include "model/media_layer.h"

#include <gtest/gtest.h>

#include "model/card_group.h"
#include "platform/core/json.h"

namespace tessaron {

TEST(ClipSettings, ReadsLeniently) {
    std::optional<ClipSettings> c = ClipSettings::fromJSON(Json::object());
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, ClipSettings{});
    c = ClipSettings::fromJSON(*parseJson(R"({"start":0.25,"bars":4,"plays":"song","pace":"double"})"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->start, 0.25);
    EXPECT_EQ(c->bars, 4);
    EXPECT_EQ(c->plays, ClipPlays::song);
    EXPECT_EQ(c->pace, VideoPace::double_);
    // Writing and reading again gives an equal clip, so the parsed settings all survive the round
    // trip.
    EXPECT_EQ(ClipSettings::fromJSON(c->toJSON()), c);
    // Unreadable plays and pace never fail the clip.
    c = ClipSettings::fromJSON(*parseJson(R"({"plays":"sometimes","pace":3})"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->plays, ClipPlays::restart);
    EXPECT_FALSE(c->pace);
    // Start, end and bars are strict, unlike plays and pace: a string, a boolean or a fraction
    // where a whole number belongs gives no clip at all.
    for (const char* bad : {R"({"start":"0"})", R"({"end":true})", R"({"bars":1.5})"})
        EXPECT_FALSE(ClipSettings::fromJSON(*parseJson(bad))) << bad;
    // An unset pace leaves its key out, where a null might have been written.
    EXPECT_FALSE(ClipSettings{}.toJSON().contains("pace"));
}

TEST(MediaLayer, EmptyObjectHasEveryDefault) {
    Uuid fallback = Uuid::random();
    std::optional<MediaLayer> m = MediaLayer::fromJSON(Json::object(), fallback);
    ASSERT_TRUE(m);
    // The fallback id serves only when the JSON has no id. An id that is present but malformed
    // fails the layer, as the list of bad inputs below shows.
    EXPECT_EQ(m->id, fallback);
    EXPECT_EQ(m->source, SourceSettings{});
    EXPECT_TRUE(m->cards.empty());
    EXPECT_TRUE(m->enabled);
    EXPECT_EQ(m->blend, BlendMode::screen);
    EXPECT_EQ(m->mix, 1.0);
    EXPECT_EQ(m->pace, "own");
    EXPECT_EQ(m->clip, ClipSettings{});
    EXPECT_FALSE(m->mixReacts);
    EXPECT_EQ(m->mixPulse, Pulse::hit);
    EXPECT_EQ(m->mixPush, 0.6);
    // An unreadable "plays" inside the clip gives restart; pace text is not checked.
    m = MediaLayer::fromJSON(*parseJson(R"({"clip":{"plays":7},"pace":"wobbly"})"), fallback);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->clip.plays, ClipPlays::restart);
    EXPECT_EQ(m->pace, "wobbly");
    for (const char* bad : {R"({"blend":9})", R"({"mixPulse":5})", R"({"id":"x"})", R"({"cards":[{}]})",
                            R"({"source":{"look":4}})", R"({"clip":{"start":"a"}})", R"({"mix":"1"})"})
        EXPECT_FALSE(MediaLayer::fromJSON(*parseJson(bad), fallback)) << bad;
}

TEST(MediaLayer, WritesAllKeysAndReadsBackEqual) {
    SourceSettings s;
    s.kind = SourceKind::picture;
    s.mediaPath = "/v.mp4";
    MediaLayer m(s);
    EXPECT_FALSE(m.id.isNil());
    m.cards = {EffectLayer(EffectKind::flow)};
    m.clip.pace = VideoPace::half;
    m.mixPulse = Pulse::beat;
    Json j = m.toJSON();
    // The count covers all the layer's keys, including those still at their defaults, so a field
    // added to the JSON has to change this number.
    EXPECT_EQ(j.size(), 11u);
    // The fallback here is a nil id, so equality also proves that the stored id was used.
    EXPECT_EQ(MediaLayer::fromJSON(j, Uuid()), m);
}

TEST(MediaLayer, TitleIsThePictureFileNameElseTheKindTitle) {
    struct Case {
        SourceKind kind;
        std::optional<std::string> path;
        std::string title;
    };
    // Only the last extension is cut, so "old.sunset.jpg" keeps its inner dot and gives
    // "old.sunset". With no path, a picture falls back to the title of its kind.
    const Case cases[] = {
        {SourceKind::picture, "/home/me/Videos/Clip 2.mp4", "Clip 2"},
        {SourceKind::picture, "Dawn.mov", "Dawn"},
        {SourceKind::picture, "/pictures/old.sunset.jpg", "old.sunset"},
        {SourceKind::picture, std::nullopt, "Picture"},
        {SourceKind::space, std::nullopt, "3D"},
        {SourceKind::ground, "/a/left/behind.png", "Ground"},  // only a picture shows its file
        {SourceKind::aura, std::nullopt, "Aura"},
    };
    for (const Case& c : cases) {
        SourceSettings source;
        source.kind = c.kind;
        source.mediaPath = c.path;
        EXPECT_EQ(MediaLayer(source).title(), c.title) << c.path.value_or("no path");
    }
}

TEST(CardGroup, AllFiveKeysAreRequired) {
    CardGroup g{Uuid::random(), "Lights", false, 0.4, true};
    Json j = g.toJSON();
    EXPECT_EQ(CardGroup::fromJSON(j), g);
    for (const char* key : {"id", "name", "enabled", "mix", "folded"}) {
        // Each round starts from a full copy, so exactly one key is absent and each is shown to be
        // required by itself.
        Json missing = j;
        missing.erase(key);
        EXPECT_FALSE(CardGroup::fromJSON(missing)) << key;
    }
}

}  // namespace tessaron
