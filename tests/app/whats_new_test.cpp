/*
 * These tests pin down the notes a user sees after an update: when they open by themselves, which
 * version they belong to, what the built-in table holds, and how their pictures, texts and link
 * are made. The launch decision passes through one stored value, the version last seen, so its
 * test works on a real store that it closes and reopens to act as the next launch. The remaining
 * tests need no stored state: they read the one shared table or call the helpers with literal
 * input.
 */
#include "app/whats_new.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/store/defaults.h"
#include "platform/store/settings_keys.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

class WhatsNewTest : public ::testing::Test {
protected:
    // A destructor body runs before the members are destroyed, so the store is closed while xdg
    // still exists.
    ~WhatsNewTest() override { Defaults::closeStandard(); }
    // The store as a new launch finds it.
    Defaults& relaunch() {
        // Without the close, standard() could answer from memory, and a value not yet written out
        // would pass for a stored one.
        Defaults::closeStandard();
        return Defaults::standard();
    }
    testkit::TempXdg xdg;
};

TEST_F(WhatsNewTest, EachVersionsNotesOpenByThemselvesOnceAndNeverOnAFirstRun) {
    struct Case {
        const char* name;
        std::optional<std::string> seen;  // stored before the launches
        bool firstRun;
        const char* running;
        std::optional<std::string> opened;  // at the first launch; later launches open nothing
        std::optional<std::string> stored;
    };
    // The stored version moves on only when the running one has notes: 1.0.2 has none, so "1.4"
    // stays. A first run of 1.5 stores "1.5" without opening anything, which keeps the second
    // launch quiet too.
    const Case cases[] = {
        {"first run", std::nullopt, true, "1.5", std::nullopt, "1.5"},
        {"updated from 1.4", "1.4", false, "1.5", "1.5", "1.5"},
        {"seen before", "1.5", false, "1.5", std::nullopt, "1.5"},
        {"nothing stored, not a first run", std::nullopt, false, "1.5", "1.5", "1.5"},
        {"own small notes", "1.0", false, "1.0.1", "1.0.1", "1.0.1"},
        {"a version without notes", "1.4", false, "1.0.2", std::nullopt, "1.4"},
        {"a first run without notes", std::nullopt, true, "1.0.2", std::nullopt, std::nullopt},
        {"no version", "1.4", false, "", std::nullopt, "1.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Defaults& store = relaunch();
        // The cases share one store, so an absent value has to be removed. Otherwise the "1.5"
        // left by "seen before" would silence the case after it.
        if (c.seen)
            store.set(settings::whatsNewSeen, *c.seen);
        else
            store.remove(settings::whatsNewSeen);
        const std::optional<WhatsNew> first = WhatsNew::onLaunch(c.firstRun, store, c.running);
        EXPECT_EQ(first ? std::optional(first->version) : std::nullopt, c.opened);
        if (first) {
            EXPECT_FALSE(first->groups.empty());
        }
        EXPECT_EQ(relaunch().find(settings::whatsNewSeen), c.stored) << "written at once";
        // A second launch is not a first run, hence false even for the first-run cases. The store
        // is asked for again because relaunch() has closed the one that `store` refers to.
        EXPECT_FALSE(WhatsNew::onLaunch(false, Defaults::standard(), c.running)) << "only once";
    }
}

TEST_F(WhatsNewTest, TheRunningVersionsNotesMatchItsVersionExactly) {
    EXPECT_EQ(WhatsNew::current("1.0")->version, "1.0");
    EXPECT_FALSE(WhatsNew::current("1.0.0")) << "exact text only";
    EXPECT_FALSE(WhatsNew::current("1.5 "));
    // With no argument the build's own version is looked up, so this expected text changes along
    // with it.
    EXPECT_EQ(WhatsNew::current()->version, "1.5") << "the build runs the newest version with notes";
}

TEST_F(WhatsNewTest, TheBuiltInNotesHoldSevenVersionsTwentyFiveGroupsAndEightyFiveItems) {
    const std::vector<WhatsNew>& table = WhatsNew::builtIn();
    EXPECT_EQ(&table, &WhatsNew::builtIn()) << "made once";
    std::vector<std::string> versions;
    std::size_t groups = 0, items = 0;
    std::set<std::string> titles;
    std::set<std::vector<std::uint8_t>> pictures;
    for (const WhatsNew& notes : table) {
        versions.push_back(notes.version);
        EXPECT_FALSE(notes.pending);
        groups += notes.groups.size();
        for (const WhatsNew::Group& group : notes.groups)
            for (const WhatsNew::Item& item : group.items) {
                ++items;
                // Titles are unique across all versions together, not just within one version's
                // notes.
                EXPECT_TRUE(titles.insert(item.title).second) << item.title << " twice";
                // An assertion that ends the test here, because the frames are indexed up to 2
                // below.
                ASSERT_EQ(item.icon.frames.size(), 3u) << item.title;
                for (const DotIcon::Frame& frame : item.icon.frames)
                    EXPECT_EQ(frame.size(), 7u) << item.title;
                // The wipe: the lower three rows, then the lower five, of the whole picture.
                const DotIcon::Frame& whole = item.icon.frames[0];
                // For "Hold to group" frame 1 is 0, 0, 0, 0, 0x77, 0x55, 0x77, and frame 2 also
                // has row 2, 0x77.
                for (int row = 0; row < 7; ++row) {
                    EXPECT_EQ(item.icon.frames[1][row], row >= 4 ? whole[row] : 0) << item.title;
                    EXPECT_EQ(item.icon.frames[2][row], row >= 2 ? whole[row] : 0) << item.title;
                }
                pictures.insert(whole);
                for (const std::string& text : item.keys) {
                    // U+2318 is the Command sign and U+21E7 the Shift arrow; modifiers are spelled
                    // out instead, as in "Ctrl+Shift+E".
                    EXPECT_EQ(text.find("\u2318"), std::string::npos) << "keys as the menus show them";
                    EXPECT_EQ(text.find("\u21e7"), std::string::npos);
                }
                EXPECT_EQ(item.detail.find("Mac"), std::string::npos) << item.title;
                EXPECT_EQ(item.detail.find("\u2318"), std::string::npos) << item.title;
            }
    }
    // The order counts as well: newest first.
    EXPECT_EQ(versions, (std::vector<std::string>{"1.5", "1.4", "1.3", "1.2", "1.1", "1.0.1", "1.0"}));
    EXPECT_EQ(groups, 25u);
    EXPECT_EQ(items, 85u);
    // Fewer than the items, since items about the same feature share a picture.
    EXPECT_EQ(pictures.size(), 33u);

    // Returns a reference into the shared table. A miss is recorded as a failure and answers a
    // static empty item, so the reference stays valid after the return.
    const auto item = [&](const std::string& version, const std::string& title) -> const WhatsNew::Item& {
        for (const WhatsNew& notes : table)
            for (const WhatsNew::Group& group : notes.groups)
                for (const WhatsNew::Item& i : group.items)
                    if (notes.version == version && i.title == title) return i;
        ADD_FAILURE() << title;
        static const WhatsNew::Item none;
        return none;
    };
    // Each byte is a row: 0x77 is 1110111 and 0x55 is 1010101, which together draw four hollow
    // squares around a dark middle row and column.
    EXPECT_EQ(item("1.5", "Hold to group").icon.frames[0],
              (DotIcon::Frame{0x77, 0x55, 0x77, 0x00, 0x77, 0x55, 0x77}));
    // One feature, one picture, across versions.
    EXPECT_EQ(item("1.3", "Picture changes").icon.frames, item("1.5", "Hold to group").icon.frames);
    EXPECT_EQ(item("1.2", "A shape").icon.frames, item("1.5", "Every shape at once").icon.frames);
    EXPECT_EQ(item("1.5", "Every shape at once").keys, (std::vector<std::string>{"Ctrl+Shift+E"}));
    EXPECT_EQ(item("1.4", "Live mode").keys, (std::vector<std::string>{"Alt+Shift+L"}));
    EXPECT_EQ(item("1.3", "Their keys, from here").keys,
              (std::vector<std::string>{"Space", "Ctrl+Left", "Ctrl+Right"}));
    EXPECT_EQ(item("1.0", "Eight scenes").keys, (std::vector<std::string>{"1\u20138", "M"}));
    EXPECT_EQ(WhatsNew::current("1.0.1")->groups.at(0).items.at(0).detail,
              "Tessaron offers new versions. Check for Updates\u2026 looks any time.");
}

TEST(WhatsNewIcons, PicturesAreReadAsSevenBySevenWithMissingDotsDark) {
    // The leftmost dot is bit 6, so "X" gives 0x40 and "..X" gives 0x10. Nine dots are cut to
    // seven, 0x7F.
    const DotIcon threeRows = whats_new::iconFrom({"XXXXXXXXX", "X", "..X"});
    EXPECT_EQ(threeRows.frames.at(0), (DotIcon::Frame{0x7F, 0x40, 0x10, 0, 0, 0, 0}));
    // Frame 1 keeps only rows 4 to 6, which this three-row picture leaves dark.
    EXPECT_EQ(threeRows.frames.at(1), (DotIcon::Frame{0, 0, 0, 0, 0, 0, 0}));
    // The seventh row sets bit 0; the eighth and ninth are dropped.
    const DotIcon nineRows = whats_new::iconFrom({"X", "", "", "", "", "", "......X", "X", "X"});
    EXPECT_EQ(nineRows.frames.at(0), (DotIcon::Frame{0x40, 0, 0, 0, 0, 0, 0x01}));
}

TEST(WhatsNewTexts, TitlesTypeByUserPerceivedCharacters) {
    // The ends are UTF-8 byte offsets just past each character. The family is three emoji of 4
    // bytes and two joiners of 3, so it ends at 18 as one character, and "!" at 19.
    const struct {
        const char* text;
        std::vector<std::size_t> ends;
    } cases[] = {
        {"", {}},
        {"Ab", {1, 2}},
        {"\u00e9t\u00e9", {2, 3, 5}},                               // precomposed
        {"e\u0301", {3}},                                           // e and a combining accent
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467!", {18, 19}},  // a family emoji
    };
    for (const auto& c : cases) EXPECT_EQ(whats_new::characterEnds(c.text), c.ends) << c.text;
}

TEST(WhatsNewTexts, HiddenAndReorderingCharactersAreTakenOut) {
    // The tab is removed, not turned into a space, so "Fixed" and "now" join. The plain space, the
    // accented letter and the dash stay.
    EXPECT_EQ(whats_new::cleanText("Fix\u202Eed\tnow\u2066\u200F\x7F\u0085 \u00e9\u2013"),
              "Fixednow \u00e9\u2013");
}

TEST(WhatsNewTexts, TheReleaseNotesPageIsLinkedOnlyFromAPlainVersion) {
    // Dots in the version become hyphens in the anchor, 1.0.1 giving v1-0-1, and letters pass
    // unchanged. A space, a slash, or an empty version or host gives no address at all.
    const struct {
        const char* host;
        const char* version;
        std::optional<std::string> address;
    } cases[] = {
        {"notes.example.org", "1.5", "https://notes.example.org/whats-new#v1-5"},
        {"notes.example.org", "1.0.1", "https://notes.example.org/whats-new#v1-0-1"},
        {"notes.example.org", "1.6b", "https://notes.example.org/whats-new#v1-6b"},
        {"notes.example.org", "1.6 beta", std::nullopt},
        {"notes.example.org", "1.6/../x", std::nullopt},
        {"notes.example.org", "", std::nullopt},
        {"", "1.5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(whats_new::releaseNotesAddress(c.host, c.version), c.address) << c.host << " " << c.version;
}

}  // namespace
}  // namespace tessaron
