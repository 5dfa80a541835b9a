/*
 * Steps a copied scene through the export one frame at a time and assembles the look for each
 * frame. play() is the entry: it recalls passed markers, picks the stack to draw, lets the
 * automatic change swap the picture, moves the clips and then fills the look. Recalls and
 * automatic changes both replace the stage's picture through takeOffSource() followed by
 * showSource(), so clip positions and retired pictures are kept in one place. Timing comes from
 * the arguments alone, and state such as the last marker, the glide and the last step carries over
 * between calls, so frames must be played in song order, including those that are not drawn.
 */
#include "export/scene_playback.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "export/texture_files.h"

namespace tessaron {

namespace {

// Picture and video files are compared, and the scene's clips looked up, by their standard path.
std::string standardKey(const std::filesystem::path& path) { return path.lexically_normal().string(); }

// A media layer's pace is kept as text; a name that is no pace plays at the video's own speed.
VideoPace layerPace(const MediaLayer& layer) {
    return enumFromName<VideoPace>(layer.pace).value_or(VideoPace::own);
}

// The clip of a picture list video the scene has no settings for.
ClipSettings defaultClip() {
    ClipSettings clip;
    clip.plays = ClipPlays::random;
    return clip;
}

}  // namespace

// The initialisers read m_scene, not the moved-from parameter, which relies on m_scene being
// declared before the members copied from it. Markers count as passed up to `start`, so one lying
// exactly there does not fire.
ScenePlayback::ScenePlayback(ExportScene scene, double start, std::optional<Uuid> solo, bool bypass,
                             TextureFiles& files)
    : m_scene(std::move(scene)),
      m_solo(std::move(solo)),
      m_bypass(bypass),
      m_files(files),
      m_current(m_scene.stack),
      m_lastMarker(start),
      m_pictureIndex(m_scene.pictureIndex) {
    // The seed depends only on the song's analysis, which keeps start positions repeatable: 180.25
    // s with 400 strikes gives 180250 + 2800 = 183050. Without an analysis it stays 0.
    if (m_scene.analysis)
        m_seed = std::llround(m_scene.analysis->duration * 1000) +
                 7 * static_cast<std::int64_t>(m_scene.analysis->strikes.size());
    if (m_scene.mediaURL)
        if (std::unique_ptr<StageExporter::Picture> picture =
                StageExporter::picture(*m_scene.mediaURL, m_files))
            showSource(std::move(picture), StageExporter::startFractionAtStart);
}

ScenePlayback::~ScenePlayback() = default;

std::optional<double> ScenePlayback::tempo() const {
    return m_scene.hasTempo ? std::optional<double>(m_scene.bpm) : std::nullopt;
}

// Needs a picture on the stage, since m_source is dereferenced unchecked. The clip's own pace wins
// over the scene's.
VideoPace ScenePlayback::sourcePace() const { return m_source->clip.pace.value_or(m_scene.videoPace); }

double ScenePlayback::glideFraction(const Glide& glide, double songTime) const {
    // A bar of no length ends every glide at once.
    if (!(m_scene.barSeconds > 0)) return 1;
    // Glides last one bar: with bars of 2 s, a glide started at 10 s stands at 0.25 when the song
    // is at 10.5 s.
    return (songTime - glide.start) / m_scene.barSeconds;
}

ScenePlayback::Played ScenePlayback::play(double songTime, const LiveEngine::Frame& frame, double step,
                                          bool warm) {
    // Markers fire as the song passes them: the last marker time < marker time ≤ song time.
    for (const Marker& marker : m_scene.markers)
        if (marker.time > m_lastMarker && marker.time <= songTime) recall(marker, songTime);
    // Moved on only after the loop, so several markers inside one step all fire, in list order.
    // With the last time at 9.99 s and the song at 10.02 s, markers at 10.00 and 10.01 both do.
    m_lastMarker = songTime;

    Stack drawn;
    std::optional<double> glide;
    if (m_glide) {
        // The glide ends only here, so a recall on its last frame still starts from its in-between stack.
        const double f = glideFraction(*m_glide, songTime);
        if (f >= 1) {
            m_glide.reset();
            drawn = m_current;
        } else {
            // m_current already holds the target while a glide runs, so the in-between stack has
            // to be worked out anew for each frame.
            drawn = Stack::glided(m_glide->from, m_glide->to, f);
            glide = m_scene.barSeconds;
        }
    } else {
        drawn = m_current;
    }

    // Comes before the clip is advanced and the look is filled, so a new picture moves, and its
    // fade is reported, in the same frame.
    changePictureAutomatically(drawn, songTime, frame);

    if (m_source && m_source->isVideo()) {
        const VideoPace pace = sourcePace();
        m_source->advanceClip(StageExporter::clipBarLength(pace, tempo(), m_scene.barSeconds), step,
                              factor(pace, tempo(), true), songTime);
    }

    Played played;
    playMediaLayers(drawn, songTime, step, warm, played.look.layerTextures);

    StageRenderer::Look& look = played.look;
    // A picture source with no open picture is drawn as aura. This and the copy of the layers must
    // precede the move of `drawn` below.
    look.kind = drawn.source.kind == SourceKind::picture && !m_source ? SourceKind::aura : drawn.source.kind;
    look.baseCards = drawn.layers;
    look.stack = std::move(drawn);
    look.basePicture = warm && m_source ? m_source->texture() : nullptr;
    look.basePictureIdentity = m_source.get();
    // Copied rather than taken: the request is repeated on each frame until clearFade() is called,
    // so a frame that is not drawn does not lose it.
    played.fade = m_fade;
    played.glide = glide;
    return played;
}

// A marker without a layer recalls from the "base" shelf. An unknown shelf, an index outside its
// slots or an empty slot leaves the stack, picture and glide untouched.
void ScenePlayback::recall(const Marker& marker, double songTime) {
    const std::string key = marker.layer.value_or("base");
    const auto shelf = m_scene.shelves.find(key);
    if (shelf == m_scene.shelves.end() || marker.scene < 0) return;
    const SceneSlots& slots = shelf->second.scenes;
    if (marker.scene >= static_cast<std::int64_t>(slots.size())) return;
    const std::optional<SavedScene>& slot = slots[static_cast<std::size_t>(marker.scene)];
    if (!slot) return;

    // A recall during a glide starts from the stack as it looks at this moment, not from the old
    // target, so the picture does not jump.
    Stack from =
        m_glide ? Stack::glided(m_glide->from, m_glide->to, glideFraction(*m_glide, songTime)) : m_current;
    const LayerRef layer = LayerRef::fromKey(key);
    const Stack merged = from.merging(slot->stack, layer);
    Stack target = StageExporter::heldStack(merged.mergingKept(from, layer), m_solo, m_bypass);

    // With reduced motion the new stack applies at once and a fade of one bar stands in for the
    // glide.
    if (m_scene.reduceMotion) {
        m_glide.reset();
        m_fade = m_scene.barSeconds;
    } else {
        m_glide = Glide{std::move(from), target, songTime};
    }
    m_current = std::move(target);
    // The picture follows the target immediately, even though the stack itself is still gliding
    // towards it.
    followSource(m_current.source);
}

void ScenePlayback::followSource(const SourceSettings& source) {
    if (source.kind != SourceKind::picture || !source.mediaPath || source.mediaPath->empty()) {
        // Compared by standard path, so a recall naming the file already on stage leaves its clip
        // running instead of restarting it.
        takeOffSource();
    } else if (!m_source || standardKey(m_source->url()) != standardKey(*source.mediaPath)) {
        takeOffSource();
        if (std::unique_ptr<StageExporter::Picture> picture =
                StageExporter::picture(std::filesystem::path(*source.mediaPath), m_files))
            showSource(std::move(picture), StageExporter::startFractionAfterRecall);
    }
    updatePictureIndex();
}

// Finds the stage's picture in the list so that the next automatic change continues from there.
// The first match wins when a file is listed twice; a picture outside the list leaves no index.
void ScenePlayback::updatePictureIndex() {
    m_pictureIndex.reset();
    if (!m_source) return;
    const std::string key = standardKey(m_source->url());
    for (std::size_t i = 0; i < m_scene.pictures.size(); ++i)
        if (standardKey(m_scene.pictures[i]) == key) {
            m_pictureIndex = static_cast<std::int64_t>(i);
            return;
        }
}

void ScenePlayback::showSource(std::unique_ptr<StageExporter::Picture> picture, double fraction) {
    const auto clip = m_scene.clips.find(standardKey(picture->url()));
    picture->clip = clip != m_scene.clips.end() ? clip->second : defaultClip();
    // The clip must be set and the picture moved in before startClip(), because sourcePace() reads
    // the pace from m_source.
    m_source = std::move(picture);
    if (!m_source->isVideo()) {
        m_source->cameOn = true;
        return;
    }
    const auto remembered = m_positions.find(standardKey(m_source->url()));
    m_source->startClip(
        StageExporter::clipBarLength(sourcePace(), tempo(), m_scene.barSeconds),
        remembered != m_positions.end() ? std::optional<double>(remembered->second) : std::nullopt, fraction);
}

void ScenePlayback::takeOffSource() {
    if (!m_source) return;
    // Noted before the picture is closed; showSource() passes this time to startClip() if the same
    // video returns.
    if (m_source->isVideo()) m_positions[standardKey(m_source->url())] = m_source->time;
    m_source->close();
    // Retired instead of destroyed, because the look identifies the picture by its address and a
    // freed address could be given to a later one.
    m_retired.push_back(std::move(m_source));
}

void ScenePlayback::changePictureAutomatically(const Stack& drawn, double songTime, const LiveFrame& frame) {
    if (drawn.source.kind != SourceKind::picture || !m_source || m_scene.pictureAuto == PictureAuto::off ||
        m_scene.pictures.size() < 2)
        return;
    if (m_scene.pictureAuto == PictureAuto::hits) {
        const auto hitPulse = static_cast<std::size_t>(Pulse::hit);
        const double hit = hitPulse < frame.pulses.size() ? frame.pulses[hitPulse] : 0.0;
        const double beat = m_scene.bpm <= 1 ? StageExporter::beatAtStandstill
                                             : std::max(60.0 / m_scene.bpm, StageExporter::shortestBeat);
        // A strong hit that comes too soon leaves the trigger armed, so the change still happens
        // if the level holds until a beat has passed. At 120 bpm that beat is 0.5 s, or
        // shortestBeat if longer.
        if (m_armed && hit > StageExporter::hitChangeLevel && songTime - m_lastChange > beat) {
            m_armed = false;
            changePicture(songTime, StageExporter::hitChangeFade);
        } else if (hit < StageExporter::hitRearmLevel) {
            // Levels between the two thresholds change nothing, so one hit wavering around the
            // upper one causes a single change.
            m_armed = true;
        }
        return;
    }
    if (!m_scene.hasTempo) return;
    const double beats = StageExporter::beatsPerBarStep[static_cast<int>(m_scene.pictureAuto) - 1];
    const auto barStep = static_cast<std::int64_t>(std::trunc(frame.beats / beats));
    // The first frame to get here only records its step. With 4 beats a step, beat 7.9 is step 1
    // and beat 8.0 is step 2, which triggers the change.
    if (m_lastStep && *m_lastStep != barStep)
        changePicture(songTime, std::min(m_scene.barSeconds * StageExporter::barChangeFadeShare,
                                         StageExporter::barChangeFadeLongest));
    m_lastStep = barStep;
}

void ScenePlayback::changePicture(double songTime, double fade) {
    const auto n = static_cast<std::int64_t>(m_scene.pictures.size());
    std::int64_t i = m_pictureIndex.value_or(-1);
    std::unique_ptr<StageExporter::Picture> taken;
    for (std::int64_t tries = 0; tries < n && !taken; ++tries) {
        // Wraps around the list: of 3 pictures, index 2 leads to 0, and no index (-1) also leads
        // to 0. The n-th try is the current picture itself, which is reopened if no other opens.
        i = ((i + 1) % n + n) % n;
        const std::filesystem::path& path = m_scene.pictures[static_cast<std::size_t>(i)];
        if (m_missing.contains(path.string())) continue;
        if (m_files.exists(path)) taken = StageExporter::openPicture(path, m_files);
        if (!taken) m_missing.insert(path.string());
    }
    // When nothing opens, the old picture, its index and the change count all stay as they were,
    // and no fade is requested.
    if (!taken) return;
    m_pictureIndex = i;
    m_lastChange = songTime;
    ++m_changes;
    // Must come before showSource(), which overwrites m_source and looks up the position stored
    // here.
    takeOffSource();
    showSource(std::move(taken), StageExporter::changeFraction(m_changes, m_seed));
    m_fade = fade;
}

void ScenePlayback::playMediaLayers(const Stack& drawn, double songTime, double step, bool warm,
                                    std::map<Uuid, const gl::Texture*>& textures) {
    std::set<std::string> advanced;  // the files whose clip this frame has already moved
    // Layers naming the same file share one picture. Walking from the end of the list, the first
    // layer met sets its clip and pace and moves it; the others only take the texture, so the
    // video does not run at double speed.
    for (auto layer = drawn.upper.rbegin(); layer != drawn.upper.rend(); ++layer) {
        if (layer->source.kind != SourceKind::picture || !layer->source.mediaPath) continue;
        const std::string& path = *layer->source.mediaPath;
        auto found = m_layerPictures.find(path);
        if (found == m_layerPictures.end()) {
            if (m_missing.contains(path)) continue;
            std::unique_ptr<StageExporter::Picture> opened = StageExporter::openPicture(path, m_files);
            if (!opened) {
                m_missing.insert(path);
                continue;
            }
            // Opened pictures stay in the map, so a layer that disappears and returns finds its
            // clip where it last stood.
            found = m_layerPictures.emplace(path, std::move(opened)).first;
        }
        StageExporter::Picture& picture = *found->second;
        if (advanced.insert(path).second) {
            picture.clip = layer->clip;
            const VideoPace pace = layerPace(*layer);
            const std::optional<double> bar = StageExporter::clipBarLength(pace, tempo(), m_scene.barSeconds);
            if (!picture.cameOn) picture.startClip(bar, std::nullopt, StageExporter::startFractionOfLayer);
            picture.advanceClip(bar, step, factor(pace, tempo(), true), songTime);
        }
        if (warm)
            if (const gl::Texture* texture = picture.texture()) textures[layer->id] = texture;
    }
}

}  // namespace tessaron
