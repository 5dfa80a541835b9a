// The key table: every name is unique, well formed and found again by name with its type.
#include "platform/store/settings_keys.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace tessaron {
namespace {

// Walks the key table and looks each entry up again through findKey, then pins the types and
// fallbacks of a few constants, so that a default changed by accident fails here.
TEST(SettingsKeys, NamesAreUniqueWellFormedAndFoundByName) {
    // At least one dotted part must follow the prefix, each starting with a lower-case letter:
    // tessaron.a1 matches, tessaron alone and tessaron.A do not.
    const std::regex wellFormed(R"(tessaron(\.[a-z][A-Za-z0-9]*)+)");
    std::set<std::string_view> seen;
    // An empty table would pass the loop below without checking anything.
    ASSERT_FALSE(settings::allKeys().empty());
    for (const auto& key : settings::allKeys()) {
        SCOPED_TRACE(std::string(key.name));
        EXPECT_TRUE(std::regex_match(std::string(key.name), wellFormed));
        EXPECT_TRUE(seen.insert(key.name).second) << "registered twice";
        const SettingsKeyInfo* found = settings::findKey(key.name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->type, key.type);
    }
    EXPECT_EQ(settings::findKey("tessaron.no.such.key"), nullptr);
}

TEST(SettingsKeys, ConstantsCarryTheirTypeAndFallback) {
    EXPECT_EQ(settings::findKey(settings::glideBeats.name)->type, SettingType::real);
    EXPECT_EQ(settings::findKey(settings::playlist.name)->type, SettingType::stringList);
    EXPECT_EQ(settings::findKey(settings::stack.name)->type, SettingType::json);
    EXPECT_DOUBLE_EQ(settings::glideBeats.fallback, 4.0);
    EXPECT_EQ(settings::theme.fallback, "dusk");
    EXPECT_EQ(settings::videoFPS.fallback, 60);
    EXPECT_TRUE(settings::cardPreviews.fallback);
}

}  // namespace
}  // namespace tessaron
