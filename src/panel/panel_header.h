// The block at the top of the side panel, laid over the top of its list: the full meters, a rule and the
// scene line while a scene is in or armed. As the list scrolls the full meters fold into one compact
// line, `FoldedMeters`, which a click opens again where the list stands. The header writes its measured
// heights into the panel's scroll state and reads back how far to fold. Main thread, inside an ImGui
// frame.
#pragma once

#include <imgui.h>

#include <optional>

#include "panel/panel_scroll.h"
#include "stage/live_engine.h"

namespace tessaron {

class AppModel;

// The compact meters: for each pulse its name and seven level dots (the beat: four dots, the bar's
// current beat lit), then a three-row spectrum.
struct FoldedMeters {
    static constexpr float kHeight = 40;  // points
    static constexpr float kLevelDot = 3.5f;

    // Level dots lit for a pulse level: trunc(min(level, 1) × 7), none below 0.
    static int litDots(double level);
    // The lit beat dot of the bar, 0…3, by the floor rule of the full meters; none while nothing plays.
    static std::optional<int> beatDot(const LiveEngine::Frame& frame);

    void show(const LiveEngine::Frame& frame, float width) const;
};

struct PanelHeader {
    static constexpr float kReach = 28;  // points the background covers past the panel's sides

    AppModel* model = nullptr;
    PanelScroll* scroll = nullptr;

    // The full meters' opacity (1 − min(1.6 f, 1)) and the folded line's (max(1.6 f − 0.6, 0)).
    static double metersOpacity(double fold);
    static double foldedOpacity(double fold);
    // Which form takes clicks: the full meters below f 0.5, the folded line above.
    static bool metersTakeClicks(double fold) { return fold < 0.5; }
    static bool foldedTakesClicks(double fold) { return fold > 0.5; }
    // Whether the scene line shows: the scope's shelf has a current slot, or a scene is armed.
    static bool showsSceneLine(const AppModel& model);

    static constexpr float kSceneLinePadding = 12;  // points above and below the scene line
    // The scene line's block in full: its padding, the line and the rule under it.
    static float sceneLineHeight();

    // Draws the header at `min` across `width`; returns its height.
    float show(ImVec2 min, float width) const;

private:
    // The scene line under the meters' rule, fading in and out as it comes and goes.
    void sceneLine(float left, float width) const;
};

}  // namespace tessaron
