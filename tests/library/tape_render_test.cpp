#include "library/tape_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>

#include "frames.h"
#include "kit_harness.h"
#include "library/rendered_tape_case.h"
#include "library/tape_case_drawing.h"
#include "platform/core/main_queue.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/texture.h"
#include "testkit/temp_xdg.h"
#include "testkit/waits.h"

namespace tessaron {
namespace {

constexpr double kTapeRenderPi = std::numbers::pi;

TapeFacts facts(const std::string& title = "Night Drive") {
    TapeFacts f;
    f.id = Uuid::derived(title);
    f.title = title;
    f.artist = "Lumen Field";
    f.length = "3:25";
    f.made = {{"Reel", "1080 \u00D7 1920"}};
    f.code = "TES-012";
    f.colours = TapeColours::sunset();
    f.levels = {0.2, 0.9, 0.5, 0.7};
    return f;
}

gl::Image readBack(const gl::Texture& texture) { return gl::Framebuffer(texture).read(); }

// Frames written by the frames program into a folder of the test's own: 200 pixels wide, at the turns 0,
// π/2 and π.
class TapeRenderTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 200;
    static constexpr int kFrames = 3;

    void SetUp() override {
        gl::ContextError error;
        context = gl::OffscreenContext::create(&error);
        ASSERT_TRUE(context) << error.message();
        folder = xdg.root() / "TapeCase";
        std::filesystem::create_directories(folder);
        std::string problem;
        ASSERT_TRUE(tools::writeTapeCaseFrames(folder, kWidth, kFrames, &problem)) << problem;
    }

    testkit::TempXdg xdg;
    std::unique_ptr<gl::OffscreenContext> context;
    std::filesystem::path folder;
};

// The frames counted: the first index at which a pass is missing; a folder or a first frame missing, or a
// pass program that does not build, leave none.
TEST_F(TapeRenderTest, CountsItsFrames) {
    const TapeRender render(folder);
    EXPECT_EQ(render.frames(), kFrames);
    EXPECT_EQ(render.size(), (TapeRender::Size{kWidth, tools::TapeFramesLayout::of(kWidth).height}));

    const std::filesystem::path gappy = xdg.root() / "gappy";
    std::filesystem::create_directories(gappy);
    StraightPicture tiny{2, 2, 8, std::vector<std::uint8_t>(16, 255)};
    const std::vector<std::uint8_t> bytes = encodePng(tiny);
    auto put = [&](const std::string& name) {
        std::ofstream(gappy / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    char name[32];
    for (int i = 0; i <= 11; ++i) {
        for (const char* pass : {"black", "white"}) {
            std::snprintf(name, sizeof name, "%s_%04d.png", pass, i);
            put(name);
        }
        if (i > 9) continue;
        std::snprintf(name, sizeof name, "uv_%04d.png", i);
        put(name);
    }
    EXPECT_EQ(TapeRender(gappy).frames(), 10);
    EXPECT_EQ(TapeRender(gappy).size(), (TapeRender::Size{2, 2}));

    EXPECT_EQ(TapeRender(xdg.root() / "nowhere").frames(), 0);
    const TapeRender broken(folder, "#version 330 core\nthis is not a shader\n");
    EXPECT_EQ(broken.frames(), 0);
    EXPECT_FALSE(const_cast<TapeRender&>(broken).image(facts(), TapeStyle::classic, 100, 0));
    std::filesystem::remove(gappy / "black_0000.png");
    EXPECT_EQ(TapeRender(gappy).frames(), 0);
}

TEST(TapeRenderPositionTest, TurnsResolveToEighths) {
    struct Case {
        double turn;
        int frame, next, eighth;
        float blend;
    };
    const int n = 10;
    const Case cases[] = {
        {-3, 0, 0, 0, 0},           {0, 0, 0, 0, 0},
        {12, 9, 9, 0, 0},           {9, 9, 9, 0, 0},
        {4.5, 4, 5, 4, 0.5f},       {4.2, 4, 5, 2, 0},
        {4.8, 4, 5, 6, 1},          {4.0625, 4, 5, 1, 0},
        {4.375, 4, 5, 3, 0.15625f}, {4.625, 4, 5, 5, 0.84375f},
        {4.875, 4, 5, 7, 1},        {8.97, 9, 9, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        const TapeRender::Position p = TapeRender::position(c.turn, n);
        EXPECT_EQ(p.frame, c.frame);
        EXPECT_EQ(p.next, c.next);
        EXPECT_EQ(p.eighth, c.eighth);
        EXPECT_FLOAT_EQ(p.blend, c.blend);
    }
    EXPECT_EQ(TapeRender::pictureSize(0, {360, 468}), (TapeRender::Size{1, 1}));
    EXPECT_EQ(TapeRender::pictureSize(-5, {360, 468}), (TapeRender::Size{1, 1}));
    EXPECT_EQ(TapeRender::pictureSize(100, {360, 468}), (TapeRender::Size{100, 130}));
    EXPECT_EQ(TapeRender::pictureSize(3, {400, 10}), (TapeRender::Size{3, 1}));
}

// The pictures are kept by tape, style, position and width, the least recently used going first; the
// art of 25 looks at most; frames read on demand during a warm-up keep their textures.
TEST_F(TapeRenderTest, Caches) {
    TapeRender render(folder);
    ASSERT_EQ(render.frames(), kFrames);
    const TapeFacts tape = facts();
    const auto first = render.image(tape, TapeStyle::classic, 80, 0.5);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width(), 80);
    EXPECT_EQ(render.image(tape, TapeStyle::classic, 80, 0.5), first);
    EXPECT_EQ(render.image(tape, TapeStyle::classic, 80, 0.51), first);  // the same eighth
    EXPECT_EQ(render.composed(), 1);
    render.image(tape, TapeStyle::classic, 81, 0.5);
    render.image(tape, TapeStyle::split, 80, 0.5);
    EXPECT_EQ(render.composed(), 3);

    // 160 kept: the oldest goes, unless it was asked for again.
    render.purge();
    const int before = render.composed();
    for (int w = 1; w <= TapeRender::kPictureLimit; ++w) render.image(tape, TapeStyle::classic, w, 0);
    render.image(tape, TapeStyle::classic, 1, 0);  // used again
    render.image(tape, TapeStyle::classic, 500, 0);
    EXPECT_EQ(render.picturesKept(), 160u);
    EXPECT_EQ(render.composed(), before + 161);
    render.image(tape, TapeStyle::classic, 1, 0);
    EXPECT_EQ(render.composed(), before + 161);
    render.image(tape, TapeStyle::classic, 2, 0);
    EXPECT_EQ(render.composed(), before + 162);

    // The 26th look empties the art first.
    render.purge();
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(render.loadArt(facts("Tape " + std::to_string(i)), TapeStyle::dots));
    EXPECT_EQ(render.looksKept(), 25u);
    ASSERT_TRUE(render.loadArt(facts("Tape 25"), TapeStyle::dots));
    EXPECT_EQ(render.looksKept(), 1u);

    // Warming: once, keeping what was read meanwhile; nothing to do when every frame is kept.
    render.purge();
    ASSERT_TRUE(render.loadPasses(1));
    const unsigned onDemand = render.passTexture(1, 2);
    ASSERT_NE(onDemand, 0u);
    EXPECT_TRUE(render.warm());
    EXPECT_FALSE(render.warm());
    ASSERT_TRUE(testkit::drainUntil([&] { return !render.warming(); }));
    EXPECT_EQ(render.framesKept(), static_cast<std::size_t>(kFrames));
    EXPECT_EQ(render.passTexture(1, 2), onDemand);
    EXPECT_FALSE(render.warm());
    render.purge();
    EXPECT_EQ(render.framesKept(), 0u);
    EXPECT_EQ(render.picturesKept(), 0u);
}

// Warm, the render reads no frame and paints no art on the window's thread: a picture waits for the
// workers, and what they made reaches the main queue one texture a drain (a frame's three textures over
// three drains), so no drain takes every frame at once. Purged, it makes a picture at once again.
TEST_F(TapeRenderTest, WarmLeavesReadingAndPaintingToItsWorkers) {
    TapeRender render(folder);
    const std::size_t queued = MainQueue::shared().pending();
    ASSERT_TRUE(render.warm());
    bool waiting = false;
    EXPECT_FALSE(render.image(facts(), TapeStyle::classic, 80, 0, &waiting));
    EXPECT_TRUE(waiting);
    EXPECT_EQ(render.framesKept(), 0u);
    EXPECT_EQ(render.looksKept(), 0u);
    // Every frame read and waiting in the main queue before the first drain.
    ASSERT_TRUE(
        testkit::eventually([&] { return MainQueue::shared().pending() >= queued + 3 * kFrames; }, 60));
    std::shared_ptr<const gl::Texture> picture;
    std::size_t kept = 0;
    int drains = 0;
    const bool done = testkit::drainUntil(
        [&] {
            ++drains;
            EXPECT_LE(render.framesKept(), kept + 1) << "after drain " << drains;
            kept = render.framesKept();
            if (!picture) picture = render.image(facts(), TapeStyle::classic, 80, 0, &waiting);
            return picture && !render.warming();
        },
        60);
    ASSERT_TRUE(done);
    EXPECT_FALSE(waiting);
    EXPECT_EQ(render.framesKept(), static_cast<std::size_t>(kFrames));
    EXPECT_EQ(render.looksKept(), 1u);
    EXPECT_EQ(render.composed(), 1);

    render.purge();
    EXPECT_TRUE(render.image(facts(), TapeStyle::split, 80, 0, &waiting));
    EXPECT_FALSE(waiting);
}

// Composed from the frames, the tape at turn 0 is the drawn case's front and at π its back.
TEST_F(TapeRenderTest, ComposesTheDrawnCase) {
    TapeRender render(folder);
    ASSERT_EQ(render.frames(), kFrames);
    const tools::TapeFramesLayout layout = tools::TapeFramesLayout::of(kWidth);
    TapeCaseDrawing drawing;
    for (const auto& [turn, style] :
         {std::pair{0.0, TapeStyle::classic}, std::pair{kTapeRenderPi, TapeStyle::split}}) {
        SCOPED_TRACE(turn);
        const auto picture = render.image(facts(), style, kWidth, turn / kTapeRenderPi * (kFrames - 1));
        ASSERT_TRUE(picture);
        const gl::Image composed = readBack(*picture);
        ASSERT_EQ(composed.height, layout.height);
        TapeCaseDrawing::Input input{facts(), style, layout.caseWidth, turn, 1};
        input.shadow = false;
        ASSERT_TRUE(drawing.draw(input));
        const gl::Image drawn = drawing.read();
        double total = 0;
        int far = 0, count = 0;
        for (int y = 0; y < composed.height; ++y) {
            for (int x = 0; x < composed.width; ++x) {
                const int dx = x - layout.offsetX, dy = y - layout.offsetY;
                const bool inside = dx >= 0 && dy >= 0 && dx < drawn.width && dy < drawn.height;
                const std::uint8_t none[4] = {0, 0, 0, 0};
                const std::uint8_t* want = inside ? drawn.pixel(dx, dy) : none;
                const std::uint8_t* got = composed.pixel(x, y);
                for (int c = 0; c < 4; ++c) {
                    const int d = std::abs(got[c] - want[c]);
                    total += d;
                    far += d > 48;
                    ++count;
                }
            }
        }
        // Per channel: on average within 3 of 255, and under 2 % of the samples off by more than 48 (the
        // edges of small print, drawn here at another size than the art is).
        EXPECT_LT(total / count, 3.0);
        EXPECT_LT(static_cast<double>(far) / count, 0.02);
    }
}

// The shadow: clear corners, its middle near strength × 255, one picture a strength kept for the run.
TEST(FloorShadowTest, Picture) {
    for (float strength : {0.62f, 0.2f, 1.0f}) {
        SCOPED_TRACE(strength);
        const RgbaImage* picture = floorShadowImage(strength);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->width, 192);
        ASSERT_EQ(picture->height, 48);
        for (auto [x, y] : {std::pair{0, 0}, {191, 0}, {0, 47}, {191, 47}})
            EXPECT_EQ(picture->pixel(x, y)[3], 0);
        EXPECT_NEAR(picture->pixel(96, 24)[3], strength * 255, 2);
        EXPECT_EQ(picture->pixel(96, 24)[0], 0);
        EXPECT_EQ(floorShadowImage(strength), picture);
    }
    const RgbaImage* clear = floorShadowImage(0);
    ASSERT_TRUE(clear);
    EXPECT_TRUE(std::all_of(clear->rgba.begin(), clear->rgba.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(floorShadowImage(0), clear);
    for (const Theme* theme : Theme::all())
        EXPECT_EQ(FloorShadow::strengthFor(*theme), theme->isLight ? 0.2f : 0.62f) << theme->name;
}

TEST(RenderedTapeCaseTest, Plan) {
    const RenderedTapeCase tape{facts(), TapeStyle::classic, 116, kTapeRenderPi / 2};
    const RenderedTapeCase::Plan quarter = tape.plan(25, {360, 468}, 2);
    EXPECT_DOUBLE_EQ(quarter.position, 12);
    EXPECT_NEAR(quarter.shadowSize.x, 116 * 17.0 / 70 * 1.44, 1e-3);
    EXPECT_NEAR(quarter.shadowSize.y, 116 * 0.12 * 1.8 * 2, 1e-3);
    const double W = 116 / 0.708;
    EXPECT_EQ(quarter.pixelWidth, static_cast<int>(std::lround(W * 2)));
    EXPECT_NEAR(quarter.frame.x, W, 1e-3);
    EXPECT_NEAR(quarter.frame.y, W * 1.3, 1e-3);
    EXPECT_NEAR(quarter.shadowCentre.y, W * 1.3 * 0.907, 1e-3);
    const RenderedTapeCase front{facts(), TapeStyle::classic, 116, 0};
    EXPECT_NEAR(front.plan(25, {360, 468}, 1).shadowSize.x, 116 * 1.44, 1e-3);
    const RenderedTapeCase back{facts(), TapeStyle::classic, 116, kTapeRenderPi};
    EXPECT_DOUBLE_EQ(back.plan(25, {360, 468}, 1).position, 24);
    const RenderedTapeCase::Plan none = front.plan(0, {}, 1);
    EXPECT_NEAR(none.frame.x, 144.17, 0.01);
    EXPECT_NEAR(none.frame.y, 197.2, 0.01);
    EXPECT_EQ(RenderedTapeCase::accessibilityLabel(facts()), "Night Drive, one video, 3:25");
}

// On screen: the composed picture on its shadow; the drawn case in the same frame when a picture cannot
// be had, and in its own when there are no frames. TESSARON_RENDERED_CASES names a file for the picture
// of three tapes at three turns.
TEST(RenderedTapeCaseTest, OnScreen) {
    testkit::TempXdg xdg;
    const std::filesystem::path folder = xdg.root() / "TapeCase";
    std::filesystem::create_directories(folder);
    std::unique_ptr<TapeRender> render, missing, none;
    const double width = 116;
    const float W = static_cast<float>(width / 0.708);
    testkit::KitHarness h({W * 3, W * 1.3f * 3});
    const TapeStyle styles[] = {TapeStyle::classic, TapeStyle::split, TapeStyle::rainbow};
    const double turns[] = {0, kTapeRenderPi / 2, kTapeRenderPi};
    std::vector<bool> shown;
    auto draw = [&] {
        if (!render) {
            std::string problem;
            EXPECT_TRUE(tools::writeTapeCaseFrames(folder, 240, 5, &problem)) << problem;
            render = std::make_unique<TapeRender>(folder);
        }
        shown.clear();
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                ImGui::SetCursorScreenPos(
                    {W * static_cast<float>(column), W * 1.3f * static_cast<float>(row)});
                RenderedTapeCase tape{facts("Tape " + std::to_string(row)), styles[row], width, turns[column],
                                      render.get()};
                shown.push_back(tape.show(("case" + std::to_string(row * 3 + column)).c_str()));
            }
        }
    };
    h.render(draw);
    const gl::Image image = h.render(draw);
    ASSERT_EQ(render->frames(), 5);
    EXPECT_EQ(shown, std::vector<bool>(9, true));
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const int left = static_cast<int>(W * static_cast<float>(i % 3)),
                  top = static_cast<int>(W * 1.3f * (i / 3));
        const auto ink =
            testkit::inkBounds(image, Theme::dusk().bg, 24,
                               {left, top, left + static_cast<int>(W), top + static_cast<int>(W * 1.3f)});
        EXPECT_GT(ink[2] - ink[0], i % 3 == 1 ? width * 0.2 : width * 0.9);
        EXPECT_GT(ink[3] - ink[1], width * 1.4);
    }
    if (const char* path = std::getenv("TESSARON_RENDERED_CASES")) {
        EXPECT_TRUE(testkit::writePpm(image, path));
    }

    // A frame whose files are damaged gives no picture: the drawn case stands in the same frame.
    std::ofstream(folder / "black_0002.png") << "not a picture";
    render = std::make_unique<TapeRender>(folder);
    ASSERT_EQ(render->frames(), 5);
    RenderedTapeCase broken{facts(), TapeStyle::classic, width, kTapeRenderPi / 2, render.get()};
    ImVec2 moved;
    bool composed = true;
    h.render([&] {
        ImGui::SetCursorScreenPos({0, 0});
        composed = broken.show("broken");
        moved = ImGui::GetCursorScreenPos();
    });
    EXPECT_FALSE(composed);
    EXPECT_NEAR(moved.y, W * 1.3f, 1);

    // No frames at all: the drawn case in its own frame, 87/70 by 119/70 of its width.
    h.render([&] {
        if (!none) none = std::make_unique<TapeRender>(xdg.root() / "nowhere");
        ImGui::SetCursorScreenPos({0, 0});
        composed = RenderedTapeCase{facts(), TapeStyle::classic, width, 0, none.get()}.show("none");
        moved = ImGui::GetCursorScreenPos();
    });
    EXPECT_FALSE(composed);
    EXPECT_NEAR(moved.y, 197.2, 1);
}

}  // namespace
}  // namespace tessaron
