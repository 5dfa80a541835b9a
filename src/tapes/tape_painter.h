// The one drawing surface of the tape pieces: a Cairo context on a premultiplied ARGB image, in points
// (the piece's own coordinates), at a pixel scale. Text goes through Pango with a font map of the calling
// thread: boxes with a width and a line limit, shrinking to a fraction before an end ellipsis, line
// spacing, tracking, tabular digits, weights, italic and quarter turns. Shapes are filled or stroked paths.
// The painter keeps a record of what it drew (boxes, texts with their final scale and whether they were
// cut, shapes and marks), in the piece's coordinates, for tests.
#pragma once

#include <cairo.h>

#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/media/picture_orientation.h"
#include "tapes/tape_facts.h"

namespace tessaron {

enum class TapeFace { display, system };
enum class TapeWeight { regular, medium, semibold, bold };
enum class TapeAlign { leading, centre, trailing };

// A text to lay out: its words, its type, and the box rules it keeps.
struct TapeText {
    std::string text;
    TapeFace face = TapeFace::system;
    double size = 10;  // points
    TapeWeight weight = TapeWeight::regular;
    bool italic = false;
    double tracking = 0;  // points added between letters
    bool tabular = false;
    double lineSpacing = 0;                                  // points between lines
    double width = std::numeric_limits<double>::infinity();  // the widest a line may be
    int maxLines = 0;                                        // 0: no limit
    double shrinkTo = 1;    // the smallest fraction of its size it may take before it is cut
    bool neverCut = false;  // always laid out at its full size and length
    TapeAlign align = TapeAlign::leading;
    TapeInk ink;

    // A text in the system face (DejaVu Sans) or the display face (Inter), otherwise as the defaults.
    static TapeText system(std::string text, double size, TapeInk ink,
                           TapeWeight weight = TapeWeight::regular) {
        TapeText t;
        t.text = std::move(text);
        t.size = size;
        t.ink = ink;
        t.weight = weight;
        return t;
    }
    static TapeText display(std::string text, double size, TapeInk ink) {
        TapeText t = system(std::move(text), size, ink);
        t.face = TapeFace::display;
        return t;
    }
};

// Where a laid-out text stands: its size, its first baseline, its scale and whether it was cut.
struct TapeTextBox {
    double width = 0;
    double height = 0;
    double baseline = 0;  // from its top
    double scale = 1;
    bool cut = false;
};

// Texts printed in capitals or small letters, by Unicode's case rules for no particular language.
std::string upperCased(std::string_view text);
std::string lowerCased(std::string_view text);
// The parts with `separator` between each two.
std::string joinTexts(const std::vector<std::string>& parts, std::string_view separator);

struct TapePoint {
    double x = 0;
    double y = 0;
};

class TapePainter {
public:
    // What was drawn, in the piece's coordinates (the bounds of anything turned).
    struct Drawn {
        enum class Kind { box, text, shape, mark };
        Kind kind = Kind::shape;
        std::string what;  // a text's words, a mark's or a shape's name
        double x = 0;
        double y = 0;
        double w = 0;
        double h = 0;
        TapeInk ink;
        double size = 0;  // a text's size before scaling
        double scale = 1;
        bool cut = false;
    };

    // A transparent picture of width × height points at `scale` pixels a point.
    TapePainter(double width, double height, double scale);
    ~TapePainter();
    TapePainter(const TapePainter&) = delete;
    TapePainter& operator=(const TapePainter&) = delete;

    cairo_t* cairo() { return cr_; }
    double scale() const { return scale_; }

    void save();
    void restore();
    void translate(double x, double y);
    // Turns about the current origin, anticlockwise for a positive number of quarter turns.
    void quarterTurns(int turns);
    void rotate(double radians);
    void clipRect(double x, double y, double w, double h);

    void fillRect(double x, double y, double w, double h, const TapeInk& ink, std::string what = "box");
    void fillPolygon(const std::vector<TapePoint>& points, const TapeInk& ink, std::string what = "polygon");
    void fillCircle(double cx, double cy, double diameter, const TapeInk& ink, std::string what = "dot");
    // An open path stroked with butt ends and mitred corners (limit 10).
    void strokePath(const std::vector<TapePoint>& points, double lineWidth, const TapeInk& ink,
                    std::string what = "stroke");
    // The outline of a rounded rectangle, stroked centred on the outline.
    void strokeRoundedRect(double x, double y, double w, double h, double radius, double lineWidth,
                           const TapeInk& ink, std::string what = "outline");
    void strokeCircle(double cx, double cy, double diameter, double lineWidth, const TapeInk& ink);
    // Makes a capsule (semicircular ends) fully transparent: the window cut through a label.
    void cutCapsule(double x, double y, double w, double h);

    // Measures a text as it would be laid out.
    TapeTextBox measure(const TapeText& text);
    // Lays out and draws a text with its box's top-left corner at (x, y); a text with a finite width is
    // aligned within that width.
    TapeTextBox text(const TapeText& text, double x, double y);
    // Draws a text laid out in a box of `length` × `thickness` turned a quarter turn anticlockwise
    // (quarterTurns 1: reads upwards) or clockwise (-1: reads downwards) about the centre of a box placed at
    // (x, y) that is `thickness` wide and `length` high.
    TapeTextBox turnedText(TapeText text, double x, double y, double thickness, double length,
                           int quarterTurns);

    // Adds a record entry for something drawn directly through cairo().
    void note(Drawn::Kind kind, std::string what, double x, double y, double w, double h, const TapeInk& ink);

    const std::vector<Drawn>& drawn() const { return drawn_; }
    // The picture as straight RGBA, top row first.
    RgbaImage image();

private:
    struct Layout;
    Layout layOut(const TapeText& text);
    void setInk(const TapeInk& ink);
    void bounds(double x, double y, double w, double h, double& bx, double& by, double& bw, double& bh) const;

    double scale_;
    int pixelWidth_;
    int pixelHeight_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::vector<Drawn> drawn_;
};

}  // namespace tessaron
