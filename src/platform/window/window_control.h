// What the application core and the stage ask of windows, without SDL: the displays, the output
// display's window and the main window's frame, level and limits. The window host (WindowHost) implements it
// over SDL; tests use a fake that records the calls and holds a display list (Xvfb gives SDL one display).
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessaron {

class WindowControl {
public:
    // A display as the window system gives it.
    struct Display {
        // Its identity, kept in settings: its name plus its index among the displays of that name
        // ("HDMI-1#0", "HDMI-1#1" for two monitors of one model). The system's own display numbers change
        // when displays come and go; names alone repeat.
        std::string id;
        std::string name;
        // Its bounds in screen coordinates (pixels on X11), origin at the top-left of the desktop.
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        friend bool operator==(const Display&, const Display&) = default;
    };

    virtual ~WindowControl() = default;

    // The connected displays, in the system's order. Main thread.
    virtual std::vector<Display> displays() const = 0;

    // Opens the output window over the whole of the display `id` (closing one already open): borderless,
    // above other windows, on every workspace, out of the taskbar and the window cycle, letting every
    // click through to what lies under it, never taking the focus, and filled with `colour` (r, g, b
    // 0…1) at once. False, with no window open, when no display has that identity or the window cannot
    // be made. Main thread.
    virtual bool openOutputWindow(const std::string& id, std::array<float, 3> colour) = 0;
    // Closes the output window; nothing when none is open. Main thread.
    virtual void closeOutputWindow() = 0;

    // The main window. Frames are in screen coordinates with y growing downward: (x, y) is the top-left
    // corner of the window's content (SDL's position), the size its content's. All main thread.
    struct Frame {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        friend bool operator==(const Frame&, const Frame&) = default;
    };
    // Shown and not minimised.
    virtual bool isVisible() const = 0;
    virtual bool isMinimised() const = 0;
    // Brings a minimised window back.
    virtual void restore() = 0;
    virtual Frame frame() const = 0;
    // Moves and sizes the window at once (no animation).
    virtual void setFrame(const Frame& frame) = 0;
    // The usable area (without panels and docks) of the window's display, else of the first display;
    // none without any display.
    virtual std::optional<Frame> usableBounds() const = 0;
    virtual bool isFullScreen() const = 0;
    // With the window manager's title bar and border (true) or without.
    virtual void setBordered(bool on) = 0;
    // Kept above other windows (true) or among them.
    virtual void setOnTop(bool on) = 0;
    // Brings the window in front of the others (also of the output window).
    virtual void raise() = 0;
    // On every workspace (true) or on its own.
    virtual void setSticky(bool on) = 0;
    // The least and the greatest size the user can give the window; a maximum of none is unlimited.
    virtual void setSizeLimits(std::pair<int, int> minimum, std::optional<std::pair<int, int>> maximum) = 0;
    // Puts the window in full screen over its display (true) or back. Leaving first tells the
    // will-exit notice.
    virtual void setFullScreen(bool on) = 0;
    // The identity of the display the window stands on (see Display::id); none when it is on none.
    virtual std::optional<std::string> windowDisplay() const = 0;
    // One piece of the main window's outline: a rectangle with round corners of `radius`, in points from
    // the top-left corner of the window's content.
    struct RoundedRect {
        float x = 0;
        float y = 0;
        float width = 0;
        float height = 0;
        float radius = 0;
        friend bool operator==(const RoundedRect&, const RoundedRect&) = default;
    };
    // Cuts the main window to the union of `outline`: what lies outside shows what is under the window
    // and takes no clicks. An empty outline gives the whole window back.
    virtual void setShape(const std::vector<RoundedRect>& outline) { (void)outline; }

    // What the window host tells. The full-screen notices come once the window's full-screen state has
    // changed, also when the window manager changed it; will-exit comes before the window leaves when
    // the application asks it to, else right before did-exit. A live resize ends 0.25 s after the
    // window's last size change made by the user. The displays change also when the main window moves
    // onto another display.
    enum class Notice {
        displaysChanged,
        didEnterFullScreen,
        willExitFullScreen,
        didEndLiveResize,
        didExitFullScreen
    };
    // Which window a notice is about: the main window, another one (the output window), or none (the
    // displays).
    enum class Window { none, main, other };
    // Calls `handler` on the main thread with each notice of `notice`, until the returned handle is
    // released. Main thread.
    virtual std::shared_ptr<void> observe(Notice notice, std::function<void(Window)> handler) = 0;
};

// The identities of displays named `names` (in the system's order): each name with "#" and how many
// displays before it have the same name.
inline std::vector<std::string> displayIdentities(const std::vector<std::string>& names) {
    std::map<std::string, int> seen;
    std::vector<std::string> ids;
    ids.reserve(names.size());
    for (const std::string& name : names) ids.push_back(name + "#" + std::to_string(seen[name]++));
    return ids;
}

}  // namespace tessaron
