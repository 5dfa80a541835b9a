// The offline renderer of one export. Here: what its playback of the stage's snapshot opens and moves —
// the pictures and videos it shows (Picture), how their clips start and advance frame by frame, the length
// of a clip's bar, and the holds of solo and bypass on the stacks that markers recall — and the numbers of
// that playback, kept in one place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "model/clip_settings.h"
#include "model/stack.h"
#include "platform/core/uuid.h"
#include "stage/clip_window.h"

namespace tessaron {

namespace gl {
class Texture;
}
class TextureFiles;
class TextureSource;

class StageExporter {
public:
    class Picture;

    // --- The numbers of the playback ---

    // Where a random clip starts, as a fraction of its window less the room below: the stage's picture
    // at the export's start, the stage's picture after a marker's recall, a media layer's picture.
    static constexpr double startFractionAtStart = 0.37;
    static constexpr double startFractionAfterRecall = 0.61;
    static constexpr double startFractionOfLayer = 0.23;
    static constexpr double randomStartRoom = 0.2;       // seconds left at the end of the window
    static constexpr double shortestClipWindow = 0.001;  // seconds: the least span a clip wraps in
    // Beats per step of the automatic picture change by bars: bar1, bar2, bar4, bar8.
    static constexpr double beatsPerBarStep[4] = {4, 8, 16, 32};
    // The fade of a change by bars: barSeconds × this share, at most the longest (seconds).
    static constexpr double barChangeFadeShare = 0.125;
    static constexpr double barChangeFadeLongest = 0.35;
    static constexpr double hitChangeLevel = 0.75;  // a hit above this changes the picture
    static constexpr double hitRearmLevel = 0.35;   // a hit below this lets the next one change it
    static constexpr double hitChangeFade = 0.06;   // seconds
    static constexpr double shortestBeat = 0.25;    // seconds: changes on hits come at most once a beat
    static constexpr double beatAtStandstill = 60;  // seconds: the beat at 1 BPM or less

    // The pseudo-random fraction of the `count`th automatic change, −1 … 1: the fractional part of
    // sin(count × 12.9898 + seed) × 43758.5453 (its sign kept). Pure.
    static double changeFraction(std::int64_t count, std::int64_t seed);

    // --- Opening files (thread of the export's GL context) ---

    // The picture or video at `url` when something exists there and opens; else nothing.
    static std::unique_ptr<Picture> picture(const std::filesystem::path& url, TextureFiles& files);
    // Opens `url` by its kind (by extension): a picture's texture or a video's reader; nothing for a file
    // of neither kind or one that does not load. Does not look whether the file exists first.
    static std::unique_ptr<Picture> openPicture(const std::filesystem::path& url, TextureFiles& files);

    // --- Pure rules ---

    // The video seconds one bar of the song spans at `pace`: `barSeconds` × the pace's rate with music
    // playing when there is a tempo above 0; without one `barSeconds` for own and nothing for the tempo
    // paces. Tempo in BPM.
    static std::optional<double> clipBarLength(VideoPace pace, std::optional<double> tempo,
                                               double barSeconds);

    // The stack with the holds of the moment applied to every card (base, media layers', mix): a card of
    // a switched-off group goes off; with `bypass` every card goes off; otherwise, when `solo` names a card
    // of the stack, exactly that card is on (even inside a switched-off group). Nothing else changes.
    static Stack heldStack(Stack stack, const std::optional<Uuid>& solo, bool bypass);
};

// One open picture or video of an export. Made by StageExporter::picture or openPicture and owned by the
// playback, on the export thread.
class StageExporter::Picture {
public:
    Picture(std::filesystem::path url, std::unique_ptr<TextureSource> media);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    const std::filesystem::path& url() const { return m_url; }
    // A video (with a length), rather than a still.
    bool isVideo() const;
    // The video's length in seconds; 0 for a still.
    double duration() const;

    // The window a video loops in, for its `clip` and one bar's video seconds (`barLength`).
    ClipWindow window(std::optional<double> barLength) const;

    // Starts the clip: `cameOn` becomes true, and a video's `time` goes where its `clip.plays` asks — the
    // window's start (restart, song), `remembered` when it lies inside the window (resume; else the
    // start), or the start plus `fraction` of the window less randomStartRoom (random). A fraction below
    // 0 puts the time before the window; the next advance wraps it in.
    void startClip(std::optional<double> barLength, std::optional<double> remembered, double fraction);
    // Moves a video by one frame: by `step` seconds × `rate` (the pace's factor) wrapped into its
    // window, or, for a song clip, to `songTime` × `rate` wrapped into it. Nothing for a still.
    void advanceClip(std::optional<double> barLength, double step, double rate, double songTime);

    // The texture to draw: the still, or the video's frame at `time`. Thread of the export's GL context.
    const gl::Texture* texture();

    // Lets go of the file's texture or reader; the picture shows nothing after this.
    void close();

    double time = 0;      // seconds into the video
    ClipSettings clip;    // what stretch of the video plays and how
    bool cameOn = false;  // the clip has been started

private:
    std::filesystem::path m_url;
    std::unique_ptr<TextureSource> m_media;
};

}  // namespace tessaron
