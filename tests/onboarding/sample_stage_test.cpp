// The sample stage: its made-up music at 120 a minute, the pace and time steps of its frames on the
// kit's fake clock, and its pictures drawn by the real stage renderer on EGL (size, theme, and what is
// left once the view goes).
#include "onboarding/sample_stage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "kit_harness.h"
#include "onboarding/objects_preview.h"
#include "platform/gl/gl_api.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

const ImVec2 kSize{316, 178};

// Draws one sample stage named "stage" at the top-left corner.
void drawStage(const Theme& theme, double rise = 1) {
    ImGui::SetCursorScreenPos({0, 0});
    SampleStage{.stack = ObjectsPreview::sampleStack(rise), .theme = theme}.show("stage", kSize);
}

TEST(SampleStageMusic, ReadingsFollowABeatOfTwoASecond) {
    SampleStage::Coordinator c(1000);
    struct Case {
        double seconds;
        double hit, low, mid, band0, band7;
    };
    const double half = std::exp(-2.5);  // half a beat in
    const std::vector<Case> cases{
        {0.0, 0.6, 0.8, 0.5, 0.7, 0.25 + 0.45 * 0.3},  // the very first reading carries a hit
        {0.25, 0, 0.3 + 0.5 * half, 0.35 + 0.15 * half, 0.25 + 0.45 * half, 0.25 + 0.45 * half * 0.3},
        {0.4, 0, 0.3 + 0.5 * std::exp(-4.0), 0.35 + 0.15 * std::exp(-4.0), 0.25 + 0.45 * std::exp(-4.0),
         0.25 + 0.135 * std::exp(-4.0)},
        {0.5, 0.6, 0.8, 0.5, 0.7, 0.385},  // the next beat
        {0.51, 0, 0.3 + 0.5 * std::exp(-0.1), 0.35 + 0.15 * std::exp(-0.1), 0.25 + 0.45 * std::exp(-0.1),
         0.25 + 0.135 * std::exp(-0.1)},
        {3.0, 0.6, 0.8, 0.5, 0.7, 0.385},  // beats skipped between frames still give one hit
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.seconds);
        const LiveAnalyzer::Reading r = c.reading(k.seconds);
        EXPECT_DOUBLE_EQ(r.hit, k.hit);
        EXPECT_NEAR(r.low, k.low, 1e-9);
        EXPECT_NEAR(r.mid, k.mid, 1e-9);
        EXPECT_NEAR(r.spectrum[0], k.band0, 1e-9);
        EXPECT_NEAR(r.spectrum[7], k.band7, 1e-9);
        EXPECT_DOUBLE_EQ(r.high, 0.25);
        ASSERT_TRUE(r.beats.has_value());
        EXPECT_DOUBLE_EQ(*r.beats, 2 * k.seconds);
        EXPECT_TRUE(r.sounding);
        EXPECT_EQ(r.sun, (std::array<double, 3>{0.5, 0.5, 0.5}));
        EXPECT_EQ(c.lastBeat(), static_cast<int>(std::floor(2 * k.seconds)));
    }
    // Half a beat after a beat, as the stage hears it: low ≈ 0.34, mid ≈ 0.36.
    SampleStage::Coordinator d(0);
    EXPECT_NEAR(d.reading(0.25).low, 0.34, 0.005);
    EXPECT_NEAR(d.reading(0.75).mid, 0.36, 0.005);
}

// Frames of the view at 30 a second: one hit per beat of 15 frames, the first frame's included; the
// time steps: 1/60 first, then the time since the last frame, capped after a stall; frames asked for
// sooner than a frame's time show the last picture and draw nothing.
TEST(SampleStageFrames, PacedAtThirtyWithOneHitABeat) {
    KitHarness h({kSize.x, kSize.y});
    h.render([] {});  // the GL context the stage draws in, current from here on
    SampleStage::Coordinator* c = nullptr;
    h.frame([&] {
        drawStage(Theme::dusk());
        c = SampleStage::coordinator(ImGui::GetID("stage"));
    });
    ASSERT_NE(c, nullptr);
    EXPECT_DOUBLE_EQ(c->lastStep(), SampleStage::kFirstStep);
    std::vector<double> hits;
    std::vector<double> steps;
    ASSERT_TRUE(c->lastReading());
    hits.push_back(c->lastReading()->hit);
    // A view frame 0.01 s later draws no stage frame; from then on the stage frames fall 0.01 s after
    // whole frames of 1/30 s, so none lies on a beat's edge.
    h.frame([&] { drawStage(Theme::dusk()); }, 0.01);
    EXPECT_DOUBLE_EQ(c->last(), c->start());
    for (int i = 1; i < 45; ++i) {
        h.frame([&] { drawStage(Theme::dusk()); }, 1.0 / 30);
        hits.push_back(c->lastReading()->hit);
        steps.push_back(c->lastStep());
    }
    for (int beat = 0; beat < 3; ++beat) {
        SCOPED_TRACE(beat);
        EXPECT_DOUBLE_EQ(hits[static_cast<std::size_t>(beat * 15)], SampleStage::kHit);
        for (int i = 1; i < 15; ++i) EXPECT_EQ(hits[static_cast<std::size_t>(beat * 15 + i)], 0) << i;
    }
    EXPECT_NEAR(steps.front(), 0.01 + 1.0 / 30, 1e-9);
    for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_NEAR(steps[i], 1.0 / 30, 1e-9);

    // Sooner than a frame's time: nothing drawn, the last picture kept.
    const double last = c->last();
    h.frame([&] { drawStage(Theme::dusk()); }, 1.0 / 60);
    EXPECT_EQ(c->last(), last);
    EXPECT_NE(c->picture(), 0u);
    h.frame([&] { drawStage(Theme::dusk()); }, 1.0 / 60);
    EXPECT_GT(c->last(), last);
    // A stall of two seconds: the step is capped.
    h.frame([&] { drawStage(Theme::dusk()); }, 2.0);
    EXPECT_DOUBLE_EQ(c->lastStep(), SampleStage::kMaxStep);
}

// Drawn on EGL: the picture has the view's pixel size; a theme change reaches the renderer on the very
// next frame, which starts the stage's own palette crossfade (0.55 s) from the last picture to the new
// colours; once the view is no longer drawn its renderer and the picture's texture are gone.
TEST(SampleStageGl, DrawsThemeOnNextFrameAndLetsGoOfItsTexture) {
    KitHarness h({kSize.x, kSize.y});
    // How much redder than blue the picture is, on average (the Flower is lavender on dusk and orange
    // on paper).
    const auto redness = [](const gl::Image& image) {
        double sum = 0;
        for (int y = 0; y < image.height; y += 2)
            for (int x = 0; x < image.width; x += 2) {
                const testkit::Rgb8 c = testkit::colourAt(image, x, y);
                sum += c.r - c.b;
            }
        return sum / ((image.width / 2) * (image.height / 2));
    };
    SampleStage::Coordinator* c = nullptr;
    gl::Image dusk;
    for (int i = 0; i < 4; ++i)
        dusk = h.render(
            [&] {
                drawStage(Theme::dusk());
                c = SampleStage::coordinator(ImGui::GetID("stage"));
            },
            2, 1.0 / 30);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->hasRenderer());
    const unsigned texture = c->picture();
    ASSERT_NE(texture, 0u);
    GLint width = 0, height = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(width, 632);
    EXPECT_EQ(height, 356);
    // The picture fills the view: the Flower in its middle is not the harness's black.
    EXPECT_NE(testkit::colourAt(dusk, 316, 178), (testkit::Rgb8{0, 0, 0}));

    std::vector<double> reds{redness(dusk)};
    for (int i = 0; i < 20; ++i)
        reds.push_back(redness(h.render([&] { drawStage(Theme::paper()); }, 2, 1.0 / 30)));
    EXPECT_LT(reds[0], 0);
    // Under way within a fifth of a second (the Flower's pulse moves the measure by about 1 either way).
    EXPECT_GT(reds[6], reds[0] + 3);
    EXPECT_GT(reds[20], 10) << "the paper colours in place after the crossfade";
    EXPECT_GT(reds[20], reds[2]);

    h.render([] {}, 2, 1.0 / 30);
    h.frame([&] { c = SampleStage::coordinator(ImGui::GetID("stage")); });
    EXPECT_EQ(c, nullptr);
    h.render([] {}, 1, 0);  // the harness's context current, as the window's always is
    EXPECT_EQ(glIsTexture(texture), GL_FALSE);
}

}  // namespace
}  // namespace tessaron
