#include "platform/core/json.h"

#include <unordered_map>

namespace tessaron {

namespace {

// Replaces every number that is not finite by 0, in place, so that no stored text ever holds one.
void finiteOnly(Json& value) {
    if (value.is_number_float()) {
        if (!std::isfinite(value.get<double>())) value = 0.0;
    } else if (value.is_structured()) {
        for (Json& child : value) finiteOnly(child);
    }
}

// A copy of `value` whose objects are sorted by key (nlohmann::json keeps its members in a std::map).
nlohmann::json sortedCopy(const Json& value) { return nlohmann::json(value); }

// Builds a parsed document as the library's own builder does (a repeated key keeps its first place and
// its last value), but in time linear in the text: the ordered object's own insert looks for each key
// among all the members before it, which makes an object of tens of thousands of members (a large shared
// pad set) take minutes. Each large object being read keeps an index of its keys instead.
class LinearBuilder {
public:
    explicit LinearBuilder(Json& root) : root_(root) {}

    bool null() { return place(nullptr); }
    bool boolean(bool value) { return place(value); }
    bool number_integer(Json::number_integer_t value) { return place(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return place(value); }
    bool number_float(Json::number_float_t value, const std::string&) { return place(value); }
    bool string(std::string& value) { return place(std::move(value)); }
    bool binary(Json::binary_t& value) { return place(Json::binary(std::move(value))); }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(std::string& name) {
        Level& level = levels_.back();
        Members& members = level.value->get_ref<Json::object_t&>();
        std::size_t at = members.size();
        if (members.size() < kIndexFrom) {
            for (std::size_t i = 0; i < members.size(); ++i)
                if (members[i].first == name) at = i;
        } else {
            if (level.index.empty())
                for (std::size_t i = 0; i < members.size(); ++i) level.index.emplace(members[i].first, i);
            at = level.index.try_emplace(name, members.size()).first->second;
        }
        if (at == members.size()) members.emplace_back(std::move(name), nullptr);
        member_ = &members[at].second;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    using Members = Json::object_t::Container;
    // Objects smaller than this are searched member by member, as that is quicker than an index.
    static constexpr std::size_t kIndexFrom = 16;

    struct Level {
        Json* value;
        std::unordered_map<std::string, std::size_t> index;  // an object's keys, once it is large
    };

    // Where the next value goes: the root, the end of the open array, or the member just named.
    Json* slot() {
        if (levels_.empty()) return &root_;
        Json& open = *levels_.back().value;
        if (open.is_array()) {
            open.get_ref<Json::array_t&>().emplace_back();
            return &open.get_ref<Json::array_t&>().back();
        }
        return member_;
    }
    bool place(Json value) {
        *slot() = std::move(value);
        return true;
    }
    bool open(Json value) {
        Json* at = slot();
        *at = std::move(value);
        levels_.push_back(Level{at, {}});
        return true;
    }
    bool close() {
        levels_.pop_back();
        return true;
    }

    Json& root_;
    std::vector<Level> levels_;
    Json* member_ = nullptr;
};

}  // namespace

bool jsonDepthWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > limit) return false;
                break;
            case ']':
            case '}':
                // A closing bracket too many is a syntax error the parser reports; it never deepens.
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return true;
}

std::optional<Json> parseJson(std::string_view text) {
    if (!jsonDepthWithin(text)) return std::nullopt;
    // A syntax error (or a number that overflows to infinity) ends the parse with false.
    Json value;
    LinearBuilder builder(value);
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) return std::nullopt;
    return value;
}

std::optional<std::string> jsonText(const Json& value, JsonStyle style) {
    Json copy = value;
    finiteOnly(copy);
    // dump() throws only for strings that are not UTF-8; that is the one way encoding can fail.
    try {
        if (style == JsonStyle::compact) return copy.dump();
        return sortedCopy(copy).dump(2);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::string jsonTextReplacing(const Json& value, JsonStyle style) {
    Json copy = value;
    finiteOnly(copy);
    constexpr auto replace = nlohmann::json::error_handler_t::replace;
    if (style == JsonStyle::compact) return copy.dump(-1, ' ', false, replace);
    return sortedCopy(copy).dump(2, ' ', false, replace);
}

bool readJson(const Json& value, bool& out) {
    if (!value.is_boolean()) return false;
    out = value.get<bool>();
    return true;
}

bool readJson(const Json& value, double& out) {
    if (!value.is_number()) return false;
    double v = value.get<double>();
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

bool readJson(const Json& value, std::int64_t& out) {
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        out = value.get<std::int64_t>();
        return true;
    }
    if (value.is_number_unsigned()) {
        std::uint64_t u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
        out = static_cast<std::int64_t>(u);
        return true;
    }
    if (value.is_number_float()) {
        // A number written with a fraction part of zero (3.0) still reads as a whole number; anything
        // else, or anything beyond 64 bits, fails rather than being cut.
        double v = value.get<double>();
        if (!std::isfinite(v) || v != std::trunc(v) || v < -9.2233720368547758e18 ||
            v >= 9.2233720368547758e18)
            return false;
        out = static_cast<std::int64_t>(v);
        return true;
    }
    return false;
}

bool readJson(const Json& value, int& out) {
    std::int64_t v = 0;
    if (!readJson(value, v)) return false;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
}

bool readJson(const Json& value, std::string& out) {
    if (!value.is_string()) return false;
    out = value.get_ref<const std::string&>();
    return true;
}

bool readJson(const Json& value, Uuid& out) {
    if (!value.is_string()) return false;
    std::optional<Uuid> id = Uuid::parse(value.get_ref<const std::string&>());
    if (!id) return false;
    out = *id;
    return true;
}

const Json* JsonObjectReader::find(std::string_view key) const {
    if (m_object == nullptr) return nullptr;
    auto it = m_object->find(key);
    if (it == m_object->end() || it->is_null()) return nullptr;
    return &*it;
}

Json jsonNumber(double value, double fallback) {
    if (std::isfinite(value)) return value;
    return std::isfinite(fallback) ? fallback : 0.0;
}

}  // namespace tessaron
