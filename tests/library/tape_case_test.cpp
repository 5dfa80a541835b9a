#include "library/tape_case.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "kit_harness.h"
#include "library/tape_case_drawing.h"
#include "library/tape_reel_view.h"
#include "platform/gl/offscreen_context.h"

namespace tessaron {
namespace {

constexpr double kPi = std::numbers::pi;

TapeFacts sampleFacts() {
    TapeFacts f;
    f.id = Uuid::derived("case tape");
    f.title = "Night Drive";
    f.artist = "Lumen Field";
    f.length = "1:23";
    f.made = {{"Reel", "1080 \u00D7 1920"}};
    f.code = "TES-012";
    f.colours = TapeColours::sunset();
    f.levels = {0.2, 0.9, 0.5, 0.7};
    return f;
}

double luma(const gl::Image& image, double x, double y) {
    const std::uint8_t* p = image.pixel(static_cast<int>(x), static_cast<int>(y));
    return 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
}

// Where a point of a face lands in the case's frame (points), the face's frame centred in it.
std::array<double, 2> inFrame(const Placed& p, double u, double x, double y) {
    const auto q = p.transform().apply(x, y, 0);
    return {q[0] / q[3] + (CaseLayout::kFrameWidth * u - p.width) / 2,
            q[1] / q[3] + (CaseLayout::kFrameHeight * u - p.height) / 2};
}

class TapeCaseDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        context = gl::OffscreenContext::create(&error);
        ASSERT_TRUE(context) << error.message();
    }
    void TearDown() override { drawing.reset(); }

    std::unique_ptr<gl::OffscreenContext> context;
    std::unique_ptr<TapeCaseDrawing> drawing = std::make_unique<TapeCaseDrawing>();
};

// Drawn headless on an offscreen context, with no UI toolkit: the front's hinge ridges at turn 0, none on
// the back at a half turn, and the edge's paper strip left of its dark strip at −π/2.
TEST_F(TapeCaseDrawingTest, FacesInDepth) {
    const double u = 4;
    const TapeFacts facts = sampleFacts();
    const gl::Texture* texture = drawing->draw({facts, TapeStyle::classic, 70 * u, 0, 1});
    ASSERT_TRUE(texture);
    gl::Image front = drawing->read();
    ASSERT_EQ(front.width, 348);
    ASSERT_EQ(front.height, 476);
    EXPECT_EQ(drawing->facesDrawn(), std::vector<CaseSide>{CaseSide::front});

    const double column = 18 * 0.55 + 17 * 2.2;
    auto ridgesAt = [&](const gl::Image& image, const Placed& face) {
        int ridges = 0;
        for (int i = 0; i < 18; ++i) {
            const double y = (109 - column) / 2 + i * 2.75 + 0.275;
            const auto ridge = inFrame(face, u, 1.9 * u, y * u);
            const auto gap = inFrame(face, u, 1.9 * u, (y + 1.375) * u);
            ridges += luma(image, ridge[0], ridge[1]) > luma(image, gap[0], gap[1]) + 25;
        }
        return ridges;
    };
    EXPECT_EQ(ridgesAt(front, CaseLayout::faces(u, 0)[3].placed), 18);

    drawing->draw({facts, TapeStyle::classic, 70 * u, kPi, 1});
    EXPECT_EQ(drawing->facesDrawn(), std::vector<CaseSide>{CaseSide::back});
    EXPECT_EQ(ridgesAt(drawing->read(), CaseLayout::faces(u, kPi)[2].placed), 0);

    drawing->draw({facts, TapeStyle::classic, 70 * u, -kPi / 2, 1});
    EXPECT_EQ(drawing->facesDrawn(), std::vector<CaseSide>{CaseSide::edge});
    const gl::Image edge = drawing->read();
    const Placed edgeFace = CaseLayout::faces(u, -kPi / 2)[1].placed;
    const auto paper = inFrame(edgeFace, u, 2.8 * u, 50 * u);
    const auto dark = inFrame(edgeFace, u, 8 * u, 50 * u);
    EXPECT_LT(paper[0], dark[0]);
    EXPECT_GT(luma(edge, paper[0], paper[1]), luma(edge, dark[0], dark[1]) + 80);

    // A small turn shows the side first, then the front over it.
    drawing->draw({facts, TapeStyle::classic, 70 * u, 0.1, 1});
    EXPECT_EQ(drawing->facesDrawn(), (std::vector<CaseSide>{CaseSide::spine, CaseSide::front}));
    drawing->draw({facts, TapeStyle::classic, 70 * u, -0.1, 1});
    EXPECT_EQ(drawing->facesDrawn(), (std::vector<CaseSide>{CaseSide::edge, CaseSide::front}));
}

// The floor shadow spans the case's width at turn 0 and narrows at a quarter turn.
TEST_F(TapeCaseDrawingTest, FloorShadowFollowsTheTurn) {
    const double u = 4;
    auto shadowAlpha = [&](double turn, double x) {
        drawing->draw({sampleFacts(), TapeStyle::classic, 70 * u, turn, 1});
        const gl::Image image = drawing->read();
        const double y = CaseLayout::kFrameHeight * u / 2 + CaseLayout::kShadowDrop * u;
        return static_cast<int>(
            image.pixel(static_cast<int>(CaseLayout::kFrameWidth * u / 2 + x), static_cast<int>(y))[3]);
    };
    EXPECT_GT(shadowAlpha(0, 0.42 * 70 * u), 25);
    EXPECT_LT(shadowAlpha(kPi / 2, 0.42 * 70 * u), 3);
    EXPECT_GT(shadowAlpha(kPi / 2, 0), 25);
}

// The picture is redrawn only for a new input, and turning makes no new cover or label.
TEST_F(TapeCaseDrawingTest, RedrawsOnlyWhatChanged) {
    const TapeFacts facts = sampleFacts();
    TapeCaseDrawing::Input input{facts, TapeStyle::split, 140, 0, 1};
    drawing->draw(input);
    drawing->draw(input);
    EXPECT_EQ(drawing->drawings(), 1);
    for (double turn = -3.5; turn <= 3.5; turn += 0.25) {
        input.turn = turn;
        drawing->draw(input);
    }
    EXPECT_EQ(drawing->pictures().coversMade(), 1);
    EXPECT_EQ(drawing->pictures().labelsMade(), 1);
    input.style = TapeStyle::rainbow;
    drawing->draw(input);
    input.turn = 0;
    drawing->draw(input);
    EXPECT_EQ(drawing->pictures().coversMade(), 2);
    EXPECT_EQ(drawing->pictures().labelsMade(), 2);
}

TEST(TapeCaseTest, SizeAndLabel) {
    EXPECT_EQ(TapeCase::size(70).x, 87);
    EXPECT_EQ(TapeCase::size(70).y, 119);
    EXPECT_EQ(TapeCase::size(140).x, 174);
    EXPECT_EQ(TapeCase::accessibilityLabel(sampleFacts()), "Night Drive, one video, 1:23");
    TapeFacts two = sampleFacts();
    two.made.push_back({"Square", "1080 \u00D7 1080"});
    EXPECT_EQ(TapeCase::accessibilityLabel(two), "Night Drive, two videos, 1:23");
}

// Five cases side by side in a window, as the library shows them: each stands in its own slot with its
// floor shadow under it. TESSARON_LIBRARY_CASES names a file to write the picture to.
TEST(TapeCaseTest, CasesInAWindow) {
    const double width = 100;
    const ImVec2 slot = TapeCase::size(width);
    const double turns[] = {0, kPi / 4, kPi / 2, kPi, -kPi / 2};
    testkit::KitHarness h({slot.x * 5, slot.y});
    auto draw = [&] {
        for (int i = 0; i < 5; ++i) {
            ImGui::SetCursorScreenPos({slot.x * static_cast<float>(i), 0});
            TapeCase{sampleFacts(), TapeStyle::classic, width, turns[i]}.show(
                ("case" + std::to_string(i)).c_str());
        }
    };
    h.render(draw);
    const gl::Image image = h.render(draw);
    ASSERT_EQ(image.width, static_cast<int>(slot.x * 5));
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const int left = static_cast<int>(slot.x) * i;
        const auto ink = testkit::inkBounds(
            image, {0, 0, 0}, 24, {left, 0, left + static_cast<int>(slot.x), static_cast<int>(slot.y)});
        const double seen = CaseLayout::floorShadowWidth(width / 70, turns[i]) * 0.8;
        EXPECT_GT(ink[2] - ink[0], seen * 0.5);
        EXPECT_GT(ink[3] - ink[1], slot.y * 0.85);
        // Centred in its slot.
        EXPECT_NEAR((ink[0] + ink[2]) / 2.0, left + slot.x / 2, 3);
    }
    if (const char* path = std::getenv("TESSARON_LIBRARY_CASES")) {
        EXPECT_TRUE(testkit::writePpm(image, path));
    }
}

// A reel on screen shows its picture: the flange in the palette's ground round the dark hub.
TEST(TapeReelViewTest, ShowsTheComposedReel) {
    testkit::KitHarness h({60, 60});
    TapeReel reel;
    reel.size = 50;
    reel.pack = 0.6;
    auto draw = [&] { TapeReelView::show(ImGui::GetID("reel"), {5, 5}, reel); };
    const gl::Image image = h.render(draw, 2, testkit::KitHarness::kFrame, Theme::paper());
    // Between the spindle cap and the drive holes.
    const testkit::Rgb8 hub = testkit::colourAt(image, static_cast<int>(2 * (30 + 3.5 * std::cos(kPi / 3))),
                                                static_cast<int>(2 * (30 + 3.5 * std::sin(kPi / 3))));
    EXPECT_LT(hub.r + hub.g + hub.b, 3 * 60);
    // A rivet's plain side: Paper's grey at three quarters.
    const double a = -30 * kPi / 180;
    const testkit::Rgb8 rivet = testkit::colourAt(image, static_cast<int>(2 * (30 + 7.5 * std::cos(a))),
                                                  static_cast<int>(2 * (30 + 7.5 * std::sin(a) + 0.5)));
    EXPECT_TRUE(testkit::near(rivet, testkit::bytesOf(RGB::bytes(211, 212, 214).darkened(0.25)), 6));
    reel.shown = 0;
    const gl::Image hidden = h.render(draw, 2, testkit::KitHarness::kFrame, Theme::paper());
    EXPECT_EQ(testkit::inkBounds(hidden, {0, 0, 0}, 2), (std::array<int, 4>{}));
}

}  // namespace
}  // namespace tessaron
