// The panel for choosing the job of the mini player's third key: "The third key" over a row of the
// twelve jobs, each drawn as a key of the device in the device's own finish, the chosen job pressed in.
// The caps are still: a glyph in the finish's dim ink, a scene's digit or a dash for none, and nothing
// lights. A choice ticks, sets the key through the model and closes the panel. The owner decides when
// it shows and hands in its open flag and its studio's body and panel colours. Main thread, inside an
// ImGui frame.
#pragma once

#include <imgui.h>

#include <array>
#include <string>

#include "kit/theme.h"
#include "model/view_choices.h"

namespace tessaron {

class AppModel;

struct MiniKeyPicker {
    static constexpr float kKey = 28;            // points: a key's square
    static constexpr float kGlyph = 18;          // points: a glyph cap's square
    static constexpr float kKeySpacing = 7;      // points between keys
    static constexpr float kSpacing = 10;        // points between the title and the keys
    static constexpr float kPaddingH = 16;       // points left and right inside the panel
    static constexpr float kPaddingV = 12;       // points above and below inside the panel
    static constexpr float kRadius = 12;         // points: the panel's corners
    static constexpr float kPaddingBottom = 18;  // points under the panel
    static constexpr const char* kTitle = "The third key";

    bool* open = nullptr;  // the owner's flag: set off, on the panel spring, after a choice
    RGB body;              // the title's colour
    RGB panel;             // the panel's fill

    // Every job in the order shown: none, previous, next, freeze, blackout, bypass, record, listen,
    // scene 1 to scene 4.
    static const std::array<MiniKey, 12>& keys();
    // The theme the keys are drawn in: the mini player's finish, else the app's palette.
    static Theme keyTheme(const AppModel& model);

    // Its size in points, the space under the panel included.
    ImVec2 size() const;
    // Draws it at the cursor and acts on a click; each key's help is the job's title. The keys are
    // ImGui items named by the jobs' stored names under `id`.
    void show(AppModel& model, const char* id = "##key picker") const;
};

}  // namespace tessaron
