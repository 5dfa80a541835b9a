// What another application plays, as Tessaron follows it: made from a player's announcements and from
// the now-playing answer.
#pragma once

#include <optional>
#include <string>

namespace tessaron {

struct LiveTrack {
    std::string title;                  // never empty when made from an announcement or an answer
    std::optional<std::string> artist;  // absent when the player names none
    std::string app;                    // display name of the player ("Spotify", "mpv")
    bool playing = false;               // playing, not paused
    std::optional<double> duration;     // the track's length in seconds

    // Equal when all five fields are equal; the announced track uses this to tell a change.
    bool operator==(const LiveTrack&) const = default;
};

}  // namespace tessaron
