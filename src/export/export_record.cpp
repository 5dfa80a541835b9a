// Records are read and written by hand rather than through a generic coder so that the stored keys stay
// exactly the field names, optional fields are left out instead of written as null, and one damaged record
// costs only itself.
#include "export/export_record.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "audio/song_analysis.h"
#include "export/video_format.h"
#include "kit/values/time_texts.h"
#include "platform/core/base64.h"
#include "platform/core/bookmark.h"
#include "platform/core/file_io.h"
#include "platform/core/folders.h"
#include "platform/core/guarded_file.h"
#include "platform/core/json.h"

namespace tessaron {
namespace {

// Turns export records into JSON and back, keeps the list of them in one file in the data folder,
// and works out what is shown about a record: its levels, sizes, files and captions. Loading and
// storing are tied by a flag: a load that could not take in the whole file raises it, and the next
// store then moves that file aside before writing a new one. A load therefore has to come before
// the first store, or unreadable content would be replaced without a copy. The date functions
// serve the "made" field, whose text has to parse or the record is dropped.
constexpr const char* kFileName = "Exports.json";

Json numbers(const std::vector<double>& list) {
    Json array = Json::array();
    for (double v : list) array.push_back(jsonNumber(v));
    return array;
}

Json pairs(const std::map<std::string, StoredPair>& map) {
    Json object = Json::object();
    for (const auto& [key, pair] : map) object[key] = numbers(pair);
    return object;
}

// Keys written through here are read with optional() in the fromJSON methods, so a record without
// the value still loads.
template <class T>
void putOptional(Json& json, const char* key, const std::optional<T>& value) {
    if (value) json[key] = jsonValue(*value);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Dates

std::string isoDateText(std::chrono::sys_seconds date) {
    // Rounding down, not toward zero, keeps the time of day positive before 1970: one second
    // before the epoch gives day -1 and 23:59:59, so 1969-12-31T23:59:59Z.
    const auto days = std::chrono::floor<std::chrono::days>(date);
    const std::chrono::year_month_day ymd{days};
    const std::chrono::hh_mm_ss<std::chrono::seconds> time{date - days};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

// Reads the text from left to right with one cursor, which the two helpers move only when they
// match. Takes more than isoDateText writes: a fraction of a second and an offset from UTC are
// accepted too.
std::optional<std::chrono::sys_seconds> parseIsoDate(std::string_view text) {
    std::size_t at = 0;
    auto digits = [&](std::size_t count, int& out) {
        if (at + count > text.size()) return false;
        out = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = text[at + i];
            if (c < '0' || c > '9') return false;
            out = out * 10 + (c - '0');
        }
        at += count;
        return true;
    };
    auto literal = [&](char c) {
        if (at >= text.size() || text[at] != c) return false;
        ++at;
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The order of the calls is the format itself, since each one starts where the last one
    // stopped; the first mismatch ends the chain.
    if (!digits(4, y) || !literal('-') || !digits(2, mo) || !literal('-') || !digits(2, d) || !literal('T') ||
        !digits(2, h) || !literal(':') || !digits(2, mi) || !literal(':') || !digits(2, s))
        return std::nullopt;
    // A fraction needs at least one digit and is then dropped, not rounded: 05.900 seconds counts
    // as 5.
    if (literal('.')) {
        const std::size_t first = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        if (at == first) return std::nullopt;
    }
    int offsetMinutes = 0;
    if (!literal('Z')) {
        if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return std::nullopt;
        const int sign = text[at++] == '-' ? -1 : 1;
        int oh = 0, om = 0;
        if (!digits(2, oh)) return std::nullopt;
        // The result is ignored because the colon is optional: +05:30 and +0530 both give 330
        // minutes.
        literal(':');
        if (!digits(2, om) || oh > 23 || om > 59) return std::nullopt;
        offsetMinutes = sign * (oh * 60 + om);
    }
    if (at != text.size()) return std::nullopt;
    // The digits alone would let February 30 through; ok() turns it away. Second 60 is let in for
    // leap seconds and rolls over, so 23:59:60 becomes midnight of the next day.
    const std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(mo)),
                                          std::chrono::day(static_cast<unsigned>(d))};
    if (!ymd.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
    // An offset ahead of UTC is taken away to get back to UTC: 2024-03-01T01:30:00+02:00 becomes
    // 2024-02-29T23:30:00Z.
    return std::chrono::sys_days(ymd) + std::chrono::hours(h) + std::chrono::minutes(mi) +
           std::chrono::seconds(s) - std::chrono::minutes(offsetMinutes);
}

// ---------------------------------------------------------------------------------------------------
// JSON

std::optional<ExportRecord::Video> ExportRecord::Video::fromJSON(const Json& json) {
    Video v;
    std::optional<std::string> bookmarkText;
    JsonObjectReader r(json);
    r.required("path", v.path).optional("bookmark", bookmarkText).required("format", v.format);
    r.required("width", v.width).required("height", v.height).required("fps", v.fps);
    if (!r.ok()) return std::nullopt;
    // A bookmark that is present but does not decode rejects the video; one that is absent is
    // fine, and resolveVideo then goes by the path alone.
    if (bookmarkText) {
        v.bookmark = base64Decode(*bookmarkText);
        if (!v.bookmark) return std::nullopt;
    }
    return v;
}

Json ExportRecord::Video::toJSON() const {
    Json json = Json::object();
    json["path"] = path;
    if (bookmark) json["bookmark"] = base64Encode(*bookmark);
    json["format"] = format;
    json["width"] = width;
    json["height"] = height;
    json["fps"] = fps;
    return json;
}

std::optional<ExportRecord> ExportRecord::fromJSON(const Json& json) {
    ExportRecord e;
    std::string made;
    std::optional<std::vector<double>> levels;
    JsonObjectReader r(json);
    r.required("id", e.id).required("made", made).required("title", e.title);
    r.optional("artist", e.artist).optional("scene", e.scene).optional("song", e.song);
    r.optional("start", e.start).optional("end", e.end).optional("part", e.part);
    r.required("framings", e.framings).optional("quality", e.quality).optional("kind", e.kind);
    r.optional("stillAt", e.stillAt).required("sound", e.sound).required("videos", e.videos);
    r.optional("levels", levels).optional("number", e.number).optional("tape", e.tape);
    // Checked before the date is parsed, because the made text means something only once the
    // required fields were read.
    if (!r.ok()) return std::nullopt;
    std::optional<std::chrono::sys_seconds> date = parseIsoDate(made);
    if (!date) return std::nullopt;
    e.made = *date;
    if (levels) e.levels = std::vector<float>(levels->begin(), levels->end());
    return e;
}

Json ExportRecord::toJSON() const {
    Json json = Json::object();
    json["id"] = id.text();
    json["made"] = isoDateText(made);
    json["title"] = title;
    putOptional(json, "artist", artist);
    putOptional(json, "scene", scene);
    putOptional(json, "song", song);
    putOptional(json, "start", start);
    putOptional(json, "end", end);
    if (part) json["part"] = numbers(*part);
    // Written even when empty, since fromJSON requires the key.
    json["framings"] = pairs(framings);
    putOptional(json, "quality", quality);
    putOptional(json, "kind", kind);
    putOptional(json, "stillAt", stillAt);
    json["sound"] = sound;
    json["videos"] = jsonValue(videos);
    // No levels and an empty list are different and stay so: the first leaves the key out, the
    // second writes an empty array.
    if (levels) {
        Json array = Json::array();
        for (float v : *levels) array.push_back(jsonNumber(v));
        json["levels"] = std::move(array);
    }
    putOptional(json, "number", number);
    putOptional(json, "tape", tape);
    return json;
}

std::optional<ExportSongSetup> ExportSongSetup::fromJSON(const Json& json) {
    ExportSongSetup s;
    JsonObjectReader r(json);
    r.optional("what", s.what).optional("part", s.part).required("framings", s.framings);
    if (!r.ok()) return std::nullopt;
    return s;
}

Json ExportSongSetup::toJSON() const {
    Json json = Json::object();
    putOptional(json, "what", what);
    if (part) json["part"] = numbers(*part);
    json["framings"] = pairs(framings);
    return json;
}

// ---------------------------------------------------------------------------------------------------
// The library file

namespace {

// Set by a load that found something it could not read; the file is then kept aside before the next
// store replaces it. Main thread only, like the library.
bool g_keepAsideBeforeStore = false;

// The time is UTC and goes down to the second, so two calls within one second give the same text;
// keepAside tells those apart by a number.
std::string stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// Renames `file` to "<file>.unreadable-<stamp>[-n]", never replacing anything. True when it was kept.
bool keepAside(const std::filesystem::path& file) {
    const std::string base = file.string() + ".unreadable-" + stamp();
    std::filesystem::path target = base;
    std::error_code ec;
    // The link itself is looked at, not its target, so a dangling link also counts as a taken
    // name. The names tried are the base, then base-2, base-3 and so on.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(target, ec)); ++n)
        target = base + "-" + std::to_string(n);
    // The move refuses to replace too, which covers a name taken between the check above and this
    // call.
    return moveWithoutReplacing(file, target).ok();
}

}  // namespace

// Also makes the folder, so a path returned here is ready for store to write to. Without a data
// folder there is no path: store then returns false and load gives an empty list.
std::optional<std::filesystem::path> ExportRecord::storeURL() {
    const std::filesystem::path folder = dataFolder();
    if (folder.empty()) return std::nullopt;
    makeFolders(folder);
    return folder / kFileName;
}

bool ExportRecord::store(const std::vector<ExportRecord>& list) {
    const std::optional<std::filesystem::path> file = storeURL();
    if (!file) return false;
    Json array = Json::array();
    // Entries past maxStored are left out from the end of the list, so callers keep the newest
    // first.
    for (std::size_t i = 0; i < list.size() && i < maxStored; ++i) array.push_back(list[i].toJSON());
    // A record naming a song by a file name in another encoding is kept with U+FFFD in that name rather
    // than keeping every record from being written.
    const std::string text = jsonTextReplacing(array, JsonStyle::compact);
    if (g_keepAsideBeforeStore) {
        std::error_code ec;
        // What could not be read is worth more than this write: without a place for it, write nothing.
        if (std::filesystem::exists(std::filesystem::symlink_status(*file, ec)) && !keepAside(*file))
            return false;
        // Cleared only once the old file has been moved or was not there. A failed move returns
        // earlier with the flag still up, so the next store tries again.
        g_keepAsideBeforeStore = false;
    }
    return writeFileAtomically(*file, text).ok();
}

std::vector<ExportRecord> ExportRecord::load(std::filesystem::path* refused) {
    // Each load starts afresh, so the flag speaks of the latest read only.
    g_keepAsideBeforeStore = false;
    const std::optional<std::filesystem::path> file = storeURL();
    if (!file) return {};
    std::string bytes;
    const FileResult read = readGuarded(*file, GuardedKind::exportLibrary, bytes);
    if (!read.ok()) {
        // A missing file is a first run; anything else is a file we cannot read.
        if (read.error != ENOENT) g_keepAsideBeforeStore = true;
        // Set for these two failures only and otherwise left untouched, so the caller passes in an
        // empty path to tell them apart.
        if (refused && (read.failure == FileFailure::notRegular || read.failure == FileFailure::tooLarge))
            *refused = *file;
        return {};
    }
    const std::optional<Json> json = parseJson(bytes);
    if (!json || !json->is_array()) {
        g_keepAsideBeforeStore = true;
        return {};
    }
    std::vector<ExportRecord> list = readLenientList<ExportRecord>(*json);
    // The lenient reader leaves out entries it cannot read, so a shorter list is the sign of
    // damage: 10 entries giving 9 records means the file is kept aside before it is replaced.
    if (list.size() != json->size()) g_keepAsideBeforeStore = true;
    // More than a store keeps: the file is kept whole before the next store drops the oldest.
    if (list.size() > maxStored) {
        list.resize(maxStored);
        g_keepAsideBeforeStore = true;
    }
    return list;
}

// ---------------------------------------------------------------------------------------------------
// Operations on records

std::optional<std::vector<float>> ExportRecord::levelsOf(const SongAnalysis* analysis, int count,
                                                         double start, double end) {
    // The negated comparison also catches a start or end that is no number. Nothing is returned
    // when levels cannot be known, but an empty list when none were asked for.
    if (!analysis || analysis->level.empty() || !(start < end)) return std::nullopt;
    if (count <= 0) return std::vector<float>{};
    const std::vector<float>& level = analysis->level;
    const std::size_t n = level.size();
    // The peak of the whole song, not of the stretch, so a quiet passage stays low. The floor
    // keeps a silent song from dividing by zero.
    const double top = std::max<double>(0.0001, *std::max_element(level.begin(), level.end()));
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        // Samples the middle of each of the count equal slices: 10 to 20 seconds in 5 slices gives
        // 11, 13, 15, 17 and 19.
        const double t = start + (end - start) * (k + 0.5) / count;
        double x = analysis->frameRate * (t - analysis->offset);
        // The test for no number comes first because clamp would pass it on, and converting it to
        // an index is undefined. Times outside the analysis take its first or last level.
        x = std::clamp(std::isnan(x) ? 0.0 : x, 0.0, static_cast<double>(n - 1));
        const std::size_t i = static_cast<std::size_t>(x);
        const std::size_t j = std::min(i + 1, n - 1);
        const double f = x - static_cast<double>(i);
        // Blends the two neighbouring levels: at x = 2.25 it takes 0.75 of level 2 and 0.25 of
        // level 3. At the last level i and j are the same.
        const double value = ((1 - f) * level[i] + f * level[j]) / top;
        values.push_back(std::isnan(value) ? 0.0f : static_cast<float>(std::clamp(value, 0.0, 1.0)));
    }
    return values;
}

// Gives the length in bytes of a file, or the sum over a folder of frames. Nothing is returned
// only when the file is not there or cannot be examined; a folder that cannot be listed counts as
// 0.
std::optional<std::uint64_t> ExportRecord::diskSize(const std::filesystem::path& url) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(url, ec);
    if (!fs::exists(status)) return std::nullopt;
    if (!fs::is_directory(status)) {
        struct stat st {};
        if (stat(url.c_str(), &st) != 0) return std::nullopt;
        return static_cast<std::uint64_t>(st.st_size);
    }
    std::uint64_t total = 0;
    fs::recursive_directory_iterator it(url, fs::directory_options::skip_permission_denied, ec);
    if (ec) return 0;
    // An error partway ends the walk, and the sum so far is returned.
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        struct stat st {};
        // Links inside the folder are not followed, so only regular files in it add to the sum.
        if (lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            total += static_cast<std::uint64_t>(st.st_size);
    }
    return total;
}

// Gives a path to show a picture from: a file is returned as it is, a folder gives its first PNG
// by name, and a folder without one gives itself.
std::filesystem::path ExportRecord::firstFrame(const std::filesystem::path& url) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(url, ec)) return url;
    std::optional<std::string> first;
    for (fs::directory_iterator it(url, ec), stop; !ec && it != stop; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Folders list in no set order, so the least name is kept. Names compare as text, where
        // 10.png comes before 9.png, so frame numbers need equal padding to sort right. The length
        // test keeps the subtraction from wrapping around.
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0 && (!first || name < *first))
            first = name;
    }
    return first ? url / *first : url;
}

std::optional<std::filesystem::path> ExportRecord::resolveVideo(
    const Video& video, const std::vector<std::filesystem::path>& exportFolders, BookmarkFinder* finder) {
    std::error_code ec;
    // The bookmark is tried first. If it finds nothing, or a place where no file is now, the
    // stored path is tried next.
    if (video.bookmark) {
        if (std::optional<std::filesystem::path> found =
                finder ? finder->resolve(*video.bookmark, exportFolders)
                       : resolveBookmark(*video.bookmark, exportFolders);
            found && std::filesystem::exists(*found, ec))
            return found;
    }
    if (!video.path.empty() && std::filesystem::exists(video.path, ec))
        return std::filesystem::path(video.path);
    return std::nullopt;
}

std::string ExportRecord::shapeTitle(const Video& video) {
    // A format name this build does not know is shown as stored. The namespace is spelled out
    // because the record's own title member would hide the function.
    if (std::optional<VideoFormat> f = enumFromName<VideoFormat>(video.format))
        return std::string(tessaron::title(*f));
    return video.format;
}

std::string ExportRecord::subtitle(const ExportRecord& record) {
    std::vector<std::string> pieces;
    if (record.kind) {
        // A kind that is not known adds no piece, so the rest of the line still shows.
        if (std::optional<VideoKind> k = enumFromName<VideoKind>(*record.kind)) {
            switch (*k) {
                case VideoKind::hevc:
                    pieces.emplace_back("HEVC");
                    break;
                case VideoKind::proRes:
                    pieces.emplace_back("ProRes");
                    break;
                case VideoKind::gif:
                    pieces.emplace_back("GIF");
                    break;
                case VideoKind::frames:
                    pieces.emplace_back("Frames");
                    break;
                case VideoKind::mp4:
                case VideoKind::still:
                    break;
            }
        }
    }
    // The still's time wins over a stretch, and a stretch needs both ends. A record from
    // recordingRecord has neither, so one made in the second scene reads "Recorded live", then
    // "Scene 2".
    if (record.stillAt)
        pieces.push_back("Still at " + clockText(*record.stillAt));
    else if (record.start && record.end)
        pieces.push_back(clockText(*record.start) + "\u2013" + clockText(*record.end));
    else
        pieces.emplace_back("Recorded live");
    if (record.scene) pieces.push_back(*record.scene);
    std::string text;
    for (const std::string& piece : pieces) {
        if (!text.empty()) text += "  \u00b7  ";
        text += piece;
    }
    return text;
}

}  // namespace tessaron
