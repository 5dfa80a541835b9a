// The Discover preview of grouping cards: four effect cards as in the side panel; a drawn pointer takes
// the last card, holds it over another for a moment, and the two become a group. It is a picture only,
// a pure function of the time since it first showed, looping every 4.4 s (with Reduce Motion one still
// picture at 3.0 s). It draws the panel's own views (sample effect cards reading a drag engine of the
// preview's own, a group header that takes no clicks, the kit's rule) in the theme in use, and takes no
// input: nothing it shows can change the model or the panel's drag engine. Main thread, inside a kit
// frame.
#pragma once

#include <imgui.h>

#include <vector>

#include "model/card_group.h"
#include "model/effect_layer.h"

namespace tessaron {

struct GroupEffectsPreview {
    static constexpr double kLoop = 4.4;   // seconds
    static constexpr double kStill = 3.0;  // seconds: the picture shown with Reduce Motion
    static constexpr const char* kLabel = "A card held over another for a moment, and the two grouped.";
    static constexpr float kPitch = 43;           // points from a card's top to the next
    static constexpr float kHeader = 41;          // points: the group header
    static constexpr float kIndent = 14;          // points: a group member's leading inset
    static constexpr float kColumnWidth = 520;    // points: wider than the preview, so cards run out right
    inline static const ImVec2 kColumnAt{12, 6};  // points: where the card column stands in the preview
    static constexpr float kBarX = 4;             // points, in the column
    static constexpr float kBarTop = 92;          // points, in the column

    // The sample cards, made once in the run: flow, halftone, bloom and grain with their kinds' defaults.
    static const std::vector<EffectLayer>& sampleCards();
    // The group they form, made once: "Halftone + Grain", on, mix 1, unfolded.
    static const CardGroup& sampleGroup();

    // Where everything stands at time t (seconds into the loop). Positions are points, y down: card
    // tops in the column, the pointer's tip in the preview.
    struct Placement {
        double fadeIn = 0, enter = 0, press = 0, lift = 0, room = 0, group = 0, drop = 0, leave = 0,
               fadeOut = 0;
        double opacity = 0;    // the whole picture's: min(fade-in, fade-out)
        double y1 = 0;         // the halftone card
        double y2 = 0;         // the bloom card
        double y3 = 0;         // the grain card, the held one
        double inset1 = 0;     // points: the halftone card's leading inset
        bool setDown = false;  // the held card is an ordinary member from here on (drop ≥ 0.5)
        double barHeight = 0;  // points: the group bar's, from kBarTop; shown while group > 0
        double ruleY = 0;
        ImVec2 pointer;
    };
    static Placement at(double t);
    // The loop's time `seconds` after the preview first showed.
    static double time(double seconds, bool reduceMotion);

    // Draws the preview at the cursor, 316 × 226 points, and moves the cursor past it. `id` names it.
    void show(const char* id) const;
};

}  // namespace tessaron
