// Dot icons: the conversion of pictures, the wipe, the catalogue and the pictures written out exactly.
#include "kit/values/dot_icon.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tessaron {
namespace {

// A picture written as blank-separated row strings.
DotIcon::Rows rows(const std::string& text) {
    std::istringstream in(text);
    DotIcon::Rows out;
    // Extraction skips runs of blanks, so an empty row cannot be written this way; a dark row has
    // to be spelled out as dots.
    for (std::string row; in >> row;) out.push_back(row);
    return out;
}

TEST(DotIcon, FromFramesReadsRowsAndIgnoresTheRest) {
    // The leftmost of the seven columns is bit 6 and the rightmost bit 0, so "X......" is 0x40 and
    // "......X" is 0x01.
    EXPECT_EQ(DotIcon::fromFrames({{"X......", ".......", "......X"}}).frames,
              (std::vector<DotIcon::Frame>{{0x40, 0x00, 0x01}}));
    // Columns past the seventh are dropped (nine X give 0x7F), a lowercase x is dark, and a short
    // row is filled with dark cells on the right: "XX" is 0x60.
    EXPECT_EQ(DotIcon::fromFrames({{"XXXXXXXXX", "...x...", "", "XX"}}).frames,
              (std::vector<DotIcon::Frame>{{0x7F, 0x00, 0x00, 0x60}}));
    EXPECT_TRUE(DotIcon::fromFrames({}).frames.empty());
}

TEST(DotIcon, WipeBuildsUpFromTheBottom) {
    const auto frames = DotIcon::fromFrames(DotIcon::wipeFrames(DotIcon::Rows(7, "XXXXXXX"))).frames;
    ASSERT_EQ(frames.size(), 3u);
    // The first row lit in each frame. Frame 0 is the whole picture, frame 1 its bottom three rows
    // and frame 2 its bottom five, so a repeating run starts complete, drops to the foot and grows
    // back.
    const int firstLit[] = {0, 4, 2};
    for (int f = 0; f < 3; ++f)
        for (int r = 0; r < 7; ++r) EXPECT_EQ(frames[f][r], r >= firstLit[f] ? 0x7F : 0) << f << "," << r;
    // A short picture: missing cells are dark and nothing is read past a row.
    const auto short_ = DotIcon::fromFrames(DotIcon::wipeFrames({"X", "", "XX", "", "X", "XXX"})).frames;
    // Frame 1 keeps rows 4 and up: "X" gives 0x40, "XXX" gives 0x70, and the absent seventh row
    // stays 0.
    EXPECT_EQ(short_[1], (DotIcon::Frame{0, 0, 0, 0, 0x40, 0x70, 0}));
    // Frame 2 starts at row 2 and so adds "XX", 0x60. The "X" of row 0 is in neither of these
    // frames.
    EXPECT_EQ(short_[2], (DotIcon::Frame{0, 0, 0x60, 0, 0x40, 0x70, 0}));
}

TEST(DotIcon, CatalogueLabelsFrameCountsAndCopies) {
    // Every label with its number of frames. A new, renamed or removed icon has to be changed here
    // and in the total below.
    const std::pair<const char*, int> labels[] = {
        {"Grid X", 3},   {"Grid Y", 3},     {"Spacing", 3},   {"Shape", 3},     {"Columns", 3},
        {"Rows", 3},     {"Shift", 3},      {"Zoom", 2},      {"Folds", 3},     {"Size", 2},
        {"Angle", 3},    {"Gain", 3},       {"Paper", 2},     {"Colour", 4},    {"Contrast", 4},
        {"Backdrop", 2}, {"Amount", 5},     {"Bulge", 3},     {"Split", 3},     {"Scanlines", 2},
        {"Frame", 2},    {"Radius", 3},     {"Threshold", 4}, {"Tint", 4},      {"Scale", 4},
        {"Speed", 3},    {"Detail", 3},     {"Twist", 4},     {"Smear", 7},     {"Spin", 4},
        {"Point", 2},    {"Depth", 3},      {"Life", 3},      {"Mix", 4},       {"Posterize", 2},
        {"Palette", 2},  {"Pattern", 3},    {"Hold", 3},      {"Every", 4},     {"Inks", 3},
        {"Offset", 3},   {"Balance", 3},    {"Span", 3},      {"Direction", 4}, {"Curve", 3},
        {"Steps", 3},    {"Length", 4},     {"Drift", 3},     {"Blend", 2},     {"Where", 2},
        {"Spread", 3},   {"Moves with", 4}, {"Feel", 3},      {"Push", 3},      {"Step", 4},
        {"Kind", 5},     {"Fit", 2},        {"Media", 2},     {"Over it", 2},   {"Pace", 3},
        {"Colours", 4},  {"Hue", 4},        {"Stems", 3},     {"Cup", 3},       {"Bend", 3},
        {"Grain", 3},    {"Grows on", 3},   {"Tremor", 2},    {"Style", 3},     {"Look", 2},
        {"Height", 3},   {"Open", 2},       {"Swell", 8},     {"Movement", 2},  {"Rhythm", 4},
        {"Start", 4},    {"Grown by", 3},   {"Made of", 4},   {"Rim", 3},       {"Count", 3},
        {"Ferns", 3},    {"Fine", 3},       {"Threads", 2},   {"Wander", 3},    {"Reach", 3},
        {"Glow", 3}};
    // The table above holds 86 different labels, so this size together with the lookup of each one
    // rules out an entry that the table does not list.
    EXPECT_EQ(DotIcon::catalogue().size(), 86u);
    for (const auto& [label, count] : labels) {
        SCOPED_TRACE(label);
        // Looked up in the catalogue itself first, because forLabel answers an unknown label with
        // the placeholder instead of failing.
        ASSERT_EQ(DotIcon::catalogue().count(label), 1u);
        const DotIcon& icon = DotIcon::forLabel(label);
        // Compares addresses, not pictures: the placeholder is one shared object, and its identity
        // is what tells an unknown label.
        EXPECT_NE(&icon, &DotIcon::placeholder());
        ASSERT_EQ(static_cast<int>(icon.frames.size()), count);
        for (const DotIcon::Frame& frame : icon.frames) {
            ASSERT_EQ(frame.size(), 7u);
            // Seven columns use bits 6 to 0, so the top bit of the byte has to stay clear.
            for (std::uint8_t row : frame) EXPECT_EQ(row & 0x80, 0);
        }
    }
    // Pairs of labels that show the same animation. Their frames are compared by value, so the two
    // may be separate objects.
    const std::pair<const char*, const char*> same[] = {
        {"Pace", "Speed"}, {"Colours", "Colour"}, {"Movement", "Tremor"}, {"Every", "Step"}};
    for (const auto& [a, b] : same) EXPECT_EQ(DotIcon::forLabel(a).frames, DotIcon::forLabel(b).frames) << a;

    // 0x49 is 1001001, which lights columns 0, 3 and 6; on rows 0, 3 and 6 that makes nine dots
    // spread evenly.
    const DotIcon::Frame placeholder{0x49, 0, 0, 0x49, 0, 0, 0x49};
    // Labels match exactly: the empty text, another case and a trailing space all miss.
    for (const char* unknown : {"", "speed", "Grid X "}) {
        EXPECT_EQ(&DotIcon::forLabel(unknown), &DotIcon::placeholder()) << unknown;
        EXPECT_EQ(DotIcon::forLabel(unknown).frames, std::vector<DotIcon::Frame>{placeholder});
    }
    // Pictures shared between icons.
    const auto frame = [](const char* label, int index) { return DotIcon::forLabel(label).frames[index]; };
    // Changing one of these pictures for one label alone breaks its pair, even where the two
    // labels' other frames differ.
    EXPECT_EQ(frame("Shape", 0), frame("Made of", 0));
    EXPECT_EQ(frame("Shape", 1), frame("Rim", 0));
    EXPECT_EQ(frame("Grid Y", 0), frame("Scanlines", 0));
    EXPECT_EQ(frame("Backdrop", 0), frame("Count", 0));
    EXPECT_EQ(frame("Contrast", 0), frame("Made of", 1));
    EXPECT_EQ(frame("Posterize", 0), frame("Steps", 0));
    EXPECT_EQ(frame("Depth", 0), frame("Fine", 0));
    // The first and last frames are the same picture, so a repeating run shows it twice in a row
    // where it comes round.
    EXPECT_EQ(frame("Offset", 0), frame("Offset", 2));
    EXPECT_EQ(frame("Offset", 0), frame("Over it", 0));
}

TEST(DotIcon, PicturesWrittenOutExactly) {
    // Each string is one frame, seven rows from top to bottom. Some frames follow from others: in
    // "Speed" the first is the other two laid over each other (0x48 is 0x40 with 0x08), and each
    // later frame of "Twist" is the one before turned a quarter clockwise.
    const struct {
        const char* label;
        std::vector<const char*> frames;
    } cases[] = {
        {"Grid X",
         {"X.X.X.X X.X.X.X X.X.X.X X.X.X.X X.X.X.X X.X.X.X X.X.X.X",
          "X.....X X.....X X.....X X.....X X.....X X.....X X.....X",
          "X..X..X X..X..X X..X..X X..X..X X..X..X X..X..X X..X..X"}},
        {"Speed",
         {"X..X... .X..X.. ..X..X. ...X..X ..X..X. .X..X.. X..X...",
          "X...... .X..... ..X.... ...X... ..X.... .X..... X......",
          "...X... ....X.. .....X. ......X .....X. ....X.. ...X..."}},
        {"Spin",
         {"..XXX.. .X.X.X. X..X..X X..X..X X.....X .X...X. ..XXX..",
          "..XXX.. .X...X. X.....X X..XXXX X.....X .X...X. ..XXX..",
          "..XXX.. .X...X. X.....X X..X..X X..X..X .X.X.X. ..XXX..",
          "..XXX.. .X...X. X.....X XXXX..X X.....X .X...X. ..XXX.."}},
        {"Twist",
         {"XXXXXXX X.....X X.XXX.X X.X.X.X X.X...X X.XXXXX X......",
          "XXXXXXX ......X .XXXX.X .X..X.X .X.XX.X .X....X .XXXXXX",
          "......X XXXXX.X X...X.X X.X.X.X X.XXX.X X.....X XXXXXXX",
          "XXXXXX. X....X. X.XX.X. X.X..X. X.XXXX. X...... XXXXXXX"}},
        {"Moves with",
         {"..X.... .X.X... .X.X... X...X.. ....X.. .....XX .....X.",
          "X...... .X....X ..X...X ..X...X ..X..X. ...X.X. ...XX..",
          ".....X. .....XX ....X.. X...X.. .X.X... .X.X... ..X....",
          "...XX.. ...X.X. ..X..X. ..X...X ..X...X .X....X X......"}},
        {"Stems",
         {".X.X.X. .XXXXX. ..XXX.. ...X... .X.X... ..XX... ...X...",
          "....... ....... ....... ....... .X.X... ..XX... ...X...",
          "....... ....... ..XXX.. ...X... .X.X... ..XX... ...X..."}},
        {"Length",
         {".....XX .....XX ....X.. ....... ..X.... ....... X......",
          ".....XX .....XX ....... ....... ....... ....... .......",
          ".....XX .....XX ....X.. ....... ....... ....... .......",
          ".....XX .....XX ....X.. ....... ..X.... ....... ......."}},
    };
    for (const auto& c : cases) {
        std::vector<DotIcon::Rows> written;
        for (const char* f : c.frames) written.push_back(rows(f));
        // The expected strings go through the same conversion as the catalogue's type needs, so a
        // mismatch lies in the picture or the number of frames. The bit order itself is pinned by
        // the literal bytes in the fromFrames test.
        EXPECT_EQ(DotIcon::forLabel(c.label).frames, DotIcon::fromFrames(written).frames) << c.label;
    }
    // "Grid Y" is "Grid X" turned on its side.
    const auto& x = DotIcon::forLabel("Grid X").frames;
    const auto& y = DotIcon::forLabel("Grid Y").frames;
    // Row r, column c of one must equal row c, column r of the other. The second frame of "Grid X"
    // lights columns 0 and 6 in every row, so that of "Grid Y" has rows 0 and 6 full. The shift
    // binds tighter than the &, so a single bit is compared.
    for (std::size_t f = 0; f < 3; ++f)
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 7; ++c) EXPECT_EQ(x[f][r] >> (6 - c) & 1, y[f][c] >> (6 - r) & 1);

    // The tab icons are reached by CardTab and not by label. Their frames follow the wipe's
    // pattern: whole picture, rows 4 to 6, then rows 2 to 6.
    const struct {
        CardTab tab;
        std::vector<const char*> frames;
    } tabs[] = {
        {CardTab::shape,
         {"...X... ..X.X.. ..X.X.. .X...X. .X...X. X.....X XXXXXXX",
          "....... ....... ....... ....... .X...X. X.....X XXXXXXX",
          "....... ....... ..X.X.. .X...X. .X...X. X.....X XXXXXXX"}},
        {CardTab::layer,
         {"..XXX.. ....... .XXXXX. ....... XXXXXXX X.....X XXXXXXX",
          "....... ....... ....... ....... XXXXXXX X.....X XXXXXXX",
          "....... ....... .XXXXX. ....... XXXXXXX X.....X XXXXXXX"}},
        {CardTab::music,
         {"...X... ...X... ...X.X. .X.X.X. .X.X.X. .X.X.X. .X.X.X.",
          "....... ....... ....... ....... .X.X.X. .X.X.X. .X.X.X.",
          "....... ....... ...X.X. .X.X.X. .X.X.X. .X.X.X. .X.X.X."}},
    };
    for (const auto& t : tabs) {
        std::vector<DotIcon::Rows> written;
        for (const char* f : t.frames) written.push_back(rows(f));
        // Comparing the whole list also fixes the number of frames, three for each of these tabs.
        EXPECT_EQ(DotIcon::forTab(t.tab).frames, DotIcon::fromFrames(written).frames);
    }
}

}  // namespace
}  // namespace tessaron
