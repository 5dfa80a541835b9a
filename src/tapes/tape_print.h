// The small printed pieces that recur across the tape art: the running time in dot digits (TapeLength), the
// paper's speckle (PaperGrain) and the two printed marks (RecordsBadge, TessaronSymbol), all drawn through a
// TapePainter. Any thread.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "platform/media/picture_orientation.h"
#include "tapes/tape_painter.h"

namespace tessaron {

// A text in the dot font, its dot spacing the smaller of `pitch` and what fits in `width`.
struct TapeLength {
    std::string text;
    double pitch = 1;
    TapeColour colour;
    double width = std::numeric_limits<double>::infinity();
    TapeAlign alignment = TapeAlign::leading;

    int columns() const;
    // The dot spacing p.
    double spacing() const;
    // The frame: p × columns wide and 7p high.
    double frameWidth() const { return spacing() * columns(); }
    double frameHeight() const { return spacing() * 7; }
    // Draws the text in its frame with the frame's top-left corner at (x, y); `boxWidth`, when wider than
    // the frame, is a box the frame is placed in by `alignment`.
    void draw(TapePainter& painter, double x, double y, double boxWidth = 0) const;
};

// The fine speckle over printed paper: one 128-point tile, made once for each pixel scale and then only
// repeated; it does not grow with the art's unit.
struct PaperGrain {
    struct Dot {
        double x = 0;  // the corner of its bounding square, points
        double y = 0;
        double diameter = 0;
        bool white = false;  // white at 0.08, else black at 0.06
    };
    static constexpr double kTile = 128;

    // The 1400 dots, the same in every run.
    static const std::vector<Dot>& dots();
    // A tile drawn afresh at `scale` pixels a point.
    static RgbaImage makeTile(double scale);
    // Repeats the tile (kept for the painter's scale) over the rectangle.
    static void draw(TapePainter& painter, double x, double y, double w, double h);
};

// The records badge: a rounded square with two reels cut through it, filled with the ink.
struct RecordsBadge {
    static void draw(TapePainter& painter, double x, double y, double size, const TapeInk& ink);
};

// Tessaron's symbol: four tiles turned as a diamond about a fifth, filled with the ink.
struct TessaronSymbol {
    static void draw(TapePainter& painter, double x, double y, double size, const TapeInk& ink);
};

}  // namespace tessaron

namespace tessaron {

// Rows of orange bars, each standing at the right of its cell: the label's bar art and meter and the
// cover's ramps. Three rows, each a third of the box; n = the cells just covering the width, counted with
// a tolerance so that the count depends only on the ratio of width to pitch; bar i's fraction of its cell
// runs from `low` to `high` across the row (the other way on the middle row).
struct TapeBars {
    static int count(double width, double pitch);
    static void draw(TapePainter& painter, double x, double y, double w, double h, double pitch, double low,
                     double high);
};

}  // namespace tessaron
