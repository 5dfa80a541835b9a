// `ExpandBar`: the floating strip over the expanded stage. In full it carries the scene keys, the
// transport (the footer without its credit line) and a key group: the controller key, which brings the
// on-screen controller up or puts it away, and the key that collapses the stage. In Live mode with the
// application's own controller in use it shrinks to the key group at the top right. It shows whenever
// the pointer moves (polled on the desktop five times a second, so a move outside the window counts) and
// slides 150 points off the stage 2.5 s after the last move, unless the pointer rests on it; a change of
// form shows the new form afresh. It is made anew each time the stage expands (a frame that does not
// draw it ends it). Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "kit/spring.h"
#include "kit/theme.h"

namespace tessaron {

class AppModel;
class FooterView;

class ExpandBar {
public:
    static constexpr double kRest = 2.5;  // seconds after the last move until the bar slides away
    static constexpr double kPoll = 0.2;  // seconds between two looks at the pointer
    static constexpr float kSlide = 150;  // points the bar moves off the stage
    static constexpr float kGap = 24;     // points between the bar and the stage's edges
    static constexpr float kRadius = 16;  // the bar's corners
    static constexpr float kFooterMost = 740;
    static constexpr float kSpacing = 20, kKeySpacing = 8;
    static constexpr float kPaddingX = 14, kPaddingY = 10;
    static constexpr double kFill = 0.07;  // the bar's fill: its theme's stage this far towards ink

    // The pointer's place on the desktop, in screen coordinates.
    using Pointer = std::function<std::pair<int, int>()>;

    ExpandBar(AppModel& model, Pointer pointer);
    ~ExpandBar();
    ExpandBar(const ExpandBar&) = delete;
    ExpandBar& operator=(const ExpandBar&) = delete;

    // Live mode is on and not closing.
    static bool liveShowing(const AppModel& model);
    // Live mode shows with the own controller in use: the controller touched last when it is listed,
    // else the first listed; an empty list counts as the own controller.
    static bool compact(const AppModel& model);
    // The palette the bar is drawn in: the theme's dark side, with its orbs' empty colour and its chips
    // made of the stage colour moved 22 % and 14 % towards its ink.
    static Theme barTheme(const Theme& theme);
    static std::string controllerHelp(bool liveShowing);

    // The rules of showing, at `now` (host seconds): the bar made (first call), the pointer looked at
    // every 0.2 s, the form's change. Then `visible` answers.
    void tick(double now, bool compact);
    bool visible(double now) const;
    void setOver(bool over) { m_over = over; }

    // Draws the bar over `min`…`max` (the expanded stage's window) at the kit's time.
    void show(ImVec2 min, ImVec2 max);

    // The state, read by tests.
    double lastMove() const { return m_lastMove; }
    bool over() const { return m_over; }
    // How far (0 in place … 1 away) each form lies from its place now.
    double fullAway() const { return m_full.value(); }
    double compactAway() const { return m_compact.value(); }
    struct Box {
        ImVec2 min;
        ImVec2 max;
    };
    std::optional<Box> drawnBar;  // the current form's bar in the last frame, where it was drawn
    // Whether `point` (screen points) lies on the bar drawn in this frame or the one before: a right
    // click there is the bar's, not the stage's under it.
    bool covers(ImVec2 point) const;

private:
    void reset(double now, bool compact);
    // Draws one form with its top-left at `at`; answers its size. `measure` draws nothing.
    ImVec2 drawForm(bool compact, ImVec2 at, double opacity, bool measure);

    AppModel& m_model;
    Pointer m_pointer;
    std::unique_ptr<FooterView> m_footer;
    std::optional<std::uint64_t> m_lastFrame;  // the kit frame that drew it last
    bool m_made = false;
    double m_lastMove = 0;
    double m_nextPoll = 0;
    std::pair<int, int> m_lastPointer{0, 0};
    bool m_over = false;
    bool m_compactNow = false;
    bool m_formChanged = false;
    float m_room = 0;  // points across the window the bar lies in
    Animated m_full{0}, m_compact{1};
};

}  // namespace tessaron
