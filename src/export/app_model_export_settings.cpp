// The export card's choices on the central model: the kind, the part of the song, the shapes with their
// framings, the part chosen by hand and its loop play, and the setups remembered per song, so that each
// song's card opens the way it was left.
#include <algorithm>
#include <cmath>

#include "app/app_model.h"
#include "app/settings_reading.h"
#include "platform/core/json.h"
#include "platform/store/defaults.h"
#include "sources/song_services.h"

namespace tessaron {

namespace {

// A stored part or point of exactly two numbers.
std::optional<std::pair<double, double>> twoNumbers(const std::optional<StoredPair>& stored) {
    // A list of any other length counts as nothing stored, which also keeps the two reads below in
    // range.
    if (!stored || stored->size() != 2) return std::nullopt;
    return std::pair((*stored)[0], (*stored)[1]);
}

}  // namespace

std::map<std::string, ExportSongSetup> modelExportSongSetups(const AppModel& model) {
    return model.loadExportSongSetups();
}

void AppModel::setExportKind(VideoKind kind) {
    TESSARON_ASSERT_MAIN();
    exportKind.set(kind);
    m_defaults.set(settings::exportKind, std::string(enumName(kind)));
}

void AppModel::setExportWhat(ExportWhat what) {
    TESSARON_ASSERT_MAIN();
    exportWhat.set(what);
    m_defaults.set(settings::exportWhat, std::string(enumName(what)));
}

void AppModel::setExportShapes(std::vector<VideoFormat> shapes) {
    TESSARON_ASSERT_MAIN();
    std::vector<std::string> names;
    // The names are collected before the list is moved into the observable on the next line.
    for (VideoFormat shape : shapes) names.emplace_back(enumName(shape));
    exportShapes.set(std::move(shapes));
    m_defaults.set(settings::exportShapes, names);
}

// Adds or removes one shape, moves the focus along with it and stores the new list.
void AppModel::toggleExportShape(VideoFormat shape) {
    TESSARON_ASSERT_MAIN();
    std::vector<VideoFormat> list = exportShapes.get();
    // An empty list stands for the current video format. Toggling that same format therefore finds
    // a list of one and changes nothing, while toggling another gives both.
    if (list.empty()) list.push_back(videoFormat.get());
    auto found = std::find(list.begin(), list.end(), shape);
    if (found != list.end()) {
        // The last shape cannot be taken away.
        if (list.size() < 2) return;
        list.erase(found);
        if (exportFocus.get() == shape) setExportFocus(std::nullopt);
    } else {
        list.push_back(shape);
        setExportFocus(shape);
    }
    setExportShapes(std::move(list));
}

// Holds the point to 0 to 1 on both axes. Nothing is stored here; rememberExportSetup writes the
// framings with the song's setup.
void AppModel::setExportFraming(VideoFormat shape, double x, double y) {
    TESSARON_ASSERT_MAIN();
    std::map<VideoFormat, Point> framings = exportFramings.get();
    framings[shape] = Point{std::clamp(x, 0.0, 1.0), std::clamp(y, 0.0, 1.0)};
    exportFramings.set(std::move(framings));
}

void AppModel::setExportFocus(std::optional<VideoFormat> shape) { exportFocus.set(shape); }

void AppModel::setExportHover(std::optional<VideoFormat> shape) { exportHover.set(shape); }

// Turns two fractions of the song into a part at least half a second long. In a song of 200
// seconds the shortest part is 0.0025, so 0.5 to 0.5 becomes 0.5 to 0.5025.
AppModel::ClosedRange AppModel::normalizedPart(double lower, double upper) const {
    const double d = player->duration();
    // A song of half a second or less is taken whole. The first test also keeps a length of zero
    // out of the divisions.
    if (d <= 0.001 || 0.5 / d >= 1) return {0, 1};
    const double shortest = 0.5 / d;
    // Stopping short of 1 leaves room for the shortest part after the lower end.
    const double a = std::clamp(lower, 0.0, 1 - shortest);
    const double b = std::clamp(upper, 0.0, 1.0);
    if (b - a >= shortest) return {a, b};
    // The lower end wins, also when the ends are reversed: 0.8 and 0.3 in that song give 0.8 to
    // 0.8025.
    if (b < 1) return {a, a + shortest};
    // Here b is 1 and a was held to 1 - shortest, so for ordinary numbers only rounding leads to
    // this line.
    return {1 - shortest, 1};
}

void AppModel::setExportPart(double lower, double upper) {
    TESSARON_ASSERT_MAIN();
    exportPart.set(normalizedPart(lower, upper));
    if (exportWhat.get() != ExportWhat::part) setExportWhat(ExportWhat::part);
    if (!playingPart.get()) return;
    SongPlayer* songs = songPlayer(*this);
    if (!songs) return;
    const auto [start, end] = exportRange();
    const double t = songs->currentTime();
    // While the part plays, the song jumps to its start only if the playhead is now outside, with
    // 0.05 seconds of slack before the start.
    if (t < start - 0.05 || t > end) songs->seek(start);
}

// Moves the part along the song by whole steps and keeps its length.
void AppModel::shiftExportPart(std::int64_t steps, bool fine) {
    TESSARON_ASSERT_MAIN();
    const double d = player->duration();
    if (!(d > 0) || steps == 0) return;
    double step = 1;
    if (analysis.get() && analysis.get()->bpm) {
        if (std::optional<double> tempo = currentBPM()) {
            // Four beats at the current tempo: 2 seconds at 120 beats a minute, and half a second
            // when fine. A tempo below 1 counts as 1, which bounds the step.
            step = 240 / std::max(*tempo, 1.0);
            if (fine) step /= 4;
        } else {
            step = fine ? 0.5 : 2;
        }
    }
    const auto [start, end] = exportRange();
    const double length = end - start;
    // A part that fills the song, to within 0.01 seconds, has nowhere to go.
    if (!(length < d - 0.01)) return;
    // Only the start is held, so the part stops at the song's end without shrinking: 180 to 195 in
    // a song of 200, moved by 8 seconds, lands on 185 to 200.
    const double from = std::clamp(start + step * static_cast<double>(steps), 0.0, d - length);
    setExportPart(from / d, (from + length) / d);
    // setExportPart seeks only when the playhead has fallen outside; after a shift, play begins
    // again at the new start in any case.
    if (playingPart.get()) {
        if (SongPlayer* songs = songPlayer(*this)) songs->seek(from);
    }
}

// Works only while the card is in its setup. Switching off clears the flag even without a player,
// but switching on needs one.
void AppModel::togglePartPlay() {
    TESSARON_ASSERT_MAIN();
    const std::optional<ExportStage>& card = exportStage.get();
    if (!card || card->kind != ExportStage::Kind::setup) return;
    SongPlayer* songs = songPlayer(*this);
    if (playingPart.get()) {
        playingPart.set(false);
        if (songs) songs->pause();
        return;
    }
    if (!songs) return;
    songs->seek(exportRange().first);
    songs->play();
    playingPart.set(true);
}

std::map<std::string, ExportSongSetup> AppModel::loadExportSongSetups() const {
    // Read song by song: the table is written back whole, so one setup that does not read must not
    // cost every other song its setup at the next save.
    return readLenientTable<ExportSongSetup>(m_defaults, settings::exportSongs);
}

// Writes the whole table from memory, so exportSongSetups must hold each song that is to keep its
// setup.
void AppModel::saveExportSongSetups() {
    TESSARON_ASSERT_MAIN();
    Json table = Json::object();
    for (const auto& [song, setup] : exportSongSetups) table[song] = setup.toJSON();
    m_defaults.set(settings::exportSongs, nlohmann::json(table));
}

// Replaces all that was remembered for the current song. With no part chosen the stored part stays
// unset, and with no current song nothing is written.
void AppModel::rememberExportSetup() {
    TESSARON_ASSERT_MAIN();
    const std::optional<std::string> song = currentSong();
    if (!song) return;
    ExportSongSetup setup;
    setup.what = std::string(enumName(exportWhat.get()));
    if (const std::optional<ClosedRange>& part = exportPart.get())
        setup.part = StoredPair{part->lower, part->upper};
    for (const auto& [shape, point] : exportFramings.get())
        setup.framings[std::string(enumName(shape))] = StoredPair{point.x, point.y};
    exportSongSetups[*song] = std::move(setup);
    saveExportSongSetups();
}

// Loads the current song's choices into the card. A song without a setup gets no part and no
// framings, so the previous song's do not carry over.
void AppModel::applySongExportSetup() {
    TESSARON_ASSERT_MAIN();
    const ExportSongSetup* setup = nullptr;
    if (const std::optional<std::string> song = currentSong()) {
        auto found = exportSongSetups.find(*song);
        if (found != exportSongSetups.end()) setup = &found->second;
    }

    // Stored parts are scaled by the song's length unchecked later on, so only a part inside the song
    // is taken: [−1e300, 1e300] would otherwise export far past the song's ends.
    std::optional<ClosedRange> part;
    if (setup) {
        if (auto pair = twoNumbers(setup->part)) {
            const auto [lower, upper] = *pair;
            if (std::isfinite(lower) && std::isfinite(upper) && lower >= 0 && upper <= 1 && upper > lower)
                part = ClosedRange{lower, upper};
        }
    }
    // Set directly, because setExportPart would also switch the card to the part and store that as
    // the general choice.
    exportPart.set(part);

    std::map<VideoFormat, Point> framings;
    if (setup) {
        for (const auto& [name, stored] : setup->framings) {
            // An entry with an unknown shape name or a malformed point is skipped, and the others
            // still count.
            std::optional<VideoFormat> shape = enumFromName<VideoFormat>(name);
            std::optional<std::pair<double, double>> point = twoNumbers(stored);
            // Held to the stage as the setter holds it: the preview and the export read the same place.
            if (shape && point)
                framings[*shape] =
                    Point{std::clamp(point->first, 0.0, 1.0), std::clamp(point->second, 0.0, 1.0)};
        }
    }
    exportFramings.set(std::move(framings));
    setExportFocus(std::nullopt);
    setExportHover(std::nullopt);

    // The general choice is the starting point, and the song's own replaces it when its name can
    // be read.
    ExportWhat what = readName<ExportWhat>(m_defaults, settings::exportWhat);
    if (setup && setup->what) {
        if (std::optional<ExportWhat> own = enumFromName<ExportWhat>(*setup->what)) what = *own;
    }
    // Without a usable part there is nothing to cut to, so the whole song is chosen.
    if (what == ExportWhat::part && !part) what = ExportWhat::wholeSong;
    // Not through setExportWhat, so that applying one song's setup leaves the stored general
    // choice as it was.
    exportWhat.set(what);
}

}  // namespace tessaron
