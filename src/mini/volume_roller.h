// `VolumeRoller`: the thumb wheel on the mini player's side, a small ribbed cylinder that turns three
// quarters of a revolution over the volume's range. It holds no volume: it draws the one it is given and
// reports every turn, as a signed fraction of the full range (positive is louder), to `roll`. Dragging up
// and down on it turns it (160 points span the range), and so does the wheel while the pointer is over it
// (400 points of touchpad travel or 40 wheel lines). While it rests (as while listening) it is dimmed and
// takes neither, though accessibility's steps still reach `roll`. The drawing goes through the kit's
// painter only. Main thread.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>

#include "kit/theme.h"
#include "kit/tip_beside.h"

namespace tessaron {

class Painter;
struct ScrollEvent;

struct VolumeRoller {
    static constexpr float kWidth = 22.5f;  // points at scale 1
    static constexpr float kHeight = 38;
    static constexpr int kRibs = 44;

    double k = 1;
    double volume = 0;  // 0…1: sets the wheel's turn
    bool rests = false;
    std::function<void(double)> roll = nullptr;
    std::optional<TipRoom> tipRoom =
        std::nullopt;  // where its tip may go (the device's body); the window when none

    // The change a wheel event makes: its vertical delta, up positive whichever way the system scrolls,
    // ÷ 400 for touchpad points or ÷ 40 for wheel lines.
    static double scrollStep(const ScrollEvent& event);
    // The change a drag makes that moved the pointer `dy` points down: −dy ÷ 160.
    static double dragStep(double dy);
    // 0.55 while resting, else 1.
    double opacity() const { return rests ? 0.55 : 1; }
    // The tooltip.
    std::string helpText() const;
    // Accessibility: "Volume", and the value "13 percent" (volume × 100, halves away from zero).
    static std::string accessibilityLabel() { return "Volume"; }
    std::string accessibilityValue() const;
    // Accessibility's steps: `roll` with +0.05 or −0.05, resting or not.
    void increment() const;
    void decrement() const;

    // Draws the wheel into the frame min…max (points), hugging its right edge, in `theme`.
    void draw(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const;
    // The wheel as an item at the cursor, 22.5k × 38k, in the kit's theme: it takes drags and, while the
    // pointer is over it, the wheel, and shows the up-down cursor, unless it rests. `id` names its state.
    void show(const char* id) const;
};

}  // namespace tessaron
