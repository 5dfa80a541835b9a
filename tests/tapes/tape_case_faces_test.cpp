#include "tapes/tape_case_faces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace tessaron {
namespace {

constexpr double kPi = std::numbers::pi;

// The placement worked out by hand, step by step, for a face point (x, y, z): centred, turned by ψ,
// pushed out, turned by t, seen from 900 points, put back.
std::array<double, 4> byHand(const Placed& p, double x, double y, double z) {
    const double x1 = x - p.width / 2, y1 = y - p.height / 2, z1 = z;
    const double x2 = x1 * std::cos(p.yaw) + z1 * std::sin(p.yaw);
    const double z2 = -x1 * std::sin(p.yaw) + z1 * std::cos(p.yaw);
    const double x3 = x2 + p.offsetX, z3 = z2 + p.offsetZ;
    const double X = x3 * std::cos(p.turn) + z3 * std::sin(p.turn);
    const double Z = -x3 * std::sin(p.turn) + z3 * std::cos(p.turn);
    const double W = 1 - Z / 900;
    return {X + W * p.width / 2, y1 + W * p.height / 2, Z, W};
}

TEST(PlacedTest, TransformIsTheSixFactorProduct) {
    // Unturned and not pushed out, only the perspective is left: depth moves a point away from the
    // centre's line of sight and divides.
    const Placed flat{70, 109, 0, 0, 0, 0};
    const Matrix4 expected{
        {{{1, 0, 0, 0}, {0, 1, 0, 0}, {-70.0 / 1800, -109.0 / 1800, 1, -1.0 / 900}, {0, 0, 0, 1}}}};
    const Matrix4 got = flat.transform();
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(got.m[r][c], expected.m[r][c], 1e-12) << r << "," << c;

    struct Case {
        double yaw, ox, oz, turn;
    };
    const Case cases[] = {
        {0, 0, 8.5, 0},
        {kPi, 0, -8.5, 0.7},
        {-kPi / 2, -35, 0, kPi / 2},
        {kPi / 2, 35, 0, -kPi / 2},
        {0, 0, 34, 2 * kPi + 0.3},
        {kPi / 2, 140, 0, -1.2},
    };
    for (const Case& c : cases) {
        const Placed p{c.yaw == 0 || c.yaw == kPi ? 280.0 : 68.0, 436, c.yaw, c.ox, c.oz, c.turn};
        const Matrix4 m = p.transform();
        for (auto [x, y, z] :
             {std::array<double, 3>{0, 0, 0}, {p.width, 0, 0}, {p.width, p.height, 0}, {13, 200, 5}}) {
            const auto a = m.apply(x, y, z);
            const auto b = byHand(p, x, y, z);
            for (std::size_t i = 0; i < 4; ++i)
                EXPECT_NEAR(a[i], b[i], 1e-9)
                    << "yaw " << c.yaw << " turn " << c.turn << " at " << x << "," << y;
        }
    }
}

// Which faces each turn shows, in drawing order, with the front's light, the glint and the floor shadow.
TEST(CaseLayoutTest, TurnsShowTheirFaces) {
    const double u = 2;
    const double W = 70 * u, D = 17 * u;
    struct Case {
        double turn;
        std::vector<CaseSide> shown;
        double floor;
    };
    const Case cases[] = {
        {0, {CaseSide::front}, W},
        {kPi, {CaseSide::back}, W},
        {kPi / 2, {CaseSide::spine}, D + 0.35 * W},
        {-kPi / 2, {CaseSide::edge}, D + 0.35 * W},
        {0.1, {CaseSide::spine, CaseSide::front}, D * std::sin(0.1) + W * (0.35 + 0.65 * std::cos(0.1))},
        {-0.1, {CaseSide::edge, CaseSide::front}, D * std::sin(0.1) + W * (0.35 + 0.65 * std::cos(0.1))},
        {2 * kPi, {CaseSide::front}, W},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        std::vector<CaseSide> shown;
        for (const CaseLayout::Face& f : CaseLayout::faces(u, c.turn))
            if (f.placed.shown()) shown.push_back(f.side);
        EXPECT_EQ(shown, c.shown);
        EXPECT_NEAR(CaseLayout::floorShadowWidth(u, c.turn), c.floor, 1e-9);
    }
    // The front at turn 0, and the spine at a quarter turn, face the light alike.
    const Placed front = CaseLayout::faces(u, 0)[3].placed;
    EXPECT_NEAR(front.shade(), 0.033, 0.0005);
    EXPECT_NEAR(front.gloss(), 0.031, 0.0005);
    const Placed spine = CaseLayout::faces(u, kPi / 2)[0].placed;
    EXPECT_NEAR(spine.shade(), front.shade(), 1e-12);
    EXPECT_NEAR(spine.gloss(), front.gloss(), 1e-12);
    const Placed around = CaseLayout::faces(u, 2 * kPi)[3].placed;
    EXPECT_NEAR(around.shade(), front.shade(), 1e-12);
    // The glint follows 1.6 × the turn, not reduced to one revolution.
    EXPECT_NEAR(ClearPlastic::glint(0), 0.236, 0.001);
    EXPECT_NEAR(ClearPlastic::glint(2 * kPi), 0.43, 0.001);
}

TEST(CaseLayoutTest, SizesAndStrokesHoldAtAnyWidth) {
    EXPECT_EQ(CaseLayout::unit(70), 1);
    EXPECT_EQ(CaseLayout::kFrameWidth, 87);
    EXPECT_EQ(CaseLayout::kFrameHeight, 119);
    EXPECT_EQ(ClearPlastic::strokeWidths(0.1), (std::array<double, 3>{0.6, 0.8, 0.5}));
    EXPECT_EQ(ClearPlastic::strokeWidths(4), (std::array<double, 3>{1.6, 4.4, 1}));
}

// Luminance of a pixel of a painted face at (x, y) points.
double lumaAt(const PremultipliedPixels& p, double x, double y, double scale) {
    const std::uint8_t* px = p.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
    return 0.3 * px[0] + 0.59 * px[1] + 0.11 * px[2];
}

// The faces painted upright: the hinge's ridges on the front's left, none on the back; the edge's paper
// strip left of its dark strip; and turning repaints the plastic only, from the same card pictures.
TEST(CaseFacesTest, FacesPaintTheirParts) {
    const double u = 4, scale = 1;
    TapeFacts facts;
    facts.title = "Night Drive";
    facts.length = "3:25";
    facts.made = {{"Reel", "1080 \u00D7 1920"}};
    facts.colours = TapeColours::sunset();
    CasePictures pictures;
    const auto front =
        pixelsOf(paintCaseFace(CaseSide::front, facts, TapeStyle::classic, u, 0, scale, pictures).get());
    const auto back =
        pixelsOf(paintCaseFace(CaseSide::back, facts, TapeStyle::classic, u, kPi, scale, pictures).get());
    ASSERT_EQ(front.width, 280);
    ASSERT_EQ(front.height, 436);
    const double column = 18 * 0.55 + 17 * 2.2;
    int frontRidges = 0, backRidges = 0;
    for (int i = 0; i < 18; ++i) {
        const double ridge = ((109 - column) / 2 + i * 2.75 + 0.275) * u;
        const double gap = ridge + 1.375 * u;
        const double x = 1.9 * u;
        frontRidges += lumaAt(front, x, ridge, scale) > lumaAt(front, x, gap, scale) + 30;
        backRidges += lumaAt(back, x, ridge, scale) > lumaAt(back, x, gap, scale) + 30;
    }
    EXPECT_EQ(frontRidges, 18);
    EXPECT_EQ(backRidges, 0);

    const auto edge =
        pixelsOf(paintCaseFace(CaseSide::edge, facts, TapeStyle::classic, u, 0, scale, pictures).get());
    ASSERT_EQ(edge.width, 68);
    EXPECT_GT(lumaAt(edge, 2.8 * u, 50 * u, scale), 150);  // the paper strip
    EXPECT_LT(lumaAt(edge, 8 * u, 50 * u, scale), 70);     // the dark strip, under the glint
    EXPECT_GT(lumaAt(edge, 2.8 * u, 50 * u, scale), lumaAt(edge, 8 * u, 50 * u, scale) + 100);

    EXPECT_EQ(pictures.coversMade(), 1);
    EXPECT_EQ(pictures.labelsMade(), 1);
    for (double turn : {0.2, 0.4, 1.0, 2.5, -0.3})
        for (CaseSide side : {CaseSide::front, CaseSide::back})
            paintCaseFace(side, facts, TapeStyle::classic, u, turn, scale, pictures);
    EXPECT_EQ(pictures.coversMade(), 1);
    EXPECT_EQ(pictures.labelsMade(), 1);
    paintCaseFace(CaseSide::front, facts, TapeStyle::dots, u, 0, scale, pictures);
    paintCaseFace(CaseSide::back, facts, TapeStyle::classic, 2, 0, scale, pictures);
    EXPECT_EQ(pictures.coversMade(), 2);
    EXPECT_EQ(pictures.labelsMade(), 2);
}

}  // namespace
}  // namespace tessaron
