#include "kit/painter.h"

#include <algorithm>

#include "kit/colour.h"

namespace tessaron {

void Painter::circle(ImVec2 centre, float radius, const RGB& colour, double opacity) {
    if (m_list && radius > 0) m_list->AddCircleFilled(centre, radius, toImColour(colour, opacity));
    keep(Mark::Kind::circle, {centre.x - radius, centre.y - radius}, {centre.x + radius, centre.y + radius},
         colour, opacity);
}

void Painter::rect(ImVec2 min, ImVec2 max, const RGB& colour, double opacity, float rounding) {
    if (m_list) m_list->AddRectFilled(min, max, toImColour(colour, opacity), rounding);
    keep(Mark::Kind::rect, min, max, colour, opacity);
}

void Painter::line(ImVec2 from, ImVec2 to, const RGB& colour, float thickness, double opacity) {
    if (m_list) m_list->AddLine(from, to, toImColour(colour, opacity), thickness);
    keep(Mark::Kind::line, {std::min(from.x, to.x), std::min(from.y, to.y)},
         {std::max(from.x, to.x), std::max(from.y, to.y)}, colour, opacity);
}

void Painter::text(const FontFace& face, ImVec2 topLeft, std::string_view text, const RGB& colour,
                   double opacity) {
    if (m_list && face.font)
        m_list->AddText(face.font, face.size, topLeft, toImColour(colour, opacity), text.data(),
                        text.data() + text.size());
    const ImVec2 size = face.measure(text);
    keep(Mark::Kind::text, topLeft, {topLeft.x + size.x, topLeft.y + size.y}, colour, opacity, text);
}

void Painter::keep(Mark::Kind kind, ImVec2 min, ImVec2 max, const RGB& colour, double opacity,
                   std::string_view text) {
    if (m_marks) m_marks->push_back({kind, min, max, colour, opacity, std::string(text)});
}

}  // namespace tessaron
