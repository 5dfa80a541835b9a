// Video clips on the stage: the clip settings of the pictures list and their saving, the clip playback of
// every drawn frame (the picture source's video and the media layers' videos: their loop, bar length,
// start and rate) and the automatic change of pictures by bars or on hits.
//
// Settings are keyed by the standard path of a file (`.` and `..` taken out); remembered positions by the
// path as the source or the layer names it.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "app/app_model.h"
#include "platform/core/json.h"
#include "platform/store/defaults.h"
#include "stage/media_source.h"

namespace tessaron {

namespace {

using Path = AppModel::Path;

std::string standardKey(const Path& file) { return file.lexically_normal().string(); }

bool isVideo(const std::shared_ptr<MediaSource>& source) {
    return source && source->kind() == MediaSource::Kind::video;
}

// The length in seconds of one bar of four beats; 2 s without a tempo.
double barSeconds(std::optional<double> bpm) { return bpm ? 240.0 / std::max(*bpm, 1.0) : 2.0; }

// The rate of a clip this frame: a song-locked clip stands still without music whatever its pace.
float clipRate(ClipPlays plays, VideoPace pace, std::optional<double> bpm, bool playing) {
    if (plays == ClipPlays::song) return playing ? factor(pace, bpm, true) : 0.0f;
    return factor(pace, bpm, playing);
}

// A media layer's pace is kept as text; a name that is no pace plays at the video's own speed.
VideoPace layerPace(const MediaLayer& layer) {
    return enumFromName<VideoPace>(layer.pace).value_or(VideoPace::own);
}

// Sets the clip in force, its bar length and its rate, and keeps the video in its loop; starts it first
// when it comes on.
void playClip(MediaSource& source, const ClipSettings& clip, VideoPace pace, std::optional<double> bpm,
              const LiveEngine::Frame& frame, bool comesOn, std::optional<double> resume) {
    source.clip = clip;
    source.clipBar = barLength(pace, barSeconds(bpm), bpm);
    if (comesOn) source.seekToClipStart(resume);
    const float rate = clipRate(clip.plays, pace, bpm, frame.playing);
    if (source.kind() == MediaSource::Kind::video) source.setRate(rate);
    source.keepInClip(frame.songTime, factor(pace, bpm, true));
}

std::optional<double> remembered(const std::map<std::string, double>& positions, const std::string& path) {
    if (auto found = positions.find(path); found != positions.end()) return found->second;
    return std::nullopt;
}

}  // namespace

ClipSettings AppModel::clipSettings(const Path& file) const {
    const std::map<std::string, ClipSettings>& clips = pictureClips.get();
    if (auto found = clips.find(standardKey(file)); found != clips.end()) return found->second;
    ClipSettings listDefault;
    listDefault.plays = ClipPlays::random;
    return listDefault;
}

void AppModel::setClip(const Path& file, const ClipSettings& settings) {
    TESSARON_ASSERT_MAIN();
    if (settings == clipSettings(file)) return;
    std::map<std::string, ClipSettings> clips = pictureClips.get();
    clips.insert_or_assign(standardKey(file), settings);
    nlohmann::json table = nlohmann::json::object();
    for (const auto& [path, clip] : clips) table[path] = nlohmann::json(clip.toJSON());
    pictureClips.set(std::move(clips));
    m_defaults.set(settings::pictureClips, table);
}

void AppModel::setClipPace(const Path& file, VideoPace pace) {
    ClipSettings settings = clipSettings(file);
    settings.pace = pace;
    setClip(file, settings);
}

void AppModel::stepClips(const LiveEngine::Frame& frame) {
    TESSARON_ASSERT_MAIN();
    const std::optional<double> bpm = currentBPM();
    auto rememberPosition = [&](const std::shared_ptr<MediaSource>& source, const std::string& path) {
        clipResume[path] = source->player() ? source->currentTime() : 0.0;
    };

    // The picture source: its video plays whatever kind of source the stage shows.
    const std::shared_ptr<MediaSource> shown = media.get();
    if (!isVideo(shown)) {
        if (clipShown) rememberPosition(clipShown, clipShown->url().string());
        clipShown.reset();
    } else {
        const ClipSettings settings = clipSettings(shown->url());
        const VideoPace pace = settings.pace.value_or(videoPace.get());
        const bool comesOn = clipShown != shown;
        if (comesOn && clipShown) rememberPosition(clipShown, clipShown->url().string());
        playClip(*shown, settings, pace, bpm, frame, comesOn, remembered(clipResume, shown->url().string()));
        clipShown = shown;
        if (shown->hasNoFrames() && reportedNoFrames.lock() != shown) {
            reportedNoFrames = shown;
            showMessage("Couldn't open " + shown->url().filename().string() + ".");
        }
    }

    // The media layers' videos: of several switched-on layers on one file, the one nearest the end of
    // the list sets the clip.
    const std::optional<Stack>& gliding = glidingStack.get();
    const Stack& layers = gliding ? *gliding : stack.get();
    auto openVideo = [&](const MediaLayer& layer) -> std::shared_ptr<MediaSource> {
        if (layer.source.kind != SourceKind::picture || !layer.source.mediaPath) return nullptr;
        auto found = overlays.find(*layer.source.mediaPath);
        return found == overlays.end() ? nullptr : found->second;
    };
    std::set<std::string> shownPaths;
    for (auto layer = layers.upper.rbegin(); layer != layers.upper.rend(); ++layer) {
        if (!layer->enabled) continue;
        const std::shared_ptr<MediaSource> source = openVideo(*layer);
        if (!isVideo(source)) continue;
        const std::string& path = *layer->source.mediaPath;
        if (!shownPaths.insert(path).second) continue;
        playClip(*source, layer->clip, layerPace(*layer), bpm, frame, !layerClipsShown.count(path),
                 remembered(clipResume, path));
    }
    // Switched-off layers only follow the pace, so that they are in step when they come on.
    for (const MediaLayer& layer : layers.upper) {
        if (layer.enabled) continue;
        const std::shared_ptr<MediaSource> source = openVideo(layer);
        if (!source || shownPaths.count(*layer.source.mediaPath)) continue;
        if (isVideo(source)) source->setRate(factor(layerPace(layer), bpm, frame.playing));
    }
    for (const std::string& path : layerClipsShown) {
        if (shownPaths.count(path)) continue;
        if (auto found = overlays.find(path); found != overlays.end() && found->second)
            rememberPosition(found->second, path);
    }
    layerClipsShown = std::move(shownPaths);
}

void AppModel::stepPictureAuto(double now, const LiveEngine::Frame& frame) {
    TESSARON_ASSERT_MAIN();
    stepClips(frame);
    const PictureAuto mode = pictureAuto.get();
    if (mode == PictureAuto::off || pictures.get().size() < 2 || sourceKind() != SourceKind::picture ||
        !frame.playing) {
        autoBlock.reset();
        return;
    }
    if (upNext && nextPictureURL() != upNext->url().lexically_normal()) upNext.reset();

    const std::optional<double> bpm = currentBPM();
    if (mode == PictureAuto::hits) {
        double gap = 0.5;
        if (bpm) gap = *bpm <= 1 ? 60.0 : std::max(60.0 / *bpm, 0.25);
        const auto hitIndex = static_cast<std::size_t>(Pulse::hit);
        const double hit = hitIndex < frame.pulses.size() ? frame.pulses[hitIndex] : 0.0;
        if (hitArmed && hit > 0.75 && now - lastCut > gap) {
            hitArmed = false;
            cutToNext(0.06, now);
        } else if (hit < 0.35) {
            hitArmed = true;
        }
    } else {
        // The count waits for a tempo; nothing is opened ahead meanwhile.
        if (!bpm || !std::isfinite(frame.beats)) return;
        int beatsPerBlock = 4;
        if (mode == PictureAuto::bar2) beatsPerBlock = 8;
        if (mode == PictureAuto::bar4) beatsPerBlock = 16;
        if (mode == PictureAuto::bar8) beatsPerBlock = 32;
        const auto block = static_cast<std::int64_t>(std::floor(frame.beats / beatsPerBlock));
        if (autoBlock && *autoBlock != block) cutToNext(std::min(30.0 / std::max(*bpm, 1.0), 0.35), now);
        autoBlock = block;
    }
    if (!upNext) preloadNext();
}

}  // namespace tessaron
