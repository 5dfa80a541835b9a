// The registry is built from the same table as the constants, so it cannot miss one.
#include "platform/store/settings_keys.h"

#include <algorithm>
#include <iterator>

namespace tessaron::settings {
namespace {

#define TESSARON_REGISTER_SETTINGS_KEY(constant, Kind, text, ...) \
    SettingsKeyInfo{constant.name, Kind::type, constant.maxBytes},
constexpr SettingsKeyInfo kAllKeys[] = {TESSARON_SETTINGS_KEYS(TESSARON_REGISTER_SETTINGS_KEY)};
#undef TESSARON_REGISTER_SETTINGS_KEY

}  // namespace

std::span<const SettingsKeyInfo> allKeys() { return kAllKeys; }

const SettingsKeyInfo* findKey(std::string_view name) {
    auto it = std::find_if(std::begin(kAllKeys), std::end(kAllKeys),
                           [&](const SettingsKeyInfo& info) { return info.name == name; });
    return it == std::end(kAllKeys) ? nullptr : &*it;
}

}  // namespace tessaron::settings
