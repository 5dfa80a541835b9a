// The source pass: the space source's speed and rhythm arithmetic, its music-driven clock, the history
// ring's row writes and refills, a ground that is only the stage colour, a picture placed from its own
// pixel size, the sources that cannot be drawn, pruning by source id, and for the aura and the space
// source the colours their settings and the music give.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "kit/theme.h"
#include "platform/gl/gl_api.h"
#include "stack_composition_test_fixture.h"
#include "stage/source_pass.h"
#include "stage/stage_composition.h"

namespace tessaron {
namespace {

using testing::byte;
using testing::GlStage;
using testing::near;
using testing::Rgba;

LiveEngine::Frame frameAt(double clock, double beats = 0, bool playing = false, double low = 0) {
    LiveEngine::Frame frame = LiveEngine::Frame::empty();
    frame.clock = clock;
    frame.beats = beats;
    frame.playing = playing;
    frame.felt = {{low, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
    return frame;
}

SourceSettings space(Rhythm rhythm, double speed, bool reacts = false) {
    SourceSettings source;
    source.kind = SourceKind::space;
    source.rhythm = rhythm;
    source.speed = speed;
    source.speedReacts = reacts;
    return source;
}

const Uuid kId = *Uuid::parse("11111111-1111-1111-1111-111111111111");

TEST(SourcePassTime, SpeedFactorAndSteppedRhythms) {
    for (const auto& [speed, factor] :
         std::vector<std::pair<double, double>>{{-0.5, 0.25}, {0, 0.25}, {0.5, 1.0}, {1, 1.75}, {3, 1.75}})
        EXPECT_DOUBLE_EQ(SourcePass::speedFactor(speed), factor) << speed;

    SourcePass pass(false, nullptr, nullptr);
    // Beat rhythm, nothing playing, clock 10.25 s: 20.5 beats at 120 a minute; the half beat is past the
    // easing, so the step is whole: 21 × 0.5 × s.
    EXPECT_DOUBLE_EQ(pass.spaceTime(space(Rhythm::beat, 0), frameAt(10.25), kId), 0.25 * 10.5);
    // Bar rhythm, playing, 9 beats: 2.25 bars, a quarter of a bar into its easing.
    const double f = 0.625;
    EXPECT_NEAR(pass.spaceTime(space(Rhythm::bar, 1), frameAt(0, 9, true), kId),
                1.75 * (2 + f * f * (3 - 2 * f)) * 4 * 0.5, 1e-12);
    EXPECT_NEAR(pass.spaceTime(space(Rhythm::bar, 1), frameAt(0, 9, true), kId), 1.75 * 5.367, 1e-3);
    // Free without the music: the plain clock, and no clock entry.
    EXPECT_DOUBLE_EQ(pass.spaceTime(space(Rhythm::free, 0.5), frameAt(7), kId), 7);
    EXPECT_TRUE(pass.objectClocks().empty());
}

TEST(SourcePassTime, AMusicDrivenClockHurriesWithTheLowsAndRestartsAfterAGap) {
    SourcePass pass(false, nullptr, nullptr);
    const SourceSettings source = space(Rhythm::free, 0.5, true);  // s = 1
    EXPECT_DOUBLE_EQ(pass.spaceTime(source, frameAt(10, 0, false, 1), kId), 10);
    // Half a second at a full low: 0.5 × (1.3 + 0.35).
    EXPECT_DOUBLE_EQ(pass.spaceTime(source, frameAt(10.5, 0, false, 1), kId), 10 + 0.5 * 1.65);
    // Half a second of silence: 0.5 × 0.35.
    EXPECT_DOUBLE_EQ(pass.spaceTime(source, frameAt(11, 0, false, 0), kId), 10.825 + 0.5 * 0.35);
    // A gap of 1.5 s, then a jump back: the plain clock again, and the count goes on from there.
    EXPECT_DOUBLE_EQ(pass.spaceTime(source, frameAt(12.5, 0, false, 1), kId), 12.5);
    EXPECT_DOUBLE_EQ(pass.spaceTime(source, frameAt(3, 0, false, 1), kId), 3);
    EXPECT_DOUBLE_EQ(pass.objectClocks().at(kId).time, 3);
    EXPECT_DOUBLE_EQ(pass.objectClocks().at(kId).last, 3);
}

class SourcePassGl : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(stage.ok()) << stage.failure; }
    GlStage stage;
    SourcePass pass{true, stage.lookup(), stage.encoder.get()};
    Theme theme = [] {
        Theme t = Theme::dusk();
        t.stage = RGB::bytes(10, 20, 30);
        return t;
    }();
};

std::vector<float> historyRows(const SourcePass::SpaceHistory& history) {
    std::vector<float> rows(SourcePass::kHistoryBands * SourcePass::kHistoryRows);
    glBindTexture(GL_TEXTURE_2D, history.textureId());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_FLOAT, rows.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return rows;
}

TEST_F(SourcePassGl, HistoryRowsAreWrittenAtSixteenAUnitAndRefilledAfterJumps) {
    const std::vector<double> spectrum{1, 0.5, 0, 0, 0, 0, 0, 0.25};
    struct Step {
        double t;
        long writes;  // rows written by this update
        int head;
    };
    const Step steps[] = {
        {3.0, 96, 0},     // the first update fills every row
        {3.05, 0, 0},     // floor(48.8) − floor(48.0) = 0
        {3.07, 1, 1},     // floor(49.12) − floor(48.8) = 1
        {4.875, 29, 30},  // floor(78) − floor(49.12) = 29
        {6.875, 96, 30},  // a jump of exactly 2: refill, the head stays
        {6.0, 96, 30},    // a jump back: refill
        {7.99, 31, 61},   // floor(127.84) − floor(96) = 31
    };
    long before = 0;
    for (const Step& step : steps) {
        SourcePass::SpaceHistory* history = pass.updateSpaceHistory(step.t, kId, spectrum);
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(history->rowWrites - before, step.writes) << "t " << step.t;
        EXPECT_EQ(history->head, step.head) << "t " << step.t;
        before = history->rowWrites;
    }
    const SourcePass::SpaceHistory& history = *pass.spaceHistories().at(kId);
    ASSERT_TRUE(history.lastTime);
    EXPECT_EQ(*history.lastTime, 7.99);

    // After a refill every row holds the smoothed bands.
    pass.updateSpaceHistory(1.0, kId, spectrum);
    const std::vector<float> rows = historyRows(history);
    for (int row = 0; row < SourcePass::kHistoryRows; ++row)
        for (int b = 0; b < SourcePass::kHistoryBands; ++b)
            ASSERT_FLOAT_EQ(rows[static_cast<std::size_t>(row * 8 + b)],
                            history.bands[static_cast<std::size_t>(b)]);
}

TEST_F(SourcePassGl, BandsAreSmoothedAndAShortSpectrumLeavesTheOthers) {
    const Uuid other = *Uuid::parse("22222222-2222-2222-2222-222222222222");
    pass.updateSpaceHistory(0, other, std::vector<double>(8, 1.0));
    SourcePass::SpaceHistory* history = pass.updateSpaceHistory(0, other, std::vector<double>{0.0, 0.0});
    ASSERT_NE(history, nullptr);
    EXPECT_FLOAT_EQ(history->bands[0], 0.4f * 0.6f);
    EXPECT_FLOAT_EQ(history->bands[1], 0.4f * 0.6f);
    EXPECT_FLOAT_EQ(history->bands[2], 0.4f);
    EXPECT_FLOAT_EQ(history->bands[7], 0.4f);
}

TEST_F(SourcePassGl, AGroundIsTheStageColourAlone) {
    SourceSettings ground;
    ground.kind = SourceKind::ground;
    const auto& target = stage.targets[0]->framebuffer();
    EXPECT_TRUE(pass.renderSource(ground, SourceKind::ground, nullptr, StageUniforms{}, frameAt(0), kId,
                                  target, theme));
    const gl::Image image = target.read();
    for (int i = 0; i < image.width * image.height; ++i)
        ASSERT_EQ(std::vector<int>(image.rgba.begin() + i * 4, image.rgba.begin() + i * 4 + 4),
                  (std::vector<int>{10, 20, 30, 255}));
}

TEST_F(SourcePassGl, APictureIsPlacedFromItsOwnPixelSize) {
    // An 8 × 4 picture, red on the left half and blue on the right, on an 8 × 8 stage.
    gl::Texture picture(8, 4, gl::TextureFormat::rgba8);
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(x < 4 ? 255 : 0), 0,
                                         static_cast<std::uint8_t>(x < 4 ? 0 : 255), 255});
    picture.upload(pixels.data());
    SourceSettings source;
    source.kind = SourceKind::picture;
    StageUniforms block = StageComposition::baseBlock(frameAt(0), 8, 8, theme);
    const auto& target = stage.targets[0]->framebuffer();

    source.fit = 0;  // fill: the middle of the picture across the whole stage
    ASSERT_TRUE(
        pass.renderSource(source, SourceKind::picture, &picture, block, frameAt(0), kId, target, theme));
    EXPECT_TRUE(near(testing::pixelAt(target, 0, 0), {255, 0, 0, 255}));
    EXPECT_TRUE(near(testing::pixelAt(target, 7, 7), {0, 0, 255, 255}));

    source.fit = 1;  // fit: the whole picture in a band across the middle, the stage colour above and below
    ASSERT_TRUE(
        pass.renderSource(source, SourceKind::picture, &picture, block, frameAt(0), kId, target, theme));
    EXPECT_TRUE(near(testing::pixelAt(target, 0, 0), {10, 20, 30, 255}));
    EXPECT_TRUE(near(testing::pixelAt(target, 0, 4), {255, 0, 0, 255}));
    EXPECT_TRUE(near(testing::pixelAt(target, 7, 7), {10, 20, 30, 255}));
}

TEST_F(SourcePassGl, SourcesThatCannotBeDrawnSaySoAndDrawNothing) {
    const auto& target = stage.targets[0]->framebuffer();
    gl::PassEncoder::clear(target, {0, 1, 0, 1});
    SourceSettings picture;
    picture.kind = SourceKind::picture;
    EXPECT_FALSE(pass.renderSource(picture, SourceKind::picture, nullptr, StageUniforms{}, frameAt(0), kId,
                                   target, theme));
    SourcePass withoutDevice(false, stage.lookup(), stage.encoder.get());
    EXPECT_FALSE(withoutDevice.renderSource(space(Rhythm::free, 0.5), SourceKind::space, nullptr,
                                            StageUniforms{}, frameAt(0), kId, target, theme));
    EXPECT_EQ(testing::centreOf(target), (Rgba{0, 255, 0, 255}));
    // A missing program is not a failure: the chain goes on with what the target held.
    SourcePass withoutPrograms(
        true, [](std::string_view) { return nullptr; }, stage.encoder.get());
    EXPECT_TRUE(withoutPrograms.renderSource(space(Rhythm::free, 0.5), SourceKind::space, nullptr,
                                             StageUniforms{}, frameAt(0), kId, target, theme));
    EXPECT_EQ(testing::centreOf(target), (Rgba{0, 255, 0, 255}));
}

TEST_F(SourcePassGl, HistoriesAndClocksAreKeptByTheSetOfSourceIds) {
    const Uuid a = *Uuid::parse("aaaaaaaa-0000-0000-0000-000000000000");
    const Uuid b = *Uuid::parse("bbbbbbbb-0000-0000-0000-000000000000");
    for (const Uuid& id : {a, b}) {
        pass.updateSpaceHistory(1, id, std::vector<double>(8, 0.5));
        pass.spaceTime(space(Rhythm::free, 0.5, true), frameAt(1), id);
    }
    pass.keepOnly({b});
    EXPECT_EQ(pass.spaceHistories().size(), 1u);
    EXPECT_TRUE(pass.spaceHistories().count(b));
    EXPECT_EQ(pass.objectClocks().size(), 1u);
    EXPECT_TRUE(pass.objectClocks().count(b));
}

// The aura and space sources drawn on a small stage of the night theme, read where their settings decide
// the colour. (A ground and a picture have their own tests above.)
class SourceKindsGl : public SourcePassGl {
protected:
    static constexpr int kW = 96, kH = 54;
    std::unique_ptr<gl::RenderTarget> shot = gl::RenderTarget::make(kW, kH);
    const Theme night = Theme::night();

    gl::Image aura(double hue, float low) {
        SourceSettings source;
        source.hue = hue;
        source.scale = 0.5;
        StageUniforms block = StageComposition::baseBlock(frameAt(3), kW, kH, night);
        block.levels = {low, 0, 0, 0};
        EXPECT_TRUE(pass.renderSource(source, SourceKind::aura, nullptr, block, frameAt(3), kId,
                                      shot->framebuffer(), night));
        return shot->framebuffer().read();
    }
    // A second of frames of a space source over a spectrum held at `level` in every band.
    gl::Image space(SpaceLook look, SpaceStyle style, double colour, double level) {
        SourceSettings sp = tessaron::space(Rhythm::free, 0.5);
        sp.look = look;
        sp.style = style;
        sp.height = 0.7;
        sp.colour = colour;
        sp.movement = 0;
        const Uuid id = Uuid::random();
        for (int i = 0; i <= 60; ++i) {
            LiveEngine::Frame frame = frameAt(3 + i / 60.0);
            frame.spectrum.fill(level);
            EXPECT_TRUE(pass.renderSource(sp, SourceKind::space, nullptr,
                                          StageComposition::baseBlock(frame, kW, kH, night), frame, id,
                                          shot->framebuffer(), night));
        }
        return shot->framebuffer().read();
    }
    static Rgba at(const gl::Image& image, int x, int y) {
        const std::uint8_t* p = image.pixel(x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    static Rgba of(const RGB& c) { return {byte(c.r), byte(c.g), byte(c.b), 255}; }
    // The mean of each channel over rows y0…y1 (from the top).
    static std::array<double, 3> mean(const gl::Image& image, int y0, int y1) {
        std::array<double, 3> sum{};
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < image.width; ++x)
                for (int c = 0; c < 3; ++c) sum[static_cast<std::size_t>(c)] += image.pixel(x, y)[c];
        for (double& v : sum) v /= (y1 - y0) * image.width;
        return sum;
    }
};

TEST_F(SourceKindsGl, AnAuraIsOpaqueAroundItsHueAndSwellsWithTheLows) {
    const struct {
        double hue;
        int strongest;  // channel
    } cases[] = {{0, 0}, {1.0 / 3, 1}, {2.0 / 3, 2}, {0.95, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "hue " << c.hue);
        const gl::Image image = aura(c.hue, 0);
        const std::array<double, 3> colour = mean(image, 0, kH);
        for (int other = 0; other < 3; ++other) {
            if (other == c.strongest) continue;
            EXPECT_GT(colour[static_cast<std::size_t>(c.strongest)],
                      colour[static_cast<std::size_t>(other)] + 8)
                << colour[0] << " " << colour[1] << " " << colour[2];
        }
        EXPECT_EQ(at(image, kW / 2, kH / 2)[3], 255);
    }
    const std::array<double, 3> quiet = mean(aura(0.5, 0), 0, kH), loud = mean(aura(0.5, 1), 0, kH);
    EXPECT_GT(loud[0] + loud[1] + loud[2], (quiet[0] + quiet[1] + quiet[2]) * 1.2);
}

// Where the eye sees no surface (the sky of a field or of a terrain, the far end of a tunnel) each style
// shows its own backdrop: dark paper for dots, the paper itself for print, the studio's soft backdrop
// between the paper's shade and the live colour.
TEST_F(SourceKindsGl, EachSpaceStyleShowsItsBackdropWhereTheEyeSeesNoSurface) {
    const RGB paper = night.ink, live = night.live;  // a dark theme's paper is its ink
    const auto mix = [](const RGB& a, const RGB& b, double k) {
        return RGB{a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k};
    };
    const auto scaled = [](const RGB& c, double k) { return RGB{c.r * k, c.g * k, c.b * k}; };
    const double top = 1 - 0.5 / kH;  // the top row's height up the stage, 0…1
    const struct {
        const char* name;
        SpaceLook look;
        SpaceStyle style;
        int y;  // the row read, from the top, at the middle column
        RGB backdrop;
    } cases[] = {
        {"field, dots: the sky", SpaceLook::field, SpaceStyle::dots, 0, scaled(paper, 0.04)},
        {"terrain, studio: the sky", SpaceLook::terrain, SpaceStyle::studio, 0,
         mix(scaled(paper, 0.08), scaled(live, 0.25), 0.5 + 0.5 * top)},
        {"tunnel, dots: its far end", SpaceLook::tunnel, SpaceStyle::dots, kH / 2, scaled(paper, 0.04)},
        {"tunnel, studio: its far end", SpaceLook::tunnel, SpaceStyle::studio, kH / 2,
         mix(scaled(paper, 0.08), scaled(live, 0.25), 0.5 + 0.5 * (kH / 2 - 0.5) / kH)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const gl::Image image = space(c.look, c.style, 0.5, 0.8);
        EXPECT_TRUE(near(at(image, kW / 2, c.y), of(c.backdrop), 3));
    }
    // Print: ink on paper; the sky is the paper but for the screen's finest specks.
    const gl::Image print = space(SpaceLook::field, SpaceStyle::print, 0.5, 0.8);
    int paperPixels = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < kW; ++x) paperPixels += near(at(print, x, y), of(paper), 3) ? 1 : 0;
    EXPECT_GT(paperPixels, 4 * kW * 8 / 10);
}

// On the ground of a field in dots, the marks take the live colour as the colour setting rises, and
// grow brighter as the music gets louder.
TEST_F(SourceKindsGl, SpaceMarksFollowTheColourSettingAndTheMusic) {
    const auto ground = [&](double colour, double level) {
        return mean(space(SpaceLook::field, SpaceStyle::dots, colour, level), kH * 3 / 4, kH);
    };
    // The live colour (91, 184, 154) is green-blue; the paper (230, 230, 230) is grey.
    const std::array<double, 3> grey = ground(0, 0.8), green = ground(1, 0.8);
    EXPECT_NEAR(grey[0], grey[1], 2);
    EXPECT_GT(green[1], green[0] * 1.5);
    const std::array<double, 3> quiet = ground(0, 0.05);
    EXPECT_GT(grey[0], quiet[0] * 1.3);
}

}  // namespace
}  // namespace tessaron
