// The export chip's list of the export work: the export being made (its progress, Watch and Stop), those
// waiting (made sooner, made later, taken out) and the finished batches waiting to be saved (Open, Save),
// then a rule and "Library…". It reads the model's queue and each key calls one model operation; the keys
// that lead elsewhere close the dropdown first. In the kit's per-view state it keeps only its motion: the
// waiting rows slide to new places and the progress figure rolls on the shared spring. Main thread, inside
// the chip's dropdown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/colour.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/painter.h"

namespace tessaron {

class AppModel;
struct ExportBatch;

struct ExportQueueList {
    AppModel& model;
    Dropdown::CloseAction close;

    static constexpr float kWidth = 360;  // points

    // The progress figure: done ÷ length held to 0…1 (NaN as 0), as a whole percent cut down ("99%").
    static std::string progressText(double done, double length);
    // A ready batch's second line: "Reel  ·  1080 × 1920", "3 videos  ·  Stage + Square + Wide".
    static std::string readyDetail(const ExportBatch& batch);
    // Its keys' texts: "Save" or "Save All", and the helps of Open and Save.
    static std::string saveTitle(std::size_t videos);
    static std::string openHelp(std::size_t videos);
    static std::string saveHelp(const std::filesystem::path& exportFolder);

    // The progress figure with its right edge at `topRight`, `roll` (0…1) of the way from `previous`:
    // the digits that differ roll up, the new ones in from below.
    static void drawFigure(Painter& painter, const FontFace& face, ImVec2 topRight, const std::string& figure,
                           const std::string& previous, double roll, const RGB& colour);

    // Draws the list at the cursor.
    void show() const;

    // Puts the list into the header's export chip.
    static void install();
};

}  // namespace tessaron
