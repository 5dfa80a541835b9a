// The kit gallery's dot glyphs: each glyph view in its states under each theme (columns), then, in
// dusk, every catalogue icon and every effect and source loop at frame 0 and a later frame, with the
// music held still by a fake hook. With TESSARON_KIT_GALLERY naming a file, this picture is written
// beside it (".glyphs.ppm" added) to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dot_marks.h"
#include "kit/card_picture.h"
#include "kit/diamond.h"
#include "kit/dot_glyph_views.h"
#include "kit/painter.h"
#include "kit_harness.h"
#include "platform/core/uuid.h"

namespace tessaron {
namespace {

using testkit::eachThemeColumn;
using testkit::KitHarness;

constexpr float kColumn = 170;  // points per theme
constexpr float kThemes = 230;  // height of the themes' part
constexpr float kPitch = 20;    // points per catalogue cell
// The catalogue spans all five theme columns: 8 points of margin plus 42 cells of 20 points is
// 848, just inside the 850 of five 170-point columns. A larger count would run off the right edge.
constexpr int kPerRow = 42;

// Rounds up, so a part-filled last row still counts: 42 icons give 83 / 42 = 1 row, 43 give 84 /
// 42 = 2.
int iconRows() { return (static_cast<int>(DotIcon::catalogue().size()) + kPerRow - 1) / kPerRow; }
int loopCount() { return static_cast<int>(effectLoops().size() + sourceLoops().size()); }
int loopRows() { return (loopCount() + kPerRow - 1) / kPerRow; }
// Both row counts are doubled because icons and loops are each drawn in two passes, one per frame.
// This must agree with how far drawCatalogue moves down, or its last rows fall outside the
// picture.
float height() { return kThemes + 8 + kPitch * (2 * iconRows() + 2 * loopRows()) + 8; }

// The test reads the play-pause and diamond rows at fixed places, so changing a row's height or
// order here means changing the test's boxes too.
void drawColumn(const Theme& theme, float left) {
    Painter painter = Painter::window();
    painter.rect({left, 0}, {left + kColumn, kThemes}, theme.bg);
    ThemeScope scope(theme);
    float y = 8;
    auto at = [&](int i, float step) { ImGui::SetCursorScreenPos({left + 8 + step * i, y}); };
    // Progress runs 0, 0.25, 0.5, 0.75, 1. The test reads only the two ends: the triangle at
    // offset 0 and the bars 120 points further right.
    for (int j = 0; j < 5; ++j) {
        at(j, 30);
        PlayPauseGlyph{.progress = j / 4.0, .colour = theme.ink}.show(24);
    }
    y += 32;
    const SourceKind sources[] = {SourceKind::ground, SourceKind::aura, SourceKind::picture,
                                  SourceKind::space};
    for (int i = 0; i < 4; ++i) {
        at(i, 30);
        LiveGlyph(sources[i], true).show(("live" + std::to_string(i)).c_str(), 24);
    }
    at(4, 30);
    LiveGlyph(SourceKind::aura, false).show("live off", 24);
    y += 32;
    for (const bool on : {false, true}) {
        for (std::size_t i = 0; i < KeyGlyph::plainKinds.size(); ++i) {
            at(static_cast<int>(i), 14);
            const KeyGlyph glyph{KeyGlyph::plainKinds[i]};
            // The on digit comes before the index, so the two rows get distinct ids, such as
            // "key03" and "key13".
            KeyGlyphView{.glyph = glyph, .on = on, .colour = on ? theme.live : theme.ink}.show(
                ("key" + std::to_string(on) + std::to_string(i)).c_str(), 12);
        }
        y += 16;
    }
    // Brings y to 8 + 32 + 32 + 2 * 16 + 6 = 110, the top of the diamond row, which the test works
    // out again as dy.
    y += 6;
    const RGB colour = theme.sources[1];
    at(0, 30);
    Diamond{.on = false, .colour = colour}.show("d off");
    at(1, 30);
    Diamond{.on = true, .colour = colour}.show("d on");
    at(2, 30);
    Diamond{.on = true, .colour = colour, .inverted = true}.show("d inverted");
    at(3, 30);
    Diamond::drawDots(painter, {left + 8 + 90 + 3, y + 3}, 16, 1, false, colour);
    Diamond::drawDots(painter, {left + 8 + 120 + 3, y + 3}, 16, 0, false,
                      theme.ink.movedTowards(theme.bg, 0.66), 1, RGBA{colour, 0.5});
    y += 30;
    // Static, so the order is worked out once and shared by every column and by both renders that
    // the test compares byte for byte.
    static const std::vector<int> order = CardPicture::dotOrder(Uuid());
    const std::span<const GlyphPicture> bloom = EffectGlyph::loop(EffectKind::bloom);
    const CardPicture cards[] = {{.frames = bloom, .on = true},
                                 {.frames = bloom, .on = false},
                                 {.frames = bloom, .on = true, .resting = true},
                                 {.frames = bloom, .on = true, .gone = 2, .order = order},
                                 {.frames = bloom, .on = true, .gone = 4, .order = order}};
    for (int i = 0; i < 5; ++i) {
        at(i, 30);
        cards[i].show(("card" + std::to_string(i)).c_str(), 18);
    }
    y += 30;
    const DotIcon* icons[] = {&DotIcon::placeholder(), &DotIcon::shapeTab(), &DotIcon::layerTab(),
                              &DotIcon::musicTab(), &DotIcon::forLabel("Speed")};
    for (int i = 0; i < 5; ++i) {
        at(i, 30);
        DotIconView{.icon = icons[i], .colour = theme.ink, .playing = i % 2 == 1}.show(
            ("icon" + std::to_string(i)).c_str());
    }
}

// Every catalogue icon (frame 0, then its last frame) and every loop (frame 0, then frame 3), in dusk.
void drawCatalogue() {
    const Theme& theme = Theme::dusk();
    Painter painter = Painter::window();
    painter.rect({0, kThemes}, {kColumn * 5, height()}, theme.bg);
    float y = kThemes + 8;
    // Takes y by reference, so the same lambda serves each pass as y moves down. Cell 43 is column
    // 1, row 1: x = 28, 20 points below y.
    auto cell = [&](int i) {
        return ImVec2(8 + kPitch * static_cast<float>(i % kPerRow),
                      y + kPitch * static_cast<float>(i / kPerRow));
    };
    for (const bool last : {false, true}) {
        int i = 0;
        for (const auto& [label, icon] : DotIcon::catalogue()) {
            if (!icon.frames.empty())
                DotIconView::drawFrame(painter, last ? icon.frames.back() : icon.frames.front(), cell(i), 16,
                                       theme.ink);
            // Counts an icon without frames too, so a cell's index stays the icon's place in the
            // catalogue, as the test's box expects. Such an icon leaves its cell blank and fails
            // the ink check.
            ++i;
        }
        y += kPitch * iconRows();
    }
    for (const int frame : {0, 3}) {
        int i = 0;
        // One index runs through the effect loops and on into the source loops, so together they
        // fill loopCount() cells with no gap between the groups.
        for (const auto& [kind, loop] : effectLoops())
            EffectGlyph{.frames = loop, .frame = frame, .colour = theme.ink}.draw(painter, cell(i++), 16);
        for (const auto& [kind, loop] : sourceLoops())
            EffectGlyph{.frames = loop, .frame = frame, .colour = theme.live}.draw(painter, cell(i++), 16);
        y += kPitch * loopRows();
    }
}

// Builds a new harness and fake on each call, with the music fixed at beat 1.5, so that two calls
// can be compared byte for byte. The final 2 is the scale: pixels per point, by which the test
// multiplies its coordinates.
gl::Image drawGallery() {
    KitHarness h({kColumn * 5, height()});
    testkit::FakeMusic fake;
    fake.music.playing = true;
    fake.music.beats = 1.5;
    fake.install(h.kit());
    return h.render(
        [] {
            eachThemeColumn(kColumn, drawColumn);
            drawCatalogue();
        },
        2);
}

TEST(KitGallery, DotGlyphsInEveryThemeAndEveryIconAndLoop) {
    const gl::Image first = drawGallery();
    ASSERT_EQ(first.width, static_cast<int>(kColumn * 5 * 2));
    for (std::size_t t = 0; t < Theme::all().size(); ++t) {
        const Theme& theme = *Theme::all()[t];
        SCOPED_TRACE(theme.id);
        // The column's left edge in pixels: the third theme, t = 2, starts at 340 points, so at
        // 680. The 16 added to it below is the 8-point margin at the same scale.
        const int left = static_cast<int>(kColumn * t) * 2;
        // The play-pause row: the triangle's 38 dots and the bars' 40, in ink.
        const auto play = testkit::dots(first, theme.bg, theme.ink, {left + 16, 16, left + 16 + 48, 16 + 48});
        const auto pause =
            testkit::dots(first, theme.bg, theme.ink, {left + 16 + 240, 16, left + 16 + 288, 16 + 48});
        EXPECT_EQ(play.size(), 38u);
        EXPECT_EQ(pause.size(), 40u);
        // The diamond row: off 12 muted dots, on 25 in the colour.
        const float dy = (8 + 32 + 32 + 32 + 6) * 2;
        // Covers only the second diamond: 60 pixels is one 30-point step, and the box's 44 pixels
        // end before the inverted one, drawn in the same colour, starts at 120.
        const auto on = testkit::dots(
            first, theme.bg, theme.sources[1],
            {left + 16 + 60, static_cast<int>(dy), left + 16 + 60 + 44, static_cast<int>(dy) + 44});
        EXPECT_EQ(on.size(), 25u);
    }
    // Every icon and every loop puts ink in its cell.
    const Theme& dusk = Theme::dusk();
    const int icons = static_cast<int>(DotIcon::catalogue().size());
    // Repeats drawCatalogue's cell in pixels, with top as the block's first row in points. The
    // 32-pixel side is the 16-point drawing size, so the gap to the next cell is left out. For i =
    // 43 and top = 238, the box starts at x = 56, y = 516.
    auto box = [&](int i, float top) {
        const int x = static_cast<int>((8 + kPitch * static_cast<float>(i % kPerRow)) * 2);
        const int y = static_cast<int>((top + kPitch * static_cast<float>(i / kPerRow)) * 2);
        return std::array<int, 4>{x, y, x + 32, y + 32};
    };
    // Looks at the first pass only, each icon's first frame. An all-zero box is the result when no
    // ink is found.
    for (int i = 0; i < icons; ++i)
        EXPECT_NE(testkit::inkBounds(first, dusk.bg, 24, box(i, kThemes + 8)), (std::array<int, 4>{}))
            << "icon " << i;
    // Skips both icon passes to reach the loops' first pass, drawn at frame 0.
    const float loops = kThemes + 8 + kPitch * 2 * iconRows();
    for (int i = 0; i < loopCount(); ++i)
        EXPECT_NE(testkit::inkBounds(first, dusk.bg, 24, box(i, loops)), (std::array<int, 4>{}))
            << "loop " << i;

    // Renders everything again from a new harness, so a glyph that depended on the clock or on
    // state left by the first run would show up as differing bytes.
    const gl::Image second = drawGallery();
    EXPECT_EQ(first.rgba, second.rgba) << "two runs differ";
    // Failed EXPECTs above don't stop the test, so the picture is still written when a glyph check
    // fails. Only the ASSERT on the width returns before this.
    if (const char* path = std::getenv("TESSARON_KIT_GALLERY")) {
        EXPECT_TRUE(testkit::writePpm(first, std::string(path) + ".glyphs.ppm"));
    }
}

}  // namespace
}  // namespace tessaron
