// AppModel performing a controller part's job in Live mode, with the same operations as the window's
// buttons, menus and keys: scenes, pictures, cards and layers, the holds, the tempo, the song, the
// masters and the glide length. The crossfade and the scene sweep are in app_model_crossfade.cpp.
//
// Numbered jobs come from pad sets, which may arrive in share files from anyone: N is checked against
// 1…count before anything is worked out from it, so no number can overflow.
#include <algorithm>
#include <cmath>

#include "app/app_model.h"
#include "kit/values/time_texts.h"
#include "sources/song_services.h"

namespace tessaron {

namespace {

// Ten milliseconds for each press; the job's kind gives the sign.
constexpr double kNudgeSeconds = 0.01;

// The place (from 0) of scene N among `count` slots; none for a number outside 1…count.
std::optional<std::size_t> placeOf(std::int64_t n, std::size_t count) {
    // The test below 1 comes first, so the cast to unsigned and the n - 1 that follows only meet
    // positive numbers. With a count of 8, N = 8 gives place 7, while 0 and 9 give none.
    if (n < 1 || static_cast<std::uint64_t>(n) > count) return std::nullopt;
    return static_cast<std::size_t>(n - 1);
}

}  // namespace

// Counts four beats to a bar, so 16 beats reads "4 bars". A length of 0 has no wording here: the
// glide job words it itself as a cut.
std::string AppModel::glideLengthText(double beats) {
    if (beats == 1) return "a beat";
    if (beats == 2) return "two beats";
    if (beats == 4) return "a bar";
    if (beats == 8) return "two bars";
    return std::to_string(static_cast<std::int64_t>(beats / 4)) + " bars";
}

// A key or button comes with `continuous` false and `pressed` telling press from release; a dial
// or fader comes with both true and its position in `value`. Jobs that act once return on a
// release, while the holds need both halves.
void AppModel::performControllerJob(const ControllerJob& job, bool pressed, bool continuous, double value) {
    TESSARON_ASSERT_MAIN();
    using Kind = ControllerJob::Kind;
    const std::int64_t n = job.number();
    switch (job.kind()) {
        case Kind::scene: {
            if (!pressed) return;
            const SceneSlots slots = book.get().scenes();
            const std::optional<std::size_t> slot = placeOf(n, slots.size());
            if (!slot) return;
            const auto i = static_cast<std::int64_t>(*slot);
            // Saving is decided before the crossfade is looked at, so an empty slot is filled, and
            // Shift overwrites a filled one, in either mode.
            if (!slots[*slot] || m_services.shiftHeld()) {
                saveScene(i);
            } else if (crossfadeOnController()) {
                pickCrossfadeScene(i);
            } else {
                switchToScene(i);
            }
            return;
        }
        case Kind::picture: {
            if (!pressed) return;
            if (const std::optional<std::size_t> at = placeOf(n, pictures.get().size()))
                showPictureAtIndex(static_cast<std::int64_t>(*at));
            return;
        }
        case Kind::nextPicture:
        case Kind::previousPicture:
            if (pressed) stepPicture(job.kind() == Kind::nextPicture ? 1 : -1);
            return;
        case Kind::card: {
            // The number counts within the shown layer's cards, so the same pad reaches another
            // card once another layer is shown. What comes back is a copy, hence the changes below
            // go by id.
            const std::optional<EffectLayer> card = liveCard(n);
            if (!card) return;
            if (continuous) {
                setMix(card->id, value);
            } else if (pressed) {
                toggleCard(card->id);
            }
            return;
        }
        case Kind::solo: {
            if (!pressed) return;
            if (const std::optional<EffectLayer> card = liveCard(n)) toggleSolo(card->id);
            return;
        }
        case Kind::layer: {
            if (!pressed) return;
            // Layer numbers start at 2, which is the first of the upper layers; 1 finds nothing.
            // The flip is made on the layer handed to the edit, not on this copy.
            if (const std::optional<MediaLayer> layer = liveLayer(n))
                editMediaLayer(layer->id, "Change Layer", [](MediaLayer& m) { m.enabled = !m.enabled; });
            return;
        }
        case Kind::layerMix: {
            if (const std::optional<MediaLayer> layer = liveLayer(n))
                changeMediaMix(layer->id, value, "Change Layer");
            return;
        }
        case Kind::freeze:
            // The holds follow the press instead of flipping, so a release ends one whatever came
            // before it.
            frozen.set(pressed);
            return;
        case Kind::blackout:
            blackout.set(pressed);
            return;
        case Kind::bypass:
            bypass.set(pressed);
            return;
        case Kind::tap:
            if (pressed) tapTempo();
            return;
        case Kind::nudgeBack:
        case Kind::nudgeOn:
            if (pressed) nudgeBeat(job.kind() == Kind::nudgeOn ? kNudgeSeconds : -kNudgeSeconds);
            return;
        case Kind::intensity:
            if (continuous) liveIntensity.set(value);
            return;
        case Kind::master:
            if (continuous) liveMaster.set(value);
            return;
        case Kind::crossfade:
            if (continuous) moveCrossfade(value);
            return;
        case Kind::sceneSweep:
            if (continuous) sweepScenes(value);
            return;
        case Kind::glideLength: {
            if (!continuous) return;
            // std::clamp lets NaN through, and converting NaN to an index is undefined, so any
            // value that is not finite counts as 0.
            const double at = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
            // The travel is split over indices 0 to 5, rounding to the nearest: 0.5 gives 2.5,
            // which rounds to 3, and 1.0 gives 5.
            const auto i = std::min<std::size_t>(static_cast<std::size_t>(std::round(at * 5)), 5);
            const double beats = glideLengths[i];
            // A moving dial sends many values within one step (0.62 and 0.68 both give index 3);
            // stopping here keeps the message from being shown again for each.
            if (beats == glideBeats.get()) return;
            setGlideBeats(beats);
            showMessage(beats == 0 ? std::string("Scenes cut in")
                                   : "Scenes glide in over " + glideLengthText(beats));
            return;
        }
        case Kind::play:
            if (pressed) playPause();
            return;
        case Kind::loop: {
            if (!pressed) return;
            // Read before the change, because only switching the loop off resets it.
            const bool was = loop.get();
            loop.set(!was);
            if (was) resetLoop();
            return;
        }
        case Kind::record:
            if (!pressed) return;
            if (recording.get()) {
                m_services.stopRecording(*this);
            } else {
                m_services.toggleRecording(*this);
            }
            return;
        case Kind::pin:
            if (pressed) pinFromController();
            return;
        case Kind::nextPadSet:  // stepped by the event path, which knows the controller's model
            return;
    }
}

// Pins only when a song is playing and a scene is current; otherwise the message names what is
// lacking, the song first.
void AppModel::pinFromController() {
    TESSARON_ASSERT_MAIN();
    const bool playing = player->isPlaying();
    const std::optional<std::int64_t> current = book.get().current();
    if (playing && current) {
        SongPlayer* songs = songPlayer(*this);
        // Read before the pin is made; without a song player the message shows the time for 0.
        const double t = songs ? songs->currentTime() : 0;
        pinSceneAtPlayhead();
        // Scenes are held from 0 but shown from 1, so current 2 reads "Scene 3".
        showMessage("Scene " + std::to_string(*current + 1) + " pinned at " + clockText(t));
        return;
    }
    showMessage(playing ? "Pick a scene to pin it" : "Play a song to pin a scene in it");
}

}  // namespace tessaron
