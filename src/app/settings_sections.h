// What the settings window knows of its sections besides their raw names (app_choices.h): the title
// shown in the sidebar, the sidebar group, the search words, the dot icon, and the search that narrows
// the sidebar. The application core and Discover name sections too, so this lives beside the enum with
// no UI. Plain constant data; any thread (the icons are built once, on first read, whoever reads first).
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "app/app_choices.h"
#include "kit/values/dot_icon.h"
#include "platform/core/json_fwd.h"

namespace tessaron {

// The sidebar's groups, in order; the raw name is also the group's heading.
enum class SettingsGroup { tessaron, devices, help };

template <>
struct JsonEnum<SettingsGroup> {
    static constexpr bool byName = true;
    static constexpr std::array<std::string_view, 3> names{"Tessaron", "Devices", "Help"};
};

// The ten sections in case order (the sidebar's order and every search result's).
const std::array<SettingsSection, 10>& allSettingsSections();
// The three groups in order.
const std::array<SettingsGroup, 3>& allSettingsGroups();

std::string_view title(SettingsSection section);  // "General", …, "Mini player", …
SettingsGroup group(SettingsSection section);
// The section's search words, lower case, in the order stored.
std::span<const std::string_view> keywords(SettingsSection section);

// The sections whose title (lower-cased) or one of whose keywords holds `query` once it is trimmed of
// spaces and tabs at both ends and lower-cased, in case order, each once; all ten for an empty query.
// Lower-casing is ASCII's: every title and keyword is ASCII, so no other letter could match anyway.
std::vector<SettingsSection> matching(std::string_view query);

// The section's icon: three wipe frames of a 7 × 7 picture. Built once; every read gives the same icon.
const DotIcon& icon(SettingsSection section);
// The search field's magnifier, built the same way.
const DotIcon& settingsSearchIcon();

}  // namespace tessaron
