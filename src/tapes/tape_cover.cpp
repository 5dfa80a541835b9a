/*
 * Paints the card in three layers: a design in units, then paper grain in points, both clipped to
 * the card. draw works out the accent colour once, scales the painter to u and passes both to the
 * design that the style picks; render does the same on a painter of its own and returns the image.
 * Each design paints back to front, so the order of its calls decides what covers what. Where a
 * text's place depends on another's size, the design measures first and draws after. The designs
 * keep no state between calls: the painter carries the clip and the scale, and the facts are only
 * read.
 */
#include "tapes/tape_cover.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tapes/tape_print.h"

namespace tessaron {

namespace {

const TapeColour kWhite = TapeColours::white;

// Draws a text centred vertically in a box of height h whose top is at y.
TapeTextBox textInBox(TapePainter& p, const TapeText& t, double x, double y, double h) {
    // A text taller than the box spills equally above and below it, since the offset goes
    // negative. A text 16 high in the box 22 high at 10.5 starts at 13.5.
    TapeTextBox box = p.measure(t);
    return p.text(t, x, y + (h - box.height) / 2);
}

// Texts on one row aligned on their first baselines, the row centred vertically in a box of height h at
// top; each text's x is given.
void baselineRow(TapePainter& p, const std::vector<std::pair<TapeText, double>>& items, double top,
                 double h) {
    // The row is as high as its greatest ascent plus its greatest descent, which may come from
    // different texts. With ascents 3 and 2, descents 1 and 0.5, and a box 7.5 high at 64, the row
    // starts at 65.75 and the common baseline lies at 68.75, so the texts start at 65.75 and
    // 66.75. The boxes stay in step with the items by index.
    double ascent = 0;
    double descent = 0;
    std::vector<TapeTextBox> boxes;
    for (const auto& [t, x] : items) {
        boxes.push_back(p.measure(t));
        ascent = std::max(ascent, boxes.back().baseline);
        descent = std::max(descent, boxes.back().height - boxes.back().baseline);
    }
    double rowTop = top + (h - ascent - descent) / 2;
    for (std::size_t i = 0; i < items.size(); ++i)
        p.text(items[i].first, items[i].second, rowTop + ascent - boxes[i].baseline);
}

// Works on its own copy, so the caller's text is unchanged. The width is held at zero because
// callers subtract measured widths from a fixed one, and a long running time can take the result
// below zero.
TapeText oneLine(TapeText t, double width, double shrinkTo = 1) {
    t.width = std::max(0.0, width);
    t.maxLines = 1;
    t.shrinkTo = shrinkTo;
    return t;
}

}  // namespace

void TapeCover::footer(TapePainter& p, const TapeFacts& facts, const TapeInk& ink, double Y) {
    // With Y = 94.6 the badge spans 92.1 to 98.1, and the code's box ends on that same 98.1,
    // whatever its height.
    double top = Y - 2.5;
    RecordsBadge::draw(p, 4, top, 6, ink);
    TapeText code = TapeText::system(facts.code, 2.1, ink, TapeWeight::medium);
    code.tabular = true;
    // Measured after the digits are made tabular, so the width used to end the code 4 units from
    // the right edge is the width that is drawn.
    TapeTextBox box = p.measure(code);
    p.text(code, kWidth - 4 - box.width, top + 6 - box.height);
}

// The 57 is the card's width less 4 on each side. The note grows downwards as far as it needs, so
// a design has to leave room under y or paint over what runs on.
void TapeCover::linerBlock(TapePainter& p, const TapeFacts& facts, const TapeInk& ink, double y) {
    TapeText note = TapeText::system(facts.linerNote(), 1.9, ink);
    note.lineSpacing = 0.3;
    note.width = 57;
    p.text(note, 4, y);
}

void TapeCover::classicMark(TapePainter& p, double x, double y, const TapeColour& accent) {
    p.fillRect(x, y, 13, 13, accent, "classic mark");
    // The outlines nest evenly: insets 1.5, 3 and 4.5 leave squares of 10, 7 and 4, with radii
    // 2.6, 1.9 and 1.2 that shrink along with them.
    for (int i = 0; i < 3; ++i) {
        double inset = 1.5 * (i + 1);
        p.strokeRoundedRect(x + inset, y + inset, 13 - 2 * inset, 13 - 2 * inset, 2.6 - 0.7 * i, 0.6, kWhite,
                            "classic mark outline");
    }
}

// The dots are spaced by W ÷ 8 both ways, so H only sets the bottom line, and seven dots fit the
// box only if H is at least 7 × W ÷ 8. A level of 0.5 gives 3.5, rounded up to 4 dots; a level of
// 0 is raised to 1.
void TapeCover::drawDotColumns(TapePainter& p, const TapeFacts& facts, double x, double y, double W, double H,
                               const TapeColour& accent) {
    double cell = W / 8;
    for (int c = 0; c < 8; ++c) {
        double level = facts.level(c, 8);
        // A level a hair over a seventh still counts as that seventh.
        int k = std::clamp(static_cast<int>(std::ceil(level * 7 - 1e-9)), 1, 7);
        for (int r = 0; r < k; ++r)
            p.fillCircle(x + cell * (c + 0.5), y + H - cell * (r + 0.5), 0.8 * cell, accent,
                         "column dot " + std::to_string(c));
    }
}

void TapeCover::drawRamp(TapePainter& p, double x, double y, double W, double H, double pitch, double a,
                         double b) {
    // The last argument is the far end of the range, not its span: a = 0.1 and b = 0.82 at pitch
    // 1.45 give widths from 0.145 to 1.334.
    TapeBars::draw(p, x, y, W, H, pitch, a, a + b);
}

void TapeCover::sideMark(TapePainter& p, const std::string& letter, double x, double y) {
    p.strokeRoundedRect(x, y, 4.4, 4.4, 0.6, 0.35, TapeColours::ink, "side mark " + letter);
    TapeText t = TapeText::system(letter, 3, TapeColours::ink, TapeWeight::bold);
    TapeTextBox box = p.measure(t);
    p.text(t, x + (4.4 - box.width) / 2, y + (4.4 - box.height) / 2);
}

void TapeCover::drawRainbow(TapePainter& p, const std::vector<TapeColour>& colours, double x, double y,
                            double W) {
    const double s = 3.2;
    std::size_t count = std::min<std::size_t>(6, colours.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Each stripe's centre line lies half a stripe in from its own edge, so the stripes touch
        // without overlapping. Each knee drops by 0.414 (the tangent of 22.5°) of its shift to the
        // left, which keeps the slanting parts exactly s apart as well. In a box 65 wide at the
        // origin, stripe 0 bends at (63.4, 30.66) and stripe 5 at (47.4, 37.29).
        double k = static_cast<double>(i) + 0.5;
        double sx = x + W - k * s;
        double sy = y + k * s * 0.414 + 30;
        // The slanting part starts 40 up and left of the knee, which is above the box's top for
        // all six stripes. The caller's clip trims that end.
        p.strokePath({{sx - 40, sy - 40}, {sx, sy}, {sx, y + 70}}, s, colours[i], "rainbow stripe");
    }
}

void TapeCover::draw(TapePainter& p) const {
    TapeColour accent = TapeFacts::accent(facts.colours);
    // Two saves are nested: the outer one holds the clip, set in points before the scale, and the
    // inner one holds the scale. Restoring the inner one first lets the grain be drawn in points
    // while still clipped to the card.
    p.save();
    p.clipRect(0, 0, kWidth * u, kHeight * u);
    p.save();
    cairo_scale(p.cairo(), u, u);
    // There is no default, so a style without a case here would get the grain and nothing else.
    switch (style) {
        case TapeStyle::classic:
            drawClassic(p, accent);
            break;
        case TapeStyle::dots:
            drawDots(p, accent);
            break;
        case TapeStyle::bars:
            drawBars(p, accent);
            break;
        case TapeStyle::diagonal:
            drawDiagonal(p, accent);
            break;
        case TapeStyle::split:
            drawSplit(p, accent);
            break;
        case TapeStyle::rainbow:
            drawRainbowDesign(p, accent);
            break;
    }
    p.restore();
    // The grain keeps its own size whatever the unit.
    PaperGrain::draw(p, 0, 0, kWidth * u, kHeight * u);
    p.restore();
}

RgbaImage TapeCover::render(double scale) const {
    TapePainter painter(kWidth * u, kHeight * u, scale);
    draw(painter);
    return painter.image();
}

void TapeCover::drawClassic(TapePainter& p, const TapeColour& accent) const {
    const TapeInk ink = TapeColours::ink;
    p.fillRect(0, 0, kWidth, kHeight, kWhite, "ground");
    p.text(TapeText::system(lowerCased(facts.artist.value_or("")), 3.4, ink), 4, 3);
    p.fillRect(0, 9, kWidth, 25, lightGrey, "band");
    classicMark(p, 4, 15, accent);
    TapeText title = TapeText::display(facts.title, 8.6, ink);
    title.width = 42;
    title.maxLines = 2;
    title.shrinkTo = 0.5;
    textInBox(p, title, 19.5, 10.5, 22);
    TapeText shapes =
        TapeText::system(lowerCased(joinTexts(facts.shapeNames(), "  ")), 2.8, ink, TapeWeight::bold);
    shapes.italic = true;
    p.text(shapes, 4, 36);
    // Built before it is placed, because its own frame width is needed to make it end at 61, the
    // right margin.
    TapeLength length{facts.length, 3, TapeColours::ink, 57, TapeAlign::leading};
    length.draw(p, 4 + 57 - length.frameWidth(), 47);
    linerBlock(p, facts, TapeInk(TapeColours::ink, 0.7), 79);
    // Painted after the liner note, so it covers any lines of a long note that reach below 90.6,
    // and before the footer, which stands on it.
    p.fillRect(0, kHeight - 11, kWidth, 11, lightGrey, "foot band");
    footer(p, facts, ink, 94.1);
}

void TapeCover::drawDots(TapePainter& p, const TapeColour& accent) const {
    const TapeInk ink = TapeColours::ink;
    p.fillRect(0, 0, kWidth, kHeight, kWhite, "ground");
    // Heading: a centred column inset 4 on each side.
    TapeText title = oneLine(TapeText::display(facts.title, 6, ink), 57, 0.5);
    title.align = TapeAlign::centre;
    double y = 4 + p.text(title, 4, 4).height;
    if (facts.artist) {
        TapeText artist = oneLine(TapeText::system(*facts.artist, 2.4, ink), 57);
        artist.align = TapeAlign::centre;
        p.text(artist, 4, y + 0.6);
    }
    // The shape names read upwards beside the columns, at their full length.
    TapeText shapes =
        TapeText::system(joinTexts(facts.shapeNames(), " \u00B7 "), 2.6, ink, TapeWeight::medium);
    shapes.align = TapeAlign::centre;
    p.turnedText(shapes, 3.6, 22, 4, 36, 1);
    // 50 ÷ 8 makes cells of 6.25, and seven of them are 43.75: a full column just fills the box
    // and ends at 64.75, clear of the band at 67.
    drawDotColumns(p, facts, 11, 21, 50, 43.75, accent);
    p.fillRect(0, 67, kWidth, 6, accent, "band");
    TapeText band = oneLine(
        TapeText::system(upperCased(joinTexts(facts.shapeNames(), "   ")), 2.6, kWhite, TapeWeight::semibold),
        kWidth, 0.5);
    band.tracking = 0.3;
    band.align = TapeAlign::centre;
    textInBox(p, band, 0, 67, 6);
    TapeText side = TapeText::system("SIDE A", 2.2, ink, TapeWeight::semibold);
    side.tracking = 0.3;
    side.align = TapeAlign::centre;
    p.turnedText(side, 3.6, 75, 4, 16, 1);
    TapeLength{facts.length, 1.9, TapeColours::ink, 34, TapeAlign::leading}.draw(p, 10, 77);
    // Caption: the title and the count in capitals.
    TapeText caption =
        oneLine(TapeText::system(upperCased(facts.title), 2.1, ink, TapeWeight::bold), 17, 0.6);
    // The count starts half a unit under the caption's drawn height, so it moves up when the
    // caption shrinks.
    double captionY = 78 + p.text(caption, 45, 78).height + 0.5;
    TapeText count = TapeText::system(upperCased(facts.countText()), 2.1, ink, TapeWeight::bold);
    count.width = 17;
    p.text(count, 45, captionY);
    footer(p, facts, ink, 94.6);
}

void TapeCover::drawBars(TapePainter& p, const TapeColour& accent) const {
    p.fillRect(0, 0, kWidth, kHeight, TapeColours::yellow, "ground");
    // Header: the title and the running time on black.
    p.fillRect(0, 0, kWidth, 13, TapeColours::black, "header");
    // The time is sized first and the title gets what is left. A time 20 wide starts at 41 and
    // leaves the title 35, which ends at 39 with a gap of 2.
    TapeLength length{facts.length, 0.8, accent};
    length.alignment = TapeAlign::trailing;
    length.draw(p, kWidth - 4 - length.frameWidth(), 6.5 - length.frameHeight() / 2);
    textInBox(p, oneLine(TapeText::display(facts.title, 6.4, kWhite), 57 - 2 - length.frameWidth(), 0.5), 4,
              0, 13);
    if (facts.artist) {
        TapeText artist = oneLine(TapeText::system(*facts.artist, 3.2, TapeColours::ink), kWidth - 8);
        artist.italic = true;
        p.text(artist, 4, 18);
    }
    drawRamp(p, 0, 28, kWidth, 34, 1.45, 0.1, 0.82);
    // Strip: the title and time on black beside a small ramp.
    p.fillRect(0, 64, 38, 7.5, TapeColours::black, "strip");
    TapeText time = TapeText::system(facts.length, 2.6, accent, TapeWeight::semibold);
    time.tabular = true;
    time.neverCut = true;
    double timeWidth = p.measure(time).width;
    // The strip is 38 wide, so 30 remain inside its margins. The time is never cut, so the title
    // gives way: beside a time 12 wide it gets 16, and the time then ends at 34. A shorter title
    // pulls the time left with it.
    TapeText title = oneLine(TapeText::display(facts.title, 3.6, kWhite), 30 - 2 - timeWidth, 0.5);
    double titleWidth = p.measure(title).width;
    baselineRow(p, {{title, 4}, {time, 4 + titleWidth + 2}}, 64, 7.5);
    drawRamp(p, 38, 64, 27, 7.5, 0.9, 0.45, 0.47);
    // List: the first five made shapes with their sizes and the running time.
    p.fillRect(0, 74, kWidth, kHeight - 74, kWhite, "list");
    const TapeInk listInk(TapeColours::ink, 0.8);
    double y = 74 + 3;
    for (std::size_t i = 0; i < std::min<std::size_t>(5, facts.made.size()); ++i) {
        const TapeFacts::Shape& shape = facts.made[i];
        double rowHeight = 0;
        double x = 4;
        // Three columns start at 4, 24 and 44 and end at 61. The widths are written as doubles
        // because every pair in the braces must have the same type. The tallest cell sets the
        // height of the row.
        for (const auto& [text, width] :
             {std::pair{shape.name, 20.0}, std::pair{shape.size, 20.0}, std::pair{facts.length, 17.0}}) {
            TapeText cell = oneLine(TapeText::system(text, 2.1, listInk), width);
            cell.tabular = true;
            rowHeight = std::max(rowHeight, p.text(cell, x, y).height);
            x += width;
        }
        y += rowHeight + 0.8;
    }
    footer(p, facts, TapeColours::ink, 94.6);
}

void TapeCover::drawDiagonal(TapePainter& p, const TapeColour& accent) const {
    p.fillRect(0, 0, kWidth, kHeight, kWhite, "ground");
    p.fillPolygon({{0, 0}, {65, 0}, {65, 36}, {0, 60}}, deepGrey, "field");
    // The stripe's upper edge is the field's lower edge, and its lower edge is the same line moved
    // down by 13. Change a corner in both polygons or a gap opens between them.
    p.fillPolygon({{0, 60}, {65, 36}, {65, 49}, {0, 73}}, accent, "stripe");
    TapeText title = TapeText::display(facts.title, 10, kWhite);
    title.width = 57;
    title.maxLines = 2;
    title.shrinkTo = 0.5;
    double y = 5 + p.text(title, 4, 5).height;
    if (facts.artist)
        p.text(oneLine(TapeText::system(lowerCased(*facts.artist), 3.6, kWhite), 57), 4, y + 0.4);
    TapeText shapes = oneLine(
        TapeText::system(upperCased(joinTexts(facts.shapeNames(), "  ")), 3.2, accent, TapeWeight::medium),
        40, 0.5);
    shapes.tracking = 0.2;
    p.text(shapes, 4, 42);
    TapeLength{facts.length, 1.7, accent, 34, TapeAlign::leading}.draw(p, 4, 76);
    TapeText count =
        TapeText::system(upperCased(facts.countText()), 2.6, TapeColours::ink, TapeWeight::medium);
    count.width = 22;
    count.align = TapeAlign::trailing;
    p.text(count, 39, 84);
    footer(p, facts, TapeColours::ink, 94.6);
}

void TapeCover::drawSplit(TapePainter& p, const TapeColour& accent) const {
    const TapeInk ink = TapeColours::ink;
    p.fillRect(0, 0, kWidth, kHeight, accent, "ground");
    // Left half: the title, artist and time in a ringed circle on white.
    p.fillRect(0, 0, 32.5, 50, kWhite, "left half");
    p.strokeCircle(16.25, 25, 26, 0.3, TapeInk(TapeColours::ink, 0.12));
    {
        const double side = 21;  // the circle's square inset 2.5
        const double left = 16.25 - side / 2;
        TapeText title = TapeText::display(facts.title, 5.6, ink);
        title.width = side;
        title.maxLines = 2;
        title.shrinkTo = 0.5;
        title.align = TapeAlign::centre;
        TapeText artist = oneLine(
            TapeText::system(upperCased(facts.artist.value_or("")), 2.1, accent, TapeWeight::semibold), side);
        artist.tracking = 0.2;
        artist.align = TapeAlign::centre;
        TapeLength length{facts.length, 0.75, TapeColours::ink};
        // This sum must match the steps taken below: 1 after the title, 1 after the artist if
        // there is one, and 1 before the time. With a title of 6, an artist of 2.5 and a time of 4
        // the stack is 15.5 high, from 17.25 to 32.75, centred on 25.
        double height = p.measure(title).height + 2 + length.frameHeight();
        if (facts.artist) height += p.measure(artist).height + 1;
        double y = 25 - height / 2;
        y += p.text(title, left, y).height + 1;
        if (facts.artist) y += p.text(artist, left, y).height + 1;
        length.draw(p, 16.25 - length.frameWidth() / 2, y + 1);
    }
    // Right half: the two side marks and the count in a white circle on the accent.
    p.fillCircle(48.75, 25, 26, kWhite, "circle");
    {
        TapeText count = TapeText::system(upperCased(facts.countText()), 2.4, ink, TapeWeight::bold);
        count.tracking = 0.2;
        TapeTextBox countBox = p.measure(count);
        // The marks and the count are centred as one stack. The two squares stand 0.3 either side
        // of 48.75, the middle of the right half, so 4.7 is one square plus that half gap.
        double top = 25 - (4.4 + 1.4 + countBox.height) / 2;
        sideMark(p, "A", 48.75 - 4.7, top);
        sideMark(p, "B", 48.75 + 0.3, top);
        p.text(count, 48.75 - countBox.width / 2, top + 4.4 + 1.4);
    }
    // Strip: every made shape with its size, on deep grey.
    p.fillRect(0, 50, kWidth, 5, deepGrey, "strip");
    std::vector<std::string> made;
    for (const TapeFacts::Shape& shape : facts.made) made.push_back(shape.name + " " + shape.size);
    TapeText strip = oneLine(
        TapeText::system(upperCased(joinTexts(made, "  \u00B7  ")), 1.9, kWhite, TapeWeight::semibold),
        kWidth - 6, 0.5);
    strip.tracking = 0.15;
    strip.align = TapeAlign::centre;
    textInBox(p, strip, 3, 50, 5);
    // Row: the title, the time and the side on white.
    p.fillRect(0, 55, kWidth, 10, kWhite, "row");
    TapeText time = TapeText::system(facts.length, 2.6, accent, TapeWeight::bold);
    time.tabular = true;
    time.neverCut = true;
    TapeText sideA = TapeText::system("SIDE A", 2, ink, TapeWeight::bold);
    sideA.tracking = 0.2;
    sideA.neverCut = true;
    double timeWidth = p.measure(time).width;
    double sideWidth = p.measure(sideA).width;
    // The 4 taken off is two gaps of 2, one on each side of the time. With a time 12 wide and a
    // side 10 wide the title gets 31: it ends at 35, the time runs from 37 to 49 and the side from
    // 51 to 61. The side keeps its place when the title is shorter.
    TapeText title = oneLine(TapeText::display(facts.title, 3.6, ink), 57 - timeWidth - sideWidth - 4, 0.5);
    double titleWidth = p.measure(title).width;
    baselineRow(p, {{title, 4}, {time, 4 + titleWidth + 2}, {sideA, kWidth - 4 - sideWidth}}, 55, 10);
    linerBlock(p, facts, ink, 69);
    footer(p, facts, ink, 94.6);
}

void TapeCover::drawRainbowDesign(TapePainter& p, const TapeColour& accent) const {
    p.fillRect(0, 0, kWidth, kHeight, accent, "ground");
    p.fillRect(0, 0, kWidth, 80, deepGrey, "panel");
    // The clip cuts the stripes' slanting ends at the top and has its own save, so that the
    // footer, from 70.5 to 76.5, is not cut by it.
    p.save();
    p.clipRect(0, 0, kWidth, 70);
    drawRainbow(p, facts.colours, 0, 0, kWidth);
    p.restore();
    // The title and the artist read upwards.
    p.turnedText(oneLine(TapeText::display(facts.title, 11, kWhite), 62, 0.4), 3, 5, 12, 62, 1);
    if (facts.artist) {
        TapeText artist =
            oneLine(TapeText::system(upperCased(*facts.artist), 2.8, accent, TapeWeight::semibold), 40);
        artist.tracking = 0.3;
        p.turnedText(artist, 15, 27, 4, 40, 1);
    }
    TapeLength{facts.length, 1.5, kWhite, 28, TapeAlign::leading}.draw(p, 21, 55);
    footer(p, facts, kWhite, 73);
    linerBlock(p, facts, TapeColours::ink, 83);
}

}  // namespace tessaron
