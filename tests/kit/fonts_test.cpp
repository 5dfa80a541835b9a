// The shared fonts: the display face with its merged signs, and the fallbacks without its file.
#include "kit/fonts.h"

#include <gtest/gtest.h>

#include "kit/painter.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

FontFiles withoutDisplayFace() {
    FontFiles files = FontFiles::system();
    files.display = "/nonexistent/Display-Regular.otf";
    return files;
}

TEST(Fonts, SizesAndFallbacks) {
    {
        KitHarness h({64, 64});
        ASSERT_TRUE(h.displayFace()) << "fonts-inter is installed by scripts/install-deps.sh";
        EXPECT_TRUE(registerFonts());
        EXPECT_EQ(Font::ui17().size, 17);
        EXPECT_EQ(Font::ui10_5().size, 10.5f);
        EXPECT_EQ(Font::glyphic(20).font, Font::glyphic(34).font);
        EXPECT_NE(Font::glyphic(12).font, Font::glyphic(20).font);
        EXPECT_NE(Font::glyphic17().font, Font::ui17().font);
        EXPECT_NE(Font::mono12().font, Font::ui13().font);
        EXPECT_EQ(ImGui::GetIO().FontDefault, Font::ui13().font);
        // Inter has no midline ellipsis of its own: DejaVu's is merged in.
        EXPECT_NE(Font::glyphic17().font->FindGlyphNoFallback(0x22EF), nullptr);
        for (ImWchar sign :
             {0x2013, 0x201C, 0x2039, 0x2193, 0x2194, 0x21E7, 0x2212, 0x25B6, 0x25C0, 0x2713, 0x2318, 0x2325})
            EXPECT_NE(Font::ui13().font->FindGlyphNoFallback(sign), nullptr) << sign;
        // Songs' and artists' names beyond Latin-1 ("Dvořák", "Łódź", "Σίσσυ", "Москва") and the spaces
        // ICU's dates and numbers hold, in the faces names and texts are drawn with.
        for (const FontFace& face : {Font::ui10_5(), Font::ui13(), Font::ui17(), Font::glyphic17()})
            for (ImWchar c : {0x0159, 0x0141, 0x017A, 0x03A3, 0x03AF, 0x041C, 0x0432, 0x2009, 0x202F})
                EXPECT_NE(face.font->FindGlyphNoFallback(c), nullptr) << std::hex << c << " at " << face.size;
        // Nothing measures as nothing, a view's empty part too (no text behind it at all).
        EXPECT_EQ(Font::ui13().measure(std::string_view()).x, 0);
    }
    KitHarness h({64, 64}, withoutDisplayFace());
    EXPECT_FALSE(h.displayFace());
    EXPECT_EQ(Font::glyphic(12).font, Font::ui13().font);
    EXPECT_EQ(Font::glyphic(16).font, Font::ui17().font);
    EXPECT_EQ(Font::glyphic(40).font, Font::ui17().font);
    EXPECT_EQ(Font::glyphic(40).size, 40);
}

// "‹ ⋯ ›" in the display face: ink only inside its measured box, and the ellipsis drawn as three dots
// rather than a missing-glyph box.
TEST(FontsPixels, DisplayFaceInkStaysInsideItsMeasuredSize) {
    for (bool face : {true, false}) {
        SCOPED_TRACE(face ? "display face" : "without the display face's file");
        KitHarness h({160, 60}, face ? FontFiles::system() : withoutDisplayFace());
        const Theme& theme = Theme::paper();
        ImVec2 size;
        const gl::Image image = h.render([&] {
            Painter painter = Painter::window();
            painter.rect({0, 0}, {160, 60}, theme.bg);
            const FontFace glyphic = Font::glyphic(34);
            size = glyphic.measure("\u2039 \u22ef \u203a");
            painter.text(glyphic, {10, 10}, "\u2039 \u22ef \u203a", theme.ink);
        });
        ASSERT_GT(size.x, 30);
        const auto bounds = testkit::inkBounds(image, theme.bg);
        ASSERT_NE(bounds, (std::array<int, 4>{})) << "no ink";
        EXPECT_GE(bounds[0], 10);
        EXPECT_GE(bounds[1], 10);
        EXPECT_LE(bounds[2], 10 + size.x + 1);
        EXPECT_LE(bounds[3], 10 + size.y + 1);
        EXPECT_EQ(testkit::dots(image, theme.bg, theme.ink).size(), 5u);  // ‹, three dots, ›
    }
}

}  // namespace
}  // namespace tessaron
