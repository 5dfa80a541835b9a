/*
 * Lays out and draws a trading card's face: its texts, the veil, and on the spec style a rule and
 * a frame. Every text is measured first; the blocks are then stacked upwards from the footer and
 * downwards from the top edge, and the art gets the space left between them. layOutCardFace and
 * drawCardFace go through the same layout, so the marks one returns match what the other draws for
 * the same face. Drawing runs from back to front, starting with the veil.
 */
#include "device_views/card_face.h"

#include <cairo.h>
#include <algorithm>

#include "kit/theme.h"
#include "tapes/tape_painter.h"

namespace tessaron {

namespace {

TapeInk cardInk(const RGBA& colour) {
    return {TapeColour{colour.rgb.r, colour.rgb.g, colour.rgb.b}, colour.opacity};
}

// One text of the face, already measured.
struct CardFaceLine {
    TapeText text;
    TapeTextBox box;
};

// Sets the width and the limit of one line before measuring, since the box depends on both, and
// keeps the text as measured so that the same one is drawn later. Any width or line limit the
// caller had set is replaced.
CardFaceLine cardFaceLine(TapePainter& painter, TapeText text, double width) {
    text.width = width;
    text.maxLines = 1;
    CardFaceLine line{std::move(text), {}};
    line.box = painter.measure(line.text);
    return line;
}

// A fact cell: the label in capitals over the value.
struct CardFaceFact {
    CardFaceLine label, value;
    // The 5 is the gap between label and value, and addFact places the value with the same 5;
    // change both together. A label of 17 over a value of 29 makes 51.
    double height() const { return label.box.height + 5 + value.box.height; }
};

CardFaceFact cardFaceFact(TapePainter& painter, const std::string& label, const std::string& value,
                          double width, const DeviceStudio& studio) {
    TapeText top = TapeText::system(upperCased(label), 14, cardInk(studio.body), TapeWeight::medium);
    // Set before the line is measured, so that the box is that of the spaced letters.
    top.tracking = 1.3;
    return {cardFaceLine(painter, top, width),
            cardFaceLine(painter, TapeText::system(value, 24, cardInk(studio.title)), width)};
}

// The footer: "Tessaron" in the display face and "Mini player", on one last baseline.
struct CardFaceFooter {
    CardFaceLine product, kind;
    double baseline() const { return std::max(product.box.baseline, kind.box.baseline); }
    // Measured with both texts on the shared baseline. With baselines 20 and 16 and heights 28 and
    // 22, the second text starts 4 lower and ends at 26, so the height is 28.
    double height() const {
        return std::max(baseline() - product.box.baseline + product.box.height,
                        baseline() - kind.box.baseline + kind.box.height);
    }
};

CardFaceFooter cardFaceFooter(TapePainter& painter, const DeviceStudio& studio) {
    return {cardFaceLine(painter, TapeText::display("Tessaron", 22, cardInk(studio.body)), kCardWidth),
            cardFaceLine(painter, TapeText::system("Mini player", 18, cardInk(studio.body)), kCardWidth)};
}

void drawCardFooter(TapePainter& painter, const CardFaceFooter& footer, double left, double right,
                    double top) {
    // Each text starts its own baseline's distance above the shared one: with top 1000 and
    // baselines 20 and 16, the tops are 1000 and 1004. The second text is set against the right
    // edge by its measured width.
    const double baseline = top + footer.baseline();
    painter.text(footer.product.text, left, baseline - footer.product.box.baseline);
    painter.text(footer.kind.text, right - footer.kind.box.width, baseline - footer.kind.box.baseline);
}

// The name line: the shown name shrinking to half before it is cut; while renaming the field draws it,
// so only its height counts.
CardFaceLine cardNameLine(TapePainter& painter, const CardFace& face, const DeviceStudio& studio, double size,
                          double width) {
    TapeText text =
        TapeText::display(CardTexts::displayName(face.device, face.naming), size, cardInk(studio.title));
    text.shrinkTo = 0.5;
    CardFaceLine line = cardFaceLine(painter, text, width);
    // A sample with a tall letter and a descender, at full size, gives the least height of the
    // line. An empty or shrunken name therefore does not pull the line together and move the art's
    // lower edge.
    const TapeTextBox sample = painter.measure(TapeText::display("Hg", size, cardInk(studio.title)));
    line.box.height = std::max(line.box.height, sample.height);
    return line;
}

// The whole face laid out, with what it draws.
struct CardFaceLayout {
    CardMarks marks;
    DeviceStudio studio;
    std::vector<std::pair<CardFaceLine, TapePoint>> lines;  // texts and their top-left corners
    // Set by the spec layout only; drawCardFace draws no rule while it is empty.
    std::optional<CardRect> rule;
    CardFaceFooter footer;
    double footerLeft = 0, footerRight = 0, footerTop = 0;
};

CardFaceLayout specCardLayout(TapePainter& painter, const CardFace& face) {
    CardFaceLayout out;
    const DeviceStudio studio = cardStudio(CardStyle::spec, face.device.theme());
    out.studio = studio;
    const double pad = 64, width = kCardWidth - 2 * pad;
    const CardFaceLine number = cardFaceLine(
        painter, TapeText::system("No. " + CardTexts::cardNumber(face.device), 20, cardInk(studio.body)),
        width);
    const CardFaceLine name = cardNameLine(painter, face, studio, 72, width);
    const std::string shown = CardTexts::displayName(face.device, face.naming);
    const CardFaceLine finish = cardFaceLine(
        painter, TapeText::system(CardTexts::finishLine(face.device, shown), 24, cardInk(studio.body)),
        width);
    // Two cells with a gap of 8 between them fill the width: 608 gives cells of 300, the second
    // starting 308 after the first.
    const double cell = (width - 8) / 2;
    const CardFaceFact kind = cardFaceFact(
        painter, "Finish", capitalised(CardTexts::finishKind(face.device.theme())), cell, studio);
    const CardFaceFact shape = cardFaceFact(painter, "Shape", CardTexts::shape(face.device), cell, studio);
    const CardFaceFact readout =
        cardFaceFact(painter, "Readout", CardTexts::readout(face.device), cell, studio);
    const CardFaceFact key = cardFaceFact(painter, "Key", CardTexts::key(face.device), cell, studio);
    out.footer = cardFaceFooter(painter, studio);
    const double rule = cardRuleHeight(face.k);
    // Each row is as high as its taller cell, so both cells of a row can share one top.
    const double row1 = std::max(kind.height(), shape.height()),
                 row2 = std::max(readout.height(), key.height());

    // From the bottom up, then the art takes what is left.
    double y = kCardHeight - pad - out.footer.height();
    out.footerTop = y;
    out.footerLeft = pad, out.footerRight = pad + width;
    // y is the top of the block placed last. Each step takes off the gap and the next block's
    // height: from a footer at 900, a row of 51 gets its top at 900 - 38 - 51 = 811.
    y -= 38 + row2;
    const double row2Top = y;
    y -= 20 + row1;
    const double row1Top = y;
    y -= 30 + rule;
    out.rule = CardRect{pad, y, width, rule};
    y -= 30 + finish.box.height;
    const double finishTop = y;
    y -= 6 + name.box.height;
    const double nameTop = y;
    const double artTop = pad + number.box.height + 24;
    // Keeps the art's height from going below 0 when the texts leave no room: with artTop 120 and
    // nameTop 130, the bottom is 120 and not 106.
    const double artBottom = std::max(artTop, nameTop - 24);
    out.marks.place = {pad, artTop, width, artBottom - artTop};
    out.marks.name = {pad, nameTop, width, name.box.height};

    out.lines.push_back({number, {pad, pad}});
    // Only the drawn text is left out while renaming; marks.name is set either way, so the name
    // keeps its place.
    if (!face.naming) out.lines.push_back({name, {pad, nameTop}});
    out.lines.push_back({finish, {pad, finishTop}});
    const auto addFact = [&](const CardFaceFact& fact, double left, double top) {
        out.lines.push_back({fact.label, {left, top}});
        out.lines.push_back({fact.value, {left, top + fact.label.box.height + 5}});
    };
    addFact(kind, pad, row1Top);
    addFact(shape, pad + cell + 8, row1Top);
    addFact(readout, pad, row2Top);
    addFact(key, pad + cell + 8, row2Top);
    return out;
}

CardFaceLayout colourCardLayout(TapePainter& painter, const CardFace& face) {
    CardFaceLayout out;
    const Theme finish = face.device.theme();
    const DeviceStudio studio = cardStudio(CardStyle::colour, finish);
    out.studio = studio;
    const double pad = 66, width = kCardWidth - 2 * pad;
    const CardFaceLine number = cardFaceLine(
        painter, TapeText::system(CardTexts::cardNumber(face.device), 20, cardInk(studio.body)), width);
    // Measured after the number, because the title gets the width the number leaves, less a gap of
    // 8: of 600 with a number of 100, it may take 492.
    const CardFaceLine title = cardFaceLine(
        painter, TapeText::display(finish.name, 32, cardInk(studio.title)), width - number.box.width - 8);
    const CardFaceLine description = cardFaceLine(
        painter, TapeText::system(std::string(Theme::finishDescription(finish.id)), 20, cardInk(studio.body)),
        width);
    const CardFaceLine name = cardNameLine(painter, face, studio, 76, width);
    const CardFaceLine facts = cardFaceLine(
        painter, TapeText::system(CardTexts::factsLine(face.device), 22, cardInk(studio.body)), width);
    out.footer = cardFaceFooter(painter, studio);

    // The header on the first baseline.
    const double baseline = std::max(title.box.baseline, number.box.baseline);
    // The larger baseline sets the line and the other text moves down to it: baselines 30 and 20
    // give tops of 66 and 76. The header ends where the lower of the two boxes ends.
    const double titleTop = pad + baseline - title.box.baseline,
                 numberTop = pad + baseline - number.box.baseline;
    const double headerBottom = std::max(titleTop + title.box.height, numberTop + number.box.height);

    double y = kCardHeight - pad - out.footer.height();
    out.footerTop = y;
    out.footerLeft = pad, out.footerRight = pad + width;
    y -= 40 + facts.box.height;
    const double factsTop = y;
    y -= 6 + name.box.height;
    const double nameTop = y;
    const double descriptionTop = headerBottom + 2;
    const double artTop = descriptionTop + description.box.height + 24;
    const double artBottom = std::max(artTop, nameTop - 24);
    out.marks.place = {pad, artTop, width, artBottom - artTop};
    out.marks.name = {pad, nameTop, width, name.box.height};

    out.lines.push_back({title, {pad, titleTop}});
    out.lines.push_back({number, {pad + width - number.box.width, numberTop}});
    out.lines.push_back({description, {pad, descriptionTop}});
    if (!face.naming) out.lines.push_back({name, {pad, nameTop}});
    out.lines.push_back({facts, {pad, factsTop}});
    return out;
}

// Every style other than spec gets the colour layout.
CardFaceLayout layOutCardFaceParts(TapePainter& painter, const CardFace& face) {
    return face.style == CardStyle::spec ? specCardLayout(painter, face) : colourCardLayout(painter, face);
}

// The veil: the backdrop easing in over the top band, clear from a to b, easing back to opaque at c and
// opaque below.
void drawCardVeil(TapePainter& painter, const CardFade& fade, const DeviceStudio& studio) {
    cairo_t* cr = painter.cairo();
    const double r = studio.backdrop[0], g = studio.backdrop[1], b = studio.backdrop[2];
    const auto band = [&](double top, double bottom, bool easingOut) {
        // A band without height is skipped, as a gradient needs two different ends.
        if (bottom <= top) return;
        cairo_pattern_t* gradient = cairo_pattern_create_linear(0, top, 0, bottom);
        // One easing table serves both bands: an entry of 0.2 gives an opacity of 0.8 in the top
        // band and 0.2 in the lower one.
        for (std::size_t i = 0; i < kCardFadeEase.size(); ++i) {
            const double e = kCardFadeEase[i];
            // Dividing by 9 puts entry 9 at the band's end, so this number has to change with the
            // table's length.
            cairo_pattern_add_color_stop_rgba(gradient, static_cast<double>(i) / 9, r, g, b,
                                              easingOut ? e : 1 - e);
        }
        cairo_rectangle(cr, 0, top, kCardWidth, bottom - top);
        cairo_set_source(cr, gradient);
        cairo_fill(cr);
        // Gives up this function's own reference only; the context holds another for as long as
        // the pattern is its source.
        cairo_pattern_destroy(gradient);
    };
    band(0, fade.a, false);
    band(fade.b, fade.c, true);
    // The height stops at 0 when the fade ends below the card.
    cairo_rectangle(cr, 0, fade.c, kCardWidth, std::max(0.0, kCardHeight - fade.c));
    cairo_set_source_rgba(cr, r, g, b, 1);
    cairo_fill(cr);
    // The bands went straight to Cairo, past the painter's own calls, so the painter is told of
    // them here as one shape over the whole card.
    painter.note(TapePainter::Drawn::Kind::shape, "veil", 0, 0, kCardWidth, kCardHeight,
                 TapeInk{TapeColour{r, g, b}});
}

}  // namespace

// The result times k is never below 1 for k of at least 1e-6: k 0.5 gives 2, and k 2 gives 1. The
// second floor prevents a division by zero.
double cardRuleHeight(double k) { return std::max(k, 1.0) / std::max(k, 1e-6); }
// As for the rule, but with a width of 1.5 once k reaches 2/3: k 2 gives 1.5, while k 0.5 gives 2.
double cardFrameLineWidth(double k) { return std::max(1.5 * k, 1.0) / std::max(k, 1e-6); }

// Uses the painter for measuring only, so a caller can learn the places without drawing anything.
CardMarks layOutCardFace(TapePainter& painter, const CardFace& face) {
    return layOutCardFaceParts(painter, face).marks;
}

CardMarks drawCardFace(TapePainter& painter, const CardFace& face) {
    const CardFaceLayout layout = layOutCardFaceParts(painter, face);
    // Comes before the texts, or it would cover them. The fade is worked out from the name's top,
    // so it follows the layout.
    if (face.fades) drawCardVeil(painter, cardFade(kCardHeight, 1, layout.marks.name.y), layout.studio);
    for (const auto& [line, at] : layout.lines) painter.text(line.text, at.x, at.y);
    if (layout.rule)
        painter.fillRect(layout.rule->x, layout.rule->y, layout.rule->width, layout.rule->height,
                         TapeInk{TapeColour::grey(0.84)}, "rule");
    drawCardFooter(painter, layout.footer, layout.footerLeft, layout.footerRight, layout.footerTop);
    // The inset of 24 is taken off on both sides, hence the 48 less in width and height.
    if (face.style == CardStyle::spec)
        painter.strokeRoundedRect(24, 24, kCardWidth - 48, kCardHeight - 48, kCardCorner,
                                  cardFrameLineWidth(face.k), TapeInk{TapeColour::grey(0.82)}, "frame");
    return layout.marks;
}

}  // namespace tessaron
