// The effect picker's list, highlight and Return, and the preset chips' help and menus.
#include "cards/effect_picker.h"

#include <gtest/gtest.h>

#include "cards/preset_chips.h"

namespace tessaron {
namespace {

TEST(EffectPicker, ListsFiltersAndPicks) {
    std::vector<EffectKind> picked;
    EffectPicker picker{.pick = [&](EffectKind kind) { picked.push_back(kind); }};
    EXPECT_EQ(picker.kinds().size(), 22u);
    EXPECT_EQ(picker.sections().size(), 6u);
    EXPECT_FALSE(picker.highlighted);
    EXPECT_FLOAT_EQ(picker.height(), 420);

    picker.setQuery(" grid & SLICES ");
    ASSERT_GE(picker.kinds().size(), 3u);
    EXPECT_EQ(picker.highlighted, picker.kinds().front());
    picker.submit();
    EXPECT_EQ(picked, std::vector<EffectKind>{picker.kinds().front()});

    picked.clear();
    picker.setQuery("no such effect");
    EXPECT_TRUE(picker.kinds().empty());
    EXPECT_FALSE(picker.highlighted);
    picker.moveHighlight(1);
    picker.submit();
    EXPECT_FALSE(picker.highlighted);
    EXPECT_TRUE(picked.empty());

    picker.setQuery("bloom");  // the highlight moves to the new first
    const auto listed = picker.kinds();
    picker.highlighted = std::nullopt;
    for (int i = 0; i < 3; ++i) picker.moveHighlight(1);
    EXPECT_EQ(picker.highlighted, listed.back());

    const EffectPicker objects{.objects = true};
    EXPECT_EQ(objects.kinds(), std::vector<EffectKind>{EffectKind::flower});
    EXPECT_FLOAT_EQ(objects.height(), 320);
}

TEST(PresetChips, HelpAndMenus) {
    EffectPreset builtIn;
    builtIn.name = "Soft";
    builtIn.kind = EffectKind::bloom;
    EffectPreset mine = builtIn;
    mine.mine = true;
    EXPECT_EQ(PresetChips::help(builtIn),
              "Click to add " + std::string(title(EffectKind::bloom)) + " set this way");
    EXPECT_EQ(PresetChips::help(mine), "Yours. Click to add it.");
    EXPECT_TRUE(PresetChips{}.menu(builtIn).empty());
}

}  // namespace
}  // namespace tessaron
