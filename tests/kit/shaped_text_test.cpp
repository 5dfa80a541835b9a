// Texts beyond the atlas: a title mixing Latin, Japanese and Arabic measures as Pango sets it and is drawn
// whole, each script where Pango puts it; Hebrew runs right to left; cutting and wrapping keep to the
// room; pictures are made once and dropped when no longer drawn, and Latin texts make none. ImGui's own
// widgets draw names the atlas lacked once it has grown by them, in the order they show.
#include "kit/shaped_text.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit/painter.h"
#include "kit/pango_faces.h"
#include "kit/text_direction.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

const RGB kBlack{0, 0, 0};
const RGB kWhite{1, 1, 1};

// Pango's own width of `text` set in `face`, and the x-range of the bytes [from, to) on its line.
struct PangoLine {
    double width = 0;
    std::vector<std::pair<double, double>> ranges;
};
PangoLine pangoLine(const FontFace& face, const std::string& text,
                    const std::vector<std::pair<std::size_t, std::size_t>>& parts) {
    PangoContext* context = pangoThreadContext();
    PangoLayoutPtr layout(pango_layout_new(context));
    PangoFontDescription* description = pango_faces::describe(context, face);
    pango_layout_set_font_description(layout.get(), description);
    pango_font_description_free(description);
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    PangoRectangle logical{};
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    PangoLine out{static_cast<double>(logical.width) / PANGO_SCALE, {}};
    for (const auto& [from, to] : parts) {
        double lo = 1e9, hi = -1e9;
        for (std::size_t i = from; i < to; i = g_utf8_next_char(text.data() + i) - text.data()) {
            PangoRectangle box{};
            pango_layout_index_to_pos(layout.get(), static_cast<int>(i), &box);
            const double a = static_cast<double>(box.x) / PANGO_SCALE;
            const double b = static_cast<double>(box.x + box.width) / PANGO_SCALE;
            lo = std::min({lo, a, b});
            hi = std::max({hi, a, b});
        }
        out.ranges.emplace_back(lo, hi);
    }
    return out;
}

// The columns of `image` in [x0, x1) with ink in rows [y0, y1).
int inkedColumns(const gl::Image& image, int x0, int x1, int y0, int y1) {
    int inked = 0;
    for (int x = std::max(x0, 0); x < std::min(x1, image.width); ++x)
        for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y)
            if (testkit::colourAt(image, x, y).g > 100) {
                ++inked;
                break;
            }
    return inked;
}

TEST(ShapedText, MixedScriptsMeasureAsPangoSetsThemAndEachPartIsDrawnWherePangoPutsIt) {
    KitHarness h({520, 64});
    const FontFace face = Font::ui17();
    const std::string latin = "Night Drive", japanese = "\u591c\u306e\u8857",
                      arabic = "\u0627\u0644\u0644\u064a\u0644";
    const std::string text = latin + " " + japanese + " " + arabic;
    EXPECT_TRUE(atlasDraws(face, latin));
    EXPECT_FALSE(atlasDraws(face, text));
    EXPECT_FALSE(atlasDraws(face, "\xF0\x9F\x8E\xB5 mix")) << "an emoji is past the atlas's reach";

    const std::size_t j = latin.size() + 1, a = j + japanese.size() + 1;
    const PangoLine pango =
        pangoLine(face, text, {{0, latin.size()}, {j, j + japanese.size()}, {a, text.size()}});
    const ImVec2 size = face.measure(text);
    EXPECT_NEAR(size.x, pango.width, 0.01);
    EXPECT_EQ(size.y, face.size);
    // The Arabic runs right to left at the line's end: its first letter is its rightmost.
    ASSERT_EQ(pango.ranges.size(), 3u);
    EXPECT_LT(pango.ranges[0].second, pango.ranges[1].first + 0.5);
    EXPECT_LT(pango.ranges[1].second, pango.ranges[2].first + 0.5);

    const ImVec2 at{10.3f, 20.6f};
    const gl::Image image = h.render([&] {
        Painter::window().rect({0, 0}, {520, 64}, kBlack);
        Painter::window().text(face, at, text, kWhite);
    });
    const std::array<int, 4> ink = testkit::inkBounds(image, kBlack);
    // The ink stays inside the measured room, from where the text starts.
    EXPECT_GE(ink[0], 10);
    EXPECT_LE(ink[2], static_cast<int>(10 + size.x) + 2);
    // Each script has ink over most of the columns Pango gives it.
    const int top = static_cast<int>(at.y) - 4, bottom = static_cast<int>(at.y + face.size) + 4;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int x0 = 10 + static_cast<int>(pango.ranges[i].first) + 1;
        const int x1 = 10 + static_cast<int>(pango.ranges[i].second) - 1;
        EXPECT_GT(inkedColumns(image, x0, x1, top, bottom), (x1 - x0) * 6 / 10);
    }
    // The gaps between the scripts are spaces: no ink in their middles.
    for (std::size_t i = 0; i + 1 < 3; ++i) {
        const int mid = 10 + static_cast<int>((pango.ranges[i].second + pango.ranges[i + 1].first) / 2);
        EXPECT_EQ(inkedColumns(image, mid, mid + 1, top, bottom), 0) << i;
    }
}

TEST(ShapedText, HebrewRunsRightToLeft) {
    KitHarness h({200, 48});
    const FontFace face = Font::ui17();
    const std::string alef = "\u05d0", word = "\u05d0\u05d1\u05d2";  // א then בג
    const auto inkOf = [&](const std::string& text) {
        const gl::Image image = h.render([&] {
            Painter::window().rect({0, 0}, {200, 48}, kBlack);
            Painter::window().text(face, {20, 10}, text, kWhite);
        });
        return testkit::inkBounds(image, kBlack);
    };
    const std::array<int, 4> first = inkOf(alef), whole = inkOf(word);
    const float wordWidth = face.measure(word).x;
    // The first letter is written at the right: alone it starts at the text's left, in the word it ends
    // at the word's right.
    EXPECT_NEAR(first[0], 20, 2);
    EXPECT_NEAR(whole[2], 20 + wordWidth, 2);
    EXPECT_GT(whole[2] - whole[0], 2 * (first[2] - first[0]));
}

TEST(ShapedText, CuttingAndWrappingKeepToTheRoom) {
    KitHarness h({64, 64});
    const FontFace face = Font::ui13();
    const std::string title =
        "\u591c\u306e\u8857 / \u5742\u672c \u2014 \u0627\u0644\u0644\u064a\u0644 / "
        "\u0641\u064a\u0631\u0648\u0632 \u2014 S\u01a1n T\u00f9ng";
    const float whole = face.measure(title).x;
    ASSERT_GT(whole, 60);
    for (const float room : {whole * 0.8f, whole / 2, 40.0f}) {
        SCOPED_TRACE(room);
        const std::string tail = tailTruncated(face, title, room);
        EXPECT_LE(face.measure(tail).x, room);
        EXPECT_TRUE(tail.ends_with("\u2026"));
        const std::string middle = middleTruncated(face, title, room);
        EXPECT_LE(face.measure(middle).x, room);
        EXPECT_NE(middle.find("\u2026"), std::string::npos);
        EXPECT_TRUE(g_utf8_validate(middle.data(), static_cast<gssize>(middle.size()), nullptr));
        for (std::string_view line : wrappedLines(face, title, room)) {
            EXPECT_FALSE(line.empty());
            if (line.find(' ') != std::string_view::npos) {
                EXPECT_LE(face.measure(line).x, room) << line;
            }
        }
    }
    EXPECT_EQ(tailTruncated(face, title, whole + 1), title);
}

TEST(ShapedText, PicturesAreMadeOnceAndDroppedWhenNoLongerDrawn) {
    KitHarness h({320, 64});
    const FontFace face = Font::ui13();
    TextPictures& pictures = TextPictures::of(h.kit());
    const auto draw = [&](const std::string& text) {
        h.render([&] { Painter::window().text(face, {4, 4}, text, kWhite); });
    };
    draw("Midnight City \u00b7 M83");
    EXPECT_EQ(pictures.made(), 0) << "the atlas draws Latin";
    for (int i = 0; i < 5; ++i) draw("\u05dc\u05d9\u05dc\u05d4 \u00b7 \u1ea0");
    EXPECT_EQ(pictures.made(), 1);
    EXPECT_EQ(pictures.size(), 1u);
    // Another colour is another picture; one no longer drawn goes after its frames.
    h.render([&] {
        Painter::window().text(face, {4, 4}, "\u05dc\u05d9\u05dc\u05d4 \u00b7 \u1ea0", {1, 0, 0});
    });
    EXPECT_EQ(pictures.made(), 2);
    for (std::uint64_t i = 0; i < TextPictures::kForgetFrames; ++i) h.frame([] {});
    EXPECT_EQ(pictures.size(), 0u);
}

TEST(ShapedText, ATextRunsTheWayItsFirstStrongLetterIsWritten) {
    const struct {
        const char* text;
        bool fromRight;
    } cases[] = {{"\u0627\u0644\u0644\u064a\u0644", true},
                 {"  \u0641\u064a\u0631\u0648\u0632", true},
                 {"12 \u05dc\u05d9\u05dc\u05d4", true},
                 {"Night \u0627\u0644\u0644\u064a\u0644", false},
                 {"\u591c\u306e\u8857", false},
                 {"\U0001F3B5 mix", false},
                 {"", false}};
    for (const auto& c : cases) EXPECT_EQ(runsRightToLeft(c.text), c.fromRight) << c.text;
}

TEST(GrownAtlas, WidgetsDrawNamesTheAtlasLackedOnceItGrewByThem) {
    KitHarness h({360, 40});
    h.windowRenderer = true;
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    ImFont* font = Font::ui13().font;
    // Japanese, Vietnamese, Romanian and Hebrew letters the atlas was not built with.
    const std::string names = "\u591c\u306e\u8857 S\u01a1n \u0218tefan \u05d0\u05d1";
    const std::vector<unsigned> lacked{0x591c, 0x306e, 0x8857, 0x01a1, 0x0218, 0x05d0, 0x05d1};
    for (unsigned c : lacked) EXPECT_EQ(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << c;
    atlasMeets("Midnight City \u00b7 Dvo\u0159\u00e1k");
    EXPECT_FALSE(growFonts(atlas)) << "Latin the atlas has grows nothing";

    // The frame a menu meets the name shows what the atlas had; the atlas grows before the next one.
    std::string label;
    h.render([&] { label = widgetLabel(names); });
    EXPECT_EQ(label, "\u591c\u306e\u8857 S\u01a1n \u0218tefan \u05d1\u05d0") << "the Hebrew turned";
    ASSERT_TRUE(growFonts(atlas));
    for (const FontFace& face :
         {Font::ui13(), Font::ui17(), Font::ui10_5(), Font::mono12(), Font::glyphic(34)})
        for (unsigned c : lacked) {
            const ImFontGlyph* glyph = face.font->FindGlyphNoFallback(static_cast<ImWchar>(c));
            ASSERT_NE(glyph, nullptr) << c;
            EXPECT_GT(glyph->X1 - glyph->X0, 1) << c;
        }
    // A taller face's glyphs are merged at the face's em, so a widget's "夜" is as wide as the kit's.
    EXPECT_NEAR(font->FindGlyphNoFallback(0x591c)->AdvanceX, shaped_text::measure(Font::ui13(), "\u591c").x,
                0.3);
    // The kit's own texts still set them by Pango, shaped and in their direction.
    EXPECT_FALSE(atlasDraws(Font::ui13(), names));
    EXPECT_FALSE(growFonts(atlas)) << "met again, nothing more to add";

    // Drawn by ImGui from the new atlas texture, each character on whole pixels (one texel a pixel): the
    // ink where it is drawn is its glyph's ink in the atlas (ink from any other glyph, or from the atlas
    // as it was, would weigh otherwise).
    const gl::Image image = h.render([&] {
        Painter::window().rect({0, 0}, {360, 40}, kBlack);
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, 255));
        for (std::size_t i = 0; i < lacked.size(); ++i) {
            ImGui::SetCursorPos({8 + 40 * static_cast<float>(i), 8});
            ImWchar text[2] = {static_cast<ImWchar>(lacked[i]), 0};
            char utf8[8] = {};
            ImTextStrToUtf8(utf8, sizeof utf8, text, nullptr);
            ImGui::TextUnformatted(utf8);
        }
        ImGui::PopStyleColor();
    });
    const unsigned char* alpha = atlas.TexPixelsAlpha8;
    ASSERT_NE(alpha, nullptr);
    for (std::size_t i = 0; i < lacked.size(); ++i) {
        SCOPED_TRACE(lacked[i]);
        const ImFontGlyph* glyph = font->FindGlyph(static_cast<ImWchar>(lacked[i]));
        double inAtlas = 0, drawn = 0;
        const int u0 = static_cast<int>(std::lround(glyph->U0 * static_cast<float>(atlas.TexWidth)));
        const int u1 = static_cast<int>(std::lround(glyph->U1 * static_cast<float>(atlas.TexWidth)));
        const int v0 = static_cast<int>(std::lround(glyph->V0 * static_cast<float>(atlas.TexHeight)));
        const int v1 = static_cast<int>(std::lround(glyph->V1 * static_cast<float>(atlas.TexHeight)));
        for (int v = v0; v < v1; ++v)
            for (int u = u0; u < u1; ++u) inAtlas += alpha[v * atlas.TexWidth + u] / 255.0;
        const float left = 8 + 40 * static_cast<float>(i);
        for (int y = 8 + static_cast<int>(std::floor(glyph->Y0)) - 1;
             y <= 8 + static_cast<int>(glyph->Y1) + 1; ++y)
            for (int x = static_cast<int>(std::floor(left + glyph->X0)) - 1;
                 x <= static_cast<int>(left + glyph->X1) + 1; ++x)
                drawn += testkit::colourAt(image, x, y).r / 255.0;
        EXPECT_GT(inAtlas, 4);
        EXPECT_NEAR(drawn, inAtlas, inAtlas * 0.1);
    }
}

TEST(GrownAtlas, LabelsShowInTheOrderTheyAreReadAndTypedOrMissingCharactersAreHandled) {
    KitHarness h;
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    // A label the atlas draws is left as it is; right-to-left runs turn, Arabic letters join (isolated
    // alef, then lam initial, lam and yeh medial, lam final, read from the right); ImGui's hidden part
    // stays.
    const std::string arabic = "\u0627\u0644\u0644\u064a\u0644";  // الليل
    const std::string joined = "\ufede\ufef4\ufee0\ufedf\ufe8d";
    const struct {
        std::string text, shown;
    } cases[] = {{"Open Recent##menu", "Open Recent##menu"},
                 {arabic, joined},
                 {"Night " + arabic, "Night " + joined},
                 {arabic + "##3", joined + "##3"},
                 {"\u05dc\u05d9\u05dc\u05d4", "\u05d4\u05dc\u05d9\u05dc"}};
    for (const auto& c : cases) EXPECT_EQ(widgetLabel(c.text), c.shown) << c.text;
    ASSERT_TRUE(growFonts(atlas));
    for (unsigned c : {0xfedeu, 0xfef4u, 0xfee0u, 0xfedfu, 0xfe8du})
        EXPECT_NE(Font::ui13().font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << c;

    // Typed letters join before the frame that shows them in a field.
    ImGui::GetIO().AddInputCharactersUTF8("\u0e01");  // Thai ko kai
    ASSERT_TRUE(growFonts(atlas));
    EXPECT_NE(Font::ui13().font->FindGlyphNoFallback(0x0e01), nullptr);
    ImGui::GetIO().InputQueueCharacters.resize(0);

    // An emoji is past ImGui's reach: the widgets show the replacement mark for it, not "?".
    atlasMeets("\U0001F3B5 mix");
    ASSERT_TRUE(growFonts(atlas));
    EXPECT_EQ(Font::ui13().font->FallbackChar, IM_UNICODE_CODEPOINT_INVALID);
    EXPECT_FALSE(atlasDraws(Font::ui13(), "\U0001F3B5 mix"));
    // A character no face has (unassigned) is looked for once.
    atlasMeets("\u0378");
    EXPECT_FALSE(growFonts(atlas));
    atlasMeets("\u0378");
    EXPECT_FALSE(growFonts(atlas));
}

}  // namespace
}  // namespace tessaron
