// What the application core and the stage ask of windows, without SDL: the displays and the output
// display's window. The window host (WindowHost) implements it over SDL; tests use a fake that records
// the calls and holds a display list (Xvfb gives SDL one display).
#pragma once

#include <array>
#include <map>
#include <string>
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
