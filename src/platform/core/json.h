// JSON coding for stored records (nlohmann-json underneath); the `Json` type and the enumerations' name
// tables (JsonEnum) are in json_fwd.h, for headers that only name them. The rules every stored record
// follows:
// - a record is one object; a member that is absent or null takes the field's default;
// - a member of the wrong type fails the whole record (readers return false or none; no exception
//   ever leaves these functions);
// - identifiers are written as upper-case UUID text and read in either case;
// - enumerations are stored by their raw name or by their number (JsonEnum, json_fwd.h);
// - only finite numbers are ever written: a NaN or an infinity is written as the field's default where
//   the writer names one (jsonNumber), else as 0;
// - the defaults store holds compact JSON in the members' written order; files are pretty-printed with
//   every object's members in sorted key order.
#pragma once

#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/json_fwd.h"
#include "platform/core/uuid.h"

namespace tessaron {

// The deepest nesting of arrays and objects any reader accepts. Real records nest a dozen levels; a
// document nested deeper is refused before any value is built, so that nothing that walks a value level
// by level (copies, the readers, the writer) can run out of stack on damaged or hostile data.
inline constexpr int maxJsonDepth = 256;

// True when no array or object in `text` lies more than `limit` levels deep. Reads the text once,
// without recursion and without building anything. Text that is not JSON is measured only loosely, but
// never as shallower than the part a parser would build before finding the fault. Any thread.
bool jsonDepthWithin(std::string_view text, int limit = maxJsonDepth);

// Parses one JSON document. None for text that is not JSON (numbers too large to be finite included)
// and for a document nested deeper than maxJsonDepth. Any thread.
std::optional<Json> parseJson(std::string_view text);

enum class JsonStyle {
    compact,       // one line, members in written order (the defaults store)
    prettySorted,  // indented by two spaces, members of every object sorted by key (files)
};

// The text of a value. Non-finite numbers are written as 0. None when a string is not valid UTF-8 (the
// value cannot be encoded); callers then keep whatever they stored before. Any thread.
std::optional<std::string> jsonText(const Json& value, JsonStyle style);
// The same, for a value that must be written even so: the stray bytes of a string that is not UTF-8 (a
// file name in another encoding) are written as U+FFFD. Any thread.
std::string jsonTextReplacing(const Json& value, JsonStyle style);

// ---------------------------------------------------------------------------------------------------
// Records that read and write themselves:
//   static std::optional<T> fromJSON(const Json&);   Json toJSON() const;
template <class T>
concept JsonRecord = requires(const Json& j, const T& t) {
    { T::fromJSON(j) } -> std::same_as<std::optional<T>>;
    { t.toJSON() } -> std::convertible_to<Json>;
};

// ---------------------------------------------------------------------------------------------------
// Reading one value. Each gives false, leaving `out` unspecified, when the value has the wrong type.

bool readJson(const Json& value, bool& out);
bool readJson(const Json& value, double& out);        // any finite number
bool readJson(const Json& value, int& out);           // a whole number within int's range
bool readJson(const Json& value, std::int64_t& out);  // a whole number within 64 bits
bool readJson(const Json& value, std::string& out);
bool readJson(const Json& value, Uuid& out);  // UUID text in either case

template <JsonEnumType E>
bool readJson(const Json& value, E& out);
template <JsonRecord T>
bool readJson(const Json& value, T& out);
template <class T>
bool readJson(const Json& value, std::optional<T>& out);
template <class T>
bool readJson(const Json& value, std::vector<T>& out);
template <class T>
bool readJson(const Json& value, std::map<std::string, T>& out);

// By raw name or by number, as the enumeration's JsonEnum says; a name or number that is no case fails.
template <JsonEnumType E>
bool readJson(const Json& value, E& out) {
    std::optional<E> e;
    if constexpr (JsonEnum<E>::byName) {
        if (!value.is_string()) return false;
        e = enumFromName<E>(value.get_ref<const std::string&>());
    } else {
        std::int64_t n = 0;
        if (!readJson(value, n)) return false;
        e = enumFromNumber<E>(n);
    }
    if (!e) return false;
    out = *e;
    return true;
}

template <JsonRecord T>
bool readJson(const Json& value, T& out) {
    std::optional<T> r = T::fromJSON(value);
    if (!r) return false;
    out = std::move(*r);
    return true;
}

// null reads as none; anything else must read as T.
template <class T>
bool readJson(const Json& value, std::optional<T>& out) {
    if (value.is_null()) {
        out.reset();
        return true;
    }
    T v{};
    if (!readJson(value, v)) return false;
    out = std::move(v);
    return true;
}

// An array whose every element reads as T (strict: one bad element fails the list).
template <class T>
bool readJson(const Json& value, std::vector<T>& out) {
    if (!value.is_array()) return false;
    std::vector<T> list;
    list.reserve(value.size());
    for (const Json& element : value) {
        T v{};
        if (!readJson(element, v)) return false;
        list.push_back(std::move(v));
    }
    out = std::move(list);
    return true;
}

// An object whose every member reads as T, keyed by member name.
template <class T>
bool readJson(const Json& value, std::map<std::string, T>& out) {
    if (!value.is_object()) return false;
    std::map<std::string, T> map;
    for (auto it = value.begin(); it != value.end(); ++it) {
        T v{};
        if (!readJson(it.value(), v)) return false;
        map[it.key()] = std::move(v);
    }
    out = std::move(map);
    return true;
}

// Reads the members of one object into a record's fields, remembering the first failure:
//
//   JsonObjectReader r(json);
//   r.required("id", card.id).required("kind", card.kind).optional("enabled", card.enabled);
//   if (!r.ok()) return std::nullopt;
//
// A value that is not an object fails at once. Unknown members are ignored.
class JsonObjectReader {
public:
    explicit JsonObjectReader(const Json& value) : m_object(value.is_object() ? &value : nullptr) {
        m_ok = m_object != nullptr;
    }

    // The member under `key`, or nullptr when it is absent or null.
    const Json* find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }

    // An absent or null member fails the record; a present one must read as T.
    template <class T>
    JsonObjectReader& required(std::string_view key, T& out) {
        if (!m_ok) return *this;
        const Json* v = find(key);
        if (v == nullptr || !readJson(*v, out)) m_ok = false;
        return *this;
    }

    // An absent or null member leaves `out` as it is (the caller set the default first); a present one
    // must read as T.
    template <class T>
    JsonObjectReader& optional(std::string_view key, T& out) {
        if (!m_ok) return *this;
        if (const Json* v = find(key); v != nullptr && !readJson(*v, out)) m_ok = false;
        return *this;
    }

    void fail() { m_ok = false; }
    bool ok() const { return m_ok; }

private:
    const Json* m_object;
    bool m_ok;
};

// ---------------------------------------------------------------------------------------------------
// Writing one value.

// A finite number as it is; NaN or an infinity as `fallback` (never written itself when not finite).
Json jsonNumber(double value, double fallback = 0.0);

inline Json jsonValue(bool value) { return value; }
inline Json jsonValue(double value) { return jsonNumber(value); }
inline Json jsonValue(int value) { return value; }
inline Json jsonValue(std::int64_t value) { return value; }
inline Json jsonValue(const std::string& value) { return value; }
inline Json jsonValue(std::string_view value) { return std::string(value); }
inline Json jsonValue(const char* value) { return std::string(value); }
inline Json jsonValue(const Uuid& value) { return value.text(); }

template <JsonEnumType E>
Json jsonValue(E value);
template <JsonRecord T>
Json jsonValue(const T& value);
template <class T>
Json jsonValue(const std::vector<T>& list);

template <JsonEnumType E>
Json jsonValue(E value) {
    if constexpr (JsonEnum<E>::byName)
        return std::string(enumName(value));
    else
        return enumNumber(value);
}

template <JsonRecord T>
Json jsonValue(const T& value) {
    return value.toJSON();
}

template <class T>
Json jsonValue(const std::vector<T>& list) {
    Json array = Json::array();
    for (const T& v : list) array.push_back(jsonValue(v));
    return array;
}

// ---------------------------------------------------------------------------------------------------
// The lenient list: an array read element by element, dropping every element that does not read and
// keeping the others in their order. A value that is not an array gives the empty list. It never fails.

template <class T, class ReadOne>
requires std::is_invocable_r_v < std::optional<T>, ReadOne,
const Json& > std::vector<T> readLenientList(const Json& value, ReadOne readOne) {
    std::vector<T> list;
    if (!value.is_array()) return list;
    for (const Json& element : value)
        if (std::optional<T> v = readOne(element)) list.push_back(std::move(*v));
    return list;
}

template <class T>
std::vector<T> readLenientList(const Json& value) {
    return readLenientList<T>(value, [](const Json& element) -> std::optional<T> {
        T v{};
        if (!readJson(element, v)) return std::nullopt;
        return v;
    });
}

// The same from stored text: text that is not JSON gives the empty list.
template <class T>
std::vector<T> readLenientListText(std::string_view text) {
    std::optional<Json> value = parseJson(text);
    return value ? readLenientList<T>(*value) : std::vector<T>{};
}

}  // namespace tessaron
