// The news line over a Live deck whose controller has no screen: the notice, else the message, and with a
// notice the hint to undo and the countdown of its life. Main thread, inside a kit frame.
#pragma once

#include <optional>
#include <string>

namespace tessaron {

class AppModel;

struct ScreenNews {
    static constexpr const char* kHint = "Undo with Ctrl+Z";
    static constexpr double kNoticeLife = 6;  // seconds, the countdown's

    AppModel& model;

    // The notice, else the message; none without either.
    static std::optional<std::string> text(const AppModel& model);
    // Only a notice brings the hint (and, while its time is known, the countdown).
    static bool hints(const AppModel& model);

    // Draws the line at the cursor across `width` points, 4 points down; fades in each new text. Nothing
    // without a text. `id` names its state. The height drawn comes back (0 for nothing).
    float show(const char* id, float width) const;
};

}  // namespace tessaron
