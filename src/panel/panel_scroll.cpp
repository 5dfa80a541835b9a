/*
 * Turns the scroll position and the header's reported heights into the fold, the column's extra
 * room and the anchor, and closes opened meters as the column scrolls on.
 */
#include "panel/panel_scroll.h"

#include <algorithm>
#include <cmath>

#include "kit/spring.h"
#include "kit/with_spring.h"

namespace tessaron {

double PanelScroll::fold() const {
    if (openedAt.get()) return 0;
    const double value = foldable() >= 1 ? y.get() / foldable() : y.get();
    return std::clamp(value, 0.0, 1.0);
}

// Equals what the header grows by on opening, so the list keeps its place under it: with a
// foldable height of 110, y 300 gives 110 and y 40 gives 40.
double PanelScroll::room() const {
    if (!openedAt.get()) return 0;
    return std::min(std::max(y.get(), 0.0), std::max(foldable(), 1.0));
}

double PanelScroll::cardAnchor() const {
    const double below = belowHeight.get() + 48;
    const double share = viewport.get() < 1 ? below : below / viewport.get();
    return std::min(kAnchorCap, share);
}

void PanelScroll::open() { openedAt.set(y.get()); }

void PanelScroll::close() { openedAt.set(std::nullopt); }

void PanelScroll::scrolled(double value) {
    y.set(value);
    const std::optional<double> at = openedAt.get();
    if (at && (value <= 0 || std::abs(value - *at) > kCloseSlop))
        Animation::withSpring(Animation::uiSpring, [this] { close(); });
}

}  // namespace tessaron
