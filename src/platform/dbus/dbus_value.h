// Plain copies of the values that D-Bus carries (properties, metadata dictionaries), so that the code
// above the session-bus layer never sees the D-Bus library's own types. Values are copied out of each
// message and are safe to hand to any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tessaron {

struct DbusValue {
    using List = std::vector<DbusValue>;                          // arrays of any element type
    using Dict = std::vector<std::pair<std::string, DbusValue>>;  // a{sv} and other string-keyed maps

    // Whole numbers of every width land in int64 (signed) or uint64 (unsigned); text, object paths
    // and signatures in string. A value of an unsupported type is empty (monostate).
    std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, List, Dict> value;

    // The value as a number when it is a whole number or a double (not a Boolean), else absent.
    std::optional<double> number() const;
    // The text when the value is text (or an object path), else nullptr.
    const std::string* text() const;
    const List* list() const;
    const Dict* dict() const;
    // The entry under `key` when the value is a dictionary that holds it, else nullptr.
    const DbusValue* find(std::string_view key) const;
};

// Looks up `key` in a dictionary; nullptr when absent.
const DbusValue* findIn(const DbusValue::Dict& dict, std::string_view key);
// Sets `key` in a dictionary, replacing an existing entry.
void setIn(DbusValue::Dict& dict, std::string key, DbusValue value);

// An error answered by a peer or by the bus: its D-Bus error name ("org.freedesktop.DBus.Error.AccessDenied")
// and message. A call that could not be made at all carries the name "org.freedesktop.DBus.Error.Failed".
struct DbusError {
    std::string name;
    std::string message;
};

// The outcome of a blocking call: a value, or the error.
template <class T>
struct DbusResult {
    std::optional<T> value;
    DbusError error;

    bool ok() const { return value.has_value(); }
    static DbusResult success(T v) { return DbusResult{std::move(v), {}}; }
    static DbusResult failure(DbusError e) { return DbusResult{std::nullopt, std::move(e)}; }
};

// An object path argument (type "o"), told apart from text ("s").
struct DbusObjectPath {
    std::string path;
};

// An empty dictionary of options argument (type "a{sv}"), as the desktop portals' methods take.
struct DbusNoOptions {};

// One argument of a method call: text, an object path, a signed 64-bit number ("x"), a list of texts
// ("as") or no options ("a{sv}", empty).
using DbusArg =
    std::variant<std::string, DbusObjectPath, std::int64_t, std::vector<std::string>, DbusNoOptions>;

}  // namespace tessaron
