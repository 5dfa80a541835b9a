// The picture tiles: what a click on a tile gives, its caption and underline, and the pictures'
// measures: the shape screens with the window's dashed outline, the palette's dots, the Auto palette's
// halves in pixels and the mini player layouts' bodies. Last, a picture of the controls and tiles under
// Paper and Graphite (written out when TESSARON_SETTINGS_GALLERY names a file prefix).
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>

#include "kit/painter.h"
#include "kit/setting_switch.h"
#include "kit_harness.h"
#include "settings/key_choices.h"
#include "settings/layout_picture.h"
#include "settings/palette_picture.h"
#include "settings/picture_choice.h"
#include "settings/section_title.h"
#include "settings/setting_row.h"
#include "settings/shape_picture.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;
using Pattern = Haptics::Pattern;
using testkit::KitHarness;

// Dear ImGui's own value for "no mouse": a position of -FLT_MAX on both axes hovers nothing.
const ImVec2 kSettingsPicturesAway{-FLT_MAX, -FLT_MAX};
const RGB kBlack{0, 0, 0};

std::vector<Mark> settingsPicturesMarksOf(KitHarness& h, const std::function<void()>& draw,
                                          const Theme& theme = Theme::dusk()) {
    std::vector<Mark> marks;
    // The kit writes into `marks` through this pointer, so recording has to end before the list is
    // handed back; a pointer left behind would outlive this call. Just the one frame between the
    // two calls is recorded.
    h.kit().setRecording(&marks);
    h.frame(draw, KitHarness::kFrame, theme);
    h.kit().setRecording(nullptr);
    return marks;
}

// Each state of the pointer gets a frame of its own, since an immediate mode control sees the
// mouse only while it is drawn: hover, press, release, then away, so that the next frame starts
// without a hover. `draw` must show the same control under the same id in all four.
void settingsPicturesClick(KitHarness& h, ImVec2 at, const std::function<void()>& draw) {
    h.pointer(at);
    h.frame(draw);
    h.pointer(at, true);
    h.frame(draw);
    h.pointer(at, false);
    h.frame(draw);
    h.pointer(kSettingsPicturesAway);
    h.frame(draw);
}

// Draws a picture with its top-left corner at `at`.
template <class Picture>
std::function<void()> drawn(const Picture& picture, ImVec2 at) {
    // The picture is copied into the function, so a temporary may be passed in. The painter is
    // made inside, when the frame is under way and a window is there to paint on.
    return [picture, at] {
        Painter painter = Painter::window();
        picture.draw(painter, at);
    };
}

TEST(PictureChoice, OnlyAnUnchosenTileTicksAndActs) {
    for (const bool chosen : {true, false}) {
        SCOPED_TRACE(chosen);
        KitHarness h;
        int actions = 0;
        const PictureChoice tile{.name = "Wide",
                                 .chosen = chosen,
                                 .width = 64,
                                 .height = 52,
                                 .action = [&] { ++actions; },
                                 .picture = centredPicture(ShapePicture{16.0 / 9.0})};
        const auto draw = [&] {
            ImGui::SetCursorScreenPos({10, 10});
            tile.show("wide");
        };
        h.frame(draw);
        // The middle of the tile: 10 + 64 / 2 = 42 across and 10 + 52 / 2 = 36 down.
        settingsPicturesClick(h, {42, 36}, draw);
        EXPECT_EQ(actions, chosen ? 0 : 1);
        EXPECT_EQ(h.haptics.performed,
                  chosen ? std::vector<Pattern>{} : std::vector<Pattern>{Pattern::alignment});
    }
}

TEST(PictureChoice, TheCaptionShowsTheDetailAfterTheNameFainterAndTheUnderlineWhenChosen) {
    const Theme& theme = Theme::paper();
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen);
        KitHarness h;
        const PictureChoice tile{.name = "Portrait",
                                 .detail = "360 × 548",
                                 .chosen = chosen,
                                 .width = 60,
                                 .height = 56,
                                 .picture = centredPicture(LayoutPicture{MiniLayout::portrait})};
        const auto draw = [&] {
            ImGui::SetCursorScreenPos({10, 10});
            tile.show("portrait");
        };
        h.frame(draw, KitHarness::kFrame, theme);
        const auto marks = settingsPicturesMarksOf(h, draw, theme);
        const Mark *name = nullptr, *detail = nullptr, *underline = nullptr;
        // The underline is recognised by its size, 22 by 1, since it carries no text. The pointers
        // lead into `marks`, which must stay unchanged while they are used.
        for (const Mark& m : marks) {
            if (m.kind == Mark::Kind::text && m.text == "Portrait") name = &m;
            if (m.kind == Mark::Kind::text && m.text == "360 × 548") detail = &m;
            if (m.kind == Mark::Kind::rect && m.max.x - m.min.x == 22 && m.max.y - m.min.y == 1)
                underline = &m;
        }
        ASSERT_TRUE(name && detail);
        EXPECT_FLOAT_EQ(detail->min.y, name->min.y);
        EXPECT_NEAR(detail->min.x - name->max.x, 4, 0.01);
        EXPECT_EQ(name->colour, chosen ? theme.ink : theme.ink.movedTowards(theme.bg, 0.38));
        EXPECT_EQ(detail->colour, theme.ink.movedTowards(theme.bg, 0.66));
        // Tile top 10, picture height 56 and a gap of 7 put the caption at 73; the underline
        // follows after the font's size and another 7.
        EXPECT_FLOAT_EQ(name->min.y, 10 + 56 + 7);
        EXPECT_EQ(underline != nullptr, chosen);
        if (underline) {
            EXPECT_FLOAT_EQ(underline->min.y, name->min.y + Font::ui10_5().size + 7);
        }
    }
}

TEST(PictureChoice, BecomingChosenSinksOnTheTapSpring) {
    KitHarness h;
    bool chosen = false;
    double at = -1;
    const auto draw = [&] {
        ImGui::SetCursorScreenPos({10, 10});
        // The tile is built afresh in each frame, so the progress of the spring is kept under the
        // id "square" and not in the object. chosenness is asked with the same id right after
        // show, inside the frame.
        PictureChoice{.name = "Square", .chosen = chosen, .width = 60, .height = 60}.show("square");
        at = PictureChoice::chosenness("square");
    };
    h.frame(draw);
    EXPECT_EQ(at, 0);
    chosen = true;
    h.frame(draw, 0.07);  // half the spring's response: under way, not there
    EXPECT_GT(at, 0.3);
    EXPECT_LT(at, 0.99);
    h.frame(draw, 0.5);
    EXPECT_NEAR(at, 1, 1e-3);
}

TEST(ShapePicture, ScreensFitFortyPointsAndTheWindowShapeIsOutlined) {
    // The longer side is 40 and the other follows from the aspect: 16:9 gives 40 / (16 / 9) = 22.5
    // high, 0.5625 gives 40 × 0.5625 = 22.5 wide. Without an aspect the height is 25.806, which is
    // about 40 / 1.55.
    const struct {
        std::optional<double> aspect;
        float w, h;
    } cases[] = {{16.0 / 9.0, 40, 22.5f}, {0.5625, 22.5f, 40}, {1.0, 40, 40}, {std::nullopt, 40, 25.806f}};
    const Theme& theme = Theme::graphite();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aspect.value_or(0));
        KitHarness h;
        const ShapePicture picture{c.aspect};
        EXPECT_NEAR(picture.size().x, c.w, 1e-3);
        EXPECT_NEAR(picture.size().y, c.h, 1e-3);
        const auto marks = settingsPicturesMarksOf(h, drawn(picture, {20, 20}), theme);
        ASSERT_FALSE(marks.empty());
        EXPECT_EQ(marks[0].colour, kBlack);
        EXPECT_NEAR(marks[0].max.x - marks[0].min.x, c.w, 1e-3);
        EXPECT_NEAR(marks[0].max.y - marks[0].min.y, c.h, 1e-3);
        std::vector<const Mark*> strokes;
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::stroke) strokes.push_back(&m);
        if (c.aspect) {
            EXPECT_TRUE(strokes.empty());
            continue;
        }
        ASSERT_EQ(strokes.size(), 1u);
        // The outline stands 3 outside the screen on each side: 20 - 3 = 17 at the upper left, and
        // for the 40 by 25.806 window 63 and 48.806 at the lower right.
        EXPECT_FLOAT_EQ(strokes[0]->min.x, 17);
        EXPECT_FLOAT_EQ(strokes[0]->min.y, 17);
        EXPECT_NEAR(strokes[0]->max.x, 20 + c.w + 3, 1e-3);
        EXPECT_NEAR(strokes[0]->max.y, 20 + c.h + 3, 1e-3);
        EXPECT_EQ(strokes[0]->colour, theme.ink.movedTowards(theme.bg, 0.66));
        EXPECT_EQ(strokes[0]->thickness, 1);
    }
}

TEST(ShapePicture, TheWindowShapesOutlineIsDashed) {
    KitHarness h({100, 100});
    const Theme& theme = Theme::graphite();
    // Rendered at scale 2, so a point's coordinate is doubled to get its pixel; that is the 2 * in
    // the lookups below.
    const gl::Image image = h.render(drawn(ShapePicture{}, {20, 20}), 2, KitHarness::kFrame, theme);
    // Along the outline's top edge, inside its rounded corners, ink and gaps take turns every 2 points.
    const testkit::Rgb8 bg = testkit::colourAt(image, 1, 1);  // whatever lies behind the picture
    int runs = 0;
    bool inInk = false;
    // The outline spans 17 to 63 across, so 22 to 58 leaves 5 points at either end for the
    // corners. A run is counted where ink begins after a gap, however many pixels wide it is.
    for (int x = 2 * 22; x < 2 * 58; ++x) {
        const bool ink = !testkit::near(testkit::colourAt(image, x, 2 * 17), bg, 12);
        if (ink && !inInk) ++runs;
        inInk = ink;
    }
    // 36 / 4 = 9 dashes; the bounds leave room for where the pattern starts and for softened
    // edges.
    EXPECT_GE(runs, 7);  // 36 points of dashes 4 points apart
    EXPECT_LE(runs, 10);
}

TEST(PalettePicture, DotsTakeTheColoursAfterTheFirstWrappingRoundAndAnEmptyPaletteHasNone) {
    Theme two = Theme::slate();
    two.palette = {RGB::bytes(10, 20, 30), RGB::bytes(200, 100, 50)};
    Theme none = two;
    none.palette.clear();
    const Theme* palettes[] = {&two, &none, &Theme::graphite()};
    for (const Theme* palette : palettes) {
        SCOPED_TRACE(palette->palette.size());
        KitHarness h;
        const auto marks = settingsPicturesMarksOf(h, drawn(PalettePicture{*palette}, {10, 10}));
        std::vector<RGB> dots;
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::circle) {
                dots.push_back(m.colour);
                EXPECT_FLOAT_EQ(m.max.x - m.min.x, 3);
                // Centred on the stage, 10 + 6 … 10 + 56 across and 10 + 12.5 … 10 + 44 down.
                EXPECT_NEAR(m.centre().y, 10 + (12.5 + 44) / 2, 1e-3);
            }
        const auto& p = palette->palette;
        // Four dots take entries 1, 2, 3 and 4 modulo the palette's size: with two colours that is
        // 1, 0, 1, 0. The last branch reads up to p[4], so a palette added to the list above needs
        // at least five entries, unless it has exactly two or none.
        const std::vector<RGB> expected = p.empty()       ? std::vector<RGB>{}
                                          : p.size() == 2 ? std::vector<RGB>{p[1], p[0], p[1], p[0]}
                                                          : std::vector<RGB>{p[1], p[2], p[3], p[4]};
        EXPECT_EQ(dots, expected);
        if (!dots.empty()) {
            float left = FLT_MAX, right = -FLT_MAX;
            for (const Mark& m : marks)
                if (m.kind == Mark::Kind::circle)
                    left = std::min(left, m.min.x), right = std::max(right, m.max.x);
            // The stage is 50 wide and starts at 10 + 6, so its middle is 41. Four dots of 3 with
            // three gaps of 2 span 12 + 6 = 18.
            EXPECT_NEAR((left + right) / 2, 10 + 6 + 25, 1e-3);
            EXPECT_NEAR(right - left, 18, 1e-3);
        }
    }
}

TEST(AutoPalettePicture, PaperFillsTheUpperLeftHalfAndGraphiteTheLowerRight) {
    KitHarness h({100, 70});
    // The theme in use is neither, to show the picture draws its own.
    const gl::Image image =
        h.render(drawn(AutoPalettePicture{}, {10, 10}), 1, KitHarness::kFrame, Theme::dusk());
    // Offsets from the picture's corner, which pin down the slant of the cut. (60, 3), right of
    // the middle, is still Paper and (20, 46), left of it, is already Graphite, which an upright
    // cut would fail; (3, 25) and (77, 25) differ at one height, which a level cut would fail.
    const struct {
        int x, y;
        const Theme* half;
    } points[] = {{3, 25, &Theme::paper()},     {77, 25, &Theme::graphite()}, {60, 3, &Theme::paper()},
                  {20, 46, &Theme::graphite()}, {3, 3, &Theme::paper()},      {76, 46, &Theme::graphite()}};
    for (const auto& p : points) {
        EXPECT_TRUE(
            testkit::near(testkit::colourAt(image, 10 + p.x, 10 + p.y), testkit::bytesOf(p.half->bg), 2))
            << p.x << ", " << p.y;
    }
    // The stage is black on both sides of the cut.
    EXPECT_TRUE(testkit::near(testkit::colourAt(image, 10 + 10, 10 + 20), {0, 0, 0}, 2));
    EXPECT_TRUE(testkit::near(testkit::colourAt(image, 10 + 50, 10 + 40), {0, 0, 0}, 2));
}

TEST(LayoutPicture, BodiesFitTheirArrangements) {
    const struct {
        MiniLayout layout;
        float w, h;
        int screens;
    } cases[] = {{MiniLayout::portrait, 32, 38, 2},
                 {MiniLayout::landscape, 56, 32, 2},
                 {MiniLayout::stage, 40, 26.6f, 1},
                 {MiniLayout::player, 32, 22, 1}};
    const Theme& theme = Theme::paper();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        KitHarness h;
        const LayoutPicture picture{c.layout};
        EXPECT_NEAR(picture.size().x, c.w, 1e-4);
        EXPECT_NEAR(picture.size().y, c.h, 1e-4);
        const auto marks = settingsPicturesMarksOf(h, drawn(picture, {10, 10}), theme);
        ASSERT_GE(marks.size(), 2u);
        // Body first, then its outline: the order of drawing is part of what is checked, because
        // marks[0] and marks[1] are read by position.
        EXPECT_EQ(marks[0].colour, theme.bg);
        EXPECT_NEAR(marks[0].max.x - marks[0].min.x, c.w, 1e-4);
        EXPECT_NEAR(marks[0].max.y - marks[0].min.y, c.h, 1e-4);
        EXPECT_EQ(marks[1].kind, Mark::Kind::stroke);
        EXPECT_EQ(marks[1].colour, theme.keyShadow().rgb);
        int screens = 0, keys = 0;
        for (const Mark& m : marks) {
            if (m.kind != Mark::Kind::rect) continue;
            // Screens and keys are told apart by colour alone: a black rectangle is a screen, one
            // in the theme's key colour is a key. The 1e-4 allows for rounding in the sums.
            if (m.colour == kBlack) {
                ++screens;
                // Every screen lies inside the body's 3-point margin.
                EXPECT_GE(m.min.x, 10 + 3 - 1e-4);
                EXPECT_LE(m.max.x, 10 + c.w - 3 + 1e-4);
                EXPECT_GE(m.min.y, 10 + 3 - 1e-4);
            }
            if (m.colour == theme.keyColour()) ++keys;
        }
        EXPECT_EQ(screens, c.screens);
        EXPECT_EQ(keys, c.layout == MiniLayout::stage ? 0 : 4);
    }
}

// [SECTION] The picture to look at

enum class Quality { draft, fine, best };

// The colours come from the ThemeScope the caller holds around this call, not from the parameter.
void drawGalleryColumn(const Theme&, float left) {
    const float width = 460;
    ImGui::SetCursorScreenPos({left + 20, 16});
    // No spacing between items, so that the rows follow one another without a gap. ImGui keeps
    // style changes on a stack, so this one must be popped before the function ends.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 0});
    ImGui::BeginGroup();  // the rows' lines start here, not at the window's edge
    SectionTitle{"Look"}.show();
    const KeyChoices<Quality> quality{
        .items = {Quality::draft, Quality::fine, Quality::best},
        .title =
            [](const Quality& q) {
                return std::string(q == Quality::draft ? "Draft" : q == Quality::fine ? "Fine" : "Best");
            },
        .chosen = Quality::fine};
    SettingRow{.title = "Quality",
               .detail =
                   "Lighter settings draw the stage at a lower resolution, which leaves more time for the "
                   "music on slower computers.",
               .controlSize = quality.size(),
               .control = [&] { quality.show("quality"); }}
        .show("quality row", width);
    SettingRow{.title = "Float over other windows",
               .last = true,
               .controlSize = SettingSwitch::kSize,
               .control = [] { SettingSwitch{.on = true, .label = "Float"}.show("float"); }}
        .show("float row", width);
    ImGui::EndGroup();

    const float tilesTop = 230;
    const Theme* palettes[] = {&Theme::paper(), &Theme::graphite(), &Theme::dusk()};
    float x = left + 20;
    ImGui::SetCursorScreenPos({x, tilesTop});
    PictureChoice{.name = "Auto",
                  .chosen = false,
                  .width = 96,
                  .height = 66,
                  .picture = centredPicture(AutoPalettePicture{})}
        .show("auto");
    for (int i = 0; i < 3; ++i) {
        // Steps of 110 leave 14 between tiles 96 wide. The last of the three starts at left + 350
        // and ends at left + 446, inside the column of 500.
        x += 110;
        ImGui::SetCursorScreenPos({x, tilesTop});
        // The three tiles share the id "palette", so the index goes on ImGui's id stack; without
        // it they would share one id and the state kept under it. The shapes and layouts below do
        // likewise.
        ImGui::PushID(i);
        PictureChoice{.name = palettes[i]->name,
                      .chosen = i == 1,
                      .width = 96,
                      .height = 66,
                      .picture = centredPicture(PalettePicture{*palettes[i]})}
            .show("palette");
        ImGui::PopID();
    }
    const std::optional<double> aspects[] = {std::nullopt, 16.0 / 9.0, 1.0, 9.0 / 16.0};
    const char* names[] = {"Window", "Wide", "Square", "Tall"};
    for (int i = 0; i < 4; ++i) {
        ImGui::SetCursorScreenPos({left + 20 + 80.0f * i, 340});
        ImGui::PushID(i);
        PictureChoice{.name = names[i],
                      .chosen = i == 0,
                      .width = 64,
                      .height = 56,
                      .picture = centredPicture(ShapePicture{aspects[i]})}
            .show("shape");
        ImGui::PopID();
    }
    const MiniLayout layouts[] = {MiniLayout::portrait, MiniLayout::landscape, MiniLayout::stage,
                                  MiniLayout::player};
    const char* layoutNames[] = {"Portrait", "Landscape", "Stage", "Player"};
    for (int i = 0; i < 4; ++i) {
        ImGui::SetCursorScreenPos({left + 20 + 110.0f * i, 440});
        ImGui::PushID(i);
        PictureChoice{.name = layoutNames[i],
                      .detail = i == 1 ? std::optional<std::string>("wide") : std::nullopt,
                      .chosen = i == 2,
                      .width = 80,
                      .height = 56,
                      .picture = centredPicture(LayoutPicture{layouts[i]})}
            .show("layout");
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
}

TEST(SettingsGallery, ControlsAndTilesUnderPaperAndGraphite) {
    constexpr float kColumn = 500;
    KitHarness h({2 * kColumn, 540});
    const Theme* themes[] = {&Theme::paper(), &Theme::graphite()};
    const auto draw = [&] {
        for (int i = 0; i < 2; ++i) {
            ImGui::PushID(i);
            // The scope lasts to the end of this pass of the loop, so each column is drawn wholly
            // in its own theme.
            const ThemeScope scope(*themes[i]);
            const float left = kColumn * static_cast<float>(i);
            // Painted before the column's content, since later shapes cover earlier ones in a draw
            // list. The 0.5 rounds to the nearest byte where the cast alone would cut off.
            ImGui::GetWindowDrawList()->AddRectFilled(
                {left, 0}, {left + kColumn, 540},
                IM_COL32(static_cast<int>(themes[i]->bg.r * 255 + 0.5),
                         static_cast<int>(themes[i]->bg.g * 255 + 0.5),
                         static_cast<int>(themes[i]->bg.b * 255 + 0.5), 255));
            drawGalleryColumn(*themes[i], left);
            ImGui::PopID();
        }
    };
    h.frame(draw);
    std::vector<Painter::Mark> marks;
    // The marks are taken during the render itself, so the texts and the pixels compared below
    // come from the same drawing. The step of 1.0 gives motion begun in the first frame time to
    // run out.
    h.kit().setRecording(&marks);
    const gl::Image image = h.render(draw, 1, 1.0);
    h.kit().setRecording(nullptr);
    // Every text (the rows' titles and values, the tiles' names) shows in its ink, in both themes.
    EXPECT_EQ(testkit::unseenTexts(image, marks, 1), std::vector<std::string>{});
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(themes[i]->id);
        const int left = static_cast<int>(kColumn) * i;
        EXPECT_TRUE(testkit::near(testkit::colourAt(image, left + 4, 4), testkit::bytesOf(themes[i]->bg), 1));
        // Something is drawn in each band: the rows, the palette tiles, the shapes, the layouts.
        for (const int y : {60, 270, 370, 470}) {
            // Each band is 40 high around y, so 270 covers 250 to 290. box[2] above box[0] means
            // that the ink found there has some width.
            const auto box = testkit::inkBounds(image, themes[i]->bg, 24, {left, y - 20, left + 480, y + 20});
            EXPECT_GT(box[2], box[0]) << y;
        }
    }
    // With the variable unset nothing is written; a prefix "out" gives out.settings.ppm.
    if (const char* path = std::getenv("TESSARON_SETTINGS_GALLERY")) {
        EXPECT_TRUE(testkit::writePpm(image, std::string(path) + ".settings.ppm"));
    }
}

}  // namespace
}  // namespace tessaron
