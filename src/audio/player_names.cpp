/*
 * Keeps the list of players and finds the one meant by a bus name, a shown name, a MusicApp or a
 * sound stream. The private helpers find(), musicPlayer() and matchSound() need m_lock held and
 * return pointers into m_players that are good only while it stays held, so the public lookups
 * hand out copies. The lock is not recursive: a method holding it must use these helpers, not a
 * public method that locks. Which player stands for music is not stored but worked out at each
 * question from m_announced and the playing flags.
 */
#include "audio/player_names.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace tessaron {

namespace {

// The sizes are compared first so that std::equal cannot run past the end of b. The casts are
// needed because tolower is undefined for negative char values.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The parent of a process from /proc/<pid>/stat; 0 when unknown. The command name (field 2) may hold
// spaces and parentheses, so the fields after the last ')' are read.
std::int64_t parentOf(std::int64_t pid) {
    // A process that has ended has no such file; the 0 this gives ends the walks up the parents.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    // For "42 (a) b) S 7 ..." the rest is " S 7 ...", which reads as state S and parent 7.
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    std::int64_t parent = 0;
    rest >> state >> parent;
    return rest ? parent : 0;
}

}  // namespace

std::string PlayerName::displayName() const {
    // Fixed whatever the Identity says, so that it agrees with displayName(MusicApp) and
    // appNamed().
    if (busName == PlayerNames::spotifyBusName) return "Spotify";
    if (!identity.empty()) return identity;
    std::string tail = busName.rfind(PlayerNames::busPrefix, 0) == 0
                           ? busName.substr(std::char_traits<char>::length(PlayerNames::busPrefix))
                           : busName;
    return tail.substr(0, tail.find('.'));  // "vlc.instance123" → "vlc"
}

PlayerNames& PlayerNames::shared() {
    static PlayerNames* table = new PlayerNames();  // never destroyed: threads may read it at exit
    return *table;
}

// The pointer dies with the next change to m_players, since adding or erasing may move the
// entries.
const PlayerName* PlayerNames::find(std::string_view busName) const {
    for (const auto& p : m_players)
        if (p.busName == busName) return &p;
    return nullptr;
}

void PlayerNames::playerAppeared(const std::string& busName, const std::string& uniqueName) {
    PlayerName fresh;
    fresh.busName = busName;
    fresh.uniqueName = uniqueName;
    std::lock_guard guard(m_lock);
    // The cast is allowed because the table itself is not const here. A replaced entry keeps its
    // place in the list, and m_announced, being a bus name, still refers to it.
    if (auto* p = const_cast<PlayerName*>(find(busName))) {
        if (p->uniqueName != uniqueName) *p = std::move(fresh);  // a new owner: nothing else carries over
        return;
    }
    m_players.push_back(std::move(fresh));
}

void PlayerNames::playerVanished(const std::string& busName) {
    std::lock_guard guard(m_lock);
    std::erase_if(m_players, [&](const PlayerName& p) { return p.busName == busName; });
    // Music then falls back to a playing player, and one that returns under the same name does not
    // regain its place by that alone.
    if (m_announced == busName) m_announced.clear();
}

void PlayerNames::setDetails(const std::string& busName, const std::string& identity,
                             const std::string& desktopEntry, std::uint32_t pid) {
    std::lock_guard guard(m_lock);
    // An unknown bus name is ignored, so playerAppeared() must come first. Empty texts and pid 0
    // overwrite too.
    if (auto* p = const_cast<PlayerName*>(find(busName))) {
        p->identity = identity;
        p->desktopEntry = desktopEntry;
        p->pid = pid;
    }
}

void PlayerNames::setPlaying(const std::string& busName, bool playing) {
    std::lock_guard guard(m_lock);
    if (auto* p = const_cast<PlayerName*>(find(busName))) p->playing = playing;
}

void PlayerNames::noteAnnounced(const std::string& busName) {
    if (busName == spotifyBusName) return;  // Spotify never stands for music
    std::lock_guard guard(m_lock);
    // An announcement that arrives after its player left changes nothing, so m_announced does not
    // name a player missing from the table.
    if (find(busName)) m_announced = busName;
}

void PlayerNames::clear() {
    std::lock_guard guard(m_lock);
    m_players.clear();
    m_announced.clear();
}

std::vector<PlayerName> PlayerNames::players() const {
    std::lock_guard guard(m_lock);
    return m_players;
}

std::optional<PlayerName> PlayerNames::byBusName(std::string_view busName) const {
    std::lock_guard guard(m_lock);
    if (auto* p = find(busName)) return *p;
    return std::nullopt;
}

std::optional<PlayerName> PlayerNames::byUniqueName(std::string_view uniqueName) const {
    std::lock_guard guard(m_lock);
    for (const auto& p : m_players)
        if (p.uniqueName == uniqueName) return p;
    return std::nullopt;
}

// Two players may show the same name; the one that appeared first is returned.
std::optional<PlayerName> PlayerNames::byDisplayName(std::string_view displayName) const {
    std::lock_guard guard(m_lock);
    for (const auto& p : m_players)
        if (p.displayName() == displayName) return p;
    return std::nullopt;
}

// The last announced player wins even when paused: if mpv announced last and vlc is marked
// playing, mpv stands for music. The playing flags count only when no announced player is left.
const PlayerName* PlayerNames::musicPlayer() const {
    if (!m_announced.empty() && m_announced != spotifyBusName)
        if (auto* p = find(m_announced)) return p;
    for (const auto& p : m_players)
        if (p.busName != spotifyBusName && p.playing) return &p;
    return nullptr;
}

std::optional<PlayerName> PlayerNames::playerFor(MusicApp app) const {
    std::lock_guard guard(m_lock);
    const PlayerName* p = app == MusicApp::spotify ? find(spotifyBusName) : musicPlayer();
    if (p) return *p;
    return std::nullopt;
}

std::string PlayerNames::displayName(MusicApp app) const {
    if (app == MusicApp::spotify) return "Spotify";
    std::lock_guard guard(m_lock);
    if (auto* p = musicPlayer()) return p->displayName();
    return "Music";
}

std::optional<MusicApp> PlayerNames::appNamed(std::string_view name) const {
    if (name == "Spotify") return MusicApp::spotify;
    std::lock_guard guard(m_lock);
    auto* p = musicPlayer();
    if (p && p->displayName() == name) return MusicApp::music;
    return std::nullopt;
}

std::optional<MusicApp> PlayerNames::appFor(std::string_view busName) const {
    if (busName == spotifyBusName) return MusicApp::spotify;
    std::lock_guard guard(m_lock);
    auto* p = musicPlayer();
    if (p && p->busName == busName) return MusicApp::music;
    return std::nullopt;
}

// Checks pid itself and up to 15 parents. With 300 started by 200 and 200 by 100, ancestor 100 is
// found on the third pass. The walk stops before process 1, and an ancestor of 0 means unknown and
// matches nothing.
bool PlayerNames::descendsFrom(std::int64_t pid, std::uint32_t ancestor) {
    if (ancestor == 0) return false;
    for (int depth = 0; depth < 16 && pid > 1; ++depth) {
        if (pid == static_cast<std::int64_t>(ancestor)) return true;
        pid = parentOf(pid);
    }
    return false;
}

const PlayerName* PlayerNames::matchSound(const std::string& appName, std::optional<std::int64_t> pid) const {
    // The nearest process up the stream's line of parents wins, so that a player started by another
    // player's process is still told apart.
    std::int64_t up = pid ? *pid : 0;
    // Processes are the outer loop and players the inner one, which makes the nearest process win.
    // If player A (100) started player B (200) and the stream comes from 230, a child of 200, the
    // second pass finds B, even if A is first in the list. Without a pid the loop is skipped.
    for (int depth = 0; depth < 16 && up > 1; ++depth, up = parentOf(up)) {
        for (const auto& p : m_players)
            if (p.pid != 0 && static_cast<std::int64_t>(p.pid) == up) return &p;
    }
    if (appName.empty()) return nullptr;
    // Names are tried only after the process walk found nobody, since two players can share a
    // name; the first in the list is then taken. Empty fields are skipped, as they mean unread or
    // not given.
    for (const auto& p : m_players) {
        if ((!p.identity.empty() && equalsIgnoringCase(p.identity, appName)) ||
            (!p.desktopEntry.empty() && equalsIgnoringCase(p.desktopEntry, appName)))
            return &p;
    }
    return nullptr;
}

std::optional<PlayerName> PlayerNames::noteSound(const std::string& appName,
                                                 std::optional<std::int64_t> pid) {
    std::lock_guard guard(m_lock);
    auto* p = const_cast<PlayerName*>(matchSound(appName, pid));
    if (!p) return std::nullopt;
    // Stored also when the process made the match, so soundName can differ from both the Identity
    // and the desktop entry. It is set before the copy is made, so the caller sees it.
    p->soundName = appName;
    return *p;
}

std::string PlayerNames::displayNameForSound(const std::string& appName,
                                             std::optional<std::int64_t> pid) const {
    // The lock is held through matchSound(), including its reads of /proc, because the pointer it
    // returns is used right after.
    std::lock_guard guard(m_lock);
    if (auto* p = matchSound(appName, pid)) return p->displayName();
    return appName;
}

}  // namespace tessaron
