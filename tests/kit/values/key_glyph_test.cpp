// Key glyph pictures, their animations and the effect and source loops.
#include "kit/values/key_glyph.h"

#include <gtest/gtest.h>

#include <bitset>
#include <set>
#include <sstream>

namespace tessaron {
namespace {

using Kind = KeyGlyph::Kind;
using Cells = std::set<std::pair<int, int>>;

// Reads twelve blank-separated rows of up to twelve cells into one 16-bit word per row. Column 0
// is bit 11, so an X there is 0x800 and one in column 11 is 0x001. Longer input does not fit:
// p[row] and the shift by 11 - x both rely on these limits.
GlyphPicture picture(const std::string& text) {
    std::istringstream in(text);
    // Zeroed first, since the loop only sets bits and leaves dark cells as they are.
    GlyphPicture p{};
    int row = 0;
    for (std::string line; in >> line; ++row)
        for (int x = 0; x < static_cast<int>(line.size()); ++x)
            if (line[x] == 'X') p[row] |= static_cast<std::uint16_t>(1u << (11 - x));
    // A picture with a row missing would otherwise compare as if that row were dark.
    EXPECT_EQ(row, 12) << text;
    return p;
}

// The lit cells as (column, row) pairs, column first, counted from the top left. A set lets the
// animation tests name cells without caring about their order.
Cells lit(const GlyphPicture& p) {
    Cells cells;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            if (p[y] >> (11 - x) & 1) cells.insert({x, y});
    return cells;
}

TEST(KeyGlyph, Equality) {
    EXPECT_EQ(KeyGlyph::view(MiniLayout::portrait), KeyGlyph::view(MiniLayout::portrait));
    // Both glyphs are views, so the layout has to take part in the comparison as well as the kind.
    EXPECT_NE(KeyGlyph::view(MiniLayout::portrait), KeyGlyph::view(MiniLayout::stage));
    EXPECT_EQ(KeyGlyph{Kind::play}, KeyGlyph{Kind::play});
    EXPECT_NE(KeyGlyph{Kind::play}, KeyGlyph{Kind::loop});
}

TEST(KeyGlyph, PicturesMatchTheirRows) {
    // Rows are listed for one state each, on or off.
    const struct {
        KeyGlyph glyph;
        bool on;
        const char* rows;
    } cases[] = {
        {KeyGlyph::view(MiniLayout::stage), false,
         "............ ............ ............ .XXXXXXXXXX. .X........X. .X......X.X. .X...X....X. "
         ".X..XXX...X. "
         ".X.XXXXX..X. .XXXXXXXXXX. ............ ............"},
        {{Kind::play},
         true,
         "............ ...XX..XX... ...XX..XX... ...XX..XX... ...XX..XX... ...XX..XX... ...XX..XX... "
         "...XX..XX... "
         "...XX..XX... ...XX..XX... ...XX..XX... ............"},
        {{Kind::loop},
         true,
         "............ .......X.... ..XXXXXXX... .X.....X.... .X.......... .X........X. .X........X. "
         "..........X. "
         "....X.....X. ...XXXXXXX.. ....X....... ............"},
        {{Kind::freeze},
         false,
         "............ ......X..... .....XXX.... ..X...X...X. ...X..X..X.. ....X.X.X... .XXXXXXXXXXX "
         "....X.X.X... "
         "...X..X..X.. ..X...X...X. .....XXX.... ......X....."},
        {{Kind::bypass},
         false,
         "............ ............ ............ ............ ............ ...XXXXXX... XXXX....XXXX "
         "...X.XX.X... "
         "...XXXXXX... ............ ............ ............"},
        {{Kind::export_},
         true,
         "............ .XXXXXXXXXX. X..........X X.XXX..XXX.X X.X.X..X.X.X X.XXX..XXX.X X..........X "
         "X..XXXXXX..X "
         ".XX......XX. ............ ............ ............"},
        {{Kind::listen},
         false,
         "............ ......X..... ......X..... ..X...X...X. ..X.X.X...X. X.X.X.X.X.X. X.X.X.X.X.X. "
         "..X.X.X...X. "
         "..X...X...X. ......X..... ......X..... ............"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.glyph.picture(c.on), picture(c.rows)) << static_cast<int>(c.glyph.kind);
    // A row holds twelve columns in a 16-bit word, so the top four bits must be clear in both
    // states.
    for (Kind kind : KeyGlyph::plainKinds)
        for (bool on : {false, true})
            for (std::uint16_t row : KeyGlyph{kind}.picture(on)) EXPECT_EQ(row & 0xF000, 0);
}

TEST(KeyGlyph, FramesOffAndOn) {
    for (Kind kind : KeyGlyph::plainKinds) {
        const KeyGlyph glyph{kind};
        // Off is a still: one frame, the off picture itself. ASSERT stops here on a wrong size,
        // before the index below.
        ASSERT_EQ(glyph.frames(false).size(), 1u);
        EXPECT_EQ(glyph.frames(false)[0], glyph.picture(false));
    }
    const struct {
        Kind kind;
        std::size_t count;
    } on[] = {{Kind::record, 4}, {Kind::export_, 8}, {Kind::bypass, 20}, {Kind::loop, 22}, {Kind::play, 1}};
    for (const auto& c : on) EXPECT_EQ(KeyGlyph{c.kind}.frames(true).size(), c.count);
    EXPECT_EQ(KeyGlyph{Kind::play}.frames(true)[0], KeyGlyph{Kind::play}.picture(true));
    // A view's frames do not depend on whether it is on.
    const KeyGlyph player = KeyGlyph::view(MiniLayout::player);
    EXPECT_EQ(player.frames(true), player.frames(false));
    // Equal addresses show that frames() refers to one lasting list, which outlives the temporary
    // glyph it was asked of.
    EXPECT_EQ(&KeyGlyph{Kind::loop}.frames(true), &KeyGlyph::loopFrames());  // shared, not copied
    EXPECT_EQ(&KeyGlyph{Kind::full}.frames(true), &KeyGlyph{Kind::full}.frames(true));
    // With frames 1 and 3 equal, the run of four goes out to the off picture at frame 2 and back
    // the same way.
    EXPECT_EQ(KeyGlyph::recordFrames()[2], KeyGlyph{Kind::record}.picture(false));
    EXPECT_EQ(KeyGlyph::recordFrames()[1], KeyGlyph::recordFrames()[3]);
    // Ends on the steady on picture, so a still that follows it shows no jump.
    EXPECT_EQ(KeyGlyph::freezeOnFrames().back(), KeyGlyph{Kind::freeze}.picture(true));
    EXPECT_EQ(KeyGlyph::blackoutOnFrames().size(), 4u);
    EXPECT_EQ(KeyGlyph::blackoutOnFrames().back(), KeyGlyph{Kind::blackout}.picture(true));
}

TEST(KeyGlyph, BypassAndLoopRuns) {
    const auto& bypass = KeyGlyph::bypassFrames();
    // The run starts with one cell at the left edge and has four by frame 3, climbing from (0, 6)
    // to (2, 3). The last of the 20 frames is dark, which leaves a gap before a repeat.
    EXPECT_EQ(lit(bypass[0]), (Cells{{0, 6}}));
    EXPECT_EQ(lit(bypass[3]), (Cells{{0, 6}, {1, 5}, {2, 4}, {2, 3}}));
    EXPECT_TRUE(lit(bypass[19]).empty());

    const auto& loop = KeyGlyph::loopFrames();
    // Four cells of the line are lit, and the arrowhead's two side cells (7, 1) and (7, 3) join
    // them as the run reaches the tip at (8, 2). In frame 0 the front was at (2, 2), six cells
    // back, so it moves one cell a frame.
    EXPECT_EQ(lit(loop[6]), (Cells{{5, 2}, {6, 2}, {7, 2}, {8, 2}, {7, 1}, {7, 3}}));
    EXPECT_EQ(lit(loop[0]), (Cells{{2, 2}, {1, 3}, {1, 4}, {1, 5}}));
    EXPECT_TRUE(lit(loop[7]).count({7, 1}) && lit(loop[7]).count({7, 3}));
    // The arrowhead goes dark again after frame 7. The bottom one, checked at frame 17, is lit 11
    // frames after frame 6, half of the 22, and its cells are the top ones turned by 180 degrees:
    // (7, 1) becomes (4, 10).
    EXPECT_FALSE(lit(loop[8]).count({7, 1}) || lit(loop[8]).count({7, 3}));
    EXPECT_TRUE(lit(loop[17]).count({4, 8}) && lit(loop[17]).count({4, 10}));  // the bottom arrowhead
}

TEST(KeyGlyph, ExportReelsTurn) {
    const auto& frames = KeyGlyph::exportFrames();
    // Where the on picture has X.XXX..XXX.X, 0xB9D, this row is X..XX...XX.X: columns 2 and 7 are
    // dark, one in each reel.
    EXPECT_EQ(frames[0][3], 0x98D);
    const Cells base = lit(KeyGlyph{Kind::export_}.picture(false));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Cells cells = lit(frames[i]);
        // Two cells fewer than the off picture, and the count below finds two of its cells
        // missing; together they mean that no cell outside it is lit.
        EXPECT_EQ(base.size() - cells.size(), 2u) << i;
        // Column 6 divides the reels, so each must have one dark cell of its own in every frame.
        int left = 0, right = 0;
        for (const auto& cell : base)
            if (!cells.count(cell)) (cell.first < 6 ? left : right) += 1;
        EXPECT_EQ(left, 1);
        EXPECT_EQ(right, 1);
    }
}

TEST(GlyphLoops, EveryKindHasItsFrames) {
    ASSERT_EQ(effectLoops().size(), 23u);
    for (EffectKind kind : allEffectKinds()) {
        SCOPED_TRACE(static_cast<int>(kind));
        // at() throws for a kind without a loop, so an effect added to the list without its
        // pictures fails here.
        const GlyphLoop& loop = effectLoops().at(kind);
        ASSERT_EQ(loop.size(), 8u);
        // Gathered over the whole loop: single frames may be dark, but not all eight.
        bool anyLit = false;
        for (const GlyphPicture& frame : loop)
            for (std::uint16_t row : frame) {
                EXPECT_EQ(row & 0xF000, 0);
                anyLit |= row != 0;
            }
        EXPECT_TRUE(anyLit);
    }
    const GlyphLoop& poppies = effectLoops().at(EffectKind::poppies);
    // The second half mirrors the first: frame 4 equals 3 and frame 7 equals 0, so the motion runs
    // forward and then back.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(poppies[4 + i], poppies[3 - i]);
    EXPECT_EQ(
        poppies[0],
        picture("............ ............ ............ ......X..... ....XXXX.... ....XXXX.... ......X..... "
                "............ .....X...... .....XX..... .....X.X.... .....X......"));

    const auto& sources = sourceLoops();
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_EQ(sources.at(SourceKind::space).size(), 6u);
    // The sixth frame repeats the first, so the run closes on its starting picture.
    EXPECT_EQ(sources.at(SourceKind::space)[5], sources.at(SourceKind::space)[0]);
    for (SourceKind kind : {SourceKind::ground, SourceKind::aura, SourceKind::picture})
        EXPECT_EQ(sources.at(kind).size(), 8u);
    // 0xFFF is a full row and 0x801 lights the two outer columns, which draws an outline on rows 1
    // to 10. It is the same in all eight frames.
    const GlyphPicture ground{0x000, 0xFFF, 0x801, 0x801, 0x801, 0x801,
                              0x801, 0x801, 0x801, 0x801, 0xFFF, 0x000};
    for (const GlyphPicture& frame : sources.at(SourceKind::ground)) EXPECT_EQ(frame, ground);
    const GlyphLoop& landscape = sources.at(SourceKind::picture);
    for (int i = 0; i < 8; ++i) {
        const Cells cells = lit(landscape[i]);
        // Each count is 0 or 1, so the sum is 2 when both cells are lit. They are lit for the
        // first four frames and dark for the last four.
        EXPECT_EQ(cells.count({8, 3}) + cells.count({9, 3}), i < 4 ? 2u : 0u) << i;
    }
}

}  // namespace
}  // namespace tessaron
