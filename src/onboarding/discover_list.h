// `DiscoverList`: the list the Discover chip opens, 340 points wide: a title, one row for each unseen
// feature (the row the pointer last rested on stays shown and lit until it enters another; the first
// when none), the shown feature's live picture, and a footer with "All of What's New" and "Mark as
// seen". Choosing a row closes the list and goes to the feature's place. A new list (nothing lit) is
// built at each opening. Main thread, inside an ImGui frame (the dropdown's panel).
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_ports.h"
#include "kit/dropdown.h"

namespace tessaron {

class AppModel;
class Discovery;

struct DiscoverList {
    static constexpr float kWidth = 340;        // points
    static constexpr float kFooter = 34;        // points high
    static constexpr float kPadding = 12;       // points left and right
    static constexpr float kRowInset = 4;       // points between a row's highlight and the list's sides
    static constexpr double kHighlight = 0.07;  // ink's opacity behind the shown row

    Discovery* discovery = nullptr;
    Dropdown::CloseAction close = nullptr;
    // Where "All of What's New" finds the notes: the running version's, else the newest built-in ones.
    std::function<std::optional<WhatsNew>()> currentNotes = [] { return WhatsNew::current(); };
    std::function<std::vector<WhatsNew>()> builtInNotes = [] { return WhatsNew::builtIn(); };

    // Draws the list at the cursor. `id` keys its state (lit row, lit footer button), which starts empty
    // each time the list comes on screen.
    void show(AppModel& model, const char* id) const;

    // The list as drawn in this frame, for tests (screen points).
    struct Drawn {
        std::vector<std::string> rows;       // entry ids in order
        std::vector<ImVec2> rowMin, rowMax;  // each row's rectangle
        std::optional<std::string> shownEntry;
        bool picture = false;  // the shown entry's picture is drawn
        std::optional<int> footHover;
        ImVec2 allMin, allMax, seenMin, seenMax;  // the footer's buttons
        ImVec2 size;
    };
    static std::optional<Drawn> drawn(const char* id);
};

}  // namespace tessaron
