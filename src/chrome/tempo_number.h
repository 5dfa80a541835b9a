// `TempoNumber`: the tempo in the header, in dot digits followed by "BPM" and a small chevron. Dragging
// it up or down sets whole BPM (4 points a BPM, 12 with Shift), the wheel or touchpad nudges it, a click
// opens the tempo menu (another closes it), Alt-click (or Ctrl+Shift-click) goes back to the tempo heard
// and a right click opens the tempo choices. It lights while touched, hovered, dragged or open. Main
// thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>

#include "kit/theme.h"

namespace tessaron {

class AppModel;
class Haptics;
struct ScrollEvent;

struct TempoNumber {
    static constexpr float kPitch = 2.4f;            // points between dot centres
    static constexpr float kDot = 1.7f;              // a dot's diameter, points
    static constexpr float kSpacing = 8;             // points between the number, "BPM" and the chevron
    static constexpr float kDragStart = 3;           // points a press moves before it drags
    static constexpr double kPointsPerBpm = 4;       // drag points a BPM
    static constexpr double kPointsPerBpmFine = 12;  // with Shift
    static constexpr double kScrollStep = 10;        // touchpad points a BPM
    static constexpr double kDim = 0.2;  // the number's ink moved towards bg while not highlighted
    static constexpr double kChevronDim = 0.66;

    double bpm = 0;    // the tempo shown
    bool lit = false;  // the header's light after a touch

    // The width of three digits in the dot font, the number's frame: 17 columns × 2.4 = 40.8 points.
    static float numberWidth();
    // The tempo the controls start from: the model's, else the one shown.
    static double current(const AppModel& model, double bpm);
    // "set by you", "heard on this computer" or "heard in the song".
    static std::string source(const AppModel& model);
    // The tooltip: where the tempo comes from, then what the gestures do.
    static std::string help(const AppModel& model);

    // Accessibility: the label "Tempo", the value "128 BPM, set by you", and the adjustments, which set
    // the tempo one BPM up or down from the current one (not rounded first).
    static std::string accessibilityLabel() { return "Tempo"; }
    static std::string accessibilityValue(const AppModel& model, double bpm);
    static void increment(AppModel& model, double bpm);
    static void decrement(AppModel& model, double bpm);

    // One change of a running drag: `from` (the drag's whole start tempo, set on its first change and
    // kept) less the upward `translation` (points, positive downwards) over 4 points a BPM (12 when
    // `fine`), rounded half away from zero. A result other than the model's tempo is set, with a tick
    // first when it is a multiple of 5.
    static void dragChanged(AppModel& model, Haptics& haptics, std::optional<double>& from, double bpm,
                            double translation, bool fine);
    // One wheel event over the number: touchpad points add up in `scrolled` into whole BPM (10 points
    // each, remainder kept); a wheel line is one BPM up or down; each step set ticks, and a line without
    // a vertical delta only ticks. Always consumed.
    static void scroll(AppModel& model, Haptics& haptics, double& scrolled, double bpm,
                       const ScrollEvent& event);

    // Draws the number at the cursor and handles its input. `id` names its state.
    void show(AppModel& model, const char* id) const;
    // Its size in points.
    static ImVec2 size();

    // The number as last drawn, for tests (points).
    struct Shown {
        ImVec2 min, max;
        float bpmLeft = 0;  // where "BPM" starts
        ImVec2 chevronMin, chevronMax;
        bool highlighted = false;
        bool showing = false;  // its menu is open
        bool dragging = false;
        double shownValue = 0;  // the tempo the digits show, on its way to `bpm`
    };
    static std::optional<Shown> lastShown();
};

}  // namespace tessaron
