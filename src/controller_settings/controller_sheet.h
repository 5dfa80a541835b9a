// The flat, drawn picture of one MIDI controller: its case in its model's finish, every pad, key, dial,
// fader, joystick, screen, grille and printed panel in place, each part with a job marked by the job's dot
// picture in its family's colour, parts lighting up as they are played, the part being edited ringed,
// and the model's name with an activity dot beneath. Without a controller it shows the dashed outline
// of a small eight-pad controller over "Plug in a MIDI controller". It only draws; it takes no input.
//
// Everything is worked out again from the watch on each draw; the view's only state is the settle task
// that brings it to rest a little over a second after the last strike. ImGui has no blur: shadows and
// glows are the key faces' feathered bands, and corners are circular. Main thread.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "controllers/controller_profile.h"
#include "controllers/controller_watch.h"
#include "kit/theme.h"

namespace tessaron {

class Painter;

class ControllerSheet {
public:
    // `watch` must outlive the sheet. No controller draws the placeholder; `selected` rings that part of
    // the drawn profile; `solid` draws only the backdrop and the caption; `jobs` are laid on a known
    // model's parts (never on a learned controller's); `drawn`, when given, is the profile drawn for the
    // controller (the own controller's, which no device name matches).
    ControllerSheet(const ControllerWatch& watch, std::optional<MIDIController> controller,
                    std::optional<int> selected = std::nullopt, bool solid = false,
                    std::optional<ControllerProfile::PadJobs> jobs = std::nullopt,
                    std::optional<ControllerProfile> drawn = std::nullopt);

    // Draws the sheet at the cursor of the current window, `size` points, in the kit's theme, at the
    // frame's time; keeps its settle task under the current ImGui id.
    void show(ImVec2 size) const;
    // Draws the whole sheet into the rectangle at `origin`, `size` points, at host time `date` (seconds).
    void draw(Painter& painter, ImVec2 origin, ImVec2 size, double date, const Theme& theme) const;

    // The small eight-pad controller drawn while nothing is plugged in.
    static ControllerProfile placeholder();
    // The profile drawn: the placeholder; the profile given; a known model with the jobs laid on; else
    // the controller laid out from the keys it has sent so far. Made afresh at each call.
    ControllerProfile profile() const;
    // The latest strike on the controller, host seconds; none without a controller or strikes.
    std::optional<double> lastStrike() const;
    // Whether any note of the controller is held down.
    bool isHeld() const;
    // Whether the sheet stands still at host time `now`: nothing held and no strike in the last second.
    // Always without a controller.
    bool paused(double now) const;
    // How brightly part `index` of `profile` is lit at `date`, 0…1 (above 1 only for a strike after date):
    // a held note 0.4 + 0.6 × its level, a strike fading over 0.9 s, a group part lit by the notes of its
    // group. 0 without a controller.
    double partGlow(const ControllerProfile& profile, int index, double date) const;
    // Where a fader's cap stands, 0…1: 0.7 without a controller or a control-change key, else the last
    // value of that control (0 when none was sent).
    double faderValue(const ControllerPart& part) const;
    // What a screen reader says.
    std::string accessibilityLabel() const;

    // Where the case goes in a canvas of `size`: the scale (at most 3; 0 or less when the canvas is
    // smaller than the margins) and the case's rectangle.
    struct Layout {
        float scale = 0;
        ImVec2 caseMin;
        ImVec2 caseMax;
    };
    static Layout layout(const ControllerProfile& profile, ImVec2 size);
    // The rectangle of part `index` on a case laid out by `layout`, relative to the canvas's origin.
    static std::pair<ImVec2, ImVec2> partRect(const ControllerProfile& profile, int index,
                                              const Layout& layout);

    // What one part is drawn with.
    struct PartDrawing {
        const ControllerPart* part = nullptr;
        ImVec2 min, max;  // its rectangle, points
        double glow = 0;
        std::optional<RGB> jobColour;  // its family's colour; none without a job
        bool groupPart = false;
        const ControllerFinish* finish = nullptr;
        ImVec2 caseMin, caseMax;  // the case's rectangle (panels are clipped to it)
        float caseRadius = 0;
        float scale = 1;
    };
    void drawPart(Painter& painter, const PartDrawing& drawing, const Theme& theme) const;

    // A part's outline: an ellipse for a round pad, else a rounded rectangle with corners of 0.14 × the
    // smaller side for a pad and 0.24 × for any other kind.
    static std::vector<ImVec2> partShape(const ControllerPart& part, ImVec2 min, ImVec2 max);
    // The raised treatment of keys, fader caps and sticks: a skirt with its shadow, a face with its
    // gradient, a rim of light; pressed, the face sinks 1 point and the skirt shrinks.
    static void drawRaisedBlock(Painter& painter, ImVec2 min, ImVec2 max, const RGB& colour, bool pressed,
                                bool light);
    static void drawRaisedDisc(Painter& painter, ImVec2 min, ImVec2 max, const RGB& colour, bool pressed,
                               bool light);
    void drawKnob(Painter& painter, const PartDrawing& drawing) const;
    // The job's unlit dot picture centred in min…max, in `colour` at `opacity`: one cell of margin each
    // side of its longer side, except a picture twelve dots wide, which fills the square.
    static void drawJobPicture(Painter& painter, ImVec2 min, ImVec2 max, const ControllerJob& job,
                               const RGB& colour, double opacity = 1);
    // The model's name centred on `at` with its activity dot to the left, flashing at each strike.
    void drawCaption(Painter& painter, ImVec2 at, const ControllerProfile& profile, double date,
                     const Theme& theme) const;

private:
    // The raised treatment for any outline made by `shape` from a rectangle.
    template <class Shape>
    static void drawRaised(Painter& painter, ImVec2 min, ImVec2 max, const RGB& colour, bool pressed,
                           bool light, Shape shape);
    void drawPads(Painter& painter, const PartDrawing& drawing, const Theme& theme) const;
    void drawFader(Painter& painter, const PartDrawing& drawing) const;

    const ControllerWatch* m_watch;
    std::optional<MIDIController> m_controller;
    std::optional<int> m_selected;
    bool m_solid;
    std::optional<ControllerProfile::PadJobs> m_jobs;
    std::optional<ControllerProfile> m_drawn;
};

}  // namespace tessaron
