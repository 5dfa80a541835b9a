// The export setup card: laid over the whole main window while the export is being set up. It holds a
// window onto the live stage with the song strip under it, and beside them the shape tiles, the export
// settings key, a note on the kind of file, the Export and Queue buttons with an estimate of the file
// size, and a line naming the keys. A click on the scrim around it closes it; Return presses its primary
// button. It keeps no state of its own: everything is read from AppModel on each frame. Main thread.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "export/export_estimate.h"
#include "export/video_format.h"

namespace tessaron {

class AppModel;
struct ExportOutput;

// A rectangle in points.
struct SetupRect {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const SetupRect&, const SetupRect&) = default;
};

// Where the card's parts go in a window of `width` × `height` points (the card's own coordinates are
// the window's). A window under 96 × 120 points gives a card of size 0.
struct SetupLayout {
    static constexpr double kMaxWidth = 1240, kMaxHeight = 760;
    static constexpr double kSides = 28, kTop = 14, kBottom = 24;
    static constexpr double kHeader = 42, kRight = 440, kColumnGap = 28, kLeftGap = 26;

    SetupRect card;
    SetupRect header;  // the header row
    SetupRect rule;    // the line under it
    SetupRect stage;   // the window onto the stage
    SetupRect strip;   // the song strip
    SetupRect right;   // the right column
};
SetupLayout setupLayout(double width, double height, double stripHeight = 94);

// What the card shows, worked out from the model.
struct SetupFacts {
    std::int64_t rate = 0;                   // 20 for a GIF
    double seconds = 0;                      // the part's length (at most 15 for a GIF)
    bool tooShort = false;                   // under half a second, and not a still: both buttons are off
    bool busy = false;                       // an export runs or waits
    std::int64_t bytes = 0;                  // the estimate over every output
    std::string primary;                     // the primary button's label
    std::string primaryHelp;                 // empty when not busy
    std::optional<std::string> note;         // the kind's note
    std::map<VideoFormat, PixelSize> sizes;  // each shape's file at the chosen quality
};
SetupFacts setupFacts(const AppModel& model);

// The primary label: "Add to Queue" when busy, else "Export", "Export Still", "Export 3 Videos",
// "Export 2 Stills".
std::string primaryLabel(bool busy, VideoKind kind, std::size_t outputs);

struct ExportSetupView {
    static constexpr const char* kQueueHelp =
        "Made behind while you carry on: set up the next song, or another part, and queue that too";
    static constexpr const char* kKeysLine = "Return exports  \u00b7  Esc closes";

    AppModel& model;
    // Closes the setup and gives the song back; AppModel.closeExportSetup when none is given.
    std::function<void()> close = nullptr;

    // Draws the scrim and the card over `min`…`max` (the window's content) and answers the stage
    // window's bounds, where the stage shows through the card.
    struct Box {
        ImVec2 min, max;
    };
    Box show(ImVec2 min, ImVec2 max) const;

    // The primary button's action: the export at once when idle, else into the queue.
    void primary() const;

    // What the last frame drew, for tests (screen points).
    struct Drawn {
        Box card, stage;
        std::optional<Box> queue;  // the Queue button, when shown
        Box primary;
        bool enabled = true;
    };
    static const Drawn& drawn();
};

}  // namespace tessaron
