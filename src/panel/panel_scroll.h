// The side panel's scroll state, shared by the panel's scrolling column and the header that floats over
// its top. The column reports how far it has scrolled, the header its own heights; from these the header
// reads how far its meters are folded and the column how much room to leave at its top while the user
// holds the meters open. It also gives the point at which a newly added card is scrolled into view.
// Main thread only: every writer is a view.
#pragma once

#include <optional>

#include "platform/core/observable.h"

namespace tessaron {

class PanelScroll {
public:
    static constexpr double kFoldedMeters = 40;  // points the meters keep when fully folded
    static constexpr double kCloseSlop = 8;      // points of scrolling that keep opened meters open
    static constexpr double kAnchorCap = 0.4;    // the anchor never sits lower than this share

    // Each field tells its observers only when a write changes it.
    Observable<double> y{0.0};                   // points scrolled down; negative while pulled past the top
    Observable<double> metersHeight{150.0};      // the header's meters, points (written by the header)
    Observable<double> belowHeight{1.0};         // the header's part below the meters, points
    Observable<double> viewport{600.0};          // the column's height, points (written by the panel)
    Observable<std::optional<double>> openedAt;  // y when the user opened the folded meters

    // 0 (open) … 1 (folded): 0 while opened by hand, else y over the foldable height (y itself when
    // that height is under 1 point), clamped.
    double fold() const;
    // The extra room the column leaves while the meters are opened by hand, points.
    double room() const;
    // The unit y of the card row and of the visible area matched when scrolling to an arrived card
    // (its x is always 0.5).
    double cardAnchor() const;

    // The meters opened by hand at the current y; the header calls it inside the standard spring.
    void open();
    void close();
    // A new scroll position from the column: stores it, then closes opened meters (inside the standard
    // spring) once the column is back at the top or has moved more than 8 points from where they opened.
    void scrolled(double value);

private:
    double foldable() const { return metersHeight.get() - kFoldedMeters; }
};

}  // namespace tessaron
