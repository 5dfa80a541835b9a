// The library of kept exports and recordings: one ExportRecord per export, with the files that were saved
// (ExportRecord::Video), and the file "Exports.json" that holds the list; the export choices remembered per
// song (ExportSongSetup); and the small operations the library and the export sheet use on records:
// loudness values for the tape, an output's size on disk, the first picture of a frames folder, finding a
// saved file again and the record's display texts. Plain values; the functions run on the main thread
// (they touch files, but only briefly).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "export/tape_style.h"
#include "platform/core/json_fwd.h"
#include "platform/core/uuid.h"

namespace tessaron {

class BookmarkFinder;

struct SongAnalysis;

// A framing point or a part of the song as stored: [x, y] or [lower, upper].
using StoredPair = std::vector<double>;

struct ExportRecord {
    // One saved file (or frames folder) of an export.
    struct Video {
        std::string path;                     // where it was saved
        std::optional<std::string> bookmark;  // bookmark bytes (makeBookmark), Base64 in JSON
        std::string format;                   // the shape's raw name, as stored (may be an older name)
        int width = 0;                        // pixels
        int height = 0;
        int fps = 0;

        static std::optional<Video> fromJSON(const Json& json);
        Json toJSON() const;
        friend bool operator==(const Video&, const Video&) = default;
    };

    Uuid id = Uuid::random();
    std::chrono::sys_seconds made{};  // UTC, whole seconds
    std::string title;
    std::optional<std::string> artist;
    std::optional<std::string> scene;  // the scene's name
    std::optional<std::string> song;   // the song file's path
    std::optional<double> start;       // seconds of the song; none for a live recording
    std::optional<double> end;
    std::optional<StoredPair> part;              // the chosen part as [lower, upper]
    std::map<std::string, StoredPair> framings;  // shape raw name → framing point [x, y], each 0…1
    std::optional<std::string> quality;          // "hd" or "uhd"
    std::optional<std::string> kind;             // a VideoKind raw name; none for a live recording
    std::optional<double> stillAt;               // the still's time in the song, seconds
    bool sound = false;
    std::vector<Video> videos;                 // empty until the first file is saved
    std::optional<std::vector<float>> levels;  // loudness for the tape, each 0…1
    std::optional<std::int64_t> number;        // the tape number
    std::optional<std::string> tape;           // the tape's cover style raw name

    // Every required key present with the right type, in the record and in each video; unknown keys
    // ignored. None otherwise.
    static std::optional<ExportRecord> fromJSON(const Json& json);
    // Optional fields without a value are left out.
    Json toJSON() const;
    friend bool operator==(const ExportRecord&, const ExportRecord&) = default;

    // The cover style of the record's tape numbered `number`: the stored `tape` when it names a style,
    // else by the number, classic, dots, bars, diagonal, split, rainbow from tape 1 and round again
    // (classic for 0 or less). Defined in export/tape_style.cpp.
    TapeStyle tapeStyle(std::int64_t number) const;

    // The most records "Exports.json" keeps: the newest ones, as the list is newest first.
    static constexpr std::size_t maxStored = 200;

    // dataFolder()/"Exports.json", making the folder on every call (a failure to make it is ignored). None
    // when there is no data folder.
    static std::optional<std::filesystem::path> storeURL();

    // Writes the first `maxStored` records of `list` as compact JSON, atomically. Before the first write
    // after a load that dropped something, the old file is kept aside (see load). Whether it was written;
    // on a failure the old file stays as it was.
    static bool store(const std::vector<ExportRecord>& list);
    // What the window says when a change of the library could not be written.
    static constexpr std::string_view unsavedMessage =
        "Couldn't save the library, so this change lasts only until Tessaron quits.";

    // Reads "Exports.json" record by record: a record that does not read is dropped and the others stay,
    // and only the newest `maxStored` are kept. When anything was dropped, or the file is there but
    // cannot be read, it is kept aside as "Exports.json.unreadable-<YYYYMMDD-HHMMSS>" before anything
    // overwrites it. Only a plain file of at most guardedByteLimit(exportLibrary) bytes is read; for
    // anything else `refused` (when given) gets the file's path. No file: empty.
    static std::vector<ExportRecord> load(std::filesystem::path* refused = nullptr);

    // `count` loudness values over start…end seconds of a song: the analysis's level curve read at the
    // middle of each of `count` equal slices (linearly between its points, held at its ends), divided by
    // the curve's highest value (at least 0.0001) and limited to 0…1. None without an analysis, with an
    // empty curve or when start is not below end; an empty list for a count of 0 or less.
    static std::optional<std::vector<float>> levelsOf(const SongAnalysis* analysis, int count, double start,
                                                      double end);

    // The bytes an output takes on disk: a file's size, or the sum over everything in a frames folder
    // (0 for an empty folder or one that cannot be listed). None when nothing is at `url`.
    static std::optional<std::uint64_t> diskSize(const std::filesystem::path& url);

    // The first PNG (in plain name order) of the folder at `url`, else `url` itself.
    static std::filesystem::path firstFrame(const std::filesystem::path& url);

    // Where a saved video is now: through its bookmark (the recorded place, else a file renamed in its old
    // folder or moved into one of `exportFolders`), else its `path` while something is there; none
    // otherwise. With a finder, each folder searched is listed once for all the videos it resolves. Any
    // thread (a finder one thread at a time).
    static std::optional<std::filesystem::path> resolveVideo(
        const Video& video, const std::vector<std::filesystem::path>& exportFolders = {},
        BookmarkFinder* finder = nullptr);

    // The title of the video's shape ("Stage", "Reel", …); a stored text that names no shape as it is.
    static std::string shapeTitle(const Video& video);

    // The record's second line: the kind (HEVC, ProRes, GIF, Frames), the time ("0:12–1:30", "Still at
    // 0:42" or "Recorded live") and the scene's name, joined by "  ·  ".
    static std::string subtitle(const ExportRecord& record);
};

// The export choices remembered for one song.
struct ExportSongSetup {
    std::optional<std::string> what;             // an ExportWhat raw name
    std::optional<StoredPair> part;              // the chosen part as [lower, upper]
    std::map<std::string, StoredPair> framings;  // shape raw name → framing point [x, y]

    static std::optional<ExportSongSetup> fromJSON(const Json& json);
    Json toJSON() const;
    friend bool operator==(const ExportSongSetup&, const ExportSongSetup&) = default;
};

// An ISO 8601 date in UTC, whole seconds: "2026-12-14T05:21:00Z".
std::string isoDateText(std::chrono::sys_seconds date);
// Reads "YYYY-MM-DDTHH:MM:SS" with "Z" or a "+HH:MM" / "-HH:MM" offset (fractions of a second are cut);
// none for any other text.
std::optional<std::chrono::sys_seconds> parseIsoDate(std::string_view text);

}  // namespace tessaron
