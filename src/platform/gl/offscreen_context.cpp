/*
 * Makes and tears down OpenGL 3.3 core contexts on EGL that draw without a window. Each public
 * factory goes through make(), which picks a display, binds desktop OpenGL, chooses a config,
 * creates the context and, unless it is a sharing one, makes it current. Displays belong to the
 * process and sit in globals guarded by g_displayMutex, while an object owns just its context and
 * any pbuffer. A failure comes back as null, with a ContextError naming the step and EGL's code.
 */
#include "platform/gl/offscreen_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/gl/gl_api.h"

namespace tessaron::gl {
namespace {

// One EGL display for the whole process, made by the first context and never terminated: contexts come
// and go with exports and previews, eglTerminate would pull the display from under every other live
// context, and it unloads the driver, whose start-up costs a tenth of a second.
std::mutex g_displayMutex;
EGLDisplay g_display = EGL_NO_DISPLAY;
EGLDisplay g_apartDisplay = EGL_NO_DISPLAY;  // createApart()'s, once opened
// Set by the first attempt whatever its outcome, so a machine without a software device is not
// searched again on every createApart().
bool g_apartTried = false;

// Finds a whole word in EGL's space-separated list. A bare substring search would also accept a
// longer name that contains the wanted one, as "EGL_EXT_platform_base_x" contains
// "EGL_EXT_platform_base". A null list, EGL's answer to a query it cannot serve, counts as empty.
bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        // p[-1] is read only past the start of the list, and p[length] is at worst the terminator,
        // since strstr has just matched that many characters.
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}

// Mesa's surfaceless platform first: it needs no X server or GPU device. Else whatever EGL calls its
// default display.
EGLDisplay openDisplay() {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless") &&
        hasExtension(clientExtensions, "EGL_EXT_platform_base")) {
        // Extension functions are looked up at run time. eglGetProcAddress may return a pointer
        // even for a function that is not supported, so the extension strings are tested first.
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            EGLDisplay display =
                getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (display != EGL_NO_DISPLAY) {
                EGLint major = 0, minor = 0;
                if (eglInitialize(display, &major, &minor)) return display;
            }
        }
    }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
    EGLint major = 0, minor = 0;
    // No EGL call may follow a failure here: sharedDisplay() reads eglGetError next to tell a
    // missing display from one that would not initialise.
    if (!eglInitialize(display, &major, &minor)) return EGL_NO_DISPLAY;
    return display;
}

// Mesa's software device through EGL's device platform: a display, and so a driver screen with its own
// rasteriser, of its own. None without the extensions or the device.
EGLDisplay openSoftwareDeviceDisplay() {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_EXT_platform_device") ||
        !hasExtension(clientExtensions, "EGL_EXT_device_enumeration"))
        return EGL_NO_DISPLAY;
    auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    auto queryDeviceString =
        reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!queryDevices || !queryDeviceString || !getPlatformDisplay) return EGL_NO_DISPLAY;
    EGLDeviceEXT devices[16];
    EGLint count = 0;
    if (!queryDevices(16, devices, &count)) return EGL_NO_DISPLAY;
    for (EGLint i = 0; i < count; ++i) {
        if (!hasExtension(queryDeviceString(devices[i], EGL_EXTENSIONS), "EGL_MESA_device_software"))
            continue;
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
        EGLint major = 0, minor = 0;
        // A software device whose display does not initialise is passed over, and the search goes
        // on with the next device.
        if (display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor)) return display;
    }
    return EGL_NO_DISPLAY;
}

// The process's display, made on first use; a failed attempt is retried by the next caller.
EGLDisplay sharedDisplay(ContextError& error) {
    std::lock_guard lock(g_displayMutex);
    if (g_display == EGL_NO_DISPLAY) {
        g_display = openDisplay();
        if (g_display == EGL_NO_DISPLAY) {
            // Finding no default display is not an EGL error, so the code is then EGL_SUCCESS and
            // the kind noDisplay. A failed eglInitialize leaves a code such as EGL_NOT_INITIALIZED
            // (0x3001), which gives initialize.
            const EGLint code = eglGetError();
            error = {code == EGL_SUCCESS ? ContextError::Kind::noDisplay : ContextError::Kind::initialize,
                     code};
        }
    }
    return g_display;
}

// createApart()'s display: the software device's, opened once; the shared display where there is none.
EGLDisplay apartDisplay(ContextError& error) {
    {
        std::lock_guard lock(g_displayMutex);
        if (!g_apartTried) {
            g_apartTried = true;
            g_apartDisplay = openSoftwareDeviceDisplay();
        }
        if (g_apartDisplay != EGL_NO_DISPLAY) return g_apartDisplay;
    }
    // The inner block has released the mutex by now. sharedDisplay() locks the same one, and a
    // std::mutex must not be locked twice by one thread.
    return sharedDisplay(error);
}

// glGetString gives null on an error, and a std::string must not be built from a null pointer.
std::string glString(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

}  // namespace

// Keeps the EGL handles out of the header, so its users need not include EGL. The display is
// borrowed from the process; the context and surface are destroyed with the OffscreenContext.
struct OffscreenContext::State {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;  // a 1 × 1 pbuffer, only where surfaceless contexts are missing
};

std::string ContextError::message() const {
    const char* what = "";
    switch (kind) {
        case Kind::noDisplay:
            what = "no display";
            break;
        case Kind::initialize:
            what = "the display could not be initialised";
            break;
        case Kind::noConfig:
            what = "no config for desktop OpenGL";
            break;
        case Kind::bindApi:
            what = "desktop OpenGL is not offered";
            break;
        case Kind::createContext:
            what = "no OpenGL 3.3 core context";
            break;
        case Kind::makeCurrent:
            what = "the context could not be made current";
            break;
    }
    char code[16];
    // Pads to four hex digits, so 0 prints as 0x0000. Even eight digits with prefix and terminator
    // take 11 of the 16 bytes.
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglCode));
    return std::string("EGL: ") + what + " (" + code + ")";
}

std::unique_ptr<OffscreenContext> OffscreenContext::create(ContextError* errorOut) {
    return make(errorOut, Made::alone);
}

std::unique_ptr<OffscreenContext> OffscreenContext::createSharing(ContextError* errorOut) {
    return make(errorOut, Made::sharing);
}

std::unique_ptr<OffscreenContext> OffscreenContext::createForAnotherThread(ContextError* errorOut) {
    std::unique_ptr<OffscreenContext> made;
    // EGL's current context is per thread, so making this one on a passing thread leaves the
    // caller's alone. It is released there before the thread ends, since it could not be made
    // current elsewhere while still held. The join keeps `made` and `errorOut` valid for the
    // lambda.
    std::thread([&made, errorOut] {
        made = make(errorOut, Made::alone);
        if (made) made->releaseCurrent();
    }).join();
    return made;
}

std::unique_ptr<OffscreenContext> OffscreenContext::createApart(ContextError* errorOut) {
    return make(errorOut, Made::apart);
}

std::unique_ptr<OffscreenContext> OffscreenContext::make(ContextError* errorOut, Made made) {
    const bool sharing = made == Made::sharing;
    ContextError error;
    auto fail = [&](ContextError::Kind kind, auto&& cleanUp) -> std::unique_ptr<OffscreenContext> {
        // eglGetError reports on the thread's latest EGL call, so it is read before cleanUp, whose
        // destroy calls would replace the code.
        error = {kind, eglGetError()};
        cleanUp();
        if (errorOut) *errorOut = error;
        return nullptr;
    };

    auto state = std::make_unique<State>();
    // The context shared with: the calling thread's, which must be one of these displays'.
    const EGLContext shareWith = sharing ? eglGetCurrentContext() : EGL_NO_CONTEXT;
    if (made == Made::apart) {
        state->display = apartDisplay(error);
    } else if (sharing && eglGetCurrentDisplay() != EGL_NO_DISPLAY) {
        // Contexts can share objects only within one display, so the new one goes on the caller's,
        // be it the shared or the apart one. A current display that was not opened here is turned
        // into EGL_NO_DISPLAY and refused below. The globals are compared under the lock because
        // another thread may be opening them.
        state->display = eglGetCurrentDisplay();
        const std::lock_guard lock(g_displayMutex);
        if (state->display != g_display && state->display != g_apartDisplay) state->display = EGL_NO_DISPLAY;
    } else {
        state->display = sharedDisplay(error);
    }
    if (sharing && (shareWith == EGL_NO_CONTEXT || state->display == EGL_NO_DISPLAY)) {
        error = {ContextError::Kind::createContext, EGL_SUCCESS};
        if (errorOut) *errorOut = error;
        return nullptr;
    }
    if (state->display == EGL_NO_DISPLAY) {
        // sharedDisplay() has already filled `error`; going through fail() would overwrite its
        // kind and code.
        if (errorOut) *errorOut = error;
        return nullptr;
    }
    auto nothing = [] {};

    // The bound API is per thread and starts as OpenGL ES; without this call eglCreateContext
    // would make an ES context.
    if (!eglBindAPI(EGL_OPENGL_API)) return fail(ContextError::Kind::bindApi, nothing);

    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    // When nothing matches, eglChooseConfig still succeeds, with a count of 0, so both are tested.
    // The message then ends in "(0x3000)".
    if (!eglChooseConfig(state->display, configAttributes, &config, 1, &configCount) || configCount < 1)
        return fail(ContextError::Kind::noConfig, nothing);

    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    state->context = eglCreateContext(state->display, config, shareWith, contextAttributes);
    if (state->context == EGL_NO_CONTEXT) return fail(ContextError::Kind::createContext, nothing);

    const char* displayExtensions = eglQueryString(state->display, EGL_EXTENSIONS);
    // With this extension eglMakeCurrent accepts EGL_NO_SURFACE, so the surface stays unset.
    // Without it a context needs a surface to become current, which is why the config asks for
    // pbuffer support.
    if (!hasExtension(displayExtensions, "EGL_KHR_surfaceless_context")) {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        state->surface = eglCreatePbufferSurface(state->display, config, pbufferAttributes);
    }
    auto dropContext = [&] {
        if (state->surface != EGL_NO_SURFACE) eglDestroySurface(state->display, state->surface);
        eglDestroyContext(state->display, state->context);
    };
    // A sharing context is not made current, because that would displace the caller's context on
    // this thread.
    if (!sharing && !eglMakeCurrent(state->display, state->surface, state->surface, state->context))
        return fail(ContextError::Kind::makeCurrent, dropContext);

    return std::unique_ptr<OffscreenContext>(new OffscreenContext(std::move(state)));
}

OffscreenContext::OffscreenContext(std::unique_ptr<State> state) : m_state(std::move(state)) {}

// Released first when current here, because EGL puts off destroying a context until it is no
// longer current on a thread.
OffscreenContext::~OffscreenContext() {
    if (eglGetCurrentContext() == m_state->context)
        eglMakeCurrent(m_state->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_state->surface != EGL_NO_SURFACE) eglDestroySurface(m_state->display, m_state->surface);
    eglDestroyContext(m_state->display, m_state->context);
}

bool OffscreenContext::makeCurrent() {
    // eglGetCurrentContext answers for the thread's bound API, which is OpenGL ES on a thread new
    // to EGL. Binding desktop OpenGL here lets createSharing() and the destructor find this
    // context on that thread.
    eglBindAPI(EGL_OPENGL_API);
    return eglMakeCurrent(m_state->display, m_state->surface, m_state->surface, m_state->context) == EGL_TRUE;
}

void OffscreenContext::releaseCurrent() {
    eglMakeCurrent(m_state->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// These ask whichever context is current on the calling thread; m_state is not consulted, so with
// another context current they describe that one.
std::string OffscreenContext::renderer() const { return glString(GL_RENDERER); }
std::string OffscreenContext::version() const { return glString(GL_VERSION); }

}  // namespace tessaron::gl
