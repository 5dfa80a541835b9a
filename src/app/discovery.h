// Discover: the features of recent versions that the user has not met yet, each an item of the built-in
// release notes with a known place in the window (a settings pane or the side panel), and the note on
// show at a place. Counting starts once, at the first launch that has Discover (a fresh install at its
// own version, so it shows nothing); a feature stays unseen across launches until its note is closed,
// it is used in place, or the user marks everything seen. No UI; main thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_ports.h"
#include "app/observable.h"
#include "app/settings_sections.h"
#include "platform/core/main_queue.h"
#include "platform/core/uuid.h"

namespace tessaron {

class AppModel;
class Defaults;

// The values of Discover and its rules that need no instance.
struct Discover {
    // Which live sample the list and the note draw for a feature.
    enum class Preview { objects, groupEffects };

    // Where a place is: a settings pane, or (no section) the side panel.
    struct Spot {
        std::optional<SettingsSection> settings;

        static Spot panel() { return {}; }
        static Spot in(SettingsSection section) { return {section}; }
        bool isPanel() const { return !settings; }
        friend bool operator==(const Spot&, const Spot&) = default;
    };

    struct Place {
        std::string anchor;  // the name of the view the note opens under
        Spot spot;
        std::string label;  // the place's name for the user
        std::optional<Preview> preview;
        std::optional<std::string> more;  // a further line about the feature
        std::optional<std::string> hint;  // shown at the place itself; only these are reached in place
    };

    // One unseen feature. Its identity is version "/" title ("1.5/Hold to group").
    struct Entry {
        std::string version;
        WhatsNew::Item item;
        Place place;

        std::string id() const { return version + "/" + item.title; }
        friend bool operator==(const Entry& a, const Entry& b) { return a.id() == b.id(); }
    };

    // The places of features, keyed by entry id. A release-notes item without a row never counts.
    static const std::map<std::string, Place>& places();

    // Whether version `a` is later than `b`: dot-separated decimal numbers compared in turn (empty parts
    // dropped, a part that is not a number counts 0, a missing part 0). 1.10 > 1.9, 1.5 = 1.5.0.
    static bool versionIsNewer(std::string_view a, std::string_view b);
};

class Discovery {
public:
    static constexpr double kNoteDelay = 0.35;  // seconds from reaching a place or opening the settings

    // Over `defaults` for the running `version`; `unseen` is worked out once here and only shrinks.
    Discovery(Defaults& defaults, std::string version);
    ~Discovery();
    Discovery(const Discovery&) = delete;
    Discovery& operator=(const Discovery&) = delete;

    // The application's one instance, over the standard store and the running version, made on first
    // use (after start-up has started the count).
    static Discovery& shared();

    // Sets the version features count from, once: the running version on a first run, else the version
    // whose release notes were last seen (read before What's New replaces it), else the running version.
    static void startCounting(bool firstRun, Defaults& defaults, std::string_view version);

    // The unseen features from the built-in notes and the stored start and seen ids: the versions after
    // the start up to the running one, newest first, items in the notes' order.
    std::vector<Discover::Entry> refresh() const;

    Observable<std::vector<Discover::Entry>> unseen;
    Observable<std::optional<Discover::Entry>> note;  // the entry whose note is on show (equal by id)
    Observable<std::optional<Uuid>> noteCard;         // the card it points at; none when raised from the list

    // Stores the ids as seen (sorted, without repeats) and takes their entries out of `unseen`.
    void markSeen(const std::vector<std::string>& ids);
    void markAllSeen();
    // The hint of the first unseen entry at `anchor` that has one.
    std::optional<std::string> hint(std::string_view anchor) const;
    // The user is at `anchor` after moving `card`: with `done` (the feature was used) its first hinted
    // entry is marked seen; otherwise its note opens on the card kNoteDelay later, if none shows then.
    // Nothing while a note shows.
    void reached(const Uuid& card, bool done, const std::string& anchor);
    // Takes the user to the entry's place and shows its note there: the panel shows it at once (showing
    // the panel when hidden), a settings pane kNoteDelay after the settings open.
    void show(const Discover::Entry& entry, AppModel& model);
    // Closes the note on show and marks its entry seen.
    void dismissNote();
    // The first unseen entry other than the one on show.
    std::optional<Discover::Entry> next() const;

private:
    void later(std::function<void()> task);

    Defaults& m_defaults;
    std::string m_version;
    std::vector<MainQueue::Token> m_waiting;  // delayed steps, cancelled when this goes
};

}  // namespace tessaron
