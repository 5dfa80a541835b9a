// The finished videos of a batch side by side, for the exporting card of a batch of two or more: a
// header that picks them all or none, and one tile per video (`ExportVideoTiles`). A tile holds the
// video's poster (`ExportVideoPoster`: its first picture, turning into a silent loop while the pointer
// rests on it) and its two label lines (`ExportVideoLabel`: the shape, the pixel size and the size on
// disk). A click on a tile ticks it or leaves it out; the card owns that set. Main thread, inside an
// ImGui frame.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "export/video_format.h"
#include "sources/thumbnails.h"

namespace tessaron {

class ExportFileFacts;

// The one height of every tile's picture for `videos` in `room` (points): the room's width less the gaps
// (14) and the tiles' padding (12 each) over the sum of the aspects (0.1 when there is none or it is
// ≤ 0.1), at most the room's height less 96, at least 60 (also for a result that is no number).
double exportTileHeight(const std::vector<FinishedVideo>& videos, ImVec2 room);
// width ÷ max(height, 1).
double videoAspect(const FinishedVideo& video);
// "Leave the Reel video out" while ticked, "Take the Reel video too" while left out.
std::string exportTileHelp(const FinishedVideo& video, bool ticked);

// How the posters get their pictures: the file, the size in points and what to call with the answer.
using PosterPictures = std::function<void(const std::filesystem::path& file, double width, double height,
                                          Thumbnails::Done done)>;

struct ExportVideoPoster {
    static constexpr double kPicture = 480;  // points square: the size every poster asks for

    const FinishedVideo& video;
    PosterPictures pictures = nullptr;  // Thumbnails::shared() when none

    // Fills min…max: the stage colour, the file's first picture filling it, and while the pointer rests
    // on it a live layer fading in and out on the quick spring (a silent loop for a movie, the GIF
    // playing for a GIF, nothing for stills and frames). `opacity` dims it all.
    void show(const char* id, ImVec2 min, ImVec2 max, double opacity) const;
};

struct ExportVideoLabel {
    const FinishedVideo& video;
    bool on = true;                          // ticked
    std::optional<std::int64_t> bytes = {};  // the size on disk, once known

    // "1080 × 1920", then "  ·  84.1 MB" once the size is known.
    std::string details() const;
    // The shape's name in ink (faint ink when left out) over the details in pale ink, at the cursor.
    void show() const;
};

struct ExportVideoTiles {
    const std::vector<FinishedVideo>& videos;
    std::set<std::filesystem::path>& leftOut;  // the card's: the videos not ticked
    ImVec2 room = {780, 380};                  // points
    ExportFileFacts* facts = nullptr;          // sizes for the labels; none leaves them out
    PosterPictures pictures = nullptr;

    // Draws the row at the cursor, clipped to `room`.
    void show(const char* id) const;
};

}  // namespace tessaron
