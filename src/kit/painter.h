// What kit views draw with: ImGui's draw list in points, in theme colours, with an optional record of
// every mark made so that tests can read a view's geometry without reading pixels. Every mark's opacity
// is multiplied by ImGui's style alpha, so a view dimmed by a pushed alpha dims whatever it paints (the
// record keeps the opacity drawn). Main thread.
#pragma once

#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

#include "kit/fonts.h"
#include "kit/theme.h"

namespace tessaron {

class Painter {
public:
    // One drawn mark: its bounds in points and its colour.
    struct Mark {
        enum class Kind { circle, rect, line, text, image, stroke };
        Kind kind = Kind::circle;
        ImVec2 min;
        ImVec2 max;
        RGB colour;
        double opacity = 1;
        std::string text;             // for text marks
        const void* image = nullptr;  // for image marks: what the texture shows
        float thickness = 0;          // for strokes: the line's width, points

        ImVec2 centre() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
    };

    // Draws into `list`; null draws nothing (recording still works).
    explicit Painter(ImDrawList* list) : m_list(list) {}
    // Draws into the current ImGui window, also recording into the kit context's recording when one is set.
    static Painter window();

    // Also keeps every mark in `marks` (null stops). The vector must outlive the painting.
    void record(std::vector<Mark>* marks) { m_marks = marks; }

    void circle(ImVec2 centre, float radius, const RGB& colour, double opacity = 1);
    void rect(ImVec2 min, ImVec2 max, const RGB& colour, double opacity = 1, float rounding = 0);
    void line(ImVec2 from, ImVec2 to, const RGB& colour, float thickness = 1, double opacity = 1);
    // A stop of a radial gradient: its distance from the gradient's centre, points, and its colour.
    struct GradientStop {
        float at = 0;
        RGBA colour;
    };
    // A disc of `radius` around `centre` filled by a radial gradient around `focus` (inside the disc)
    // through `stops` (by increasing distance; the first colour holds within the first, the last beyond
    // the last), at `opacity`. Recorded as a circle in the first stop's colour.
    void radial(ImVec2 centre, float radius, ImVec2 focus, const std::vector<GradientStop>& stops,
                double opacity = 1);
    // A disc of `radius` softened by `blur` points: solid to radius − blur, clear from radius + blur.
    // Recorded as a circle of `radius`.
    void softCircle(ImVec2 centre, float radius, float blur, const RGB& colour, double opacity = 1);
    // A line through `points`, `thickness` wide with round caps and joins, drawn over the share `upTo`
    // (0…1) of its length from the first point; nothing at 0. Recorded as a stroke around what is drawn.
    void polyline(const std::vector<ImVec2>& points, const RGB& colour, float thickness, double opacity = 1,
                  double upTo = 1);
    // A border `thickness` wide inside the edge of the rectangle min…max with corners of `rounding`
    // (a circle when the rounding is half its side). Recorded as a stroke over the rectangle.
    void outline(ImVec2 min, ImVec2 max, const RGB& colour, float thickness, double opacity = 1,
                 float rounding = 0);
    void text(const FontFace& face, ImVec2 topLeft, std::string_view text, const RGB& colour,
              double opacity = 1);

    // A convex polygon filled along the line from → to by `stops` (distances from `from` along that
    // line, points; one stop fills it flat), at `opacity`. Recorded as a rect over its bounds in the
    // first stop's colour.
    void fillPolygon(const std::vector<ImVec2>& points, ImVec2 from, ImVec2 to,
                     const std::vector<GradientStop>& stops, double opacity = 1);
    // A line through `points` (closed back to the first when `closed`), `thickness` wide, coloured along
    // from → to as fillPolygon is. Recorded as a stroke over its bounds.
    void strokePolygon(const std::vector<ImVec2>& points, bool closed, float thickness, ImVec2 from,
                       ImVec2 to, const std::vector<GradientStop>& stops, double opacity = 1);

    // A convex polygon textured from a premultiplied GL texture (`uvs` one per point), at `opacity`,
    // drawn with premultiplied blending; `image` names what the texture shows, for the record.
    void premultipliedPolygon(unsigned texture, const std::vector<ImVec2>& points,
                              const std::vector<ImVec2>& uvs, double opacity, const void* image);

    ImDrawList* list() const { return m_list; }

private:
    // `opacity` times ImGui's style alpha (1 without an ImGui context).
    double faded(double opacity) const;
    void keep(Mark::Kind kind, ImVec2 min, ImVec2 max, const RGB& colour, double opacity,
              std::string_view text = {}, const void* image = nullptr, float thickness = 0);

    ImDrawList* m_list;
    std::vector<Mark>* m_marks = nullptr;
    bool m_fading = true;  // off while one shape draws through another, so the alpha applies once
};

}  // namespace tessaron
