/*
 * Gathers the mini player's settings and playback state into one `DeviceLook`. The position in
 * seconds is found first, then goes into a text stamp with the face, title and volume. Two looks
 * with equal stamps need no new readout picture.
 */
#include "mini/device_look.h"

#include <cmath>
#include <string>

#include "app/app_model.h"
#include "model/view_choices.h"
#include "sources/song_services.h"

namespace tessaron {

Theme deviceFinish(const AppModel& model) {
    if (std::optional<Theme> finish = Theme::finish(model.miniFinish.get())) return *finish;
    return model.theme();
}

DeviceLook deviceLook(const AppModel& model) {
    // The clock first: the live analyser's clock while listening, else the song's position.
    double seconds = 0;
    if (model.listening.get()) {
        seconds = model.liveClock().value_or(0);
    } else if (SongPlayer* song = songPlayer(model)) {
        seconds = song->currentTime();
    }
    DeviceLook look;
    look.layout = model.miniLayout.get();
    look.stageShape = model.stageShape.get();
    look.finish = deviceFinish(model);
    look.playing = model.player->isPlaying() || model.listeningPlays();
    look.key = model.miniKey.get();
    look.keyLit = model.miniKeyLit();

    // Cutting the position to whole seconds keeps the stamp the same within a second: 61.2 and
    // 61.9 both give "61". A non-finite position becomes 0, as it cannot be cast to an integer.
    std::string stamp(JsonEnum<MiniFace>::names[static_cast<std::size_t>(model.miniFace.get())]);
    stamp += model.miniTimeLeft.get() ? " true " : " false ";
    stamp += model.playingTitle().value_or("");
    stamp += ' ';
    stamp += std::to_string(static_cast<long long>(std::trunc(std::isfinite(seconds) ? seconds : 0)));
    if (model.volumeShowing.get()) {
        const SongPlayer* song = songPlayer(model);
        stamp += " v" + std::to_string(std::llround((song ? song->volume() : 0) * 100));
    }
    look.readoutStamp = std::move(stamp);
    return look;
}

}  // namespace tessaron
