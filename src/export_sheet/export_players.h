// Finished exports shown where they were made: `SilentLoop`, a muted movie loop that fills its frame
// (the posters play it under the pointer); `LoopingPlayer`, a movie loop with its sound and inline
// controls of our own (play and pause, a scrub line with the time); and `ExportPicture`, a PNG or GIF
// fitted into its frame, a GIF animating when asked (the library shows it too). Each lives per ImGui id
// and file: it is made on the first frame it is drawn, never changed while it is drawn, and dismantled
// on the first frame it is not, which stops its decoding and closes its sound. Frames are decoded on the
// players' own threads, scaled there to the drawn size; pictures are read on a worker. Main thread,
// inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "platform/media/picture_orientation.h"

namespace tessaron {

namespace gl {
class Texture;
}

// A picture on the graphics card, replaced as new frames come. Without a GL context (tests that draw
// nothing) only its size is kept. Main thread.
class ExportFrameTexture {
public:
    ExportFrameTexture();
    ~ExportFrameTexture();
    ExportFrameTexture(const ExportFrameTexture&) = delete;
    ExportFrameTexture& operator=(const ExportFrameTexture&) = delete;

    void put(const RgbaImage& image);
    bool has() const { return width > 0 && height > 0; }
    double aspect() const { return height > 0 ? static_cast<double>(width) / height : 0; }
    // Draws the picture over min…max at `opacity`: fitted and centred (`fill` false), or filling the area
    // with the longer side cropped. Answers the rectangle the picture took.
    std::pair<ImVec2, ImVec2> draw(ImVec2 min, ImVec2 max, bool fill, double opacity) const;

    int width = 0;  // pixels
    int height = 0;

private:
    std::unique_ptr<gl::Texture> m_texture;
    RowOrder m_rows = RowOrder::topFirst;
};

struct SilentLoop {
    std::filesystem::path url;  // a movie

    // Plays the movie muted over min…max, filling it (the longer side cropped), at `opacity`. `id` and
    // the file name the player.
    void show(const char* id, ImVec2 min, ImVec2 max, double opacity = 1) const;
};

struct LoopingPlayer {
    std::filesystem::path url;  // a movie

    // Plays the movie with its sound, the whole picture fitted and centred in min…max, with its controls
    // along the picture's foot while the pointer is over it or it is paused.
    void show(const char* id, ImVec2 min, ImVec2 max) const;
};

struct ExportPicture {
    std::filesystem::path url;  // a PNG or a GIF
    bool animates = false;      // a GIF plays its images over and over; otherwise its first one shows

    // The picture fitted and centred in min…max (enlarged or reduced), at `opacity`. A file that cannot be
    // read leaves the area empty.
    void show(const char* id, ImVec2 min, ImVec2 max, double opacity = 1) const;
};

// What a player or picture of a file showed in its last drawn frame, while it lives; for tests.
struct ExportPlayerLook {
    std::uint64_t made = 0;     // which making of a view of this file (counts up from 1)
    bool running = false;       // the picture's clock runs (not paused)
    bool soundPlaying = false;  // its sound plays on the sound server
    double frameTime = -1;      // the shown frame's time in seconds; -1 before the first
    int frameWidth = 0;         // the shown frame's pixels
    int frameHeight = 0;
    std::optional<ImVec2> drawnMin;  // where the picture was drawn, points; none while there is none
    std::optional<ImVec2> drawnMax;
};
// The look of the live view of `url`; none when no view of it lives. Main thread.
std::optional<ExportPlayerLook> exportPlayerLook(const std::filesystem::path& url);
// How many movie players live now. Main thread.
int liveExportPlayers();

}  // namespace tessaron
