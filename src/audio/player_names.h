// The one table of the MPRIS players on the session bus: it ties each player's bus name, unique name,
// Identity, desktop entry and process id to the sound server's application name of the stream that
// carries its sound, so that a followed track, the applications heard and MusicApp name the same
// player the same way. NowPlayingPlayers keeps it up to date; the listening manager tells it what the
// sound server hears. Every member is safe to call from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/music_app.h"

namespace tessaron {

struct PlayerName {
    std::string busName;       // well-known name, "org.mpris.MediaPlayer2.mpv"
    std::string uniqueName;    // its owner, ":1.42"
    std::string identity;      // MPRIS Identity, "mpv"; empty until read
    std::string desktopEntry;  // MPRIS DesktopEntry ("mpv" for mpv.desktop); may be empty
    std::uint32_t pid = 0;     // process of the bus connection; 0 when unknown
    std::string soundName;     // the sound server's application.name for this player; empty until heard
    bool playing = false;      // its PlaybackStatus is "Playing"

    // "Spotify" for Spotify's bus name; else the Identity; else the bus name's last part.
    std::string displayName() const;
};

class PlayerNames {
public:
    static constexpr const char* busPrefix = "org.mpris.MediaPlayer2.";
    static constexpr const char* spotifyBusName = "org.mpris.MediaPlayer2.spotify";

    // The process-wide table.
    static PlayerNames& shared();

    // Changes made by whoever follows the bus.
    void playerAppeared(const std::string& busName, const std::string& uniqueName);
    void playerVanished(const std::string& busName);
    void setDetails(const std::string& busName, const std::string& identity, const std::string& desktopEntry,
                    std::uint32_t pid);
    void setPlaying(const std::string& busName, bool playing);
    // The player whose track was announced last (it stands for MusicApp::music when not Spotify).
    void noteAnnounced(const std::string& busName);
    // Forgets every player (tests).
    void clear();

    // Every player, in the order they appeared.
    std::vector<PlayerName> players() const;
    std::optional<PlayerName> byBusName(std::string_view busName) const;
    std::optional<PlayerName> byUniqueName(std::string_view uniqueName) const;
    // The player shown under `displayName`, exactly.
    std::optional<PlayerName> byDisplayName(std::string_view displayName) const;

    // The player that stands for `app` now: Spotify's bus name; for music, the other player whose
    // track was announced last, else the first other player that is playing. Absent when none runs.
    std::optional<PlayerName> playerFor(MusicApp app) const;
    // "Spotify"; for music the display name of playerFor(music), "Music" while there is none.
    std::string displayName(MusicApp app) const;
    // spotify for "Spotify"; music when `name` is exactly the display name of playerFor(music).
    std::optional<MusicApp> appNamed(std::string_view name) const;
    // spotify for Spotify's bus name, music when the player stands for music now, else absent.
    std::optional<MusicApp> appFor(std::string_view busName) const;

    // The player behind one of the sound server's playback streams (application.name and
    // application.process.id): the player whose process is the stream's process or one of its
    // parents, else the one whose Identity or desktop entry equals the application name in any case.
    // Remembers the application name on that player (soundName). Absent when no player matches.
    std::optional<PlayerName> noteSound(const std::string& appName, std::optional<std::int64_t> pid);
    // The name to show for a stream the sound server plays: the matching player's display name, else
    // the stream's own application name. Does not remember anything.
    std::string displayNameForSound(const std::string& appName, std::optional<std::int64_t> pid) const;

    // True when `pid` is `ancestor` or descends from it (read from /proc).
    static bool descendsFrom(std::int64_t pid, std::uint32_t ancestor);

private:
    const PlayerName* find(std::string_view busName) const;
    const PlayerName* matchSound(const std::string& appName, std::optional<std::int64_t> pid) const;
    const PlayerName* musicPlayer() const;

    mutable std::mutex m_lock;  // guards everything below; held only to read or change the table
    std::vector<PlayerName> m_players;
    std::string m_announced;  // bus name of the player announced last
};

}  // namespace tessaron
