/*
 * Checks how a layer's source reads from JSON, which keys it writes, and when its media file
 * counts as missing. Reading settles the kind first, and an old bloom source becomes a ground that
 * carries its former settings along until it is written back. Writing leaves out groups of keys
 * that are not in use, so the tests compare key lists as well as values. The last test uses a real
 * file in a temporary directory.
 */
#include "model/source_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/json.h"
#include "testkit/temp_xdg.h"

namespace tessaron {

namespace {

SourceSettings read(const char* text) {
    std::optional<SourceSettings> s = SourceSettings::fromJSON(*parseJson(text));
    EXPECT_TRUE(s) << text;
    // The failed check above lets the test go on, so defaults stand in for a source that did not
    // read.
    return s.value_or(SourceSettings{});
}

// Keys come out in the order they are stored, so comparing these lists pins the order of writing
// as well as the set.
std::vector<std::string> keys(const Json& j) {
    std::vector<std::string> k;
    for (auto it = j.begin(); it != j.end(); ++it) k.push_back(it.key());
    return k;
}

}  // namespace

TEST(SourceSettings, ReadsKindsByTheKindRule) {
    EXPECT_EQ(read("{}"), SourceSettings{});
    // A known kind wins, even beside a media path. If the kind is missing or unknown, a path makes
    // it a picture and no path makes it an aura. Names are case-sensitive, so "Space" counts as
    // unknown.
    SourceSettings pic = read(R"({"mediaPath":"/x.png"})");
    EXPECT_EQ(pic.kind, SourceKind::picture);
    EXPECT_EQ(pic.mediaPath, "/x.png");
    EXPECT_EQ(read(R"({"kind":"nebula"})").kind, SourceKind::aura);
    EXPECT_EQ(read(R"({"kind":"nebula","mediaPath":"/x.png"})").kind, SourceKind::picture);
    EXPECT_EQ(read(R"({"kind":"space","mediaPath":"/x.png"})").kind, SourceKind::space);
    EXPECT_EQ(read(R"({"kind":"Space"})").kind, SourceKind::aura);
    EXPECT_FALSE(read(R"({"kind":"ground"})").legacyBloom);

    // Unknown kind text is forgiven, but a kind of the wrong type is not. Numbers outside a
    // setting's choices, such as look 3 or style -1, fail the source too.
    const char* bad[] = {R"({"kind":"space","look":3})",
                         R"({"style":-1})",
                         R"({"rhythm":3})",
                         R"({"hue":"0.5"})",
                         R"({"kind":4})",
                         R"({"speedReacts":1})",
                         R"({"mediaPath":7})",
                         "[]"};
    for (const char* text : bad) EXPECT_FALSE(SourceSettings::fromJSON(*parseJson(text))) << text;
}

TEST(SourceSettings, ReadsTheOldBloomSourceWithoutEverFailing) {
    SourceSettings old = read(R"({"kind":"bloom","grownValues":{"bloom":[0.2,0.9]},"growsOn":2})");
    EXPECT_EQ(old.kind, SourceKind::ground);
    ASSERT_TRUE(old.legacyBloom);
    EXPECT_EQ(old.legacyBloom->values, (std::vector<double>{0.2, 0.9}));
    // The point and tremor were not in the text, so they take their default of 0.5.
    EXPECT_EQ(old.legacyBloom->pointX, 0.5);
    EXPECT_EQ(old.legacyBloom->pointY, 0.5);
    EXPECT_EQ(old.legacyBloom->growsOn, 2);
    EXPECT_EQ(old.legacyBloom->tremor, 0.5);
    const char* malformed[] = {
        R"({"kind":"bloom","grownValues":5})",
        R"({"kind":"bloom","grownValues":{"bloom":[1,"x"]},"pointX":"a","growsOn":1.5,"tremor":[]})",
        R"({"kind":"bloom","grownValues":{"other":[1]}})",
    };
    // Each bad part falls back alone and the source still reads. One wrong entry empties the whole
    // values list, so [1,"x"] does not keep its 1, and a growsOn of 1.5 becomes 0.
    for (const char* text : malformed) {
        SourceSettings s = read(text);
        ASSERT_TRUE(s.legacyBloom) << text;
        EXPECT_TRUE(s.legacyBloom->values.empty()) << text;
        EXPECT_EQ(s.legacyBloom->pointX, 0.5) << text;
        EXPECT_EQ(s.legacyBloom->growsOn, 0) << text;
        EXPECT_EQ(s.legacyBloom->tremor, 0.5) << text;
    }
    // Written back, the old settings are gone and the ground stays.
    SourceSettings back = *SourceSettings::fromJSON(old.toJSON());
    EXPECT_EQ(back.kind, SourceKind::ground);
    EXPECT_FALSE(back.legacyBloom);
}

TEST(SourceSettings, WritesOnlyTheKeyGroupsInUse) {
    using V = std::vector<std::string>;
    const V base{"kind", "hue", "scale", "fit"};
    const V space{"look", "style", "speed", "speedReacts", "rhythm", "movement", "height", "colour"};
    auto with = [](V a, const V& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    EXPECT_EQ(keys(SourceSettings{}.toJSON()), base);
    SourceSettings s;
    s.kind = SourceKind::space;
    EXPECT_EQ(keys(s.toJSON()), with(base, space));
    s = {};
    // The kind is back at its default here, so one changed setting is enough to bring in all eight
    // space keys.
    s.speed = 0.7;
    EXPECT_EQ(keys(s.toJSON()), with(base, space));
    s = {};
    s.panX = 0.2;
    Json framed = s.toJSON();
    EXPECT_EQ(keys(framed), with(base, {"zoom", "panX", "panY"}));
    // Moving panX alone writes the whole framing group, with panY at its unchanged 0.
    EXPECT_EQ(framed["panY"], 0.0);
    s = {};
    s.mediaPath = "/a b/c.mov";
    EXPECT_EQ(keys(s.toJSON()), with(base, {"mediaPath"}));

    // A picture with space settings, framing and a path uses all the key groups at once, so none
    // of them may be lost for the sake of the kind.
    SourceSettings full;
    full.kind = SourceKind::picture;
    full.hue = 0.3;
    full.zoom = 2;
    full.mediaPath = "/p.jpg";
    full.look = SpaceLook::tunnel;
    full.style = SpaceStyle::print;
    full.rhythm = Rhythm::bar;
    full.speedReacts = true;
    full.colour = 0.9;
    EXPECT_EQ(SourceSettings::fromJSON(full.toJSON()), full);
}

TEST(SourceSettings, MediaMissingOnlyForAPictureWhoseFileIsGone) {
    testkit::TempXdg xdg;
    std::filesystem::path file = xdg.data() / "p.png";
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // check.
    std::ofstream(file) << "x";
    SourceSettings s;
    s.kind = SourceKind::picture;
    s.mediaPath = file.string();
    EXPECT_FALSE(s.mediaMissing());
    std::filesystem::remove(file);
    EXPECT_TRUE(s.mediaMissing());
    // The path still names the deleted file, but only a picture needs it. A picture without a path
    // has nothing to miss either.
    s.kind = SourceKind::aura;
    EXPECT_FALSE(s.mediaMissing());
    s.kind = SourceKind::picture;
    s.mediaPath.reset();
    EXPECT_FALSE(s.mediaMissing());
    EXPECT_EQ(SourceSettings::allButSpace().size(), 3u);
}

}  // namespace tessaron
