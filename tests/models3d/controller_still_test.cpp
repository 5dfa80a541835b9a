// Still pictures of a loaded controller model on EGL: their size, nothing without a model, a clear
// background, the back's lettering mipmapped by the frame after the build, and the GL state left as it
// was found.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>

#include "models3d/controller_renderer.h"
#include "models3d/model_device.h"
#include "platform/core/main_queue.h"
#include "platform/core/resources.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/mip_texture.h"
#include "platform/gl/multisample_target.h"
#include "platform/gl/offscreen_context.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

// A small studio and every scan at 8 × 8.
void writeStudio(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::vector<float> rgb(32 * 16 * 3, 0.6f);
    ASSERT_TRUE(stbi_write_hdr((folder / "studio.hdr").c_str(), 32, 16, 3, rgb.data()));
    std::vector<std::uint8_t> scan(8 * 8 * 3, 128);
    for (const char* name : {"ctl-grey-normal", "ctl-grey-rough", "ctl-black-normal", "ctl-black-rough",
                             "ctl-rubber-normal", "ctl-rubber-rough", "ctl-blast-normal", "ctl-blast-rough",
                             "galv-normal", "galv-rough", "galv-color"}) {
        ASSERT_TRUE(
            stbi_write_jpg((folder / (std::string(name) + ".jpg")).c_str(), 8, 8, 3, scan.data(), 90));
    }
}

class Stills : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        m_context = gl::OffscreenContext::create(&error);
        if (!m_context) GTEST_FAIL() << error.message();
        setResourceFolder(m_xdg.root() / "resources");
        writeStudio(m_xdg.root() / "resources");
        m_device = ModelDevice::make();
        m_renderer = ControllerRenderer::create(m_device);
        ASSERT_TRUE(m_renderer);
        m_renderer->margin = 16;
        m_renderer->softShadow = true;
        m_renderer->studioLights = 1;
        m_renderer->yaw = -12;
        m_renderer->tilt = 10;
    }
    void TearDown() override {
        m_renderer.reset();
        m_device.reset();
        setResourceFolder({});
        MainQueue::shared().drain();
    }

    testkit::TempXdg m_xdg;
    std::unique_ptr<gl::OffscreenContext> m_context;
    std::shared_ptr<ModelDevice> m_device;
    std::shared_ptr<ControllerRenderer> m_renderer;
};

// The model cut to its first mesh, the paper shadow (blended), so the state checks see one draw.
TEST_F(Stills, SizesAClearBackgroundTheStateKeptAndNothingWithoutAModel) {
    EXPECT_FALSE(m_renderer->still(100, 450, 300, 4));
    ControllerProfile own = ControllerProfile::own(Theme::paper());
    ASSERT_TRUE(own.form.back);
    m_renderer->load(own);
    // The back's lettering waits in pendingMips for the next frame.
    std::shared_ptr<const gl::MipTexture> lettering;
    for (const auto& mesh : m_renderer->meshes)
        if (mesh.material == 25) lettering = mesh.texture;
    ASSERT_TRUE(lettering);
    EXPECT_EQ(lettering->width(), static_cast<int>(own.size.width * 8));
    EXPECT_NE(std::find(m_renderer->pendingMips.begin(), m_renderer->pendingMips.end(), lettering),
              m_renderer->pendingMips.end());
    m_renderer->meshes.resize(1);
    ASSERT_EQ(m_renderer->meshes[0].material, 15);

    GLuint framebuffer = 0, colour = 0;
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glViewport(1, 2, 13, 11);

    const auto image = m_renderer->still(100, 120.9, 80, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 241);
    EXPECT_EQ(image->height, 160);
    ASSERT_EQ(image->rgba.size(), 241u * 160u * 4u);
    EXPECT_TRUE(m_renderer->pendingMips.empty());
    // The shadow darkens under the case; nothing is drawn in the corners.
    EXPECT_GT(image->pixel(120, 80)[3], 0);
    EXPECT_EQ(image->pixel(0, 0)[3], 0);
    EXPECT_EQ(image->pixel(240, 159)[3], 0);

    GLint draw = 0, read = 0, viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(draw, static_cast<GLint>(framebuffer));
    EXPECT_EQ(read, static_cast<GLint>(framebuffer));
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[3], 11);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &colour);

    EXPECT_FALSE(m_renderer->still(100, 0.4, 80, 2));  // under one pixel wide
}

}  // namespace
}  // namespace tessaron
