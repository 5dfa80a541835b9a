// The updater: tells whether a check for a newer Tessaron may start, checks on demand, and holds an
// update that is waiting, with its version text and the release notes its description carries. On
// Linux the update source is an update feed (XML) read over HTTPS from a configured address; with no
// address configured nothing can be checked (`canCheck` stays false). Nothing downloaded is ever run:
// a waiting update is only shown to the user, and its install action is the one the source gave (none
// for a feed).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/app_ports.h"
#include "app/observable.h"

namespace tessaron {

class Updater {
public:
    // One waiting update.
    struct Ready {
        std::string version;            // the update's display version text
        std::optional<WhatsNew> notes;  // the release notes in its description, when they decode
        std::function<void()> install;  // the source's immediate installation; may be empty
    };

    // A newer version that a feed announces: its display version and description (outside input,
    // already checked by the reader).
    struct FeedItem {
        std::string version;
        std::optional<std::string> description;
    };
    // Reads the feed at an address and answers the newest item newer than the running version, or none.
    // Runs off the main thread.
    using FeedReader = std::function<std::optional<FeedItem>(const std::string& address)>;

    // Starts the updater. With an empty `feedAddress`, or one that is not an https address, no check can
    // start. Main thread.
    explicit Updater(std::string feedAddress = {}, FeedReader reader = {});
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Whether a check for updates may start now: a feed is configured and no check is running.
    Observable<bool> canCheck{false};
    // The update waiting to be installed, or none. Every set tells the observers.
    AlwaysObservable<std::optional<Ready>> ready;

    // Starts a check now; nothing unless `canCheck`. The answer arrives on the main queue. Main thread.
    void checkForUpdates();
    // Automatic checks on or off (the application keeps the choice in its settings; with no feed they do
    // nothing).
    bool automaticallyChecks() const { return m_automatic; }
    void setAutomaticallyChecks(bool on) { m_automatic = on; }
    // Starts the automatic checks: one now and then one every kCheckInterval of the host clock, each
    // only while automatic checks are on. Once; later calls do nothing. Main thread.
    void startAutomaticChecks();
    static constexpr double kCheckInterval = 24 * 60 * 60;  // seconds

    // The source's notice of an update that will install on quit: derives the notes from the
    // description and sets `ready` on the main queue (a later notice replaces an earlier one). Answers
    // true: the application shows the waiting update itself. Any thread.
    bool willInstallOnQuit(const std::string& version, const std::optional<std::string>& description,
                           std::function<void()> install);

    // Runs the waiting update's install action at once; nothing when none waits or it has none. Main
    // thread.
    void installUpdate();

    // The release notes in an update's description (whats_new::fromUpdateNotes), pending; none when the
    // marker is missing, the text does not decode or it is over the notes' limits. Any thread.
    static std::optional<WhatsNew> notesFrom(const std::optional<std::string>& description);

private:
    void automaticTurn();

    std::string m_feed;  // an https address, or empty
    FeedReader m_reader;
    bool m_automatic = true;
    bool m_checking = false;
    bool m_started = false;
    std::uint64_t m_nextCheck = 0;  // the main queue's token of the next automatic check
    std::shared_ptr<int> m_life = std::make_shared<int>(0);  // expires with this object
};

}  // namespace tessaron
