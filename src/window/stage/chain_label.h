// `ChainLabel`: the chain of the look the stage shows, as one line of short titles joined by arrows:
// where the picture comes from, then every effect switched on, in drawing order ("Ground → Bloom →
// Frost"). With media layers or mix cards the chain follows the layer being edited: one media layer
// ("Layer 2 · Sunset"), the base layer ("Layer 1 · Ground") or the whole mix ("1 Ground  + 2 Sunset
// (Screen 50%)"). Main thread, inside a kit frame.
#pragma once

#include <string>
#include <vector>

namespace tessaron {

class AppModel;
struct EffectLayer;

struct ChainLabel {
    static constexpr float kSpacing = 6;  // points between the items and arrows

    // The texts of the chain, in order; empty for a shown layer that is no longer in the drawn stack.
    static std::vector<std::string> items(const AppModel& model);
    // The stage's own source in the chain: "Video" or "Image" for a loaded picture, else "Ground",
    // "Aura", "Image" (a picture not loaded) or "3D".
    static std::string sourceLabel(const AppModel& model);
    // The titles of the cards that are on, in order.
    static std::vector<std::string> effectTitles(const std::vector<EffectLayer>& cards);
    // A mix's amount as shown after the blend: nothing from 0.995 on, else " " and the whole percent.
    static std::string amountText(double mix);

    // The row's width in the current font.
    static float width(const AppModel& model);
    // Draws the row at the cursor, vertically centred on a row `height` points high, in the current font;
    // a first item that would pass the clip rectangle's right edge is cut at its tail with "…", and the
    // later items that would pass it give way to "…".
    static void show(const AppModel& model, float height);
};

}  // namespace tessaron
