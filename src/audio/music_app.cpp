/*
 * Maps the two cases to fixed raw names and back, and passes shown names, which can change at run
 * time, to the shared PlayerNames.
 */
#include "audio/music_app.h"

#include "audio/player_names.h"

namespace tessaron {

std::string_view rawName(MusicApp app) { return app == MusicApp::spotify ? "spotify" : "music"; }

std::optional<MusicApp> musicAppFromRawName(std::string_view raw) {
    // Case counts: "spotify" is found, "Spotify" and empty text are not.
    for (MusicApp app : allMusicApps)
        if (rawName(app) == raw) return app;
    return std::nullopt;
}

std::string displayName(MusicApp app) { return PlayerNames::shared().displayName(app); }

std::optional<MusicApp> musicAppNamed(std::string_view name) { return PlayerNames::shared().appNamed(name); }

std::string refusalText(MusicApp app) {
    return "Tessaron can't work " + displayName(app) +
           ". Check that the player allows remote control (MPRIS).";
}

}  // namespace tessaron
