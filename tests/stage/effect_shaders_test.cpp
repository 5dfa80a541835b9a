// The eighteen image effects of the shader library on Mesa: every program builds, every parameter of
// every effect changes the picture (options give one picture per choice, phase-driven parameters change
// it as time runs), and each effect's own neutral settings give back its input. The shaders are drawn
// by the effect shader harness (effect_shader_harness.h), with the effect passes' own uniform packing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/effect_kind.h"
#include "model/param_scale.h"
#include "platform/gl/offscreen_context.h"
#include "shaders/shader_library.h"
#include "stage/effect_passes.h"
#include "stage/effect_shader_harness.h"

namespace tessaron {
namespace {

using namespace shadertest;

// The share of channel values that differ by more than a few levels.
double effectShadersChangedShare(const Image& a, const Image& b) {
    // Pictures of unequal size, or empty ones, count as wholly changed. That keeps the index into
    // b in range and the division below away from zero.
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 1.0;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i)
        if (std::abs(int(a.rgba[i]) - int(b.rgba[i])) > 3) ++changed;
    return static_cast<double>(changed) / static_cast<double>(a.rgba.size());
}

// Returns the widest gap in one channel value, so a single stray pixel shows up here where the
// share above would let it pass. It walks the common length, and two empty pictures give 0.
int largestDifference(const Image& a, const Image& b) {
    int most = 0;
    for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
        most = std::max(most, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return most;
}

bool effectShadersVisiblyDifferent(const Image& a, const Image& b) {
    // A 96 × 64 picture has 24576 channel values, so more than 49 of them must change. With alpha
    // unchanged that is about 17 pixels changing in all three colours.
    return effectShadersChangedShare(a, b) > 0.002;
}

// Parameters whose effect shows only as time runs: they set the rate of a phase.
bool actsThroughPhase(EffectKind kind, std::size_t index) {
    // Index 2 is the value uniformsFor hands to phaseRate and multiplies by the card's elapsed
    // time. Such a parameter has to be tested at two times rather than at two values.
    return index == 2 &&
           (kind == EffectKind::mirror || kind == EffectKind::flow || kind == EffectKind::swirl);
}

// Each test gets its own context and harness, so no program, input or last drawn picture carries
// over from one test to the next.
class EffectShaders : public ::testing::Test {
protected:
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 64;

    void SetUp() override {
        gl::ContextError error;
        // The context has to exist before the harness, whose constructor already creates textures
        // and a uniform buffer and draws the input copy.
        m_context = gl::OffscreenContext::create(&error);
        // A fatal failure here returns from SetUp, and the test body is then skipped. TearDown
        // still runs, and resetting the empty harness pointer does nothing.
        if (!m_context) GTEST_FAIL() << "no offscreen GL context: " << error.message();
        // The callback records a failure without stopping. The harness then looks the program up
        // with at(), which throws for one that did not build, so the drawing goes no further.
        m_harness = std::make_unique<EffectHarness>(
            kWidth, kHeight, [](std::string_view name, const std::string& driver) {
                ADD_FAILURE() << name << " does not build: " << driver;
            });
    }
    // The harness deletes its GL objects as it goes, so it must be released while the context
    // still lives.
    void TearDown() override { m_harness.reset(); }

    std::unique_ptr<gl::OffscreenContext> m_context;
    std::unique_ptr<EffectHarness> m_harness;
};

TEST_F(EffectShaders, EveryEffectBuildsOnMesa) {
    for (EffectKind kind : imageEffects()) {
        std::string_view name = fragmentName(kind);
        ASSERT_FALSE(shaders::source(name).empty()) << name << " is missing from the library";
        // build is called directly, so the driver's text comes back as the result and does not go
        // through the failure callback.
        EXPECT_EQ(m_harness->build(name), "") << name;
    }
}

TEST_F(EffectShaders, EveryEffectChangesThePictureAtItsInitialValues) {
    for (EffectKind kind : imageEffects()) {
        // Stutter at its initial values on a frame outside its hold shows the input; hold it here.
        CardState card = initialCard(kind);
        // uniformsFor counts 120 beats a minute, so clock 0.1 is 0.2 beats into the run; with a
        // step of one beat that would be a step position of 0.2.
        if (kind == EffectKind::stutter) card.clock = 0.1;
        // The input compared with was itself drawn by a copy program and read back from the same
        // framebuffer, so both pictures took the same path.
        EXPECT_TRUE(effectShadersVisiblyDifferent(m_harness->draw(kind, card), m_harness->input()))
            << fragmentName(kind);
    }
}

// Each parameter takes one of four routes: stutter compares patterns over a run of frames, options
// compare their choices pairwise, phase rates compare two times, and the rest compare a low value
// with a high one. The other parameters stay at their initial values.
TEST_F(EffectShaders, EveryParameterChangesThePicture) {
    for (EffectKind kind : imageEffects()) {
        const auto& specs = params(kind);
        for (std::size_t i = 0; i < specs.size(); ++i) {
            SCOPED_TRACE(std::string(fragmentName(kind)) + " " + specs[i].name);
            CardState card = initialCard(kind);
            if (kind == EffectKind::stutter) {
                // Hold and Every show over a run of frames: which frames hold, and for how long.
                auto held = [&](const CardState& c) {
                    std::string pattern;
                    // 48 frames at 12 a second cover 4 seconds, or 8 beats at 120 a minute, with a
                    // sixth of a beat between frames. A frame that differs from the input is
                    // marked H, the others a dot.
                    for (int frame = 0; frame < 48; ++frame) {
                        CardState at = c;
                        at.clock = frame / 12.0;
                        pattern +=
                            effectShadersVisiblyDifferent(m_harness->draw(kind, at), m_harness->input())
                                ? 'H'
                                : '.';
                    }
                    return pattern;
                };
                if (i == 0) {
                    CardState shortHold = card, longHold = card;
                    shortHold.values[0] = 0.2f;
                    longHold.values[0] = 0.8f;
                    EXPECT_NE(held(shortHold), held(longHold));
                } else {
                    std::vector<std::string> patterns;
                    // These are the positions of the three choices that uniformsFor turns into a
                    // step length with optionIndex(3, value).
                    for (float v : {0.0f, 0.5f, 1.0f}) {
                        CardState c = card;
                        c.values[1] = v;
                        patterns.push_back(held(c));
                    }
                    EXPECT_NE(patterns[0], patterns[1]);
                    EXPECT_NE(patterns[1], patterns[2]);
                    EXPECT_NE(patterns[0], patterns[2]);
                }
                continue;
            }
            if (specs[i].scale.kind == ParamScale::Kind::options) {
                int n = static_cast<int>(specs[i].scale.choices.size());
                std::vector<Image> pictures;
                for (int k = 0; k < n; ++k) {
                    // Choices are spread evenly over 0 to 1: with three of them, k gives 0, 0.5
                    // and 1. A single choice takes 0, which avoids dividing by zero.
                    card.values[i] = n > 1 ? static_cast<float>(k) / static_cast<float>(n - 1) : 0.0f;
                    pictures.push_back(m_harness->draw(kind, card));
                }
                // Takes each pair once, for three choices (0,1), (0,2) and (1,2), so two choices
                // that draw alike are caught wherever they stand in the list.
                for (int a = 0; a < n; ++a)
                    for (int b = a + 1; b < n; ++b)
                        EXPECT_TRUE(effectShadersVisiblyDifferent(pictures[a], pictures[b]))
                            << "choices " << a << " and " << b;
                continue;
            }
            if (actsThroughPhase(kind, i)) {
                // Still at 0 the picture holds as time runs; faster, it moves.
                for (float rate : {0.0f, 0.8f}) {
                    // The two cards differ in elapsed alone. The clock stays equal, so a change in
                    // the picture comes from the phase.
                    CardState early = card, late = card;
                    early.values[i] = late.values[i] = rate;
                    early.elapsed = 1.0;
                    late.elapsed = 3.0;
                    bool moved = effectShadersVisiblyDifferent(m_harness->draw(kind, early),
                                                               m_harness->draw(kind, late));
                    // Flow is expected to move even at rate 0, while mirror and swirl must stand
                    // still there.
                    if (kind == EffectKind::flow || rate > 0.0f) {
                        EXPECT_TRUE(moved) << "rate " << rate;
                    } else {
                        EXPECT_FALSE(moved) << "rate " << rate;
                    }
                }
                continue;
            }
            CardState low = card, high = card;
            low.values[i] = 0.15f;
            high.values[i] = 0.85f;
            EXPECT_TRUE(
                effectShadersVisiblyDifferent(m_harness->draw(kind, low), m_harness->draw(kind, high)));
        }
    }
}

TEST_F(EffectShaders, MusicMovesTheLivelyEffects) {
    // Grain renews with the film frame; the flower tumbles with its motion time and swells on the lows;
    // ripples spread as their stones age.
    CardState grainA = initialCard(EffectKind::grain), grainB = grainA;
    // Only the clock advances, by a twenty-fourth of a second; elapsed stays the same.
    grainB.clock = grainA.clock + 1.0 / 24.0;
    EXPECT_TRUE(effectShadersVisiblyDifferent(m_harness->draw(EffectKind::grain, grainA),
                                              m_harness->draw(EffectKind::grain, grainB)));

    CardState flowerA = initialCard(EffectKind::flower), flowerB = flowerA;
    flowerB.clock = flowerA.clock + 1.5;
    EXPECT_TRUE(effectShadersVisiblyDifferent(m_harness->draw(EffectKind::flower, flowerA),
                                              m_harness->draw(EffectKind::flower, flowerB)));
    CardState quiet = flowerA, loud = flowerA;
    // The card's levels become the frame's pulses, and the first of them is the lows.
    quiet.levels[0] = 0.0f;
    loud.levels[0] = 1.0f;
    EXPECT_TRUE(effectShadersVisiblyDifferent(m_harness->draw(EffectKind::flower, quiet),
                                              m_harness->draw(EffectKind::flower, loud)));
    CardState still = flowerA, moving = flowerA;
    still.movement = 0.0;
    moving.movement = 1.0;
    EXPECT_TRUE(effectShadersVisiblyDifferent(m_harness->draw(EffectKind::flower, still),
                                              m_harness->draw(EffectKind::flower, moving)));

    CardState young = initialCard(EffectKind::ripple), older = young;
    // Both stones are 0.55 older than the initial ones, 0.55 to 1.1 and 1.4 to 1.95, with their
    // second numbers unchanged, so age alone makes the difference.
    older.stones = {{1.1f, 1.0f}, {1.95f, 0.7f}};
    EXPECT_TRUE(effectShadersVisiblyDifferent(m_harness->draw(EffectKind::ripple, young),
                                              m_harness->draw(EffectKind::ripple, older)));
}

// The flower's style variants draw exactly what the one program draws with the style as a value.
TEST_F(EffectShaders, FlowerStyleVariantsMatchTheStyleValue) {
    // The order must follow the style value, 0, 0.5 and 1. The harness turns the part after the
    // plus into a define, such as VARIANT_DOTS, and keeps each variant as a program of its own.
    const std::array<std::string_view, 3> variants{"fx_flower+dots", "fx_flower+studio", "fx_flower+print"};
    for (int style = 0; style < 3; ++style) {
        SCOPED_TRACE(style);
        CardState card = initialCard(EffectKind::flower);
        card.values[4] = 0.5f * static_cast<float>(style);
        const Image plain = m_harness->draw(EffectKind::flower, card);
        const Image fixed =
            m_harness->draw(EffectKind::flower, card, variants[static_cast<std::size_t>(style)]);
        // The bytes must match exactly, with no tolerance. The check after it rules out that both
        // programs merely pass the input through.
        EXPECT_EQ(plain.rgba, fixed.rgba);
        EXPECT_TRUE(effectShadersVisiblyDifferent(plain, m_harness->input()));
    }
}

TEST_F(EffectShaders, NeutralSettingsGiveBackTheInput) {
    // The lay-on's amount is not the shader's; these are each effect's own "nothing" settings.
    struct Case {
        EffectKind kind;
        // Runs on a card already holding the kind's initial values, so a case names only what it
        // changes.
        std::function<void(CardState&)> set;
    };
    // Stutter and slitscan appear twice because each has two separate ways to do nothing: a zero
    // first value, or no stored frames to show. Clearing the ripple's stones leaves its six slots
    // at the packed default of -1 and 0.
    const std::vector<Case> cases{
        {EffectKind::grain, [](CardState& c) { c.values[0] = 0; }},
        {EffectKind::bloom, [](CardState& c) { c.values[0] = 0; }},
        {EffectKind::gradientMap, [](CardState& c) { c.values[0] = 0; }},
        {EffectKind::flow, [](CardState& c) { c.values[0] = 0; }},
        {EffectKind::swirl,
         [](CardState& c) {
             c.values = {0.5f, 0, 0, 0.5f, 0};
         }},
        {EffectKind::ripple, [](CardState& c) { c.stones.clear(); }},
        {EffectKind::trails, [](CardState& c) { c.values[0] = 0; }},
        {EffectKind::stutter, [](CardState& c) { c.values[0] = 0; }},
        {EffectKind::stutter,
         [](CardState& c) {
             // The clock is set to the moment at which the other tests expect a held frame, so it
             // is the missing history that must bring the input back.
             c.historyReady = false;  // the first frame: nothing held yet
             c.clock = 0.1;
         }},
        {EffectKind::slitscan, [](CardState& c) { c.values[0] = 0; }},
        {EffectKind::slitscan, [](CardState& c) { c.scanCount = 0; }},
        {EffectKind::tileEcho,
         [](CardState& c) {
             c.values = {0, 0, 0.5f, 0, 0};
         }},
    };
    for (const Case& test : cases) {
        CardState card = initialCard(test.kind);
        test.set(card);
        Image out = m_harness->draw(test.kind, card);
        // The bound applies to the worst channel value of the whole picture; two levels leave room
        // for rounding in the shader.
        EXPECT_LE(largestDifference(out, m_harness->input()), 2) << fragmentName(test.kind);
    }
}

TEST_F(EffectShaders, AnEffectLaidOnAtAmountZeroGivesBackTheInput) {
    ASSERT_FALSE(shaders::source("fx_layer").empty()) << "the library has no lay-on shader";
    for (EffectKind kind : imageEffects()) {
        CardState card = initialCard(kind);
        if (kind == EffectKind::stutter) card.clock = 0.1;
        // This must come before layOn, which reads the last drawn effect from the harness's
        // target. layOn draws into a target of its own, so both amounts below use this same
        // drawing.
        Image drawn = m_harness->draw(kind, card);
        std::optional<Image> none = m_harness->layOn(0.0f);
        // layOn returns nothing when the library lacks fx_layer; stopping here keeps the
        // dereferences below valid.
        ASSERT_TRUE(none);
        EXPECT_LE(largestDifference(*none, m_harness->input()), 1) << fragmentName(kind);
        // At full amount the card's own picture comes through.
        std::optional<Image> full = m_harness->layOn(1.0f);
        EXPECT_LE(largestDifference(*full, drawn), 1) << fragmentName(kind);
    }
}

TEST_F(EffectShaders, PrintEffectsUseOnlyTheirInksWhenPrintingFromThePalette) {
    // Dither is one bit: every pixel is the paper or the ink, nothing between.
    CardState card = initialCard(EffectKind::dither);
    Image out = m_harness->draw(EffectKind::dither, card);
    // The expected colours come from the effect passes themselves and from the theme the harness
    // draws with, so a changed theme needs no change here.
    const EffectPasses::PrintInks inks =
        EffectPasses::printInks(EffectLayer(EffectKind::dither), harnessTheme(), false);
    auto near = [](const std::uint8_t* p, const RGB& c) {
        // Theme colours run from 0 to 1 and are scaled to bytes: 0.5 rounds to 128 and accepts 126
        // to 130. Alpha is not compared.
        const double channels[3] = {c.r, c.g, c.b};
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(p[k]) - int(std::lround(channels[k] * 255))) > 2) return false;
        return true;
    };
    int paper = 0, ink = 0;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const std::uint8_t* p = out.pixel(x, y);
            ASSERT_TRUE(near(p, inks.paper) || near(p, inks.ink)) << x << "," << y;
            (near(p, inks.paper) ? paper : ink) += 1;
        }
    }
    // Both colours must occur, or a blank sheet of paper would pass the loop above.
    EXPECT_GT(paper, 0);
    EXPECT_GT(ink, 0);
}

}  // namespace
}  // namespace tessaron
