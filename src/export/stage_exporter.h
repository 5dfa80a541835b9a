// The offline renderer of one export: on its own thread "tessaron.export" it plays the export's snapshot
// of the stage frame by frame over the exported stretch of the song, draws every frame that some output
// takes with a renderer of its own, crops it once per output, hands each crop to that output's writer
// (with at most two frames between being drawn and being written), has the song's sound written beside
// the pictures, publishes progress and a small preview through the ExportJob, and reports the finished
// files, or nothing, on the main queue.
//
// Also here: what its playback of the stage's snapshot opens and moves — the pictures and videos it shows
// (Picture), how their clips start and advance frame by frame, the length of a clip's bar, and the holds
// of solo and bypass on the stacks that markers recall — and the numbers of that playback.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "export/export_job.h"
#include "export/export_request.h"
#include "export/export_sink.h"
#include "export/export_sound.h"
#include "export/video_format.h"
#include "kit/theme.h"
#include "model/clip_settings.h"
#include "model/stack.h"
#include "platform/core/uuid.h"
#include "stage/clip_window.h"
#include "stage/effect_passes.h"
#include "stage/live_engine.h"
#include "stage/stage_renderer.h"
#include "stage/stage_shape.h"

namespace tessaron {

namespace gl {
class RenderTarget;
class Texture;
}  // namespace gl
class TextureFiles;
class TextureSource;

class StageExporter : public std::enable_shared_from_this<StageExporter> {
public:
    class Picture;
    class Renderer;

    // What the completion receives: one finished video per output in output order, or nothing when the
    // export was stopped, cancelled or failed (every file it wrote is then removed).
    using Completion = std::function<void(std::optional<std::vector<FinishedVideo>>)>;

    StageExporter();
    // Meets the export thread when it still runs (it must not be the caller).
    ~StageExporter();
    StageExporter(const StageExporter&) = delete;
    StageExporter& operator=(const StageExporter&) = delete;

    // --- What the export is (set on the main thread before launch, never changed after) ---

    std::shared_ptr<ExportJob> job;  // the progress; its fps and length are the export's
    ExportScene scene;               // the snapshot of the stage to play
    std::filesystem::path song;      // the song file
    double start = 0;                // song seconds of frame 0
    double end = 0;                  // song seconds at which the export ends
    bool sound = false;              // the song's sound is written with the pictures
    // One writer per output, in the request's output order; `crops` and `spans` follow the same order.
    std::vector<std::shared_ptr<ExportSink>> recorders;
    // Per output, the part of the drawn frame it shows, in unit coordinates of the drawn frame.
    std::vector<StageRect> crops;
    // Per output, the frame indices it takes: first … first + count − 1.
    std::vector<ExportSpan> spans;
    // Draws the frames: offlineRenderer() in the application. Used and let go on the export thread.
    std::unique_ptr<Renderer> renderer;
    StageRenderer::PixelSize drawSize;  // pixels of every drawn frame; every crop lies inside it
    StageRenderer::PixelSize lookSize;  // the stage's pixels for which the look is laid out
    std::optional<Uuid> solo;           // the soloed effect card
    bool bypass = false;                // effects bypassed

    // Set to true (any thread) to stop the export at the start of the next frame; the completion then
    // receives nothing and every written file is removed. Only ever goes from false to true.
    std::atomic<bool> cancelled{false};

    // The export thread once launched.
    const std::thread& thread() const { return m_thread; }
    // Waits for the export thread to end (after a cancel it ends at its next frame); nothing when it is
    // not running or is the caller. Main thread.
    void waitForThread();

    // Starts the thread "tessaron.export" running run(completion) and returns at once. The exporter must
    // be held by a shared_ptr; the run keeps it alive until `completion` has run, exactly once, on the main
    // queue. Once per exporter. Main thread.
    void launch(Completion completion);

    // The stage renderer in offline mode, with an inert model, `theme` and the Live switch and intensity
    // `live`, made on the calling thread (whose GL context, when one is current, says there is a device);
    // its GL objects are made on first use, under the export thread's context.
    static std::unique_ptr<Renderer> offlineRenderer(const Theme& theme, EffectPasses::LiveIntensity live);

    // --- Helpers of the run ---

    // The frames of an export of `seconds` at `fps`: the ceiling of seconds × fps, a product within a
    // billionth of a frame above a whole number counting as that number; 0 for a stretch of no length
    // or one that is no number.
    static std::int64_t frameCount(double seconds, int fps);
    // The run's first log line: "Tessaron export: 2 video(s) cut from 1920×1080 at 30 fps, 12.5 s, sound
    // true", the length as the shortest decimal that reads back as the same number (120.0 when whole).
    static std::string startLine(std::size_t sinks, StageRenderer::PixelSize drawSize, int fps, double length,
                                 bool sound);
    // The preview's size for a drawn frame: 480 pixels on the long side, each side at least 2.
    static StageRenderer::PixelSize previewSize(StageRenderer::PixelSize drawSize);
    // The preview target's pixels as an upright BGRA picture; none when it cannot be read. Thread of
    // the target's GL context.
    static std::shared_ptr<const ExportJob::Preview> previewImage(const gl::RenderTarget& preview);
    // One FinishedVideo per (url, sink) pair in order: the url, an empty name, the sink's shape, size and
    // kind, and `fps`.
    static std::vector<FinishedVideo> finishedVideos(const std::vector<std::filesystem::path>& urls,
                                                     const std::vector<std::shared_ptr<ExportSink>>& sinks,
                                                     int fps);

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

private:
    struct Drawing;
    struct Drawn;
    struct Run;

    // The body of the export thread: the first log line, drawAll, "drawn" or "stopped", then every sink
    // finished; the last finish's completion brings the report to the main queue.
    void run(Completion completion);
    // Sets up the run (engine, playback, preview, queues, sound threads), draws every frame and meets the
    // sound threads: true when every frame was drawn and handed over and nothing stopped the export.
    // Export thread, under its GL context.
    bool drawAll(Run& state);
    bool drawFrames(Run& state);
    // Waits for a place among the two frames in flight, finishing the renderer's frames meanwhile (their
    // completions hand the frames on, which gives the places back); false, at once, on a cancel.
    bool awaitPlace(Run& state);
    // Hands one drawn frame to its sinks and publishes progress. Hand-off queue, frame after frame.
    static void writeFrame(Run& state, Drawn frame);

    std::thread m_thread;
};

// What draws an export's frames: the stage renderer in offline mode (offlineRenderer()), or a stand-in
// in tests. Used on the export thread only, under its GL context, and let go there.
class StageExporter::Renderer {
public:
    virtual ~Renderer() = default;
    // StageRenderer::renderExportFrame: draws the frame, crops it into every output's frame and copies it
    // into `preview` when given, and starts the outputs' read-back; `completion` runs from finishFrames()
    // once the GPU is done. False, never running the completion, when it cannot draw the frame.
    virtual bool renderExportFrame(const LiveEngine::Frame& frame, const StageRenderer::Look& look,
                                   std::optional<double> dissolve, std::optional<double> glide, double dt,
                                   StageRenderer::PixelSize drawSize, StageRenderer::PixelSize lookSize,
                                   const std::vector<StageRenderer::ExportOutput>& outputs,
                                   const gl::RenderTarget* preview, StageRenderer::Completion completion) = 0;
    // Runs the completions of the frames whose GPU work is done, oldest first; with `waitSeconds` above 0
    // waits up to that long for each pending frame instead.
    virtual void finishFrames(double waitSeconds) = 0;
    // Frames drawn whose completions have not run yet.
    virtual std::size_t pendingFrames() const = 0;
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
