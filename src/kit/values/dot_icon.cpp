// The catalogue is written as code: each icon is a few fixed pictures or a geometric rule over the grid,
// called once per frame with the frame's step. Pictures shared between icons come from the same builder.
#include "kit/values/dot_icon.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <utility>

namespace tessaron {

using Rows = DotIcon::Rows;

namespace dot_icon_rows {

Rows squareRows() {
    return rowsFromPredicate([](int r, int c) { return r == 0 || r == 6 || c == 0 || c == 6; });
}

// Lights the cells whose distance from the centre cell (3, 3) is within half a cell of 3. The cell
// two across and two down is at 2.83 and is lit; three across and two down is at 3.61 and is not.
// The picture is worked out once and handed out by reference.
const Rows& circleRows() {
    static const Rows rows = rowsFromPredicate([](int r, int c) {
        const double x = c - 3, y = r - 3;
        return std::fabs(std::sqrt(x * x + y * y) - 3) < 0.5;
    });
    return rows;
}

// Full-length lines at the listed rows, or at the listed columns when `columns` is set. An index
// outside 0…6 matches no cell, and an empty list gives a blank picture.
Rows stripeRows(std::vector<int> indices, bool columns) {
    return rowsFromPredicate([&](int r, int c) {
        const int at = columns ? c : r;
        for (int i : indices)
            if (i == at) return true;
        return false;
    });
}

namespace {
// Lights single cells given as (x, y) steps from the centre, y pointing down. `rows` is taken by
// value, so adding cells to `circleRows()` leaves the shared picture as it was.
Rows withCells(Rows rows, std::initializer_list<std::pair<int, int>> offsets) {
    for (auto [x, y] : offsets)
        if (x >= -3 && x <= 3 && y >= -3 && y <= 3) rows[y + 3][x + 3] = 'X';
    return rows;
}
}  // namespace

// A clock hand in the circle: the centre and two cells in the direction (dx, dy). With unit steps
// it ends two cells out, just inside the outline at distance 3.
Rows handRows(int dx, int dy) { return withCells(circleRows(), {{0, 0}, {dx, dy}, {2 * dx, 2 * dy}}); }

// Only the end cell of such a hand, so the direction shows as one dot running round inside the
// circle.
Rows orbitRows(int dx, int dy) { return withCells(circleRows(), {{2 * dx, 2 * dy}}); }

// One sine period over the seven columns, moved on by 1.75 columns, a quarter period, for each
// `k`. Four frames therefore make a closed loop.
Rows waveRows(int k) {
    Rows rows(7, std::string(7, '.'));
    int previous = 0;
    for (int c = 0; c < 7; ++c) {
        // The sine is scaled to 0…6, so the rounded row is a valid index. For k = 0 the columns
        // give rows 3, 1, 0, 2, 4, 6, 5.
        const double value = std::sin((1.75 * k + c) * (-M_PI) / 3.5) * 3 + 3;
        const int y = static_cast<int>(std::lround(value));
        rows[y][c] = 'X';
        // Where the curve moves two rows or more between columns, the rows in between are lit in
        // the new column, so that the line has no holes. From row 2 to row 4, row 3 is added.
        // Column 0 has no neighbour to join.
        if (c >= 1 && std::abs(y - previous) >= 2)
            for (int between = std::min(y, previous) + 1; between < std::max(y, previous); ++between)
                rows[between][c] = 'X';
        previous = y;
    }
    return rows;
}

// Reads both pictures at each cell without a bounds check, so both must be full 7 × 7 pictures.
Rows unionRows(const Rows& a, const Rows& b) {
    return rowsFromPredicate([&](int r, int c) { return a[r][c] == 'X' || b[r][c] == 'X'; });
}

// A quarter turn clockwise: the new cell (r, c) comes from the old (6 - c, r), so the old top
// middle (0, 3) lands at the right middle (3, 6). The picture must be a full 7 × 7; repeated calls
// give the half and three-quarter turns.
Rows rotateRows(const Rows& rows) {
    return rowsFromPredicate([&](int r, int c) { return rows[6 - c][r] == 'X'; });
}

}  // namespace dot_icon_rows

using namespace dot_icon_rows;

// Packs each row of text into a byte, the leftmost column in bit 6 and the rightmost in bit 0:
// "X.....X" becomes 0x41. Any character other than a capital X is a dark dot.
DotIcon DotIcon::fromFrames(const std::vector<Rows>& frames) {
    DotIcon icon;
    icon.frames.reserve(frames.size());
    for (const Rows& rows : frames) {
        Frame frame;
        frame.reserve(rows.size());
        for (const std::string& row : rows) {
            std::uint8_t byte = 0;
            // Columns past the seventh are ignored, which also keeps the shift from going below
            // zero. A shorter row leaves its right-hand dots dark.
            for (std::size_t i = 0; i < row.size() && i < 7; ++i)
                if (row[i] == 'X') byte |= static_cast<std::uint8_t>(1u << (6 - i));
            frame.push_back(byte);
        }
        icon.frames.push_back(std::move(frame));
    }
    return icon;
}

// Three frames that fill the picture from the bottom: the whole picture, its rows from 4 down,
// then its rows from 2 down. Played round, the last step leads back to the whole picture, which is
// also the frame a still icon would start from.
std::vector<Rows> DotIcon::wipeFrames(const Rows& picture) {
    auto keepFrom = [&](int firstRow) {
        return rowsFromPredicate([&](int r, int c) {
            // The size tests let a picture with missing rows or short rows through; its absent
            // cells stay dark.
            return r >= firstRow && r < static_cast<int>(picture.size()) &&
                   c < static_cast<int>(picture[r].size()) && picture[r][c] == 'X';
        });
    };
    // The order matters: the whole picture is frame 0, and the two partial ones grow towards it.
    return {picture, keepFrom(4), keepFrom(2)};
}

namespace {

// Shorthand for the catalogue below.
using Lit = std::function<bool(int r, int c, int x, int y)>;
// Gives a rule each cell twice: as row and column from the top left, and as x and y from the
// centre, both -3…3 with y pointing down. Rules pick whichever makes them shorter.
Rows rule(const Lit& lit) {
    return rowsFromPredicate([&](int r, int c) { return lit(r, c, c - 3, r - 3); });
}
// Takes the rows as they are typed, with no check of their size. A picture that goes on to
// `rotateRows` or `unionRows` needs seven rows of seven characters.
Rows fixed(std::initializer_list<const char*> rows) { return Rows(rows.begin(), rows.end()); }
double distance(int x, int y) { return std::sqrt(double(x * x + y * y)); }

// Shared pictures.
Rows fullBlock() {
    return rule([](int, int, int, int) { return true; });
}
Rows chequer() {
    return rule([](int r, int c, int, int) { return (r + c) % 2 == 0; });
}
Rows risingDiagonal() {
    return rule([](int r, int c, int, int) { return r + c == 6; });
}
Rows middleRow() { return stripeRows({3}, false); }
Rows roundedSquare() {
    // The edge without its four corners, plus the cell diagonally inside each corner, which keeps
    // the outline joined where the corner was cut.
    return rule([](int r, int c, int, int) {
        const bool edge = r == 0 || r == 6 || c == 0 || c == 6;
        const bool corner = (r == 0 || r == 6) && (c == 0 || c == 6);
        return (edge && !corner) || ((r == 1 || r == 5) && (c == 1 || c == 5));
    });
}
// An outline one cell thick, by the same half-cell test as `circleRows`. Radius 1 gives the eight
// cells round the centre, as the diagonal ones at 1.41 count too; radius 2 gives twelve cells.
Rows ring(double radius) {
    return rule([=](int, int, int x, int y) { return std::fabs(distance(x, y) - radius) < 0.5; });
}
// The quarter cell of slack rounds off the shape. Radius 0 is the centre dot, 1 a plus of five
// cells, and 2 also takes in the cells at 2.24 but not the corners at 2.83.
Rows disc(double radius) {
    return rule([=](int, int, int x, int y) { return distance(x, y) <= radius + 0.25; });
}
// The outline of a square `half` cells from the centre: 0 is a single dot, 1 a hollow 3 × 3
// square, 3 the edge of the grid.
Rows centredSquare(int half) {
    return rule([=](int, int, int x, int y) { return std::max(std::abs(x), std::abs(y)) == half; });
}
// A hollow 3 × 3 swatch with its top-left cell at (row, column), filled when asked.
bool swatch(int r, int c, int top, int left, bool filled) {
    if (r < top || r > top + 2 || c < left || c > left + 2) return false;
    return filled || !(r == top + 1 && c == left + 1);
}
// An arrowhead pointing right, with its tip in the middle row at column k + 3 and its ends at
// column k. It fits the grid whole for k from 0 to 3.
Rows speedChevron(int k) {
    return rule([=](int r, int c, int, int) { return c == k + 3 - std::abs(r - 3); });
}
// Short ticks on the even columns, three rows high, with the tick at column 2k drawn at full
// height. Values 0 to 3 move that mark from the left edge to the right.
Rows playhead(int k) {
    return rule([=](int r, int c, int, int) { return c % 2 == 0 && (c == 2 * k || (r >= 2 && r <= 4)); });
}
Rows smear(int k) {
    // Each entry is a row, the column its dash starts at, and the length of the dash.
    static constexpr int segments[4][3] = {{0, 0, 3}, {2, 2, 5}, {4, 1, 4}, {6, 4, 3}};
    return rule([=](int r, int c, int, int) {
        // Columns wrap round, so a dash that leaves on the right comes back on the left. The
        // second + 7 is there because % keeps the sign: for the dash at 4 of length 3 and k = 1,
        // column 0 gives -5, then 2, which is lit.
        for (const auto& s : segments)
            if (r == s[0] && ((c - s[1] - k) % 7 + 7) % 7 < s[2]) return true;
        return false;
    });
}
// A fixed 2 × 2 block in the top right corner with a trail of dots running down to the bottom
// left, the nearest first. `added` counts the trail's dots and must not exceed the three in
// `cells`.
Rows lengthFrame(int added) {
    static constexpr int cells[3][2] = {{4, 2}, {2, 4}, {0, 6}};  // (column, row)
    return rule([=](int r, int c, int, int) {
        if (r <= 1 && c >= 5) return true;
        for (int i = 0; i < added; ++i)
            if (c == cells[i][0] && r == cells[i][1]) return true;
        return false;
    });
}
// Two hollow 4 × 4 squares, top left and bottom right, that share the centre cell.
Rows offsetSquares() {
    return rule([](int r, int c, int, int) {
        const bool first = r <= 3 && c <= 3 && (r == 0 || r == 3 || c == 0 || c == 3);
        const bool second = r >= 3 && c >= 3 && (r == 3 || r == 6 || c == 3 || c == 6);
        return first || second;
    });
}
// Calls `frame` with 0 to count - 1 in order. Many rules below index a small table with that
// number, so `count` must not be larger than the table.
std::vector<Rows> framesOf(int count, const std::function<Rows(int)>& frame) {
    std::vector<Rows> frames;
    for (int k = 0; k < count; ++k) frames.push_back(frame(k));
    return frames;
}

// The catalogue's labels in the order they are added, each with its frames.
std::map<std::string, DotIcon, std::less<>> buildCatalogue() {
    circleRows();  // several icons use it
    std::map<std::string, DotIcon, std::less<>> table;
    // `emplace` leaves an existing entry alone, so a label added twice would keep its first icon.
    auto add = [&](const char* label, std::vector<Rows> frames) {
        table.emplace(label, DotIcon::fromFrames(frames));
    };
    // The source must have been added by then, as `at` throws for a label that is not in the table
    // yet. Keep each copy below its source.
    auto copy = [&](const char* label, const char* from) { table.emplace(label, table.at(from)); };
    // Line positions for four, two and three lines across the grid, used for columns and for rows
    // by the four grid icons.
    const std::vector<std::vector<int>> gridLists{{0, 2, 4, 6}, {0, 6}, {0, 3, 6}};

    add("Grid X", framesOf(3, [&](int k) { return stripeRows(gridLists[k], true); }));
    add("Grid Y", framesOf(3, [&](int k) { return stripeRows(gridLists[k], false); }));
    // Two lines that move apart, at columns 2 and 4, then 1 and 5, then 0 and 6.
    add("Spacing", framesOf(3, [](int k) { return stripeRows({2 - k, 4 + k}, true); }));
    add("Shape", {squareRows(), circleRows(), rule([](int r, int c, int, int) {
                      return c >= 2 && c <= 4 && !((r == 0 || r == 6) && c != 3);
                  })});
    add("Columns",
        framesOf(3, [&](int k) { return unionRows(squareRows(), stripeRows(gridLists[k], true)); }));
    add("Rows", framesOf(3, [&](int k) { return unionRows(squareRows(), stripeRows(gridLists[k], false)); }));
    add("Shift", {fixed({".......", ".......", "XXX....", "XXX....", "XXX....", ".......", "......."}),
                  fixed({".......", ".......", "..XXX..", "..XXX..", "..XXX..", ".......", "......."}),
                  fixed({".......", ".......", "....XXX", "....XXX", "....XXX", ".......", "......."})});
    add("Zoom", {centredSquare(1), squareRows()});
    // The centre line stays while a pair of lines closes in on it from distance 3 to 2 to 1.
    add("Folds", framesOf(3, [](int k) {
            return rule([=](int, int, int x, int) { return x == 0 || std::abs(x) == 3 - k; });
        }));
    add("Size", {fixed({".......", ".......", "..XXX..", "..XXX..", "..XXX..", ".......", "......."}),
                 fixed({"..XXX..", ".XXXXX.", "XXXXXXX", "XXXXXXX", "XXXXXXX", ".XXXXX.", "..XXX.."})});
    add("Angle", framesOf(3, [](int k) {
            const double slope = 0.5 * (1 << k);  // rise per column: 0.5, 1, 2
            return rule([=](int r, int c, int, int) {
                // A base line and a ray from the bottom left corner. At slope 2 the ray climbs 0,
                // 2, 4, 6 and then leaves the grid at the top, so columns 4 to 6 show only the
                // base line.
                return r == 6 || (6 - r) == static_cast<int>(std::lround(c * slope));
            });
        }));
    add("Gain", framesOf(3, [](int k) {
            // Bars on the even columns that grow to the right. The integer division rounds down:
            // column 6 is three cells high for k = 0 and the full seven for k = 2, while column 0
            // stays at one cell.
            return rule([=](int r, int c, int, int) { return c % 2 == 0 && r >= 6 - c * (k + 1) / 3; });
        }));
    add("Paper", {fixed({"XXXX...", "X..XX..", "X...XX.", "X....XX", "X.....X", "X.....X", "XXXXXXX"}),
                  fixed({"XXXX...", "X..XX..", "X.XXXX.", "X....XX", "X.XXX.X", "X.....X", "XXXXXXX"})});
    // Three swatches; the first frame has them hollow, and each later frame fills one.
    add("Colour", framesOf(4, [](int k) {
            return rule([=](int r, int c, int, int) {
                return swatch(r, c, 0, 2, k == 1) || swatch(r, c, 4, 0, k == 2) || swatch(r, c, 4, 4, k == 3);
            });
        }));
    add("Contrast",
        {fullBlock(), rule([](int, int c, int, int) { return c <= 3; }),
         unionRows(circleRows(), rule([](int, int c, int x, int y) { return c <= 3 && distance(x, y) < 3; })),
         circleRows()});
    add("Backdrop", {chequer(), rule([](int, int, int x, int y) { return distance(x, y) > 2.2; })});
    add("Amount", framesOf(5, [](int k) {
            // Rows filled from the bottom of the square. The edge is lit in any case, so height 1
            // looks like the empty square and 6 already like the full one.
            static constexpr int heights[5] = {1, 3, 4, 6, 7};
            return unionRows(squareRows(), rule([=](int r, int, int, int) { return r >= 7 - heights[k]; }));
        }));
    add("Bulge", {roundedSquare(), squareRows(), circleRows()});
    // Blanks the middle 1, 3 and then 5 columns, so the two halves draw apart.
    add("Split",
        framesOf(3, [](int k) { return rule([=](int, int, int x, int) { return std::abs(x) > k; }); }));
    add("Scanlines", {stripeRows({0, 2, 4, 6}, false), stripeRows({1, 3, 5}, false)});
    add("Frame", {squareRows(), unionRows(squareRows(), centredSquare(1))});
    add("Radius", {ring(1), ring(2), circleRows()});
    add("Threshold", framesOf(4, [](int k) {
            // The solid line rises and comes back, with a chequered area below it. Row 3 is listed
            // twice so that the loop returns the way it went.
            static constexpr int lines[4] = {5, 3, 1, 3};
            return rule(
                [=](int r, int c, int, int) { return r == lines[k] || (r > lines[k] && (r + c) % 2 == 0); });
        }));
    add("Tint", framesOf(4, [](int k) {
            return unionRows(circleRows(), rule([=](int r, int, int x, int y) {
                                 // The strict < 3 limits the filling to the inside of the circle;
                                 // its level rises by one row with each frame.
                                 return r >= 5 - k && distance(x, y) < 3;
                             }));
        }));
    add("Scale", framesOf(4, [](int k) { return centredSquare(k); }));
    add("Speed", {unionRows(speedChevron(0), speedChevron(3)), speedChevron(0), speedChevron(3)});
    add("Detail", framesOf(3, [](int k) {
            // Dots at every third, second and then single cell: 9, 16 and 49 of them. The step
            // must stay above zero, as it is a divisor.
            const int step = 3 - k;
            return rule([=](int r, int c, int, int) { return r % step == 0 && c % step == 0; });
        }));
    const Rows spiral = fixed({"XXXXXXX", "X.....X", "X.XXX.X", "X.X.X.X", "X.X...X", "X.XXXXX", "X......"});
    add("Twist", {spiral, rotateRows(spiral), rotateRows(rotateRows(spiral)),
                  rotateRows(rotateRows(rotateRows(spiral)))});
    // Seven frames, since a shift of seven columns brings the dashes back to where they began.
    add("Smear", framesOf(7, smear));
    // The hand points up, right, down and left; y points down, so (0, -1) is up.
    add("Spin", {handRows(0, -1), handRows(1, 0), handRows(0, 1), handRows(-1, 0)});
    add("Point", {rule([](int, int, int x, int y) { return x == 0 && y == 0; }),
                  rule([](int, int, int x, int y) { return std::abs(x) + std::abs(y) <= 1; })});
    const Rows depth2 =
        rule([](int, int, int x, int y) { return y == 0 || (std::abs(y) == 1 && std::abs(x) <= 2); });
    add("Depth", {middleRow(), depth2, unionRows(depth2, rule([](int, int, int x, int y) {
                                                     return std::abs(y) == 2 && std::abs(x) <= 1;
                                                 }))});
    add("Life",
        {circleRows(), rule([](int r, int c, int x, int y) {
             return std::fabs(distance(x, y) - 3) < 0.5 && !(r < 3 && c > 3);
         }),
         rule([](int, int c, int x, int y) { return std::fabs(distance(x, y) - 3) < 0.5 && c < 3; })});
    add("Mix", framesOf(4, [](int k) {
            // Radius 1 comes again at the end, so that the disc shrinks back in a step instead of
            // jumping.
            static constexpr double radii[4] = {0, 1, 2, 1};
            return unionRows(circleRows(), disc(radii[k]));
        }));
    add("Posterize", {risingDiagonal(), rule([](int r, int c, int, int) {
                          // Stairs two columns wide and two rows thick: columns 0 and 1 light rows
                          // 6 and 5, columns 2 and 3 rows 4 and 3. In column 6 the second row
                          // would be -1, which matches no cell.
                          return r == 6 - (c / 2) * 2 || r == 5 - (c / 2) * 2;
                      })});
    add("Palette", {rule([](int r, int c, int, int) { return (r <= 1 || r >= 5) && (c <= 1 || c >= 5); }),
                    rule([](int r, int c, int, int) {
                        return (r <= 1 || r >= 5 || c <= 1 || c >= 5) && (r + c) % 2 == 0;
                    })});
    add("Pattern", {stripeRows({0, 2, 4, 6}, false), chequer(),
                    rule([](int r, int c, int, int) { return (r + c) % 3 == 0; })});
    add("Hold", framesOf(3, [](int k) {
            static constexpr int reach[3] = {2, 1, 3};
            return rule([=](int, int c, int, int y) {
                return (c == 1 || c == 2 || c == 4 || c == 5) && std::abs(y) <= reach[k];
            });
        }));
    add("Every", framesOf(4, playhead));
    add("Inks", framesOf(3, [](int k) {
            // Each frame keeps the earlier marks and adds the next; a mark is a plus of five cells
            // round its centre.
            static constexpr int centres[3][2] = {{1, 1}, {5, 1}, {3, 5}};  // (column, row)
            return rule([=](int r, int c, int, int) {
                for (int i = 0; i <= k; ++i)
                    if (std::abs(c - centres[i][0]) + std::abs(r - centres[i][1]) <= 1) return true;
                return false;
            });
        }));
    // The same two squares along the other diagonal, bottom left and top right. The frames below
    // switch between the two arrangements.
    const Rows crossed = rule([](int r, int c, int, int) {
        const bool first = r >= 3 && c <= 3 && (r == 3 || r == 6 || c == 0 || c == 3);
        const bool second = r <= 3 && c >= 3 && (r == 0 || r == 3 || c == 3 || c == 6);
        return first || second;
    });
    add("Offset", {offsetSquares(), crossed, offsetSquares()});
    add("Balance", framesOf(3, [](int k) {
            return rule([=](int r, int c, int, int) {
                // The division drops fractions, so only the end cells leave row 3. For k = 0 the
                // left end is at row 4 and the right end at row 2, k = 1 is level, and k = 2 tips
                // the other way.
                const int beam = 3 + (k - 1) * (c - 3) / 3;
                return (c == 3 && r >= 5) || (r == beam && r <= 4);
            });
        }));
    add("Span", framesOf(3, [](int k) {
            const int half = k + 1;
            return rule([=](int, int, int x, int y) {
                return (y == 0 && std::abs(x) <= half) || (std::abs(x) == half && std::abs(y) <= 1);
            });
        }));
    const Rows arrowUp = fixed({"...X...", "..XXX..", ".X.X.X.", "...X...", "...X...", "...X...", "...X..."});
    add("Direction", {arrowUp, rotateRows(arrowUp), rotateRows(rotateRows(arrowUp)),
                      rotateRows(rotateRows(rotateRows(arrowUp)))});
    // A straight line, a curve that starts flat and one that starts steep. The + 3 before dividing
    // by 6 rounds to the nearest row: the second climbs 0, 0, 1, 2, 3, 4, 6 cells. The third is
    // the second turned by half a turn.
    add("Curve", {risingDiagonal(), rule([](int r, int c, int, int) { return r == 6 - (c * c + 3) / 6; }),
                  rule([](int r, int c, int, int) { return r == ((6 - c) * (6 - c) + 3) / 6; })});
    // Dividing and multiplying again rounds the column down to the start of its tread, two columns
    // wide in the second frame and three in the third.
    add("Steps", {risingDiagonal(), rule([](int r, int c, int, int) { return r == 6 - (c / 2) * 2; }),
                  rule([](int r, int c, int, int) { return r == 6 - (c / 3) * 3; })});
    // The full trail comes first, then the trail builds up again from nothing.
    add("Length", {lengthFrame(3), lengthFrame(0), lengthFrame(1), lengthFrame(2)});
    add("Drift", framesOf(3, [](int k) {
            // A 2 × 2 block going from the lower left to the upper right, two columns and two rows
            // a frame.
            return rule(
                [=](int r, int c, int, int) { return c / 2 == k && r >= 4 - 2 * k && r <= 5 - 2 * k; });
        }));
    // Two rings of radius 2 whose centres lie one cell left and right of the middle. The second
    // frame also fills the cells inside both.
    add("Blend",
        {rule([](int, int, int x, int y) {
             return std::fabs(distance(x + 1, y) - 2) < 0.5 || std::fabs(distance(x - 1, y) - 2) < 0.5;
         }),
         rule([](int, int, int x, int y) {
             return std::fabs(distance(x + 1, y) - 2) < 0.5 || std::fabs(distance(x - 1, y) - 2) < 0.5 ||
                    (distance(x + 1, y) < 2 && distance(x - 1, y) < 2);
         })});
    add("Where", {fixed({"...X...", "...X...", ".......", "XX.X.XX", ".......", "...X...", "...X..."}),
                  fixed({"...X...", ".XXXXX.", ".X...X.", "XX.X.XX", ".X...X.", ".XXXXX.", "...X..."})});
    add("Spread", {rule([](int, int, int x, int y) { return x == 0 && y == 0; }),
                   rule([](int, int, int x, int y) { return std::abs(x) == 1 && std::abs(y) == 1; }),
                   rule([](int, int, int x, int y) { return std::abs(x) == 3 && std::abs(y) == 3; })});
    // Four frames of a quarter period each bring the wave back to its start.
    add("Moves with", framesOf(4, waveRows));
    add("Feel", {fixed({".......", ".......", "..X.X..", "..XXX..", "...X...", ".......", "......."}),
                 fixed({".XX.XX.", "XXXXXXX", "XXXXXXX", ".XXXXX.", "..XXX..", "...X...", "......."}),
                 fixed({".......", ".X...X.", ".XXXXX.", "..XXX..", "...X...", ".......", "......."})});
    add("Push", {fixed({"X......", "X..X...", "X...X..", "XXXXXX.", "X...X..", "X..X...", "X......"}),
                 fixed({".X.....", ".X..X..", ".X...X.", ".XXXXXX", ".X...X.", ".X..X..", ".X....."}),
                 fixed({"..X....", "..X.X..", "..X..X.", "..XXXXX", "..X..X.", "..X.X..", "..X...."})});
    add("Step", framesOf(4, playhead));
    add("Kind", framesOf(5, [](int k) {
            // No swatch is filled for k = 0; after that they fill one at a time, the upper pair
            // first.
            return rule([=](int r, int c, int, int) {
                return swatch(r, c, 0, 0, k == 1) || swatch(r, c, 0, 4, k == 2) ||
                       swatch(r, c, 4, 0, k == 3) || swatch(r, c, 4, 4, k == 4);
            });
        }));
    add("Fit", {squareRows(), unionRows(squareRows(), ring(2))});
    add("Media", {fixed({"XXXXXXX", "X.....X", "X...X.X", "X..XXXX", "X.XXXXX", "XXXXXXX", "XXXXXXX"}),
                  fixed({"X.X.X.X", "XXXXXXX", "X.....X", "X.....X", "X.....X", "XXXXXXX", "X.X.X.X"})});
    add("Over it", {offsetSquares(), rule([](int r, int c, int, int) {
                        const bool under = r <= 3 && c <= 3 && (r == 0 || r == 3 || c == 0 || c == 3);
                        return under || (r >= 3 && c >= 3);
                    })});
    // The same pictures under a second label; the entry is a copy of its own in the table.
    copy("Pace", "Speed");
    copy("Colours", "Colour");
    add("Hue", {orbitRows(0, -1), orbitRows(1, 0), orbitRows(0, 1), orbitRows(-1, 0)});
    add("Stems", DotIcon::wipeFrames(
                     fixed({".X.X.X.", ".XXXXX.", "..XXX..", "...X...", ".X.X...", "..XX...", "...X..."})));
    add("Cup", {fixed({".......", ".......", "X.....X", "X.....X", ".X...X.", "..XXX..", "...X..."}),
                fixed({".......", ".......", "X.....X", "X.....X", ".XXXXX.", "..XXX..", "...X..."}),
                fixed({".......", ".......", "X.....X", "XXXXXXX", ".XXXXX.", "..XXX..", "...X..."})});
    add("Bend", {fixed({"...X...", "...X...", "...X...", "...X...", "...X...", "...X...", "...X..."}),
                 fixed({"....X..", "....X..", "...X...", "...X...", "...X...", "...X...", "...X..."}),
                 fixed({"......X", ".....X.", "....X..", "...X...", "...X...", "...X...", "...X..."})});
    add("Grain", {fixed({"X...X..", "..X...X", ".....X.", ".X.....", "....X..", "X.....X", "..X.X.."}),
                  fixed({".X....X", "...X...", "X....X.", "..X....", "......X", ".X.X...", "....X.."}),
                  fixed({"...X...", "X....X.", "..X....", "....X.X", "X......", "...X..X", ".X....."})});
    add("Grows on", DotIcon::wipeFrames(fixed(
                        {"...X...", "..XXX..", "...X...", ".X.X.X.", "..XXX..", "...X...", "XXXXXXX"})));
    add("Tremor", {fixed({".......", "X...X..", ".X.X.X.", "..X...X", ".......", ".......", "XXXXXXX"}),
                   fixed({".......", "..X...X", ".X.X.X.", "X...X..", ".......", ".......", "XXXXXXX"})});
    add("Style", {chequer(), stripeRows({0, 2, 4, 6}, true),
                  rule([](int r, int c, int, int) { return r % 3 == 0 && c % 3 == 0; })});
    add("Look", {fixed({".......", "..XXX..", ".X...X.", "X..X..X", ".X...X.", "..XXX..", "......."}),
                 fixed({".......", ".......", ".......", "XXXXXXX", ".X.X.X.", "..XXX..", "......."})});
    add("Height", framesOf(3, [](int k) {
            return rule(
                [=](int r, int c, int, int) { return (c >= 2 && c <= 4 && r >= 4 - 2 * k) || r == 6; });
        }));
    add("Open", {fixed({".......", ".......", "XXXXXXX", "X.....X", "X.....X", "X.....X", "XXXXXXX"}),
                 fixed({"XX.....", "..XX...", "X...XXX", "X.....X", "X.....X", "X.....X", "XXXXXXX"})});
    add("Swell", framesOf(8, [](int k) {
            // Eight stations round the circle as (column, row), clockwise from the top.
            // Neighbouring frames must be neighbouring stations for the bulge to travel smoothly.
            static constexpr int cells[8][2] = {{3, 0}, {5, 1}, {6, 3}, {5, 5},
                                                {3, 6}, {1, 5}, {0, 3}, {1, 1}};
            return rule([=](int r, int c, int x, int y) {
                for (const auto& cell : cells)
                    if (c == cell[0] && r == cell[1]) return true;
                // The bulge: the cells around ring cell k on the centre's side.
                const int bc = cells[k][0], br = cells[k][1];
                // Of the cells touching station k, only those nearer the centre than the station
                // itself are added. For the top station (3, 0) these are the three cells at
                // columns 2 to 4 of row 1.
                return std::abs(c - bc) <= 1 && std::abs(r - br) <= 1 &&
                       distance(x, y) < distance(bc - 3, br - 3);
            });
        }));
    copy("Movement", "Tremor");
    add("Rhythm", framesOf(4, [](int k) {
            static constexpr int tilt[4] = {0, -1, 0, 1};
            return rule([=](int r, int c, int, int) {
                // An arm above a fixed base, leaning by `tilt`. The division rounds towards zero,
                // so the lean starts only at row 1, and the top row moves one column more: for -1
                // the arm runs through columns 3, 3, 2, 1 from row 3 up.
                if (r <= 3) return c == 3 + tilt[k] * (3 - r) / 2 + (r == 0 ? tilt[k] : 0);
                if (r == 4) return c >= 2 && c <= 4;
                if (r == 5) return c >= 1 && c <= 5;
                return true;
            });
        }));
    add("Start", framesOf(4, [](int k) {
            const int reach = 2 + k;
            // A triangle pointing right with its upright side on column 1. In the middle row the
            // test becomes c - 1 <= reach, so the tip moves from column 3 to column 6 over the
            // four frames.
            return rule(
                [=](int, int c, int, int y) { return c >= 1 && (c - 1) * 3 <= (3 - std::abs(y)) * reach; });
        }));
    add("Grown by", framesOf(3, [](int k) {
            // The plant's top is at row 4, 2 and then 0, with a pair of leaves one row below it
            // and the ground in row 6.
            const int top = 6 - 2 * (k + 1);
            return rule([=](int r, int c, int, int) {
                return (c == 3 && r >= top) || (r == top + 1 && (c == 2 || c == 4)) || r == 6;
            });
        }));
    add("Made of",
        {squareRows(), fullBlock(),
         rule([](int r, int c, int, int) { return (r + c) % 2 == 1 || r % 6 == 0 || c % 6 == 0; }), disc(3)});
    add("Rim", {circleRows(), unionRows(circleRows(), ring(1)), ring(2)});
    add("Count", {chequer(), rule([](int r, int c, int, int) { return r % 3 == 0 && c % 3 == 0; }),
                  rule([](int r, int c, int, int) { return r % 2 == 0 && c % 2 == 0; })});
    add("Ferns",
        {middleRow(), rule([](int, int, int x, int y) {
             return y == 0 || (y == -1 && x % 2 == 0) || (y == 1 && x % 2 == 0);
         }),
         rule([](int, int, int x, int y) { return y == 0 || (std::abs(y) == std::abs(x) % 3 && x != 0); })});
    // One, three and then seven lines; the last frame is a solid block, as no gaps are left
    // between them.
    add("Fine", {middleRow(), stripeRows({1, 3, 5}, false), stripeRows({0, 1, 2, 3, 4, 5, 6}, false)});
    add("Threads", {fixed({".X..X..", ".X...X.", "..X..X.", "..X..X.", ".X..X..", ".X..X..", "..X..X."}),
                    fixed({"..X..X.", "..X.X..", ".X..X..", ".X...X.", "..X..X.", "..X..X.", ".X..X.."})});
    add("Wander", {fixed({"X......", ".X.....", ".X..XX.", "..XX..X", "......X", ".....X.", "....X.."}),
                   fixed({"......X", ".....X.", ".XX..X.", "X..XX..", "X......", ".X.....", "..X...."}),
                   fixed({"...X...", "..X....", "..X..X.", "...XX.X", "......X", ".....X.", "...XX.."})});
    add("Reach", framesOf(3, [](int k) {
            // The arrow's tip is at column 2, 4 and then 6; its two barbs sit one column behind.
            const int tip = 2 + 2 * k;
            return rule([=](int, int c, int, int y) {
                return (y == 0 && c <= tip) || (c == tip - 1 && std::abs(y) == 1);
            });
        }));
    add("Glow", {rule([](int, int, int x, int y) { return x == 0 && y == 0; }), disc(1),
                 unionRows(disc(1), rule([](int, int, int x, int y) {
                               // Takes the outline of the circle but only where x + y is even,
                               // which leaves out the four cells straight above, below, left and
                               // right and breaks the outline into separate rays.
                               return std::fabs(distance(x, y) - 3) < 0.5 && (x + y) % 2 == 0;
                           }))});
    return table;
}

}  // namespace

// Built on the first call and kept until the program ends, so references to its icons stay good.
// The language guarantees that the table is built once even if threads make that first call
// together.
const std::map<std::string, DotIcon, std::less<>>& DotIcon::catalogue() {
    static const auto table = buildCatalogue();
    return table;
}

// The label must match exactly, including capitals and spaces. The transparent `std::less<>` lets
// `find` compare the view directly, without making a string of it. An unknown label gets the
// placeholder, so the caller has an icon to draw in either case.
const DotIcon& DotIcon::forLabel(std::string_view label) {
    const auto& table = catalogue();
    const auto found = table.find(label);
    return found == table.end() ? placeholder() : found->second;
}

// Nine dots, three cells apart. The icon is a static like the others below, so the reference that
// `forLabel` passes on outlives the call.
const DotIcon& DotIcon::placeholder() {
    static const DotIcon icon =
        fromFrames({rule([](int r, int c, int, int) { return r % 3 == 0 && c % 3 == 0; })});
    return icon;
}

const DotIcon& DotIcon::exportFolder() {
    static const DotIcon icon =
        fromRows({".......", "XXX....", "XXXXXXX", "X.....X", "X.....X", "XXXXXXX", "......."});
    return icon;
}

// Built once from its picture through `wipeFrames`, so the tab has three frames of which the first
// is the finished picture. The other two tabs work the same way.
const DotIcon& DotIcon::shapeTab() {
    static const DotIcon icon =
        fromFrames(wipeFrames({"...X...", "..X.X..", "..X.X..", ".X...X.", ".X...X.", "X.....X", "XXXXXXX"}));
    return icon;
}

const DotIcon& DotIcon::layerTab() {
    static const DotIcon icon =
        fromFrames(wipeFrames({"..XXX..", ".......", ".XXXXX.", ".......", "XXXXXXX", "X.....X", "XXXXXXX"}));
    return icon;
}

const DotIcon& DotIcon::musicTab() {
    static const DotIcon icon =
        fromFrames(wipeFrames({"...X...", "...X...", "...X.X.", ".X.X.X.", ".X.X.X.", ".X.X.X.", ".X.X.X."}));
    return icon;
}

// The switch has no default, so that a compiler can warn when a tab is added to the enum without
// an icon here.
const DotIcon& DotIcon::forTab(CardTab tab) {
    switch (tab) {
        case CardTab::shape:
            return shapeTab();
        case CardTab::layer:
            return layerTab();
        case CardTab::music:
            return musicTab();
    }
    // Reached only by a value that is none of the named tabs; it falls back to the shape icon, as
    // the function must return a reference.
    return shapeTab();
}

}  // namespace tessaron
