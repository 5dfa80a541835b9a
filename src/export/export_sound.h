// The song's sound of an export: for every output that takes sound (movies and PNG frames) the song is read
// over that output's own stretch and handed to its writer by a thread "tessaron.export.sound" of its own,
// beside the drawing, retimed so that the output's first frame is sample 0 of its sound. The export thread
// starts the threads at its set-up and meets them again when drawing ends, before any writer is finished.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <semaphore>
#include <thread>
#include <vector>

#include "platform/media/sound_block.h"

namespace tessaron {

class AudioFile;
class ExportSink;

// The frames of one output among all the frames an export draws: first … first + count − 1.
struct ExportSpan {
    int first = 0;
    int count = 0;
    friend bool operator==(const ExportSpan&, const ExportSpan&) = default;
};

// The song's sound over one output's stretch, as 48 kHz stereo 16-bit blocks: mono is doubled into both
// channels, more channels are folded down to two, floats are clipped to 16 bits. Used by one thread at a
// time (made on the export thread, then read only by its sound thread).
class SoundFeed {
public:
    // Frames a block holds at most.
    static constexpr int blockFrames = 4096;

    SoundFeed(std::unique_ptr<AudioFile> file, std::int64_t start, std::int64_t length);
    ~SoundFeed();
    SoundFeed(const SoundFeed&) = delete;
    SoundFeed& operator=(const SoundFeed&) = delete;

    // The output's first moment on the song's clock, in samples at 48 kHz.
    std::int64_t start() const { return m_start; }
    // Samples of the stretch (at 48 kHz), from start().
    std::int64_t length() const { return m_length; }
    // Samples handed out so far: the stamp of the next block.
    std::int64_t fed() const { return m_fed; }
    // True once the stretch or the song is used up, reading failed, or markDone() was called.
    bool done() const { return m_done; }
    void markDone() { m_done = true; }

    // The next block, stamped with its first sample counted from start(); none (and done) when nothing
    // is left or the song cannot be read further.
    std::optional<SoundBlock> next();

private:
    std::unique_ptr<AudioFile> m_file;
    std::int64_t m_start = 0;
    std::int64_t m_length = 0;
    std::int64_t m_fed = 0;
    bool m_done = false;
    std::vector<float> m_buffer;  // one block as read, interleaved at the file's output channels
};

// Opens the song's first audio stream for the stretch from `from` to `to` (song seconds): resampled to
// 48 kHz and placed exactly at `from`. None when the file is missing, is no song, holds no audio stream,
// cannot seek, or when `from` or `to` is no finite number. A stretch that ends before it starts is empty.
// Opening gives up after the song reader's time limit on every blocking step. Any thread but the main one
// (opening a song may take a while).
std::unique_ptr<SoundFeed> openSound(const std::filesystem::path& song, double from, double to);

// The body of one sound thread: waits (2 ms at a time) until `sink` has started, then hands it the feed's
// blocks as fast as it takes them, and finishes its sound unless the export was cancelled or the sink
// failed or was stopped. Gives up without reading when the export is cancelled, or the sink fails or is
// stopped, before the sink starts; a refused block ends the sound there. Releases `semaphore` exactly
// once, whatever happens. Its own thread.
void pumpSound(std::counting_semaphore<>& semaphore, const std::atomic<bool>& cancelled, ExportSink& sink,
               SoundFeed& feed);

// The sound threads of one export, from its set-up to the end of its drawing. Used on the export thread.
class ExportSoundThreads {
public:
    // What the threads read of the export.
    struct Export {
        std::filesystem::path song;
        double start = 0;  // song seconds of frame 0
        double end = 0;    // song seconds at which the export ends
        int fps = 30;      // frames a second
        bool sound = true;
    };

    ExportSoundThreads() = default;
    // Meets the threads when endDrawing() was not called: stops every writer first.
    ~ExportSoundThreads();
    ExportSoundThreads(const ExportSoundThreads&) = delete;
    ExportSoundThreads& operator=(const ExportSoundThreads&) = delete;

    // Starts one thread for each output that takes sound, in output order (as far as both lists go):
    // none when the export's sound is off, for a GIF or a still, or for an output whose song stretch
    // cannot be opened (that output then has no sound). Output i reads from start + first_i / fps to the
    // smaller of that plus count_i / fps and the export's end. `sinks` and `cancelled` must outlive the
    // threads, which endDrawing() (or the destructor) meets. Once per export; returns the threads started.
    int start(const Export& exportInfo, const std::vector<ExportSink*>& sinks,
              const std::vector<ExportSpan>& spans, const std::atomic<bool>& cancelled);

    // The end of drawing: with at least one thread started, every writer gets finishVideo() when every
    // frame was drawn, else stop() (so that its waits give up); then waits once on the sound semaphore for
    // each thread. With no thread started nothing is called. Once; later calls do nothing.
    void endDrawing(bool drawn);

    // The threads started (and, after endDrawing(), ended).
    int count() const { return static_cast<int>(m_threads.size()); }

private:
    std::counting_semaphore<> m_semaphore{0};  // each thread releases it once as it ends
    std::vector<std::thread> m_threads;
    std::vector<ExportSink*> m_sinks;
    bool m_ended = false;
};

}  // namespace tessaron
