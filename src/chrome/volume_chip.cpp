/*
 * Builds the volume knob; its callback looks the player up again at each change, so a drag without
 * a player does nothing.
 */
#include "chrome/volume_chip.h"

#include "app/app_model.h"
#include "sources/song_services.h"

namespace tessaron {

Knob VolumeChip::knob(AppModel& model) {
    Knob k;
    SongPlayer* player = songPlayer(model);
    k.value = player ? player->volume() : 0;
    k.label = "Volume. Drag up or down.";
    k.size = kSize;
    k.onChange = [&model](double v) {
        if (SongPlayer* p = songPlayer(model)) p->setVolume(v);
    };
    return k;
}

}  // namespace tessaron
