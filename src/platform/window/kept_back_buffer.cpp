#include "platform/window/kept_back_buffer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace tessaron {
namespace {

// GLX's few names used here, spelt out: <GL/glx.h> would bring <GL/gl.h> next to the core profile's
// header in the same translation unit.
using GlxConfig = void*;
constexpr int kGlxXRenderable = 0x8012;
constexpr int kGlxDrawableType = 0x8010;
constexpr int kGlxWindowBit = 0x1;
constexpr int kGlxRenderType = 0x8011;
constexpr int kGlxRgbaBit = 0x1;
constexpr int kGlxDoubleBuffer = 5;
constexpr int kGlxRedSize = 8;
constexpr int kGlxGreenSize = 9;
constexpr int kGlxBlueSize = 10;
constexpr int kGlxAlphaSize = 11;
constexpr int kGlxStencilSize = 13;
constexpr int kGlxSamples = 100001;
constexpr int kGlxVisualId = 0x800B;
constexpr int kGlxSwapMethod = 0x8060;  // GLX_SWAP_METHOD_OML
constexpr int kGlxSwapCopy = 0x8062;    // GLX_SWAP_COPY_OML
constexpr int kGlxBackBufferAge = 0x20F4;

struct GlxCalls {
    GlxConfig* (*chooseFBConfig)(::Display*, int, const int*, int*) = nullptr;
    int (*getFBConfigAttrib)(::Display*, GlxConfig, int, int*) = nullptr;
    GlxConfig* (*getFBConfigs)(::Display*, int, int*) = nullptr;
    XVisualInfo* (*getVisualFromFBConfig)(::Display*, GlxConfig) = nullptr;
    const char* (*queryExtensionsString)(::Display*, int) = nullptr;
    void (*queryDrawable)(::Display*, unsigned long, int, unsigned int*) = nullptr;
    ::Display* (*getCurrentDisplay)() = nullptr;
    unsigned long (*getCurrentDrawable)() = nullptr;
    void* (*getProcAddress)(const unsigned char*) = nullptr;
    bool complete() const {
        return chooseFBConfig && getFBConfigAttrib && getFBConfigs && getVisualFromFBConfig &&
               queryExtensionsString && queryDrawable && getCurrentDisplay && getCurrentDrawable;
    }
};

// GLX's entry points from the library SDL draws with on X11 (kept loaded for the process).
const GlxCalls& glxCalls() {
    static const GlxCalls calls = [] {
        GlxCalls c;
        void* library = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
        if (!library) return c;
        const auto load = [library](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(library, name));
        };
        load(c.chooseFBConfig, "glXChooseFBConfig");
        load(c.getFBConfigAttrib, "glXGetFBConfigAttrib");
        load(c.getFBConfigs, "glXGetFBConfigs");
        load(c.getVisualFromFBConfig, "glXGetVisualFromFBConfig");
        load(c.queryExtensionsString, "glXQueryExtensionsString");
        load(c.queryDrawable, "glXQueryDrawable");
        load(c.getCurrentDisplay, "glXGetCurrentDisplay");
        load(c.getCurrentDrawable, "glXGetCurrentDrawable");
        load(c.getProcAddress, "glXGetProcAddressARB");
        return c;
    }();
    return calls;
}

bool onX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

bool hasExtension(const char* extensions, const char* name) {
    if (!extensions) return false;
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name))
        if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    return false;
}

}  // namespace

void KeptBackBuffer::preferCopyingVisual() {
    if (!onX11()) return;
    const GlxCalls& glx = glxCalls();
    if (!glx.complete()) return;
    ::Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    const int screen = DefaultScreen(display);
    // What the window's context asks for (RGBA8, double-buffered, 8 stencil bits), with a copying swap.
    const int wanted[] = {kGlxXRenderable,
                          1,
                          kGlxDrawableType,
                          kGlxWindowBit,
                          kGlxRenderType,
                          kGlxRgbaBit,
                          kGlxDoubleBuffer,
                          1,
                          kGlxRedSize,
                          8,
                          kGlxGreenSize,
                          8,
                          kGlxBlueSize,
                          8,
                          kGlxAlphaSize,
                          8,
                          kGlxStencilSize,
                          8,
                          kGlxSwapMethod,
                          kGlxSwapCopy,
                          0};
    int count = 0;
    GlxConfig* configs = glx.chooseFBConfig(display, screen, wanted, &count);
    unsigned long visual = 0;
    for (int i = 0; configs && i < count && !visual; ++i) {
        int samples = 0, id = 0;
        glx.getFBConfigAttrib(display, configs[i], kGlxSamples, &samples);
        glx.getFBConfigAttrib(display, configs[i], kGlxVisualId, &id);
        XVisualInfo* info = glx.getVisualFromFBConfig(display, configs[i]);
        // A visual of the screen's usual depth: one of 32 bits would let a compositor see through it.
        if (info && samples == 0 && id != 0 && info->depth == DefaultDepth(display, screen))
            visual = static_cast<unsigned long>(id);
        if (info) XFree(info);
    }
    if (configs) XFree(configs);
    XCloseDisplay(display);
    if (!visual) return;
    char hint[32];
    std::snprintf(hint, sizeof hint, "0x%lx", visual);
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, hint);
}

void KeptBackBuffer::learn(SDL_Window* window) {
    m_way = Way::unknown;
    m_copySubBuffer = nullptr;
    if (!onX11() || !window) return;
    const GlxCalls& glx = glxCalls();
    if (!glx.complete()) return;
    ::Display* display = glx.getCurrentDisplay();
    const unsigned long drawable = glx.getCurrentDrawable();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!display || !drawable || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        drawable != info.info.x11.window)
        return;
    const int screen = DefaultScreen(display);
    m_display = display;
    m_drawable = drawable;
    m_queryDrawable = reinterpret_cast<void*>(glx.queryDrawable);
    // The configuration of the window's visual, as GLX finds a window's own: the first one with it.
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, info.info.x11.window, &attributes) || !attributes.visual) return;
    const VisualID visual = XVisualIDFromVisual(attributes.visual);
    int count = 0;
    GlxConfig* configs = glx.getFBConfigs(display, screen, &count);
    for (int i = 0; configs && i < count; ++i) {
        int id = 0;
        glx.getFBConfigAttrib(display, configs[i], kGlxVisualId, &id);
        if (static_cast<VisualID>(id) != visual) continue;
        int method = 0;
        glx.getFBConfigAttrib(display, configs[i], kGlxSwapMethod, &method);
        if (method == kGlxSwapCopy) m_way = Way::swapCopy;
        break;
    }
    if (configs) XFree(configs);
    // A copying swap keeps the back buffer, so showing a part of it in the window leaves it whole too.
    if (m_way == Way::swapCopy && glx.getProcAddress &&
        hasExtension(glx.queryExtensionsString(display, screen), "GLX_MESA_copy_sub_buffer"))
        m_copySubBuffer = glx.getProcAddress(reinterpret_cast<const unsigned char*>("glXCopySubBufferMESA"));
    // Otherwise the driver may tell each frame (an age of 0 there: not known, drawn whole).
    if (m_way == Way::unknown &&
        hasExtension(glx.queryExtensionsString(display, screen), "GLX_EXT_buffer_age"))
        m_way = Way::bufferAge;
}

int KeptBackBuffer::age() const {
    if (m_way == Way::swapCopy) return 1;
    if (m_way != Way::bufferAge || !m_display || !m_drawable || !m_queryDrawable) return 0;
    unsigned int age = 0;
    reinterpret_cast<void (*)(::Display*, unsigned long, int, unsigned int*)>(m_queryDrawable)(
        static_cast<::Display*>(m_display), m_drawable, kGlxBackBufferAge, &age);
    return static_cast<int>(age);
}

bool KeptBackBuffer::presentRegions(const std::vector<Region>& regions, int width, int height) const {
    if (!m_copySubBuffer) return false;
    if (regions.empty()) return true;  // nothing changed: nothing to ask of the X server
    auto* display = static_cast<::Display*>(m_display);
    // GL's back buffer takes the window's size when the frame starts drawing, and a part of it is placed
    // by its height: a window resized since the frame was laid out (going full screen from a key, say)
    // must be shown whole. The X server refuses a part outside the back buffer with an error that would
    // end the program, so one that slips through (a resize by another client just now) is caught and
    // reported as a failure.
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int windowWidth = 0, windowHeight = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, m_drawable, &root, &x, &y, &windowWidth, &windowHeight, &border, &depth) ||
        static_cast<int>(windowWidth) != width || static_cast<int>(windowHeight) != height)
        return false;
    static bool failed = false;
    failed = false;
    XSync(display, False);  // errors of requests made before are not this one's to catch
    const auto catcher = [](::Display*, XErrorEvent*) -> int {
        failed = true;
        return 0;
    };
    XErrorHandler previous = XSetErrorHandler(catcher);
    const auto copy =
        reinterpret_cast<void (*)(::Display*, unsigned long, int, int, int, int)>(m_copySubBuffer);
    for (const Region& region : regions)
        // GLX counts rows from the bottom, as GL does.
        if (region.x1 > region.x0 && region.y1 > region.y0)
            copy(display, m_drawable, region.x0, height - region.y1, region.x1 - region.x0,
                 region.y1 - region.y0);
    XSync(display, False);
    XSetErrorHandler(previous);
    return !failed;
}

}  // namespace tessaron
