// The song's time line: markers kept in time order, moved, dropped and removed; the loop region's
// edges; snapping scrubber positions to the song's bars and beats; and the stretch an export covers.
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/app_model.h"
#include "platform/core/haptics.h"
#include "platform/store/defaults.h"
#include "sources/song_services.h"

namespace tessaron {

namespace {

constexpr double kGripGap = 0.002;  // loop grips closer than this (fraction of the song) clear the region

}  // namespace

// Edges within 0.0005 of the song's ends count as no region, so tiny offsets do not make a loop.
bool AppModel::loopRegionSet() const { return loopStart.get() > 0.0005 || loopEnd.get() < 0.9995; }

// Every marker edit here ends in this call, which restores time order. Markers at equal times keep
// their given order, and an empty list removes the song's entry instead of storing an empty one.
void AppModel::setMarkers(std::vector<Marker> markers, const std::string& song, bool save) {
    TESSARON_ASSERT_MAIN();
    std::stable_sort(markers.begin(), markers.end(),
                     [](const Marker& a, const Marker& b) { return a.time < b.time; });
    book.modify([&](SceneBook& b) {
        if (markers.empty()) {
            b.markers.erase(song);
        } else {
            b.markers[song] = std::move(markers);
        }
    });
    // Without save the change lives only in memory, which suits the many small moves of a drag.
    if (save) book.get().save(m_defaults);
}

// The current song's markers when it has any; none otherwise.
static std::optional<std::pair<std::string, std::vector<Marker>>> songMarkers(const AppModel& model) {
    const std::optional<std::string> song = model.currentSong();
    if (!song) return std::nullopt;
    auto found = model.book.get().markers.find(*song);
    if (found == model.book.get().markers.end()) return std::nullopt;
    // This is a copy, so edits take effect only when handed back to setMarkers.
    return std::pair(*song, found->second);
}

void AppModel::moveMarker(const Uuid& id, double time) {
    TESSARON_ASSERT_MAIN();
    auto marks = songMarkers(*this);
    if (!marks) return;
    auto& [song, markers] = *marks;
    auto it = std::find_if(markers.begin(), markers.end(), [&](const Marker& m) { return m.id == id; });
    if (it == markers.end()) return;
    // A negative duration would make the clamp's bounds cross, which std::clamp does not allow.
    const double d = std::max(player->duration(), 0.0);
    // NaN must be caught first: it passes through clamp and would break the ordering the sort
    // relies on.
    it->time = std::isnan(time) ? 0.0 : std::clamp(time, 0.0, d);
    setMarkers(std::move(markers), song, false);
}

// Finishes a move: the dropped marker wins over others less than a beat away, and the result is
// saved. With a beat of 0.5 s, a drop at 10.0 removes a marker at 10.4 but keeps one at 10.5.
void AppModel::dropMarker(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    auto marks = songMarkers(*this);
    if (!marks) return;
    auto& [song, markers] = *marks;
    auto it = std::find_if(markers.begin(), markers.end(), [&](const Marker& m) { return m.id == id; });
    if (it == markers.end()) return;
    // Copied because erase_if shifts the elements, so the iterator could point at another marker
    // midway.
    const Marker dropped = *it;
    const double beat = oneBeat();
    std::erase_if(markers, [&](const Marker& m) {
        return m.id != dropped.id && std::abs(m.time - dropped.time) < beat;
    });
    setMarkers(std::move(markers), song, true);
}

void AppModel::removeMarker(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    auto marks = songMarkers(*this);
    if (!marks) return;
    auto& [song, markers] = *marks;
    std::erase_if(markers, [&](const Marker& m) { return m.id == id; });
    setMarkers(std::move(markers), song, true);
    m_services.haptics->perform(Haptics::Pattern::alignment);
}

// Returns true when the move cleared the region, false when the edge was set. With the start at
// 0.4, an end moved to 0.401 lies within the grip gap and resets the loop to the whole song.
bool AppModel::moveLoopEdge(bool end, double fraction) {
    TESSARON_ASSERT_MAIN();
    const double f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    if (end) {
        if (f <= loopStart.get() + kGripGap) {
            resetLoop();
            return true;
        }
        loopEnd.set(f);
    } else {
        if (f >= loopEnd.get() - kGripGap) {
            resetLoop();
            return true;
        }
        loopStart.set(f);
    }
    return false;
}

void AppModel::resetLoop() {
    TESSARON_ASSERT_MAIN();
    loopStart.set(0.0);
    loopEnd.set(1.0);
}

std::optional<std::pair<double, std::int64_t>> AppModel::snapToBar(double fraction) const {
    const std::optional<SongAnalysis>& song = analysis.get();
    const double d = player->duration();
    // Written as !(x > 0) so that NaN is rejected along with zero and negatives.
    if (!song || !song->bpm || !(*song->bpm > 0) || !(d > 0)) return std::nullopt;
    const double t = d * fraction;
    // Four beats of 60 / bpm seconds: at 120 bpm a bar lasts 2 s. With an offset of 0.5 s, a
    // position of 12.3 s rounds to bar 6 at 12.5 s.
    const double bar = 240 / *song->bpm;
    const double n = std::round((t - song->beatOffset) / bar);
    const double s = song->beatOffset + bar * n;
    // A bar line wins only if it lies inside the song and is no farther away than the nearer end.
    if (s > 0 && s < d && std::abs(t - s) <= std::min(t, d - t)) {
        return std::pair(s / d, static_cast<std::int64_t>(n));
    }
    // The song's ends carry the extreme integers as their numbers, which keeps them distinct from
    // ordinary bars.
    if (t < d / 2) return std::pair(0.0, std::numeric_limits<std::int64_t>::min());
    return std::pair(1.0, std::numeric_limits<std::int64_t>::max());
}

std::optional<std::pair<double, std::int64_t>> AppModel::snapToBeat(double fraction) const {
    const std::optional<SongAnalysis>& song = analysis.get();
    const double d = player->duration();
    if (!song || !song->bpm || !(*song->bpm > 0) || !(d > 0)) return std::nullopt;
    const double t = d * fraction;
    const double beat = 60 / *song->bpm;
    const double n = std::round((t - song->beatOffset) / beat);
    // Only the position is clamped, not the beat number: at 120 bpm with an offset of 0.3 s,
    // position 0 gives beat -1 at -0.2 s, returned as fraction 0 with number -1.
    const double s = std::clamp(song->beatOffset + beat * n, 0.0, d);
    return std::pair(s / d, static_cast<std::int64_t>(n));
}

// The result is in seconds. A loop or part that is not set falls through to the whole song.
std::pair<double, double> AppModel::exportRange() const {
    const double d = player->duration();
    switch (exportWhat.get()) {
        case ExportWhat::wholeSong:
            break;
        case ExportWhat::loopStretch:
            if (loopRegionSet()) return {d * loopStart.get(), d * loopEnd.get()};
            break;
        case ExportWhat::fromHere: {
            SongPlayer* songs = songPlayer(*this);
            const double t = songs ? songs->currentTime() : 0.0;
            // Starting near the end still leaves the last second to export: at 179.6 s of 180 the
            // range begins at 179. Songs under a second start at 0.
            return {std::min(t, std::max(d - 1, 0.0)), d};
        }
        case ExportWhat::part:
            if (const std::optional<ClosedRange>& part = exportPart.get()) {
                return {d * part->lower, d * part->upper};
            }
            break;
    }
    return {0.0, d};
}

}  // namespace tessaron
