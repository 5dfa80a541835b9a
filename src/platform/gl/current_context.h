// Whether a GL context is current on the calling thread: the stand-in for "is there a graphics
// device". A renderer made without one draws nothing and builds no programs.
#pragma once

namespace tessaron::gl {

// True when some OpenGL context (the window's, or an offscreen one) is current on this thread. Without
// one, GLVND's entry points do nothing and answer 0, which is what this looks at. Any thread.
bool hasCurrentContext();

}  // namespace tessaron::gl
