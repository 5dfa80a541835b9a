#include "tapes/tape_jcard.h"

#include <algorithm>
#include <string>

#include "tapes/tape_cover.h"
#include "tapes/tape_print.h"

namespace tessaron {

namespace {

TapeText tapeJcardOneLine(TapeText t, double width, double shrinkTo = 1) {
    t.width = std::max(0.0, width);
    t.maxLines = 1;
    t.shrinkTo = shrinkTo;
    return t;
}

}  // namespace

void TapeFlap::draw(TapePainter& p) const {
    p.save();
    p.clipRect(0, 0, kWidth * u, kHeight * u);
    p.save();
    cairo_scale(p.cairo(), u, u);
    p.fillRect(0, 0, kWidth, kHeight, TapeColours::paper, "flap");
    const double inset = 2.6;
    const double width = kWidth - 2 * inset;
    double y = inset;
    TapeText title = TapeText::display(facts.title, 3.4, ink);
    title.width = width;
    title.maxLines = 2;
    title.shrinkTo = 0.6;
    y += p.text(title, inset, y).height + 1.4;
    if (facts.artist)
        y += p.text(tapeJcardOneLine(TapeText::system(*facts.artist, 2.4, TapeColour::grey(0.4)), width),
                    inset, y)
                 .height +
             1.4;
    y += 2 + 1.4;
    // The track list: the first six made shapes.
    for (std::size_t i = 0; i < std::min<std::size_t>(6, facts.made.size()); ++i) {
        const TapeFacts::Shape& shape = facts.made[i];
        std::string line = "A" + std::to_string(i + 1) + "  " + shape.name;
        y += p.text(tapeJcardOneLine(TapeText::system(line, 2.5, ink), width), inset, y).height + 0.2;
        TapeText size = tapeJcardOneLine(TapeText::system(shape.size, 2, TapeColour::grey(0.45)), width);
        size.tabular = true;
        y += p.text(size, inset, y).height + 1.4;
    }
    // At the foot: the running time, then the tape number and the date.
    TapeText stamp = tapeJcardOneLine(
        TapeText::system(facts.code + "  \u00B7  " + facts.dateText(), 1.8, TapeColour::grey(0.45)), width);
    stamp.tabular = true;
    double stampTop = kHeight - inset - p.measure(stamp).height;
    p.text(stamp, inset, stampTop);
    TapeLength length{facts.length, 0.8, TapeColours::ink, 21, TapeAlign::leading};
    length.draw(p, inset, stampTop - 1.4 - length.frameHeight());
    p.restore();
    PaperGrain::draw(p, 0, 0, kWidth * u, kHeight * u);
    p.restore();
}

RgbaImage TapeFlap::render(double scale) const {
    TapePainter painter(kWidth * u, kHeight * u, scale);
    draw(painter);
    return painter.image();
}

void TapeSpine::draw(TapePainter& p) const {
    const TapeColour ink = TapeFlap::ink;
    p.save();
    p.clipRect(0, 0, kWidth * u, kHeight * u);
    p.save();
    cairo_scale(p.cairo(), u, u);
    p.fillRect(0, 0, kWidth, kHeight, TapeColours::paper, "spine");

    // The title line, 66 long and 6 thick, turned to read from the top down. The title takes what the
    // artist leaves, and shrinks before it is cut; a long artist gives up at most half the line.
    {
        const double line = 66;
        const double gap = 2.4;
        TapeText title = TapeText::display(upperCased(facts.title), 4.4 / 1.55, ink);
        title.tracking = 0.2;
        TapeText artist =
            TapeText::system(upperCased(facts.artist.value_or("")), 4.4 / 1.41, ink, TapeWeight::semibold);
        artist.tracking = 0.3;
        double titleWidth = line;
        if (facts.artist) {
            double natural = p.measure(title).width;
            double room = line - gap;
            double artistNatural = p.measure(artist).width;
            double artistWidth = artistNatural;
            if (natural + artistNatural > room) {
                artistWidth = std::max(room - natural, std::min(artistNatural, room / 2));
                // Held to a width only when it must give some up: a box exactly its own width may wrap.
                if (artistWidth < artistNatural) artist = tapeJcardOneLine(artist, artistWidth);
            }
            titleWidth = room - artistWidth;
        }
        title = tapeJcardOneLine(title, titleWidth, 0.5);
        TapeTextBox titleBox = p.measure(title);
        TapeTextBox artistBox = facts.artist ? p.measure(artist) : TapeTextBox{};
        double ascent = std::max(titleBox.baseline, artistBox.baseline);
        double descent = std::max(titleBox.height - titleBox.baseline, artistBox.height - artistBox.baseline);
        p.save();
        p.translate(kWidth / 2, 4 + line / 2);
        p.quarterTurns(-1);
        double top = -(ascent + descent) / 2;
        p.text(title, -line / 2, top + ascent - titleBox.baseline);
        if (facts.artist) p.text(artist, -line / 2 + titleBox.width + gap, top + ascent - artistBox.baseline);
        p.restore();
    }

    // At the foot: the tape number, turned the same way, and the symbol.
    const double symbol = 7;
    const double symbolTop = kHeight - 4 - symbol;
    TapeText code = TapeText::system(facts.code, 2, ink);
    code.tabular = true;
    code.neverCut = true;
    code.align = TapeAlign::centre;
    p.turnedText(code, (kWidth - 5) / 2, symbolTop - 3 - 12, 5, 12, -1);
    TessaronSymbol::draw(p, (kWidth - symbol) / 2, symbolTop, symbol, ink);
    p.restore();
    PaperGrain::draw(p, 0, 0, kWidth * u, kHeight * u);
    p.restore();
}

RgbaImage TapeSpine::render(double scale) const {
    TapePainter painter(kWidth * u, kHeight * u, scale);
    draw(painter);
    return painter.image();
}

void TapeJCard::draw(TapePainter& p) const {
    p.save();
    p.clipRect(0, 0, kWidth * u, kHeight * u);
    TapeFlap{facts, u}.draw(p);
    p.save();
    p.translate(TapeFlap::kWidth * u, 0);
    TapeSpine{facts, u}.draw(p);
    p.restore();
    // The cover is a little taller than the card at its unit; the row is centred, so it overhangs both
    // edges equally and the card's frame trims it.
    const double coverUnit = u * 65.1 / TapeCover::kWidth;
    p.save();
    p.translate((TapeFlap::kWidth + TapeSpine::kWidth) * u,
                (kHeight * u - TapeCover::kHeight * coverUnit) / 2);
    TapeCover{facts, style, coverUnit}.draw(p);
    p.restore();
    p.restore();
}

RgbaImage TapeJCard::render(double scale) const {
    TapePainter painter(kWidth * u, kHeight * u, scale);
    draw(painter);
    return painter.image();
}

}  // namespace tessaron
