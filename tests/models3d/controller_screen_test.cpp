// The screen picture on EGL: how often the picture is asked for, the three textures used in turn, their
// mipmaps, and what happens without a picture or a screen.
#include <gtest/gtest.h>

#include "models3d/controller_renderer.h"
#include "platform/core/clock.h"
#include "platform/gl/mip_texture.h"
#include "platform/gl/offscreen_context.h"

namespace tessaron {
namespace {

// A real context is needed because the textures are made in GL, but the renderer itself has no
// device. Mesh 1 of two plays the screen, so a new picture shows up as that mesh's texture.
// Clearing m_size makes the callback return no picture while still counting the request.
class ScreenPicture : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        m_context = gl::OffscreenContext::create(&error);
        if (!m_context) GTEST_FAIL() << error.message();
        setHostClockForTesting([this] { return m_now; });
        m_renderer = ControllerRenderer::withoutDevice();
        m_renderer->meshes.resize(2);
        m_renderer->screenMesh = 1;
        m_renderer->screenImage = [this]() -> std::optional<BytePixels> {
            ++m_asked;
            if (!m_size) return std::nullopt;
            BytePixels p{m_size->first, m_size->second, {}};
            for (int i = 0; i < p.width * p.height; ++i) p.rgba.insert(p.rgba.end(), {m_shade, 40, 200, 255});
            return p;
        };
    }
    void TearDown() override {
        // Releases the textures while their context still exists. The clock function reads m_now,
        // so it is removed before the fixture goes.
        m_renderer.reset();
        setHostClockForTesting({});
    }
    // Refreshes `after` seconds on: whether the picture was asked for.
    bool refreshAfter(double after) {
        m_now += after;
        const int before = m_asked;
        m_renderer->refreshScreen();
        return m_asked > before;
    }
    const gl::MipTexture* shown() const { return m_renderer->meshes[1].texture.get(); }

    std::unique_ptr<gl::OffscreenContext> m_context;
    std::shared_ptr<ControllerRenderer> m_renderer;
    double m_now = 100;
    int m_asked = 0;
    std::optional<std::pair<int, int>> m_size = std::pair{400, 240};
    std::uint8_t m_shade = 10;
};

TEST_F(ScreenPicture, AsksNoMoreOftenThanTheRate) {
    struct Case {
        double rate;
        double tooSoon, inTime;
    };
    // At 24 the interval is 1 / 24 = 0.0417 seconds, between 0.04 and 0.042. A rate of 0.5 is
    // raised to 1, so it asks after one second and not two.
    for (const Case c :
         {Case{24, 0.04, 0.042}, Case{0.5, 0.99, 1.0}, Case{1, 0.99, 1.0}, Case{60, 0.016, 0.017}}) {
        SCOPED_TRACE(c.rate);
        m_renderer->screenRate = c.rate;
        m_renderer->screenDrawn = 0;  // as after a build: asked at once
        EXPECT_TRUE(refreshAfter(0));
        EXPECT_FALSE(refreshAfter(c.tooSoon));
        // Adds just the remainder, such as 0.002, so this also shows that the refused call did not
        // restart the interval.
        EXPECT_TRUE(refreshAfter(c.inTime - c.tooSoon));
    }
    // A picture that does not come still uses up its turn, and the screen keeps what it showed.
    const gl::MipTexture* before = shown();
    ASSERT_NE(before, nullptr);
    m_size.reset();
    m_renderer->screenRate = 24;
    EXPECT_TRUE(refreshAfter(0.05));
    EXPECT_FALSE(refreshAfter(0.03));
    EXPECT_EQ(shown(), before);
}

TEST_F(ScreenPicture, ThreeTexturesInTurnWithTheirMipmaps) {
    m_renderer->screenRate = 24;
    // The turn starts at 0 and moves on before use, so the first picture lands in texture 1 and
    // the third wraps round to 0. Each round has a new shade, which would expose a texture left
    // over from an earlier one.
    for (const int expected : {1, 2, 0, 1}) {
        SCOPED_TRACE(expected);
        m_shade = static_cast<std::uint8_t>(m_shade + 50);
        ASSERT_TRUE(refreshAfter(0.05));
        EXPECT_EQ(m_renderer->screenTurn, expected);
        ASSERT_EQ(m_renderer->screenTextures.size(), 3u);
        const gl::MipTexture* t = shown();
        ASSERT_EQ(t, m_renderer->screenTextures[static_cast<std::size_t>(expected)].get());
        EXPECT_EQ(t->width(), 400);
        EXPECT_EQ(t->height(), 240);
        EXPECT_EQ(t->levels(), gl::MipTexture::fullChain(400, 240));
        EXPECT_EQ(t->readBytes(0)[0], m_shade);
        // The picture is one flat colour, so averaging keeps it exact down to the last level.
        // Finding the new shade there proves that the mipmaps were rebuilt too.
        const auto smallest = t->readBytes(t->levels() - 1);
        EXPECT_EQ((std::vector<std::uint8_t>(smallest.begin(), smallest.begin() + 4)),
                  (std::vector<std::uint8_t>{m_shade, 40, 200, 255}));
    }
    // A new size makes the three again and the turn goes on.
    const auto old = m_renderer->screenTextures;
    m_size = std::pair{64, 32};
    ASSERT_TRUE(refreshAfter(0.05));
    EXPECT_EQ(m_renderer->screenTurn, 2);
    ASSERT_EQ(m_renderer->screenTextures.size(), 3u);
    for (const auto& t : m_renderer->screenTextures) {
        EXPECT_EQ(t->width(), 64);
        EXPECT_EQ(std::count(old.begin(), old.end(), t), 0);
    }
    EXPECT_EQ(shown(), m_renderer->screenTextures[2].get());
}

TEST_F(ScreenPicture, NoScreenNeverAsks) {
    // No mesh, an index just past the two meshes and a negative one. Five seconds is longer than
    // any interval, so the rate cannot be what holds the request back.
    for (const std::optional<int> mesh :
         {std::optional<int>(), std::optional<int>(2), std::optional<int>(-1)}) {
        m_renderer->screenMesh = mesh;
        EXPECT_FALSE(refreshAfter(5));
    }
    EXPECT_TRUE(m_renderer->screenTextures.empty());
}

}  // namespace
}  // namespace tessaron
