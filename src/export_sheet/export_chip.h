// `ExportChip`: the header's chip while exports go on behind a closed card. A sunk well holding the
// counter screen, beside two lines: what is being made (or what is ready, or waiting) and a detail that
// darkens under the pointer. A click opens the export queue list in a dropdown lined up with the chip's
// right edge. It reads the model and calls nothing itself. Main thread.
#pragma once

#include <imgui.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kit/dropdown.h"

namespace tessaron {

class AppModel;

struct ExportChip {
    static constexpr float kWell = 5;          // points around the screen inside its well
    static constexpr float kWellCorner = 11;   // the well's corner radius
    static constexpr float kSpacing = 12;      // points between the well and the lines
    static constexpr float kLineGap = 2;       // points between the two lines
    static constexpr float kMaxLines = 170;    // points: the lines' widest
    static constexpr double kRestMix = 0.66;   // the second line's ink towards bg, at rest
    static constexpr double kHoverMix = 0.38;  // and under the pointer

    // The chip's texts, worked out from the model.
    struct Texts {
        std::string help;
        std::string first;
        std::string second;
        // The accessibility value: first, ", ", second.
        std::string value() const { return first + ", " + second; }
    };
    static Texts texts(const AppModel& model);

    // The list the chip opens: the export queue list, given the dropdown's close action. Until the
    // library's list is drawn here, `workList` stands in.
    static std::function<void(AppModel&, const Dropdown::CloseAction& close)>& queueList();

    // The short list of the export work: the export being made, those waiting, each by its title, and
    // each ready batch with an "Open" key that closes the dropdown and brings the batch back to the
    // export card, so no finished video is out of reach. Inside the dropdown's panel.
    static constexpr float kListWidth = 360;  // points
    static void workList(AppModel& model, const Dropdown::CloseAction& close);

    AppModel& model;

    // The chip's size in points for the present texts.
    ImVec2 size() const;
    // Draws the chip at the cursor and acts on its clicks. `id` names its state.
    void show(const char* id) const;
    // Closes the chip's list if it is open: what shows it calls this on the frames the chip is not shown,
    // so that the list never outlives its chip.
    static void putAway();

    // What the last frame drew, for tests.
    struct Drawn {
        Texts texts;
        double secondMix = kRestMix;  // the second line's mix towards bg as drawn
        ImVec2 min, max;
        std::vector<std::string> listed;               // the list's row titles, top to bottom
        std::vector<std::pair<ImVec2, ImVec2>> opens;  // each ready row's Open key
    };
    static const Drawn& drawn();
};

}  // namespace tessaron
