// How often device and controller screens redraw: quickly while something moves on them (the music
// plays, a notice or a pad-set switch is on show in Live mode), slowly otherwise.
#include "app/app_model.h"

namespace tessaron {

double AppModel::screenFrameRate() const {
    constexpr double moving = 15;
    constexpr double still = 2;
    if (player->isPlaying()) return moving;
    if (listeningPlays()) return moving;
    if (!liveMode.get()) return still;
    if (notice.get()) return moving;
    if (message.get()) return moving;
    if (padSetShown.get()) return moving;
    return still;
}

}  // namespace tessaron
