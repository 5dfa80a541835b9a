// One scene key of the row under the stage: `SceneKey`, a 28-point hardware key with its number in the
// dot font, which picks, saves over, saves into and (dragged up or down off the row) clears its slot,
// asks for a preview while the pointer rests on it, fills while a switch to it is armed and flashes once
// written; `SceneNumber`, the digit with its dots leaving in a fixed order (`shuffledDotOrder`); and
// `ScenePreview`, the small labelled picture of a saved scene that the stage layer places. The key never
// touches the model: everything goes through the four actions the row hands it. Main thread, inside a
// kit frame.
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/theme.h"

namespace tessaron {

class Painter;

struct SceneNumber {
    static constexpr int kDots = 35;  // 7 rows × 5 columns, numbered column + 5 × row

    int number = 1;                  // drawn, and the seed of the dot order
    RGB colour = {};                 // dots of the full rows
    RGB faint = {};                  // dots of rows not yet filled
    std::optional<int> filled = {};  // rows below this index in `colour`, the rest `faint`; none: all
    int gone = 0;                    // quarters of the dots removed (0…4)
    float pitch = 2.2f;              // points between dot centres
    float dot = 1.6f;                // points across a dot

    // The order in which the digit's dots leave, the same for every showing of `seed`: a Fisher–Yates
    // shuffle of 0…34 driven by a 64-bit linear congruential generator (wrapping arithmetic).
    static std::array<int, kDots> shuffledDotOrder(std::uint64_t seed);

    // The dots drawn on a canvas of `size` points: their centres (from the canvas's top-left) and colours.
    struct Dot {
        ImVec2 centre = {};
        RGB colour = {};
    };
    std::vector<Dot> dots(ImVec2 size) const;
    void draw(Painter& painter, ImVec2 topLeft, ImVec2 size) const;
};

struct SceneKey {
    static constexpr float kSize = 28;             // points square
    static constexpr double kAwayDistance = 18;    // points of vertical travel beyond which it goes away
    static constexpr double kClickSlop = 14;       // points of travel within which a release clicks
    static constexpr double kDissolveStep = 0.04;  // seconds between quarters of the dissolve
    static constexpr double kFlashStep = 0.055;    // seconds between steps of the flash
    static constexpr double kRestDelay = 0.35;     // seconds of rest before the preview is asked for

    int number = 1;  // 1…8; the slot is number − 1
    bool saved = false;
    bool current = false;
    double fill = 0;  // 0…1 of the width tinted from the left: an armed switch's progress
    bool flashing = false;
    bool missing = false;  // the saved scene's picture file is gone
    std::function<void()> pick = nullptr;
    std::function<void()> save = nullptr;
    std::function<void()> clear = nullptr;
    std::function<void(bool)> rest = nullptr;

    // Draws the key at the cursor and plays it. A press is a drag from the first contact; leaving the
    // row by more than 18 points up or down (a saved key only) makes it "away", with a haptic tick at
    // each change; the release clears an away key by dissolving it, else clicks within 14 points: pick,
    // or save with Shift (read at the release) or on an empty key. A right click opens its menu.
    void show(const char* id) const;

    // What a release of a drag with `translation` does, Shift held or not.
    enum class Release { nothing, pick, save, dissolve };
    Release release(ImVec2 translation, bool away, bool shift) const;
    // Whether a drag with vertical travel `dy` takes the key away.
    bool awayAt(double dy) const { return saved && std::abs(dy) > kAwayDistance; }

    // The context menu.
    struct MenuItem {
        std::string title;
        Release action = Release::nothing;  // pick, save or dissolve
    };
    std::vector<MenuItem> menuItems() const;
    std::string helpText() const;
    // Accessibility: "Scene N", its value, and the default action (pick a saved key, save an empty one).
    std::string accessibilityLabel() const;
    std::string accessibilityValue() const;
    void accessibilityAction() const;
    // The key's opacity: away 0.35; saved 1 (0.55 missing); empty 0.8 under the pointer, else 0.4.
    static double keyOpacity(bool away, bool saved, bool missing, bool hovering);

    // How key `id` stands now, for tests.
    struct Look {
        bool pressed = false;
        bool away = false;
        bool hovering = false;
        std::optional<int> filling;
        int gone = 0;
        double offset = 0;  // points, down positive: the press, the lift and the rise while away
        double opacity = 1;
    };
    static Look look(ImGuiID id);
};

// The preview of a saved scene over the stage: "Scene N" on a veiled label over the scene's picture,
// `width` wide and width ÷ max(aspect, 0.1) high, with a 2-point border; it takes no pointer.
struct ScenePreview {
    int number = 0;     // the slot, 0-based
    float width = 140;  // points
    float aspect = 1;   // the stage's width ÷ height
    // Draws the scene's picture at a size in pixels; answers its GL texture (0: none).
    std::function<unsigned(int slot, int width, int height)> picture = nullptr;

    static float pictureHeight(float width, float aspect);
    // The whole preview's size in points.
    ImVec2 size() const;
    void draw(ImVec2 topLeft) const;
};

}  // namespace tessaron
