// The front panel of a tape's paper insert: a printed card 65 × 101.6 units in one of six designs chosen by
// the tape's style, filled from its facts. Every length of a design is in units, drawn at u points a unit,
// with nothing held to a minimum in points; the paper grain over it keeps its own size. Any thread.
#pragma once

#include "platform/media/picture_orientation.h"
#include "tapes/tape_facts.h"
#include "tapes/tape_painter.h"

namespace tessaron {

struct TapeCover {
    TapeFacts facts;
    TapeStyle style = TapeStyle::classic;
    double u = 1;  // points a unit

    friend bool operator==(const TapeCover&, const TapeCover&) = default;

    static constexpr double kWidth = 65;
    static constexpr double kHeight = 101.6;

    // The cover's own colours besides the tape colours.
    static constexpr TapeColour lightGrey = TapeColour::grey(0.86);
    static constexpr TapeColour deepGrey = TapeColour::grey(0.06);

    // Draws the cover with its top-left corner at the painter's origin, 65u × 101.6u points, clipped to
    // that rectangle.
    void draw(TapePainter& painter) const;
    // The cover as a picture at `scale` pixels a point.
    RgbaImage render(double scale) const;

    // The pieces the designs share, drawn in units (the painter already scaled to them). The footer: the
    // records badge and the tape number on one bottom line, the badge's top at Y − 2.5. The liner block:
    // the liner note wrapped 57 wide at (4, y), with no line limit.
    static void footer(TapePainter& painter, const TapeFacts& facts, const TapeInk& ink, double Y);
    static void linerBlock(TapePainter& painter, const TapeFacts& facts, const TapeInk& ink, double y);
    // The accent square with three white rounded outlines, 13 × 13 at (x, y).
    static void classicMark(TapePainter& painter, double x, double y, const TapeColour& accent);
    // Eight columns of accent dots rising from the bottom of a W × H box at (x, y), each as tall as its
    // column's level (at least one dot, seven at most).
    static void drawDotColumns(TapePainter& painter, const TapeFacts& facts, double x, double y, double W,
                               double H, const TapeColour& accent);
    // Three rows of orange bars standing at the right of their cells, pitch p, widths from p × a to
    // p × (a + b) across the row (the other way on the middle row).
    static void drawRamp(TapePainter& painter, double x, double y, double W, double H, double p, double a,
                         double b);
    // A letter in a 4.4 × 4.4 rounded square at (x, y).
    static void sideMark(TapePainter& painter, const std::string& letter, double x, double y);
    // One bent stripe per colour (the first six) in a W-wide box at (x, y), stripe 0 along its right edge,
    // each coming down from the upper left at 45° to its knee and then straight down to y + 70.
    static void drawRainbow(TapePainter& painter, const std::vector<TapeColour>& colours, double x, double y,
                            double W);

private:
    void drawClassic(TapePainter& painter, const TapeColour& accent) const;
    void drawDots(TapePainter& painter, const TapeColour& accent) const;
    void drawBars(TapePainter& painter, const TapeColour& accent) const;
    void drawDiagonal(TapePainter& painter, const TapeColour& accent) const;
    void drawSplit(TapePainter& painter, const TapeColour& accent) const;
    void drawRainbowDesign(TapePainter& painter, const TapeColour& accent) const;
};

}  // namespace tessaron
