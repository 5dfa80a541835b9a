// Pad sets: named sets of jobs for the parts of one controller model, laid on the model's profile in Live
// mode in place of its default roles. A model has any number of sets and at most one chosen; a model
// without a chosen set plays by its default roles (the "default pad set", never stored). The whole
// collection is the `PadSetBook`, kept in the settings store as a JSON list of sets and a table of the
// chosen set per model, and moved over once from the older per-model job store.
//
// A set's JSON form, also carried by a shared pad-set file:
//   {"id": "UUID", "name": "…", "model": "LPD8 MK2", "jobs": {"n36": {"job": {"scene": {"_0": 1}}},
//                                                              "c70": {}}}
// An entry with a job makes the part perform it; an entry without one ("job" absent or null) makes the
// part do nothing; a part without an entry keeps its default role.
//
// Plain values; loading and saving use the settings store on the main thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controllers/controller_profile.h"
#include "platform/core/json_fwd.h"
#include "platform/core/uuid.h"

namespace tessaron {

class Defaults;

struct PadSet {
    // One entry of a set's jobs: a job, or none for a part told to do nothing. JSON: {"job": …} or {}.
    struct Chosen {
        std::optional<ControllerJob> job;

        // {"job": …} when there is a job, else {}.
        Json toJSON() const;
        // An object whose "job" is absent or null (none) or reads as a job; none for anything else.
        static std::optional<Chosen> fromJSON(const Json& value);
        friend bool operator==(const Chosen&, const Chosen&) = default;
    };
    // A set that may have failed to read (below).
    struct Readable;

    Uuid id;                          // never changes
    std::string name;                 // unique per model, compared without regard to case
    std::string model;                // the profile's model ("Tessaron" for the own controller)
    ControllerProfile::PadJobs jobs;  // by pad-set key ("n36", "c70"); none: the part does nothing

    // {"id", "name", "model", "jobs"}, the id in upper case, every entry as Chosen writes it.
    Json toJSON() const;
    // Needs "name" and "model" as text. "id" absent or null gives a new random id, other text that is no
    // UUID fails the set; "jobs" absent or null gives none, a value that is not an object fails the set.
    // Entries are read one by one: one that is not an object or whose job does not read is dropped (the
    // part keeps its default role). Unknown members are ignored. Never throws. Any thread.
    static std::optional<PadSet> fromJSON(const Json& value);
    friend bool operator==(const PadSet&, const PadSet&) = default;
};

// A set that may have failed to read: `value` is empty after a failure.
struct PadSet::Readable {
    std::optional<PadSet> value;
    static Readable fromJSON(const Json& json) { return {PadSet::fromJSON(json)}; }
};

// Reads a JSON list of sets element by element, skipping those that do not read; anything that is not a
// list gives none. Any thread.
std::vector<PadSet> readPadSetList(const Json& data);

// The older store of jobs per model, read only to move it into the first pad-set book.
struct ControllerJobStore {
    using Chosen = PadSet::Chosen;
    // Model → (pad-set key → job or none), read all or nothing: missing, or any model, entry or job that
    // does not read, gives an empty table. Main thread.
    static std::map<std::string, ControllerProfile::PadJobs> load(const Defaults& defaults);
};

struct PadSetBook {
    std::vector<PadSet> sets;            // every set of every model, in book order
    std::map<std::string, Uuid> chosen;  // model → id of its chosen set

    // The stored book. With a stored list: its readable sets, and the chosen entries whose text is a UUID
    // naming a set of that model (none at all when any stored value is not text); nothing is written,
    // and a list read only in part is copied to the Unreadable folder first. Without one (the first
    // start): one "My pad set" per model of the older store that has entries, chosen for that model (in
    // the models' order), then saved, also when empty, so that the older store is read only once.
    // Main thread.
    static PadSetBook load(Defaults& defaults);
    // Writes the list (compact JSON) and the chosen ids as upper-case text. A list that cannot be encoded
    // writes nothing at all and gives false; so does a store that refuses either value (a list past the
    // key's cap keeps what was stored before, and the store says so) or cannot write it. Main thread.
    bool save(Defaults& defaults) const;
    // Whether the store takes the list: its compact text within the key's cap. Any thread.
    bool fits() const;

    friend bool operator==(const PadSetBook&, const PadSetBook&) = default;
};

// The notice on a controller's screen after a step to another pad set.
struct PadSetShown {
    std::string name;  // the set now chosen, "Default" for the default pad set
    int index = 0;     // its place in the model's cycle, 0 being the default
    int count = 0;     // places in the cycle: the model's sets and the default
    double at = 0;     // when it was made, seconds since the reference date
    friend bool operator==(const PadSetShown&, const PadSetShown&) = default;
};

// Texts of pad-set names and computer keys, by Unicode code points (never cutting one). Any thread.
// The name of a new set when nothing else names it.
inline constexpr const char* kFirstPadSetName = "My pad set";

namespace padtext {
// Lower case by the root locale's rules ("É" → "é").
std::string lowered(std::string_view text);
// Without white space and line breaks at either end.
std::string trimmed(std::string_view text);
// The first `count` code points (all of them when there are fewer).
std::string prefix(std::string_view text, std::size_t count);
// A set's name without its trailing number, the base a name made unique counts on from: without the last
// word and the space before it when that word is a whole number ("Set 2" → "Set"); else, and for a name
// that is only a number ("7"), the name.
std::string numberedBase(std::string_view name);
// `base` followed by a space and `number`, the base cut so that the whole keeps to `length` code points.
std::string numbered(std::string_view base, int number, std::size_t length);
// How many code points the text holds.
std::size_t length(std::string_view text);
}  // namespace padtext

}  // namespace tessaron
