// The song position bar of the footer: the time heard so far on the left, the song as dot columns with
// its playhead in the middle, and the song's length or the time left on the right. Hovering previews a
// time; a click or drag seeks the song, or the track of the music app listened to. Above the dots sit
// the current song's scene markers, dragged along the song (snapping to beats; Shift for a quarter of
// the pointer's speed, Ctrl without snapping) or off the bar to remove them; on the dots sit the two
// loop handles, dragged likewise and snapping to bars. Everything it shows is read from the model; it
// acts only through the model's operations and the song player. The drag and hover handling are plain
// functions of the view state, the pointer and the modifiers. Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/scene_book.h"
#include "platform/core/uuid.h"

namespace tessaron {

class AppModel;
class Haptics;

class Scrubber {
public:
    static constexpr float kMinWidth = 260;  // points, the whole row
    static constexpr float kMaxWidth = 760;
    static constexpr float kHeight = 36;        // points: the marker strip (14) over the dots (22)
    static constexpr float kStrip = 14;         // the marker strip's height, points
    static constexpr float kDotRow = 25;        // the dot row's middle from the top, points
    static constexpr float kSpacing = 14;       // between the texts and the bar, points
    static constexpr float kGripReach = 9;      // how near a marker or handle a drag must start, points
    static constexpr float kTipClearance = 14;  // the hover tip hides this near a marker, points
    static constexpr float kAwayReach = 18;     // a marker dragged further off its line is removed on release

    // Moves the track of the listened music app to a fraction (0…1) of its length. Default: the
    // model's own (AppModel::seekListened); tests put their own here.
    static std::function<void(AppModel&, double)>& seekListened();

    // The loop handle being dragged.
    struct LoopGrip {
        bool end = false;                 // the end handle, else the start
        float x = 0;                      // the handle's place as dragged, before snapping, points
        float pointerX = 0;               // the pointer's x at the previous step, points
        std::optional<std::int64_t> bar;  // the bar it last snapped to
    };
    // The marker being dragged.
    struct MarkerGrip {
        Uuid id;
        float x = 0;                       // the marker's place as dragged, before snapping, points
        ImVec2 pointer;                    // the pointer at the previous step, points
        std::optional<std::int64_t> beat;  // the beat it last snapped to
        bool away = false;                 // released now, the marker goes
    };
    // The view's state between frames.
    struct State {
        std::optional<double> preview;  // the fraction under a running seek drag
        std::optional<double> hover;    // the fraction under the pointer
        std::optional<LoopGrip> grip;
        std::optional<MarkerGrip> held;
        std::int64_t passed = 0;  // markers at or before the pointer's time
        bool dragging = false;    // the button went down on the bar and is still down
        ImVec2 dragStart;         // where that drag began, bar points
    };

    // Where the time comes from this frame.
    struct Source {
        enum class Kind { track, live, song };
        Kind kind = Kind::song;
        double time = 0;      // seconds
        double duration = 0;  // seconds
        double fraction = 0;  // the preview, else the time's share of the duration
        bool canSeek = false;
        bool hasDuration = false;
    };
    static Source source(const AppModel& model, const State& state);

    // What a drag or a hover sees of the bar.
    struct Bar {
        float width = 1;  // points, at least 1
        Source source;
        bool loopShown = false;  // the loop is on and the scrubber can seek
        std::vector<Marker> markers;
        double loopStart = 0;
        double loopEnd = 1;

        // The x of a time in seconds, points.
        float x(double seconds) const;
    };
    static Bar bar(const AppModel& model, const State& state, float width);
    // The loop stretch drawn on the dots: only when shown and narrower than the song.
    static std::optional<std::pair<double, double>> loopRange(const Bar& bar);

    struct Modifiers {
        bool shift = false;  // a quarter of the pointer's speed
        bool ctrl = false;   // no snapping
    };
    // The pointer over the bar at x (points), or gone (none).
    static void hoverMoved(State& state, const Bar& bar, std::optional<float> x, Haptics& haptics);
    // A change of the drag that began at `start`, the pointer now at `pointer` (bar points).
    static void dragChanged(State& state, AppModel& model, const Bar& bar, ImVec2 start, ImVec2 pointer,
                            Modifiers modifiers, Haptics& haptics);
    // The drag's end with the pointer at `pointer`.
    static void dragEnded(State& state, AppModel& model, const Bar& bar, ImVec2 pointer);
    // Whether the hover tip shows.
    static bool tipShown(const State& state, const Bar& bar);

    // The right text: the length, the time left or "--:--", its width in columns and its help.
    struct RightText {
        std::string text;
        int columns = 0;
        bool enabled = false;
        std::string help;
        std::string label;  // for accessibility
    };
    static RightText rightText(const Source& source, bool showsRemaining);
    // The left text's width in columns: the wider of "0:00" and the length (the time without a length).
    static int columns(const Source& source);
    // The left text: the time, or the previewed time during a seek drag.
    static std::string leftText(const Source& source, const State& state);
    // For accessibility, the row as one element: "Time listening" while listening without a track,
    // else "Song position"; its value the time heard.
    static std::string accessibilityLabel(const Source& source);
    static std::string accessibilityValue(const Source& source);
    // The number on a marker's tag: its scene counted from 1, for any stored scene.
    static std::string tagText(std::int64_t scene);
    // The levels the dots show: while listening the live spectrum spread over 64 values, else the
    // song's overview, else none.
    static std::vector<float> levels(const AppModel& model, const Source& source);

    explicit Scrubber(AppModel& model) : m_model(model) {}
    // Draws the row at the cursor, `width` points wide (held to 260…760), and handles its input.
    // Answers where the bar (the dots and markers, between the texts) was drawn, in screen points.
    struct Drawn {
        ImVec2 min;
        ImVec2 max;
        ImVec2 barMin;
        float barWidth = 0;
    };
    Drawn show(const char* id, float width) const;

private:
    AppModel& m_model;
};

}  // namespace tessaron
