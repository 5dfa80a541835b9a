/*
 * Draws the flat pictures for a controller model's case on a PrintCanvas and hands them on as
 * textures. facePrintPicture picks one scale for the profile, fills the case in its body colour
 * and then walks the parts in order, so a later part prints over an earlier one. markPicture draws
 * a single part on a canvas of its own, without a ground. facePrint and markTexture send these
 * through makePrintTexture, while screenPicture takes finished pixels from the shared hooks and
 * sends them through makeImageTexture.
 */
#include "models3d/face_print.h"

#include <algorithm>
#include <cmath>

#include "models3d/controller_renderer.h"
#include "models3d/upload_image.h"

namespace tessaron {

namespace {

using Case = ControllerPart::Kind::Case;
using Legend = ControllerPart::Legend;

constexpr double kMarkScale = 40;
constexpr double kScreenScale = 8;
// Stands in for the words of a wordmark or logo part that has no label.
const char* const kWordmark = "Tessaron";

// Multiplies the channels alike, so a factor below 1 gives a darker shade of the same hue;
// printPanel uses it to print on a light ground in that ground's own colour.
RGB facePrintScaled(const RGB& c, double f) { return {c.r * f, c.g * f, c.b * f}; }

// Rectangles that only share an edge do not intersect.
bool intersects(const ControllerPart::Frame& a, const ControllerPart::Frame& b) {
    // The strict comparisons matter to printBelow: its strip starts exactly where the labelled
    // part ends, so the part does not count as an obstacle to its own label.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The largest size from `size` down by `step` whose text is no wider than `room`, stopping at `floor`.
double shrunk(const std::string& text, PrintFont font, double size, double room, double step, double floor) {
    while (room < PrintCanvas::measure(text, font, size) && size > floor) size -= step;
    // The size is tested before a step is taken, so the result can end under `floor`: 2.3 with
    // step 0.5 and floor 2 becomes 1.8 if the text is still too wide.
    return size;
}

// A label too wide for its cap, printed on the face below it.
void printBelow(PrintCanvas& canvas, const ControllerProfile& profile, const ControllerPart& part, double s) {
    // The label is dereferenced below without a test, so the caller must have checked that there
    // is one.
    const ControllerPart::Frame& f = part.frame;
    // The 6 units of case just under the part, as wide as the part itself.
    const ControllerPart::Frame strip{f.x, f.y + f.height, f.width, 6};
    for (const ControllerPart& other : profile.parts) {
        // Grilles and panels may lie in the strip; a part of another kind that reaches into it
        // drops the label.
        if (other.kind.is == Case::grille || other.kind.is == Case::panel) continue;
        if (intersects(other.frame, strip)) return;
    }
    const double pw = f.width * s;
    // A label that leaves 4 units of the cap's width free stays on the cap, the same margin as in
    // legendPicture, which gives no picture for a wider one. On a part 20 wide and 30 high the
    // text is measured at 7 units and comes here when wider than 16.
    if (PrintCanvas::measure(*part.label, PrintFont::mono, std::min(0.28 * f.height, 7.0) * s) <= pw - 4 * s)
        return;
    canvas.text(*part.label, PrintFont::mono, 3.2 * s, f.x * s + pw / 2, (f.y + f.height) * s + 3.6 * s,
                PrintAnchor::top, profile.finish.print, 0.75);
}

// Lays the holes on a square grid that starts half a pitch inside the frame: a side of 9 units
// with pitch 4.5 has holes at 2.25 and 6.75.
void printGrille(PrintCanvas& canvas, const ControllerFinish& finish, const ControllerPart& part, double s) {
    const double px = part.frame.x * s, py = part.frame.y * s;
    const double pw = part.frame.width * s, ph = part.frame.height * s;
    const double p = part.pitch.value_or(4.5) * s;
    // With a pitch of zero or less the loops below would not advance to their end and would go on
    // adding points.
    if (!(p > 0)) return;
    std::vector<PrintCanvas::Point> holes, rims;
    for (double y = py + p / 2; y < py + ph; y += p)
        for (double x = px + p / 2; x < px + pw; x += p) {
            holes.push_back({x, y});
            rims.push_back({x, y + 0.35 * s});
        }
    // The light rims sit 0.35 units lower and go first, so the dark holes cover them but for a
    // thin lower edge.
    canvas.fillCircles(rims, 0.44 * p, {1, 1, 1}, finish.light ? 0.55 : 0.08);
    canvas.fillCircles(holes, 0.44 * p, {0, 0, 0}, finish.light ? 0.6 : 0.85);
}

// Wordmark and mark panels are finished by their own branches. The others get their fill first and
// then the label, whose style depends on whether the part has an ink of its own.
void printPanel(PrintCanvas& canvas, const ControllerFinish& finish, const ControllerPart& part, double s) {
    const double px = part.frame.x * s, py = part.frame.y * s;
    const double pw = part.frame.width * s, ph = part.frame.height * s;
    if (part.legend == Legend::wordmark) {
        const std::string text = part.label.value_or(kWordmark);
        const double size = shrunk(text, PrintFont::wordmark, ph, pw, 0.5, 2);
        canvas.text(text, PrintFont::wordmark, size, px, py + ph / 2, PrintAnchor::leading,
                    part.ink.value_or(finish.print));
        return;
    }
    if (part.legend == Legend::mark) {
        // The cells are square and start at the top left: a 14 × 21 panel has cells of 2 units and
        // leaves 7 units free below the grid.
        const double cell = std::min(pw, ph) / 7;
        const RGB ink = part.ink.value_or(finish.print);
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 7; ++c) {
                // The accent's index, 6, is not in markDots, so it needs its own test to be drawn
                // large.
                const bool accent = r == 0 && c == 6;
                const bool lit = accent || markDots().contains(7 * r + c);
                canvas.fillCircle(px + cell * (c + 0.5), py + cell * (r + 0.5), (lit ? 0.6 : 0.2) * cell,
                                  accent ? finish.live.value_or(ink) : ink);
            }
        return;
    }
    // For a dot legend the fill is the colour of the dot, used further down, and must not cover
    // the panel.
    if (part.fill && part.legend != Legend::dot)
        canvas.fillRoundedRect(px, py, pw, ph, std::min(part.corner.value_or(2) * s, std::min(pw, ph) / 2),
                               *part.fill);
    if (!part.label) return;
    const std::string& label = *part.label;
    if (part.ink) {
        const bool cut = finish.ink.has_value();
        const PrintFont font = part.frame.height <= 8 ? PrintFont::regular : PrintFont::light;
        // Without a fill, a panel over 5 units high starts at 0.85 of its height, so 10 units give
        // 8.5; otherwise the start is capped at 2.6 units.
        const double start = part.frame.height > 5 && !part.fill ? 0.85 * ph : std::min(0.85 * ph, 2.6 * s);
        const double size = shrunk(label, font, start, pw, 0.5, 2);
        if (part.legend == Legend::leading) {
            canvas.text(label, font, size, px, py + ph / 2, PrintAnchor::leading, *part.ink, 1, cut);
        } else if (part.legend == Legend::dot) {
            const double m = PrintCanvas::measure(label, font, size);
            const double d = 0.42 * size, gap = 0.4 * size;
            // Dot, gap and words are centred as one group: at size 10 with words 50 wide the dot
            // is 4.2, the gap 4, and the group starts 29.1 left of the middle.
            const double x0 = px + pw / 2 - (d + gap + m) / 2;
            canvas.fillCircle(x0 + d / 2, py + ph / 2, d, part.fill.value_or(*part.ink), 1, cut);
            canvas.text(label, font, size, x0 + d + gap, py + ph / 2, PrintAnchor::leading, *part.ink, 1,
                        cut);
        } else {
            canvas.text(label, font, size, px + pw / 2, py + ph / 2, PrintAnchor::centre, *part.ink, 1, cut);
        }
        return;
    }
    // The colour behind the words, the panel's own fill or else the case, decides between a dark
    // and a light print.
    const RGB ground = part.fill.value_or(finish.body);
    const double y = printLuma(ground);
    // A tall light panel has its label small in the top left corner instead of the middle; 50
    // units of height give a size of 8.
    if (part.fill && y > 0.5 && part.frame.height > 40) {
        canvas.text(label, PrintFont::mono, 0.16 * part.frame.height * s, px + 4 * s, py + 4 * s,
                    PrintAnchor::topLeading, facePrintScaled(*part.fill, 0.4));
        return;
    }
    const double size = shrunk(label, PrintFont::semibold, 0.5 * ph, pw, 1, 4);
    if (y > 0.5)
        canvas.text(label, PrintFont::semibold, size, px + pw / 2, py + ph / 2, PrintAnchor::centre,
                    facePrintScaled(ground, 0.3));
    else
        canvas.text(label, PrintFont::semibold, size, px + pw / 2, py + ph / 2, PrintAnchor::centre,
                    finish.print, 0.85);
}

}  // namespace

const std::set<int>& markDots() {
    // Bars of 3, 5 and 7 dots in rows 2, 4 and 6: index 18 is row 2, column 4. The set is built on
    // the first call and the reference stays valid afterwards.
    static const std::set<int> dots{18, 19, 20, 30, 31, 32, 33, 34, 42, 43, 44, 45, 46, 47, 48};
    return dots;
}

double facePrintScale(const ControllerProfile& profile) {
    const double longest = std::max(profile.size.width, profile.size.depth);
    // Up to 400 units the factor 6 holds; a case 800 long gets 3. A size of zero takes 6 without
    // dividing.
    return longest > 0 ? std::min(6.0, 2400 / longest) : 6.0;
}

PrintPicture facePrintPicture(const ControllerProfile& profile) {
    const double s = facePrintScale(profile);
    PrintCanvas canvas(profile.size.width * s, profile.size.depth * s);
    const ControllerFinish& finish = profile.finish;
    canvas.fillRect(0, 0, canvas.width(), canvas.height(), finish.body);
    for (const ControllerPart& part : profile.parts) {
        const Case kind = part.kind.is;
        const double px = part.frame.x * s, py = part.frame.y * s;
        const double pw = part.frame.width * s, ph = part.frame.height * s;
        if (kind == Case::pad || kind == Case::round || kind == Case::button) {
            // These are the conditions of legendPicture's plain label, the form it may refuse for
            // width, plus the absence of a role. Other legends keep their words on the cap.
            if (part.label && !part.role && !part.ink && !part.lower && part.legend == Legend::centre)
                printBelow(canvas, profile, part, s);
        } else if (kind == Case::joystick) {
            canvas.fillRoundedRect(px, py, pw, ph, 0.18 * pw, {0, 0, 0}, 0.4);
        } else if (kind == Case::grille) {
            if (!part.fill) printGrille(canvas, finish, part, s);
        } else if (kind == Case::panel && !part.engraved) {
            // Engraved panels are left out here; their marks come from markPicture.
            printPanel(canvas, finish, part, s);
        }
    }
    return canvas.picture();
}

PrintPicture markPicture(const ControllerPart& part) {
    PrintCanvas canvas(part.frame.width * kMarkScale, part.frame.height * kMarkScale);
    const double w = canvas.width(), h = canvas.height();
    const RGB red{1, 0, 0};
    // A logo passes through both blocks, the dots first and then the words; a mark or a wordmark
    // passes through one.
    if (part.legend == Legend::logo || part.legend == Legend::mark) {
        const double cell = h / 7;
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 7; ++c) {
                const bool accent = r == 0 && c == 6;
                const bool lit = accent || markDots().contains(7 * r + c);
                canvas.fillCircle(cell * (c + 0.5), cell * (r + 0.5), (lit ? 0.62 : 0.22) * cell,
                                  accent ? RGB{0, 1, 0} : red);
            }
    }
    if (part.legend == Legend::logo || part.legend == Legend::wordmark) {
        // In a logo the dots fill a square of side h, so the words start 0.32 h to the right of
        // it: at h = 400, at 528.
        const double x = part.legend == Legend::logo ? 1.32 * h : 0;
        const std::string text = part.label.value_or(kWordmark);
        const double size = [&] {
            double sz = 0.72 * h;
            while (PrintCanvas::measure(text, PrintFont::wordmark, sz) > w - x && sz > 4) sz -= 1;
            return sz;
        }();
        canvas.text(text, PrintFont::wordmark, size, x, 0.54 * h, PrintAnchor::leading, red);
    }
    return canvas.picture();
}

// Draws the picture anew at each call; no copy is kept here.
std::shared_ptr<const gl::MipTexture> facePrint(ControllerRenderer& renderer,
                                                const ControllerProfile& profile) {
    return makePrintTexture(renderer, facePrintPicture(profile));
}

std::shared_ptr<const gl::MipTexture> markTexture(ControllerRenderer& renderer, const ControllerPart& part) {
    return makePrintTexture(renderer, markPicture(part));
}

ControllerRenderer::Hooks& ControllerRenderer::hooks() {
    // One set of hooks serves every renderer, and the reference lets a caller install stagePicture
    // in it.
    static Hooks hooks;
    return hooks;
}

std::shared_ptr<const gl::MipTexture> screenPicture(ControllerRenderer& renderer,
                                                    const std::vector<RGB>& palette,
                                                    const ControllerPart::Frame& frame) {
    const auto& stage = ControllerRenderer::hooks().stagePicture;
    if (!stage) return nullptr;
    // A frame so small that it rounds to nothing still asks for one pixel: 0.05 units give 0.4,
    // rounded to 0 and raised to 1.
    const int w = std::max(1, static_cast<int>(std::lround(frame.width * kScreenScale)));
    const int h = std::max(1, static_cast<int>(std::lround(frame.height * kScreenScale)));
    const std::optional<gl::Image> picture = stage(palette, 1.3, w, h);
    if (!picture) return nullptr;
    ImageBytes image;
    image.width = picture->width;
    image.height = picture->height;
    // Points into `picture`, which must therefore live until makeImageTexture has returned.
    image.pixels = picture->rgba.data();
    image.size = picture->rgba.size();
    image.order = ImageBytes::Order::rgba;
    image.premultiplied = true;
    return makeImageTexture(renderer, image);
}

}  // namespace tessaron
