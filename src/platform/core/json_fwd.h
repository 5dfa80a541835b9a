// The names of the JSON coding that a header needs to declare a record's readers and writers or an
// enumeration's stored names, without nlohmann-json's full header: the `Json` type (incomplete here) and
// the JsonEnum tables with their lookups. Code that builds, reads or writes a value includes
// "platform/core/json.h", which holds the rules every stored record follows.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>
#include <type_traits>

namespace tessaron {

// A JSON value whose objects keep their members in the order they were written.
using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------------
// Enumerations. Each stored enumeration specialises JsonEnum with its cases' raw names in case order:
//
//   template <> struct JsonEnum<Pulse> {
//       static constexpr bool byName = false;  // stored as the case's number, from 0
//       static constexpr std::array<std::string_view, 5> names{"low", "mid", "high", "hit", "beat"};
//   };
//
// The enumeration's underlying values must be 0, 1, 2, … in the same order.
template <class E>
struct JsonEnum;

template <class E>
concept JsonEnumType = std::is_enum_v<E> && requires {
    { JsonEnum<E>::byName } -> std::convertible_to<bool>;
    JsonEnum<E>::names.size();
};

template <JsonEnumType E>
constexpr int enumCount() {
    return static_cast<int>(JsonEnum<E>::names.size());
}

// The case's position from 0.
template <JsonEnumType E>
constexpr int enumNumber(E value) {
    return static_cast<int>(value);
}

template <JsonEnumType E>
constexpr std::string_view enumName(E value) {
    return JsonEnum<E>::names[static_cast<std::size_t>(value)];
}

// The case whose raw name is exactly `name` (case-sensitive), or none.
template <JsonEnumType E>
std::optional<E> enumFromName(std::string_view name) {
    for (int i = 0; i < enumCount<E>(); ++i)
        if (JsonEnum<E>::names[static_cast<std::size_t>(i)] == name) return static_cast<E>(i);
    return std::nullopt;
}

// The case at position `number`, or none for a number outside 0 … count − 1.
template <JsonEnumType E>
std::optional<E> enumFromNumber(std::int64_t number) {
    if (number < 0 || number >= enumCount<E>()) return std::nullopt;
    return static_cast<E>(number);
}

}  // namespace tessaron
