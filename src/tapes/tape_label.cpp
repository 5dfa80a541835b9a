/*
 * Draws a tape's label on a painter, with each measure a multiple of the unit u. The ground goes
 * down first, then a band of art chosen by the style and clipped to its own strip, then one of two
 * text layouts, the paper grain over all of it, and last the capsule-shaped window cut through the
 * middle. The layouts measure their fixed pieces, the running time and the side text, before they
 * give the remaining width to the title and the shape names, which may shrink to fit. Both take
 * the wording from the facts and change nothing in them.
 */
#include "tapes/tape_label.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "tapes/tape_print.h"

namespace tessaron {

namespace {

constexpr double kTapeLabelPi = 3.14159265358979323846;

// The row of tick boxes for the four shapes besides the stage; returns its width.
void drawTicks(TapePainter& p, const std::vector<std::string>& made, double x, double centreY, double u,
               const TapeInk& ink) {
    // These must match the titles that fromRecord gives the shapes, as a tick is drawn only where
    // the texts are equal. A made stage shows no tick.
    static constexpr std::array<const char*, 4> titles{"Reel", "Post", "Square", "Wide"};
    double side = 2.2 * u;
    double border = std::max(0.18 * u, 0.5);
    for (const char* title : titles) {
        double top = centreY - side / 2;
        cairo_t* cr = p.cairo();
        cairo_set_source_rgba(cr, ink.colour.r, ink.colour.g, ink.colour.b, ink.opacity);
        cairo_set_line_width(cr, border);
        // A stroke lies half on each side of its path, so the path is drawn in by half the border
        // and the box measures exactly `side` outside.
        cairo_rectangle(cr, x + border / 2, top + border / 2, side - border, side - border);
        cairo_stroke(cr);
        p.note(TapePainter::Drawn::Kind::shape, std::string("tick box ") + title, x, top, side, side, ink);
        if (std::find(made.begin(), made.end(), title) != made.end())
            p.strokePath(
                {{x + 0.4 * u, top + 1.1 * u}, {x + 0.95 * u, top + 1.7 * u}, {x + 1.9 * u, top + 0.3 * u}},
                std::max(0.25 * u, 0.6), ink, std::string("tick ") + title);
        TapeText label;
        label.text = upperCased(title);
        label.size = 1.9 * u;
        label.weight = TapeWeight::semibold;
        label.tracking = 0.15 * u;
        label.ink = ink;
        TapeTextBox box = p.measure(label);
        p.text(label, x + side + 0.8 * u, centreY - box.height / 2);
        // Labels differ in width, so each box starts where the previous label ended plus a gap.
        x += side + 0.8 * u + box.width + 2.2 * u;
    }
}

void drawWindowScale(TapePainter& p, double x, double y, double u) {
    // The scale is 22 units wide with one unit free at each end, which leaves 20 for the marks,
    // one unit apart.
    double length = 22 * u - 2 * u;
    cairo_t* cr = p.cairo();
    const TapeColour& ink = TapeColours::ink;
    cairo_set_source_rgb(cr, ink.r, ink.g, ink.b);
    cairo_set_line_width(cr, std::max(0.14 * u, 0.5));
    // Marks 0, 10 and 20 are the long ones, and the labels 0, 50 and 100 sit under them. All 21
    // lines form one path that is stroked once after the loop.
    for (int k = 0; k <= 20; ++k) {
        double tx = x + u + length * k / 20;
        cairo_move_to(cr, tx, y);
        cairo_line_to(cr, tx, y + (k % 10 == 0 ? 1.6 * u : 0.9 * u));
    }
    cairo_stroke(cr);
    p.note(TapePainter::Drawn::Kind::mark, "window scale", x, y, 22 * u, 4 * u, ink);
    const char* labels[] = {"0", "50", "100"};
    for (int j = 0; j < 3; ++j) {
        TapeText t;
        t.text = labels[j];
        t.size = 1.8 * u;
        t.weight = TapeWeight::medium;
        t.ink = ink;
        TapeTextBox box = p.measure(t);
        // Centres each label on its long mark: for j = 1 the centre is x + 11u, the same place as
        // mark 10.
        p.text(t, x + u + length * j / 2 - box.width / 2, y + 2.9 * u - box.height / 2);
    }
}

// The band of art, 88.4u × 22u, in its own coordinates.
void drawArt(TapePainter& p, const TapeFacts& facts, TapeStyle style, double u) {
    double w = TapeLabel::kWidth * u;
    TapeColour accent = TapeFacts::accent(facts.colours);
    switch (style) {
        case TapeStyle::classic: {
            // 33.2 is half of what the 22-unit scale leaves of the 88.4-unit width, so the scale
            // is centred.
            drawWindowScale(p, 33.2 * u, 18.4 * u, u);
            // Four stripes of 0.7 units starting at 19.2 end at 22, the foot of the band; a fifth
            // would fall outside it.
            for (std::size_t i = 0; i < std::min<std::size_t>(4, facts.colours.size()); ++i) {
                double y = 19.2 * u + 0.7 * u * static_cast<double>(i);
                // Only the leftmost and rightmost 30 units of each stripe show.
                p.save();
                // Both rectangles join one path, so the clip is their union and the middle stays
                // free for the scale. The save and restore around each stripe stop the clips from
                // narrowing one another.
                cairo_rectangle(p.cairo(), 0, y, 30 * u, 0.7 * u);
                cairo_rectangle(p.cairo(), w - 30 * u, y, 30 * u, 0.7 * u);
                cairo_clip(p.cairo());
                p.fillRect(0, y, w, 0.7 * u, facts.colours[i], "stripe");
                p.restore();
            }
            break;
        }
        case TapeStyle::dots: {
            double d = 4.2 * u;
            for (int c = 0; c < 20; ++c) {
                double v = facts.level(c, 20);
                // The level sets how many of the four dots are lit, rounded up and never below
                // one: 0.5 lights 2 and 0.51 lights 3. The small subtraction keeps a rounding
                // error just above a whole number from lighting one more.
                int lit = std::max(1, static_cast<int>(std::ceil(v * 4 - 1e-9)));
                for (int r = 0; r < 4; ++r) {
                    double cx = d * (c + 1);
                    // Row 0 is the lowest, at 19.6 units, and rows rise by 4.2 to 7, so columns
                    // fill from the bottom up.
                    double cy = 22 * u - 2.4 * u - d * r;
                    if (r < lit)
                        p.fillCircle(cx, cy, d * (0.5 + 0.42 * v), accent, "lit dot");
                    else
                        p.fillCircle(cx, cy, 0.22 * d, TapeInk(TapeColours::black, 0.12), "unlit dot");
                }
            }
            break;
        }
        case TapeStyle::bars:
            TapeBars::draw(p, 0, 0.6 * u, w, 21 * u, 2 * u, 0.1, 0.92);
            break;
        case TapeStyle::diagonal:
            // The band is 7 units high at both ends. Its lower left corner, at 24, passes the
            // 22-unit strip and is trimmed by the clip set in draw.
            p.fillPolygon({{0, 17 * u}, {w, 1 * u}, {w, 8 * u}, {0, 24 * u}}, accent, "diagonal");
            break;
        case TapeStyle::split:
            // 44.2 is half the label's width, so the accent fills the right half.
            p.fillRect(44.2 * u, 0, w - 44.2 * u, 22 * u, accent, "split");
            break;
        case TapeStyle::rainbow:
            for (std::size_t i = 0; i < facts.colours.size(); ++i) {
                p.save();
                // Moving before rotating makes each stripe turn about its own centre. Centres 3
                // units apart lie only about 2.3 apart across the tilt, so the 3-unit stripes
                // overlap and the later colour lies on top. Their 60-unit length carries the ends
                // beyond the strip, where the clip trims them.
                p.translate(41.5 * u + 3 * u * static_cast<double>(i), 12 * u);
                p.rotate(-40 * kTapeLabelPi / 180);
                p.fillRect(-1.5 * u, -30 * u, 3 * u, 60 * u, facts.colours[i], "stripe");
                p.restore();
            }
            break;
    }
}

TapeText sideText(const TapeFacts& facts, double u, const TapeInk& ink) {
    TapeText t;
    t.text = "Side A  \u00B7  " + facts.code;
    t.size = 1.8 * u;
    t.weight = TapeWeight::medium;
    t.tabular = true;
    // The side text has no width limit and is kept whole; callers measure it and give the names
    // what is left.
    t.neverCut = true;
    t.ink = ink;
    return t;
}

TapeText namesText(const TapeFacts& facts, double u, const TapeInk& ink, double width) {
    TapeText t;
    t.text = joinTexts(facts.shapeNames(), "  \u00B7  ");
    t.size = 1.9 * u;
    t.weight = TapeWeight::medium;
    t.maxLines = 1;
    t.shrinkTo = 0.6;
    // A long side text can make the remaining width negative, so it is held at 0.
    t.width = std::max(0.0, width);
    t.ink = ink;
    return t;
}

TapeText titleText(const TapeFacts& facts, double u, const TapeInk& ink, double width) {
    TapeText t;
    t.text = facts.title;
    t.face = TapeFace::display;
    t.size = 5.4 * u;
    t.maxLines = 1;
    t.shrinkTo = 0.5;
    t.width = std::max(0.0, width);
    t.ink = ink;
    return t;
}

// A text centred vertically on `centreY`.
TapeTextBox textCentred(TapePainter& p, const TapeText& t, double x, double centreY) {
    TapeTextBox box = p.measure(t);
    return p.text(t, x, centreY - box.height / 2);
}

void drawStandard(TapePainter& p, const TapeFacts& facts, TapeStyle style, double u,
                  const TapeLabel::Inks& inks) {
    double w = TapeLabel::kWidth * u;
    double left = 3.4 * u;
    double right = w - 3.4 * u;
    // Header.
    TapeLength length{facts.length, 0.62 * u, inks.ink.colour};
    // Measured first because the title and artist share what is left: 88.4 less two margins of
    // 3.4, the running time and a gap of 2 units.
    double lengthWidth = length.frameWidth();
    length.draw(p, right - lengthWidth, 2.6 * u + 1.2 * u);
    double columnWidth = right - lengthWidth - 2 * u - left;
    double y = 2.6 * u;
    TapeTextBox title = p.text(titleText(facts, u, inks.ink, columnWidth), left, y);
    // Moves down by the height the title really took, so a shrunken title draws the rule and the
    // artist up with it.
    y += title.height + 0.6 * u;
    if (style == TapeStyle::classic) {
        double thickness = std::max(0.15 * u, 0.5);
        p.fillRect(left, y, 56 * u, thickness, TapeInk(inks.ink.colour, 0.55), "rule");
        y += thickness + 0.6 * u;
    }
    if (facts.artist) {
        TapeText artist;
        artist.text = *facts.artist;
        artist.size = 2.4 * u;
        artist.maxLines = 1;
        artist.width = std::max(0.0, columnWidth);
        artist.ink = inks.soft;
        p.text(artist, left, y);
    }
    // Footer.
    double centreY = 38 * u + 6.5 * u / 2;
    RecordsBadge::draw(p, left, centreY - 2.5 * u, 5 * u, inks.ink);
    TapeText side = sideText(facts, u, inks.soft);
    double sideWidth = p.measure(side).width;
    textCentred(p, side, right - sideWidth, centreY);
    // The text starts after the margin, the 5-unit badge and a gap of 2, at 10.4 units.
    double x = left + 5 * u + 2 * u;
    // Classic shows tick boxes, at 0.85 of the unit; the other styles that come here list the
    // shape names.
    if (style == TapeStyle::classic)
        drawTicks(p, facts.shapeNames(), x, centreY, 0.85 * u, inks.ink);
    else
        textCentred(p, namesText(facts, u, inks.soft, right - sideWidth - 1 * u - x), x, centreY);
}

void drawBarsLayout(TapePainter& p, const TapeFacts& facts, double u) {
    double w = TapeLabel::kWidth * u;
    double left = 3.4 * u;
    TapeColour accent = TapeFacts::accent(facts.colours);
    p.fillRect(0, 0, w, 9.6 * u, TapeColours::black, "title bar");
    TapeLength length{facts.length, 0.62 * u, accent};
    double lengthWidth = length.frameWidth();
    // Half the height is taken off so that the running time is centred at 4.8 units, the middle of
    // the 9.6-unit title bar, like the title.
    length.draw(p, w - left - lengthWidth, 4.8 * u - length.frameHeight() / 2);
    textCentred(p, titleText(facts, u, TapeColours::white, w - left - lengthWidth - 2 * u - left), left,
                4.8 * u);
    if (facts.artist) {
        TapeText artist;
        artist.text = *facts.artist;
        artist.size = 2.6 * u;
        artist.italic = true;
        artist.maxLines = 1;
        // Below the title bar nothing stands beside the artist, so it may use the full width
        // between the margins.
        artist.width = w - 2 * left;
        artist.ink = TapeColours::ink;
        p.text(artist, left, 9.6 * u + 1.5 * u);
    }
    double top = 38 * u;
    double centreY = top + 6.5 * u / 2;
    // The panel's 62 units and the 26.4 units of bars drawn at the end make up the 88.4-unit
    // width. The footer texts are therefore aligned to the panel's right edge and not to the
    // label's.
    p.fillRect(0, top, 62 * u, 6.5 * u, TapeColours::black, "panel");
    TapeInk faded(TapeColours::white, 0.7);
    RecordsBadge::draw(p, left, centreY - 2.5 * u, 5 * u, TapeColours::white);
    TapeText side = sideText(facts, u, faded);
    double sideWidth = p.measure(side).width;
    textCentred(p, side, 62 * u - left - sideWidth, centreY);
    double x = left + 5 * u + 2 * u;
    textCentred(p, namesText(facts, u, faded, 62 * u - left - sideWidth - 1 * u - x), x, centreY);
    TapeBars::draw(p, 62 * u, top, 26.4 * u, 6.5 * u, 1.2 * u, 0.45, 0.92);
}

}  // namespace

TapeLabel::Inks TapeLabel::inks(TapeStyle style) {
    switch (style) {
        case TapeStyle::classic:
        case TapeStyle::dots:
            return {TapeColours::cream, TapeColours::ink, TapeInk(TapeColours::ink, 0.62)};
        case TapeStyle::bars:
            return {TapeColours::yellow, TapeColours::ink, TapeInk(TapeColours::ink, 0.7)};
        case TapeStyle::split:
            return {TapeColour::grey(0.975), TapeColours::ink, TapeInk(TapeColours::ink, 0.62)};
        // The dark styles leave the switch for the return below, which also serves a style not
        // listed here.
        case TapeStyle::diagonal:
        case TapeStyle::rainbow:
            break;
    }
    return {TapeColours::black, TapeColours::cream, TapeInk(TapeColours::cream, 0.7)};
}

void TapeLabel::draw(TapePainter& p) const {
    double w = kWidth * u;
    double h = kHeight * u;
    Inks k = inks(style);
    p.save();
    p.clipRect(0, 0, w, h);
    p.fillRect(0, 0, w, h, k.ground, "ground");
    p.save();
    p.translate(0, 15 * u);
    // The clip is set after the move, so it is in the art's own coordinates and covers 15 to 37
    // units of the label. The restore that follows drops both, and the layouts draw in label
    // coordinates again.
    p.clipRect(0, 0, w, 22 * u);
    drawArt(p, facts, style, u);
    p.restore();
    if (style == TapeStyle::bars)
        drawBarsLayout(p, facts, u);
    else
        drawStandard(p, facts, style, u, k);
    // The grain comes after the texts so that it covers the print as well as the ground.
    PaperGrain::draw(p, 0, 0, w, h);
    // Cut last, so that nothing is painted into the opening. It is 59 units wide and centred, and
    // spans 17.9 to 32.9, just above the classic scale, which starts at 15 + 18.4 = 33.4.
    p.cutCapsule((kWidth - 59) / 2 * u, 17.9 * u, 59 * u, 15 * u);
    p.restore();
}

RgbaImage TapeLabel::render(double scale) const {
    TapePainter painter(kWidth * u, kHeight * u, scale);
    draw(painter);
    return painter.image();
}

}  // namespace tessaron
