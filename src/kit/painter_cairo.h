// The Painter's marks on Cairo, for pictures of a kit drawing: each fills or strokes the same shape the
// draw list would, in points, with the gradients as Cairo patterns. Internal to the painter.
#pragma once

#include <imgui.h>

#include <string_view>
#include <vector>

#include "kit/fonts.h"
#include "kit/painter.h"

struct _cairo;

namespace tessaron::painter_cairo {

void circle(_cairo* cr, ImVec2 centre, float radius, const RGB& colour, double opacity);
void rect(_cairo* cr, ImVec2 min, ImVec2 max, const RGB& colour, double opacity, float rounding);
void line(_cairo* cr, ImVec2 from, ImVec2 to, const RGB& colour, float thickness, double opacity);
void text(_cairo* cr, const FontFace& face, ImVec2 topLeft, std::string_view text, const RGB& colour,
          double opacity);
void radial(_cairo* cr, ImVec2 centre, float radius, ImVec2 focus,
            const std::vector<Painter::GradientStop>& stops, double opacity);
// Round caps and joins.
void polyline(_cairo* cr, const std::vector<ImVec2>& points, const RGB& colour, float thickness,
              double opacity);
void outline(_cairo* cr, ImVec2 min, ImVec2 max, const RGB& colour, float thickness, double opacity,
             float rounding);
void polygon(_cairo* cr, const std::vector<ImVec2>& points, bool fill, bool closed, float thickness,
             ImVec2 from, ImVec2 to, const std::vector<Painter::GradientStop>& stops, double opacity);

}  // namespace tessaron::painter_cairo
