#include "platform/dbus/dbus_value.h"

namespace tessaron {

std::optional<double> DbusValue::number() const {
    if (auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
    if (auto* u = std::get_if<std::uint64_t>(&value)) return static_cast<double>(*u);
    if (auto* d = std::get_if<double>(&value)) return *d;
    return std::nullopt;
}

const std::string* DbusValue::text() const { return std::get_if<std::string>(&value); }

const DbusValue::List* DbusValue::list() const { return std::get_if<List>(&value); }

const DbusValue::Dict* DbusValue::dict() const { return std::get_if<Dict>(&value); }

const DbusValue* DbusValue::find(std::string_view key) const {
    const Dict* d = dict();
    return d ? findIn(*d, key) : nullptr;
}

const DbusValue* findIn(const DbusValue::Dict& dict, std::string_view key) {
    for (const auto& [k, v] : dict)
        if (k == key) return &v;
    return nullptr;
}

void setIn(DbusValue::Dict& dict, std::string key, DbusValue value) {
    for (auto& [k, v] : dict) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    dict.emplace_back(std::move(key), std::move(value));
}

}  // namespace tessaron
