// The clock of the moment: what the live engine is fed for one moment (the song at its time with its
// analysis, or the live reading while listening) and the small answers about time: the tempo in use, the
// beat now, the live clock and the progress of the track heard.
#include <algorithm>
#include <cmath>

#include "app/app_model.h"
#include "platform/core/clock.h"
#include "sources/song_services.h"
#include "sources/tempo_rules.h"

namespace tessaron {

LiveEngine::Frame AppModel::frame(double now) {
    TESSARON_ASSERT_MAIN();
    StageClock* clock = stageClock(*this);
    if (!clock) {
        return LiveEngine::Frame::empty();
    }
    LiveEngine& engine = clock->engine;
    // Many requests fall within one display refresh: the window is tested before anything else is
    // touched, so that only the first of them pays for the reading and the step.
    double gap = now - engine.lastStamp();
    if (!std::isfinite(gap) || (gap > -0.5 && gap < 0.004)) {
        return engine.frame();
    }
    double dt = std::clamp(gap, 0.0, 0.1);
    bool playing = player->isPlaying();
    std::optional<LiveAnalyzer::Reading> reading;
    if (listening.get()) {
        if (ActiveListener* listener = activeListener(*this)) {
            reading = listener->reading(hostSeconds(), dt);
            playing = listener->sounding();
        }
    }
    SongPlayer* songs = songPlayer(*this);
    double songTime = songs ? songs->currentTime() : 0.0;
    std::shared_ptr<const SongAnalysis> song;
    if (!listening.get() && analysis.get()) {
        if (!stageAnalysis || stageAnalysisVersion != analysis.version()) {
            stageAnalysis = std::make_shared<const SongAnalysis>(*analysis.get());
            stageAnalysisVersion = analysis.version();
        }
        song = stageAnalysis;
    }
    if (!analysis.get()) {
        stageAnalysis.reset();
    }
    LiveEngine::Frame result =
        engine.step(now, playing, song, reading, songTime, currentBPM().value_or(kDefaultTempo));
    if (wrapLoop) {
        wrapLoop();
    }
    return result;
}

std::optional<double> AppModel::currentBPM() const {
    if (listening.get()) {
        ActiveListener* listener = activeListener(*this);
        return listener ? listener->bpm() : std::nullopt;
    }
    return analysis.get() ? analysis.get()->bpm : std::nullopt;
}

std::optional<double> AppModel::beatNow() const {
    if (listening.get()) {
        ActiveListener* listener = activeListener(*this);
        std::optional<ActiveListener::BeatGrid> grid = listener ? listener->beatGrid() : std::nullopt;
        if (!grid) {
            return std::nullopt;
        }
        std::optional<double> tempo = grid->fixedBPM ? grid->fixedBPM : grid->heardBPM;
        if (!tempo) {
            return std::nullopt;
        }
        double beats = grid->anchorBeats + *tempo * (grid->clock - grid->anchorTime) / 60;
        return std::isfinite(beats) ? std::optional<double>(beats) : std::nullopt;
    }
    SongPlayer* songs = songPlayer(*this);
    if (!songs || !songs->isPlaying() || !analysis.get() || !analysis.get()->bpm) {
        return std::nullopt;
    }
    double beats = *analysis.get()->bpm * (songs->currentTime() - analysis.get()->beatOffset) / 60;
    return std::isfinite(beats) ? std::optional<double>(beats) : std::nullopt;
}

std::optional<double> AppModel::liveClock() const {
    if (!listening.get()) {
        return std::nullopt;
    }
    ActiveListener* listener = activeListener(*this);
    std::optional<ActiveListener::BeatGrid> grid = listener ? listener->beatGrid() : std::nullopt;
    return grid ? std::optional<double>(grid->clock) : std::nullopt;
}

std::optional<std::pair<double, double>> AppModel::listenProgress() const {
    if (!listening.get()) {
        return std::nullopt;
    }
    ActiveListener* listener = activeListener(*this);
    return listener ? listener->trackProgress(hostSeconds()) : std::nullopt;
}

}  // namespace tessaron
