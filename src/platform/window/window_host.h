// The application window: SDL2 with an OpenGL 3.3 core context and Dear ImGui on top. It owns the
// frame loop: poll events, hand dropped files and quit requests to the app, run one ImGui frame around
// the app's draw callback, present, and sleep to the next frame's deadline. One host at a time, on
// the main thread. It is the WindowControl of the application core and the stage: the displays and the
// output display's window, which shows the picture the app hands it each frame (setOutputPicture) and
// is presented right after the main window.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gl/shared_context.h"
#include "platform/window/frame_pacer.h"
#include "platform/window/kept_back_buffer.h"
#include "platform/window/window_control.h"

struct SDL_Window;
struct SDL_Cursor;
union SDL_Event;

struct ImDrawList;

namespace tessaron {

class DrawDamage;
class KeptBackBuffer;

// Why the window could not be opened, with SDL's own message (SDL_GetError).
struct WindowError {
    enum class Kind {
        videoInit,      // SDL_Init(SDL_INIT_VIDEO) failed: no display?
        createWindow,   // SDL_CreateWindow failed
        createContext,  // no OpenGL 3.3 core context for the window
        imgui,          // Dear ImGui's SDL or OpenGL back end would not start
    };
    Kind kind = Kind::videoInit;
    std::string sdlMessage;

    std::string message() const;
};

// Pointer shapes the app shows over ImGui's own: `copy` is an arrow with a "+" (a drag that copies);
// `crosshair` the system's crosshair (points can be taken on the stage); `resizeVertical` the system's
// up-down arrow (a dial of a controller model being turned, the device's crown); `openHand` and
// `closedHand` over a 3D device that can be turned, and while it is turned; `wait` the system's busy
// cursor (a picture rendering on the main thread).
enum class WindowCursor { copy, crosshair, resizeVertical, openHand, closedHand, wait };

class WindowHost final : public WindowControl {
public:
    static constexpr const char* kTitle = "Tessaron";
    static constexpr int kWidth = 1440;  // default size in screen points
    static constexpr int kHeight = 900;

    // Where the window first opens: the default size, no larger than the display's usable area, centred
    // in it; unknown without an area.
    static std::optional<Frame> firstFrame(std::optional<Frame> usable);

    // Opens the resizable main window with its GL context current on this thread and ImGui ready.
    // Returns null and fills `error` (when given) on failure. Main thread.
    static std::unique_ptr<WindowHost> open(WindowError* error = nullptr);

    // Shuts ImGui down, then deletes the GL context, the windows and SDL, in that order.
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Called with the path of each file dropped on the window. Main thread.
    void onFileDropped(std::function<void(const std::string& path)> callback);
    // Called when the user closes the window or the desktop asks the app to quit; returning true
    // closes the window at the end of this frame, false keeps it open. Without a callback it closes.
    void onQuitRequested(std::function<bool()> callback);
    // Called once a frame inside the ImGui frame: the app draws its views here (and may render GL
    // textures first). The window's GL context is current.
    void onFrame(std::function<void()> callback);
    // Called once a frame before the ImGui frame begins, when ImGui's font atlas may still change;
    // returning true says it was built again, so its texture is made anew and the frame drawn whole.
    void onBeforeFrame(std::function<bool()> callback);

    // Sees every polled event before ImGui and the host, in the order added (`front` puts it before
    // the others); a filter answering true consumes the event. Returns an id for removeEventFilter.
    // Main thread.
    int addEventFilter(std::function<bool(const SDL_Event&)> filter, bool front = false);
    void removeEventFilter(int id);

    // The cursor stack: the top cursor shows while the stack holds any; ImGui chooses the cursor only
    // while it is empty. Each push wants one pop; a pop of an empty stack does nothing. Main thread.
    void pushCursor(WindowCursor cursor);
    void popCursor();
    std::size_t cursorDepth() const { return m_cursorStack.size(); }
    // Hides the pointer until it next moves (the next SDL_MOUSEMOTION shows it again). Main thread.
    void hideCursorUntilMoved();
    bool cursorHidden() const { return m_cursorHidden; }

    // Runs one frame (events, draw, present, then the wait for the next deadline). Returns false once
    // the window has been asked to close; later calls do nothing. Main thread.
    bool runFrame();
    // Runs frames until the window closes.
    void run();
    // Ends the loop after the current frame, as if the user had closed the window and agreed.
    void close() { m_open = false; }
    bool isOpen() const { return m_open; }

    // The target frame rate (60 by default; the stage asks for 60, 30 or 10), taking effect from the
    // next frame.
    void setFramesPerSecond(int framesPerSecond) { m_pacer.setFramesPerSecond(framesPerSecond); }
    int framesPerSecond() const { return m_pacer.framesPerSecond(); }
    // Frames presented so far.
    std::uint64_t framesDrawn() const { return m_pacer.frames(); }
    // The main window redraws only what changed since the frame its back buffer holds, where the back
    // buffer is known to keep its pixels (see KeptBackBuffer); otherwise it draws every frame whole.
    // Whether it is known, and the pixels the last frame drew (cleared and drew over).
    bool keepsBackBuffer() const;
    long long pixelsDrawnLastFrame() const { return m_pixelsDrawn; }
    // The pixels the last frame sent to the window: where the back buffer is kept and GLX can show a part
    // of it, only those redrawn; else the whole window.
    long long pixelsPresentedLastFrame() const { return m_pixelsPresented; }
    // The next frame is drawn whole: for anything that drew into the main window's framebuffer.
    void redrawWhole();

    // Moves the window with the pointer from now until the left button is let go: each frame puts it
    // where the pointer's travel since this call takes it (the desktop's pointer, read from the window
    // system, so the move goes on outside the window). A call during a move starts afresh. Main thread.
    void moveWithPointer();
    bool movingWithPointer() const { return m_pointerMove.has_value(); }
    // Where the pointer is on the desktop (screen coordinates, read from the window system), also outside
    // the window. Main thread.
    std::pair<int, int> globalPointer() const;
    // What the stage's pace reads of the main window: whether it lies on a display at all, and whether
    // it can be seen (shown, neither hidden nor minimised). X11 tells no window whether other windows
    // cover it, so a shown window that is wholly covered still counts as seen.
    struct Sight {
        bool onDisplay = true;
        bool visible = true;
    };
    Sight sight() const;
    // Minimises the window; maximises it, or gives it back its size when it is maximised.
    void minimize();
    void toggleMaximized();

    // Makes the window's GL context current again, e.g. after offscreen work on this thread.
    void makeCurrent();
    SDL_Window* window() const { return m_window; }

    // WindowControl: displays and the output window (see there). On X11 the output window also gets
    // its sticky state and an empty input region before it is mapped; elsewhere those are left out.
    std::vector<Display> displays() const override;
    bool openOutputWindow(const std::string& id, std::array<float, 3> colour) override;
    void closeOutputWindow() override;
    bool isVisible() const override;
    bool isMinimised() const override;
    void restore() override;
    Frame frame() const override;
    void setFrame(const Frame& frame) override;
    std::optional<Frame> usableBounds() const override;
    bool isFullScreen() const override;
    void setBordered(bool on) override;
    void setOnTop(bool on) override;
    void raise() override;
    void setSticky(bool on) override;
    void setSizeLimits(std::pair<int, int> minimum, std::optional<std::pair<int, int>> maximum) override;
    void setFullScreen(bool on) override;
    std::optional<std::string> windowDisplay() const override;
    // On X11 the window's bounding shape: each rounded rectangle as rows of pixels (corners unsmoothed).
    void setShape(const std::vector<RoundedRect>& outline) override;
    std::shared_ptr<void> observe(Notice notice, std::function<void(Window)> handler) override;
    // The open output window; null when none is open.
    SDL_Window* outputWindow() const { return m_output; }
    // What the output window shows from the next frame on: the GL texture `texture` (of the window's
    // context; upright, scaled over the whole window) veiled by `veil` (0…1) towards the output's colour;
    // texture 0 shows the colour alone. Main thread.
    void setOutputPicture(unsigned texture, double veil);

    // A GL context sharing the window's objects, on a hidden window of its own, for a worker thread to
    // make textures and programs the window then draws with; null when the driver gives none. Made and
    // let go of on the main thread, with the window's context current again after it is made; the worker
    // must have released it and stopped before it goes, and it must go before the window host.
    std::shared_ptr<gl::SharedContext> makeWorkerContext();

private:
    WindowHost() = default;
    // The desktop's pointer and whether its left button is down, read from the window system.
    struct PointerState {
        int x = 0;
        int y = 0;
        bool leftDown = false;
    };
    PointerState pointerState() const;
    // Draws the output picture into the output window and swaps it, then makes the main window current
    // again.
    void presentOutput();
    // Tells the observers of `notice`.
    void tell(Notice notice, Window window);
    // After the frame's events: the notices of a full-screen change, the end of a live resize and a
    // change of the displays (also when SDL sent no event for it, checked once a second).
    void tellChanges(bool displaysChanged);
    SDL_Window* m_window = nullptr;
    SDL_Window* m_output = nullptr;  // the output display's window
    std::array<float, 3> m_outputColour{0, 0, 0};
    unsigned m_outputTexture = 0;
    float m_outputVeil = 0;
    struct OutputDrawing;  // the program and vertex array that draw the output picture
    std::unique_ptr<OutputDrawing> m_outputDrawing;
    void* m_glContext = nullptr;  // SDL_GLContext
    bool m_imguiSdl = false;      // which ImGui back ends are up, for a partial tear-down
    bool m_imguiGl = false;
    bool m_open = true;
    FramePacer m_pacer;
    std::function<void(const std::string&)> m_fileDropped;
    std::function<bool()> m_quitRequested;
    std::function<void()> m_frame;
    std::function<bool()> m_beforeFrame;
    struct EventFilter {
        int id;
        std::function<bool(const SDL_Event&)> filter;
    };
    std::vector<EventFilter> m_filters;
    int m_nextFilter = 1;
    // Hands one event to the filters, then to ImGui and the window's own handling unless a filter took
    // it; whether it went on to ImGui.
    bool handleEvent(SDL_Event& event, bool& displaysChanged);
    // ImGui keeps only whether a key is down when a frame starts, so a frame takes one change of a key
    // from its events: a later press or release of that key (a tap's release, when press and release
    // come between two frames) waits for the next frame, with all typing after it.
    std::vector<SDL_Event> m_frameEvents;  // this frame's: those held over first, then the new ones
    std::vector<SDL_Event> m_heldEvents;   // for the next frame
    std::vector<int> m_keysChanged;        // scancodes pressed or released to ImGui in this frame
    // Shows the stack's top cursor, or hands the cursor back to ImGui when the stack is empty.
    void applyCursor();
    std::vector<WindowCursor> m_cursorStack;
    std::array<SDL_Cursor*, 6> m_cursors{};  // made on first use, by WindowCursor
    bool m_cursorHidden = false;             // until the pointer moves
    int m_hiddenAtX = 0, m_hiddenAtY = 0;    // where the pointer was when it was hidden
    struct Observer {
        Notice notice;
        std::weak_ptr<std::function<void(Window)>> handler;
    };
    std::vector<Observer> m_observers;
    bool m_wasFullScreen = false;
    bool m_exitTold = false;                         // will-exit was told before the window left
    double m_lastUserResize = -1;                    // host seconds; below 0 while none is pending
    double m_resizeQuietUntil = 0;                   // host seconds: the size changes of a full-screen change
    std::optional<std::pair<int, int>> m_sizeAsked;  // the size setFrame asked for, until it comes
    // The place (the inside's top left) setFrame asked for on X11, until it comes or its time is up.
    std::optional<std::pair<int, int>> m_placeAsked;
    double m_placeAskedUntil = 0;  // host seconds
    // The window manager's frame (left, right, top, bottom) before the border was last turned on or off,
    // while setFrame has not yet seen it change.
    std::optional<std::array<long, 4>> m_extentsBefore;
    bool m_bordersChanged = false;
    std::vector<Display> m_knownDisplays;
    std::optional<std::optional<std::string>> m_knownWindowDisplay;  // the main window's, once looked at
    // A move with the pointer: where the pointer and the window were when it began (screen coordinates).
    struct PointerMove {
        int pointerX = 0, pointerY = 0;
        int windowX = 0, windowY = 0;
        std::pair<int, int> placed;  // where the move last put the window
    };
    std::optional<PointerMove> m_pointerMove;
    // Follows the pointer for a move in progress, or ends it once the button is up.
    void followPointer();
    double m_nextDisplayCheck = 0;  // host seconds
    std::unique_ptr<DrawDamage> m_damage;
    std::unique_ptr<KeptBackBuffer> m_backBuffer;
    long long m_pixelsDrawn = 0;
    long long m_pixelsPresented = 0;
    std::vector<KeptBackBuffer::Region> m_presentRects;  // what the last frame redrew, when not whole
    bool m_presentWhole = true;
    std::pair<int, int> m_frameSize{0, 0};  // the last frame's drawable size, pixels
    int m_wholeFrames = 0;                  // frames still to draw and swap whole after a new size
    // Clears and draws ImGui's frame into the main window's back buffer, whole or where it changed.
    void drawFrame();
    // Shows the frame drawFrame drew in the window: the whole back buffer, or only what it redrew.
    void present();
};

// Shows a GL texture as an ImGui image of `width` × `height` points, upright: GL keeps the bottom row
// first, so the V coordinate is flipped. ImGui's renderer blends with straight alpha, so a premultiplied
// texture should be opaque (as the stage's is). Inside an ImGui frame, main thread.
void showTexture(unsigned glTexture, float width, float height);

// Draws `list`'s commands that follow with premultiplied-alpha blending (source colour taken as is),
// until endPremultipliedBlending() puts ImGui's own blending back. For textures whose colours are
// already multiplied by their alpha; their tint must be premultiplied too. Main thread.
void beginPremultipliedBlending(ImDrawList* list);
void endPremultipliedBlending(ImDrawList* list);

// Shows a premultiplied GL texture as an ImGui image, upright (as showTexture), at `opacity` (0…1).
void showPremultipliedTexture(unsigned glTexture, float width, float height, double opacity = 1);

}  // namespace tessaron
