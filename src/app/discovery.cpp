/*
 * Works out which release notes the user has still to meet and carries the note for one of them
 * from being raised to being dismissed. The constructor fills unseen once from the stored start
 * version, the stored seen ids and the table of places, so startCounting has to run before
 * shared() is first called. reached and show raise a note, at once or by way of later, which
 * delays a step on the main queue. A feature used in place and a dismissed note both end in
 * markSeen, which updates the store and unseen together.
 */
#include "app/discovery.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <set>

#include "app/app_model.h"
#include "app/version.h"
#include "platform/store/defaults.h"
#include "platform/store/settings_keys.h"

namespace tessaron {

namespace {

// A version's parts as numbers: empty parts dropped, anything but an optional sign and digits (or out
// of the 64-bit range) 0.
std::vector<std::int64_t> versionParts(std::string_view version) {
    std::vector<std::int64_t> parts;
    std::size_t start = 0;
    while (start <= version.size()) {
        std::size_t dot = version.find('.', start);
        if (dot == std::string_view::npos) dot = version.size();
        std::string_view part = version.substr(start, dot - start);
        // With no further dot this puts start one past the size, which ends the loop: for "1.10"
        // start goes 0, 2, 5.
        start = dot + 1;
        if (part.empty()) continue;
        std::string_view digits = part;
        if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
        std::int64_t value = 0;
        if (!digits.empty() &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            // from_chars takes a minus sign but not a plus.
            const std::string_view text = part.front() == '-' ? part : digits;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (error != std::errc() || end != text.data() + text.size()) value = 0;
        }
        parts.push_back(value);
    }
    return parts;
}

}  // namespace

const std::map<std::string, Discover::Place>& Discover::places() {
    // ⌥-drag is Alt-drag here (or Ctrl+Shift-drag).
    static const std::map<std::string, Place> table{
        {"1.5/Hold to group", Place{"effects", Spot::panel(), "Effects", Preview::groupEffects,
                                    "Alt-drag makes a copy.", "Hold still over a card to group"}},
    };
    return table;
}

bool Discover::versionIsNewer(std::string_view a, std::string_view b) {
    const std::vector<std::int64_t> left = versionParts(a);
    const std::vector<std::int64_t> right = versionParts(b);
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const std::int64_t x = i < left.size() ? left[i] : 0;
        const std::int64_t y = i < right.size() ? right[i] : 0;
        // The first differing part decides: 1.10 against 1.9 is settled by 10 and 9. Equal
        // versions fall through to false, which refresh relies on at both ends of its range.
        if (x != y) return x > y;
    }
    return false;
}

Discovery::Discovery(Defaults& defaults, std::string version)
    : m_defaults(defaults), m_version(std::move(version)) {
    // Set in the body because refresh reads m_defaults and m_version, which are declared after
    // unseen and so are initialised later.
    unseen.set(refresh());
}

// Pending steps capture this, so none may run once the object has gone.
Discovery::~Discovery() {
    for (MainQueue::Token token : m_waiting) MainQueue::shared().cancel(token);
}

Discovery& Discovery::shared() {
    static Discovery discovery(Defaults::standard(), kTessaronVersion);
    return discovery;
}

void Discovery::startCounting(bool firstRun, Defaults& defaults, std::string_view version) {
    if (defaults.find(settings::discoverSince)) return;
    std::string since(version);
    // An update from 1.4 to 1.5 with 1.4 as the notes last seen stores 1.4, so the 1.5 features
    // count; a first run of 1.5 stores 1.5 and none do.
    if (!firstRun)
        if (std::optional<std::string> seen = defaults.find(settings::whatsNewSeen)) since = *seen;
    defaults.set(settings::discoverSince, since);
}

std::vector<Discover::Entry> Discovery::refresh() const {
    const std::string since = m_defaults.find(settings::discoverSince).value_or(m_version);
    const std::vector<std::string> stored = m_defaults.get(settings::discoverSeen);
    const std::set<std::string> seen(stored.begin(), stored.end());
    std::vector<Discover::Entry> out;
    for (const WhatsNew& notes : WhatsNew::builtIn()) {
        // Keeps versions after since, up to and including the running one: with 1.4 and 1.5, notes
        // for 1.5 pass and those for 1.4 or 1.6 do not. With no start stored, since is the running
        // version and nothing passes.
        if (!Discover::versionIsNewer(notes.version, since) ||
            Discover::versionIsNewer(notes.version, m_version))
            continue;
        for (const WhatsNew::Group& group : notes.groups)
            for (const WhatsNew::Item& item : group.items) {
                // Has to be built the same way as Entry::id(), whose ids markSeen stores.
                const std::string id = notes.version + "/" + item.title;
                const auto place = Discover::places().find(id);
                if (place == Discover::places().end() || seen.contains(id)) continue;
                out.push_back(Discover::Entry{notes.version, item, place->second});
            }
    }
    return out;
}

void Discovery::markSeen(const std::vector<std::string>& ids) {
    TESSARON_ASSERT_MAIN();
    std::vector<std::string> stored = m_defaults.get(settings::discoverSeen);
    stored.insert(stored.end(), ids.begin(), ids.end());
    // unique drops only neighbouring repeats, hence the sort first.
    std::sort(stored.begin(), stored.end());
    stored.erase(std::unique(stored.begin(), stored.end()), stored.end());
    m_defaults.set(settings::discoverSeen, stored);
    const auto given = [&](const Discover::Entry& entry) {
        return std::find(ids.begin(), ids.end(), entry.id()) != ids.end();
    };
    if (std::any_of(unseen().begin(), unseen().end(), given))
        unseen.modify([&](std::vector<Discover::Entry>& list) { std::erase_if(list, given); });
}

void Discovery::markAllSeen() {
    std::vector<std::string> ids;
    for (const Discover::Entry& entry : unseen()) ids.push_back(entry.id());
    markSeen(ids);
}

std::optional<std::string> Discovery::hint(std::string_view anchor) const {
    for (const Discover::Entry& entry : unseen())
        if (entry.place.anchor == anchor && entry.place.hint) return entry.place.hint;
    return std::nullopt;
}

void Discovery::reached(const Uuid& card, bool done, const std::string& anchor) {
    TESSARON_ASSERT_MAIN();
    if (note()) return;
    const auto found = std::find_if(unseen().begin(), unseen().end(), [&](const Discover::Entry& entry) {
        return entry.place.anchor == anchor && entry.place.hint;
    });
    if (found == unseen().end()) return;
    // A copy, because markSeen erases the found entry from the list and the delayed step outlives
    // the iterator.
    const Discover::Entry entry = *found;
    if (done) {
        markSeen({entry.id()});
        return;
    }
    later([this, card, entry] {
        // Another note may have opened during the delay, for instance when two cards reach places
        // in quick succession; the one already showing stays.
        if (note()) return;
        noteCard.set(card);
        note.set(entry);
    });
}

void Discovery::show(const Discover::Entry& entry, AppModel& model) {
    TESSARON_ASSERT_MAIN();
    note.set(std::nullopt);
    noteCard.set(std::nullopt);
    if (const std::optional<SettingsSection> section = entry.place.spot.settings) {
        model.openSettings(*section);
        later([this, entry] { note.set(entry); });
        return;
    }
    // A note at a hidden panel would be drawn nowhere and keep every place from opening its own.
    model.setPanelHidden(false);
    note.set(entry);
}

void Discovery::dismissNote() {
    TESSARON_ASSERT_MAIN();
    const std::optional<Discover::Entry> shown = note();
    if (!shown) return;
    note.set(std::nullopt);
    noteCard.set(std::nullopt);
    markSeen({shown->id()});
}

std::optional<Discover::Entry> Discovery::next() const {
    for (const Discover::Entry& entry : unseen())
        if (!note() || !(entry == *note())) return entry;
    return std::nullopt;
}

void Discovery::later(std::function<void()> task) {
    // postAfter returns the token only after the step has been handed over, so the step shares a
    // slot that is filled in afterwards. Both belong to the main thread, so the step cannot run
    // before that.
    const auto token = std::make_shared<MainQueue::Token>(0);
    *token = MainQueue::shared().postAfter(kNoteDelay, [this, token, task = std::move(task)] {
        // Removed before the task runs, so m_waiting holds only steps still to come.
        std::erase(m_waiting, *token);
        task();
    });
    m_waiting.push_back(*token);
}

}  // namespace tessaron
