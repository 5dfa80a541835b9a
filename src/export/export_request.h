// One queued export as the user asked for it: the outputs to cut from the drawn frames, the part of the
// song, the file choices and a frozen copy of everything the offline renderer reads of the live
// application (ExportScene). Made on the main thread when Export is pressed and never changed after;
// plain values, so a request crosses to the export thread as a copy and later edits of the stage, the
// scenes, the pictures or the palette never reach it.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/song_analysis.h"
#include "export/video_format.h"
#include "kit/theme.h"
#include "model/clip_settings.h"
#include "model/scene_book.h"
#include "model/stack.h"
#include "platform/core/uuid.h"
#include "stage/live_intensity.h"

namespace tessaron {

// A point with each axis 0…1: 0 is the left or top edge, 1 the right or bottom, 0.5 the middle.
struct UnitPoint {
    double x = 0.5;
    double y = 0.5;
    friend bool operator==(const UnitPoint&, const UnitPoint&) = default;
};

// A closed stretch lower…upper (lower ≤ upper); for a part of the song, fractions 0…1 of its length.
struct ClosedRange {
    double lower = 0;
    double upper = 1;
    friend bool operator==(const ClosedRange&, const ClosedRange&) = default;
};

// One video cut from the drawn frames.
struct ExportOutput {
    VideoFormat format = VideoFormat::stage;
    UnitPoint framing;  // where the crop sits inside the drawn frame
    double start = 0;   // song seconds: the first moment this output shows
    double end = 0;     // song seconds: the last moment
    friend bool operator==(const ExportOutput&, const ExportOutput&) = default;
};

// The live state an export renders from, copied when the export is asked for.
struct ExportScene {
    Stack stack;                                    // the stack on stage (the gliding one during a glide)
    std::map<std::string, SceneShelf> shelves;      // the scene book's shelves
    std::vector<Marker> markers;                    // the song's markers, in time order
    double barSeconds = 2.0;                        // one bar at the tempo in use; 2.0 without one
    std::shared_ptr<const SongAnalysis> analysis;   // the song's analysis; shared, never changed
    double bpm = 120;                               // the tempo in use; 120 without one
    bool hasTempo = false;                          // a tempo is in use
    Theme theme;                                    // the palette in use
    std::optional<std::filesystem::path> mediaURL;  // the stage source's picture or video, when shown
    std::vector<std::filesystem::path> pictures;    // the picture list
    PictureAuto pictureAuto = PictureAuto::off;
    VideoPace videoPace = VideoPace::own;
    std::map<std::string, ClipSettings> clips;  // clip settings by the video's path
    std::optional<std::int64_t> pictureIndex;   // the picture of the list on stage
    bool reduceMotion = false;                  // the desktop's Reduce Motion, at that moment
    LiveIntensity live;                         // the Live switch and its intensity
};

struct ExportRequest {
    Uuid id = Uuid::random();
    ExportScene scene;
    std::filesystem::path song;  // the song file; read only when the export runs
    std::string title;
    std::optional<std::string> artist;
    std::optional<std::string> sceneName;  // "Scene n" of the current scope's shelf
    std::string name;                      // the name the videos are saved under
    double start = 0;                      // song seconds: the earliest start of the outputs
    double end = 0;                        // song seconds: the latest end of the outputs
    ClosedRange part;                      // the chosen part, fractions 0…1 of the song
    std::vector<ExportOutput> outputs;
    VideoQuality quality = VideoQuality::hd;
    int fps = 60;
    VideoKind kind = VideoKind::mp4;
    bool sound = true;
    std::optional<double> stillAt;    // song seconds, for a still
    std::pair<int, int> stagePixels;  // (width, height) of the stage in pixels
    std::optional<Uuid> solo;         // the soloed card
    bool bypass = false;

    // The line the export queue shows for it: the shapes' titles joined by " + ", the kind's title
    // unless it is mp4, then "  ·  at 0:42" for a still or "  ·  0:12–1:30". Pure; any thread.
    std::string summary() const;
};

// The name videos are saved under: `base` with every "/" made "-", a space, and the date and time
// `when` (local time) as "<date>, HH:MM", the date written in the order and with the separators of
// `dateFormat` (an nl_langinfo(D_FMT) text such as "%m/%d/%y") with a four-digit year and two-digit
// month and day; then every "/" of the date and time becomes "-" and every ":" ".". Pure; any thread.
std::string videoNameWith(std::string_view base, const std::tm& when, std::string_view dateFormat);

}  // namespace tessaron
