// Follows the MPRIS players on the session bus for the whole run: it notices players appearing and
// leaving (NameOwnerChanged), reads each new player's Identity, desktop entry, process id, Metadata
// and PlaybackStatus once, and merges every PropertiesChanged into that player's last state, since a
// player signals only what changed. It keeps PlayerNames up to date and tells its listeners about
// each announcement with the merged state.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "audio/player_names.h"
#include "platform/dbus/dbus_value.h"
#include "platform/dbus/session_bus.h"

namespace tessaron {

// A player's last known Metadata and PlaybackStatus.
struct MprisState {
    DbusValue::Dict metadata;                   // empty when unknown
    std::optional<std::string> playbackStatus;  // "Playing", "Paused", "Stopped"; absent when unknown
};

class NowPlayingPlayers {
public:
    static constexpr const char* objectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char* rootInterface = "org.mpris.MediaPlayer2";
    static constexpr const char* playerInterface = "org.mpris.MediaPlayer2.Player";

    // The process-wide follower, started on first use (it lists the players already on the bus before
    // it returns; their details are read on the "tessaron.remote" queue). Any thread.
    static NowPlayingPlayers& shared();

    // False when there is no session bus: nothing is followed and no player runs.
    bool following() const { return m_bus != nullptr; }
    // The bus it follows; nullptr when none.
    const std::shared_ptr<SessionBus>& bus() const { return m_bus; }

    // Called for every announcement of a player whose details are known: a PropertiesChanged that
    // carries Metadata, PlaybackStatus or Position, and the player leaving the bus (then with the
    // state Stopped). Runs on the bus thread or on "tessaron.remote"; must not block.
    using Listener = std::function<void(const PlayerName& player, const MprisState& state,
                                        const DbusValue::Dict& changed)>;
    using ListenerId = std::uint64_t;
    ListenerId addListener(Listener listener);
    // After this returns no new call starts; one already running may still finish.
    void removeListener(ListenerId id);

    // The merged state of a player by its well-known bus name; absent when it is not on the bus.
    std::optional<MprisState> state(const std::string& busName) const;

private:
    NowPlayingPlayers();

    struct Player {
        std::string uniqueName;
        MprisState state;
        bool sawMetadata = false;  // a signal set it: the first read must not overwrite it
        bool sawStatus = false;
        bool ready = false;    // details read; announcements go out
        bool pending = false;  // a signal came before the details
        DbusValue::Dict pendingChanged;
    };
    struct Announcement {
        PlayerName player;
        MprisState state;
        DbusValue::Dict changed;
    };

    void appeared(const std::string& busName, const std::string& uniqueName);
    void vanished(const std::string& busName);
    void readDetails(const std::string& busName, const std::string& uniqueName);
    void propertiesChanged(const std::string& sender, const DbusValue::Dict& changed);
    void announce(const Announcement& a);

    std::shared_ptr<SessionBus> m_bus;
    mutable std::mutex m_lock;  // guards m_players and m_listeners; never held around a call or a listener
    std::map<std::string, Player> m_players;  // by well-known bus name
    std::map<ListenerId, Listener> m_listeners;
    ListenerId m_nextListener = 1;
    SessionBus::Watch m_nameWatch;
    SessionBus::Watch m_propertiesWatch;
};

}  // namespace tessaron
