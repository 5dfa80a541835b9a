// The song strip of the export setup: the whole song as dot columns that follow its loudness, the part
// the videos are made of between two grips, the bar lines of its tempo while a grip is held, a play key
// that plays the part round and round on the stage, the part's times and tabs of fixed lengths. A drag
// moves a grip or the whole part (snapping to bars, with a tick at each new bar, unless Ctrl is held); a
// double click makes an eight-bar part. Every change goes through AppModel; the strip keeps only the
// drag's state. The rules are pure functions so that each can be checked alone. Main thread.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "export/video_format.h"

namespace tessaron {

class AppModel;

struct ExportSongStrip {
    static constexpr float kKey = 34;     // the play key's width
    static constexpr float kHeight = 62;  // the strip's and the key's height
    static constexpr float kInset = 4;    // points from the strip's edges to the track
    static constexpr float kDots = 54;    // the dot box's height
    static constexpr float kReach = 10;   // points around a grip that take it
    static constexpr float kBubbleEdge = 50;
    static constexpr const char* kLabel = "The part of the song the videos are of";
    static constexpr const char* kTabsHelp = "How long, from where the part starts";

    enum class Held { start, end, whole };
    // What a drag holds: the part as it was when the drag began (song fractions) and where it began.
    struct Hold {
        Held part = Held::whole;
        double lo = 0, hi = 1;
        double grabbed = 0;
    };
    // The strip's view state; empty while no drag runs.
    struct State {
        std::optional<Hold> held;
        std::optional<std::int64_t> lastBar;
        std::optional<std::string> readout;
    };
    struct BarLine {
        double pos = 0;  // song fraction
        bool major = false;
        friend bool operator==(const BarLine&, const BarLine&) = default;
    };
    struct Column {
        int dots = 1;
        double fraction = 0;  // where the column stands in the song
    };

    // The track's width for a strip `width` points wide, and where a fraction lies in it.
    static double trackWidth(double width) { return std::max(1.0, width - 2 * kInset); }
    // What a drag beginning at fraction `g` takes, with the part at lo…hi on a track `w` points wide.
    static Held grab(double g, double lo, double hi, double w);
    // The bar lines of the song (bars counted from the first beat); none without a tempo or a song.
    static std::vector<BarLine> barLines(std::optional<double> bpm, double beatOffset, double duration);
    // "Start", "End" or "Bar n" for a fraction; none without a tempo or a song.
    static std::optional<std::string> barText(double x, std::optional<double> bpm, double beatOffset,
                                              double duration);
    // The part (fractions) a double click at fraction `x` makes: eight bars from the bar at or before it,
    // else 15 s from the click, both kept inside the song; none for a song of no length.
    static std::optional<std::pair<double, double>> doubleClickPart(double x, double duration,
                                                                    std::optional<double> bpm,
                                                                    double beatOffset);
    // The part (fractions) the tab of `seconds` (15, 30, 60) makes from `start`; none without a song.
    static std::optional<std::pair<double, double>> tabPart(double seconds, double duration, double start);
    // The lit length tab: 0 (whole song), 15, 30, 60, or −1 for none.
    static int litTab(ExportWhat what, double start, double end, double length);
    // The dot columns of a box `w` points wide and `h` high over the level curve.
    static std::vector<Column> columns(const std::vector<float>& levels, double w, double h);
    // "0:30 – 1:00", or while playing "0:04 of 0:30  ·  1:12 in the song".
    static std::string timeLine(bool playing, double start, double end, double now);
    // The bubble's centre across the strip, kept 50 points from its edges.
    static double bubbleX(double fraction, double w, double width);
    static std::string playHelp(bool playing);
    static std::string playLabel(bool playing) { return playing ? "Stop the part" : "Play the part"; }
    static std::string accessibilityValue(double start, double end);

    // The steps of the gestures, on the model (the view calls them; tests may too). `x` values are
    // points in the strip's own coordinates; `width` is the strip's.
    // One change of a drag that began at `startX`: takes what it holds on its first change, then moves it.
    static void dragChanged(AppModel& model, State& state, double startX, double x, double width,
                            bool command);
    static void dragEnded(State& state) { state = State{}; }
    static void doubleClick(AppModel& model, double x, double width);
    static void chooseTab(AppModel& model, int seconds);
    // Snaps a fraction to the nearest bar, with a tick on each new bar after the first snap.
    static double snap(AppModel& model, State& state, double x);

    AppModel& model;
    // The strip and its line at the cursor, `width` points wide. `id` names its state.
    void show(const char* id, float width) const;
    static float height();
    // What the last frame drew, for tests: screen rectangles of the play key, the strip and the grips.
    struct Drawn {
        ImVec2 keyMin, keyMax, stripMin, stripMax;
        float startX = 0, endX = 0;
        std::optional<ImVec2> bubbleCentre;
        std::string timeLine;
        int ticks = 0;  // bar ticks drawn
        bool playhead = false;
    };
    static Drawn drawn(const char* id);
};

}  // namespace tessaron
