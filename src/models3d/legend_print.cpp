/*
 * Prints a part's words onto a picture of its whole cap, ground colour included. legendPicture
 * chooses between two forms: a plain mono label drawn directly, or, for a part with an ink, a
 * lower half or a legend away from the centre, the form that legendCanvas sets up and drawLegend
 * fills. The two forms use different scales, so sizes and positions are held in units and
 * multiplied late. legendTexture passes a missing picture on as null.
 */
#include "models3d/legend_print.h"

#include <glib.h>

#include <algorithm>

namespace tessaron {

namespace {

constexpr double kPlainScale = 12;
constexpr double kCanvasScale = 20;

// The first size from `start` (units) down in steps of 0.2 whose text is no wider than `available`
// pixels; when none above 1.6 fits, the first size not above 1.6, untried.
double fittedSize(const std::string& text, PrintFont font, double start, double scale, double available) {
    // From 2.7 the sizes 2.7, 2.5, 2.3, 2.1, 1.9 and 1.7 are measured; if none fits, about 1.5 is
    // returned.
    double size = start;
    for (;;) {
        if (PrintCanvas::measure(text, font, size * scale) <= available) return size;
        size -= 0.2;
        if (size <= 1.6) return size;
    }
}

}  // namespace

bool isLegendSymbol(const std::string& text) {
    // The calls below expect valid UTF-8, so this test must come first. An empty text passes it
    // and fails on the length.
    if (!g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr)) return false;
    // Counts code points, so a sign followed by a combining mark counts as two and is no symbol.
    if (g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())) != 1) return false;
    const gunichar c = g_utf8_get_char(text.c_str());
    if (g_unichar_isalpha(c)) return false;
    const GUnicodeType type = g_unichar_type(c);
    return type != G_UNICODE_DECIMAL_NUMBER && type != G_UNICODE_LETTER_NUMBER &&
           type != G_UNICODE_OTHER_NUMBER;
}

void drawLegend(PrintCanvas& canvas, const ControllerPart& part, const std::string& text, bool isSymbol,
                const RGB& surface, double scale) {
    const double w = canvas.width(), h = canvas.height();
    if (part.lower) {
        canvas.fillRect(0, 0, w, h / 2, surface);
        canvas.fillRect(0, h / 2, w, h / 2, *part.lower);
    } else {
        canvas.fillRect(0, 0, w, h, surface);
    }
    // Leaves 1.2 units free on either side of centred words: a part 20 wide at scale 20 has 352
    // pixels.
    const double available = (part.frame.width - 2.4) * scale;
    // Takes `start` in units but `x` and `y` in pixels, as the calls below pass them.
    auto draw = [&](const std::string& words, PrintFont font, double start, double x, double y,
                    PrintAnchor anchor, const RGB& colour) {
        const double size = fittedSize(words, font, start, scale, available);
        canvas.text(words, font, size * scale, x, y, anchor, colour);
    };
    // A two-tone cap ignores the legend's position. The part's ink applies to the upper name; the
    // lower one takes its ink from the lower colour.
    if (part.lower) {
        draw(text, PrintFont::regular, 2.7, w / 2, 0.25 * h, PrintAnchor::centre,
             part.ink.value_or(legendInk(surface)));
        if (part.lowerLabel)
            draw(*part.lowerLabel, PrintFont::regular, 2.7, w / 2, 0.75 * h, PrintAnchor::centre,
                 legendInk(*part.lower));
        return;
    }
    const RGB ink = part.ink.value_or(legendInk(surface));
    switch (part.legend) {
        case ControllerPart::Legend::top:
            draw(text, PrintFont::regular, 2.7, w / 2, 1.4 * scale, PrintAnchor::top, ink);
            break;
        case ControllerPart::Legend::corner:
            draw(text, PrintFont::light, 4.6, 1.5 * scale, 0.9 * scale, PrintAnchor::topLeading, ink);
            break;
        default:
            // A lone symbol starts at more than twice the size of words, in a much thinner font.
            if (isSymbol)
                draw(text, PrintFont::ultraLight, 6.0, w / 2, h / 2, PrintAnchor::centre, ink);
            else
                draw(text, PrintFont::regular, 2.7, w / 2, h / 2, PrintAnchor::centre, ink);
            break;
    }
}

PrintPicture legendCanvas(const ControllerPart& part, const std::string& text, const RGB& surface) {
    PrintCanvas canvas(part.frame.width * kCanvasScale, part.frame.height * kCanvasScale);
    drawLegend(canvas, part, text, isLegendSymbol(text), surface, kCanvasScale);
    return canvas.picture();
}

std::optional<PrintPicture> legendPicture(const ControllerPart& part, const RGB& surface) {
    if (!part.label) return std::nullopt;
    if (part.ink || part.lower || part.legend != ControllerPart::Legend::centre)
        return legendCanvas(part, *part.label, surface);

    // A light cap gets a dark grey print, a dark cap a light one.
    const bool light = printLuma(surface) > 0.5;
    const RGB colour = light ? surface.movedTowards({0, 0, 0}, 0.65) : surface.movedTowards({1, 1, 1}, 0.6);
    const bool pad = part.kind.is == ControllerPart::Kind::Case::pad;
    // A height of 30 gives 8.4 units on a pad but 7 on other parts; a height of 15 gives 4.2,
    // raised to 5.5.
    const double size = std::max(5.5, std::min(0.28 * part.frame.height, pad ? 11.0 : 7.0)) * kPlainScale;
    const double width = PrintCanvas::measure(*part.label, PrintFont::mono, size);
    // The 48 pixels are 4 units at this scale. A label refused here may be printed on the case by
    // printBelow in face_print.cpp.
    if (!pad && width > kPlainScale * part.frame.width - 48) return std::nullopt;

    PrintCanvas canvas(part.frame.width * kPlainScale, part.frame.height * kPlainScale);
    canvas.fillRect(0, 0, canvas.width(), canvas.height(), surface);
    // Laid out inside the cap: a pad's label too wide for one line breaks into lines.
    canvas.text(*part.label, PrintFont::mono, size, canvas.width() / 2.0, canvas.height() / 2.0,
                PrintAnchor::centre, colour, 1, false, canvas.width());
    return canvas.picture();
}

std::shared_ptr<const gl::MipTexture> legendTexture(ControllerRenderer& renderer, const ControllerPart& part,
                                                    const RGB& surface) {
    const std::optional<PrintPicture> picture = legendPicture(part, surface);
    if (!picture) return nullptr;
    return makePrintTexture(renderer, *picture);
}

}  // namespace tessaron
