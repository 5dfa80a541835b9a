// The controller sheet's parts, one kind at a time: raised pads and buttons that sink and light when
// played, piano keys, knobs with their job's ring and value, faders, joysticks, screens, grilles and
// printed panels, and the dot picture that marks a part's job.
#include <algorithm>
#include <cmath>

#include "controller_settings/controller_sheet.h"
#include "controller_settings/sheet_shapes.h"
#include "kit/fonts.h"

namespace tessaron {

using namespace sheet_shapes;
using Case = ControllerPart::Kind::Case;

namespace {

float width(ImVec2 min, ImVec2 max) { return max.x - min.x; }
float height(ImVec2 min, ImVec2 max) { return max.y - min.y; }
ImVec2 middle(ImVec2 min, ImVec2 max) { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
// ImGui's y grows downward, so a positive `dy` lowers the point; the press and the skirt below
// both rely on this.
ImVec2 controllerSheetPartsMoved(ImVec2 p, float dy) { return {p.x, p.y + dy}; }

// A face of the same size as `shape` describes, for the kit's feathered shadows.
FaceShape shadowShape(ImVec2 min, ImVec2 max, bool round, float radius) {
    // A round part gets half its smaller side as corner radius, which is a true circle only when
    // the rectangle is square; `radius` is ignored here.
    if (round) return FaceShape{min, max, std::min(width(min, max), height(min, max)) / 2};
    // The radius is held to half the smaller side so that opposite corners cannot overlap. The
    // rectangle must not be inverted, because std::clamp needs its upper bound to be at least 0.
    return FaceShape{min, max, std::clamp(radius, 0.0f, std::min(width(min, max), height(min, max)) / 2)};
}

void castShadow(Painter& painter, const FaceShape& shape, const RGB& colour, double opacity, double radius,
                ImVec2 offset) {
    // With no draw list the shadow is skipped, so callers need no check of their own.
    if (ImDrawList* list = painter.list())
        FaceShadow{FaceShadow::Kind::drop, {colour, opacity}, blur(radius), offset}.cast(list, shape);
}

// The monospaced face at `size`, for printed part labels.
FontFace mono(float size) { return {Font::mono12().font, size}; }

}  // namespace

// The outline shrinks with the part: a 40 × 30 pad gets corners of 0.14 × 30 = 4.2 points, a
// button of that size 7.2. drawPads repeats these two factors for its shadows, so they have to
// change together.
std::vector<ImVec2> ControllerSheet::partShape(const ControllerPart& part, ImVec2 min, ImVec2 max) {
    if (part.kind.is == Case::round) return ellipse(min, max);
    const float k = part.kind.is == Case::pad ? 0.14f : 0.24f;
    return roundedRect(min, max, std::min(width(min, max), height(min, max)) * k);
}

// Paints back to front: shadow, skirt, face, rim. `shape` is called once for each of the last
// three rectangles and returns a pair, the polygon to fill and the matching face for the kit's
// shadow; only the skirt's shadow face is used.
template <class Shape>
void ControllerSheet::drawRaised(Painter& painter, ImVec2 min, ImVec2 max, const RGB& c, bool pressed,
                                 bool light, Shape shape) {
    // At rest the skirt shows 2.2 points below the face. Pressed, the face drops 1 point and the
    // skirt reaches 0.6 below that, so its foot rises from 2.2 to 1.6 while the face goes down,
    // which reads as the gap closing.
    const float sink = pressed ? 1 : 0;
    const float depth = pressed ? 0.6f : 2.2f;
    const double radius = pressed ? 1.0 : 2.5;
    const float drop = pressed ? 0.5f : 2.0f;
    const ImVec2 faceMin = controllerSheetPartsMoved(min, sink),
                 faceMax = controllerSheetPartsMoved(max, sink);
    // The skirt: the face's outline moved down by its depth, with its shadow.
    const ImVec2 skirtMin = controllerSheetPartsMoved(faceMin, depth),
                 skirtMax = controllerSheetPartsMoved(faceMax, depth);
    const auto [skirt, skirtShadow] = shape(skirtMin, skirtMax);
    castShadow(painter, skirtShadow, black, light ? 0.28 : 0.6, radius, {0, drop});
    painter.fillPolygon(skirt, {0, 0}, {0, 1}, flat(c.movedTowards(black, 0.45)));
    painter.fillPolygon(skirt, {0, 0}, {0, 1}, flat(c.movedTowards(black, 0.4)));
    // The face, lit from above.
    const auto [face, faceShadow] = shape(faceMin, faceMax);
    (void)faceShadow;
    // Gradient stops are distances in points along the gradient's axis, not fractions, so the last
    // stop of the face has to be its height.
    const float h = height(faceMin, faceMax);
    painter.fillPolygon(face, {0, faceMin.y}, {0, faceMax.y},
                        {stop(0, c.movedTowards(white, pressed ? 0.02 : 0.1)),
                         stop(h, c.movedTowards(black, pressed ? 0.12 : 0.06))});
    // The rim of light, fading toward the middle.
    const ImVec2 inMin{faceMin.x + 0.6f, faceMin.y + 0.6f}, inMax{faceMax.x - 0.6f, faceMax.y - 0.6f};
    // The rim is inset by 0.6 point, a little more than half its stroke width of 1, to keep the
    // light on the face and off the skirt.
    const auto [rim, rimShadow] = shape(inMin, inMax);
    (void)rimShadow;
    const ImVec2 mid = middle(faceMin, faceMax);
    // The light runs from the top left corner to the middle, and this is the length of that line:
    // a 30 × 40 face gives hypot(15, 20) = 25, the distance at which the white has faded out.
    const float reach = std::hypot(mid.x - faceMin.x, mid.y - faceMin.y);
    painter.strokePolygon(rim, true, 1, faceMin, mid,
                          {stop(0, white, pressed ? 0.05 : 0.28), stop(reach, white, 0)});
}

void ControllerSheet::drawRaisedBlock(Painter& painter, ImVec2 min, ImVec2 max, const RGB& colour,
                                      bool pressed, bool light) {
    // The corners stay 2.5 points whatever the block's size, and the outline and its shadow are
    // given the same radius.
    drawRaised(painter, min, max, colour, pressed, light, [](ImVec2 a, ImVec2 b) {
        return std::pair{roundedRect(a, b, 2.5f), shadowShape(a, b, false, 2.5f)};
    });
}

void ControllerSheet::drawRaisedDisc(Painter& painter, ImVec2 min, ImVec2 max, const RGB& colour,
                                     bool pressed, bool light) {
    drawRaised(painter, min, max, colour, pressed, light, [](ImVec2 a, ImVec2 b) {
        return std::pair{ellipse(a, b), shadowShape(a, b, true, 0)};
    });
}

void ControllerSheet::drawJobPicture(Painter& painter, ImVec2 min, ImVec2 max, const ControllerJob& job,
                                     const RGB& colour, double opacity) {
    const ControllerJob::DotRows rows = job.dotRows(false);
    // An empty picture draws nothing; the check also guards the `front()` calls below, which need
    // at least one row.
    if (rows.empty() || rows.front().empty()) return;
    const int cols = static_cast<int>(rows.front().size());
    const int count = static_cast<int>(rows.size());
    // The square is divided into the picture's longer side plus two cells. A picture 5 wide and 7
    // high gives n = 9, so a 27-point square has cells of 3 points and dots 2.16 across.
    const int n = cols < 12 ? std::max(count, cols) + 2 : 12;
    const float cell = std::min(width(min, max), height(min, max)) / static_cast<float>(n);
    const float dot = 0.72f * cell;
    const ImVec2 mid = middle(min, max);
    // The picture is centred by the width of its first row; the loop below still reads each row by
    // its own length, so a shorter row is not overrun.
    const float left = mid.x - cell * static_cast<float>(cols) / 2;
    const float top = mid.y - cell * static_cast<float>(count) / 2;
    for (int y = 0; y < count; ++y) {
        const auto& row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < static_cast<int>(row.size()); ++x)
            if (row[static_cast<std::size_t>(x)])
                painter.circle({left + cell * (static_cast<float>(x) + 0.5f),
                                top + cell * (static_cast<float>(y) + 0.5f)},
                               dot / 2, colour, opacity);
    }
}

void ControllerSheet::drawPart(Painter& painter, const PartDrawing& d, const Theme& theme) const {
    // `part` and `finish` are dereferenced unchecked, even for the placeholder, so the caller must
    // set both and keep them alive during the call.
    const ControllerPart& part = *d.part;
    const ControllerFinish& f = *d.finish;
    if (!m_controller) {
        // The placeholder shows its pads only, dashed.
        if (part.kind.is == Case::pad)
            dashed(painter, roundedRect(d.min, d.max, 0.12f * width(d.min, d.max)),
                   theme.ink.movedTowards(theme.bg, 0.66));
        return;
    }
    const ImVec2 mid = middle(d.min, d.max);
    const float w = width(d.min, d.max), h = height(d.min, d.max);
    switch (part.kind.is) {
        case Case::pad:
        case Case::round:
        case Case::button:
            drawPads(painter, d, theme);
            break;
        case Case::knob:
            drawKnob(painter, d);
            break;
        case Case::fader:
            drawFader(painter, d);
            break;
        case Case::joystick:
            // A translucent well fills the rectangle and the stick takes its middle half: in a 40
            // × 40 part the disc is 20 × 20. The stick is drawn unpressed whatever the glow.
            painter.fillPolygon(roundedRect(d.min, d.max, 0.18f * w), {0, 0}, {0, 1}, flat(black, 0.35));
            drawRaisedDisc(painter, {d.min.x + 0.25f * w, d.min.y + 0.25f * h},
                           {d.max.x - 0.25f * w, d.max.y - 0.25f * h}, part.fill.value_or(f.knob), false,
                           f.light);
            break;
        case Case::screen: {
            const std::vector<ImVec2> outline = roundedRect(d.min, d.max, 3);
            painter.fillPolygon(outline, {0, 0}, {0, 1}, flat({0.04, 0.04, 0.04}));
            // The sheen runs from the top left corner to the middle of the bottom edge; `reach` is
            // the length of that line, so the white ends exactly there.
            const float reach = std::hypot(mid.x - d.min.x, d.max.y - d.min.y);
            painter.fillPolygon(outline, d.min, {mid.x, d.max.y},
                                {stop(0, white, 0.08), stop(reach, white, 0)});
            painter.strokePolygon(outline, true, 1, {0, 0}, {0, 1}, flat(black, 0.6));
            break;
        }
        case Case::grille: {
            // The floor of 4 points keeps the holes apart on a small sheet and keeps the loops
            // moving, since the layout's scale can be 0 or less. At scale 1 the pitch is 4.5 and
            // the radius 0.99; at 0.5 the floor applies and the radius is 0.88.
            const float pitch = std::max(4.5f * d.scale, 4.0f);
            const float r = 0.44f * pitch / 2;
            // The catch of light first, then the holes over it.
            for (const bool hole : {false, true})
                for (float y = d.min.y + pitch / 2; y < d.max.y; y += pitch)
                    for (float x = d.min.x + pitch / 2; x < d.max.x; x += pitch) {
                        // The light circles sit 0.8 point lower than the holes, so a thin crescent
                        // stays visible under each hole's lower edge.
                        if (hole)
                            painter.circle({x, y}, r, black, f.light ? 0.55 : 0.8);
                        else
                            painter.circle({x, y + 0.8f}, r, white, f.light ? 0.6 : 0.08);
                    }
            break;
        }
        case Case::panel: {
            if (part.fill) {
                // The clip keeps a panel that runs over the case's edge inside it. Push and pop
                // depend on the same list check, so they stay paired; the label is drawn after the
                // pop and is not clipped.
                if (ImDrawList* list = painter.list()) list->PushClipRect(d.caseMin, d.caseMax, true);
                painter.rect(d.min, d.max, *part.fill);
                if (ImDrawList* list = painter.list()) list->PopClipRect();
            }
            if (!part.label) break;
            const RGB x = part.fill.value_or(f.body);
            // The weights follow the eye's greater sensitivity to green. Above 0.5 the ground
            // counts as light and its label is a darkened shade of it; otherwise the finish's
            // print colour is used.
            const double luminance = 0.3 * x.r + 0.59 * x.g + 0.11 * x.b;
            // Only a light, filled panel taller than 40 points is labelled in its top left corner.
            // The size follows the height with a floor: 100 points high gives 16, 50 gives 8 and
            // so 9.
            if (part.fill && luminance > 0.5 && h > 40) {
                const FontFace face = mono(std::max(0.16f * h, 9.0f));
                painter.text(face, {d.min.x + 10, d.min.y + 10}, *part.label, x.movedTowards(black, 0.6));
                break;
            }
            const RGB colour = luminance <= 0.5 ? f.print : x.movedTowards(black, 0.7);
            float size = 0.5f * h;
            FontFace face{Font::ui13().font, size};
            // The label shrinks by half points until it fits the width. The floor of 5 ends the
            // loop, so a label still too wide there overhangs equally on both sides.
            while (face.measure(*part.label).x > w && size > 5) {
                size -= 0.5f;
                face.size = size;
            }
            const ImVec2 m = face.measure(*part.label);
            painter.text(face, {mid.x - m.x / 2, mid.y - m.y / 2}, *part.label, colour, 0.85);
            break;
        }
        case Case::key: {
            const std::vector<ImVec2> outline = roundedRect(d.min, d.max, std::max(0.08f * w, 1.5f));
            // A white key has only a thin outline, while a black one casts a shadow first so that
            // it stands above its neighbours.
            if (!part.kind.black) {
                painter.fillPolygon(
                    outline, {0, d.min.y}, {0, d.max.y},
                    {stop(0, {0.9, 0.9, 0.9}), stop(h / 2, {0.97, 0.97, 0.97}), stop(h, {0.86, 0.86, 0.86})});
                painter.strokePolygon(outline, true, 0.6f, {0, 0}, {0, 1}, flat(black, 0.25));
            } else {
                castShadow(painter, shadowShape(d.min, d.max, false, std::max(0.08f * w, 1.5f)), black, 0.5,
                           2, {0, 2});
                painter.fillPolygon(outline, {0, 0}, {0, 1}, flat(black));
                painter.fillPolygon(outline, {0, d.min.y}, {0, d.max.y},
                                    {stop(0, {0.24, 0.24, 0.24}), stop(h, {0.08, 0.08, 0.08})});
                // A faint strip near the foot marks the key's front edge: on a key 50 points high
                // it runs from 6 to 2 points above the bottom.
                painter.rect({d.min.x + 2, d.max.y - 0.12f * h}, {d.max.x - 2, d.max.y - 0.04f * h}, white,
                             0.1, 1);
            }
            // Piano keys light in the theme's live colour and not in a job's, with the glow laid
            // over the finished key.
            if (d.glow > 0) painter.fillPolygon(outline, {0, 0}, {0, 1}, flat(theme.live, 0.8 * d.glow));
            break;
        }
    }
}

void ControllerSheet::drawPads(Painter& painter, const PartDrawing& d, const Theme& theme) const {
    const ControllerPart& part = *d.part;
    const ControllerFinish& f = *d.finish;
    // A held note glows at 0.4 or more, so even the softest one keeps the pad down; a fading
    // strike lets it up at 0.35. Pictures and labels stay white down to 0.3, a moment longer.
    const bool lit = d.glow > 0.35;
    // The part's own fill wins, then the finish's pad colour. Buttons and round pads take the
    // case's colour, moved lighter on a light finish and darker on a dark one, to stand out from
    // the case.
    RGB base;
    if (part.fill)
        base = *part.fill;
    else if (part.kind.is == Case::pad)
        base = f.pad;
    else
        base = f.light ? f.body.movedTowards(white, 0.35) : f.body.movedTowards(black, 0.25);
    drawRaised(painter, d.min, d.max, base, lit, f.light, [&part](ImVec2 a, ImVec2 b) {
        const bool round = part.kind.is == Case::round;
        const float k = part.kind.is == Case::pad ? 0.14f : 0.24f;
        return std::pair{partShape(part, a, b),
                         shadowShape(a, b, round, std::min(width(a, b), height(a, b)) * k)};
    });
    // This repeats the 1-point sink of drawRaised; if the two differed, the glow, picture and
    // label would slide off the face when the pad is pressed.
    const ImVec2 faceMin = controllerSheetPartsMoved(d.min, lit ? 1 : 0),
                 faceMax = controllerSheetPartsMoved(d.max, lit ? 1 : 0);
    const float fw = width(faceMin, faceMax), fh = height(faceMin, faceMax);
    // The halo grows and strengthens with the glow: at 0.5 it has radius 5 and opacity 0.4 under a
    // fill of 0.46. The 1-point inset leaves the rim of light showing.
    if (d.glow > 0) {
        const RGB g = d.jobColour.value_or(theme.live);
        const ImVec2 inMin{faceMin.x + 1, faceMin.y + 1}, inMax{faceMax.x - 1, faceMax.y - 1};
        const bool round = part.kind.is == Case::round;
        const float k = part.kind.is == Case::pad ? 0.14f : 0.24f;
        castShadow(painter, shadowShape(inMin, inMax, round, std::min(fw, fh) * k), g, 0.8 * d.glow,
                   10 * d.glow, {0, 0});
        painter.fillPolygon(partShape(part, inMin, inMax), {0, 0}, {0, 1}, flat(g, 0.92 * d.glow));
    }
    // A job's picture takes the place of the printed label and fills the middle 52% of the face,
    // 26 points of 50. While lit it turns white, since the face is then covered in the job's own
    // colour.
    if (part.role && d.jobColour) {
        const ImVec2 picMin{faceMin.x + 0.24f * fw, faceMin.y + 0.24f * fh};
        const ImVec2 picMax{faceMax.x - 0.24f * fw, faceMax.y - 0.24f * fh};
        if (d.glow > 0.3)
            drawJobPicture(painter, picMin, picMax, *part.role, white);
        else
            drawJobPicture(painter, picMin, picMax, *part.role, *d.jobColour, 0.85);
        return;
    }
    // A part with a job but no colour shows neither picture nor label. Parts 12 points high or
    // less go unlabelled unless they belong to a group.
    if (part.role || !part.label || !(d.groupPart || height(d.min, d.max) > 12)) return;
    // The print is the base colour moved a little over halfway to black or white. Black is chosen
    // only on a light finish with a base whose channels average above 0.5.
    const RGB target = f.light && base.r + base.g + base.b > 1.5 ? black : white;
    const RGB colour = d.glow > 0.3 ? white : base.movedTowards(target, 0.55);
    const float size = std::clamp(0.28f * fh, 5.5f, d.groupPart ? 11.0f : 7.0f);
    const FontFace face = mono(size);
    const ImVec2 m = face.measure(*part.label);
    const ImVec2 centre = middle(faceMin, faceMax);
    // The label needs 4 points to spare across the face. Otherwise it is printed on the case below
    // the part, in the finish's print colour, and placed from the unsunk rectangle so that it
    // stays still when the pad is pressed.
    if (m.x <= fw - 4) {
        painter.text(face, {centre.x - m.x / 2, centre.y - m.y / 2}, *part.label, colour);
    } else {
        const FontFace below = mono(6.5f);
        const ImVec2 b = below.measure(*part.label);
        painter.text(below, {centre.x - b.x / 2, d.max.y + 5}, *part.label, f.print, 0.75);
    }
}

void ControllerSheet::drawKnob(Painter& painter, const PartDrawing& d) const {
    const ControllerPart& part = *d.part;
    const ControllerFinish& f = *d.finish;
    const float r = width(d.min, d.max) / 2;
    const ImVec2 c = middle(d.min, d.max);
    // The knob's value, when its control has sent one.
    std::optional<double> value;
    // Only a control-change key has a value here. A controller or control that has sent nothing
    // leaves `value` empty, which is kept apart from a sent 0: the pointer then stands upright
    // instead of at the start of the ring.
    if (m_controller && part.key && !part.key->isNote()) {
        const auto& values = m_watch->values.get();
        if (const auto found = values.find(m_controller->id); found != values.end())
            if (const auto v = found->second.find(part.key->number); v != found->second.end())
                value = v->second;
    }
    // Degrees run clockwise from the right, as y grows downward: 0 stands at 135, lower left, 0.5
    // at 270, straight up, and 1 at 405, lower right, leaving the bottom quarter open.
    const double angle = value ? 135 + 270 * *value : 135;
    if (d.jobColour) {
        painter.polyline(arc(c, r + 4, 135, 405), *d.jobColour, 2.5f, 0.18);
        if (value) {
            const std::vector<ImVec2> lit = arc(c, r + 4, 135, angle);
            painter.polyline(lit, *d.jobColour, 2.5f + 2, 0.25);  // the glow about the value's arc
            painter.polyline(lit, *d.jobColour, 2.5f);
        }
    }
    const RGB k = part.fill.value_or(f.knob);
    // The shadow, the darker body, the grip lines and the cap are painted in that order, each
    // partly covering the one before.
    castShadow(painter, FaceShape::circle(c, 2 * r), black, f.light ? 0.3 : 0.6, 3, {0, 2.5f});
    painter.fillPolygon(ellipse(d.min, d.max), {0, 0}, {0, 1}, flat(k.movedTowards(black, 0.35)));
    // There are 36 grip lines, one each 10 degrees, from 82% to 98% of the radius. The cap drawn
    // next reaches 84% and covers their inner ends.
    for (int i = 0; i < 36; ++i) {
        const double a = i * 10 * std::numbers::pi / 180;
        const float cx = static_cast<float>(std::cos(a)), sy = static_cast<float>(std::sin(a));
        painter.line({c.x + 0.82f * r * cx, c.y + 0.82f * r * sy},
                     {c.x + 0.98f * r * cx, c.y + 0.98f * r * sy}, black, 0.6f, 0.3);
    }
    const float capR = r - 0.16f * r;
    // The highlight sits up and to the left of the centre, and its stops are distances from that
    // point, scaled with the radius so that small and large knobs shade alike.
    painter.radial(c, capR, {c.x - 0.3f * r, c.y - 0.35f * r},
                   {stop(0, k.movedTowards(white, 0.22)), stop(0.55f * r, k),
                    stop(1.1f * r, k.movedTowards(black, 0.15))});
    if (d.glow > 0 && d.jobColour) painter.circle(c, capR, *d.jobColour, 0.2 * d.glow);
    // Without a value the pointer stands at 270 degrees, the same as for 0.5; only the missing lit
    // arc tells the two apart.
    const double pointer = (value ? angle : 270) * std::numbers::pi / 180;
    const float px = static_cast<float>(std::cos(pointer)), py = static_cast<float>(std::sin(pointer));
    const bool darkKnob = k.r + k.g + k.b <= 1.6;
    painter.polyline({{c.x + 0.3f * r * px, c.y + 0.3f * r * py}, {c.x + 0.7f * r * px, c.y + 0.7f * r * py}},
                     darkKnob ? white : black, std::max(0.1f * r, 1.2f), darkKnob ? 0.85 : 0.7);
    if (part.role && d.jobColour) {
        // The picture is 0.55 of the knob's width, held between 10 and 18 points: a knob 30 wide
        // gives 16.5, one of 40 gives 18, one of 16 gives 10. The 9-point gap clears the job's
        // ring, whose path lies 4 points outside the knob.
        const float side = std::max(std::min(0.55f * width(d.min, d.max), 18.0f), 10.0f);
        const float top = part.wordsAbove ? d.min.y - 9 - side : d.max.y + 9;
        drawJobPicture(painter, {c.x - side / 2, top}, {c.x + side / 2, top + side}, *part.role,
                       *d.jobColour);
    }
}

void ControllerSheet::drawFader(Painter& painter, const PartDrawing& d) const {
    const ControllerPart& part = *d.part;
    const ControllerFinish& f = *d.finish;
    const float w = width(d.min, d.max), h = height(d.min, d.max);
    const float midX = (d.min.x + d.max.x) / 2;
    // The offset is half of the slot's width, floor included, which keeps the slot centred: a part
    // 20 wide gives 3.2 and 6.4, one 10 wide gives 2 and 4. Change both lines together.
    const float slotLeft = midX - std::max(0.16f * w, 2.0f);
    const float slotWidth = std::max(0.32f * w, 4.0f);
    const std::vector<ImVec2> slot =
        roundedRect({slotLeft, d.min.y}, {slotLeft + slotWidth, d.max.y}, slotWidth / 2);
    painter.fillPolygon(slot, {0, 0}, {0, 1}, flat(black, 0.55));
    // Dark at the top and light at the bottom, the reverse of a raised face, makes the slot look
    // sunk.
    painter.strokePolygon(slot, true, 0.8f, {0, d.min.y}, {0, d.max.y},
                          {stop(0, black, 0.6), stop(h, white, f.light ? 0.6 : 0.12)});
    const float capH = std::max(0.9f * w, 10.0f), capW = 1.4f * w;
    // The cap travels the height less its own, so for values 0…1 it stays within the slot's ends.
    // On a 20 × 100 part the cap is 18 high, and 0.7 lifts its foot 0.7 × 82 = 57.4 points from
    // the bottom.
    const float capBottom = d.max.y - static_cast<float>(faderValue(part)) * (h - capH);
    const ImVec2 capMin{midX - capW / 2, capBottom - capH}, capMax{midX + capW / 2, capBottom};
    drawRaisedBlock(painter, capMin, capMax, f.knob, false, f.light);
    const float capMid = (capMin.y + capMax.y) / 2;
    // The line across the cap is where the fader shows its job's colour; any glow at all brings it
    // to full opacity.
    painter.rect({capMin.x + 2, capMid - 0.6f}, {capMax.x - 2, capMid + 0.6f}, d.jobColour.value_or(white),
                 d.glow > 0 ? 1 : 0.7);
    if (part.role && d.jobColour) {
        // The picture is 1.3 × the part's width, held between 10 and 16 points: a fader 10 wide
        // gives 13.
        const float side = std::max(std::min(1.3f * w, 16.0f), 10.0f);
        drawJobPicture(painter, {midX - side / 2, d.max.y + 5}, {midX + side / 2, d.max.y + 5 + side},
                       *part.role, *d.jobColour);
    }
}

}  // namespace tessaron
