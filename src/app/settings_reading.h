// How the model reads its stored settings back, kind by kind, and the limits it keeps them in. Every
// reader gives the key's fallback for a missing value, a value of another type, or a raw name that
// matches no case exactly (case counts). Main thread (the store itself may be read from any thread).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.h"
#include "platform/store/defaults.h"

namespace tessaron {

// Limits of the stored settings.
inline constexpr double maxGlideBeats = 64.0;         // beats; 0 means a cut
inline constexpr double maxSyncOffset = 0.25;         // seconds either way
inline constexpr double minStoredSyncOffset = 0.005;  // seconds; smaller offsets are not stored

// Frames a second of recordings and exports: 30 or 60; anything else is taken as 60.
inline std::int64_t validVideoFPS(std::int64_t fps) { return fps == 30 ? 30 : 60; }

// A glide length in beats kept within 0…64.
inline double validGlideBeats(double beats) {
    return std::isfinite(beats) ? std::clamp(beats, 0.0, maxGlideBeats) : 4.0;
}

// A flag: stored as a JSON boolean. A stored number or text is no flag and reads as the key's fallback
// (so "tessaron.mini.floats" stored as 0 reads true, "tessaron.panel.hidden" stored as 1 reads false).
inline bool readFlag(const Defaults& defaults, const BoolKey& key) { return defaults.get(key); }

// An enumeration stored by raw name; the key's fallback name when missing or matching no case.
template <JsonEnumType E>
E readName(const Defaults& defaults, const StringKey& key) {
    if (std::optional<std::string> name = defaults.find(key)) {
        if (std::optional<E> value = enumFromName<E>(*name)) {
            return *value;
        }
    }
    return *enumFromName<E>(key.fallback);
}

// An optional enumeration stored by raw name: none when missing or matching no case.
template <JsonEnumType E>
std::optional<E> readOptionalName(const Defaults& defaults, const StringKey& key) {
    if (std::optional<std::string> name = defaults.find(key)) {
        return enumFromName<E>(*name);
    }
    return std::nullopt;
}

// A table stored as one JSON object whose every value reads as T; one value of another type drops the
// whole table (empty). For tables that are rewritten whole on every change, see readLenientTable.
template <class T>
std::map<std::string, T> readTable(const Defaults& defaults, const JsonKey& key) {
    std::map<std::string, T> table;
    if (std::optional<nlohmann::json> stored = defaults.find(key)) {
        if (!readJson(Json(*stored), table)) {
            table.clear();
        }
    }
    return table;
}

// A table stored as one JSON object, read entry by entry: entries whose value does not read as T are
// dropped and the others kept. Used for tables the app writes back whole after each change (the songs'
// tempo fixes, the controller keyboard), so that one damaged entry cannot cost every other entry at the
// next write; a table that lost anything is kept aside first (Defaults::keepUnreadable).
template <class T>
std::map<std::string, T> readLenientTable(Defaults& defaults, const JsonKey& key) {
    std::map<std::string, T> table;
    std::optional<nlohmann::json> stored = defaults.find(key);
    if (!stored) return table;
    bool dropped = !stored->is_object();
    if (stored->is_object()) {
        for (const auto& [name, value] : stored->items()) {
            T entry{};
            if (readJson(Json(value), entry)) {
                table.emplace(name, std::move(entry));
            } else {
                dropped = true;
            }
        }
    }
    if (dropped) defaults.keepUnreadable(key.name, *stored);
    return table;
}

// A list of texts read entry by entry: entries that are no text are dropped and the others kept, so that
// one damaged entry cannot cost the others at the next write; a list that lost anything (or is no list)
// is kept aside first (Defaults::keepUnreadable).
inline std::vector<std::string> readLenientList(Defaults& defaults, const StringListKey& key) {
    std::optional<nlohmann::json> stored = defaults.find(JsonKey{key.name});
    if (!stored) return {};
    std::vector<std::string> list = readLenientList<std::string>(Json(*stored));
    if (!stored->is_array() || list.size() != stored->size()) defaults.keepUnreadable(key.name, *stored);
    return list;
}

// A list of enumeration names: each entry that is exactly one of the raw names is kept, in stored order
// with repeats; the others are dropped.
template <JsonEnumType E>
std::vector<E> readNameList(const Defaults& defaults, const StringListKey& key) {
    std::vector<E> list;
    for (const std::string& name : defaults.get(key)) {
        if (std::optional<E> value = enumFromName<E>(name)) {
            list.push_back(*value);
        }
    }
    return list;
}

// The sync offsets as stored: one JSON object from timing key to seconds.
inline nlohmann::json syncsJson(const std::map<std::string, double>& syncs) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, seconds] : syncs) {
        object[key] = seconds;
    }
    return object;
}

}  // namespace tessaron
