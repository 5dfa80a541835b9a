/*
 * Opens the pictures and videos an export shows and keeps each video's position from frame to
 * frame. A Picture owns its media source: startClip places `time` in the clip's window,
 * advanceClip moves it on, and texture() asks the source for the picture at that time. The window
 * is worked out anew on each call, so a changed `clip` or bar length counts from the next one. The
 * static helpers keep no state of their own.
 */
#include "export/stage_exporter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "export/texture_files.h"
#include "stage/media_source.h"

namespace tessaron {

double StageExporter::changeFraction(std::int64_t count, std::int64_t seed) {
    const double value =
        std::sin(static_cast<double>(count) * 12.9898 + static_cast<double>(seed)) * 43758.5453;
    // Truncating, unlike flooring, leaves a negative value's fraction negative: -3.25 gives -0.25,
    // not 0.75.
    return value - std::trunc(value);
}

std::unique_ptr<StageExporter::Picture> StageExporter::picture(const std::filesystem::path& url,
                                                               TextureFiles& files) {
    if (!files.exists(url)) return nullptr;
    return openPicture(url, files);
}

std::unique_ptr<StageExporter::Picture> StageExporter::openPicture(const std::filesystem::path& url,
                                                                   TextureFiles& files) {
    const std::optional<MediaSource::Kind> kind = MediaSource::kind(url);
    if (!kind) return nullptr;
    std::unique_ptr<TextureSource> media =
        *kind == MediaSource::Kind::image ? files.loadStill(url) : files.openVideo(url);
    if (!media) return nullptr;
    return std::make_unique<Picture>(url, std::move(media));
}

std::optional<double> StageExporter::clipBarLength(VideoPace pace, std::optional<double> tempo,
                                                   double barSeconds) {
    return barLength(pace, barSeconds, tempo);
}

Stack StageExporter::heldStack(Stack stack, const std::optional<Uuid>& solo, bool bypass) {
    std::vector<Uuid> offGroups;
    for (const CardGroup& group : stack.groups)
        if (!group.enabled) offGroups.push_back(group.id);
    bool soloHere = false;
    // This search must finish before the pass below changes any card: a solo id that is not in
    // this stack has to leave the cards as they are, not switch them all off.
    if (solo) stack.forEachCard([&](const EffectLayer& card) { soloHere = soloHere || card.id == *solo; });
    stack.forEachCard([&](EffectLayer& card) {
        // The group hold comes first so that a solo, assigned after it, can switch a card of a
        // disabled group back on.
        if (card.group && std::find(offGroups.begin(), offGroups.end(), *card.group) != offGroups.end())
            card.enabled = false;
        if (bypass)
            card.enabled = false;
        else if (soloHere)
            card.enabled = card.id == *solo;
    });
    return stack;
}

StageExporter::Picture::Picture(std::filesystem::path url, std::unique_ptr<TextureSource> media)
    : m_url(std::move(url)), m_media(std::move(media)) {}

StageExporter::Picture::~Picture() = default;

// After close() this is false even for a video, so startClip and advanceClip then leave `time`
// alone.
bool StageExporter::Picture::isVideo() const { return m_media && m_media->duration().has_value(); }

double StageExporter::Picture::duration() const { return m_media ? m_media->duration().value_or(0.0) : 0.0; }

ClipWindow StageExporter::Picture::window(std::optional<double> barLength) const {
    return clipWindow(clip, duration(), barLength);
}

void StageExporter::Picture::startClip(std::optional<double> barLength, std::optional<double> remembered,
                                       double fraction) {
    // Set ahead of the return below, so a still counts as started too.
    cameOn = true;
    if (!isVideo()) return;
    const ClipWindow w = window(barLength);
    switch (clip.plays) {
        case ClipPlays::restart:
        case ClipPlays::song:
            time = w.start;
            break;
        case ClipPlays::resume:
            time = remembered && w.start <= *remembered && *remembered <= w.end ? *remembered : w.start;
            break;
        case ClipPlays::random:
            // With a window of 2 to 10 s and a fraction of 0.5, the clip starts at 2 + 7.8 × 0.5 =
            // 5.9 s. A window shorter than the room starts at its beginning.
            time = w.start + std::max(w.end - w.start - randomStartRoom, 0.0) * fraction;
            break;
    }
}

void StageExporter::Picture::advanceClip(std::optional<double> barLength, double step, double rate,
                                         double songTime) {
    if (!isVideo()) return;
    const ClipWindow w = window(barLength);
    // The floor keeps the divisor of fmod above zero; an empty window would otherwise turn `time`
    // into NaN.
    const double span = std::max(w.end - w.start, shortestClipWindow);
    const double x = clip.plays == ClipPlays::song ? songTime * rate : step * rate + time - w.start;
    double into = std::fmod(x, span);
    // fmod keeps the sign of x. In a window of 2 to 6 s, a time of 1.5 s and a step of 0.2 s at
    // rate 1 give x = -0.3, which becomes 3.7, so `time` is 5.7 s.
    if (into < 0) into += span;
    if (into >= span) into = 0;  // a tiny negative remainder rounds up to the span itself
    time = w.start + into;
}

const gl::Texture* StageExporter::Picture::texture() { return m_media ? m_media->texture(time) : nullptr; }

void StageExporter::Picture::close() { m_media.reset(); }

}  // namespace tessaron
