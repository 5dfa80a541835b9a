// Pad sets, their JSON form and the stored book.
#include "controllers/pad_set.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>

#include "platform/core/json.h"
#include "platform/store/defaults.h"

namespace tessaron {

// ---------------------------------------------------------------------------------------------------
// JSON

Json PadSet::Chosen::toJSON() const {
    // A pad without a job is written as an empty object, which `fromJSON` reads back as a `Chosen`
    // holding no job, so the entry itself survives the round trip.
    Json entry = Json::object();
    if (job) entry["job"] = job->toJSON();
    return entry;
}

// Two kinds of nothing stay apart here: no result means the entry could not be read, while a
// `Chosen` with an empty `job` means the pad is there and has none. Callers skip or refuse the
// first and store the second.
std::optional<PadSet::Chosen> PadSet::Chosen::fromJSON(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto job = value.find("job");
    if (job == value.end() || job->is_null()) return Chosen{};
    std::optional<ControllerJob> read = ControllerJob::fromJSON(*job);
    if (!read) return std::nullopt;
    return Chosen{read};
}

Json PadSet::toJSON() const {
    // The keys come unique from the map: appended as they are, since the ordered object's own insert
    // looks for each key first, which takes minutes for a shared set of tens of thousands of entries.
    Json entries = Json::object();
    auto& list = static_cast<Json::object_t::Container&>(entries.get_ref<Json::object_t&>());
    list.reserve(jobs.size());
    for (const auto& [key, job] : jobs) list.emplace_back(key, Chosen{job}.toJSON());
    Json set = Json::object();
    set["id"] = id.text();
    set["name"] = name;
    set["model"] = model;
    set["jobs"] = std::move(entries);
    return set;
}

// The name and the model must be strings or the whole set is refused, while a bad job costs only
// its own entry. A missing `jobs` member gives a set without jobs.
std::optional<PadSet> PadSet::fromJSON(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    PadSet set;
    const auto id = value.find("id");
    if (id == value.end() || id->is_null()) {
        // A set stored without an id gets a new one on every read, so the id lasts only once the
        // set has been saved. An id that is present but unreadable refuses the set instead.
        set.id = Uuid::random();
    } else if (!readJson(*id, set.id)) {
        return std::nullopt;
    }
    const auto name = value.find("name");
    const auto model = value.find("model");
    if (name == value.end() || !name->is_string() || model == value.end() || !model->is_string())
        return std::nullopt;
    set.name = name->get<std::string>();
    set.model = model->get<std::string>();
    const auto jobs = value.find("jobs");
    if (jobs != value.end() && !jobs->is_null()) {
        if (!jobs->is_object()) return std::nullopt;
        for (const auto& [key, entry] : jobs->items()) {
            // An unreadable entry is left out without a sign to the caller; `PadSetBook::load`
            // finds out by comparing job counts.
            if (std::optional<Chosen> chosen = Chosen::fromJSON(entry)) set.jobs[key] = chosen->job;
        }
    }
    return set;
}

// Elements that do not read are skipped, so a result shorter than the array tells the caller that
// something was lost.
std::vector<PadSet> readPadSetList(const Json& data) {
    std::vector<PadSet> sets;
    if (!data.is_array()) return sets;
    for (const Json& element : data) {
        if (std::optional<PadSet> set = PadSet::Readable::fromJSON(element).value) sets.push_back(*set);
    }
    return sets;
}

// ---------------------------------------------------------------------------------------------------
// The stored book

namespace {

// The jobs the stored sets hold, and those the sets read from them hold.
std::size_t jobsStored(const Json& data) {
    // Counted on the raw JSON, whether or not the set around the jobs can be read, so that the sum
    // can be held against `jobsRead`.
    std::size_t count = 0;
    if (data.is_array())
        for (const Json& set : data)
            if (set.is_object() && set.contains("jobs") && set["jobs"].is_object())
                count += set["jobs"].size();
    return count;
}
std::size_t jobsRead(const std::vector<PadSet>& sets) {
    std::size_t count = 0;
    for (const PadSet& set : sets) count += set.jobs.size();
    return count;
}

}  // namespace

// All or nothing, unlike the reading of pad sets: one unreadable model or entry gives an empty
// table, not a partial one.
std::map<std::string, ControllerProfile::PadJobs> ControllerJobStore::load(const Defaults& defaults) {
    std::map<std::string, ControllerProfile::PadJobs> table;
    std::optional<nlohmann::json> stored = defaults.find(settings::controllerJobs);
    if (!stored || !stored->is_object()) return {};
    const Json json(*stored);
    for (const auto& [model, entries] : json.items()) {
        if (!entries.is_object()) return {};
        ControllerProfile::PadJobs& jobs = table[model];
        for (const auto& [key, entry] : entries.items()) {
            std::optional<Chosen> chosen = Chosen::fromJSON(entry);
            if (!chosen) return {};
            jobs[key] = chosen->job;
        }
    }
    return table;
}

// Whether the pad set setting exists decides the path, not what it holds: a stored empty list
// gives an empty book and does not bring the older jobs back.
PadSetBook PadSetBook::load(Defaults& defaults) {
    PadSetBook book;
    if (std::optional<nlohmann::json> stored = defaults.find(settings::controllerPadSets)) {
        const Json data(*stored);
        book.sets = readPadSetList(data);
        // Sets, and jobs of a set, that did not read are gone at the next save: keep their text first.
        if (!data.is_array() || book.sets.size() != data.size() || jobsStored(data) != jobsRead(book.sets))
            defaults.keepUnreadable(settings::controllerPadSets.name, *stored);
        std::map<std::string, std::string> chosen;
        if (std::optional<nlohmann::json> table = defaults.find(settings::controllerPadSetChosen)) {
            if (!readJson(Json(*table), chosen)) chosen.clear();
        }
        // A choice is kept only if its set was read and belongs to the same model. Choices left
        // over from lost sets drop out here, so each id in `book.chosen` names a set in
        // `book.sets`.
        for (const auto& [model, text] : chosen) {
            std::optional<Uuid> id = Uuid::parse(text);
            if (!id) continue;
            const bool known = std::any_of(book.sets.begin(), book.sets.end(), [&](const PadSet& set) {
                return set.id == *id && set.model == model;
            });
            if (known) book.chosen[model] = *id;
        }
        return book;
    }

    // The first start: the older store's jobs become one set per model.
    for (const auto& [model, jobs] : ControllerJobStore::load(defaults)) {
        if (jobs.empty()) continue;
        PadSet set{Uuid::random(), kFirstPadSetName, model, jobs};
        // The id is taken before the set is moved into the list on the next line.
        book.chosen[model] = set.id;
        book.sets.push_back(std::move(set));
    }
    // Saved at once because the ids were just drawn at random: with the list stored, the next load
    // finds these same sets instead of converting the older jobs again under new ids.
    book.save(defaults);
    return book;
}

namespace {

Json listOf(const std::vector<PadSet>& sets) {
    Json list = Json::array();
    for (const PadSet& set : sets) list.push_back(set.toJSON());
    return list;
}

}  // namespace

// Measures the same compact list that `save` builds, in bytes of text, not in sets or characters.
// A list that cannot be turned into text does not fit either.
bool PadSetBook::fits() const {
    const std::optional<std::string> text = jsonText(listOf(sets), JsonStyle::compact);
    return text && text->size() <= settings::controllerPadSets.maxBytes;
}

bool PadSetBook::save(Defaults& defaults) const {
    const Json list = listOf(sets);
    // Both texts are tried before anything is stored, so a list or table that has no text form
    // leaves the two settings as they were.
    if (!jsonText(list, JsonStyle::compact)) return false;
    Json table = Json::object();
    for (const auto& [model, id] : chosen) table[model] = id.text();
    if (!jsonText(table, JsonStyle::compact)) return false;
    // The two results are taken separately so that a failed list does not keep the table from
    // being tried.
    const bool listSaved = defaults.set(settings::controllerPadSets, nlohmann::json(list)).ok();
    const bool tableSaved = defaults.set(settings::controllerPadSetChosen, nlohmann::json(table)).ok();
    return listSaved && tableSaved;
}

// ---------------------------------------------------------------------------------------------------
// Texts

namespace padtext {

namespace {

icu::UnicodeString unicodeOf(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// The code points of UTF-8 text; a byte that starts no valid sequence counts as one (U+FFFD).
std::vector<std::pair<std::size_t, UChar32>> codePoints(std::string_view text) {
    std::vector<std::pair<std::size_t, UChar32>> points;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto size = static_cast<int32_t>(text.size());
    int32_t at = 0;
    while (at < size) {
        // The macro moves `at` past the sequence it reads, so the start is noted first.
        const int32_t start = at;
        UChar32 c = 0;
        U8_NEXT_OR_FFFD(bytes, at, size, c);
        points.emplace_back(static_cast<std::size_t>(start), c);
    }
    return points;
}

}  // namespace

// The root locale keeps the result independent of the user's language: under Turkish rules "I"
// would become a dotless "ı" instead of "i".
std::string lowered(std::string_view text) {
    std::string out;
    unicodeOf(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

std::string trimmed(std::string_view text) {
    const auto points = codePoints(text);
    std::size_t first = 0;
    std::size_t last = points.size();
    while (first < last && u_isUWhiteSpace(points[first].second)) ++first;
    while (last > first && u_isUWhiteSpace(points[last - 1].second)) --last;
    if (first == last) return {};
    const std::size_t from = points[first].first;
    // The end is where the first trimmed code point begins, or the end of the text if none was
    // trimmed. For "  ab " the points kept are 2 and 3, so bytes 2 to 4 give "ab".
    const std::size_t to = last < points.size() ? points[last].first : text.size();
    return std::string(text.substr(from, to - from));
}

// `count` is in code points, so a cut never splits a UTF-8 sequence, though it can part a letter
// from a combining mark after it.
std::string prefix(std::string_view text, std::size_t count) {
    const auto points = codePoints(text);
    if (points.size() <= count) return std::string(text);
    return std::string(text.substr(0, points[count].first));
}

std::size_t length(std::string_view text) { return codePoints(text).size(); }

// Shortens the base, not the number, to stay within `length` code points: "Drums", 12 and 6 give
// the tail " 12" and three characters of base, "Dru 12". The tail is ASCII, so its bytes count as
// characters. If `length` is less than the tail, the whole tail is still returned.
std::string numbered(std::string_view base, int number, std::size_t length) {
    const std::string tail = " " + std::to_string(number);
    return prefix(base, length > tail.size() ? length - tail.size() : 0) + tail;
}

// Takes a closing number off a name, the reverse of `numbered`: in "Drums 12" the last word has 2
// bytes, so 8 - 2 - 1 = 5 bytes remain, "Drums".
std::string numberedBase(std::string_view name) {
    std::string_view last;
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t space = name.find(' ', at);
        const std::size_t end = space == std::string_view::npos ? name.size() : space;
        if (end > at) last = name.substr(at, end - at);
        at = end + 1;
    }
    // An optional sign, then digits only.
    const std::size_t digits = (!last.empty() && (last[0] == '+' || last[0] == '-')) ? 1 : 0;
    // The size check comes first because `all_of` over nothing is true: without it an empty last
    // word or a lone "-" would pass as a number.
    const bool whole =
        digits < last.size() && std::all_of(last.begin() + static_cast<std::ptrdiff_t>(digits), last.end(),
                                            [](unsigned char c) { return std::isdigit(c) != 0; });
    // The number and one character before it go. Only spaces follow the last word, so the bytes cut are
    // whole characters. A name that is only a number is its own base.
    if (!whole || last.size() >= name.size()) return std::string(name);
    return std::string(name.substr(0, name.size() - last.size() - 1));
}

}  // namespace padtext

}  // namespace tessaron
