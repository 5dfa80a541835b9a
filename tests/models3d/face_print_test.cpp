/*
 * Builds small controller profiles in memory, draws them to CPU pictures and compares both the
 * texts recorded in the picture and the pixels. Most cases go from facePrintPart to
 * facePrintProfile to facePrintPicture, while engraved panels go straight to markPicture.
 * Positions are given in face units and multiplied by 6, the pixels per unit for faces up to 400
 * units long. The last test needs a GL context and a device, because it turns pictures into
 * textures, and it changes hooks that it must put back.
 */
#include "models3d/face_print.h"

#include <gtest/gtest.h>

#include "models3d/controller_renderer.h"
#include "models3d/model_device.h"
#include "platform/gl/mip_texture.h"
#include "platform/gl/offscreen_context.h"

namespace tessaron {
namespace {

using Case = ControllerPart::Kind::Case;
using Legend = ControllerPart::Legend;

// As a byte this is 0.1 × 255 = 25.5, so tests that look for bare body expect 26 with a tolerance
// of 1.
const RGB kBody{0.1, 0.1, 0.1};

ControllerProfile facePrintProfile(double w, double h, std::vector<ControllerPart> parts = {}) {
    ControllerProfile p;
    p.model = "Test";
    p.size = {w, h};
    p.parts = std::move(parts);
    p.finish = ControllerFinish::plain(kBody, {0.3, 0.3, 0.3}, {0.2, 0.2, 0.2}, {0.9, 0.9, 0.9}, false, true);
    return p;
}

ControllerPart facePrintPart(ControllerPart::Kind kind, ControllerPart::Frame frame,
                             std::optional<std::string> label = {}, Legend legend = Legend::centre) {
    ControllerPart p(kind, frame);
    p.label = std::move(label);
    p.legend = legend;
    return p;
}

// Gives the first exact match, or null when the text was not recorded. The pointer refers into the
// picture's own list, so it holds only while that picture lives.
const PrintPicture::Text* findText(const PrintPicture& picture, const std::string& text) {
    for (const auto& t : picture.texts)
        if (t.text == text) return &t;
    return nullptr;
}

TEST(FacePrint, ScaleKeepsTheLongerSideWithin2400Pixels) {
    const struct {
        double w, h;
        // At 6 pixels per unit, 300 by 200 gives 1800 by 1200, and 400 wide lands exactly on the
        // limit of 2400. A width of 600 would need 3600, so the scale drops to 4 and the height of
        // 100 becomes 400.
        int pw, ph;
    } rows[] = {{300, 200, 1800, 1200}, {600, 100, 2400, 400}, {400, 150, 2400, 900}};
    for (const auto& row : rows) {
        const PrintPicture picture = facePrintPicture(facePrintProfile(row.w, row.h));
        EXPECT_EQ(picture.width, row.pw);
        EXPECT_EQ(picture.height, row.ph);
        // No parts: the plain body colour.
        EXPECT_NEAR(picture.at(row.pw / 2, row.ph / 2).r, 26, 1);
        EXPECT_EQ(picture.at(row.pw / 2, row.ph / 2).a, 255);
    }
}

// The cap spans 10 to 22 units both ways, so a label moved off it is centred at x = 16 and hangs
// from the lower edge at 22. Rows differ in what lies under the cap or in the part itself.
TEST(FacePrint, LabelsTooWideForTheCapArePrintedBelowUnlessSomethingIsThere) {
    const std::string wide = "LONG NAME";
    ControllerPart withRole = facePrintPart(Case::pad, {10, 10, 12, 12}, wide);
    withRole.role = ControllerJob(ControllerJob::Kind::tap);
    const struct {
        const char* name;
        std::vector<ControllerPart> parts;
        // True when the wide label should appear as a text of the face picture.
        bool printed;
    } rows[] = {
        {"too wide", {facePrintPart(Case::pad, {10, 10, 12, 12}, wide)}, true},
        {"fits", {facePrintPart(Case::pad, {10, 10, 12, 12}, "A")}, false},
        {"button below",
         {facePrintPart(Case::pad, {10, 10, 12, 12}, wide), facePrintPart(Case::button, {12, 27, 5, 5})},
         false},
        {"button just past the strip",
         {facePrintPart(Case::pad, {10, 10, 12, 12}, wide), facePrintPart(Case::button, {12, 28, 5, 5})},
         true},
        {"grille below",
         {facePrintPart(Case::pad, {10, 10, 12, 12}, wide), facePrintPart(Case::grille, {0, 22, 50, 20})},
         true},
        {"with a role", {withRole}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const PrintPicture picture = facePrintPicture(facePrintProfile(100, 100, row.parts));
        const PrintPicture::Text* t = findText(picture, wide);
        // The assertion leaves the whole test on a mismatch, so past it a null can only mean that
        // the row expected no text.
        ASSERT_EQ(t != nullptr, row.printed);
        if (!t) continue;
        EXPECT_EQ(t->font, PrintFont::mono);
        EXPECT_NEAR(t->size, 3.2 * 6, 1e-9);
        EXPECT_NEAR(t->x, 16 * 6, 1e-9);
        // The text's top sits 3.6 units under the cap's edge: (22 + 3.6) × 6 = 153.6 pixels.
        EXPECT_NEAR(t->y, 22 * 6 + 3.6 * 6, 1e-9);
        EXPECT_EQ(t->anchor, PrintAnchor::top);
        EXPECT_NEAR(t->opacity, 0.75, 1e-9);
    }
}

TEST(FacePrint, GrillesAreDrilledOnlyWithoutAFill) {
    ControllerPart filled = facePrintPart(Case::grille, {50, 0, 45, 45});
    // The fill equals the body colour, so a pixel at a hole's position reads 26 unless a hole was
    // drilled there.
    filled.fill = RGB{0.1, 0.1, 0.1};
    const PrintPicture picture =
        facePrintPicture(facePrintProfile(100, 100, {facePrintPart(Case::grille, {0, 0, 45, 45}), filled}));
    // The first hole of the default pitch of 4.5 units, centred 2.25 units in: darker than the body.
    const int hole = static_cast<int>(2.25 * 6);
    // The index is 13, from 13.5 cut to a whole pixel, close to the hole's centre on both axes.
    EXPECT_LT(picture.at(hole, hole).r, 10);
    // Another 13 pixels along is 26, next to the edge between two pitches at 4.5 × 6 = 27.
    EXPECT_NEAR(picture.at(hole + static_cast<int>(2.25 * 6), hole).r, 26, 1);  // between holes
    EXPECT_NEAR(picture.at(50 * 6 + hole, hole).r, 26, 1);
}

TEST(FacePrint, PanelsPrintWordmarksWordsAndHeadings) {
    // A label-less wordmark shrinks from its height in steps of 0.5 until it fits.
    const PrintPicture marks = facePrintPicture(
        facePrintProfile(100, 100, {facePrintPart(Case::panel, {10, 10, 20, 10}, {}, Legend::wordmark)}));
    const PrintPicture::Text* word = findText(marks, "Tessaron");
    ASSERT_TRUE(word);
    EXPECT_EQ(word->font, PrintFont::wordmark);
    EXPECT_NEAR(word->x, 60, 1e-9);
    EXPECT_EQ(word->anchor, PrintAnchor::leading);
    // The panel is 20 by 10 units, or 120 by 60 pixels, so the size starts at 60 and has to come
    // down for the word to fit 120.
    EXPECT_LT(word->size, 60);
    EXPECT_LE(PrintCanvas::measure("Tessaron", PrintFont::wordmark, word->size), 120);
    // One step larger must overflow, which shows that the shrinking stopped at the first size that
    // fits.
    EXPECT_GT(PrintCanvas::measure("Tessaron", PrintFont::wordmark, word->size + 0.5), 120);

    // A light panel taller than 40 units: only a heading 4 units in.
    ControllerPart tall = facePrintPart(Case::panel, {10, 10, 60, 50}, "PERFORM");
    // The light fill calls for dark print: the expected 0.36 is 0.9 × 0.4.
    tall.fill = RGB{0.9, 0.9, 0.9};
    const PrintPicture heading = facePrintPicture(facePrintProfile(100, 100, {tall}));
    ASSERT_EQ(heading.texts.size(), 1u);
    EXPECT_EQ(heading.texts[0].font, PrintFont::mono);
    EXPECT_NEAR(heading.texts[0].x, 14 * 6, 1e-9);
    EXPECT_NEAR(heading.texts[0].y, 14 * 6, 1e-9);
    // The size follows the panel's height: 0.16 × 50 units × 6 = 48 pixels.
    EXPECT_NEAR(heading.texts[0].size, 0.16 * 50 * 6, 1e-9);
    EXPECT_NEAR(heading.texts[0].colour.r, 0.36, 1e-9);
}

TEST(FacePrint, OwnInkedWordsAreCutOutOnlyOnAnInkedFinish) {
    // Solid blocks put ink under the panel's centre, at unit (30, 20), so one pixel there tells a
    // cut word from a painted one.
    ControllerPart panel = facePrintPart(Case::panel, {10, 10, 40, 20}, "██");
    panel.ink = RGB{1, 0, 0};
    for (const bool inkedFinish : {true, false}) {
        SCOPED_TRACE(inkedFinish);
        ControllerProfile p = facePrintProfile(100, 100, {panel});
        if (inkedFinish) p.finish.ink = RGB{0, 0, 1};
        const PrintPicture picture = facePrintPicture(p);
        ASSERT_EQ(picture.texts.size(), 1u);
        EXPECT_EQ(picture.texts[0].cut, inkedFinish);
        const PrintPicture::Pixel centre = picture.at(30 * 6, 20 * 6);
        if (inkedFinish) {
            // Cut words leave a hole in the picture, so alpha is 0 here, while the painted case
            // below stays opaque and red.
            EXPECT_EQ(centre.a, 0);
        } else {
            EXPECT_EQ(centre.a, 255);
            EXPECT_EQ(centre.r, 255);
            EXPECT_EQ(centre.g, 0);
        }
    }
}

TEST(FacePrint, MarkMasksAndTheFacesDotMark) {
    // Engraved: centre gives nothing, mark only dots, logo dots and words from 1.32 H.
    ControllerPart centre = facePrintPart(Case::panel, {0, 0, 20, 5}, "X");
    centre.engraved = true;
    const PrintPicture empty = markPicture(centre);
    // The 20 by 5 panel is drawn at 40 pixels per unit, which makes H 200 in the checks below.
    EXPECT_EQ(empty.width, 800);
    EXPECT_EQ(empty.height, 200);
    EXPECT_TRUE(std::all_of(empty.pixels.begin(), empty.pixels.end(), [](std::uint8_t b) { return b == 0; }));

    ControllerPart mark = centre;
    mark.legend = Legend::mark;
    const PrintPicture dots = markPicture(mark);
    EXPECT_TRUE(dots.texts.empty());
    // The mark is a grid of 7 by 7 cells filling a square of side H. Adding 0.5 to a cell's index
    // samples its middle.
    const double cell = 200.0 / 7;
    const auto accent = dots.at(static_cast<int>(cell * 6.5), static_cast<int>(cell * 0.5));
    // The mask keeps the two kinds of dot in separate channels: green for the accent at the top
    // right, red for the other dots and for words.
    EXPECT_EQ(accent.r, 0);
    EXPECT_EQ(accent.g, 255);
    const auto lit = dots.at(static_cast<int>(cell * 0.5), static_cast<int>(cell * 6.5));
    EXPECT_EQ(lit.r, 255);
    EXPECT_EQ(lit.g, 0);
    EXPECT_EQ(dots.at(static_cast<int>(cell * 7.5), 100).a, 0);  // nothing right of the square

    ControllerPart logo = centre;
    logo.legend = Legend::logo;
    // Without a label of its own the logo falls back to the default word. The copied "X" would
    // otherwise stand in its place.
    logo.label.reset();
    const PrintPicture both = markPicture(logo);
    ASSERT_EQ(both.texts.size(), 1u);
    EXPECT_EQ(both.texts[0].text, "Tessaron");
    EXPECT_NEAR(both.texts[0].x, 1.32 * 200, 1e-9);
    // The extra parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(both.texts[0].colour, (RGB{1, 0, 0}));

    // On the face, the accent takes the live colour when the finish has one.
    ControllerProfile p =
        facePrintProfile(70, 70, {facePrintPart(Case::panel, {0, 0, 70, 70}, {}, Legend::mark)});
    p.finish.live = RGB{0, 1, 0};
    const PrintPicture face = facePrintPicture(p);
    // Seven cells over 70 units make each one 10 units, or 60 pixels, so the accent's middle is at
    // x = 6 × 60 + 30 = 390.
    const auto faceAccent = face.at(static_cast<int>(6 * 60 + 30), 30);
    EXPECT_EQ(faceAccent.g, 255);
    EXPECT_EQ(faceAccent.r, 0);
    const auto faceLit = face.at(30, 6 * 60 + 30);
    EXPECT_NEAR(faceLit.r, 230, 1);
}

TEST(FacePrint, TexturesAndTheScreenPictureThroughTheHook) {
    gl::ContextError error;
    // Declared before the renderer and the textures, so it is destroyed after them.
    const auto context = gl::OffscreenContext::create(&error);
    ASSERT_TRUE(context) << error.message();
    const auto renderer = ControllerRenderer::withoutDevice();
    renderer->device = ModelDevice::make();
    ASSERT_TRUE(renderer->device);
    const ControllerPart::Frame screen{0, 0, 10, 5};
    EXPECT_FALSE(screenPicture(*renderer, {RGB{1, 0, 0}}, screen));  // no hook
    double askedTime = 0;
    // The lambda holds a reference to askedTime, so it must not stay installed once this test has
    // returned.
    ControllerRenderer::hooks().stagePicture = [&](const std::vector<RGB>&, double time, int w, int h) {
        askedTime = time;
        // The cast comes first so that the whole product, four bytes a pixel, is computed as
        // size_t and not as int.
        gl::Image image{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4, 255)};
        return std::optional<gl::Image>(image);
    };
    const auto picture = screenPicture(*renderer, {RGB{1, 0, 0}}, screen);
    // Cleared before the assertion below, which may return early and would then leave the hook
    // pointing at a dead local.
    ControllerRenderer::hooks() = {};
    ASSERT_TRUE(picture);
    EXPECT_EQ(askedTime, 1.3);
    // The 10 by 5 screen is asked for at 8 pixels per unit.
    EXPECT_EQ(picture->width(), 80);
    EXPECT_EQ(picture->height(), 40);
    const auto face = facePrint(*renderer, facePrintProfile(600, 100));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->width(), 2400);
    // The order is that of creation, screen picture first and face second. The call without a hook
    // queued nothing.
    ASSERT_EQ(renderer->pendingMips.size(), 2u);
    EXPECT_EQ(renderer->pendingMips[1], face);
}

}  // namespace
}  // namespace tessaron
