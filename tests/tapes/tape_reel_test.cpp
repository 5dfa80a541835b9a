#include "tapes/tape_reel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaron {
namespace {

constexpr double kTapeReelPi = std::numbers::pi;
constexpr double kSize = 100;
constexpr double kScale = 4;

struct Px {
    int r, g, b, a;
};
Px at(const PremultipliedPixels& p, double x, double y) {
    const std::uint8_t* q = p.pixel(static_cast<int>(x * kScale), static_cast<int>(y * kScale));
    return {q[0], q[1], q[2], q[3]};
}
// The number of pixels whose channels differ by more than `tolerance`.
int differing(const PremultipliedPixels& a, const PremultipliedPixels& b, int tolerance) {
    int n = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4)
        for (std::size_t c = 0; c < 4; ++c)
            if (std::abs(a.rgba[i + c] - b.rgba[i + c]) > tolerance) {
                ++n;
                break;
            }
    return n;
}
bool near(const Px& p, const RGB& c, int tolerance) {
    return std::abs(p.r - std::lround(c.r * 255)) <= tolerance &&
           std::abs(p.g - std::lround(c.g * 255)) <= tolerance &&
           std::abs(p.b - std::lround(c.b * 255)) <= tolerance;
}

TapeReel reel() {
    TapeReel r;
    r.size = kSize;
    r.pack = 0.6;
    r.shown = 1;
    return r;
}

TEST(ReelLightTest, PacksShareTheirQuantisedPicture) {
    EXPECT_EQ(ReelLight::packKey(0.5012, 25, 2), "25-2-100");
    EXPECT_EQ(ReelLight::packKey(0.4988, 25, 2), "25-2-100");
    EXPECT_EQ(ReelLight::pack(0.5012, 25, 2).get(), ReelLight::pack(0.4988, 25, 2).get());
    EXPECT_NE(ReelLight::pack(0.51, 25, 2).get(), ReelLight::pack(0.4988, 25, 2).get());
}

// The label: none for no colours; five colours print only the first three stripes, ending at the label's
// right end in the order given.
TEST(TapeReelTest, LabelStripes) {
    TapeReel bare = reel();
    const auto none = bare.picture(Theme::dusk(), kScale);
    const std::vector<RGB> five = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}};
    TapeReel labelled = reel();
    labelled.label = five;
    const auto striped = labelled.picture(Theme::dusk(), kScale);
    labelled.label = {five.begin(), five.begin() + 3};
    EXPECT_EQ(labelled.picture(Theme::dusk(), kScale).rgba, striped.rgba);

    // At angle 0 the label's centre is 0.62 r below the reel's centre.
    const double r = kSize / 2, L = 0.5 * r, cy = r + 0.62 * r;
    for (int i = 0; i < 3; ++i) {
        const double x = r + L / 2 - 0.14 * L * (3 - i) + 0.07 * L;
        EXPECT_TRUE(near(at(striped, x, cy + 0.05 * r), five[static_cast<std::size_t>(i)], 12)) << i;
        EXPECT_FALSE(near(at(none, x, cy + 0.05 * r), five[static_cast<std::size_t>(i)], 60)) << i;
    }
    // The paper at the label's left end.
    EXPECT_TRUE(near(at(striped, r - 0.45 * L, cy + 0.08 * r), {0.97, 0.96, 0.93}, 6));
}

// The seam runs from the rim's rightmost point clockwise for its share of the rim; `shown` 0 draws nothing.
TEST(TapeReelTest, SeamAndShown) {
    TapeReel r = reel();
    auto rimAt = [&](double seam, double degrees) {
        r.seam = seam;
        const auto p = r.picture(Theme::dusk(), kScale);
        const double a = degrees * kTapeReelPi / 180, radius = kSize / 2 - 0.35;
        const Px px = at(p, kSize / 2 + radius * std::cos(a), kSize / 2 + radius * std::sin(a));
        return px.r + px.g + px.b;
    };
    struct Case {
        double seam, degrees;
        bool dark;
    };
    for (const Case& c : {Case{0, 90, false}, Case{0, 270, false}, Case{0.5, 90, true}, Case{0.5, 270, false},
                          Case{1, 90, true}, Case{1, 270, true}}) {
        const int lit = rimAt(0, c.degrees), got = rimAt(c.seam, c.degrees);
        EXPECT_EQ(got < lit - 30, c.dark) << "seam " << c.seam << " at " << c.degrees << "°";
    }
    r.seam = 1;
    r.shown = 0;
    const auto hidden = r.picture(Theme::dusk(), kScale);
    for (std::size_t i = 3; i < hidden.rgba.size(); i += 4) ASSERT_EQ(hidden.rgba[i], 0);
}

// A third of a turn brings the windows, rivets and holes back where they were; the label moves.
TEST(TapeReelTest, AThirdOfATurn) {
    for (const bool labelled : {false, true}) {
        TapeReel r = reel();
        if (labelled) r.label = {{0.98, 0.76, 0.10}};
        const auto still = r.picture(Theme::slate(), kScale);
        r.angle = 2 * kTapeReelPi / 3;
        const auto turned = r.picture(Theme::slate(), kScale);
        if (labelled)
            EXPECT_GT(differing(still, turned, 40), 500);
        else
            EXPECT_EQ(differing(still, turned, 12), 0);
    }
}

// Paper's flange and rivets are a fixed grey while its panel follows its ground; the lit layers are kept
// by the colours they are drawn from, so a palette eased under another's id gets its own.
TEST(ReelLightTest, PaperToneAndColourKeys) {
    const double r = kSize / 2;
    for (const Theme* theme : {&Theme::paper(), &Theme::dusk()}) {
        SCOPED_TRACE(theme->id);
        const ReelLight::Tones tones = ReelLight::Tones::of(*theme);
        const RGB tone = theme->id == "paper" ? RGB::bytes(211, 212, 214) : theme->bg;
        EXPECT_EQ(tones.tone(), tone);
        const ReelLight::Lit lit = ReelLight::drawLit(tones, kSize, kScale);
        // The panel's gradient is halfway at the centre.
        const RGB mid = theme->bg.darkened(1 - (theme->isLight ? 0.64 : 0.525));
        EXPECT_TRUE(near(at(pixelsOf(lit.panel.get()), r, r), mid, 3));
        // The rivet at 0.3 r towards −30°, below its highlight, is the tone at three quarters.
        TapeReel plain = reel();
        const auto frame = plain.picture(*theme, kScale);
        const double a = -30 * kTapeReelPi / 180;
        EXPECT_TRUE(near(at(frame, r + 0.3 * r * std::cos(a), r + 0.3 * r * std::sin(a) + 0.02 * r),
                         tone.darkened(0.25), 3));
    }
    Theme eased = Theme::paper();
    eased.bg = Theme::dusk().bg;
    EXPECT_NE(ReelLight::litKey(ReelLight::Tones::of(eased), 25, 2),
              ReelLight::litKey(ReelLight::Tones::of(Theme::paper()), 25, 2));
    EXPECT_NE(ReelLight::lit(eased, 25, 2).get(), ReelLight::lit(Theme::paper(), 25, 2).get());
}

// The caches are emptied whole before an insertion once they hold 25 (lit) and 401 (packs) entries.
TEST(ReelLightTest, CachesAreBounded) {
    ReelLight::lit(Theme::dusk(), 3, 1);
    for (int i = 0; ReelLight::litCount() < 25; ++i) ReelLight::lit(Theme::dusk(), 3.5 + i, 1);
    const auto kept = ReelLight::lit(Theme::dusk(), 3, 1);
    EXPECT_EQ(ReelLight::litCount(), 25u);
    ReelLight::lit(Theme::night(), 3, 1);
    EXPECT_EQ(ReelLight::litCount(), 1u);

    ReelLight::pack(0, 2, 1);
    for (int s = 0; ReelLight::packCount() < 401; ++s)
        for (int q = 0; q <= 200 && ReelLight::packCount() < 401; ++q) ReelLight::pack(q / 200.0, 2.5 + s, 1);
    EXPECT_EQ(ReelLight::packCount(), 401u);
    ReelLight::pack(0.5, 40, 1);
    EXPECT_EQ(ReelLight::packCount(), 1u);
}

}  // namespace
}  // namespace tessaron
