// The layer switch: its segments and chosen one, the pill's place, the texts of counts, titles and the
// mix, the mix dots, and what a click on the chosen or another segment does.
#include "panel/layer_switch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "cards/view_model.h"
#include "kit/painter.h"
#include "platform/media/png_file.h"
#include "sources/thumbnails.h"
#include "stage/media_source.h"
#include "testkit/waits.h"

namespace tessaron {
namespace {

TEST(LayerSwitch, SegmentsAndTheChosenOne) {
    Stack plain;
    EXPECT_EQ(LayerSwitch::segments(plain).size(), 2u);
    EXPECT_EQ(LayerSwitch::mixText(plain), "0 of 0 on");

    Stack three;
    for (int i = 0; i < 3; ++i) three.upper.emplace_back(SourceSettings{});
    three.upper[1].enabled = false;
    const auto segs = LayerSwitch::segments(three);
    ASSERT_EQ(segs.size(), 5u);
    EXPECT_EQ(segs.back(), LayerRef::all());
    EXPECT_EQ(LayerSwitch::chosen(segs, LayerRef::upper(three.upper[1].id)), 2u);
    EXPECT_EQ(LayerSwitch::chosen(segs, LayerRef::upper(Uuid::random())), 0u);
    EXPECT_EQ(LayerSwitch::mixText(three), "2 of 3 on");
    // The pill of the second media layer stands two segments in.
    const double w = 404;
    EXPECT_DOUBLE_EQ(LayerSwitch::pillX(2, 5, w), 2 * (w - 4) / 5 + 2);
}

TEST(LayerSwitch, CountsAndDots) {
    EXPECT_EQ(LayerSwitch::countText({0, 0}), std::nullopt);
    EXPECT_EQ(LayerSwitch::countText({3, 2}), "2 of 3 fx");
    EXPECT_EQ(LayerSwitch::countText({3, 3}), "3 fx");

    const struct {
        double mix;
        bool on;
        int lit;
    } cases[] = {{0.09, true, 0}, {0.1, true, 1}, {0.3, true, 2},
                 {0.5, true, 3},  {1, true, 5},   {1, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mix);
        EXPECT_EQ((MixDots{.mix = c.mix, .on = c.on}).lit(), c.lit);
    }
    EXPECT_EQ((MixDots{.mix = 0.5}).accessibilityLabel(), "Mix 50 percent");
}

TEST(LayerThumb, FillsByCuttingTheLongerSide) {
    // A wide picture is cut at the sides, a tall one at top and bottom; one of the thumb's shape is whole.
    const auto wide = LayerThumb::fillUVs(400, 100);
    EXPECT_GT(wide[0], 0);
    EXPECT_NEAR(wide[2], 1 - wide[0], 1e-6);
    EXPECT_EQ(wide[1], 0);
    EXPECT_NEAR((wide[2] - wide[0]) * 400 / 100, 26.0 / 17, 1e-5);
    const auto tall = LayerThumb::fillUVs(100, 400);
    EXPECT_EQ(tall[0], 0);
    EXPECT_GT(tall[1], 0);
    EXPECT_NEAR(100 / ((tall[3] - tall[1]) * 400), 26.0 / 17, 1e-5);
    const auto same = LayerThumb::fillUVs(26, 17);
    EXPECT_NEAR(same[0], 0, 1e-6);
    EXPECT_NEAR(same[1], 0, 1e-6);
}

SourceSettings of(SourceKind kind) {
    SourceSettings s;
    s.kind = kind;
    return s;
}

// Thumbs drawn over the theme's bg at 4 pixels a point, each 26 × 17 points in a row 40 points apart.
class LayerThumbPixels : public ::testing::Test {
protected:
    static constexpr float kScale = 4;
    testkit::ViewModel rig{{200, 40}};
    const Theme& theme = Theme::dusk();

    // A picture whose pixel (x, y) has colour(x, y) (0xRRGGBB).
    std::string picture(const std::string& name, int width, int height,
                        const std::function<std::uint32_t(int, int)>& colour) {
        const std::filesystem::path file = rig.xdg.home() / name;
        std::vector<std::uint8_t> bgra;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t c = colour(x, y);
                bgra.insert(bgra.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                         static_cast<std::uint8_t>(c >> 16), 255});
            }
        EXPECT_TRUE(writePng(file, bgra.data(), width, height, width * 4));
        return file.string();
    }
    gl::Image render(const std::vector<LayerThumb>& thumbs) {
        return rig.h.render(
            [&] {
                Painter::window().rect({0, 0}, {200, 40}, theme.bg);
                for (std::size_t i = 0; i < thumbs.size(); ++i) {
                    ImGui::SetCursorScreenPos({10 + 40 * static_cast<float>(i), 10});
                    thumbs[i].show(std::to_string(i).c_str());
                }
            },
            kScale);
    }
    // Renders until `ready` holds of the picture (thumbnails come from a worker), for up to 5 s.
    gl::Image renderUntil(const std::vector<LayerThumb>& thumbs,
                          const std::function<bool(const gl::Image&)>& ready) {
        gl::Image image = render(thumbs);
        testkit::eventually([&] {
            image = render(thumbs);
            return ready(image);
        });
        return image;
    }
    // The pixel at (x, y) points into thumb `i`.
    static testkit::Rgb8 at(const gl::Image& image, int i, float x, float y) {
        return testkit::colourAt(image, static_cast<int>((10 + 40 * i + x) * kScale),
                                 static_cast<int>((10 + y) * kScale));
    }
};

TEST_F(LayerThumbPixels, APictureFillsTheFrameCuttingItsLongerSide) {
    // A wide picture red at its outer quarters and green between; a tall one likewise, top and bottom.
    const SourceSettings source = of(SourceKind::picture);
    const std::string wide =
        picture("wide.png", 400, 100, [](int x, int) { return x < 100 || x >= 300 ? 0xff0000u : 0x00ff00u; });
    const std::string tall =
        picture("tall.png", 100, 400, [](int, int y) { return y < 100 || y >= 300 ? 0xff0000u : 0x0000ffu; });
    const std::vector<LayerThumb> thumbs{{.source = source, .file = wide}, {.source = source, .file = tall}};
    const testkit::Rgb8 green{0, 255, 0}, blue{0, 0, 255};
    const gl::Image image = renderUntil(thumbs, [&](const gl::Image& i) {
        return testkit::near(at(i, 0, 13, 8.5f), green, 8) && testkit::near(at(i, 1, 13, 8.5f), blue, 8);
    });
    // The frame's edges show the middle of each picture: stretched, they would be red.
    EXPECT_TRUE(testkit::near(at(image, 0, 13, 8.5f), green, 8));
    EXPECT_TRUE(testkit::near(at(image, 0, 0.5f, 8.5f), green, 8));
    EXPECT_TRUE(testkit::near(at(image, 0, 25.5f, 8.5f), green, 8));
    EXPECT_TRUE(testkit::near(at(image, 1, 13, 0.5f), blue, 8));
    EXPECT_TRUE(testkit::near(at(image, 1, 13, 16.5f), blue, 8));
    // The thumb asked the shared cache at twice its size, 52 × 34 points: at the cache's 2 pixels a point
    // the 4:1 picture was made 104 pixels wide, which the cache now gives whatever size is asked.
    Thumbnails::Image made;
    Thumbnails::shared().thumbnail(wide, 1000, 1000, [&](Thumbnails::Image i) { made = std::move(i); });
    ASSERT_TRUE(made);
    EXPECT_EQ(made->width, 104);
    EXPECT_EQ(made->height, 26);
}

TEST_F(LayerThumbPixels, WithoutAThumbnailTheGlyphShowsOnTheStageAndOffFadesTo30Percent) {
    const std::string good = picture("good.png", 40, 40, [](int, int) { return 0x00ff00u; });
    const std::string unreadable = (rig.xdg.home() / "broken.png").string();
    std::ofstream(unreadable) << "not a picture";
    const std::string missing = (rig.xdg.home() / "gone.png").string();
    const SourceSettings picture = of(SourceKind::picture);
    const SourceSettings ground = of(SourceKind::ground);
    // The readable picture is asked last: the worker answers in order, so once it shows the others have
    // had their answers.
    const std::vector<LayerThumb> thumbs{{.source = ground, .file = good},
                                         {.source = picture, .file = std::nullopt},
                                         {.source = picture, .file = missing},
                                         {.source = picture, .file = unreadable, .on = false},
                                         {.source = picture, .file = good, .on = false}};
    const testkit::Rgb8 green{0, 255, 0};
    const testkit::Rgb8 bg = testkit::bytesOf(theme.bg);
    const testkit::Rgb8 stage = testkit::bytesOf(theme.stage);
    auto faded = [&](const testkit::Rgb8& c) {
        auto mix = [](int from, int to) { return static_cast<int>(std::lround(from + (to - from) * 0.3)); };
        return testkit::Rgb8{mix(bg.r, c.r), mix(bg.g, c.g), mix(bg.b, c.b)};
    };
    const gl::Image image = renderUntil(
        thumbs, [&](const gl::Image& i) { return testkit::near(at(i, 4, 13, 8.5f), faded(green), 4); });
    // Beside the glyph (13 points square in the middle), the stage colour.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(testkit::near(at(image, i, 2, 8.5f), stage, 3));
    }
    EXPECT_TRUE(testkit::near(at(image, 3, 2, 8.5f), faded(stage), 3));
    EXPECT_TRUE(testkit::near(at(image, 4, 13, 8.5f), faded(green), 4));
    // The glyph draws dots over the stage colour.
    EXPECT_FALSE(testkit::dots(image, theme.stage, theme.ink,
                               {static_cast<int>(10 * kScale), static_cast<int>(10 * kScale),
                                static_cast<int>(36 * kScale), static_cast<int>(27 * kScale)})
                     .empty());
}

class LayerSwitchView : public ::testing::Test {
protected:
    testkit::ViewModel rig{{420, 80}};
    AppModel& model = *rig.model;
    std::vector<Painter::Mark> marks;

    void SetUp() override {
        model.stack.modify([](Stack& s) {
            s.upper.emplace_back(SourceSettings{});
            s.layers = {EffectLayer(EffectKind::bloom)};
        });
        model.shownLayer.set(LayerRef::base());
    }
    void frame() {
        marks.clear();
        rig.h.kit().setRecording(&marks);
        rig.h.frame([&] {
            ImGui::SetCursorScreenPos({10, 10});
            LayerSwitch{&model}.show("switch");
        });
        rig.h.kit().setRecording(nullptr);
    }
    void click(ImVec2 at) {
        rig.h.pointer(at);
        frame();
        rig.h.pointer(at, true);
        frame();
        rig.h.pointer(at, false);
        frame();
    }
};

TEST_F(LayerSwitchView, AClickOnAnotherSegmentOpensItOnce) {
    frame();
    bool numbered = false;
    for (const auto& m : marks) numbered |= m.kind == Painter::Mark::Kind::text && m.text == "2";
    EXPECT_TRUE(numbered);

    int changes = 0;
    model.shownLayer.observe([&] { ++changes; });
    // The base is chosen: a click on it changes nothing and plays no tick.
    click({40, 30});
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(rig.h.haptics.performed.empty());
    // Three segments over 400 − 4 points: the middle one is the media layer. One tick, one change.
    click({210, 30});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(rig.h.haptics.performed, std::vector<Haptics::Pattern>{Haptics::Pattern::alignment});
    EXPECT_EQ(model.shownLayer.get(), LayerRef::upper(model.stack.get().upper[0].id));
}

// A long file name as a layer's title is cut at its end with "…" inside its segment; the number stays.
TEST_F(LayerSwitchView, ALongTitleEndsInAnEllipsis) {
    model.stack.modify([](Stack& s) {
        s.upper[0].source.kind = SourceKind::picture;
        s.upper[0].source.mediaPath = "/pictures/an exceedingly long name for a holiday picture.png";
    });
    frame();
    const Painter::Mark* title = nullptr;
    for (const auto& m : marks)
        if (m.kind == Painter::Mark::Kind::text && m.text.starts_with("an exceed")) title = &m;
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->text.ends_with("\u2026")) << title->text;
    EXPECT_LE(title->max.x, 280);  // inside the middle of three segments across 420 points
}

}  // namespace
}  // namespace tessaron
