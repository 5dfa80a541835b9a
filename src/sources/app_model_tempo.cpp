// The song's analysis run and the tempo corrections: tap tempo, nudging, halving and doubling, typing,
// and going back to the heard tempo. A song's corrections are kept per file and applied over its
// analysis; while listening the same controls act on the live analyser.
#include <cmath>

#include "app/app_model.h"
#include "platform/core/clock.h"
#include "platform/core/json.h"
#include "platform/core/rounding.h"
#include "platform/core/serial_queue.h"
#include "platform/store/defaults.h"
#include "sources/song_services.h"
#include "sources/tempo_rules.h"

namespace tessaron {

namespace {

// Runs a song's analysis off the main thread and lays the user's tempo corrections over its
// result. Runs go through one serial queue and report by posting to the main queue, where a token
// decides whether they still count. The untouched result stays in heard; applyTempoFix copies it,
// adds the song's stored correction and publishes the copy as analysis. Song edits meet in
// saveTempoFix, which stores the correction and republishes. While listening is set, the edits go
// to the active listener instead and nothing is stored.
SerialQueue& analysisQueue() {
    static SerialQueue queue("tessaron.analysis");
    return queue;
}

}  // namespace

void AppModel::analyseSong(const Path& song, const Uuid& token, bool play) {
    TESSARON_ASSERT_MAIN();
    // The run keeps nothing of the model but a weak handle: a superseded run goes on to its end and its
    // result is dropped by the token.
    analysisQueue().async([song, token, play, model = weak()] {
        SongAnalysis::Outcome outcome = SongAnalysis::analyse(song, [&](double fraction) {
            MainQueue::shared().post([model, token, fraction] {
                if (AppModel* m = model.lock()) {
                    m->analysisProgressed(token, fraction);
                }
            });
        });
        std::optional<SongAnalysis> result;
        if (auto* found = std::get_if<SongAnalysis>(&outcome)) {
            result = std::move(*found);
        }
        // The lambda is mutable so that the result can be moved on; in a const one std::move would
        // fall back to a copy.
        MainQueue::shared().post([model, token, song, play, result = std::move(result)]() mutable {
            if (AppModel* m = model.lock()) {
                m->analysisFinished(token, std::move(result), song, play);
            }
        });
    });
}

void AppModel::analysisProgressed(const Uuid& token, double fraction) {
    if (token == analysisToken && std::isfinite(fraction)) {
        analysisProgress.set(fraction);
    }
}

void AppModel::analysisFinished(const Uuid& token, std::optional<SongAnalysis> result, const Path& song,
                                bool play) {
    TESSARON_ASSERT_MAIN();
    // A superseded run touches nothing here, not even analyzing, which now belongs to the newer
    // run.
    if (!(token == analysisToken)) {
        return;
    }
    analyzing.set(false);
    bool succeeded = result.has_value();
    // Must come before applyTempoFix, which reads heard. A failed run leaves heard empty, and that
    // clears the published analysis too.
    heard = std::move(result);
    applyTempoFix();
    exportAgainCheck(song, succeeded);
    if (!succeeded) {
        message.set("Couldn't listen to " + song.filename().string() + ".");
    }
    // Playback asked for with the run starts even when the analysis failed, but not over live
    // listening.
    if (play && !listening.get()) {
        if (SongPlayer* songs = songPlayer(*this)) {
            songs->play();  // a player that cannot start is left paused
        }
    }
}

void AppModel::applyTempoFix() {
    if (!heard) {
        analysis.set(std::nullopt);
        songTempoFixed.set(false);
        return;
    }
    // Work on a copy: heard has to keep the uncorrected tempo for heardBPM and for clearing a
    // correction.
    SongAnalysis fixed = *heard;
    std::optional<std::pair<double, double>> fix;
    if (std::optional<std::string> song = currentSong()) {
        fix = usableFix(tempoFixes, *song);
    }
    if (fix) {
        fixed.bpm = fix->first;
        fixed.beatOffset = fix->second;
    }
    songTempoFixed.set(fix.has_value());
    analysis.set(std::move(fixed));
}

void AppModel::exportAgainCheck(const Path& song, bool succeeded) {
    if (exportAgainSong && *exportAgainSong == song) {
        // The wish is used up by success and failure alike, so a later analysis of the same song
        // doesn't open the export unasked.
        exportAgainSong.reset();
        if (succeeded) m_services.openExport(*this);
    }
}

void AppModel::saveTempoFix(double bpm, double offset) {
    std::optional<std::string> song = currentSong();
    // Stop non-finite numbers before they reach the map: JSON has no form for them, and the whole
    // map is written out each time.
    if (!song || !std::isfinite(bpm) || !std::isfinite(offset)) {
        return;
    }
    tempoFixes[*song] = {bpm, offset};
    m_defaults.set(settings::tempo, nlohmann::json(tempoFixes));
    applyTempoFix();
}

void AppModel::tapTempo() {
    TESSARON_ASSERT_MAIN();
    lastTap.set(referenceSeconds());
    tempoTouches.set(tempoTouches.get() + 1);
    SongPlayer* songs = songPlayer(*this);
    bool playing = player->isPlaying();
    // The tap's time comes from the live clock if there is one, else from the playing song, else
    // from the host clock.
    double t = hostSeconds();
    if (std::optional<double> clock = liveClock()) {
        t = *clock;
    } else if (playing && songs) {
        t = songs->currentTime();
    }
    // Recorded before the check below, so taps made while no analysis is there yet are handed on
    // too.
    addTap(taps, t);
    // Haptic feedback has no counterpart on this platform.
    if (!listening.get() && !analysis.get()) {
        return;
    }
    // Judged against the heard tempo, not the corrected one, so an earlier correction doesn't sway
    // the new one.
    std::optional<double> tempo = tappedTempo(taps, heardBPM());
    if (!tempo) {
        return;
    }
    if (listening.get()) {
        if (ActiveListener* listener = activeListener(*this)) {
            listener->fixTempo(t, *tempo);
            listener->publishTempo();
        }
        return;
    }
    // While playing, the tap itself marks a beat. Paused, its time is no position in the song, so
    // only the tempo changes.
    saveTempoFix(*tempo, playing ? t : analysis.get()->beatOffset);
}

void AppModel::nudgeBeat(double seconds) {
    TESSARON_ASSERT_MAIN();
    if (!std::isfinite(seconds)) {
        return;
    }
    if (listening.get()) {
        ActiveListener* listener = activeListener(*this);
        if (!currentBPM() || !listener) {
            return;
        }
        tempoTouches.set(tempoTouches.get() + 1);
        listener->nudgeBeat(seconds);
        return;
    }
    if (!analysis.get() || !analysis.get()->bpm) {
        return;
    }
    tempoTouches.set(tempoTouches.get() + 1);
    // The published offset already holds earlier corrections, so nudges add up: 0.50 nudged twice
    // by 0.01 gives 0.52.
    saveTempoFix(*analysis.get()->bpm, analysis.get()->beatOffset + seconds);
}

void AppModel::scaleTempo(double factor) {
    TESSARON_ASSERT_MAIN();
    if (listening.get()) {
        std::optional<double> bpm = currentBPM();
        // A result outside the accepted tempos is refused, not clamped, so the new tempo is always
        // the exact multiple.
        if (!bpm || !tempoAccepted(*bpm * factor)) {
            return;
        }
        tempoTouches.set(tempoTouches.get() + 1);
        if (ActiveListener* listener = activeListener(*this)) {
            listener->fixTempo(std::nullopt, *bpm * factor);
            listener->publishTempo();
        }
        return;
    }
    if (!analysis.get() || !analysis.get()->bpm || !tempoAccepted(*analysis.get()->bpm * factor)) {
        return;
    }
    tempoTouches.set(tempoTouches.get() + 1);
    // The offset stays, so the beat there remains a beat: from 120 to 60, beats fall 1 s apart
    // from it instead of 0.5 s.
    saveTempoFix(*analysis.get()->bpm * factor, analysis.get()->beatOffset);
}

void AppModel::setTempo(double value) {
    TESSARON_ASSERT_MAIN();
    if (!std::isfinite(value)) {
        return;  // "nan" and "inf" never become a tempo
    }
    double bpm = std::clamp(roundToTenths(value), kSlowestTempo, kFastestTempo);
    if (listening.get()) {
        std::optional<double> now = currentBPM();
        // An exact comparison: typing 120 over a heard 120.04 still counts as a change.
        if (!now || *now == bpm) {
            return;
        }
        tempoTouches.set(tempoTouches.get() + 1);
        if (ActiveListener* listener = activeListener(*this)) {
            listener->fixTempo(std::nullopt, bpm);
            listener->publishTempo();
        }
        return;
    }
    // An analysis without a tempo compares unequal to any number, so a tempo can be typed for it.
    if (!analysis.get() || analysis.get()->bpm == bpm) {
        return;
    }
    tempoTouches.set(tempoTouches.get() + 1);
    double offset = analysis.get()->beatOffset;
    SongPlayer* songs = songPlayer(*this);
    if (player->isPlaying() && songs) {
        // Keep the beat position of this moment where it is under the new tempo.
        double p = songs->currentTime();
        double old = analysis.get()->bpm.value_or(kDefaultTempo);
        // Beats elapsed at the old tempo, turned back into seconds at the new one. With p = 10,
        // offset 0 and 120 to 100: 20 beats take 12 s, so the offset becomes -2. It may thus be
        // negative.
        offset = p - (old * (p - offset) / 60) * 60 / bpm;
    }
    saveTempoFix(bpm, offset);
}

void AppModel::clearTempoFix() {
    TESSARON_ASSERT_MAIN();
    if (!listening.get()) {
        std::optional<std::string> song = currentSong();
        // Looks at the stored entry, not songTempoFixed, so one that usableFix turns down can
        // still be removed.
        if (!song || !tempoFixes.count(*song)) {
            return;
        }
        tempoTouches.set(tempoTouches.get() + 1);
        tempoFixes.erase(*song);
        m_defaults.set(settings::tempo, nlohmann::json(tempoFixes));
        // Old taps must not join the next ones, or they would bring back the tempo just dropped.
        taps.clear();
        // Republishes from heard, so no new analysis run is needed.
        applyTempoFix();
        return;
    }
    if (!tempoFixed()) {
        return;
    }
    tempoTouches.set(tempoTouches.get() + 1);
    taps.clear();
    if (ActiveListener* listener = activeListener(*this)) {
        listener->releaseFixedTempo();
        listener->publishTempo();
    }
}

std::optional<double> AppModel::heardBPM() const {
    if (listening.get()) {
        ActiveListener* listener = activeListener(*this);
        return listener ? listener->heardBPM() : std::nullopt;
    }
    return heard ? heard->bpm : std::nullopt;
}

bool AppModel::tempoFixed() const {
    if (listening.get()) {
        ActiveListener* listener = activeListener(*this);
        return listener && listener->tempoFixed();
    }
    return songTempoFixed.get();
}

}  // namespace tessaron
