// The transport bar under the stage: play or pause, loop, record with its reels and its menu, the hold
// keys, the scrubber, the volume knob and, in the window's bar only, the credit line. It changes nothing
// itself: every key calls an operation of the model, and everything it shows is read from the model and
// the kit's theme each frame. The keys are centred on the scrubber's dot row, not on its marker strip.
// It also runs the record reels' life cycle on each change of the model's `recording`. Main thread,
// inside a kit frame.
#pragma once

#include <imgui.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/theme.h"
#include "platform/core/main_queue.h"
#include "platform/core/uuid.h"

namespace tessaron {

class AppModel;
class Haptics;

class FooterView {
public:
    static constexpr float kSpacing = 20;        // between the groups, points
    static constexpr float kKeySpacing = 8;      // between the transport keys, points
    static constexpr float kKey = 28;            // a key's side, points
    static constexpr float kTopPadding = 20;     // with the credit line
    static constexpr float kBottomPadding = 26;  // with the credit line
    static constexpr float kCreditSpacer = 36;   // the least room before the credit line
    static constexpr double kReelsWait = 1.41;   // seconds from a stop until the reels have gone back
    static constexpr double kReelsWaitReduced = 0.25;

    // `credit`: the window's bar, with the credit line and its padding; else the bar over the expanded
    // stage.
    explicit FooterView(AppModel& model, bool credit = true);
    ~FooterView();
    FooterView(const FooterView&) = delete;
    FooterView& operator=(const FooterView&) = delete;

    // The bar's height in points.
    static float height(bool credit);
    float height() const { return height(m_credit); }
    // Draws the bar into the current ImGui window, from `topLeft` (screen points) across `width` points.
    void draw(ImVec2 topLeft, float width);

    // The first line of the credit: "Tessaron " and the version.
    static std::string creditTitle();
    static constexpr const char* kCreditPlace = "Live music visuals";

    // What the transport keys show, from the model and the theme.
    struct Transport {
        bool playing = false;      // the song plays, or the listened music does
        bool songCurrent = false;  // the playlist's index lies within it
        RGB playColour;
        std::string playHelp;
        std::string playLabel;  // for accessibility
        bool loopEnabled = true;
        double loopOpacity = 1;
        std::string recordTitle;
        std::string recordHelp;
        RGB recordLit;
        bool recordDown = false;
        bool exportEnabled = false;   // the record menu's "Export Video…"
        bool libraryEnabled = false;  // and "Library…"
    };
    static Transport transport(AppModel& model, const Theme& theme, bool reelsOut);

    // The record reels' states, driven only by recordingChanged.
    bool reelsOut = false;
    double reelsStarted = 0;             // host seconds
    std::optional<double> reelsStopped;  // host seconds
    Uuid reelsRun = Uuid::random();      // the latest change; older delayed steps do nothing
    // The reels' life cycle for a change of `recording`: out at a start, back after a stop, with their
    // ticks. The bar runs it on each change it sees, not for the value it first sees.
    void recordingChanged(bool recording, bool reduceMotion, Haptics& haptics);

    // Where the last frame drew each part, in screen points: "play", "loop", "record", "Freeze",
    // "Blackout", "Bypass", "reels" (while out), "scrubber", "bar" (the scrubber's dots and markers),
    // "volume", "credit".
    struct Box {
        ImVec2 min;
        ImVec2 max;
        ImVec2 centre() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
    };
    std::map<std::string, Box> drawnAt;

private:
    void later(double seconds, const Uuid& run, std::function<void()> step);

    AppModel& m_model;
    bool m_credit;
    std::optional<bool> m_recording;  // the value seen last frame
    std::vector<MainQueue::Token> m_steps;
};

}  // namespace tessaron
