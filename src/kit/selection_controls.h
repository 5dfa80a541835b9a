// Controls that show and change whether something is chosen. Two indicators that take no input:
// `CheckboxBox` (a rounded square, empty, checked with a mark or mixed with a bar) and `RadioDial` (a
// ring that fills and shows a centre dot when on); and three buttons built on them: `Checkbox` (a box
// with an optional title), `SelectAllHeader` (the row above a list of pickable items: how many are
// picked, and a box that picks all or none) and `SelectionTile` (any content on a key-like tile that sinks
// when selected, with a dial or a box in its corner). None owns the selection: a press is reported, and
// the owner hands the new state back on the next frame. Over a picture the indicators draw in white and
// black with a drop shadow, whatever the theme. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/theme.h"

namespace tessaron {

class Painter;

enum class SelectionMode { single, multiple };

enum class CheckState { off, on, mixed };
constexpr CheckState checkState(bool on) { return on ? CheckState::on : CheckState::off; }

// The four colours of an indicator: its ground, rim, the fill when on, and the mark (or dot) on the fill.
struct IndicatorColours {
    RGBA ground;
    RGBA rim;
    RGBA fill;
    RGBA mark;

    // Theme colours (the rim ink moved 0.66 towards bg, 0.38 when lifted), or over a picture black at
    // 0.3, white at 0.9, white and black.
    static IndicatorColours of(const Theme& theme, bool lifted, bool overPicture);
};

struct CheckboxBox {
    static constexpr float kRim = 1.2f;  // points

    CheckState state = CheckState::off;
    float size = 16;  // the square's side, points
    bool lifted = false;
    bool overPicture = false;

    // The width of the mark's line and the height of the bar: 0.11 × size, at least 1.5 points.
    static float markWidth(float size);
    // The check mark's corners from the square's top-left.
    static std::vector<ImVec2> checkMark(float size);

    // Draws it `size` points square from `topLeft`: the fill fades, the bar grows from the centre and the
    // rim changes on the tap spring; the mark draws in over 0.16 s (ease out) when checked and vanishes
    // over 0.06 s (ease in) otherwise. `id` keys the motion.
    void draw(Painter& painter, ImVec2 topLeft, ImGuiID id) const;
    void show(const char* id) const;

    // Where box `id`'s motion stands, for tests: the fill's opacity, the share of the mark drawn, the
    // bar's horizontal scale and opacity, and how far the rim is moved towards bg.
    struct Look {
        double fill = 0;
        double mark = 0;
        double barScale = 0.01;
        double barOpacity = 0;
        double rim = 0.66;
    };
    static Look look(ImGuiID id);
};

struct RadioDial {
    static constexpr float kRim = 1.2f;  // points

    bool on = false;
    float size = 16;  // diameter, points
    bool lifted = false;
    bool overPicture = false;

    // Draws it `size` points square from `topLeft`: the disc fills and the centre dot (0.36 × size)
    // grows from 0.4 of its size as it turns on, on the tap spring.
    void draw(Painter& painter, ImVec2 topLeft, ImGuiID id) const;
    void show(const char* id) const;

    struct Look {
        double fill = 0;
        double dotScale = 0.4;
        double dotOpacity = 0;
        double rim = 0.66;
    };
    static Look look(ImGuiID id);
};

struct Checkbox {
    static constexpr float kBox = 16;     // points
    static constexpr float kSpacing = 9;  // points between the box and the title

    std::optional<std::string> title = std::nullopt;  // shown as given
    CheckState state = CheckState::off;
    std::string help = {};
    std::function<void(bool)> action = nullptr;  // the value the owner should set

    // What a press asks for: to check (true) unless the box is checked.
    bool pressValue() const { return state != CheckState::on; }
    // A generic tap, then `action` with pressValue().
    void press() const;
    // The box and the title in a row in the small interface font, at the cursor; the whole row takes the
    // press, with the quiet style. An unchecked box lifts under the pointer; a checked or mixed one does
    // not.
    void show(const char* id) const;

    std::string_view accessibilityLabel() const { return title ? std::string_view(*title) : ""; }
    std::string_view accessibilityValue() const;

    // The id of the box of checkbox `id` (ImGui::GetID of the id it is shown with).
    static ImGuiID boxId(ImGuiID id);
};

struct SelectAllHeader {
    static constexpr float kHeight = 28;   // points
    static constexpr float kSpacing = 10;  // points between the checkbox and the count

    std::string title = {};
    long long count = 0;                         // items picked
    long long total = 0;                         // items that can be picked
    std::function<void(bool)> action = nullptr;  // true: pick them all; false: pick none

    // Off with none picked, mixed with some but fewer than all, on otherwise.
    CheckState state() const;
    // "Pick them all" while fewer than all are picked, else "Pick none".
    std::string_view tooltip() const { return count < total ? "Pick them all" : "Pick none"; }
    // "5 of 12".
    std::string countText() const;
    // The row's checkbox.
    Checkbox checkbox() const;
    // The row at the cursor, `width` points wide and 28 high.
    void show(const char* id, float width) const;
};

struct SelectionTile {
    static constexpr float kIndicator = 15;      // points
    static constexpr float kIndicatorInset = 7;  // points from the tile's top-left corner
    static constexpr double kFaceSize = 60;

    struct Insets {
        float top = 8;
        float leading = 8;
        float bottom = 8;
        float trailing = 8;
    };

    bool selected = false;
    SelectionMode mode = SelectionMode::multiple;
    float cornerRadius = 10;  // points
    Insets padding = {};
    bool indicatorOverPicture = false;
    std::string help = {};
    std::function<void()> action = nullptr;

    // A tap (alignment for single choice, generic for multiple), then `action`.
    void press() const;
    // Draws the tile at the cursor around content `contentSize` points large, which `content` draws from
    // the top-left it is given: a face sunk when selected and lifted under the pointer when not, a border
    // in ink while selected, and the dial (single) or box (multiple) in the top-left corner. The tile
    // moves 1 point down when selected and 0.5 up when lifted, on the tap spring.
    void show(const char* id, ImVec2 contentSize, const std::function<void(ImVec2 topLeft)>& content) const;

    // The id of the indicator of tile `id` (ImGui::GetID of the id it is shown with).
    static ImGuiID indicatorId(ImGuiID id);
    // Where tile `id` stands, for tests: whether it is lifted, and its offset and border's opacity as
    // they move.
    struct Look {
        bool lifted = false;
        double offset = 0;
        double border = 0;
    };
    static Look look(ImGuiID id);
};

}  // namespace tessaron
