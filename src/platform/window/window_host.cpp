#include "platform/window/window_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <backends/imgui_impl_sdl.h>
#include <dlfcn.h>
#include <imgui.h>
#include <link.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/clock.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/program.h"
#include "platform/window/draw_damage.h"
#include "platform/window/imgui_renderer.h"
#include "platform/window/kept_back_buffer.h"

namespace tessaron {
namespace {

// The state callback of beginPremultipliedBlending.
void premultipliedBlending(const ImDrawList*, const ImDrawCmd*) {
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

bool g_hostOpen = false;  // SDL video and ImGui's context are process-wide: one host at a time
// What draws the host's ImGui frames; there is one host at a time.
std::unique_ptr<ImGuiRenderer> g_renderer;

// Keeps the loaded Mesa DRI driver ("swrast_dri.so", "iris_dri.so", ...) in memory for the rest of the
// process. Closing the window unloads it, and its process-wide caches would then be reported by the
// leak checker as leaks of a module nobody can name (so no suppression can match them); a window
// opened later also starts faster.
void pinGlDriver() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && std::strstr(name, "_dri.so")) dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// The output picture, veiled towards the output's colour.
constexpr const char* kOutputShader = R"(#version 330 core
uniform sampler2D picture;
uniform vec4 veil;  // the colour, then how far towards it
in vec2 vUv;
out vec4 fragColor;
void main() { fragColor = vec4(mix(texture(picture, vUv).rgb, veil.rgb, veil.a), 1.0); }
)";

// X11 only: the output window is on every workspace (sticky), never takes the focus and lets every click
// through (an empty input region). Done before it is mapped, so window managers see it from the start.
void prepareOutputOnX11(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    ::Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;

    // SDL has written its own states (above, skip taskbar and pager): add sticky to them.
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom sticky = XInternAtom(display, "_NET_WM_STATE_STICKY", False);
    std::vector<Atom> states;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, xwindow, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (format == 32) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            states.assign(atoms, atoms + count);
        }
        XFree(data);
    }
    states.push_back(sticky);
    XChangeProperty(display, xwindow, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
    const Atom desktop = XInternAtom(display, "_NET_WM_DESKTOP", False);
    const unsigned long everyDesktop = 0xFFFFFFFFul;
    XChangeProperty(display, xwindow, desktop, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&everyDesktop), 1);

    if (XWMHints* hints = XAllocWMHints()) {
        hints->flags = InputHint;
        hints->input = False;
        XSetWMHints(display, xwindow, hints);
        XFree(hints);
    }
    int shapeEvent = 0, shapeError = 0;
    if (XShapeQueryExtension(display, &shapeEvent, &shapeError))
        XShapeCombineRectangles(display, xwindow, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XFlush(display);
}

// The X display and window of an SDL window; none off X11.
std::optional<std::pair<::Display*, ::Window>> x11WindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    return std::pair{info.info.x11.display, info.info.x11.window};
}

// The window manager's frame around `xwindow` (left, right, top, bottom) as it last told it in
// _NET_FRAME_EXTENTS; none when it has not (no window manager, or one that does not tell).
std::optional<std::array<long, 4>> frameExtents(::Display* display, ::Window xwindow) {
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::array<long, 4>> out;
    if (XGetWindowProperty(display, xwindow, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        if (format == 32 && count == 4) {
            const auto* values = reinterpret_cast<const long*>(data);
            out = std::array<long, 4>{values[0], values[1], values[2], values[3]};
        }
        XFree(data);
    }
    return out;
}

// Whether a window manager runs that tells the frames it draws (_NET_FRAME_EXTENTS among what it says it
// supports).
bool managerTellsFrames(::Display* display) {
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        if (format == 32) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            found = std::find(atoms, atoms + count, extents) != atoms + count;
        }
        XFree(data);
    }
    return found;
}

}  // namespace

struct WindowHost::OutputDrawing {
    std::optional<gl::Program> program;
    unsigned vertexArray = 0;
    bool tried = false;
};

std::string WindowError::message() const {
    const char* what = "";
    switch (kind) {
        case Kind::videoInit:
            what = "the display could not be opened";
            break;
        case Kind::createWindow:
            what = "the window could not be created";
            break;
        case Kind::createContext:
            what = "no OpenGL 3.3 core context for the window";
            break;
        case Kind::imgui:
            what = "the user interface could not start";
            break;
    }
    return sdlMessage.empty() ? std::string(what) : std::string(what) + ": " + sdlMessage;
}

std::unique_ptr<WindowHost> WindowHost::open(WindowError* errorOut) {
    assert(!g_hostOpen && "only one window host at a time");
    auto fail = [&](WindowError::Kind kind) -> std::unique_ptr<WindowHost> {
        if (errorOut) *errorOut = {kind, SDL_GetError()};
        return nullptr;
    };
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        auto error = fail(WindowError::Kind::videoInit);
        SDL_Quit();
        return error;
    }
    // From here the host's destructor undoes whatever was set up.
    std::unique_ptr<WindowHost> host(new WindowHost());
    g_hostOpen = true;

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // Files handed over by drag and drop arrive as SDL_DROPFILE events.
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);

    // A back buffer that keeps its pixels lets a frame redraw only what changed.
    KeptBackBuffer::preferCopyingVisual();
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    host->m_window =
        SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight, flags);
    if (!host->m_window) return fail(WindowError::Kind::createWindow);
    // A display smaller than the default size (a small laptop's) takes the window whole.
    if (const std::optional<Frame> first = firstFrame(host->usableBounds());
        first && (first->width < kWidth || first->height < kHeight))
        host->setFrame(*first);
    host->m_glContext = SDL_GL_CreateContext(host->m_window);
    if (!host->m_glContext) return fail(WindowError::Kind::createContext);
    SDL_GL_MakeCurrent(host->m_window, host->m_glContext);
    pinGlDriver();
    host->m_backBuffer = std::make_unique<KeptBackBuffer>();
    host->m_backBuffer->learn(host->m_window);
    host->m_damage = std::make_unique<DrawDamage>();

    // Vsync where the display has it; the pacer sleeps to the deadline either way.
    SDL_GL_SetSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Window layout is the app's to keep; no imgui.ini in whatever folder the app was started from.
    io.IniFilename = nullptr;
    ImGui::StyleColorsDark();
    host->m_imguiSdl = ImGui_ImplSDL2_InitForOpenGL(host->m_window, host->m_glContext);
    if (!host->m_imguiSdl) return fail(WindowError::Kind::imgui);
    g_renderer = std::make_unique<ImGuiRenderer>();
    host->m_imguiGl = g_renderer->init();
    if (!host->m_imguiGl) return fail(WindowError::Kind::imgui);
    return host;
}

WindowHost::~WindowHost() {
    if (m_glContext) SDL_GL_MakeCurrent(m_window, m_glContext);
    if (m_outputDrawing && m_outputDrawing->vertexArray)
        glDeleteVertexArrays(1, &m_outputDrawing->vertexArray);
    m_outputDrawing.reset();
    if (m_output) SDL_DestroyWindow(m_output);
    for (SDL_Cursor* cursor : m_cursors) {
        if (cursor) SDL_FreeCursor(cursor);
    }
    if (g_renderer) g_renderer->shutdown();
    g_renderer.reset();
    if (m_imguiSdl) ImGui_ImplSDL2_Shutdown();
    if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
    if (m_glContext) SDL_GL_DeleteContext(m_glContext);
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_Quit();
    g_hostOpen = false;
}

void WindowHost::onFileDropped(std::function<void(const std::string&)> callback) {
    m_fileDropped = std::move(callback);
}
void WindowHost::onQuitRequested(std::function<bool()> callback) { m_quitRequested = std::move(callback); }
void WindowHost::onFrame(std::function<void()> callback) { m_frame = std::move(callback); }

void WindowHost::onBeforeFrame(std::function<bool()> callback) { m_beforeFrame = std::move(callback); }

int WindowHost::addEventFilter(std::function<bool(const SDL_Event&)> filter, bool front) {
    const int id = m_nextFilter++;
    EventFilter entry{id, std::move(filter)};
    if (front) {
        m_filters.insert(m_filters.begin(), std::move(entry));
    } else {
        m_filters.push_back(std::move(entry));
    }
    return id;
}

void WindowHost::removeEventFilter(int id) {
    std::erase_if(m_filters, [id](const EventFilter& entry) { return entry.id == id; });
}

namespace {

// The copy cursor, 20 × 22 pixels: an arrow (X outline, . fill) with a green badge holding a white "+".
SDL_Cursor* makeCopyCursor() {
    static const char* const rows[] = {
        "X                   ", "XX                  ", "X.X                 ", "X..X                ",
        "X...X               ", "X....X              ", "X.....X             ", "X......X            ",
        "X.......X           ", "X........X          ", "X.....XXXXX         ", "X..X..X    GGGGGGGGG",
        "X.X X..X   GGGGGGGGG", "XX  X..X   GGGGWGGGG", "X    X..X  GGGGWGGGG", "     X..X  GGWWWWWGG",
        "      XX   GGGGWGGGG", "           GGGGWGGGG", "           GGGGGGGGG", "           GGGGGGGGG",
        "                    ", "                    ",
    };
    constexpr int width = 20, height = 22;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t colour = 0;
            switch (rows[y][x]) {
                case 'X':
                    colour = 0xFF000000u;
                    break;
                case '.':
                case 'W':
                    colour = 0xFFFFFFFFu;
                    break;
                case 'G':
                    colour = 0xFF2FA84Fu;
                    break;
                default:
                    break;
            }
            pixels[y * (surface->pitch / 4) + x] = colour;
        }
    }
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, 0, 0);
    SDL_FreeSurface(surface);
    return cursor;
}

// A hand of 16 × 16 pixels (X outline, . fill), its hot spot in the middle: open over something that
// can be turned, closed while it is turned.
SDL_Cursor* makeHandCursor(bool closed) {
    static const char* const open[] = {
        "      XX        ", "   XX X..XXX    ", "  X..XX..X..X   ", "  X..XX..X..X X ",
        "   X..X..X..XX.X", "   X..X..X..X..X", " XX X.......X..X", "X..XX..........X",
        "X...X.........X ", " X............X ", "  X...........X ", "  X..........X  ",
        "   X.........X  ", "    X.......X   ", "     X......X   ", "     X......X   ",
    };
    static const char* const shut[] = {
        "                ", "                ", "                ", "                ",
        "    XX XX XX    ", "   X..X..X..XX  ", "   X.........X.X", "    X..........X",
        "   XX..........X", "  X............X", "  X...........X ", "   X..........X ",
        "    X........X  ", "     X.......X  ", "     X......X   ", "     X......X   ",
    };
    const char* const* rows = closed ? shut : open;
    constexpr int size = 16;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const char c = rows[y][x];
            pixels[y * (surface->pitch / 4) + x] = c == 'X' ? 0xFF000000u : c == '.' ? 0xFFFFFFFFu : 0;
        }
    }
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, size / 2, size / 2);
    SDL_FreeSurface(surface);
    return cursor;
}

}  // namespace

void WindowHost::pushCursor(WindowCursor cursor) {
    SDL_Cursor*& made = m_cursors[static_cast<std::size_t>(cursor)];
    if (!made) {
        switch (cursor) {
            case WindowCursor::copy:
                made = makeCopyCursor();
                break;
            case WindowCursor::crosshair:
                made = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
                break;
            case WindowCursor::resizeVertical:
                made = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS);
                break;
            case WindowCursor::openHand:
                made = makeHandCursor(false);
                break;
            case WindowCursor::closedHand:
                made = makeHandCursor(true);
                break;
            case WindowCursor::wait:
                made = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
                break;
        }
    }
    m_cursorStack.push_back(cursor);
    applyCursor();
}

void WindowHost::popCursor() {
    if (m_cursorStack.empty()) return;
    m_cursorStack.pop_back();
    applyCursor();
}

void WindowHost::hideCursorUntilMoved() {
    m_cursorHidden = true;
    SDL_GetMouseState(&m_hiddenAtX, &m_hiddenAtY);
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;  // ImGui would show it again
    SDL_ShowCursor(SDL_DISABLE);
}

void WindowHost::applyCursor() {
    ImGuiIO& io = ImGui::GetIO();
    if (m_cursorHidden) return;
    if (m_cursorStack.empty()) {
        io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;  // ImGui sets its cursor next frame
        return;
    }
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    SDL_Cursor* top = m_cursors[static_cast<std::size_t>(m_cursorStack.back())];
    SDL_SetCursor(top ? top : SDL_GetDefaultCursor());
    SDL_ShowCursor(SDL_ENABLE);
}

namespace {

// A context made by SDL sharing the window's, current only on the worker that uses it, on a hidden
// window of its own so that it never draws into the main window's surface.
class SdlWorkerContext final : public gl::SharedContext {
public:
    SdlWorkerContext(SDL_Window* window, SDL_GLContext context) : m_window(window), m_context(context) {}
    ~SdlWorkerContext() override {
        SDL_GLContext current = SDL_GL_GetCurrentContext();
        SDL_Window* currentWindow = SDL_GL_GetCurrentWindow();
        SDL_GL_DeleteContext(m_context);
        SDL_DestroyWindow(m_window);
        if (current && current != m_context) SDL_GL_MakeCurrent(currentWindow, current);
    }
    SdlWorkerContext(const SdlWorkerContext&) = delete;
    SdlWorkerContext& operator=(const SdlWorkerContext&) = delete;
    bool makeCurrent() override { return SDL_GL_MakeCurrent(m_window, m_context) == 0; }
    void releaseCurrent() override { SDL_GL_MakeCurrent(m_window, nullptr); }

private:
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
};

}  // namespace

std::shared_ptr<gl::SharedContext> WindowHost::makeWorkerContext() {
    if (!m_glContext) return nullptr;
    SDL_Window* hidden = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!hidden) return nullptr;
    SDL_GL_MakeCurrent(m_window, m_glContext);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext context = SDL_GL_CreateContext(hidden);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    SDL_GL_MakeCurrent(m_window, m_glContext);
    if (!context) {
        SDL_DestroyWindow(hidden);
        return nullptr;
    }
    return std::make_shared<SdlWorkerContext>(hidden, context);
}

void WindowHost::makeCurrent() { SDL_GL_MakeCurrent(m_window, m_glContext); }

WindowHost::PointerState WindowHost::pointerState() const {
    // On X11 SDL answers from a cache that only raw motion events renew, and it does not ask for those
    // unless the mouse is relative: the pointer is asked of the server itself.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (m_window && SDL_GetWindowWMInfo(m_window, &info) && info.subsystem == SDL_SYSWM_X11) {
        ::Display* display = info.info.x11.display;
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
        unsigned int mask = 0;
        if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX,
                          &windowY, &mask))
            return {rootX, rootY, (mask & Button1Mask) != 0};
    }
    PointerState state;
    const Uint32 buttons = SDL_GetGlobalMouseState(&state.x, &state.y);
    state.leftDown = (buttons & SDL_BUTTON_LMASK) != 0;
    return state;
}

std::pair<int, int> WindowHost::globalPointer() const {
    const PointerState state = pointerState();
    return {state.x, state.y};
}

bool WindowHost::handleEvent(SDL_Event& event, bool& displaysChanged) {
    // The desktop also reports the pointer where it already was (the window entered, the cursor
    // changed): only a real move shows it again.
    if (event.type == SDL_MOUSEMOTION && m_cursorHidden &&
        (event.motion.x != m_hiddenAtX || event.motion.y != m_hiddenAtY)) {
        m_cursorHidden = false;
        SDL_ShowCursor(SDL_ENABLE);
        applyCursor();
    }
    bool consumed = false;
    if (!m_filters.empty()) {
        const std::vector<EventFilter> filters = m_filters;  // a filter may add or remove filters
        for (std::size_t i = 0; i < filters.size() && !consumed; ++i) consumed = filters[i].filter(event);
    }
    if (consumed) {
        if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) SDL_free(event.drop.file);
        return false;
    }
    ImGui_ImplSDL2_ProcessEvent(&event);
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        // ImGui's back end takes the modifiers from SDL's state as it is now, after every event of the
        // frame was polled (Ctrl already up by the time a quick Ctrl+A's "A" is handed over, or handed
        // over a frame later): a key goes with the modifiers it came with.
        ImGuiIO& io = ImGui::GetIO();
        const Uint16 mod = event.key.keysym.mod;
        io.KeyShift = (mod & KMOD_SHIFT) != 0;
        io.KeyCtrl = (mod & KMOD_CTRL) != 0;
        io.KeyAlt = (mod & KMOD_ALT) != 0;
        io.KeySuper = (mod & KMOD_GUI) != 0;
    }
    bool quit = false;
    switch (event.type) {
        case SDL_QUIT:
            quit = true;
            break;
        case SDL_DISPLAYEVENT:
            displaysChanged = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID != SDL_GetWindowID(m_window)) break;
            quit = event.window.event == SDL_WINDOWEVENT_CLOSE;
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED) m_damage->invalidate();
            // A place setFrame asked for has come.
            if (event.window.event == SDL_WINDOWEVENT_MOVED &&
                m_placeAsked == std::pair{event.window.data1, event.window.data2})
                m_placeAsked.reset();
            // A size the application asked for is no resize by the user.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                const std::pair<int, int> size{event.window.data1, event.window.data2};
                if (m_sizeAsked == size) {
                    m_sizeAsked.reset();
                } else if (hostSeconds() >= m_resizeQuietUntil) {
                    m_lastUserResize = hostSeconds();
                }
            }
            break;
        case SDL_DROPFILE:
            if (event.drop.file) {
                const std::string path = event.drop.file;
                SDL_free(event.drop.file);
                if (m_fileDropped) m_fileDropped(path);
            }
            break;
        default:
            break;
    }
    if (quit && (!m_quitRequested || m_quitRequested())) m_open = false;
    return true;
}

bool WindowHost::runFrame() {
    if (!m_open) return false;

    bool displaysChanged = false;
    m_frameEvents.clear();
    m_frameEvents.swap(m_heldEvents);
    SDL_Event polled;
    while (SDL_PollEvent(&polled)) m_frameEvents.push_back(polled);
    m_keysChanged.clear();
    bool keyPressed = false;  // a key other than a modifier went down to ImGui in this frame
    for (SDL_Event& event : m_frameEvents) {
        const bool keyEvent = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
        const bool typing = keyEvent || event.type == SDL_TEXTINPUT || event.type == SDL_TEXTEDITING;
        const int key = keyEvent ? event.key.keysym.scancode : 0;
        const bool modifier = keyEvent && key >= SDL_SCANCODE_LCTRL && key <= SDL_SCANCODE_RGUI;
        // Once one key waits, the typing after it waits too, so that keys and text keep their order
        // (a Backspace before the letters typed after it). A modifier let go in the frame a key went
        // down waits too: ImGui reads the modifiers once a frame, and the key is the chord's.
        if (typing && (!m_heldEvents.empty() ||
                       (keyEvent &&
                        std::find(m_keysChanged.begin(), m_keysChanged.end(), key) != m_keysChanged.end()) ||
                       (modifier && event.type == SDL_KEYUP && keyPressed))) {
            m_heldEvents.push_back(event);
            continue;
        }
        if (handleEvent(event, displaysChanged) && keyEvent && !event.key.repeat) {
            m_keysChanged.push_back(key);
            if (event.type == SDL_KEYDOWN && !modifier) keyPressed = true;
        }
    }

    if (m_open) tellChanges(displaysChanged);
    if (m_pointerMove) followPointer();

    // Offscreen renderers on this thread may have left their own context current.
    makeCurrent();
    if (m_beforeFrame && m_beforeFrame()) redrawWhole();
    g_renderer->newFrame();
    ImGui_ImplSDL2_NewFrame();
    // ImGui's SDL backend reads the pointer from SDL's global state, which on X11 only raw motion events
    // renew: a pointer moved without them (by XTest, as remote desktops and automation move it) would
    // stay where it last clicked for ImGui. Over the window, SDL's own place from the window's motion
    // events is the pointer's, and a pointer that has left the window, no button held, is nowhere over
    // it (a hover there ends).
    int pointerX = 0, pointerY = 0;
    const Uint32 held = SDL_GetMouseState(&pointerX, &pointerY);
    if (SDL_GetMouseFocus() == m_window) {
        ImGui::GetIO().MousePos = ImVec2(static_cast<float>(pointerX), static_cast<float>(pointerY));
    } else if (held == 0) {
        ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    }
    ImGui::NewFrame();
    if (m_frame) m_frame();
    ImGui::Render();

    drawFrame();
    present();
    if (m_output) presentOutput();

    const double wait = m_pacer.frameDone(hostSeconds());
    if (wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    return m_open;
}

bool WindowHost::keepsBackBuffer() const {
    return m_backBuffer && m_backBuffer->way() != KeptBackBuffer::Way::unknown;
}

void WindowHost::redrawWhole() {
    if (m_damage) m_damage->invalidate();
}

void WindowHost::drawFrame() {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    const ImVec4 cleared(0.0f, 0.0f, 0.0f, 1.0f);
    ImDrawData* data = ImGui::GetDrawData();
    // GL's back buffer takes a new size of the window only as it is swapped: the first frame at a new
    // size still draws into the buffer of the old size, and the next into one of the new size that
    // keeps nothing yet, so both are drawn and swapped whole.
    if (std::pair{width, height} != m_frameSize) {
        m_frameSize = {width, height};
        m_wholeFrames = 2;
    }
    const bool whole = m_wholeFrames > 0;
    if (whole) --m_wholeFrames;
    const int age = m_backBuffer->age();
    if (data && age >= 1 && !whole) {
        m_damage->measure(*data);
        // A frame of another size than the drawable (while it is resized) is drawn whole.
        if (m_damage->width() == width && m_damage->height() == height) {
            const ImGuiRenderer::Damage damage = m_damage->damageSince(age);
            ImGuiRenderer::clear(damage, height, cleared);
            g_renderer->render(data, &cleared, &damage);
            m_pixelsDrawn = damage.pixels();
            m_presentRects.clear();
            for (const ImGuiRenderer::Scissor& rect : damage.rects)
                m_presentRects.push_back({rect.x0, rect.y0, rect.x1, rect.y1});
            m_presentWhole = !m_backBuffer->presentsRegions();
            return;
        }
    }
    m_damage->invalidate();
    glClearColor(cleared.x, cleared.y, cleared.z, cleared.w);
    glClear(GL_COLOR_BUFFER_BIT);
    g_renderer->render(data, &cleared);
    m_pixelsDrawn = static_cast<long long>(width) * height;
    m_presentWhole = true;
}

void WindowHost::present() {
    const auto [width, height] = m_frameSize;  // the size the frame was drawn and its parts measured at
    if (!m_presentWhole) {
        // Only what was redrawn; a frame that redrew nothing shows nothing new.
        if (m_backBuffer->presentRegions(m_presentRects, width, height)) {
            m_pixelsPresented = 0;
            for (const KeptBackBuffer::Region& rect : m_presentRects)
                m_pixelsPresented += static_cast<long long>(rect.x1 - rect.x0) * (rect.y1 - rect.y0);
            return;
        }
        // Shown whole now, and drawn whole next, for whatever the window's size has become.
        m_damage->invalidate();
    }
    SDL_GL_SwapWindow(m_window);
    m_pixelsPresented = static_cast<long long>(width) * height;
}

std::vector<WindowControl::Display> WindowHost::displays() const {
    std::vector<std::string> names;
    std::vector<SDL_Rect> bounds;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetDisplayName(i);
        SDL_Rect rect{};
        if (SDL_GetDisplayBounds(i, &rect) != 0) continue;
        names.emplace_back(name ? name : "");
        bounds.push_back(rect);
    }
    const std::vector<std::string> ids = displayIdentities(names);
    std::vector<Display> out;
    for (std::size_t i = 0; i < ids.size(); ++i)
        out.push_back({ids[i], names[i], bounds[i].x, bounds[i].y, bounds[i].w, bounds[i].h});
    return out;
}

bool WindowHost::openOutputWindow(const std::string& id, std::array<float, 3> colour) {
    closeOutputWindow();
    std::optional<Display> chosen;
    for (const Display& display : displays())
        if (display.id == id) chosen = display;
    if (!chosen) return false;

    // Shown without taking the focus from the main window.
    SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                         SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_HIDDEN;
    m_output = SDL_CreateWindow(kTitle, chosen->x, chosen->y, chosen->width, chosen->height, flags);
    if (!m_output) return false;
    prepareOutputOnX11(m_output);
    SDL_ShowWindow(m_output);
    SDL_SetWindowPosition(m_output, chosen->x, chosen->y);
    m_outputColour = colour;
    m_outputTexture = 0;
    m_outputVeil = 0;
    presentOutput();  // the colour at once, before the first frame
    return true;
}

void WindowHost::closeOutputWindow() {
    if (!m_output) return;
    SDL_DestroyWindow(m_output);
    m_output = nullptr;
    m_outputTexture = 0;
    makeCurrent();
}

bool WindowHost::isVisible() const {
    const Uint32 flags = SDL_GetWindowFlags(m_window);
    return (flags & SDL_WINDOW_SHOWN) != 0 && (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

WindowHost::Sight WindowHost::sight() const {
    // No occlusion on X11: only being mapped and not iconified is known, not being covered.
    return {.onDisplay = SDL_GetWindowDisplayIndex(m_window) >= 0, .visible = isVisible()};
}

bool WindowHost::isMinimised() const { return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED) != 0; }

void WindowHost::restore() { SDL_RestoreWindow(m_window); }

void WindowHost::moveWithPointer() {
    PointerMove move;
    const PointerState pointer = pointerState();
    move.pointerX = pointer.x;
    move.pointerY = pointer.y;
    SDL_GetWindowPosition(m_window, &move.windowX, &move.windowY);
    move.placed = {move.windowX, move.windowY};
    m_pointerMove = move;
}

void WindowHost::followPointer() {
    const PointerState pointer = pointerState();
    PointerMove& move = *m_pointerMove;
    const std::pair<int, int> to{move.windowX + pointer.x - move.pointerX,
                                 move.windowY + pointer.y - move.pointerY};
    if (to != move.placed) {
        move.placed = to;
        SDL_SetWindowPosition(m_window, to.first, to.second);
    }
    if (!pointer.leftDown) m_pointerMove.reset();
}

void WindowHost::minimize() { SDL_MinimizeWindow(m_window); }

void WindowHost::toggleMaximized() {
    if (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MAXIMIZED) {
        SDL_RestoreWindow(m_window);
    } else {
        SDL_MaximizeWindow(m_window);
    }
}

WindowControl::Frame WindowHost::frame() const {
    Frame f;
    SDL_GetWindowPosition(m_window, &f.x, &f.y);
    SDL_GetWindowSize(m_window, &f.width, &f.height);
    // On X11 the inside's place as the server has it now: SDL's copy lags a move until its events come.
    if (const auto x11 = x11WindowOf(m_window)) {
        ::Window child = 0;
        XTranslateCoordinates(x11->first, x11->second, DefaultRootWindow(x11->first), 0, 0, &f.x, &f.y,
                              &child);
    }
    return f;
}

void WindowHost::setFrame(const Frame& f) {
    m_sizeAsked = std::pair{f.width, f.height};
    SDL_SetWindowSize(m_window, f.width, f.height);
    const auto x11 = x11WindowOf(m_window);
    if (!x11) {
        SDL_SetWindowPosition(m_window, f.x, f.y);
        return;
    }
    // A window manager that frames the window places the frame where it is asked to move the window: the
    // frame goes that far up and left of the inside. SDL keeps the frame's size from the window manager's
    // last word, which after the border is turned on or off still is the old frame's (the window came
    // back 20 points lower from every trip to the mini player): the new one is waited for here.
    ::Display* display = x11->first;
    std::optional<std::array<long, 4>> extents = frameExtents(display, x11->second);
    if (m_bordersChanged && managerTellsFrames(display)) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (extents == m_extentsBefore && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            XSync(display, False);
            extents = frameExtents(display, x11->second);
        }
    }
    m_bordersChanged = false;
    const long left = extents ? (*extents)[0] : 0, top = extents ? (*extents)[2] : 0;
    XMoveWindow(display, x11->second, static_cast<int>(f.x - left), static_cast<int>(f.y - top));
    XFlush(display);
    m_placeAsked = std::pair{f.x, f.y};
    m_placeAskedUntil = hostSeconds() + 2.0;
}

std::optional<WindowControl::Frame> WindowHost::firstFrame(std::optional<Frame> usable) {
    if (!usable || usable->width <= 0 || usable->height <= 0) return std::nullopt;
    const int width = std::min(kWidth, usable->width), height = std::min(kHeight, usable->height);
    return Frame{usable->x + (usable->width - width) / 2, usable->y + (usable->height - height) / 2, width,
                 height};
}

std::optional<WindowControl::Frame> WindowHost::usableBounds() const {
    SDL_Rect area{};
    const int display = SDL_GetWindowDisplayIndex(m_window);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &area) != 0) {
        if (SDL_GetNumVideoDisplays() < 1 || SDL_GetDisplayUsableBounds(0, &area) != 0) return std::nullopt;
    }
    return Frame{area.x, area.y, area.w, area.h};
}

bool WindowHost::isFullScreen() const {
    return (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void WindowHost::setBordered(bool on) {
    const bool bordered = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_BORDERLESS) == 0;
    if (bordered == on) return;
    // The window manager tells the new frame's size some time after the change: setFrame waits for it.
    if (const auto x11 = x11WindowOf(m_window)) {
        m_extentsBefore = frameExtents(x11->first, x11->second);
        m_bordersChanged = true;
    }
    SDL_SetWindowBordered(m_window, on ? SDL_TRUE : SDL_FALSE);
}

// X11 sizes are 16-bit: this is as large as a window can be asked to grow. SDL refuses a maximum below
// the minimum in force and a minimum above the maximum, so the minimum is let down first.
void WindowHost::setSizeLimits(std::pair<int, int> minimum, std::optional<std::pair<int, int>> maximum) {
    constexpr int kUnlimited = 32767;
    const std::pair<int, int> most = maximum.value_or(std::pair{kUnlimited, kUnlimited});
    // On X11 SDL moves the window as it sets its limits, to the place and with the frame it last heard of:
    // not yet the place setFrame has just asked for, nor the frame drawn since the border changed (the
    // full window came back from the mini player where the mini window had been). The window is put back
    // where it is, or is going, after.
    const bool placed =
        (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP |
                                         SDL_WINDOW_MAXIMIZED | SDL_WINDOW_HIDDEN)) == 0;
    const auto x11 = placed ? x11WindowOf(m_window) : std::nullopt;
    std::pair<int, int> place;
    if (x11) {
        if (m_placeAsked && hostSeconds() > m_placeAskedUntil) m_placeAsked.reset();
        const Frame now = frame();
        place = m_placeAsked.value_or(std::pair{now.x, now.y});
    }
    SDL_SetWindowMinimumSize(m_window, 1, 1);
    SDL_SetWindowMaximumSize(m_window, std::max(1, most.first), std::max(1, most.second));
    SDL_SetWindowMinimumSize(m_window, std::max(1, minimum.first), std::max(1, minimum.second));
    if (!x11) return;
    const std::optional<std::array<long, 4>> extents = frameExtents(x11->first, x11->second);
    const long left = extents ? (*extents)[0] : 0, top = extents ? (*extents)[2] : 0;
    XMoveWindow(x11->first, x11->second, static_cast<int>(place.first - left),
                static_cast<int>(place.second - top));
    XFlush(x11->first);
}

void WindowHost::setFullScreen(bool on) {
    const bool full = isFullScreen();
    if (on == full) return;
    if (!on) {
        m_exitTold = true;
        tell(Notice::willExitFullScreen, Window::main);
    }
    m_resizeQuietUntil = hostSeconds() + 1.0;
    SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

std::optional<std::string> WindowHost::windowDisplay() const {
    const int index = SDL_GetWindowDisplayIndex(m_window);
    if (index < 0) return std::nullopt;
    std::vector<std::string> names;
    for (int i = 0; i <= index; ++i) {
        const char* name = SDL_GetDisplayName(i);
        names.emplace_back(name ? name : "");
    }
    return displayIdentities(names).back();
}

std::shared_ptr<void> WindowHost::observe(Notice notice, std::function<void(Window)> handler) {
    auto held = std::make_shared<std::function<void(Window)>>(std::move(handler));
    m_observers.push_back({notice, held});
    return held;
}

void WindowHost::tell(Notice notice, Window window) {
    std::erase_if(m_observers, [](const Observer& o) { return o.handler.expired(); });
    const std::vector<Observer> observers = m_observers;  // a handler may add observers
    for (const Observer& o : observers) {
        if (o.notice != notice) continue;
        if (const auto handler = o.handler.lock()) (*handler)(window);
    }
}

void WindowHost::tellChanges(bool displaysChanged) {
    const bool full = isFullScreen();
    const double now = hostSeconds();
    if (full != m_wasFullScreen) {
        m_wasFullScreen = full;
        // The window manager resizes the window on its way in and out: no resize by the user.
        m_resizeQuietUntil = now + 1.0;
        m_lastUserResize = -1;
        if (full) {
            tell(Notice::didEnterFullScreen, Window::main);
        } else {
            if (!std::exchange(m_exitTold, false)) tell(Notice::willExitFullScreen, Window::main);
            tell(Notice::didExitFullScreen, Window::main);
        }
    }
    if (m_lastUserResize >= 0 && now - m_lastUserResize >= 0.25) {
        m_lastUserResize = -1;
        tell(Notice::didEndLiveResize, Window::main);
    }
    if (displaysChanged || now >= m_nextDisplayCheck) {
        m_nextDisplayCheck = now + 1.0;
        std::vector<Display> shown = displays();
        // The main window moving onto another display changes which displays are the others (the one
        // the stage's output is on among them).
        const std::optional<std::string> own = windowDisplay();
        const bool moved = m_knownWindowDisplay && *m_knownWindowDisplay != own;
        m_knownWindowDisplay = own;
        if (displaysChanged || moved || shown != m_knownDisplays) {
            const bool first = m_knownDisplays.empty() && !displaysChanged && !moved;
            m_knownDisplays = std::move(shown);
            if (!first) tell(Notice::displaysChanged, Window::none);
        }
    }
}

void WindowHost::setOnTop(bool on) { SDL_SetWindowAlwaysOnTop(m_window, on ? SDL_TRUE : SDL_FALSE); }

void WindowHost::raise() { SDL_RaiseWindow(m_window); }

// SDL has no call for it: ask the window manager, as EWMH says for a mapped window.
void WindowHost::setSticky(bool on) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(m_window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    ::Display* display = info.info.x11.display;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = info.info.x11.window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0;  // add, remove
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_STICKY", False));
    event.xclient.data.l[3] = 1;  // a normal application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(display);
}

void WindowHost::setShape(const std::vector<RoundedRect>& outline) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!m_window || !SDL_GetWindowWMInfo(m_window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    ::Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    int shapeEvent = 0, shapeError = 0;
    if (!XShapeQueryExtension(display, &shapeEvent, &shapeError)) return;
    if (outline.empty()) {
        XShapeCombineMask(display, xwindow, ShapeBounding, 0, 0, None, ShapeSet);
        XFlush(display);
        return;
    }
    // Window coordinates are the content's points on X11. Each rectangle: its corner rows one by one,
    // narrowed to the circle at the row's middle, and the straight part between them as one piece.
    std::vector<XRectangle> pieces;
    auto piece = [&pieces](long x0, long y0, long x1, long y1) {
        if (x1 <= x0 || y1 <= y0) return;
        pieces.push_back({static_cast<short>(x0), static_cast<short>(y0),
                          static_cast<unsigned short>(x1 - x0), static_cast<unsigned short>(y1 - y0)});
    };
    for (const RoundedRect& r : outline) {
        const long left = std::lround(r.x), top = std::lround(r.y);
        const long right = std::lround(r.x + r.width), bottom = std::lround(r.y + r.height);
        const double radius =
            std::clamp(static_cast<double>(r.radius), 0.0, std::min(right - left, bottom - top) / 2.0);
        const long band = static_cast<long>(std::ceil(radius));
        for (long row = 0; row < band; ++row) {
            const double dy = radius - (row + 0.5);
            const long inset = dy > 0 ? std::lround(radius - std::sqrt(radius * radius - dy * dy)) : 0;
            piece(left + inset, top + row, right - inset, top + row + 1);
            piece(left + inset, bottom - row - 1, right - inset, bottom - row);
        }
        piece(left, top + band, right, bottom - band);
    }
    XShapeCombineRectangles(display, xwindow, ShapeBounding, 0, 0, pieces.data(),
                            static_cast<int>(pieces.size()), ShapeSet, Unsorted);
    XFlush(display);
}

void WindowHost::setOutputPicture(unsigned texture, double veil) {
    m_outputTexture = texture;
    m_outputVeil = static_cast<float>(veil > 0 ? (veil < 1 ? veil : 1) : 0);
}

void WindowHost::presentOutput() {
    if (SDL_GL_MakeCurrent(m_output, m_glContext) != 0) {
        makeCurrent();
        return;
    }
    // The main window keeps the pace; the output never waits for its own display.
    SDL_GL_SetSwapInterval(0);
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(m_output, &width, &height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(m_outputColour[0], m_outputColour[1], m_outputColour[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!m_outputDrawing) m_outputDrawing = std::make_unique<OutputDrawing>();
    OutputDrawing& drawing = *m_outputDrawing;
    if (!drawing.tried) {
        drawing.tried = true;
        gl::Program::Build build = gl::Program::buildFullScreen(kOutputShader);
        if (build) drawing.program = std::move(build.program);
        glGenVertexArrays(1, &drawing.vertexArray);
    }
    if (m_outputTexture && drawing.program) {
        drawing.program->use();
        drawing.program->setInt("picture", 0);
        drawing.program->setVec4("veil", m_outputColour[0], m_outputColour[1], m_outputColour[2],
                                 m_outputVeil);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_outputTexture);
        glBindVertexArray(drawing.vertexArray);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glUseProgram(0);
    }
    SDL_GL_SwapWindow(m_output);
    makeCurrent();
    SDL_GL_SetSwapInterval(1);
}

void WindowHost::run() {
    while (runFrame()) {
    }
}

void showTexture(unsigned glTexture, float width, float height) {
    const auto id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(glTexture));
    ImGui::Image(id, ImVec2(width, height), ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f));
}

void beginPremultipliedBlending(ImDrawList* list) {
    // It only sets how what follows blends: a frame's damage counts it as state.
    static const bool known = (DrawDamage::setStateCallback(premultipliedBlending), true);
    (void)known;
    list->AddCallback(premultipliedBlending, nullptr);
}

void endPremultipliedBlending(ImDrawList* list) {
    list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

void showPremultipliedTexture(unsigned glTexture, float width, float height, double opacity) {
    const auto id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(glTexture));
    const float a = static_cast<float>(opacity < 0 ? 0 : opacity > 1 ? 1 : opacity);
    ImDrawList* list = ImGui::GetWindowDrawList();
    beginPremultipliedBlending(list);
    ImGui::Image(id, ImVec2(width, height), ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f), ImVec4(a, a, a, a));
    endPremultipliedBlending(list);
}

}  // namespace tessaron
