// The faces are painted upright by Cairo and placed in depth elsewhere (on the graphics card, which
// interpolates their pictures in perspective). What turns with the case here is only the plastic's glint,
// so a turning case repaints its front or back from the kept card pictures and nothing else.
#include "tapes/tape_case_faces.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaron {

namespace {

constexpr double kPi = std::numbers::pi;

void setInk(cairo_t* cr, const TapeColour& c, double opacity) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, opacity);
}
void setGrey(cairo_t* cr, double g, double opacity = 1) { cairo_set_source_rgba(cr, g, g, g, opacity); }

// A picture kept at `scale` drawn with its top-left corner at (x, y) points.
void paintPicture(cairo_t* cr, cairo_surface_t* picture, double x, double y) {
    // A null picture draws nothing; the cassette relies on this when its label is absent.
    if (!picture) return;
    cairo_set_source_surface(cr, picture, x, y);
    cairo_paint(cr);
}

// A card painted by the tape painter, kept as a surface in points.
template <class Card>
TapeSurface cardPicture(const Card& card, double width, double height, double scale) {
    // The painter's surface must outlive the painter, which ends with this call, so a reference is
    // added for the returned handle. The device scale lets the picture be drawn in points: at
    // scale 2 a card 100 points wide has 200 pixels, and without it those would cover 200 points
    // when used as a source.
    TapePainter painter(width, height, scale);
    card.draw(painter);
    cairo_surface_t* target = cairo_get_target(painter.cairo());
    cairo_surface_flush(target);
    cairo_surface_reference(target);
    cairo_surface_set_device_scale(target, scale, scale);
    return adoptTapeSurface(target);
}

// A card of w × h points at (x, y) as `cards` asks: its picture (made only then), nothing, or a plain
// opaque rectangle.
template <class Picture>
void paintCard(cairo_t* cr, CaseCards cards, Picture&& picture, double x, double y, double w, double h) {
    switch (cards) {
        case CaseCards::printed:
            // The handle that `picture` returns lives until the end of this statement, and Cairo
            // holds its own reference to a surface while it is the source.
            paintPicture(cr, picture().get(), x, y);
            break;
        case CaseCards::absent:
            break;
        case CaseCards::white:
        case CaseCards::black:
            cairo_rectangle(cr, x, y, w, h);
            setGrey(cr, cards == CaseCards::white ? 1 : 0);
            cairo_fill(cr);
            break;
    }
}

// Strokes the outline of the rounded rectangle (x, y, w, h) inside itself: on the shape inset by half the
// line's width, its corners shrunk as much.
void innerStroke(cairo_t* cr, double x, double y, double w, double h, double radius, double lineWidth) {
    const double half = lineWidth / 2;
    roundedRectPath(cr, x + half, y + half, w - lineWidth, h - lineWidth, std::max(0.0, radius - half));
    cairo_set_line_width(cr, lineWidth);
    cairo_stroke(cr);
}

}  // namespace

// [SECTION] The placement

Matrix4 Matrix4::identity() {
    Matrix4 r;
    for (int i = 0; i < 4; ++i) r.m[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] = 1;
    return r;
}

// Points are row vectors, so the offsets stand in the last row and are weighted by the point's w.
Matrix4 Matrix4::translation(double x, double y, double z) {
    Matrix4 r = identity();
    r.m[3] = {x, y, z, 1};
    return r;
}

// A positive angle carries +x towards −z: a quarter turn takes (1, 0, 0) to (0, 0, −1), and (0, 0,
// 1) to (1, 0, 0).
Matrix4 Matrix4::turnY(double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    Matrix4 r;
    r.m[0] = {c, 0, -s, 0};
    r.m[1] = {0, 1, 0, 0};
    r.m[2] = {s, 0, c, 0};
    r.m[3] = {0, 0, 0, 1};
    return r;
}

// Leaves x, y and z alone and turns a w of 1 into 1 − z / eye, so positive z is towards the
// viewer. After the division by w, a point at z = eye / 2 lies twice as far from the centre; at z
// = eye, w is 0, so what is drawn must stay short of the eye.
Matrix4 Matrix4::perspective(double eye) {
    Matrix4 r = identity();
    r.m[2][3] = -1 / eye;
    return r;
}

// The product of this matrix and `next`. With row vectors the left one acts first, so a chain of
// calls reads in the order the steps happen.
Matrix4 Matrix4::then(const Matrix4& next) const {
    Matrix4 r;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) {
            double sum = 0;
            for (std::size_t k = 0; k < 4; ++k) sum += m[i][k] * next.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

std::array<double, 4> Matrix4::apply(double x, double y, double z, double w) const {
    const std::array<double, 4> p{x, y, z, w};
    std::array<double, 4> r{};
    for (std::size_t j = 0; j < 4; ++j)
        for (std::size_t k = 0; k < 4; ++k) r[j] += p[k] * m[k][j];
    return r;
}

// The face is centred on the origin, turned to its side of the case, moved out to that side, and
// only then turned with the whole case about the case's axis. Swapping the yaw and the offset
// would swing the face off its side. Perspective is applied while the axis is still at the origin,
// so depth shrinks towards the case's middle; the last step brings that middle to (width / 2,
// height / 2).
Matrix4 Placed::transform() const {
    return Matrix4::translation(-width / 2, -height / 2, 0)
        .then(Matrix4::turnY(yaw))
        .then(Matrix4::translation(offsetX, 0, offsetZ))
        .then(Matrix4::turnY(turn))
        .then(Matrix4::perspective(kEye))
        .then(Matrix4::translation(width / 2, height / 2, 0));
}

// Brightest at angle −0.4. The clamp matters to `gloss` too: 24 is an even power, so a negative
// cosine would make a face turned away from the light gleam. At angle 0 the light is about 0.92,
// the shade 0.033 and the gloss 0.031.
double Placed::light() const { return std::max(0.0, std::cos(angle() + 0.4)); }
double Placed::shade() const { return (1 - light()) * 0.42; }
double Placed::gloss() const { return 0.22 * std::pow(light(), 24); }
// The small threshold drops faces that are practically edge-on as well as those turned away.
bool Placed::shown() const { return std::cos(angle()) > 0.001; }

// The corners run round the face from its (0, 0) and are not divided by w, which interpolation in
// perspective still needs.
std::array<std::array<double, 4>, 4> Placed::corners() const {
    const Matrix4 t = transform();
    return {t.apply(0, 0, 0), t.apply(width, 0, 0), t.apply(width, height, 0), t.apply(0, height, 0)};
}

std::array<CaseLayout::Face, 4> CaseLayout::faces(double u, double turn) {
    // Each yaw points a face's own +z out of the case: −π/2 sends the spine's to −x, the side its
    // offset of −W / 2 puts it on, and π sends the back's to −z.
    const double W = kWidth * u, H = kHeight * u, D = kDepth * u;
    return {{
        {CaseSide::spine, {D, H, -kPi / 2, -W / 2, 0, turn}},
        {CaseSide::edge, {D, H, kPi / 2, W / 2, 0, turn}},
        {CaseSide::back, {W, H, kPi, 0, -D / 2, turn}},
        {CaseSide::front, {W, H, 0, 0, D / 2, turn}},
    }};
}

// With u = 1 this is the full case width at turn 0 and the depth plus 0.35 of the width at a
// quarter turn. The absolute values make the shadow the same half a turn later.
double CaseLayout::floorShadowWidth(double u, double turn) {
    return kDepth * u * std::abs(std::sin(turn)) + kWidth * u * (0.35 + 0.65 * std::abs(std::cos(turn)));
}

CaseLayout::Shadow CaseLayout::floorShadow(double u, double turn, double scale) {
    // Three blur lengths are left on each side for the edge to fade in. The size is filled in
    // before the picture is made, so it is set even when the picture is null.
    const double margin = 3 * kShadowBlur * u;
    const double w = floorShadowWidth(u, turn);
    const double h = kShadowHeight * u;
    Shadow shadow;
    shadow.width = w + 2 * margin;
    shadow.height = h + 2 * margin;
    shadow.picture = makeTapeSurface(shadow.width, shadow.height, scale);
    if (!shadow.picture) return shadow;
    cairo_t* cr = cairo_create(shadow.picture.get());
    cairo_save(cr);
    // A unit circle under this scale is the ellipse w × h. Cairo stores path points already
    // transformed, so restoring before the fill does not change the shape.
    cairo_translate(cr, margin + w / 2, margin + h / 2);
    cairo_scale(cr, w / 2, h / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
    cairo_fill(cr);
    cairo_destroy(cr);
    // The drawing above is in points, but the blur works on pixels, hence the factor `scale`.
    blurSurface(shadow.picture.get(), kShadowBlur * u * scale);
    return shadow;
}

// [SECTION] The plastic

double ClearPlastic::glint(double turn) { return 0.5 + 0.55 * std::sin(1.6 * turn - 0.5); }

// The minimums keep the lines visible on a small case: at u = 1 the widths are 0.6, 1.1 and 0.5,
// and from u = 2 upwards all three grow with u. `draw` unpacks them by position as white, tinted
// and black.
std::array<double, 3> ClearPlastic::strokeWidths(double u) {
    return {std::max(0.4 * u, 0.6), std::max(1.1 * u, 0.8), std::max(0.25 * u, 0.5)};
}

void ClearPlastic::draw(cairo_t* cr, double w, double h) const {
    const double radius = 2 * u;
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 10);

    roundedRectPath(cr, 0, 0, w, h, radius);
    setGrey(cr, 1, 0.05);
    cairo_fill_preserve(cr);
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.34);
    cairo_pattern_add_color_stop_rgba(sheen, 0.3, 1, 1, 1, 0.05);
    cairo_pattern_add_color_stop_rgba(sheen, 0.7, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(sheen, 1, 1, 1, 1, 0.12);
    cairo_set_source(cr, sheen);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(sheen);

    // The glint: a band 10u wide and 1.4 faces tall, leaning 14° clockwise, clipped to the plastic.
    cairo_save(cr);
    // The clip uses up the path that both fills preserved, so the strokes below start from an
    // empty one. The inner save and restore confine the clip, the shift and the lean to the glint.
    cairo_clip(cr);
    // `glint` gives the band's centre as a share of the width, from −0.05 to 1.05, and about 0.24
    // at turn 0. Its sine repeats every 3.93 radians and not every full turn, so turns 2π apart
    // place the band differently.
    cairo_translate(cr, glint(turn) * w, h / 2);
    cairo_rotate(cr, 0.24434609527920614);
    // The extra height keeps the leaning band's slanted ends outside the face, where the clip
    // hides them.
    const double bw = 10 * u, bh = 1.4 * h;
    cairo_pattern_t* band = cairo_pattern_create_linear(-bw / 2, 0, bw / 2, 0);
    cairo_pattern_add_color_stop_rgba(band, 0, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(band, 1.0 / 3, 1, 1, 1, 0.28);
    cairo_pattern_add_color_stop_rgba(band, 2.0 / 3, 1, 1, 1, 0.06);
    cairo_pattern_add_color_stop_rgba(band, 1, 1, 1, 1, 0);
    cairo_rectangle(cr, -bw / 2, -bh / 2, bw, bh);
    cairo_set_source(cr, band);
    cairo_fill(cr);
    cairo_pattern_destroy(band);
    cairo_restore(cr);

    // Each outline begins where the one outside it ends: at u = 2 the white covers 0 to 0.8 from
    // the edge, the tinted 0.8 to 3 and the black 3 to 3.5. On a smaller case the minimum widths
    // can make them overlap.
    const auto [white, tinted, black] = strokeWidths(u);
    setGrey(cr, 1, 0.85);
    innerStroke(cr, 0, 0, w, h, radius, white);
    setInk(cr, tint, 0.55);
    innerStroke(cr, 0.4 * u, 0.4 * u, w - 0.8 * u, h - 0.8 * u, radius, tinted);
    setGrey(cr, 0, 0.28);
    innerStroke(cr, 1.5 * u, 1.5 * u, w - 3 * u, h - 3 * u, radius, black);

    if (hinge) {
        // `pitch` is the gap between ridges, not their spacing, so each step is 2.75u. The column
        // is 18 × 0.55u + 17 × 2.2u = 47.3u tall and centred on the height. The gradient runs
        // across the ridges, so one fill serves all 18.
        const double rw = 1.4 * u, rh = 0.55 * u, pitch = 2.2 * u;
        const double column = 18 * rh + 17 * pitch;
        double y = (h - column) / 2;
        cairo_pattern_t* ridge = cairo_pattern_create_linear(1.2 * u, 0, 1.2 * u + rw, 0);
        cairo_pattern_add_color_stop_rgba(ridge, 0, 1, 1, 1, 0.7);
        cairo_pattern_add_color_stop_rgba(ridge, 1, tint.r, tint.g, tint.b, 0.4);
        cairo_set_source(cr, ridge);
        for (int i = 0; i < 18; ++i, y += rh + pitch) roundedRectPath(cr, 1.2 * u, y, rw, rh, 0.2 * u);
        cairo_fill(cr);
        cairo_pattern_destroy(ridge);
    }
    cairo_restore(cr);
}

// [SECTION] The pictures

TapeSurface CasePictures::cover(const TapeFacts& facts, TapeStyle style, double u, double scale) {
    // The card is its own cache key. The turn is no part of it, so a turning case reuses the
    // picture, while another tape, style, size or scale replaces the single one kept.
    TapeCover card{facts, style, u};
    if (!m_cover.holds(card, scale)) {
        m_cover.picture = cardPicture(card, TapeCover::kWidth * u, TapeCover::kHeight * u, scale);
        m_cover.key = std::move(card);
        m_cover.scale = scale;
        ++m_coversMade;
    }
    return m_cover.picture;
}

TapeSurface CasePictures::flap(const TapeFacts& facts, double u, double scale) {
    TapeFlap card{facts, u};
    if (!m_flap.holds(card, scale)) {
        m_flap.picture = cardPicture(card, TapeFlap::kWidth * u, TapeFlap::kHeight * u, scale);
        m_flap.key = std::move(card);
        m_flap.scale = scale;
    }
    return m_flap.picture;
}

TapeSurface CasePictures::spine(const TapeFacts& facts, double u, double scale) {
    TapeSpine card{facts, u};
    if (!m_spine.holds(card, scale)) {
        m_spine.picture = cardPicture(card, TapeSpine::kWidth * u, TapeSpine::kHeight * u, scale);
        m_spine.key = std::move(card);
        m_spine.scale = scale;
    }
    return m_spine.picture;
}

TapeSurface CasePictures::cassette(const TapeFacts& facts, TapeStyle style, double u, double scale,
                                   CaseCards cards) {
    TapeLabel card{facts, style, u};
    // The label's look is not part of the card, so it is compared separately; otherwise a switch
    // from printed to white would return the old picture.
    if (m_cassette.holds(card, scale) && m_cassetteCards == cards) return m_cassette.picture;
    TapeSurface label;
    if (cards == CaseCards::printed) {
        label = cardPicture(card, TapeLabel::kWidth * u, TapeLabel::kHeight * u, scale);
        ++m_labelsMade;
    } else if (cards != CaseCards::absent) {
        label = makeTapeSurface(TapeLabel::kWidth * u, TapeLabel::kHeight * u, scale);
        // The cache is written only at the end, so a surface that cannot be made leaves the
        // previous picture and its key matching.
        if (!label) return nullptr;
        cairo_t* cr = cairo_create(label.get());
        setGrey(cr, cards == CaseCards::white ? 1 : 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    // The margin gives the blurred shadow room around the cassette. It makes the picture larger
    // than the cassette, which `CaseBack` must subtract when placing it.
    const double margin = cassetteMargin(u);
    const double w = LabelledTape::kWidth * u + 2 * margin;
    const double h = LabelledTape::kHeight * u + 2 * margin;
    // The cassette is flattened first, so that its shadow is cast by its outline and not by each part.
    TapeSurface flat = makeTapeSurface(w, h, scale);
    TapeSurface shadowed = makeTapeSurface(w, h, scale);
    if (!flat || !shadowed) return nullptr;
    cairo_t* cr = cairo_create(flat.get());
    cairo_translate(cr, margin, margin);
    LabelledTape{facts, style, u}.draw(cr, label.get());
    cairo_destroy(cr);

    // This surface is created in pixels, unlike the two above, so its device scale is set by hand
    // to line up with `flat`. Masking 0.3 black through `flat` keeps just its silhouette, at 0.3
    // of its alpha.
    cairo_surface_t* shade =
        cairo_image_surface_create(CAIRO_FORMAT_A8, surfaceWidth(flat), surfaceHeight(flat));
    cairo_surface_set_device_scale(shade, scale, scale);
    cr = cairo_create(shade);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_mask_surface(cr, flat.get(), 0, 0);
    cairo_destroy(cr);
    blurSurface(shade, 1.2 * u * scale);

    // The shadow goes down first, 0.8u lower, and the sharp cassette covers all but what shows
    // beyond its edge.
    cr = cairo_create(shadowed.get());
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_mask_surface(cr, shade, 0, 0.8 * u);
    paintPicture(cr, flat.get(), 0, 0);
    cairo_destroy(cr);
    cairo_surface_destroy(shade);

    m_cassette.picture = shadowed;
    m_cassette.key = std::move(card);
    m_cassette.scale = scale;
    m_cassetteCards = cards;
    return shadowed;
}

// [SECTION] The cassette

void LabelledTape::draw(cairo_t* cr, cairo_surface_t* label) const {
    const double W = kWidth * u, H = kHeight * u;
    cairo_save(cr);
    roundedRectPath(cr, 0, 0, W, H, 3.2 * u);
    setGrey(cr, 0.09);
    cairo_fill_preserve(cr);
    cairo_pattern_t* body = cairo_pattern_create_linear(0, 0, 0, H);
    cairo_pattern_add_color_stop_rgba(body, 0, 1, 1, 1, 0.08);
    cairo_pattern_add_color_stop_rgba(body, 0.5, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(body, 1, 0, 0, 0, 0.15);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);

    // The window: the tape's brown with the two hubs and the glass between them.
    const double wx = 20.7 * u, wy = 22.5 * u, ww = 59 * u, wh = 15 * u;
    roundedRectPath(cr, wx, wy, ww, wh, wh / 2);
    cairo_set_source_rgb(cr, 0.16, 0.10, 0.07);
    cairo_fill(cr);
    // The hubs lie 21.25u either side of the window's centre, 20.7u + 59u / 2 = 50.2u, and at half
    // its height, 22.5u + 7.5u = 30u.
    for (double hx : {28.95 * u, 71.45 * u}) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, hx, 30 * u, 5.8 * u, 0, 2 * kPi);
        setGrey(cr, 0.92);
        cairo_fill(cr);
        cairo_new_sub_path(cr);
        cairo_arc(cr, hx, 30 * u, 2.6 * u, 0, 2 * kPi);
        setGrey(cr, 0.3);
        cairo_fill(cr);
    }
    roundedRectPath(cr, wx + (ww - 18 * u) / 2, wy + (wh - 11 * u) / 2, 18 * u, 11 * u, 0.8 * u);
    setGrey(cr, 0.35, 0.8);
    cairo_fill(cr);

    // The label goes over the body and window, so the opening, holes and screws drawn after it
    // stay on top.
    paintPicture(cr, label, kLabelX * u, kLabelY * u);

    // The head opening and its holes.
    cairo_move_to(cr, 18.5 * u, 63.8 * u);
    cairo_line_to(cr, 21.5 * u, 51 * u);
    cairo_line_to(cr, 78.9 * u, 51 * u);
    cairo_line_to(cr, 81.9 * u, 63.8 * u);
    // The outline is left open because both its ends lie on the cassette's bottom edge, at 63.8u.
    cairo_set_line_width(cr, 0.35 * u);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 10);
    setGrey(cr, 1, 0.12);
    cairo_stroke(cr);
    // A 3.8u square with corners of 1.9u is a circle. These two holes and the squarer pair below
    // mirror each other about x = 50.2u and share one fill.
    for (double x : {26.2 * u, 74.2 * u})
        roundedRectPath(cr, x - 1.9 * u, 57.4 * u - 1.9 * u, 3.8 * u, 3.8 * u, 1.9 * u);
    for (double x : {35.8 * u, 64.6 * u})
        roundedRectPath(cr, x - 1.5 * u, 57.4 * u - 1.5 * u, 3 * u, 3 * u, 0.6 * u);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill(cr);

    for (auto [x, y] : {std::pair{3.8, 3.8}, {96.6, 3.8}, {3.8, 60.0}, {96.6, 60.0}, {50.2, 53.2}}) {
        // All five circles share one path; without a new sub-path Cairo would join each arc to the
        // one before with a straight line.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x * u, y * u, 1.45 * u, 0, 2 * kPi);
    }
    setGrey(cr, 0.6);
    cairo_fill(cr);
    cairo_restore(cr);
}

// [SECTION] The faces

void CaseFront::draw(cairo_t* cr, CasePictures& pictures, double scale) const {
    const double W = CaseLayout::kWidth * u, H = CaseLayout::kHeight * u;
    cairo_save(cr);
    roundedRectPath(cr, 0, 0, W, H, 2 * u);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.1);
    cairo_paint(cr);
    // The card with 1.5u of room on its left, the two centred together.
    paintCard(
        cr, cards, [&] { return pictures.cover(facts, style, u, scale); }, kCoverX * u, kCoverY * u,
        TapeCover::kWidth * u, TapeCover::kHeight * u);
    // The plastic comes last so that its sheen, glint and outlines lie over the card. The front is
    // the one face with the hinge.
    ClearPlastic{u, true, turn}.draw(cr, W, H);
    cairo_restore(cr);
}

void CaseBack::draw(cairo_t* cr, CasePictures& pictures, double scale) const {
    const double W = CaseLayout::kWidth * u, H = CaseLayout::kHeight * u;
    cairo_save(cr);
    roundedRectPath(cr, 0, 0, W, H, 2 * u);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
    cairo_paint(cr);
    // The cassette stands upright: a quarter turn anticlockwise about its centre, over x 3u…66.8u and
    // y 4.3u…104.7u.
    cairo_save(cr);
    cairo_translate(cr, kCassetteCentreX * u, kCassetteCentreY * u);
    // The cassette's top edge ends up on the left and its left end at the bottom. Its shadow is
    // part of the picture and turns too, so it falls to the right here instead of downwards.
    cairo_rotate(cr, -kPi / 2);
    const double margin = CasePictures::cassetteMargin(u);
    // Taking off the margin as well as half the size centres the cassette itself, and not just its
    // picture's corner, on the turning point.
    paintPicture(cr, pictures.cassette(facts, style, u, scale, cards).get(),
                 -LabelledTape::kWidth * u / 2 - margin, -LabelledTape::kHeight * u / 2 - margin);
    cairo_restore(cr);
    // The quarter turn has been undone by now, so the flap is drawn upright, and over the cassette
    // where they meet.
    paintCard(
        cr, cards, [&] { return pictures.flap(facts, u, scale); }, kFlapX * u, kFlapY * u,
        TapeFlap::kWidth * u, TapeFlap::kHeight * u);
    // The back faces half a turn away from the front, so its glint is worked out from its own
    // angle.
    ClearPlastic{u, false, turn + kPi}.draw(cr, W, H);
    cairo_restore(cr);
}

void CaseSpine::draw(cairo_t* cr, CasePictures& pictures, double scale) const {
    const double D = CaseLayout::kDepth * u, H = CaseLayout::kHeight * u;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, D, H);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.15);
    cairo_fill(cr);
    paintCard(
        cr, cards, [&] { return pictures.spine(facts, u, scale); }, kCardX * u, kCardY * u,
        TapeSpine::kWidth * u, TapeSpine::kHeight * u);
    // A fixed turn of 0 holds the glint at about 0.24 of the width, so this face need not be
    // repainted as the case turns.
    ClearPlastic{u, false, 0}.draw(cr, D, H);
    cairo_restore(cr);
}

void CaseEdge::draw(cairo_t* cr) const {
    const double D = CaseLayout::kDepth * u, H = CaseLayout::kHeight * u;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, D, H);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.12);
    cairo_fill(cr);
    // The tape's paper edge and the dark strip beside it, inset 4u at top and bottom and 2.5u on the left.
    const double top = 4 * u, tall = H - 8 * u;
    cairo_rectangle(cr, 2.5 * u, top, 0.6 * u, tall);
    setInk(cr, TapeColours::paper, 0.8);
    cairo_fill(cr);
    // The paper ends at 3.1u; after a gap of 0.8u the strip runs from 3.9u to 12.9u.
    cairo_rectangle(cr, 2.5 * u + 0.6 * u + 0.8 * u, top, 9 * u, tall);
    setGrey(cr, 0.09);
    cairo_fill(cr);
    ClearPlastic{u, false, 0}.draw(cr, D, H);
    cairo_restore(cr);
}

TapeSurface paintCaseFace(CaseSide side, const TapeFacts& facts, TapeStyle style, double u, double turn,
                          double scale, CasePictures& pictures, CaseCards cards) {
    // Front and back take the case's width, spine and edge its depth; the height is common to all
    // four.
    const bool wide = side == CaseSide::front || side == CaseSide::back;
    const double w = (wide ? CaseLayout::kWidth : CaseLayout::kDepth) * u;
    TapeSurface face = makeTapeSurface(w, CaseLayout::kHeight * u, scale);
    if (!face) return nullptr;
    cairo_t* cr = cairo_create(face.get());
    switch (side) {
        case CaseSide::front:
            CaseFront{facts, style, u, turn, cards}.draw(cr, pictures, scale);
            break;
        case CaseSide::back:
            CaseBack{facts, style, u, turn, cards}.draw(cr, pictures, scale);
            break;
        case CaseSide::spine:
            CaseSpine{facts, u, cards}.draw(cr, pictures, scale);
            break;
        case CaseSide::edge:
            CaseEdge{u}.draw(cr);
            break;
    }
    cairo_destroy(cr);
    // Drawing still pending in Cairo is completed here, before the caller reads the pixels.
    cairo_surface_flush(face.get());
    return face;
}

}  // namespace tessaron
