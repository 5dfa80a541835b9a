// The pad-set notice as controller and device screens show it after a pad switched the controller to its
// next pad set: "Pad set", the set's name and a row of dots with the set's place marked. A compact
// one-line form and a full form; every length is a multiple of the scale `k` the readout passes, so one
// design serves screens of any size. Drawn only through a `Painter`, so the same drawing serves a live
// view and a screen's picture. Main thread.
#pragma once

#include <imgui.h>

#include <string>
#include <string_view>

#include "controllers/pad_set.h"
#include "kit/fonts.h"
#include "kit/theme.h"

namespace tessaron {

class Painter;

class PadSetScreen {
public:
    PadSetScreen(PadSetShown shown, double k, bool compact)
        : m_shown(std::move(shown)), m_k(k), m_compact(compact) {}

    // Draws the screen into the rectangle min…max (points) on a black ground in `theme`'s colours.
    void draw(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const;
    // Draws it at the cursor of the current window, `size` points, in the kit's theme in use.
    void show(ImVec2 size) const;

    // The place of the set: "2 of 3".
    std::string placeText() const;
    // What a screen reader says: "Pad set Drums, 2 of 3".
    std::string accessibilityLabel() const;

    // The dot row's cell: 5k compact, 6k full.
    float dotBox() const { return static_cast<float>((m_compact ? 5 : 6) * m_k); }

private:
    void drawCompact(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const;
    void drawFull(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const;
    // The dot row with its left edge at x, centred on y; returns nothing.
    void drawDots(Painter& painter, float x, float centreY, const Theme& theme) const;
    float dotsWidth() const;

    PadSetShown m_shown;
    double m_k;
    bool m_compact;
};

// `text` set in `face` on one line of `width` points: shrunk down to `minimumScale` of its size as far as
// it needs, then cut at the end with "…" when it still does not fit. The face it is set in comes back.
struct FittedText {
    FontFace face;
    std::string text;
};
FittedText fitOneLine(const FontFace& face, std::string_view text, float width, float minimumScale);

}  // namespace tessaron
