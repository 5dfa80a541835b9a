// The live recording as the stage renderer feeds it: the recording's frame rate, a frame to draw into,
// and the hand-over of a drawn frame once its pixels are read back. The movie writer (StageRecorder)
// implements it; the stage never sees the writer itself.
#pragma once

#include <memory>

namespace tessaron {

namespace gl {
class RecordFrame;
}

class RecordingFeed {
public:
    virtual ~RecordingFeed() = default;

    // The recording's frame rate, frames a second (30 or 60). Main thread.
    virtual int fps() const = 0;
    // A fresh frame of the recording's size, made in the GL context current on the calling thread; none
    // when the recorder is finishing or every frame is in use. Main thread.
    virtual std::shared_ptr<gl::RecordFrame> nextFrame() = 0;
    // Hands over a drawn frame whose pixels have been read back, stamped at `hostSeconds` (the host
    // clock when it was drawn). Any thread; never waits.
    virtual void appendFrame(const std::shared_ptr<gl::RecordFrame>& frame, double hostSeconds) = 0;
};

}  // namespace tessaron
