// The device models draw on: a handle for one GL context, made by whoever owns the context (the main
// window's by main.cpp, an offscreen one by the test or worker that made it). What is made for a device
// (the controller kit's programs and textures) lives in that context and is used there only, or in a
// worker context sharing its objects (workerContext), where the kit is made ahead of need. The
// application's own device, the window's, is shared() once main.cpp has set it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace tessaron {

namespace gl {
class SharedContext;
}

class ModelDevice {
public:
    // A device for the GL context current on the calling thread; null when none is current. Thread of
    // that context.
    static std::shared_ptr<ModelDevice> make();

    // Drops what was made for this device (its cached controller kit), deleting its GL objects. Destroy
    // a device on its context's thread, with the context current, before the context goes.
    ~ModelDevice();
    ModelDevice(const ModelDevice&) = delete;
    ModelDevice& operator=(const ModelDevice&) = delete;

    // A number no other device of this process has; kits compare devices by it.
    std::uint64_t id() const { return m_id; }

    // A context sharing this device's objects, for the kit's worker to make them in (none: the kit is
    // made on the device's own thread). Set by the device's owner before the prewarm; the owner lets it
    // go after ControllerKit::endPrewarm(), before the device's context goes. Any thread.
    void setWorkerContext(std::shared_ptr<gl::SharedContext> context);
    std::shared_ptr<gl::SharedContext> workerContext() const;

    // The application's device (the main window's), or null when it has none: no GL, or not set yet.
    // Any thread.
    static std::shared_ptr<ModelDevice> shared();
    // Sets the application's device (null to clear it, before the window's context goes). Main thread.
    static void setShared(std::shared_ptr<ModelDevice> device);

private:
    explicit ModelDevice(std::uint64_t id) : m_id(id) {}
    std::uint64_t m_id = 0;
    mutable std::mutex m_workerLock;
    std::shared_ptr<gl::SharedContext> m_worker;  // guarded by m_workerLock
};

}  // namespace tessaron
