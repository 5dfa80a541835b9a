// The still pictures are written as row values; the animations are computed from paths over the grid;
// the effect and source loops are drawn by small rules over (x, y) and the frame number, except the
// pictures that are fixed by hand (poppies, space).
#include "kit/values/key_glyph.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <string_view>
#include <utility>

namespace tessaron {

namespace {

using Cell = std::pair<int, int>;  // (x, y)

// Rows run from the top and bit 11 is the leftmost column, so 0x1F8 lights columns 3 to 8. Rows
// not given stay dark. The index is not checked, so a caller must pass at most twelve values.
GlyphPicture hex(std::initializer_list<std::uint16_t> rows) {
    GlyphPicture picture{};
    int i = 0;
    for (std::uint16_t row : rows) picture[i++] = row & 0x0FFF;
    return picture;
}

// A picture from twelve blank-separated row strings, "X" lit.
GlyphPicture text(std::string_view rows) {
    GlyphPicture picture{};
    int row = 0, column = 0;
    for (char ch : rows) {
        if (ch == ' ') {
            // A blank ends a row only if that row had cells. Leading or doubled blanks, which are
            // easy to make where two string literals join, therefore don't skip a row.
            if (column > 0) ++row;
            column = 0;
            continue;
        }
        // Cells past the twelfth column or row are dropped, but the column still counts on so that
        // the next blank ends the row as usual.
        if (row < 12 && column < 12 && ch == 'X')
            picture[row] |= static_cast<std::uint16_t>(1u << (11 - column));
        ++column;
    }
    return picture;
}

// Cells off the grid are ignored, which also keeps the shift count within 0 to 11. Lighting a cell
// twice does no harm, so overlapping shapes can be drawn one after another.
void light(GlyphPicture& p, int x, int y) {
    if (x >= 0 && x < 12 && y >= 0 && y < 12) p[y] |= static_cast<std::uint16_t>(1u << (11 - x));
}
void darken(GlyphPicture& p, int x, int y) {
    if (x >= 0 && x < 12 && y >= 0 && y < 12) p[y] &= static_cast<std::uint16_t>(~(1u << (11 - x)));
}

// Asks the rule once for each of the 144 cells, with x growing to the right and y downwards. The
// rule is used only during the call, so it may refer to the caller's locals.
GlyphPicture keyGlyphRule(const std::function<bool(int x, int y)>& lit) {
    GlyphPicture p{};
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            if (lit(x, y)) light(p, x, y);
    return p;
}

// Draws frames 0 to count − 1 in order, before it returns. That is why callers can pass lambdas
// that capture their locals by reference.
GlyphLoop loopOf(int count, const std::function<GlyphPicture(int k)>& frame) {
    GlyphLoop loop;
    for (int k = 0; k < count; ++k) loop.push_back(frame(k));
    return loop;
}

// Distance from the grid's centre (5.5, 5.5).
double fromCentre(int x, int y) { return std::hypot(x - 5.5, y - 5.5); }

// A repeatable scatter: a well-mixed hash of the cell and frame.
unsigned scatter(int x, int y, int k, unsigned seed) {
    // The arithmetic is unsigned, so overflow wraps in a defined way and the same inputs give the
    // same pattern on each run. The shifts carry high bits down into the low ones, which matter
    // because callers reduce the result with a small remainder.
    unsigned h = seed ^ (static_cast<unsigned>(x) * 73856093u) ^ (static_cast<unsigned>(y) * 19349663u) ^
                 (static_cast<unsigned>(k) * 83492791u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

namespace pictures {
const GlyphPicture portrait =
    hex({0x000, 0x1F8, 0x108, 0x108, 0x108, 0x108, 0x1F8, 0x108, 0x108, 0x108, 0x1F8, 0x000});
const GlyphPicture landscape =
    hex({0x000, 0x000, 0x000, 0x7FE, 0x422, 0x422, 0x422, 0x422, 0x7FE, 0x000, 0x000, 0x000});
const GlyphPicture stage =
    hex({0x000, 0x000, 0x000, 0x7FE, 0x402, 0x40A, 0x442, 0x4E2, 0x5F2, 0x7FE, 0x000, 0x000});
const GlyphPicture player =
    hex({0x000, 0x000, 0x000, 0x7FE, 0x402, 0x5F2, 0x402, 0x552, 0x402, 0x7FE, 0x000, 0x000});
const GlyphPicture playOff =
    hex({0x000, 0x100, 0x180, 0x1E0, 0x1F0, 0x1FC, 0x1FC, 0x1F0, 0x1E0, 0x180, 0x100, 0x000});
const GlyphPicture playOn =
    hex({0x000, 0x198, 0x198, 0x198, 0x198, 0x198, 0x198, 0x198, 0x198, 0x198, 0x198, 0x000});
const GlyphPicture loopOff =
    hex({0x000, 0x000, 0x000, 0x000, 0x008, 0x004, 0x7FE, 0x004, 0x008, 0x000, 0x000, 0x000});
const GlyphPicture loopOn =
    hex({0x000, 0x010, 0x3F8, 0x410, 0x400, 0x402, 0x402, 0x002, 0x082, 0x1FC, 0x080, 0x000});
const GlyphPicture freezeOff =
    hex({0x000, 0x020, 0x070, 0x222, 0x124, 0x0A8, 0x7FF, 0x0A8, 0x124, 0x222, 0x070, 0x020});
const GlyphPicture freezeOn =
    hex({0x000, 0x060, 0x168, 0x0F0, 0x462, 0x264, 0x7FE, 0x264, 0x462, 0x0F0, 0x168, 0x060});
const GlyphPicture blackoutOff =
    hex({0x000, 0x000, 0x7FE, 0x402, 0x40A, 0x442, 0x4E2, 0x5F2, 0x7FE, 0x7FE, 0x000, 0x000});
const GlyphPicture blackoutOn =
    hex({0x000, 0x000, 0x7FE, 0x402, 0x402, 0x402, 0x402, 0x402, 0x402, 0x7FE, 0x000, 0x000});
const GlyphPicture bypassOff =
    hex({0x000, 0x000, 0x000, 0x000, 0x000, 0x1F8, 0xF0F, 0x168, 0x1F8, 0x000, 0x000, 0x000});
const GlyphPicture bypassOn =
    hex({0x000, 0x1F8, 0x204, 0x204, 0x204, 0x5FA, 0x909, 0x168, 0x1F8, 0x000, 0x000, 0x000});
const GlyphPicture record =
    hex({0x000, 0x000, 0x0F0, 0x1F8, 0x3FC, 0x3FC, 0x3FC, 0x3FC, 0x1F8, 0x0F0, 0x000, 0x000});
// exportFrames() depends on this drawing: the rings around (3, 4) and (8, 4) are fully lit, so
// darkening one ring cell shows as a gap. If the reels are moved here, the centres there must move
// too.
const GlyphPicture exportTape =
    hex({0x000, 0x7FE, 0x801, 0xB9D, 0xA95, 0xB9D, 0x801, 0x9F9, 0x606, 0x000, 0x000, 0x000});
const GlyphPicture full =
    hex({0x000, 0x70E, 0x402, 0x4F2, 0x090, 0x090, 0x090, 0x0F0, 0x402, 0x402, 0x70E, 0x000});
const GlyphPicture previous =
    hex({0x000, 0x404, 0x40C, 0x43C, 0x47C, 0x5FC, 0x5FC, 0x47C, 0x43C, 0x40C, 0x404, 0x000});
const GlyphPicture next =
    hex({0x000, 0x202, 0x302, 0x3C2, 0x3E2, 0x3FA, 0x3FA, 0x3E2, 0x3C2, 0x302, 0x202, 0x000});
const GlyphPicture listen =
    hex({0x000, 0x020, 0x020, 0x222, 0x2A2, 0xAAA, 0xAAA, 0x2A2, 0x222, 0x020, 0x020, 0x000});
}  // namespace pictures

// The reel ring of a centre: its 8 neighbours clockwise from the upper left.
std::array<Cell, 8> reelRing(int cx, int cy) {
    // The order makes the motion: exportFrames() uses the frame number as the index, so
    // consecutive entries must be neighbours on the ring.
    return {Cell{cx - 1, cy - 1}, {cx, cy - 1}, {cx + 1, cy - 1}, {cx + 1, cy},
            {cx + 1, cy + 1},     {cx, cy + 1}, {cx - 1, cy + 1}, {cx - 1, cy}};
}

// Effect loops drawn after their motifs.
GlyphLoop effectLoop(EffectKind kind) {
    using std::abs;
    constexpr double pi = std::numbers::pi;
    switch (kind) {
        case EffectKind::poppies: {
            const GlyphLoop opening{
                text("............ ............ ............ ......X..... ....XXXX.... ....XXXX.... "
                     "......X..... "
                     "............ .....X...... .....XX..... .....X.X.... .....X......"),
                text("............ ............ ......X..... ....X.XX.... ....XXXX.... ....XXXX.... "
                     "....X.XX.... "
                     "......X..... .....X...... .....XX..... .....X.X.... .....X......"),
                text("............ ............ .....XX..... ...XX.XXX... ....XXXX.... ....XXXX.... "
                     "...XX.XXX... "
                     "......X..... .....X...... .....XX..... .....X.X.... .....X......"),
                text("............ .....X...... .....XX..... ..XXX..XXX.. .....XX..... .....XX..... "
                     "..XXX..XXX.. "
                     "......X..... .....XX..... .....XX..... .....X.X.... .....X......"),
            };
            // Opens and closes again in eight frames. The widest picture is held for two frames,
            // and so is the narrowest where the loop starts over.
            return {opening[0], opening[1], opening[2], opening[3],
                    opening[3], opening[2], opening[1], opening[0]};
        }
        case EffectKind::flower:
            return loopOf(8, [](int k) {
                static constexpr int open[8] = {0, 1, 2, 3, 4, 3, 2, 1};
                return keyGlyphRule([=](int x, int y) {
                    const bool stem = (x == 5 && y >= 9) || (x == 6 && (y == 7 || y == 8));
                    const bool head =
                        abs(x - 6) <= 1 && abs(y - 4) <= 1 && !(abs(x - 6) == 1 && abs(y - 4) == 1);
                    // The petals begin beside the head, at distance 2 from column 6, and reach out
                    // to 1 + open[k]. With open 0 there are none; with open 4 they fill columns 1
                    // to 4 and 8 to 11.
                    const bool petals = (y == 4 || y == 3) && abs(x - 6) >= 2 && abs(x - 6) <= 1 + open[k];
                    return stem || head || petals;
                });
            });
        case EffectKind::mycelium:
            return loopOf(8, [](int k) {
                static constexpr int height[8] = {2, 4, 6, 8, 10, 8, 5, 2};
                // The trunk is height[k] cells tall and stands on row 11: height 2 starts at row
                // 10, height 10 at row 2.
                const int top = 11 - height[k] + 1;
                return keyGlyphRule([=](int x, int y) {
                    if (x == 6 && y >= top) return true;
                    // Branches fork at rows 9, 6 and 3 once the trunk has grown past them, going
                    // left, right and left. Each climbs diagonally for up to three cells but not
                    // above the trunk's top. At height 10 the fork at row 3 therefore has one
                    // cell, (5, 2), and at height 2 there is no branch.
                    for (int level = 9; level >= top + 1; level -= 3) {
                        const int side = (level / 3) % 2 ? -1 : 1;
                        for (int j = 1; j <= 3 && level - j >= top; ++j)
                            if (x == 6 + side * j && y == level - j) return true;
                    }
                    return false;
                });
            });
        case EffectKind::colony:
            return loopOf(8, [](int k) {
                static constexpr int count[8] = {1, 2, 3, 4, 5, 6, 8, 9};
                static constexpr int order[9][2] = {{4, 4}, {0, 0}, {8, 8}, {8, 0}, {0, 8},
                                                    {4, 0}, {4, 8}, {0, 4}, {8, 4}};
                return keyGlyphRule([=](int x, int y) {
                    // Each frame shows the first count[k] sites of `order`, so squares are added
                    // without the earlier ones moving. The corners are 4 apart and the squares 3
                    // wide, which leaves a dark line between neighbours.
                    for (int i = 0; i < count[k]; ++i) {
                        const int left = order[i][0], top = order[i][1];
                        if (x >= left && x <= left + 2 && y >= top && y <= top + 2 &&
                            !(x == left + 1 && y == top + 1))
                            return true;
                    }
                    return false;
                });
            });
        case EffectKind::flock:
            return loopOf(8, [](int k) {
                static constexpr int birds[9][2] = {{3, 4}, {5, 3}, {7, 4}, {4, 6}, {6, 5},
                                                    {8, 6}, {5, 8}, {7, 7}, {2, 6}};
                GlyphPicture p{};
                for (int i = 0; i < 9; ++i) {
                    const unsigned h = scatter(i, 0, k, 0xF10C);
                    // Two base-3 digits of one hash jitter the bird by −1 to 1 across and down,
                    // and frames 2, 3, 6 and 7 shift the flock one cell right. The results stay
                    // within columns 1 to 10 and rows 2 to 9. Birds may share a cell, so a frame
                    // can show fewer than nine.
                    light(p, birds[i][0] + static_cast<int>(h % 3) - 1 + (k % 4 < 2 ? 0 : 1),
                          birds[i][1] + static_cast<int>(h / 3 % 3) - 1);
                }
                return p;
            });
        case EffectKind::frost:
            return loopOf(8, [](int k) {
                static constexpr int reach[8] = {1, 3, 4, 6, 7, 9, 10, 11};
                return keyGlyphRule([=](int x, int y) {
                    if (y == 6 && x <= reach[k]) return true;
                    // A pair of side branches appears only when the stem on row 6 has reached its
                    // full width, root + 2. Reach 1 has none, reach 3 has the pair from column 1,
                    // and reach 11 has pairs from columns 1, 4 and 7.
                    for (int root = 1; root + 2 <= reach[k]; root += 3)
                        for (int j = 1; j <= 2; ++j)
                            if (x == root + j && (y == 6 - j || y == 6 + j)) return true;
                    return false;
                });
            });
        case EffectKind::lumaBars:
            return loopOf(8, [&](int k) {
                return keyGlyphRule([=](int x, int y) {
                    if (x % 3 == 2) return false;
                    const int bar = x / 3;
                    // Heights run from 2 to 11, so a bar neither vanishes nor leaves the grid. Bar
                    // 0 in frame 0 has sin 0, 4.5 rounds to 5, and the height is 7. The step of
                    // π/4 makes one full turn in eight frames, so the last frame leads back to the
                    // first.
                    const int height =
                        2 + static_cast<int>(std::lround(4.5 + 4.5 * std::sin(k * pi / 4 + bar * 1.7)));
                    return y >= 12 - height;
                });
            });
        case EffectKind::tileEcho:
            return loopOf(8, [](int k) {
                // The second square slides diagonally away from the fixed one and back. At shift 0
                // the two coincide; at shift 4 the far edge is at 10, still inside the grid.
                static constexpr int shift[8] = {0, 1, 2, 3, 4, 3, 2, 1};
                auto outline = [](int x, int y, int left, int top) {
                    return x >= left && x <= left + 6 && y >= top && y <= top + 6 &&
                           (x == left || x == left + 6 || y == top || y == top + 6);
                };
                return keyGlyphRule(
                    [=](int x, int y) { return outline(x, y, 0, 0) || outline(x, y, shift[k], shift[k]); });
            });
        case EffectKind::mirror:
            return loopOf(8, [](int k) {
                return keyGlyphRule([=](int x, int y) {
                    // Folds the cell into the upper left quarter, so that column 11 reads as 0 and
                    // column 6 as 5. All four quarters then ask for the same hash and come out as
                    // reflections of each other.
                    const int qx = x < 6 ? x : 11 - x, qy = y < 6 ? y : 11 - y;
                    return scatter(qx, qy, k, 0x3140) % 3 == 0;
                });
            });
        case EffectKind::halftone:
            return loopOf(8, [](int k) {
                return keyGlyphRule([=](int x, int y) {
                    const int band = y / 4, cy = band * 4 + 1;
                    // Moves the pattern one column left per frame, wrapping at 12, with each band
                    // of four rows set two columns further than the one above. In frame 0 the top
                    // band has a dot at column 1, a bar at columns 5 and 6, and a block at columns
                    // 9 and 10.
                    const int shifted = (x + k + band * 2) % 12;
                    const int cluster = shifted / 4, cx = cluster * 4 + 1;
                    const int size = (cluster + band) % 3;  // 0: a dot, 1: a bar, 2: a block
                    const int dx = shifted - cx, dy = y - cy;
                    if (size == 0) return dx == 0 && dy == 0;
                    if (size == 1) return dy == 0 && (dx == 0 || dx == 1);
                    return (dx == 0 || dx == 1) && (dy == 0 || dy == 1);
                });
            });
        case EffectKind::ascii:
            return loopOf(8, [](int k) {
                static constexpr int size[8] = {0, 1, 2, 3, 3, 2, 1, 0};
                return keyGlyphRule([=](int x, int y) {
                    const int s = size[k];
                    // Size 0 is a 2 × 2 block in the middle. Larger sizes draw two columns and two
                    // rows, at 4 and 7, that cross and extend s cells beyond the crossings: size 3
                    // covers 1 to 10.
                    if (s == 0) return x >= 5 && x <= 6 && y >= 5 && y <= 6;
                    const bool inX = x >= 5 - s - 1 && x <= 6 + s + 1, inY = y >= 5 - s - 1 && y <= 6 + s + 1;
                    return ((x == 4 || x == 7) && inY) || ((y == 4 || y == 7) && inX);
                });
            });
        case EffectKind::grain:
            return loopOf(8, [](int k) {
                // Lights about one cell in six. The frame number is part of the hash, so each
                // frame has its own scatter.
                return keyGlyphRule([=](int x, int y) { return scatter(x, y, k, 0x6A41) % 6 == 0; });
            });
        case EffectKind::crt:
            return loopOf(8, [](int k) {
                // Lines lie on rows 1, 3, 5, 7 and 9, and one of them is left out. The missing
                // line moves down with k and is back at row 1 in frame 5.
                return keyGlyphRule(
                    [=](int x, int y) { return y % 2 == 1 && y <= 9 && y / 2 != k % 5 && x >= 0; });
            });
        case EffectKind::bloom:
            return loopOf(8, [](int k) {
                static constexpr int reach[8] = {1, 2, 3, 4, 5, 4, 3, 2};
                return keyGlyphRule([=](int x, int y) {
                    // Measures from the nearer of the two middle cells on each axis, so columns 5
                    // and 6 both give 0. This keeps the rays symmetrical on a grid with an even
                    // number of cells, and makes the upright and level ones two cells wide.
                    const int dx = x < 6 ? x - 5 : x - 6, dy = y < 6 ? y - 5 : y - 6;
                    if (dx == 0 && dy == 0) return true;
                    const bool ray = dx == 0 || dy == 0 || abs(dx) == abs(dy);
                    return ray && std::max(abs(dx), abs(dy)) <= reach[k];
                });
            });
        case EffectKind::flow:
            return loopOf(8, [&](int k) {
                return keyGlyphRule([=](int x, int y) {
                    for (int base : {2, 6, 10}) {
                        // Each wave strays at most one row from its base, so the three stay apart
                        // in rows 1 to 3, 5 to 7 and 9 to 11. Adding `base` to the phase shifts by
                        // 4 columns of an 8-column period, so the middle wave rises where the
                        // others fall.
                        const int wave =
                            base + static_cast<int>(std::lround(std::sin((x + k * 1.5 + base) * pi / 4)));
                        if (y == wave) return true;
                    }
                    return false;
                });
            });
        case EffectKind::swirl:
            return loopOf(8, [&](int k) {
                return keyGlyphRule([=](int x, int y) {
                    const double d = fromCentre(x, y);
                    double angle = std::atan2(y - 5.5, x - 5.5) + k * pi / 4;
                    // atan2 can return as little as −π, and fmod keeps the sign of its argument.
                    // Adding two full turns first makes the result fall between 0 and 2π.
                    angle = std::fmod(angle + 4 * pi, 2 * pi);
                    const double arm = 0.7 + angle * 0.75;
                    // The arm's radius grows by 0.75 · 2π, about 4.7, over one turn. The second
                    // test draws the following turn, so the spiral continues across angle 0, where
                    // `arm` drops back to 0.7.
                    return d <= 6 && (std::fabs(d - arm) < 0.55 || std::fabs(d - arm - 4.7) < 0.55);
                });
            });
        case EffectKind::ripple:
            return loopOf(8, [](int k) {
                return keyGlyphRule([=](int x, int y) {
                    const double d = fromCentre(x, y);
                    for (int ring = 0; ring < 3; ++ring) {
                        // Rings grow by 0.75 per frame, which over eight frames is the modulus of
                        // 6. Frame 7 has the first ring at 5.95 and the next step would be 0.7
                        // again, so the loop closes without a jump.
                        const double radius = std::fmod(0.7 + k * 0.75 + ring * 2.0, 6.0);
                        if (std::fabs(d - radius) < 0.5) return true;
                    }
                    return false;
                });
            });
        case EffectKind::dither:
            return loopOf(8, [](int k) {
                static constexpr int bayer[4][4] = {
                    {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
                static constexpr int level[8] = {2, 4, 6, 8, 10, 8, 6, 4};
                // The table holds each number from 0 to 15 once, so a level lights exactly that
                // many cells in each 4 × 4 tile: level 8 lights half the picture.
                return keyGlyphRule([=](int x, int y) { return bayer[y % 4][x % 4] < level[k]; });
            });
        case EffectKind::stutter:
            return loopOf(8, [](int k) {
                // The integer division holds the block for two frames and then jumps it by its own
                // width: columns 0, 0, 3, 3, 6, 6, 9, 9.
                const int left = (k / 2) * 3;
                return keyGlyphRule([=](int x, int y) {
                    return (y == 11 && x % 2 == 0) || (x >= left && x <= left + 2 && y >= 6 && y <= 8);
                });
            });
        case EffectKind::riso:
            return loopOf(8, [](int k) {
                // Leaves out every third diagonal. A step of one right and one down adds 3 to the
                // sum, so the dark lines run that way; k shifts them, with the pattern repeating
                // after three frames.
                return keyGlyphRule(
                    [=](int x, int y) { return fromCentre(x, y) <= 5.3 && (x + 2 * y + k) % 3 != 0; });
            });
        case EffectKind::slitscan:
            return loopOf(8, [](int k) {
                // The sum goes down to −21, and the remainder of a negative number is negative in
                // C++, hence the added 12 and second remainder. The stripe moves three cells per
                // frame, so eight frames make two full rounds.
                return keyGlyphRule([=](int x, int y) { return ((x + y - 3 * k) % 12 + 12) % 12 < 3; });
            });
        case EffectKind::gradientMap:
            return loopOf(8, [](int k) {
                // Lit rows are the even ones, with a dot at every fourth column and alternate lit
                // rows set two columns apart. The dots move left and repeat after four frames.
                return keyGlyphRule(
                    [=](int x, int y) { return y % 2 == 0 && (x + k + (y / 2 % 2) * 2) % 4 == 0; });
            });
        case EffectKind::trails:
            return loopOf(8, [](int k) {
                static constexpr int left[8] = {0, 1, 3, 4, 5, 6, 8, 9};
                return keyGlyphRule([=](int x, int y) {
                    const bool block = x >= left[k] && x <= left[k] + 2 && y >= 4 && y <= 6;
                    // The trail takes every second cell behind the block, matched to the block's
                    // own parity so that the cell touching it stays dark. In frame 7 the block
                    // starts at column 9 and the trail is at 1, 3, 5 and 7.
                    const bool trail = y == 5 && x < left[k] && x % 2 == left[k] % 2;
                    return block || trail;
                });
            });
    }
    // A kind without a case above gets blank frames rather than an empty loop, so there is still a
    // frame to show.
    return GlyphLoop(8, GlyphPicture{});
}

GlyphLoop sourceLoop(SourceKind kind) {
    const GlyphPicture frameRect =
        hex({0x000, 0xFFF, 0x801, 0x801, 0x801, 0x801, 0x801, 0x801, 0x801, 0x801, 0xFFF, 0x000});
    switch (kind) {
        case SourceKind::space: {
            GlyphLoop loop{
                text("............ ............ .....X...... .....X...... .....X...... ...X.X...... "
                     "...X.X.X.... "
                     "...X.X.X.... .X.X.X.X.... .X.X.X.X.X.. .X.X.X.X.X.. XXXXXXXXXXXX"),
                text("............ ............ ...X........ ...X........ ...X........ .X.X........ "
                     ".X.X.X...... "
                     ".X.X.X...... .X.X.X...X.. .X.X.X.X.X.. .X.X.X.X.X.. XXXXXXXXXXXX"),
                text("............ ............ .X.......... .X.......... .X.......... .X.......X.. "
                     ".X.X.....X.. "
                     ".X.X.....X.. .X.X...X.X.. .X.X.X.X.X.. .X.X.X.X.X.. XXXXXXXXXXXX"),
                text("............ ............ .........X.. .........X.. .........X.. .......X.X.. "
                     ".X.....X.X.. "
                     ".X.....X.X.. .X...X.X.X.. .X.X.X.X.X.. .X.X.X.X.X.. XXXXXXXXXXXX"),
                text("............ ............ .......X.... .......X.... .......X.... .....X.X.... "
                     ".....X.X.X.. "
                     ".....X.X.X.. ...X.X.X.X.. .X.X.X.X.X.. .X.X.X.X.X.. XXXXXXXXXXXX"),
            };
            // Ends on the first picture again, which gives six frames where the other sources have
            // eight. Code that picks a frame must go by the loop's own size.
            loop.push_back(loop[0]);
            return loop;
        }
        case SourceKind::ground:
            // The picture doesn't move, but it is repeated to give as many frames as a moving
            // loop.
            return GlyphLoop(8, frameRect);
        case SourceKind::picture:
            return loopOf(8, [&](int k) {
                GlyphPicture p = frameRect;
                for (int x = 1; x <= 10; ++x)
                    for (int y = 4 + x / 2; y <= 9; ++y) light(p, x, y);  // a hill rising to the left
                // Two cells above the hill are lit for the first half of the loop and dark for the
                // second.
                if (k < 4) {
                    light(p, 8, 3);
                    light(p, 9, 3);
                }
                return p;
            });
        case SourceKind::aura:
            return loopOf(8, [](int k) {
                return keyGlyphRule([=](int x, int y) {
                    const double angle = std::atan2(y - 5.5, x - 5.5);
                    // The two waves add at most 1.3 either way, so the edge stays between 2.9 and
                    // 5.5: the middle is lit in each frame and the grid's corners are dark. The
                    // phases make one and two full turns in eight frames, so the shape returns to
                    // its start.
                    const double edge = 4.2 + 0.9 * std::sin(3 * angle + k * std::numbers::pi / 4) +
                                        0.4 * std::cos(2 * angle - k * std::numbers::pi / 2);
                    return fromCentre(x, y) <= edge;
                });
            });
    }
    return GlyphLoop(8, GlyphPicture{});
}

}  // namespace

// `on` matters only for play, loop, freeze, blackout and bypass; the other kinds give the same
// picture in both states. `layout` is read only for a view glyph. The pictures come in through a
// using directive, so a KeyGlyph member of the same name would hide one.
GlyphPicture KeyGlyph::picture(bool on) const {
    using namespace pictures;
    switch (kind) {
        case Kind::view:
            switch (layout) {
                case MiniLayout::portrait:
                    return portrait;
                case MiniLayout::landscape:
                    return landscape;
                case MiniLayout::stage:
                    return stage;
                case MiniLayout::player:
                    return player;
            }
            return portrait;
        case Kind::play:
            return on ? playOn : playOff;
        case Kind::loop:
            return on ? loopOn : loopOff;
        case Kind::freeze:
            return on ? freezeOn : freezeOff;
        case Kind::blackout:
            return on ? blackoutOn : blackoutOff;
        case Kind::bypass:
            return on ? bypassOn : bypassOff;
        case Kind::record:
            return record;
        case Kind::export_:
            return exportTape;
        case Kind::full:
            return full;
        case Kind::previous:
            return previous;
        case Kind::next:
            return next;
        case Kind::listen:
            return listen;
    }
    return playOff;
}

// Only loop, bypass, record and export move, and only while on; all else gets a one-frame set.
// Freeze and blackout are still here too: their opening sequences come from freezeOnFrames() and
// blackoutOnFrames(). The references are to statics that don't change once made, so callers can
// keep them.
const GlyphLoop& KeyGlyph::frames(bool on) const {
    if (on) {
        switch (kind) {
            case Kind::loop:
                return loopFrames();
            case Kind::bypass:
                return bypassFrames();
            case Kind::record:
                return recordFrames();
            case Kind::export_:
                return exportFrames();
            default:
                break;
        }
    }
    // One-frame sets, made once per glyph and state.
    static const auto stills = [] {
        std::map<std::pair<int, bool>, GlyphLoop> made;
        auto keep = [&](KeyGlyph glyph, int key) {
            for (bool state : {false, true}) made[{key, state}] = GlyphLoop{glyph.picture(state)};
        };
        // A layout left out of this list would make the lookup below throw, although picture() has
        // a fallback for it. Views take the keys from −1 downwards, so that they don't collide
        // with the other kinds' own values.
        for (MiniLayout each :
             {MiniLayout::portrait, MiniLayout::landscape, MiniLayout::stage, MiniLayout::player})
            keep(view(each), -1 - static_cast<int>(each));
        // plainKinds has to contain each kind except view, because at() below throws
        // std::out_of_range for a glyph that wasn't made here.
        for (Kind plain : plainKinds) keep({plain}, static_cast<int>(plain));
        return made;
    }();
    // Must form the key in the same way as the two loops that filled the map.
    const int key = kind == Kind::view ? -1 - static_cast<int>(layout) : static_cast<int>(kind);
    return stills.at({key, on});
}

const GlyphLoop& KeyGlyph::recordFrames() {
    static const GlyphLoop frames = [] {
        const GlyphPicture small = text(
            "............ ............ ............ ............ .....XX..... ....XXXX.... ....XXXX.... "
            ".....XX..... "
            "............ ............ ............ ............");
        const GlyphPicture middle = text(
            "............ ............ ............ ....XXXX.... ...XXXXXX... ...XXXXXX... ...XXXXXX... "
            "...XXXXXX... "
            "....XXXX.... ............ ............ ............");
        // Grows from 4 to 6 to 8 cells across and returns through the middle size. The smallest
        // isn't repeated at the end, since the loop starts with it.
        return GlyphLoop{small, middle, pictures::record, middle};
    }();
    return frames;
}

const GlyphLoop& KeyGlyph::exportFrames() {
    static const GlyphLoop frames = loopOf(8, [](int i) {
        GlyphPicture p = pictures::exportTape;
        for (const Cell& centre : {Cell{3, 4}, Cell{8, 4}}) {
            // Both reels use the same ring position, so their gaps turn clockwise together: frame
            // 0 darkens (2, 3) and (7, 3), frame 1 darkens (3, 3) and (8, 3). The frame count must
            // match the ring's eight cells.
            const Cell cell = reelRing(centre.first, centre.second)[i];
            darken(p, cell.first, cell.second);
        }
        return p;
    });
    return frames;
}

const GlyphLoop& KeyGlyph::bypassFrames() {
    // A run of four cells follows the arch of the bypassOn picture, drawn alone on a dark grid.
    // Sixteen path cells plus three frames for the tail to leave make 19, and the twentieth frame
    // is blank, a short pause before the next run.
    static const GlyphLoop frames = loopOf(20, [](int k) {
        static constexpr Cell path[16] = {{0, 6}, {1, 5}, {2, 4}, {2, 3}, {2, 2}, {3, 1}, {4, 1},  {5, 1},
                                          {6, 1}, {7, 1}, {8, 1}, {9, 2}, {9, 3}, {9, 4}, {10, 5}, {11, 6}};
        GlyphPicture p{};
        // The range check lets the run enter and leave gradually: frame 0 lights one cell, frame 3
        // four, and frame 18 only the last.
        for (int index = k - 3; index <= k; ++index)
            if (index >= 0 && index < 16) light(p, path[index].first, path[index].second);
        return p;
    });
    return frames;
}

const GlyphLoop& KeyGlyph::loopFrames() {
    static const GlyphLoop frames = [] {
        // Walks the two arrows of the loopOn picture clockwise: top to the right, right side down,
        // bottom to the left, left side up. The gaps between them are not in the path, so the
        // light jumps across, as from (8, 2) to (10, 5).
        std::vector<Cell> path;
        for (int x = 2; x <= 8; ++x) path.push_back({x, 2});
        for (int y = 5; y <= 8; ++y) path.push_back({10, y});
        for (int x = 9; x >= 3; --x) path.push_back({x, 9});
        for (int y = 6; y >= 3; --y) path.push_back({1, y});
        const int n = static_cast<int>(path.size());  // 22
        return loopOf(n, [&](int k) {
            GlyphPicture p{};
            for (int i = 0; i < 4; ++i) {
                // The head is at step k with three cells behind it. Adding n keeps the index from
                // going negative: in frame 0 the last cell is −3, which becomes 19.
                const Cell cell = path[((k - i) % n + n) % n];
                light(p, cell.first, cell.second);
                // The barbs of an arrowhead are lit only while its tip is the head of the run or
                // the cell just behind it, so each flashes for two frames.
                if (i >= 2) continue;
                if (cell == Cell{8, 2}) {
                    light(p, 7, 1);
                    light(p, 7, 3);
                } else if (cell == Cell{3, 9}) {
                    light(p, 4, 8);
                    light(p, 4, 10);
                }
            }
            return p;
        });
    }();
    return frames;
}

// Grows outwards in three steps and ends on the picture that picture() gives for freeze when on,
// so stopping at the last frame leads into the still without a jump.
const GlyphLoop& KeyGlyph::freezeOnFrames() {
    static const GlyphLoop frames{text("............ ............ ............ ............ .....XX..... "
                                       "....XXXX.... ....XXXX.... .....XX..... "
                                       "............ ............ ............ ............"),
                                  text("............ ............ .....XX..... .....XX..... ..X..XX..X.. "
                                       "...X.XX.X... ..XXXXXXXX.. ...X.XX.X... "
                                       "..X..XX..X.. .....XX..... .....XX..... ............"),
                                  pictures::freezeOn};
    return frames;
}

// Thins the blackoutOff picture out to an empty frame. The first step has already lost two cells
// of row 7, so it differs from the still before it, and the last is the blackoutOn still itself.
const GlyphLoop& KeyGlyph::blackoutOnFrames() {
    static const GlyphLoop frames{text("............ ............ .XXXXXXXXXX. .X........X. .X......X.X. "
                                       ".X...X....X. .X..XXX...X. .X.X.X.X..X. "
                                       ".XXXXXXXXXX. .XXXXXXXXXX. ............ ............"),
                                  text("............ ............ .XXXXXXXXXX. .X........X. .X......X.X. "
                                       ".X...X....X. .X..X.X...X. .X.X.X.X..X. "
                                       ".XX.X.X.X.X. .XXXXXXXXXX. ............ ............"),
                                  text("............ ............ .XXXXXXXXXX. .X........X. .X......X.X. "
                                       ".X........X. .X..X.X...X. .X........X. "
                                       ".XX.X.X.X.X. .XXXXXXXXXX. ............ ............"),
                                  pictures::blackoutOn};
    return frames;
}

// The scene keys and `none` have no glyph, so callers must test the result before using it. The
// cases are listed without a default, which lets a compiler warn when a new key is added and not
// handled here.
std::optional<KeyGlyph> keyGlyph(MiniKey key) {
    using Kind = KeyGlyph::Kind;
    switch (key) {
        case MiniKey::previous:
            return KeyGlyph{Kind::previous};
        case MiniKey::next:
            return KeyGlyph{Kind::next};
        case MiniKey::freeze:
            return KeyGlyph{Kind::freeze};
        case MiniKey::blackout:
            return KeyGlyph{Kind::blackout};
        case MiniKey::bypass:
            return KeyGlyph{Kind::bypass};
        case MiniKey::record:
            return KeyGlyph{Kind::record};
        case MiniKey::listen:
            return KeyGlyph{Kind::listen};
        case MiniKey::none:
        case MiniKey::scene1:
        case MiniKey::scene2:
        case MiniKey::scene3:
        case MiniKey::scene4:
            break;
    }
    return std::nullopt;
}

// Draws the loops for all the kinds that allEffectKinds() lists on the first call, and returns the
// same map from then on. C++ runs the initialiser of a local static once, even if several threads
// arrive together.
const std::map<EffectKind, GlyphLoop>& effectLoops() {
    static const auto loops = [] {
        std::map<EffectKind, GlyphLoop> made;
        for (EffectKind kind : allEffectKinds()) made.emplace(kind, effectLoop(kind));
        return made;
    }();
    return loops;
}

const std::map<SourceKind, GlyphLoop>& sourceLoops() {
    static const auto loops = [] {
        std::map<SourceKind, GlyphLoop> made;
        // This list is kept by hand, unlike the one for effects: a new source needs an entry here
        // as well as a case in sourceLoop(), or the map will have nothing for it.
        for (SourceKind kind : {SourceKind::ground, SourceKind::aura, SourceKind::picture, SourceKind::space})
            made.emplace(kind, sourceLoop(kind));
        return made;
    }();
    return loops;
}

}  // namespace tessaron
