// `ExportCounterScreen`: the export chip's small glass screen. While an export runs it shows the
// percentage made with a blinking record dot, "REC" (or the place in the round, "2/3") and a lane filled
// to the progress; with finished videos waiting it shows their number, "READY" and a whole lane; with
// exports only waiting, their number, "WAIT" and an empty lane. Main thread.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tessaron {

class AppModel;

struct ExportCounterScreen {
    static constexpr float kWidth = 140;  // points
    static constexpr float kHeight = 44;
    static constexpr float kCorner = 7;
    static constexpr double kSheen = 1.0;
    static constexpr float kInset = 6;

    // What the screen shows, worked out from the model.
    struct Facts {
        std::optional<double> progress;  // the lane's: none lights it whole
        bool running = false;            // an export is being made and its progress is known: the dot shows
        std::int64_t number = 0;         // the digits
        std::string word;                // "REC", "2/3", "READY" or "WAIT"
    };
    static Facts facts(const AppModel& model);
    // The running export's progress: none without a job; done ÷ length held to 0…1 (0 for a length of 0
    // and for a value that is not a number).
    static std::optional<double> progress(const AppModel& model);
    // Finished videos waiting to be saved or let go, over every ready batch.
    static std::int64_t readyVideos(const AppModel& model);

    AppModel& model;

    // Draws the screen over `topLeft`…`topLeft` + (kWidth, kHeight), in the kit's theme, at the kit clock's
    // blink.
    void draw(ImVec2 topLeft) const;
};

}  // namespace tessaron
