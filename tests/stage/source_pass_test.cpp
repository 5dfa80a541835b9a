// The source pass: the space source's speed and rhythm arithmetic, its music-driven clock, the history
// ring's row writes and refills, a ground that is only the stage colour, a picture placed from its own
// pixel size, the sources that cannot be drawn, and pruning by source id. With TESSARON_SOURCE_SHOTS set
// to a folder, one test also writes a picture of each source kind there for review.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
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

// Not a check: pictures of each source kind for a person to look at.
TEST_F(SourcePassGl, ScreenshotsOfEachSourceKind) {
    const char* folder = std::getenv("TESSARON_SOURCE_SHOTS");
    if (!folder) GTEST_SKIP() << "set TESSARON_SOURCE_SHOTS to a folder to write them";
    const int w = 320, h = 180;
    std::unique_ptr<gl::RenderTarget> shot = gl::RenderTarget::make(w, h);
    const auto write = [&](const std::string& name) {
        const gl::Image image = shot->framebuffer().read();
        std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
        out << "P6\n" << w << " " << h << "\n255\n";
        for (int i = 0; i < w * h; ++i) out.write(reinterpret_cast<const char*>(&image.rgba[i * 4u]), 3);
    };
    const Theme night = Theme::night();
    SourceSettings source;
    source.kind = SourceKind::ground;
    StageUniforms block = StageComposition::baseBlock(frameAt(3), w, h, night);
    pass.renderSource(source, SourceKind::ground, nullptr, block, frameAt(3), kId, shot->framebuffer(),
                      night);
    write("ground");
    source.hue = 0.62;
    source.scale = 0.5;
    block.levels = {0.6f, 0.4f, 0.2f, 0};
    pass.renderSource(source, SourceKind::aura, nullptr, block, frameAt(3), kId, shot->framebuffer(), night);
    write("aura");

    gl::Texture picture(64, 48, gl::TextureFormat::rgba8);
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 5),
                                         static_cast<std::uint8_t>(((x / 8 + y / 8) % 2) * 200), 255});
    picture.upload(pixels.data());
    for (double fit : {0.0, 1.0}) {
        source.fit = fit;
        pass.renderSource(source, SourceKind::picture, &picture, block, frameAt(3), kId, shot->framebuffer(),
                          night);
        write(fit == 0 ? "picture_fill" : "picture_fit");
    }

    const std::pair<SpaceLook, SpaceStyle> spaces[] = {{SpaceLook::field, SpaceStyle::dots},
                                                       {SpaceLook::terrain, SpaceStyle::studio},
                                                       {SpaceLook::tunnel, SpaceStyle::print},
                                                       {SpaceLook::field, SpaceStyle::studio}};
    int n = 0;
    for (const auto& [look, style] : spaces) {
        SourceSettings sp = space(Rhythm::free, 0.5);
        sp.look = look;
        sp.style = style;
        sp.height = 0.7;
        sp.colour = 0.6;
        const Uuid id = Uuid::derived("shot" + std::to_string(n++));
        for (int i = 0; i < 200; ++i) {
            LiveEngine::Frame frame = frameAt(i / 60.0);
            for (int b = 0; b < 8; ++b)
                frame.spectrum[static_cast<std::size_t>(b)] =
                    0.5 + 0.5 * std::sin(i * 0.07 * (b + 1) + b) * std::exp(-b * 0.15);
            pass.renderSource(sp, SourceKind::space, nullptr, StageComposition::baseBlock(frame, w, h, night),
                              frame, id, shot->framebuffer(), night);
        }
        write("space_" + std::to_string(static_cast<int>(look)) + "_" +
              std::to_string(static_cast<int>(style)));
    }
}

}  // namespace
}  // namespace tessaron
