// The look of the application's keys, defined once for any outline: `Face` (a face that is raised,
// lifted under the pointer or pressed into the panel) with its two fill styles `Face::raisedStyle` and
// `Face::sunkStyle` (used directly for recessed wells too), the panels' key `KeyFace`, the button style
// `KeyStyle` that turns any label into such a key, the key legend `KeyLabel`, and `QuietButtonStyle`
// for buttons that are only text or glyphs. ImGui has no blur: a shadow of radius r is a feathered band
// whose vertices carry their own alpha, fading over about 2r; a drop shadow lies outside the shape, an
// inner one inside it. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/theme.h"
#include "kit/values/key_glyph.h"

namespace tessaron {

class Painter;

// A rounded rectangle in points; a circle is a square whose radius is half its side. Corners are drawn
// circular.
struct FaceShape {
    ImVec2 min;
    ImVec2 max;
    float radius = 0;

    static FaceShape circle(ImVec2 centre, float diameter);
    // The outline grown by `grow` points (negative shrinks; the radius grows with it, never below 0) and
    // moved by `offset`, as `segments` points per corner, clockwise from the top-left corner's start.
    std::vector<ImVec2> ring(float grow, ImVec2 offset = {0, 0}, int segments = 8) const;
};

// One shadow of a fill style.
struct FaceShadow {
    enum class Kind { inner, drop };
    Kind kind = Kind::drop;
    RGBA colour;
    double radius = 0;  // points
    ImVec2 offset;      // points, x right, y down

    // Draws this shadow alone for `shape` at `opacity` (0…1): a drop one outside the shape, an inner one
    // inside it.
    void cast(ImDrawList* list, const FaceShape& shape, double opacity = 1) const;

    friend bool operator==(const FaceShadow& a, const FaceShadow& b) {
        return a.kind == b.kind && a.colour == b.colour && a.radius == b.radius && a.offset.x == b.offset.x &&
               a.offset.y == b.offset.y;
    }
};

// A fill: a vertical gradient from `top` to `bottom` (the same colour for a flat fill) and its shadows,
// each applied on the result of the ones before.
struct FaceStyle {
    RGB top;
    RGB bottom;
    std::vector<FaceShadow> shadows;

    friend bool operator==(const FaceStyle&, const FaceStyle&) = default;

    // Fills `shape` at `opacity` (0…1): drop shadows, the gradient, then the inner shadows over it.
    void fill(ImDrawList* list, const FaceShape& shape, double opacity = 1) const;
};

struct Face {
    FaceShape shape;
    bool down = false;    // pressed: the sunk fill
    bool lifted = false;  // raised further (hovered)
    double size = 24;     // points; scales the far shadows

    // How far each of the three fills shows: resting raised, lifted raised, pressed (sunk).
    struct Fills {
        double raised = 0;
        double lifted = 0;
        double pressed = 0;
    };
    static Fills fills(bool down, bool lifted);

    // The far shadows' scale: size × 0.07 held to 1.5…3.
    static double shadowScale(double size);
    static FaceStyle raisedStyle(bool lifted, const RGB& base, double size, const Theme& theme);
    static FaceStyle sunkStyle(const RGB& base, double size, const Theme& theme);

    // Draws the three fills, each at its share (`fills` may be a blend, as KeyBody's cross-fade gives),
    // in `theme`.
    static void draw(ImDrawList* list, const FaceShape& shape, const Fills& fills, double size,
                     const Theme& theme);
    void draw(ImDrawList* list, const Theme& theme) const {
        draw(list, shape, fills(down, lifted), size, theme);
    }
};

// The key of the panels: a face on a rounded rectangle of radius 6, size 24.
struct KeyFace {
    static constexpr float kRadius = 6;
    static constexpr double kSize = 24;

    bool down = false;
    bool lifted = false;

    void draw(ImDrawList* list, ImVec2 min, ImVec2 max, const Theme& theme) const;
};

// A button drawn as a key: the label on a KeyFace, which rises 0.5 point under the pointer and sinks
// 1 point when pressed (or always, when `sunk`), the moves and the cross-fade of the fills running on
// the tap spring. No haptics and no help: the controls built on it add those.
struct KeyStyle {
    struct Padding {
        float top = 4;
        float leading = 8;
        float bottom = 4;
        float trailing = 8;
    };

    bool sunk = false;
    Padding padding = {};

    // Draws the key at the cursor around a label of `labelSize` points, which `label` draws with its
    // top-left corner at the point it is given. Returns true when clicked.
    bool button(const char* id, ImVec2 labelSize, const std::function<void(ImVec2 topLeft)>& label) const;

    // Where the key stands now, for tests: its vertical offset in points (−0.5 lifted … +1 down) and its
    // fills.
    struct Look {
        double offset = 0;
        Face::Fills fills;
    };
    static Look look(ImGuiID id);
};

// The legend on a key: its title as text, or a glyph in its place; unlit legends are muted.
struct KeyLabel {
    std::string title = {};
    std::optional<KeyGlyph> glyph = std::nullopt;
    bool lit = false;
    std::optional<RGB> litColour = std::nullopt;  // the lit colour; the theme's ink when absent
    std::optional<RGB> litDim = std::nullopt;     // the glyph's dim underlay when lit

    static constexpr float kGlyph = 18;  // points: the glyph's square
    static constexpr float kGlyphFrame = 28;

    // The colour of a text legend.
    RGB colour(const Theme& theme) const;
    // The colour of a glyph legend.
    RGB glyphColour(const Theme& theme) const;
    // Its size in points: the text's in `font`, or the glyph's frame.
    ImVec2 size() const;
    void draw(Painter& painter, ImVec2 topLeft, ImGuiID id) const;
};

// A button of text or glyphs with no chrome: pressed, it fades to 0.55 and shrinks to 0.97 about its
// centre, on the tap spring.
struct QuietButtonStyle {
    bool button(const char* id, ImVec2 labelSize, const std::function<void(ImVec2 topLeft)>& label) const;

    struct Look {
        double opacity = 1;
        double scale = 1;
    };
    static Look look(ImGuiID id);
};

}  // namespace tessaron
