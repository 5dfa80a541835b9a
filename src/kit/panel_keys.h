// The panels' small keys, chips and lights: `ToggleChip` (a key that shows on or off and reports a
// click), `HoldKey` (for live playing: held, it is on while held; clicked, it latches until clicked
// again), `GlyphButton` (a symbol with no chrome that brightens under the pointer), `PanelLamp` (a lamp
// in a recessed housing, glowing in the theme's live colour), `PulseDot` (a dot in the colour of one
// music pulse) and `KeyTray` (a recessed tray of keys of which one is chosen, with an optional lamp).
// None changes what it shows: the owner hears of clicks through the closures and hands the new values
// back on the next frame. Presses are ImGui item activations, releases their deactivations. Main thread,
// inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/key_face.h"
#include "kit/theme.h"
#include "kit/values/key_glyph.h"
#include "model/layer_enums.h"

namespace tessaron {

class Painter;
struct DotIcon;

struct ToggleChip {
    std::string title = {};                        // the legend; with a glyph, only the accessibility label
    bool isOn = false;                             // shows lit
    std::string help = {};                         // tooltip
    std::optional<KeyGlyph> glyph = std::nullopt;  // shown in place of the title
    std::optional<RGB> litColour = std::nullopt;   // the legend's colour while lit; ink when absent
    std::optional<RGB> litDim = std::nullopt;      // the lit glyph's dim underlay
    std::optional<bool> down = std::nullopt;       // forces the sunk look; absent: sunk while on
    std::function<void()> action = nullptr;

    // The key it is drawn as: sunk as `down` says (else while on), padded 5 points above and below and
    // 10 at the sides around a text legend, not at all around a glyph.
    KeyStyle style() const;
    // Draws it at the cursor; a click gives a generic tap, then `action`. The legend's light follows
    // `isOn` on the ui spring.
    void show(const char* id) const;
};

struct HoldKey {
    static constexpr double kHold = 0.3;  // seconds: a press held this long turns the key off at its release

    std::string title = {};
    bool isOn = false;
    std::string help = {};
    std::optional<KeyGlyph> glyph = std::nullopt;
    std::function<void(bool)> set = nullptr;  // asks the owner to turn the key on (true) or off (false)

    // Draws it at the cursor and plays it: a press on an off key turns it on at once (a generic tap and
    // set(true)); the release turns it off again (a tap and set(false)) after a hold of 0.3 s or more,
    // or after a click on a key that was on when pressed; a click on an off key leaves it on. The press
    // keeps going when the pointer leaves the key. The key shows down from a press's first frame.
    void show(const char* id) const;

    // For accessibility: the label, the value, and the default action (set with the opposite of `isOn`,
    // without a tap).
    std::string_view accessibilityLabel() const { return title; }
    std::string_view accessibilityValue() const { return isOn ? "On" : "Off"; }
    void accessibilityAction() const {
        if (set) set(!isOn);
    }

    // How key `id` shows now, for tests: whether it is down (on, or a press in progress) and lifted, its
    // vertical offset in points and its fills, as they move on the tap spring.
    struct Look {
        bool down = false;
        bool lifted = false;
        double offset = 0;
        Face::Fills fills;
    };
    static Look look(ImGuiID id);
};

struct GlyphButton {
    std::string glyph = {};  // the text shown, usually one symbol
    std::string help = {};
    bool dim = false;
    std::function<void()> action = nullptr;

    // The symbol's colour: ink under the pointer; else ink 66 % (dim) or 10 % of the way to bg.
    static RGB colour(const Theme& theme, bool hovering, bool dim);
    // Draws it at the cursor in the current font, with the quiet style's press; a click calls `action`
    // (no tap). Hovering moves the colour on the tap spring; a new glyph fades in on the ui spring.
    void show(const char* id) const;
};

struct PanelLamp {
    bool on = false;
    float size = 12;  // the housing's diameter, points; everything else scales with it

    // How strongly each layer shows at `lit` (0 dark … 1 lit).
    struct Layers {
        double glow = 0;
        double litLens = 0;
        double lensShadow = 0;
        double highlight = 0;
    };
    static Layers layers(double lit);

    // The lamp `size` points square from `topLeft` at `lit`: the glow in live (spilling past the frame),
    // the housing, the lens with its shadow, and the highlight.
    static void drawLit(Painter& painter, ImVec2 topLeft, float size, double lit, const Theme& theme);
    // Drawn as `on` says, fading on the tap spring; `id` keys the fade.
    void draw(Painter& painter, ImVec2 topLeft, ImGuiID id) const;
    // As an ImGui item at the cursor (no input).
    void show(const char* id) const;
};

struct PulseDot {
    static constexpr float kSize = 6;  // points

    Pulse pulse = Pulse::low;
    double brightness = 1;  // 1 the pulse's colour … 0 faded 65 % towards bg

    // The source colour at the pulse's place (low 0 … beat 4, modulo how many the theme has; ink when it
    // has none), moved (1 − brightness) × 65 % towards bg, that share held to 0…1.
    static RGB colour(const Theme& theme, Pulse pulse, double brightness);
    void draw(Painter& painter, ImVec2 topLeft) const;
    void show() const;
};

// One key of a tray, as the tray draws it.
struct KeyTrayKey {
    std::string title;
    const DotIcon* icon = nullptr;
    std::string help;
    bool selected = false;
};

// Draws a tray of `keys` at the cursor, with a lamp after them when `lamp` is given; returns the index
// of a key that was clicked while not selected (its alignment tap given). See KeyTray.
std::optional<std::size_t> showKeyTray(const char* id, const std::vector<KeyTrayKey>& keys,
                                       std::optional<bool> lamp);

// A recessed tray of keys, each a dot icon and a title, of which the one whose tag equals `selection`
// is sunk (none when no tag does); a lamp of size 9 may follow them. A click on a key that is not the
// selected one gives an alignment tap and calls `onSelect` with its tag; a click on the selected key
// does nothing.
template <class T>
struct KeyTray {
    struct Item {
        T tag;
        std::string title;
        const DotIcon* icon = nullptr;
        std::string help = {};
    };
    static constexpr float kLampSize = 9;

    std::vector<Item> items = {};
    T selection = {};
    std::optional<bool> lamp = std::nullopt;  // absent: no lamp; else lit when true
    std::function<void(const T&)> onSelect = nullptr;

    void show(const char* id) const {
        std::vector<KeyTrayKey> keys;
        keys.reserve(items.size());
        for (const Item& item : items)
            keys.push_back({item.title, item.icon, item.help, item.tag == selection});
        if (const auto chosen = showKeyTray(id, keys, lamp); chosen && onSelect) {
            const T tag = items[*chosen].tag;  // the owner may change the items
            onSelect(tag);
        }
    }
};

}  // namespace tessaron
