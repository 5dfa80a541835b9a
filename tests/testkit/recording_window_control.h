// Windows for tests: a WindowControl that holds a display list and a main window the test sets up (Xvfb
// gives SDL only one display and no window manager) and keeps every call that changes something, in
// order, so a test can say what an operation asked of windows.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/window_control.h"

namespace tessaron::testkit {

class RecordingWindowControl final : public WindowControl {
public:
    std::vector<Display> displays() const override { return shownDisplays; }
    bool openOutputWindow(const std::string& id, std::array<float, 3> colour) override {
        calls.push_back("openOutputWindow " + id);
        outputOn.reset();
        for (const Display& display : shownDisplays)
            if (display.id == id) {
                outputOn = id;
                outputColour = colour;
            }
        return outputOn.has_value();
    }
    void closeOutputWindow() override {
        calls.push_back("closeOutputWindow");
        outputOn.reset();
    }

    bool isVisible() const override { return exists && !minimised; }
    bool isMinimised() const override { return exists && minimised; }
    void restore() override {
        calls.push_back("restore");
        minimised = false;
    }
    Frame frame() const override { return shownFrame; }
    // As a window system does: the size kept within the limits in force.
    void setFrame(const Frame& f) override {
        calls.push_back("setFrame " + text(f));
        shownFrame = f;
        shownFrame.width = std::max(shownFrame.width, minimum.first);
        shownFrame.height = std::max(shownFrame.height, minimum.second);
        if (maximum) {
            shownFrame.width = std::min(shownFrame.width, maximum->first);
            shownFrame.height = std::min(shownFrame.height, maximum->second);
        }
    }
    std::optional<Frame> usableBounds() const override { return usable; }
    bool isFullScreen() const override { return fullScreen; }
    void setBordered(bool on) override {
        calls.push_back(on ? "setBordered true" : "setBordered false");
        bordered = on;
    }
    void setOnTop(bool on) override {
        calls.push_back(on ? "setOnTop true" : "setOnTop false");
        onTop = on;
    }
    void raise() override { calls.push_back("raise"); }
    void setSticky(bool on) override {
        calls.push_back(on ? "setSticky true" : "setSticky false");
        sticky = on;
    }
    void setSizeLimits(std::pair<int, int> least, std::optional<std::pair<int, int>> most) override {
        calls.push_back("setSizeLimits " + std::to_string(least.first) + "x" + std::to_string(least.second) +
                        " " +
                        (most ? std::to_string(most->first) + "x" + std::to_string(most->second) : "none"));
        minimum = least;
        maximum = most;
    }

    // The state changes at once; the notices are the test's to post.
    void setFullScreen(bool on) override {
        calls.push_back(on ? "setFullScreen true" : "setFullScreen false");
        fullScreen = on;
    }
    std::optional<std::string> windowDisplay() const override { return onDisplay; }
    // The outline is kept apart from `calls`: it follows the mini player's drawing, not an operation.
    void setShape(const std::vector<RoundedRect>& outline) override {
        shape = outline;
        ++shapesSet;
    }
    std::shared_ptr<void> observe(Notice notice, std::function<void(Window)> handler) override {
        auto held = std::make_shared<std::function<void(Window)>>(std::move(handler));
        observers.push_back({notice, held});
        return held;
    }
    // Tells the observers of `notice` as the window host would.
    void post(Notice notice, Window window = Window::main) {
        const auto list = observers;
        for (const auto& [kind, handler] : list)
            if (kind == notice)
                if (const auto h = handler.lock()) (*h)(window);
    }
    // How many observers of `notice` are installed and alive.
    int observing(Notice notice) const {
        int n = 0;
        for (const auto& [kind, handler] : observers) n += kind == notice && !handler.expired();
        return n;
    }

    static std::string text(const Frame& f) {
        return std::to_string(f.x) + "," + std::to_string(f.y) + " " + std::to_string(f.width) + "x" +
               std::to_string(f.height);
    }

    std::vector<Display> shownDisplays;   // what displays() answers
    std::vector<std::string> calls;       // oldest first
    std::optional<std::string> outputOn;  // the display the output window covers
    std::array<float, 3> outputColour{};

    // The main window.
    bool exists = true;
    bool minimised = false;
    bool fullScreen = false;
    bool bordered = true;
    bool onTop = false;
    bool sticky = false;
    Frame shownFrame{100, 80, 1440, 900};
    std::optional<Frame> usable = Frame{0, 32, 1920, 1168};
    std::optional<std::string> onDisplay = std::string("eDP-1#0");
    std::vector<std::pair<Notice, std::weak_ptr<std::function<void(Window)>>>> observers;
    std::pair<int, int> minimum{1, 1};
    std::vector<RoundedRect> shape;  // the last outline set (empty: the whole window)
    int shapesSet = 0;
    std::optional<std::pair<int, int>> maximum;
};

}  // namespace tessaron::testkit
