// Wiring of the song operations into the central model: the services that make the song player and the
// stage's live engine and open songs, and the lookups of the fuller ports behind the model's fields.
#pragma once

#include "app/app_model.h"
#include "sources/song_ports.h"

namespace tessaron {

// Puts the song player on the sound server, the live engine and the song-opening half of loadSong into
// `services`. The application calls it before making the model.
// Also puts listening in (useListeningServices).
void useSongServices(AppServices& services);
// Points the listening hooks of `services` at the model's own listening (starting, stopping, the
// application or input heard, the player steered and what is heard).
void useListeningServices(AppServices& services);

// The model's player, engine and active listener as the song operations drive them; null when the field
// holds something else (an inert port, no listener). Main thread.
inline SongPlayer* songPlayer(const AppModel& model) { return dynamic_cast<SongPlayer*>(model.player.get()); }
inline StageClock* stageClock(const AppModel& model) { return dynamic_cast<StageClock*>(model.live.get()); }
inline ActiveListener* activeListener(const AppModel& model) {
    return dynamic_cast<ActiveListener*>(model.listenerBox.get().get());
}

}  // namespace tessaron
