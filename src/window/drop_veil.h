// Files dropped on the main window. `DropDestination` is a filter of the window host that gathers the
// files of one drop (SDL_DROPBEGIN, a SDL_DROPFILE for each file or folder, SDL_DROPCOMPLETE) and hands
// them over in one list, in the order delivered, once the drop is complete; a text drop is no file and
// shows nothing. It works the same over the full window and the mini player, and whatever lies open.
// SDL reports no drag hovering over the window, so `DropVeil`, the veil in the theme's colours with a
// large "+" and one line saying what happens, shows whole from the first file of a drop, its "+" growing
// and its line rising into place, and fades away once the list is handed over. Main thread.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/spring.h"

union SDL_Event;

namespace tessaron {

class WindowHost;

class DropDestination {
public:
    using HandOver = std::function<void(std::vector<std::string> paths)>;

    explicit DropDestination(HandOver handOver);
    ~DropDestination();
    DropDestination(const DropDestination&) = delete;
    DropDestination& operator=(const DropDestination&) = delete;

    // Installs the filter on `host` (once), removed again when this goes.
    void install(WindowHost& host);

    // What the filter does with one event: takes the drop's events (true), leaves the others.
    bool handle(const SDL_Event& event);

    // From the first file of a drop until it is complete.
    bool dropping() const { return m_dropping; }
    // How many drops have shown the veil so far: each new one makes a new veil.
    std::uint64_t drops() const { return m_drops; }

private:
    HandOver m_handOver;
    std::vector<std::string> m_paths;
    bool m_dropping = false;
    std::uint64_t m_drops = 0;
    WindowHost* m_host = nullptr;
    int m_filter = 0;
};

class DropVeil {
public:
    static constexpr double kFill = 0.82;  // the theme's bg over the window's content
    static constexpr float kPlusSize = 72, kSpacing = 14, kRise = 4;
    static constexpr double kStartScale = 0.9;
    static constexpr const char* kLine = "Songs play. Images and videos become the picture.";

    // Draws the veil over `min`…`max` (the whole window) into the current ImGui window, in the kit's
    // theme: whole while `dropping`, and from `drop` (the destination's count) changing until it has
    // faded. Reduce Motion keeps only the fades.
    void show(ImVec2 min, ImVec2 max, bool dropping, std::uint64_t drop);

    // The state of the last frame, for tests.
    double opacity() const { return m_opacity.value(); }
    double scale() const;
    double drop() const;  // points the line and the "+" still lie below their place
    bool visible() const { return m_opacity.value() > 0.001; }

private:
    std::uint64_t m_seen = 0;
    bool m_fresh = false;  // the veil's first frame: drawn whole before it may fade
    Animated m_opacity{0};
    Animated m_shown{0};  // 0 → 1: the "+" grows and the line rises
};

}  // namespace tessaron
