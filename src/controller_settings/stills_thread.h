// The thread that draws the settings galleries' stills (pad sets and devices), "tessaron.stills": the
// window goes on while a still is drawn, and while llvmpipe compiles a shader's variants (seconds, the
// first time in a run). The thread keeps a GL context of its own, made at its first still, for the run
// (let go of at exit with the process), so those variants are compiled once. Stills go back to the main
// thread through the main queue.
#pragma once

#include <memory>

namespace tessaron {

class ModelDevice;
class SerialQueue;

// The stills' queue. Any thread.
SerialQueue& stillsQueue();

// The device of the thread's own GL context, made at the first call; null when no context can be had
// there (asked once). Stills' thread only.
std::shared_ptr<ModelDevice> stillsDevice();

// When the application has a GL device, has the stills' thread compile the device views' programs ahead
// in its context (DeviceRenderer::prewarm), filling the driver's shader cache before the Mini player
// pane or a card sheet first draws the device, and has the application's room thread make the room's
// device kit and draw a device once (DeviceRoom::prewarm). Once a run. Main thread.
void prewarmDeviceViews();

// Ends the thread before the GL driver goes at the end of the run: stills not yet begun are dropped and
// the one being drawn is finished and waited for; stills asked for later are never drawn (a waiting
// caller gets none). The thread's context is left to the process's exit. Main thread.
void endStillsThread();

}  // namespace tessaron
