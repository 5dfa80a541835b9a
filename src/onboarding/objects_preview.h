// The Discover preview of adding an object: a live sample stage above the panel's "Objects" row; a drawn
// pointer presses "+ Add object", the Flower card arrives in place of the row, and the Flower rises on
// the stage. It is a picture only, a pure function of the time since it first showed, looping every
// 5.0 s (with Reduce Motion one still picture at 3.5 s), while the stage's made-up beat runs on
// undisturbed. It takes no input: nothing it shows can change the model or the panel's drag engine.
// Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include "kit/theme.h"
#include "model/effect_layer.h"
#include "model/stack.h"

namespace tessaron {

struct ObjectsPreview {
    static constexpr double kLoop = 5.0;   // seconds
    static constexpr double kStill = 3.5;  // seconds: the picture shown with Reduce Motion
    static constexpr const char* kLabel = "An object added, and the Flower rising on the stage.";
    inline static const ImVec2 kStage{316, 178};  // points
    static constexpr float kStageCorner = 6;      // points
    static constexpr float kSpacing = 6;          // points between the stage and the row
    inline static const ImVec2 kRow{316, 43};     // points
    static constexpr float kRowInset = 2;         // points at the row's sides
    static constexpr float kCardShift = 6;        // points the Flower card stands right
    static constexpr float kCardWidth = 520;      // points
    static constexpr double kPressedDim = 0.38;   // "+ Add object" moves this far towards bg while pressed

    // The Flower card, made once in the run.
    static const EffectLayer& flowerCard();
    // The stage's look with the Flower at mix `rise`: a ground source (hue 0, scale 0.4, fit 0, zoom 1,
    // no pan, no file, the field look in dots, speed 0.5 not reacting, free rhythm, movement 0.4,
    // height 0.5, colour 0.3) under the Flower card alone.
    static Stack sampleStack(double rise);

    // What the picture shows at time t (seconds into the loop). The pointer's tip is in points of the
    // preview, y down.
    struct Placement {
        double fadeIn = 0, approach = 0, rise = 0, toStage = 0, fadeOut = 0;
        double opacity = 0;    // the whole picture's: min(fade-in, fade-out)
        bool pressed = false;  // "+ Add object" dimmed: 0.75 ≤ t < 0.9
        bool added = false;    // the Flower card instead of the row: t ≥ 0.9
        ImVec2 pointer;
    };
    static Placement at(double t);
    static double time(double seconds, bool reduceMotion);
    // The colour of "+ Add object": ink, or ink moved kPressedDim towards bg while pressed.
    static RGB addColour(const Theme& theme, bool pressed);

    // Draws the preview at the cursor, 316 × 226 points, and moves the cursor past it. `id` names it
    // and its sample stage.
    void show(const char* id) const;
};

}  // namespace tessaron
