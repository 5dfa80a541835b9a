// `SceneScreen`: the card the mini player's readout shows in place of its face while a scene change is
// under way: a switch waiting for its beat ("On the beat", the number's rows filling towards the beat) or
// a glide into a scene ("Coming in", a bar of twenty dots filling as it glides). A full form and a
// compact one for small readouts; every length is a multiple of the scale `k`. It draws only through the
// painter it is handed, so a picture of the readout is the very same drawing. Main thread.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>

#include "kit/theme.h"

namespace tessaron {

class Painter;

struct SceneScreen {
    static constexpr int kBarDots = 20;

    std::int64_t number = 1;       // the scene's number, counted from 1
    std::optional<int> rows = {};  // 0…6 while the switch waits for its beat; none while gliding
    double glided = 0;             // 0…1: how far the glide has gone (0 while waiting)
    double k = 1;                  // scale
    bool compact = false;

    bool onTheBeat() const { return rows.has_value(); }
    // Lit dots of the bar: the whole part of glided × 20, held to 0…20.
    int step() const;
    // "On the beat" or "Coming in".
    std::string status() const;
    // "Scene 3, coming in" / "Scene 3, on the beat".
    std::string accessibilityLabel() const;

    // Draws the card over min…max (points) on a black ground in `theme`'s colours.
    void draw(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const;

private:
    void drawFull(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const;
    void drawCompact(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const;
    // The title row from `topLeft` across `width`, at the title and status sizes; returns its height.
    float drawTitle(Painter& painter, ImVec2 topLeft, float width, float titleSize, float statusSize,
                    const Theme& theme) const;
    // The bar of dots across min.x…max.x centred on y, lit dots `lit` across and unlit `unlit`.
    void drawBar(Painter& painter, float x0, float x1, float y, float lit, float unlit,
                 const Theme& theme) const;
};

}  // namespace tessaron
