// The finish swatches: a row of round discs, one for each app palette and, after a small gap, one for
// each device finish, with a line under them that names the finish shown and says what it is. Pointing
// at a disc shows its finish in the line before it is chosen. The same row chooses the mini player's
// finish and, with `forController`, the own controller's, where a "Follow the app" key comes first.
// `FinishDisc` draws one swatch. Keeps only the disc under the pointer; everything else is read from
// the model each frame. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <cfloat>
#include <optional>
#include <string>

#include "kit/theme.h"

namespace tessaron {

class AppModel;
class Painter;

// One swatch: the finish's ground with a highlight, a shade and an edge, a drop shadow, and a ring 3
// points outside it in the surrounding theme's ink while chosen.
struct FinishDisc {
    static constexpr float kRingGap = 3;  // points between the disc and the ring

    Theme finish;
    bool chosen = false;
    float size = 20;  // the diameter, points

    // Draws the disc `size` points across from `topLeft` in the kit's theme (for the ring), with the
    // ring and shadow at `chosenness` (0 … 1, as they ease).
    void draw(Painter& painter, ImVec2 topLeft, double chosenness) const;
    // Draws it at the cursor as an item `size` points square, easing on the tap spring under `id`.
    void show(const char* id) const;
};

struct FinishDiscs {
    static constexpr float kDisc = 20;        // points: a swatch's diameter
    static constexpr float kFrame = 24;       // points: the square a swatch takes clicks in
    static constexpr float kSpacing = 3;      // points between swatches
    static constexpr float kGroupGap = 6;     // points between the palettes and the device finishes
    static constexpr float kRowSpacing = 9;   // points between the key, the swatches and the line
    static constexpr float kLineSpacing = 6;  // points between the name and the detail

    bool forController = false;

    // The finish id chosen now: the controller's or the mini player's (none follows the app).
    std::optional<std::string> chosenId(const AppModel& model) const;
    // The finish the line names: the hovered one, else the chosen one, else what the owner wears.
    Theme shownFinish(const AppModel& model, const std::optional<std::string>& hovered) const;

    // The line under the swatches: the name (", as the app" after it for a controller that follows the
    // app while nothing is hovered), and "· description · kind".
    struct Blurb {
        std::string name;
        std::string detail;
        friend bool operator==(const Blurb&, const Blurb&) = default;
    };
    Blurb blurb(const AppModel& model, const std::optional<std::string>& hovered) const;
    // "matte paint", "painted" for Paper, else "anodised".
    static std::string kind(const Theme& finish);
    // A swatch's help: its name, ": " and its description.
    static std::string help(const Theme& finish);

    // The pointer entering and leaving a swatch: entering takes its id; leaving clears only its own id,
    // so the order in which a leave and the neighbour's enter arrive does not matter.
    static void enter(std::optional<std::string>& hovered, const std::string& id);
    static void leave(std::optional<std::string>& hovered, const std::string& id);

    // Its size in points.
    ImVec2 size(const AppModel& model) const;
    // Draws it at the cursor and acts on clicks: a new swatch ticks and sets the finish, the chosen one
    // does nothing; "Follow the app" ticks and clears the controller's finish when it has one. The line
    // keeps to `width` points, its detail cut at the end with "…" where it would run past them.
    void show(AppModel& model, const char* id, float width = FLT_MAX) const;
};

}  // namespace tessaron
