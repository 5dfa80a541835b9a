/*
 * Turns rows of booleans into painted circles. The layout step works out positions relative to the
 * box, and drawing shifts them to the box's corner; the layout is computed anew on each draw.
 */
#include "cards/dot_picture.h"

#include <algorithm>

#include "kit/painter.h"

namespace tessaron {

std::vector<DotPicture::Dot> DotPicture::layout(const Rows& rows, ImVec2 size) {
    std::size_t columns = 0;
    for (const auto& row : rows) columns = std::max(columns, row.size());
    if (rows.empty() || columns == 0) return {};
    // Five rows of five in a 14 × 14 box use a grid of 7: pitch 2, diameter 1.48, inset 0.26. The
    // block starts at (14 - 10) / 2 = 2, so the first dot's square starts at 2.26.
    const std::size_t grid = std::max({rows.size(), columns, std::size_t{7}});
    const float pitch = std::min(size.x, size.y) / static_cast<float>(grid);
    const float diameter = 0.74f * pitch;
    const float inset = (pitch - diameter) / 2;
    const float left = (size.x - pitch * static_cast<float>(columns)) / 2;
    const float top = (size.y - pitch * static_cast<float>(rows.size())) / 2;
    std::vector<Dot> dots;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            if (rows[r][c])
                dots.push_back({.min = {left + pitch * static_cast<float>(c) + inset,
                                        top + pitch * static_cast<float>(r) + inset},
                                .diameter = diameter,
                                .row = static_cast<int>(r),
                                .column = static_cast<int>(c)});
    return dots;
}

void DotPicture::draw(Painter& painter, ImVec2 topLeft, ImVec2 size) const {
    for (const Dot& dot : layout(rows, size)) {
        // The layout gives a square's corner, while the circle is placed by its centre.
        const float radius = dot.diameter / 2;
        painter.circle({topLeft.x + dot.min.x + radius, topLeft.y + dot.min.y + radius}, radius, colour,
                       opacity);
    }
}

}  // namespace tessaron
