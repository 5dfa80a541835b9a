// The players Tessaron can follow and steer. On the session bus, `spotify` is the MPRIS player
// "org.mpris.MediaPlayer2.spotify"; `music` stands for one other MPRIS player at a time (see
// PlayerNames::playerFor), shown under that player's own name (its MPRIS Identity, e.g. "mpv").
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tessaron {

enum class MusicApp { spotify, music };

inline constexpr std::array<MusicApp, 2> allMusicApps{MusicApp::spotify, MusicApp::music};

// "spotify", "music".
std::string_view rawName(MusicApp app);
// The case with this raw name, exactly; absent for any other text.
std::optional<MusicApp> musicAppFromRawName(std::string_view raw);

// The name shown for the player: "Spotify", or the Identity of the player that stands for `music`
// now ("Music" while none does). Any thread.
std::string displayName(MusicApp app);
// The case whose display name equals `name` exactly, Spotify first; absent for any other text.
// Any thread.
std::optional<MusicApp> musicAppNamed(std::string_view name);

// The message shown the first time a player refuses to be steered.
std::string refusalText(MusicApp app);

}  // namespace tessaron
