/*
 * Merges bus signals and one read of each new player's properties into a state per player, and
 * announces it to the listeners. A name that gains an owner gets an entry and a queued
 * readDetails(); signals that come before that read ends are merged and held, then go out as one
 * announcement. m_players and the matching PlayerNames entries change together under m_lock, so
 * the lock order is m_lock first, then the lock inside PlayerNames. An announcement is copied
 * under m_lock and delivered by announce() after its release.
 */
#include "audio/now_playing_players.h"

#include <vector>

#include "audio/music_remote.h"
#include "platform/core/serial_queue.h"

namespace tessaron {

namespace {

// The prefix ends in a dot, so the bare "org.mpris.MediaPlayer2" is not a player.
bool isPlayerName(const std::string& name) { return name.rfind(PlayerNames::busPrefix, 0) == 0; }

std::string textOf(const DbusValue::Dict& dict, std::string_view key) {
    const DbusValue* v = findIn(dict, key);
    return v && v->text() ? *v->text() : std::string();
}

}  // namespace

NowPlayingPlayers& NowPlayingPlayers::shared() {
    // Never destroyed: the bus thread and the remote queue may still call into it while the process
    // exits.
    static NowPlayingPlayers* players = new NowPlayingPlayers();
    return *players;
}

NowPlayingPlayers::NowPlayingPlayers() : m_bus(SessionBus::shared()) {
    if (!m_bus) return;
    MusicRemote::queue();  // made before any read is queued
    // Both watches are set before the names are listed, so a player that starts in between is not
    // missed.
    m_nameWatch = m_bus->watchNameOwners(
        "org.mpris.MediaPlayer2",
        [this](const std::string& name, const std::string&, const std::string& newOwner) {
            if (!isPlayerName(name)) return;
            // An empty new owner means that the name was given up. A change straight from one
            // owner to another comes through appeared() and replaces the entry.
            if (newOwner.empty())
                vanished(name);
            else
                appeared(name, newOwner);
        });
    m_propertiesWatch = m_bus->watchProperties(
        objectPath, [this](const std::string& sender, const std::string& interface,
                           const DbusValue::Dict& changed, const std::vector<std::string>&) {
            if (interface == playerInterface) propertiesChanged(sender, changed);
        });
    // Players already on the bus; one that appears meanwhile is seen twice, which changes nothing.
    auto names = m_bus->listNames();
    if (!names.ok()) return;
    for (const auto& name : *names.value) {
        if (!isPlayerName(name)) continue;
        // The name may have lost its owner since the listing; then it is skipped.
        auto owner = m_bus->nameOwner(name);
        if (owner.ok()) appeared(name, *owner.value);
    }
}

void NowPlayingPlayers::appeared(const std::string& busName, const std::string& uniqueName) {
    {
        std::lock_guard guard(m_lock);
        auto it = m_players.find(busName);
        // The same owner seen again keeps its entry, so its details are not read twice. A
        // different owner gets a fresh entry, without the state and flags of the one before.
        if (it != m_players.end() && it->second.uniqueName == uniqueName) return;
        Player fresh;
        fresh.uniqueName = uniqueName;
        m_players[busName] = std::move(fresh);
        PlayerNames::shared().playerAppeared(busName, uniqueName);
    }
    MusicRemote::queue().async([this, busName, uniqueName] { readDetails(busName, uniqueName); });
}

void NowPlayingPlayers::vanished(const std::string& busName) {
    std::optional<Announcement> last;
    {
        std::lock_guard guard(m_lock);
        auto it = m_players.find(busName);
        if (it == m_players.end()) return;
        // Before its details are read a player has announced nothing, so it also leaves without an
        // announcement.
        if (it->second.ready) {
            // The name is copied before playerVanished() removes it. By the time announce() runs
            // the table has dropped the player, so noteAnnounced() does not make it the music
            // player again.
            if (auto name = PlayerNames::shared().byBusName(busName))
                last = Announcement{*name, MprisState{{}, std::string("Stopped")}, {}};
        }
        m_players.erase(it);
        PlayerNames::shared().playerVanished(busName);
    }
    if (last) announce(*last);
}

void NowPlayingPlayers::readDetails(const std::string& busName, const std::string& uniqueName) {
    // Asked of the owner's unique name, so that a player that left and came back is not mixed up.
    auto root = m_bus->properties(uniqueName, objectPath, rootInterface);
    auto pid = m_bus->connectionPid(uniqueName);
    auto player = m_bus->properties(uniqueName, objectPath, playerInterface);
    // A failed read leaves the values empty and the player is still followed: later signals fill
    // in its state.
    DbusValue::Dict values = player.ok() ? *player.value : DbusValue::Dict{};
    if (!player.ok()) {  // some players refuse GetAll: ask for the two that matter
        for (const char* name : {"Metadata", "PlaybackStatus"}) {
            auto one = m_bus->property(uniqueName, objectPath, playerInterface, name);
            if (one.ok()) setIn(values, name, *one.value);
        }
    }

    std::optional<Announcement> held;
    {
        std::lock_guard guard(m_lock);
        auto it = m_players.find(busName);
        // The bus was asked without the lock, so the player may have left or changed owner
        // meanwhile; the old owner's answers are then dropped.
        if (it == m_players.end() || it->second.uniqueName != uniqueName) return;
        Player& p = it->second;
        const DbusValue::Dict none;
        const DbusValue::Dict& rootValues = root.ok() ? *root.value : none;
        PlayerNames::shared().setDetails(busName, textOf(rootValues, "Identity"),
                                         textOf(rootValues, "DesktopEntry"), pid.ok() ? *pid.value : 0);
        // A signal is taken as newer than the read. If "Paused" is signalled while the read brings
        // "Playing", sawStatus is set and "Paused" stays. Metadata and status are decided
        // separately, since a signal may carry just one of them.
        if (!p.sawMetadata) {
            if (auto* m = findIn(values, "Metadata"); m && m->dict()) p.state.metadata = *m->dict();
        }
        if (!p.sawStatus) {
            if (auto* s = findIn(values, "PlaybackStatus"); s && s->text())
                p.state.playbackStatus = *s->text();
        }
        // Set again here whichever source gave the status; an absent status compares unequal to
        // "Playing" and counts as not playing.
        PlayerNames::shared().setPlaying(busName, p.state.playbackStatus == "Playing");
        p.ready = true;
        // The read alone announces nothing: without a held signal the values only wait in the
        // state for state() or the next signal.
        if (p.pending) {
            p.pending = false;
            if (auto name = PlayerNames::shared().byBusName(busName))
                held = Announcement{*name, p.state, std::move(p.pendingChanged)};
            // A moved-from container has an unspecified content, and nothing was moved if the name
            // was not found; clearing covers both.
            p.pendingChanged.clear();
        }
    }
    if (held) announce(*held);
}

void NowPlayingPlayers::propertiesChanged(const std::string& sender, const DbusValue::Dict& changed) {
    const DbusValue* metadata = findIn(changed, "Metadata");
    const DbusValue* status = findIn(changed, "PlaybackStatus");
    const DbusValue* position = findIn(changed, "Position");
    if (!metadata && !status && !position) return;  // volume, rate, shuffle…: nothing to announce

    std::optional<Announcement> now;
    {
        std::lock_guard guard(m_lock);
        for (auto& [busName, p] : m_players) {
            // Signals carry the sender's unique name, while the map is keyed by well-known name,
            // hence the search.
            if (p.uniqueName != sender) continue;
            if (metadata && metadata->dict()) {
                // Metadata is replaced as a whole, so a key that the new track lacks does not
                // linger from the last one. A value of the wrong type leaves the old state.
                p.state.metadata = *metadata->dict();
                p.sawMetadata = true;
            }
            if (status && status->text()) {
                p.state.playbackStatus = *status->text();
                p.sawStatus = true;
                PlayerNames::shared().setPlaying(busName, *status->text() == "Playing");
            }
            if (!p.ready) {
                p.pending = true;
                // Several early signals merge key by key, the latest value winning: Metadata
                // followed by Position is held as one change with both.
                for (const auto& [k, v] : changed) setIn(p.pendingChanged, k, v);
            } else if (auto name = PlayerNames::shared().byBusName(busName)) {
                // Position is not kept in the state; listeners find it only in the changed values.
                now = Announcement{*name, p.state, changed};
            }
            break;
        }
    }
    if (now) announce(*now);
}

// Call without m_lock, which is taken here and is not recursive. The player is noted first, so
// that a listener asking PlayerNames for the music player already gets this one.
void NowPlayingPlayers::announce(const Announcement& a) {
    PlayerNames::shared().noteAnnounced(a.player.busName);
    std::vector<Listener> listeners;
    {
        std::lock_guard guard(m_lock);
        // The listeners are copied so that they run without the lock and may themselves add or
        // remove listeners. They are called in the order of their ids, which is the order they
        // were added.
        for (const auto& [id, l] : m_listeners) listeners.push_back(l);
    }
    for (const auto& l : listeners) l(a.player, a.state, a.changed);
}

NowPlayingPlayers::ListenerId NowPlayingPlayers::addListener(Listener listener) {
    std::lock_guard guard(m_lock);
    // Ids start at 1, which leaves 0 free to mean no listener.
    ListenerId id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void NowPlayingPlayers::removeListener(ListenerId id) {
    std::lock_guard guard(m_lock);
    m_listeners.erase(id);
}

// Returns a copy. A player whose details are not read yet gives a state that is empty or holds
// only what signals brought, not an absent one.
std::optional<MprisState> NowPlayingPlayers::state(const std::string& busName) const {
    std::lock_guard guard(m_lock);
    auto it = m_players.find(busName);
    if (it == m_players.end()) return std::nullopt;
    return it->second.state;
}

}  // namespace tessaron
