// An offscreen OpenGL 3.3 core context for tests, exports and previews. It runs on EGL with Mesa's
// surfaceless platform, so it needs neither a display server nor a window; render into a Framebuffer.
#pragma once

#include <memory>
#include <string>

#include "platform/gl/shared_context.h"

namespace tessaron::gl {

// Why an offscreen context could not be made, with EGL's status code (eglGetError) where EGL gave one.
struct ContextError {
    enum class Kind {
        noDisplay,      // no EGL display could be found
        initialize,     // eglInitialize failed
        noConfig,       // no config renders desktop OpenGL
        bindApi,        // the display does not offer desktop OpenGL
        createContext,  // no OpenGL 3.3 core context could be created
        makeCurrent,    // the context could not be made current
    };
    Kind kind = Kind::noDisplay;
    int eglCode = 0;  // EGL_SUCCESS (0x3000) or the EGL error code; 0 when EGL gave none

    // A readable line for logs and test output, e.g. "EGL: no OpenGL 3.3 core context (0x3009)".
    std::string message() const;
};

class OffscreenContext : public SharedContext {
public:
    // Makes a context and makes it current on the calling thread. Returns null and fills `error` (when
    // given) on failure. Any thread.
    static std::unique_ptr<OffscreenContext> create(ContextError* error = nullptr);
    // Makes a context that shares its objects (textures, buffers, programs; not vertex arrays or
    // framebuffers) with the offscreen context current on the calling thread, and leaves that one current:
    // make the new one current on the thread that uses it. Null without a current offscreen context or
    // when EGL refuses. Any thread.
    static std::unique_ptr<OffscreenContext> createSharing(ContextError* error = nullptr);
    // Makes a context as create() does, current on no thread (it is made on a passing one, so the
    // calling thread's current context stays as it is): make it current on the thread that uses it.
    // Any thread.
    static std::unique_ptr<OffscreenContext> createForAnotherThread(ContextError* error = nullptr);
    // Makes a context as create() does, on a display apart from create()'s where the driver offers one
    // (Mesa's software device): the driver rasterises each display's work apart, as it does a window's,
    // so a context made here stands for a window beside contexts made by create(). On create()'s
    // display where there is no such device. Current on the calling thread. Any thread.
    static std::unique_ptr<OffscreenContext> createApart(ContextError* error = nullptr);

    // Releases the context (from this thread, when current here). The EGL display stays for the
    // process. GL objects made in this context must be destroyed before, with the context current.
    ~OffscreenContext() override;
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // Makes this context current on the calling thread. A context is current on one thread at a time:
    // release it on the old thread first. Returns false when EGL refuses.
    bool makeCurrent() override;
    // Leaves the calling thread with no current EGL context.
    void releaseCurrent() override;

    // GL_RENDERER and GL_VERSION, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)". Call while current.
    std::string renderer() const;
    std::string version() const;

private:
    struct State;
    enum class Made { alone, sharing, apart };
    static std::unique_ptr<OffscreenContext> make(ContextError* error, Made made);
    explicit OffscreenContext(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

}  // namespace tessaron::gl
