// AppModel's operations on pad sets: listing and choosing a model's sets, making, copying, renaming and
// removing them, naming them uniquely per model, stepping through them from a controller, and changing
// what one part does. Each change of the book is one whole new value of `padBook`, saved at once.
// Choosing changes how parts are lit, so the lights are made to be sent again.
#include <algorithm>
#include <cctype>
#include <set>

#include "app/app_model.h"
#include "platform/core/clock.h"
#include "platform/core/haptics.h"
#include "platform/core/json.h"
#include "platform/store/defaults.h"

namespace tessaron {

namespace {

constexpr std::size_t kNameLength = 40;  // characters
constexpr double kShownSeconds = 1.6;    // how long a step's notice stays

}  // namespace

// Sets come out in book order, which is also the order nextPadSet steps through.
std::vector<PadSet> AppModel::padSets(const std::string& model) const {
    std::vector<PadSet> sets;
    for (const PadSet& set : padBook.get().sets)
        if (set.model == model) sets.push_back(set);
    return sets;
}

// None stands for the default set: the model has no entry in `chosen`, or its entry names a set
// the book does not hold.
std::optional<PadSet> AppModel::chosenPadSet(const std::string& model) const {
    const PadSetBook& pads = padBook.get();
    const auto chosen = pads.chosen.find(model);
    if (chosen == pads.chosen.end()) return std::nullopt;
    for (const PadSet& set : pads.sets)
        if (set.id == chosen->second) return set;
    return std::nullopt;
}

// Makes a set, or with none the default, the model's choice. The set must already be in `padBook`
// under this model; another id is ignored. Choosing what is chosen already returns before anything
// is saved or the lights are forgotten.
void AppModel::choosePadSet(const std::optional<Uuid>& id, const std::string& model) {
    TESSARON_ASSERT_MAIN();
    PadSetBook pads = padBook.get();
    const auto chosen = pads.chosen.find(model);
    const std::optional<Uuid> now =
        chosen == pads.chosen.end() ? std::nullopt : std::optional(chosen->second);
    if (now == id) return;
    if (id && std::none_of(pads.sets.begin(), pads.sets.end(),
                           [&](const PadSet& set) { return set.id == *id && set.model == model; }))
        return;
    if (id) {
        pads.chosen[model] = *id;
    } else {
        pads.chosen.erase(model);
    }
    padBook.set(pads);
    pads.save(m_defaults);
    forgetLights();
}

PadSet AppModel::newPadSet(const std::string& model) {
    TESSARON_ASSERT_MAIN();
    PadSet set{Uuid::random(), uniquePadSetName(kFirstPadSetName, model), model, {}};
    PadSetBook pads = padBook.get();
    pads.sets.push_back(set);
    padBook.set(pads);
    pads.save(m_defaults);
    // choosePadSet looks the id up in `padBook`, so the new set has to be stored there first;
    // called earlier, it would ignore the id.
    choosePadSet(set.id, model);
    return set;
}

// With no source, or one the book does not hold, the result is an empty set at the end of the
// book. Otherwise the copy goes directly behind its source: A, B becomes A, copy, B.
PadSet AppModel::duplicatePadSet(const std::optional<Uuid>& source, const std::string& model) {
    TESSARON_ASSERT_MAIN();
    PadSetBook pads = padBook.get();
    auto from = pads.sets.end();
    if (source) {
        from = std::find_if(pads.sets.begin(), pads.sets.end(),
                            [&](const PadSet& s) { return s.id == *source; });
    }
    const bool found = from != pads.sets.end();
    // Built before the insert, because `from` may no longer be valid after it.
    PadSet copy{Uuid::random(), uniquePadSetName(found ? from->name : kFirstPadSetName, model), model,
                found ? from->jobs : ControllerProfile::PadJobs{}};
    if (found) {
        pads.sets.insert(from + 1, copy);
    } else {
        pads.sets.push_back(copy);
    }
    padBook.set(pads);
    pads.save(m_defaults);
    choosePadSet(copy.id, model);
    return copy;
}

// Removing the chosen set also drops the model's entry in `chosen`, which puts the model back on
// the default. The lights are forgotten only then, since removing another set changes no part in
// use.
void AppModel::removePadSet(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    PadSetBook pads = padBook.get();
    const auto set =
        std::find_if(pads.sets.begin(), pads.sets.end(), [&](const PadSet& s) { return s.id == id; });
    if (set == pads.sets.end()) return;
    const std::string model = set->model;
    pads.sets.erase(set);
    const auto chosen = pads.chosen.find(model);
    const bool wasChosen = chosen != pads.chosen.end() && chosen->second == id;
    if (wasChosen) pads.chosen.erase(chosen);
    padBook.set(pads);
    if (wasChosen) forgetLights();
    pads.save(m_defaults);
}

void AppModel::renamePadSet(const Uuid& id, const std::string& name) {
    TESSARON_ASSERT_MAIN();
    PadSetBook pads = padBook.get();
    const auto set =
        std::find_if(pads.sets.begin(), pads.sets.end(), [&](const PadSet& s) { return s.id == id; });
    if (set == pads.sets.end()) return;
    const std::string wanted = padtext::prefix(padtext::trimmed(name), kNameLength);
    if (wanted.empty() || wanted == set->name) return;
    // The set's own id is left out, so that changing "drums" to "Drums" does not clash with itself
    // and gain a number.
    set->name = uniquePadSetName(wanted, set->model, id);
    padBook.set(pads);
    pads.save(m_defaults);
}

// Names clash regardless of case, and "default" counts as taken because nextPadSet shows the
// default set under that name. A free name comes back as it is; otherwise the lowest free number
// from 2 is added. With "Set" and "Set 2" taken, "Set" gives "Set 3".
std::string AppModel::uniquePadSetName(const std::string& name, const std::string& model,
                                       const std::optional<Uuid>& leaveOut) const {
    std::set<std::string> taken{"default"};
    for (const PadSet& set : padSets(model))
        if (set.id != leaveOut) taken.insert(padtext::lowered(set.name));
    if (!taken.count(padtext::lowered(name))) return name;

    // The base drops a trailing number, so that a copy of "Set 2" becomes "Set 3" rather than "Set 2 2".
    const std::string base = padtext::numberedBase(name);
    for (int n = 2;; ++n) {
        // The base gives way to the number so that the name keeps to its length.
        std::string candidate = padtext::numbered(base, n, kNameLength);
        if (!taken.count(padtext::lowered(candidate))) return candidate;
    }
}

// The default has place 0 and the model's sets follow. With sets A and B the cycle has three
// places: from B, `i` is 2 and `next` is (2 + 1) % 3 = 0, the default again.
void AppModel::nextPadSet(const std::string& model) {
    TESSARON_ASSERT_MAIN();
    std::vector<std::optional<Uuid>> cycle{std::nullopt};
    for (const PadSet& set : padSets(model)) cycle.emplace_back(set.id);
    if (cycle.size() < 2) {
        showMessage("This controller has only the default pad set");
        return;
    }
    const auto chosen = padBook.get().chosen.find(model);
    const std::optional<Uuid> now =
        chosen == padBook.get().chosen.end() ? std::nullopt : std::optional(chosen->second);
    const auto place = std::find(cycle.begin(), cycle.end(), now);
    const std::size_t i = place == cycle.end() ? 0 : static_cast<std::size_t>(place - cycle.begin());
    const std::size_t next = (i + 1) % cycle.size();
    choosePadSet(cycle[next], model);
    m_services.haptics->perform(Haptics::Pattern::alignment);

    const std::optional<PadSet> set = chosenPadSet(model);
    const PadSetShown shown{set ? set->name : "Default", static_cast<int>(next),
                            static_cast<int>(cycle.size()), referenceSeconds()};
    padSetShown.set(shown);
    // The notice goes only if it is still the one this step put up. After steps at 0 s and 1 s,
    // the first timer finds another value at 1.6 s and leaves it; the second clears it at about
    // 2.6 s.
    MainQueue::shared().postAfter(kShownSeconds, [model = weak(), shown] {
        AppModel* m = model.lock();
        if (m && m->padSetShown.get() == shown) m->padSetShown.set(std::nullopt);
    });
}

// A job of none means the part does nothing. The set keeps differences from the default role: the
// role itself is stored as no entry, a silenced role as an entry without a job, another job as an
// entry with it. For a part without a role, none also means no entry.
void AppModel::setJob(const std::optional<ControllerJob>& job, MIDIControlKey part, const std::string& model,
                      const std::optional<ControllerJob>& defaultRole) {
    TESSARON_ASSERT_MAIN();
    const std::string key = part.padSetKey();
    std::optional<ControllerJob> inEffect = defaultRole;
    if (const std::optional<PadSet> set = chosenPadSet(model)) {
        if (const auto entry = set->jobs.find(key); entry != set->jobs.end()) inEffect = entry->second;
    }
    // Returning here also keeps a choice that changes nothing from making a new set in
    // putPadSetJob.
    if (job == inEffect) return;

    std::optional<PadSet::Chosen> entry;  // none: no entry, the part plays its default role
    if (job) {
        if (job != defaultRole) entry = PadSet::Chosen{job};
    } else if (defaultRole) {
        entry = PadSet::Chosen{};
    }
    putPadSetJob(entry, part, model);
    forgetLight(part);
}

// The default set holds no jobs, so a change made while it is in use creates and chooses a new set
// to take it.
void AppModel::putPadSetJob(const std::optional<PadSet::Chosen>& entry, MIDIControlKey part,
                            const std::string& model) {
    TESSARON_ASSERT_MAIN();
    std::optional<PadSet> target = chosenPadSet(model);
    if (!target) target = newPadSet(model);
    // Read after newPadSet, which replaces `padBook`: an earlier copy would lack the new set, and
    // the job would not be stored.
    PadSetBook pads = padBook.get();
    const auto set =
        std::find_if(pads.sets.begin(), pads.sets.end(), [&](const PadSet& s) { return s.id == target->id; });
    if (set == pads.sets.end()) return;
    if (entry) {
        set->jobs[part.padSetKey()] = entry->job;
    } else {
        set->jobs.erase(part.padSetKey());
    }
    padBook.set(pads);
    pads.save(m_defaults);
}

// The set keeps its name and stays chosen. The lights are left to the caller.
void AppModel::emptyChosenPadSet(const std::string& model) {
    TESSARON_ASSERT_MAIN();
    const std::optional<PadSet> chosen = chosenPadSet(model);
    if (!chosen) return;
    PadSetBook pads = padBook.get();
    for (PadSet& set : pads.sets)
        if (set.id == chosen->id) set.jobs.clear();
    padBook.set(pads);
    pads.save(m_defaults);
}

// Other sets of the model keep their jobs. Dropping the model's key changes makes padKeys return
// its default keys again.
void AppModel::resetController(const std::string& model) {
    TESSARON_ASSERT_MAIN();
    emptyChosenPadSet(model);
    forgetLights();
    auto keyboard = controllerKeyboard.get();
    keyboard.erase(model);
    controllerKeyboard.set(keyboard);
    m_defaults.set(settings::controllerKeyboard, nlohmann::json(keyboard));
}

// Empties the record of each controller, whatever its model, but keeps the controllers' entries.
void AppModel::forgetLights() {
    for (auto& [controller, lit] : liveLit) lit.clear();
}

void AppModel::forgetLight(MIDIControlKey part) {
    for (auto& [controller, lit] : liveLit) lit.erase(part);
}

}  // namespace tessaron
