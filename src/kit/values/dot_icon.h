// Dot icons: small pictures of 7 × 7 round dots, mostly animated through a few frames, shown beside the
// panels' controls. The catalogue gives each control row its icon by the row's label; the card tabs have
// three of their own. Icons are built in code on first use, never loaded, and shared afterwards. Plain
// data with no UI; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/view_choices.h"

namespace tessaron {

struct DotIcon {
    // One frame: row bytes from the top; column 0 (leftmost) is bit 6, column 6 bit 0, bit 7 is clear.
    using Frame = std::vector<std::uint8_t>;
    // A picture as text: one string per row from the top, "X" lit and anything else dark.
    using Rows = std::vector<std::string>;

    std::vector<Frame> frames;  // in display order; may be empty

    // Converts pictures to frames: characters past the seventh are ignored, missing ones are dark, and
    // each frame keeps as many rows as it was given.
    static DotIcon fromFrames(const std::vector<Rows>& frames);
    // A still icon: the one picture `rows`, converted as fromFrames() does.
    static DotIcon fromRows(const Rows& rows) { return fromFrames({rows}); }
    // Three frames that build a 7 × 7 picture up from the bottom: the picture, its lower three rows, its
    // lower five rows. Missing rows and cells count as dark.
    static std::vector<Rows> wipeFrames(const Rows& picture);

    // The icon of a control row's label (exact text); the placeholder for any other label.
    static const DotIcon& forLabel(std::string_view label);
    // Every label of the catalogue with its icon.
    static const std::map<std::string, DotIcon, std::less<>>& catalogue();

    // Dots where both row and column are 0, 3 or 6.
    static const DotIcon& placeholder();
    static const DotIcon& shapeTab();
    static const DotIcon& layerTab();
    static const DotIcon& musicTab();
    static const DotIcon& forTab(CardTab tab);
    // The folder of the export folder picker and the library's deck bar; one still frame.
    static const DotIcon& exportFolder();
};

// The builders the icons are drawn with, each giving a 7 × 7 picture. x = column − 3 and y = row − 3 are
// offsets from the centre cell.
namespace dot_icon_rows {
// Lit where `lit(row, column)` holds.
template <class Predicate>
DotIcon::Rows rowsFromPredicate(Predicate lit) {
    DotIcon::Rows rows(7, std::string(7, '.'));
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            if (lit(r, c)) rows[r][c] = 'X';
    return rows;
}
DotIcon::Rows squareRows();                                        // the square outline
const DotIcon::Rows& circleRows();                                 // the ring of radius 3, made once
DotIcon::Rows stripeRows(std::vector<int> indices, bool columns);  // whole columns (or rows) lit
DotIcon::Rows handRows(int dx, int dy);   // the circle with a hand from the centre towards (dx, dy)
DotIcon::Rows orbitRows(int dx, int dy);  // the circle with one cell at (2·dx, 2·dy)
DotIcon::Rows waveRows(int k);            // one period of a sine, shifted by step k, without gaps
DotIcon::Rows unionRows(const DotIcon::Rows& a, const DotIcon::Rows& b);
DotIcon::Rows rotateRows(const DotIcon::Rows& rows);  // a quarter turn clockwise
}  // namespace dot_icon_rows

}  // namespace tessaron
