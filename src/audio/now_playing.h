// The watch of what the MPRIS players announce: every announcement becomes a LiveTrack (absent when
// the player stopped or names no title) and a position, handed to the callback on the main queue.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "audio/live_track.h"
#include "audio/now_playing_players.h"
#include "platform/dbus/dbus_value.h"

namespace tessaron {

class NowPlaying {
public:
    // The callback gets the parsed track, the display name of the player that announced it, and the
    // position in seconds when the announcement carried one. Main queue.
    using Callback = std::function<void(const std::optional<LiveTrack>& track, const std::string& app,
                                        std::optional<double> position)>;

    // Starts watching. Main thread.
    explicit NowPlaying(Callback callback);
    // Stops watching (stop()).
    ~NowPlaying();
    NowPlaying(const NowPlaying&) = delete;
    NowPlaying& operator=(const NowPlaying&) = delete;

    // Stops watching: no callback runs after this returns, also for announcements already queued.
    // Main thread.
    void stop();

    // A player's merged state as a track: absent when nothing is known, when it says Stopped, or when
    // its title (xesam:title) is missing or blank. The artist is the first non-blank entry of
    // xesam:artist; the length (mpris:length, microseconds, any numeric type) counts only above 0.
    // Pure; any thread.
    static std::optional<LiveTrack> parse(const MprisState& state, const std::string& app);
    // The position (seconds) in a change that carries "Position" (microseconds, any numeric type,
    // finite and not below 0); else absent. Pure; any thread.
    static std::optional<double> position(const DbusValue::Dict& changed);
    // Text trimmed of white space and line breaks, as one line (each run of line breaks, tabs and other
    // control characters inside it one space); absent when not text or blank. Pure.
    static std::optional<std::string> trimmedText(const DbusValue* value);

private:
    struct Shared {
        Callback callback;  // main thread only
        bool stopped = false;
    };
    std::shared_ptr<Shared> m_shared;
    NowPlayingPlayers::ListenerId m_listener = 0;
};

}  // namespace tessaron
