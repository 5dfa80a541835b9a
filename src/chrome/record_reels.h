// The two tape reels that slide out beside the record key while a recording runs and turn like a
// recorder's: the left (supply) reel gives tape, the right (take) reel winds it, each at the speed its
// pack of tape dictates. When the recording stops they wind down, rock once on their spindles and slide
// back under the key. Each frame is a plain function of the clock, the recording's start and stop, how
// much tape is wound, Reduce Motion and the spin carried from the frame before. Main thread.
#pragma once

#include <imgui.h>

#include <optional>

namespace tessaron {

class AppModel;

struct RecordReels {
    static constexpr float kWidth = 62;  // the block, points
    static constexpr float kHeight = 28;
    static constexpr float kReel = 25;    // one reel's size, points
    static constexpr float kPadding = 8;  // before the block, points
    static constexpr double kFill = 600;  // seconds of recording that fill the take reel without a song

    // The reels' angles, carried from frame to frame.
    struct Spin {
        double supply = 0;           // radians
        double take = 0;             // radians
        std::optional<double> last;  // the previous frame's time, seconds
    };

    // One reel as drawn in a frame.
    struct Reel {
        double pack = 0;    // the wound tape's radius as a fraction of the reel's, 0.25…0.86
        double speed = 0;   // radians a second it turns now
        double rock = 0;    // the angle added by the rock after a stop, radians
        double angle = 0;   // the spin's angle plus the rock, radians
        double streak = 0;  // the angle turned in a thirtieth of a second; ghosts show above 0.05
        bool ghosts() const { return streak > 0.05; }
    };
    // One frame of the block.
    struct Frame {
        Reel supply;
        Reel take;
        double seam = 0;   // how far the reels are drawn in, 0…1
        double shown = 0;  // 0…1
        double back = 0;   // the slide back under the key, 0…1
        double open = 0;   // the block's opening, 0…1
        float width() const { return static_cast<float>((1 - back) * open * kWidth); }
        float padding() const { return static_cast<float>((1 - back) * open * kPadding); }
    };
    // The frame at `now` for a recording that started at `started` and stopped at `stopped` (host
    // seconds), with `wound` (0…1) of the tape on the take reel; turns `spin` by the time since its last
    // frame, never by more than 0.1 s worth.
    static Frame frame(double now, double started, std::optional<double> stopped, double wound,
                       bool reduceMotion, Spin& spin);
    // The share of tape wound: the song's position while a song plays (not listening), else the
    // recording's length over ten minutes.
    static double wound(AppModel& model, double now, double started, std::optional<double> stopped);

    AppModel& model;
    double started = 0;
    std::optional<double> stopped;

    // Draws the block at the cursor (its padding first) and answers its width with the padding.
    float show(const char* id) const;
};

}  // namespace tessaron
