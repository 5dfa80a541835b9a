// The tape case seen in depth, as plain values: a closed case 70 × 109 × 17 units, its four flat faces
// (front, back, spine and the edge opposite the spine) each placed by a projective transform, shaded by how
// far it faces a fixed light, and hidden when turned away; and each face painted upright as a picture (the
// printed cards under clear plastic, the cassette seen through the back). The pictures of the cards are kept
// and remade only when the tape, its style or the unit change, so that turning the case only moves the
// plastic's glint. Every length is a multiple of the unit u = width ÷ 70 points. Any thread; one
// CasePictures is used by one thread at a time.
#pragma once

#include <cairo.h>

#include <array>
#include <optional>
#include <string>

#include "tapes/tape_cover.h"
#include "tapes/tape_facts.h"
#include "tapes/tape_jcard.h"
#include "tapes/tape_label.h"
#include "tapes/tape_surface.h"

namespace tessaron {

// A 4 × 4 matrix applied to row vectors (p · M), indexed [row][column].
struct Matrix4 {
    std::array<std::array<double, 4>, 4> m{};

    static Matrix4 identity();
    static Matrix4 translation(double x, double y, double z);
    // The turn about the vertical axis: rows (cos, 0, −sin, 0), (0, 1, 0, 0), (sin, 0, cos, 0), (0, 0, 0, 1).
    static Matrix4 turnY(double radians);
    // The identity with row 3, column 4 set to −1 ÷ eye (an eye `eye` points in front).
    static Matrix4 perspective(double eye);

    // This matrix, then `next` (p · this · next).
    Matrix4 then(const Matrix4& next) const;
    // p · M for p = (x, y, z, w).
    std::array<double, 4> apply(double x, double y, double z, double w = 1) const;

    friend bool operator==(const Matrix4&, const Matrix4&) = default;
};

// One face placed in depth: its rectangle of width × height points turned to its side by `yaw`, pushed out
// by `offset` (x, z) and turned with the whole case by `turn`, seen from 900 points away. Radians.
struct Placed {
    double width = 0;
    double height = 0;
    double yaw = 0;
    double offsetX = 0;
    double offsetZ = 0;
    double turn = 0;

    static constexpr double kEye = 900;  // points from the case to the eye, for every width

    double angle() const { return yaw + turn; }
    // The product of six factors: the translation (−w/2, −h/2, 0), the face's yaw, the translation
    // (ox, 0, oz), the case's turn, the perspective and the translation (w/2, h/2, 0). A face point (x, y)
    // maps to (X, Y, Z, W) = (x, y, 0, 1) · M and stands at (X ÷ W, Y ÷ W) of the face's own frame.
    Matrix4 transform() const;
    // How much it faces the light: max(0, cos(angle + 0.4)).
    double light() const;
    // The opacity of the black laid over it, (1 − light) × 0.42, and of the white gloss, 0.22 × light²⁴.
    double shade() const;
    double gloss() const;
    // Whether it is drawn: cos(angle) > 0.001 (a face turned away or seen edge-on is not).
    bool shown() const;
    // The corners top-left, top-right, bottom-right, bottom-left through the transform, before the division.
    std::array<std::array<double, 4>, 4> corners() const;
};

// Which face; the case draws them in this order, whatever the angle.
enum class CaseSide { spine, edge, back, front };

// How the printed cards (the cover, the flap, the spine card and the cassette's label) are painted: as
// printed, or, for the pre-rendered frames of the case, left out (what lies under them shows) or as plain
// opaque white or black over each card's whole rectangle.
enum class CaseCards { printed, absent, white, black };

struct CaseLayout {
    // The closed case and the frame it stands in, in units.
    static constexpr double kWidth = 70;
    static constexpr double kHeight = 109;
    static constexpr double kDepth = 17;
    static constexpr double kFrameWidth = kWidth + kDepth;  // 87
    static constexpr double kFrameHeight = kHeight + 10;    // 119

    // Points a unit for a case `width` points wide.
    static double unit(double width) { return width / kWidth; }

    struct Face {
        CaseSide side;
        Placed placed;
    };
    // The four faces in drawing order (spine, edge, back, front) for unit `u` and `turn`.
    static std::array<Face, 4> faces(double u, double turn);

    // The floor shadow: an ellipse D·|sin t| + W·(0.35 + 0.65·|cos t|) wide and 6u high, black 0.22, blurred
    // by 3u, its centre 2u + H/2 below the frame's centre.
    static double floorShadowWidth(double u, double turn);
    static constexpr double kShadowHeight = 6;
    static constexpr double kShadowBlur = 3;
    static constexpr double kShadowDrop = 2 + kHeight / 2;
    // The shadow painted with room for its blur: `margin` points of it lie round the ellipse on each side.
    struct Shadow {
        TapeSurface picture;
        double width = 0;   // points, margins included
        double height = 0;  // points, margins included
    };
    static Shadow floorShadow(double u, double turn, double scale);
};

// The clear plastic over a face: a faint fill, a diagonal sheen, a glint band that sweeps across as the
// case turns, three inner strokes and, on the lid's hinge side, a column of 18 ridges.
struct ClearPlastic {
    double u = 1;
    bool hinge = false;
    double turn = 0;

    static constexpr TapeColour tint{0.72, 0.86, 0.84};
    // The glint band's centre as a share of the face's width: 0.5 + 0.55·sin(1.6·turn − 0.5).
    static double glint(double turn);
    // The widths of the white, tint and black inner strokes, points: max(0.4u, 0.6), max(1.1u, 0.8),
    // max(0.25u, 0.5).
    static std::array<double, 3> strokeWidths(double u);

    // Paints the plastic over a face of width × height points at the context's origin.
    void draw(cairo_t* cr, double width, double height) const;
};

// The pictures the faces are painted from, each kept until the inputs it was made from change: the cover,
// the cassette with its label (flattened with its shadow), the flap and the spine card.
class CasePictures {
public:
    TapeSurface cover(const TapeFacts& facts, TapeStyle style, double u, double scale);
    // The cassette 100.4u × 63.8u with a margin of cassetteMargin(u) on every side for its shadow.
    // `cards` other than printed puts a plain label, or none, in the label's place.
    TapeSurface cassette(const TapeFacts& facts, TapeStyle style, double u, double scale,
                         CaseCards cards = CaseCards::printed);
    static double cassetteMargin(double u) { return 5 * u; }
    TapeSurface flap(const TapeFacts& facts, double u, double scale);
    TapeSurface spine(const TapeFacts& facts, double u, double scale);

    // Pictures made since this cache began, for tests: covers and labels (a label is made with its
    // cassette).
    int coversMade() const { return m_coversMade; }
    int labelsMade() const { return m_labelsMade; }

private:
    template <class Key>
    struct Kept {
        std::optional<Key> key;
        double scale = 0;
        TapeSurface picture;
        bool holds(const Key& k, double s) const { return key && *key == k && scale == s; }
    };
    Kept<TapeCover> m_cover;
    Kept<TapeLabel> m_cassette;
    CaseCards m_cassetteCards = CaseCards::printed;
    Kept<TapeFlap> m_flap;
    Kept<TapeSpine> m_spine;
    int m_coversMade = 0;
    int m_labelsMade = 0;
};

// The cassette standing in the back: shell, window with its hubs, the label, the head opening and screws.
struct LabelledTape {
    TapeFacts facts;
    TapeStyle style = TapeStyle::classic;
    double u = 1;

    static constexpr double kWidth = 100.4;
    static constexpr double kHeight = 63.8;

    // The label's top-left corner on the cassette, units.
    static constexpr double kLabelX = 6;
    static constexpr double kLabelY = 4.6;

    // Draws the cassette (no shadow) at the context's origin, with `label` the label's picture (none
    // leaves the shell bare there).
    void draw(cairo_t* cr, cairo_surface_t* label) const;
};

// The four faces, each painted upright in its own rectangle from `pictures`.
struct CaseFront {
    TapeFacts facts;
    TapeStyle style = TapeStyle::classic;
    double u = 1;
    double turn = 0;
    CaseCards cards = CaseCards::printed;
    // The cover's top-left corner on the face, units.
    static constexpr double kCoverX = (70 - (65 + 1.5)) / 2 + 1.5;
    static constexpr double kCoverY = (109 - 101.6) / 2;
    void draw(cairo_t* cr, CasePictures& pictures, double scale) const;
};
struct CaseBack {
    TapeFacts facts;
    TapeStyle style = TapeStyle::classic;
    double u = 1;
    double turn = 0;
    CaseCards cards = CaseCards::printed;
    // The flap's top-left corner on the face, and the centre the upright cassette turns about, units.
    static constexpr double kFlapX = 41.5;
    static constexpr double kFlapY = 3.7;
    static constexpr double kCassetteCentreX = 3 + 63.8 / 2;
    static constexpr double kCassetteCentreY = 4.3 + 100.4 / 2;
    void draw(cairo_t* cr, CasePictures& pictures, double scale) const;
};
struct CaseSpine {
    TapeFacts facts;
    double u = 1;
    CaseCards cards = CaseCards::printed;
    // The spine card's top-left corner on the face, units.
    static constexpr double kCardX = (17 - 12.7) / 2;
    static constexpr double kCardY = (109 - 101.6) / 2;
    void draw(cairo_t* cr, CasePictures& pictures, double scale) const;
};
struct CaseEdge {
    double u = 1;
    void draw(cairo_t* cr) const;
};

// The picture of one side of the case for `facts`, `style`, unit `u` and `turn`, at `scale` pixels a
// point: the face's rectangle (70u × 109u or 17u × 109u) with nothing outside it. Null when no surface can
// be made.
TapeSurface paintCaseFace(CaseSide side, const TapeFacts& facts, TapeStyle style, double u, double turn,
                          double scale, CasePictures& pictures, CaseCards cards = CaseCards::printed);

}  // namespace tessaron
