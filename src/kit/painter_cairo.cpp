// The Painter's Cairo target. Shapes are Cairo paths filled or stroked in the mark's colour; a radial
// fill is a pattern round the focus, clipped to its disc; a linear one runs along from → to with a stop
// at each of the stops' distances. Texts are shaped by Pango on the thread's context, in the family of
// the kit face drawn (Inter for the display face, DejaVu Sans otherwise, fontconfig filling in for a
// missing one), at the em ImGui's FreeType builder gives the face's size, each character advancing as
// far as the atlas says, with the baseline where the atlas puts it: the views measure their texts with
// the atlas, so a text painted here takes the room it was measured to take.
#include "kit/painter_cairo.h"

#include "kit/cairo_painter.h"

#include <cairo.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "kit/painter_gradient.h"
#include "kit/pango_faces.h"
#include "kit/shaped_text.h"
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

// The atlas's advance of each character of `text` (at `size` points), by the byte it starts at; the
// atlas reads the characters as its measure does.
std::vector<double> atlasAdvances(const ImFont& font, float size, std::string_view text) {
    std::vector<double> advances(text.size() + 1, 0.0);
    const double scale = size / font.FontSize;
    const char* s = text.data();
    const char* end = text.data() + text.size();
    while (s < end) {
        const auto at = static_cast<std::size_t>(s - text.data());
        unsigned int c = static_cast<unsigned char>(*s);
        if (c < 0x80) {
            ++s;
        } else {
            s += ImTextCharFromUtf8(&c, s, end);
            if (c == 0) break;
        }
        if (c == '\r') continue;
        const auto index = static_cast<int>(c);
        advances[at] =
            (index < font.IndexAdvanceX.Size ? font.IndexAdvanceX[index] : font.FallbackAdvanceX) * scale;
    }
    return advances;
}

// One line of text with its baseline starting at `origin`. Pango shapes each run and places the glyphs
// within a cluster; the cluster then advances as far as the atlas's characters in it (the last glyph
// of the cluster takes up the difference), so the line runs as wide as the atlas measures it. Without
// an atlas font, Pango's own advances stand.
void textLine(cairo_t* cr, PangoContext* context, const PangoFontDescription* description, const ImFont* font,
              float size, ImVec2 origin, std::string_view text) {
    if (text.empty()) return;
    const int length = static_cast<int>(text.size());
    const std::vector<double> advances = font ? atlasAdvances(*font, size, text) : std::vector<double>{};
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_font_desc_new(description));
    GList* items = pango_itemize(context, text.data(), 0, length, attributes, nullptr);
    pango_attr_list_unref(attributes);
    double x = origin.x;
    for (GList* it = items; it; it = it->next) {
        auto* item = static_cast<PangoItem*>(it->data);
        PangoGlyphString* glyphs = pango_glyph_string_new();
        pango_shape_full(text.data() + item->offset, item->length, text.data(), length, &item->analysis,
                         glyphs);
        if (font) {
            // The clusters' starts, so each knows the characters it covers.
            std::vector<int> starts(glyphs->log_clusters, glyphs->log_clusters + glyphs->num_glyphs);
            std::sort(starts.begin(), starts.end());
            starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
            // The run's advance so far, wanted and given, so Pango's whole units never drift.
            double wanted = 0;
            PangoGlyphUnit given = 0;
            for (int i = 0; i < glyphs->num_glyphs;) {
                const int cluster = glyphs->log_clusters[i];
                int last = i;
                int shaped = 0;
                for (int j = i; j < glyphs->num_glyphs && glyphs->log_clusters[j] == cluster; ++j) {
                    shaped += glyphs->glyphs[j].geometry.width;
                    last = j;
                }
                const auto next = std::upper_bound(starts.begin(), starts.end(), cluster);
                const int stop = next == starts.end() ? item->length : *next;
                for (int b = cluster; b < stop; ++b)
                    wanted += advances[static_cast<std::size_t>(item->offset + b)];
                const auto advance = static_cast<PangoGlyphUnit>(std::lround(wanted * PANGO_SCALE)) - given;
                glyphs->glyphs[last].geometry.width += advance - shaped;
                given += advance;
                i = last + 1;
            }
        }
        cairo_move_to(cr, x, origin.y);
        pango_cairo_show_glyph_string(cr, item->analysis.font, glyphs);
        x += static_cast<double>(pango_glyph_string_get_width(glyphs)) / PANGO_SCALE;
        pango_glyph_string_free(glyphs);
    }
    g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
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
    // Pango takes nothing but UTF-8; the atlas reads a broken byte as U+FFFD, as this does.
    std::string valid;
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        gchar* mended = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
        valid = mended;
        g_free(mended);
        text = valid;
    }
    // A text with characters the atlas lacks is set whole, as the window draws it (kit/shaped_text.h).
    if (!atlasDraws(face, text)) {
        shaped_text::paint(cr, face, topLeft, text, colour, opacity);
        return;
    }
    PangoContext* context = pangoThreadContext();
    PangoFontDescription* description = pango_faces::describe(context, face);
    // ImGui puts the baseline the atlas's ascent below the top, and each further line a size below.
    const ImFont* font = face.font && face.font->FontSize > 0 ? face.font : nullptr;
    const double ascent = font ? font->Ascent * face.size / font->FontSize : face.size * 0.8;
    // The atlas starts a text on a whole point.
    const float left = std::floor(topLeft.x);
    double top = std::floor(topLeft.y);
    cairo_new_path(cr);
    source(cr, colour, opacity);
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        textLine(cr, context, description, font, face.size, {left, static_cast<float>(top + ascent)},
                 text.substr(at, end - at));
        at = end + 1;
        top += face.size;
    }
    pango_font_description_free(description);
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
