// One saved export standing on the library's shelf as a tape in its case: the rendered case (turned to its
// back while the pointer rests on it, raised 8 points when it is the chosen tape, dim when its files are
// gone), its tooltip and context menu, and under it the title row and a line of details. The facts printed
// on the tape are made once per record id from the record and a look at its video (a thumbnail's five
// colours, and the length read on a worker when the record has no start). Main thread, inside an ImGui
// frame.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/export_record.h"
#include "kit/spring.h"
#include "library/tape_render.h"
#include "tapes/tape_facts.h"

namespace tessaron {

// What a case has learnt of its record's video, kept by the library per record id.
struct CaseLook {
    std::optional<TapeFacts> facts;  // none until the look is done
    bool asked = false;
    std::shared_ptr<int> alive = std::make_shared<int>(0);  // what the look's answers check
};

struct LibraryCase {
    const ExportRecord* record = nullptr;
    std::int64_t number = 0;
    bool playing = false;  // the chosen tape
    bool present = true;   // one of its videos has a file
    std::function<void()> choose = nullptr;
    std::function<void()> remove = nullptr;
    std::function<void()> showInFolder = nullptr;  // the files found, shown in the file manager
    CaseLook* look = nullptr;                      // the library's for this record
    TapeRender* render = nullptr;                  // the shared render when none

    static constexpr double kCaseWidth = 116;
    static constexpr double kAbsentOpacity = 0.45;
    static constexpr float kRaise = 8;
    // The case turns to its back under the pointer on a slow spring that overshoots a touch.
    static constexpr Spring kTurnSpring{0.55, 0.86};

    // The frame the case stands in for a render of `frames` frames of `size`.
    static ImVec2 frameSize(int frames, TapeRender::Size size);
    // The tooltip of the case.
    static std::string help(bool present, bool playing);
    // The details under the title: "Moved or deleted", else the shape titles joined by " + ", the length
    // (when known and not a still) and the day and month, joined by "  ·  ".
    static std::string detailLine(const ExportRecord& record, bool present, const TapeFacts* facts);

    // Starts the look of the record once: `file` (its first video with a file, as the library found it),
    // a 96 × 96 thumbnail of it (of a frames folder's first PNG) for five colours, and unless the record
    // has a start its length, read on a worker. Its answer lands in `look`.
    static void loadLook(const ExportRecord& record, std::int64_t number, CaseLook& look,
                         const std::optional<std::filesystem::path>& file);

    // Draws the case and its caption at the cursor under `id`; the cursor ends under the caption.
    void show(const char* id) const;
};

}  // namespace tessaron
