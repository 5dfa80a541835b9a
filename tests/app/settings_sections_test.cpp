// The settings window's sections: the sidebar search, the raw names, the groups and the icons.
#include "app/settings_sections.h"

#include <gtest/gtest.h>

#include <thread>

namespace tessaron {
namespace {

using S = SettingsSection;

// A query matches wherever it stands inside a title or a keyword, so "play" finds three sections
// and "player" only one. Spaces and tabs at the ends go first, and a query left empty by that
// finds every section.
TEST(SettingsSections, SearchTrimsLowerCasesAndKeepsCaseOrder) {
    const std::vector<S> all(allSettingsSections().begin(), allSettingsSections().end());
    const struct {
        const char* query;
        std::vector<S> found;
    } cases[] = {
        {"", all},
        {" \t", all},
        {" GENERAL ", {S::general}},
        {"color", {S::general, S::mini}},
        {"sound", {S::listening, S::video}},
        {"live", {S::listening, S::controllers}},
        {"keys", {S::mini, S::shortcuts}},  // "hotkeys" holds it too
        {"player", {S::mini}},
        {"play", {S::listening, S::mini, S::displays}},
        {"monitor", {S::displays}},
        {"computer", {S::listening}},
        {"stage", {S::stage}},               // title and no keyword, once
        {"video", {S::pictures, S::video}},  // a keyword of one, the title of the other, each once
        {"now playing", {S::listening}},
        {"now  playing", {}},  // inner spaces are kept
        {"\nsound", {}},       // line breaks are not trimmed
        {"xyz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(matching(c.query), c.found);
    }
}

TEST(SettingsSections, RawNamesTitlesAndGroups) {
    // Raw names are matched exactly, case included, and are apart from titles: "mini" is the raw
    // name, "Mini player" only the title. A group's raw name is its heading, so there the capital
    // is needed.
    EXPECT_EQ(enumFromName<S>("mini"), S::mini);
    EXPECT_EQ(enumFromName<S>("Mini player"), std::nullopt);
    EXPECT_EQ(enumFromName<S>("Mini"), std::nullopt);
    EXPECT_EQ(title(S::mini), "Mini player");
    EXPECT_EQ(enumFromName<SettingsGroup>("Devices"), SettingsGroup::devices);
    EXPECT_EQ(enumFromName<SettingsGroup>("devices"), std::nullopt);
    std::vector<std::string_view> headings;
    for (const SettingsGroup g : allSettingsGroups()) headings.push_back(enumName(g));
    EXPECT_EQ(headings, (std::vector<std::string_view>{"Tessaron", "Devices", "Help"}));
    std::vector<SettingsGroup> groups;
    for (const S s : allSettingsSections()) groups.push_back(group(s));
    using G = SettingsGroup;
    // Five sections, then three, then two: sections of one group stand side by side, in the order
    // of the groups.
    EXPECT_EQ(groups, (std::vector<G>{G::tessaron, G::tessaron, G::tessaron, G::tessaron, G::tessaron,
                                      G::devices, G::devices, G::devices, G::help, G::help}));
    // Each section's number is its place in the list, so a section moved in only one of the two
    // fails here.
    for (std::size_t i = 0; i < allSettingsSections().size(); ++i)
        EXPECT_EQ(enumNumber(allSettingsSections()[i]), static_cast<int>(i));
    EXPECT_EQ(keywords(S::updates)[1], "updater");
    EXPECT_EQ(keywords(S::listening)[1], "computer");
}

TEST(SettingsSections, IconsAreBuiltOnceAsAWipeFromTheBottom) {
    // Two first reads at once get one icon.
    const DotIcon* fromThread = nullptr;
    std::thread reader([&] { fromThread = &icon(S::updates); });
    const DotIcon* here = &icon(S::updates);
    // The join comes before fromThread is read: it is a plain pointer, and the join makes the
    // thread's write visible here.
    reader.join();
    EXPECT_EQ(fromThread, here);
    EXPECT_EQ(&icon(S::updates), here);
    EXPECT_EQ(&settingsSearchIcon(), &settingsSearchIcon());

    // Updates: "...X..." ×3, ".X.X.X.", "..XXX..", "...X...", "XXXXXXX".
    const DotIcon& updates = icon(S::updates);
    ASSERT_EQ(updates.frames.size(), 3u);
    // One number per row, the leftmost dot being bit 6: ".X.X.X." is 0101010, so 0x2A, and
    // "XXXXXXX" is 0x7F.
    EXPECT_EQ(updates.frames[0], (DotIcon::Frame{0x08, 0x08, 0x08, 0x2A, 0x1C, 0x08, 0x7F}));
    // Frame 0 is the whole picture; the wipe itself is frame 1 with the bottom three rows and
    // frame 2 with the bottom five.
    EXPECT_EQ(updates.frames[1], (DotIcon::Frame{0, 0, 0, 0, 0x1C, 0x08, 0x7F}));
    EXPECT_EQ(updates.frames[2], (DotIcon::Frame{0, 0, 0x08, 0x2A, 0x1C, 0x08, 0x7F}));
    // Every section has its own picture.
    for (const S a : allSettingsSections())
        for (const S b : allSettingsSections())
            if (a != b) {
                EXPECT_NE(icon(a).frames[0], icon(b).frames[0]) << enumName(a) << " " << enumName(b);
            }
    // Read as dots, 0x38 is ".XXX..." and 0x44 is "X...X..": a ring, with 0x04 and 0x03 as the
    // handle to the lower right.
    EXPECT_EQ(settingsSearchIcon().frames[0], (DotIcon::Frame{0x38, 0x44, 0x44, 0x44, 0x38, 0x04, 0x03}));
}

}  // namespace
}  // namespace tessaron
