// What every writer of recordings and exports offers the exporter and the live recording: the movie
// writer (StageRecorder) and the image writer. Frames are drawn into writer frames (a pooled GL target
// whose pixels are read back before they are handed over), sound arrives as 48 kHz stereo blocks.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "export/video_format.h"
#include "platform/gl/record_frame.h"
#include "platform/media/sound_block.h"

namespace tessaron {

// A frame handed out by a writer: the renderer draws into its target on the GL thread, begins and ends
// its read-back there, and then hands it to write(). It goes back to the writer's pool when released.
using SinkFrame = std::shared_ptr<gl::RecordFrame>;

class ExportSink {
public:
    virtual ~ExportSink() = default;

    // The file (for frames: the folder) being written, and the frame size in pixels. Fixed at creation.
    virtual const std::filesystem::path& url() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual VideoFormat format() const = 0;
    virtual VideoKind kind() const = 0;

    // True once the writer has taken its first frame. Any thread.
    virtual bool started() = 0;
    // The first failure text; none while all is well. Any thread.
    virtual std::optional<std::string> failure() const = 0;
    // True once stop() was called. Any thread.
    virtual bool stopped() const = 0;

    // A fresh frame to draw into, made in the GL context current on the calling thread; none when the
    // pool is empty or the writer is finishing.
    virtual SinkFrame nextFrame() = 0;
    // Hands one drawn (and read-back) frame over at `seconds` on the output's clock. May wait until the
    // writer takes more. Any thread but the writer's own.
    virtual void write(const SinkFrame& frame, double seconds) = 0;
    // Appends one block of sound; false when it was not taken. May wait.
    virtual bool appendSound(const SoundBlock& block) = 0;
    // No more frames will come.
    virtual void finishVideo() = 0;
    // No more sound will come.
    virtual void finishSound() = 0;
    // Makes every wait give up at once, now and later. Any thread.
    virtual void stop() = 0;
    // Deletes the writer's frames, those back in its pool now and those still out when they come back,
    // so that their GL objects go with the context they were made in. Thread of that context, once no
    // more frames will be asked for; a writer without frames of its own does nothing.
    virtual void releaseFrames() {}
    // Closes the output; `completion` runs once on the main queue with the finished file or folder, or
    // with nothing when there is no usable output (which is then removed).
    virtual void finish(std::function<void(std::optional<std::filesystem::path>)> completion) = 0;
};

}  // namespace tessaron
