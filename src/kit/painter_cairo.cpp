// The Painter's Cairo target. Shapes are Cairo paths filled or stroked in the mark's colour; a radial
// fill is a pattern round the focus, clipped to its disc; a linear one runs along from → to with a stop
// at each of the stops' distances. Texts are laid out by Pango on the thread's context, in the family
// of the kit face drawn (Inter for the display face, DejaVu Sans otherwise, fontconfig filling in for a
// missing one), at the face's size, with the baseline where ImGui's atlas puts it.
#include "kit/painter_cairo.h"

#include "kit/cairo_painter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "kit/painter_gradient.h"
#include "tapes/pango_thread.h"

namespace tessaron {

namespace {
// The one Cairo target of the thread and the draw list that stands for it.
thread_local cairo_t* t_target = nullptr;
thread_local const ImDrawList* t_stand = nullptr;
}  // namespace

CairoPainter::CairoPainter(cairo_t* context) : m_previous(t_target), m_previousStand(t_stand) {
    t_target = context;
    t_stand = &m_stand;
}

CairoPainter::~CairoPainter() {
    t_target = m_previous;
    t_stand = m_previousStand;
}

cairo_t* CairoPainter::targetOf(const ImDrawList* list) {
    return list && list == t_stand ? t_target : nullptr;
}

namespace painter_cairo {
namespace {

void source(cairo_t* cr, const RGB& colour, double opacity) {
    cairo_set_source_rgba(cr, std::clamp(colour.r, 0.0, 1.0), std::clamp(colour.g, 0.0, 1.0),
                          std::clamp(colour.b, 0.0, 1.0), std::clamp(opacity, 0.0, 1.0));
}

// A rectangle with corners of `rounding` (at most half its shorter side).
void roundedPath(cairo_t* cr, ImVec2 min, ImVec2 max, float rounding) {
    const double w = max.x - min.x, h = max.y - min.y;
    const double r = std::clamp(static_cast<double>(rounding), 0.0, std::min(w, h) / 2);
    if (r <= 0) {
        cairo_rectangle(cr, min.x, min.y, w, h);
        return;
    }
    constexpr double kPi = std::numbers::pi;
    cairo_new_sub_path(cr);
    cairo_arc(cr, max.x - r, min.y + r, r, -kPi / 2, 0);
    cairo_arc(cr, max.x - r, max.y - r, r, 0, kPi / 2);
    cairo_arc(cr, min.x + r, max.y - r, r, kPi / 2, kPi);
    cairo_arc(cr, min.x + r, min.y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

void addStop(cairo_pattern_t* pattern, double offset, const RGBA& c, double opacity) {
    cairo_pattern_add_color_stop_rgba(pattern, std::clamp(offset, 0.0, 1.0), std::clamp(c.rgb.r, 0.0, 1.0),
                                      std::clamp(c.rgb.g, 0.0, 1.0), std::clamp(c.rgb.b, 0.0, 1.0),
                                      std::clamp(c.opacity * opacity, 0.0, 1.0));
}

// The Pango family of a kit face.
const char* familyOf(const FontFace& face, bool* light) {
    *light = false;
    if (!face.font) return "DejaVu Sans";
    const ImFont* sans = Font::ui17().font;
    for (float size : {17.0f, 34.0f})
        if (face.font == Font::glyphic(size).font && Font::glyphic(size).font != sans &&
            Font::glyphic(size).font != Font::ui13().font)
            return "Inter";
    if (face.font == Font::mono12().font && face.font != Font::ui13().font) return "DejaVu Sans Mono";
    if (const std::optional<FontFace> plus = Font::plus72(); plus && face.font == plus->font) {
        *light = true;
        return "DejaVu Sans";
    }
    return "DejaVu Sans";
}

}  // namespace

void circle(cairo_t* cr, ImVec2 centre, float radius, const RGB& colour, double opacity) {
    if (!(radius > 0)) return;
    cairo_new_path(cr);
    cairo_arc(cr, centre.x, centre.y, radius, 0, 2 * std::numbers::pi);
    source(cr, colour, opacity);
    cairo_fill(cr);
}

void rect(cairo_t* cr, ImVec2 min, ImVec2 max, const RGB& colour, double opacity, float rounding) {
    if (!(max.x > min.x) || !(max.y > min.y)) return;
    cairo_new_path(cr);
    roundedPath(cr, min, max, rounding);
    source(cr, colour, opacity);
    cairo_fill(cr);
}

void line(cairo_t* cr, ImVec2 from, ImVec2 to, const RGB& colour, float thickness, double opacity) {
    cairo_new_path(cr);
    cairo_move_to(cr, from.x, from.y);
    cairo_line_to(cr, to.x, to.y);
    cairo_set_line_width(cr, thickness);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    source(cr, colour, opacity);
    cairo_stroke(cr);
}

void text(cairo_t* cr, const FontFace& face, ImVec2 topLeft, std::string_view text, const RGB& colour,
          double opacity) {
    if (text.empty()) return;
    bool light = false;
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, familyOf(face, &light));
    if (light) pango_font_description_set_weight(description, PANGO_WEIGHT_ULTRALIGHT);
    pango_font_description_set_absolute_size(description, face.size * PANGO_SCALE);
    PangoLayoutPtr layout(pango_layout_new(pangoThreadContext()));
    pango_layout_set_font_description(layout.get(), description);
    pango_font_description_free(description);
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    // ImGui puts the baseline the atlas's ascent below the top.
    const double ascent = face.font && face.font->FontSize > 0
                              ? face.font->Ascent * face.size / face.font->FontSize
                              : face.size * 0.8;
    const double baseline = static_cast<double>(pango_layout_get_baseline(layout.get())) / PANGO_SCALE;
    cairo_new_path(cr);
    cairo_move_to(cr, topLeft.x, topLeft.y + ascent - baseline);
    source(cr, colour, opacity);
    pango_cairo_show_layout(cr, layout.get());
}

void radial(cairo_t* cr, ImVec2 centre, float radius, ImVec2 focus,
            const std::vector<Painter::GradientStop>& stops, double opacity) {
    if (stops.empty() || !(radius > 0) || !(opacity > 0)) return;
    // The focus kept inside the disc, as on the draw list.
    const ImVec2 off{focus.x - centre.x, focus.y - centre.y};
    const float offLength = std::hypot(off.x, off.y);
    if (offLength > radius * 0.95f) {
        const float k = radius * 0.95f / offLength;
        focus = {centre.x + off.x * k, centre.y + off.y * k};
    }
    const double reach = std::max(static_cast<double>(stops.back().at), 1e-3);
    cairo_pattern_t* pattern = cairo_pattern_create_radial(focus.x, focus.y, 0, focus.x, focus.y, reach);
    for (const Painter::GradientStop& stop : stops)
        addStop(pattern, std::max(static_cast<double>(stop.at), 0.0) / reach, stop.colour, opacity);
    if (stops.front().at > 0) addStop(pattern, 0, stops.front().colour, opacity);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_new_path(cr);
    cairo_arc(cr, centre.x, centre.y, radius, 0, 2 * std::numbers::pi);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
}

void polyline(cairo_t* cr, const std::vector<ImVec2>& points, const RGB& colour, float thickness,
              double opacity) {
    if (points.empty() || !(opacity > 0)) return;
    cairo_new_path(cr);
    cairo_move_to(cr, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
    if (points.size() == 1) cairo_line_to(cr, points[0].x, points[0].y);  // a dot of the round cap
    cairo_set_line_width(cr, thickness);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    source(cr, colour, opacity);
    cairo_stroke(cr);
}

void outline(cairo_t* cr, ImVec2 min, ImVec2 max, const RGB& colour, float thickness, double opacity,
             float rounding) {
    if (!(opacity > 0) || !(thickness > 0)) return;
    const float half = thickness / 2;
    cairo_new_path(cr);
    roundedPath(cr, {min.x + half, min.y + half}, {max.x - half, max.y - half},
                std::max(rounding - half, 0.0f));
    cairo_set_line_width(cr, thickness);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    source(cr, colour, opacity);
    cairo_stroke(cr);
}

void polygon(cairo_t* cr, const std::vector<ImVec2>& points, bool fill, bool closed, float thickness,
             ImVec2 from, ImVec2 to, const std::vector<Painter::GradientStop>& stops, double opacity) {
    if (points.size() < 2 || stops.empty()) return;
    cairo_new_path(cr);
    cairo_move_to(cr, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
    if (fill || closed) cairo_close_path(cr);
    // The pattern along from → to, from the first stop's distance to the last's.
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double length = std::hypot(dx, dy);
    const double a0 = stops.front().at, a1 = stops.back().at;
    cairo_pattern_t* pattern = nullptr;
    if (length > 0 && a1 > a0) {
        const double ux = dx / length, uy = dy / length;
        pattern = cairo_pattern_create_linear(from.x + ux * a0, from.y + uy * a0, from.x + ux * a1,
                                              from.y + uy * a1);
        for (const Painter::GradientStop& stop : stops)
            addStop(pattern, (stop.at - a0) / (a1 - a0), stop.colour, opacity);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    } else {
        const RGBA c = gradientColour(stops, 0);
        pattern = cairo_pattern_create_rgba(std::clamp(c.rgb.r, 0.0, 1.0), std::clamp(c.rgb.g, 0.0, 1.0),
                                            std::clamp(c.rgb.b, 0.0, 1.0),
                                            std::clamp(c.opacity * opacity, 0.0, 1.0));
    }
    cairo_set_source(cr, pattern);
    if (fill) {
        cairo_fill(cr);
    } else {
        cairo_set_line_width(cr, thickness);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_stroke(cr);
    }
    cairo_pattern_destroy(pattern);
}

}  // namespace painter_cairo
}  // namespace tessaron
