// The device's frame, looks and stills on Mesa's EGL: the turn spring, applying looks with their swap and
// sweep on a clock of the test's own, the readout's three textures, the drift, the card camera's edits
// and the still picture.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "devices/render/device_kit.h"
#include "devices/render/device_look.h"
#include "devices/render/device_printed_pictures.h"
#include "devices/render/device_renderer.h"
#include "models3d/model_device.h"
#include "platform/core/main_queue.h"
#include "platform/core/power_source.h"
#include "platform/core/resources.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/mip_texture.h"
#include "platform/gl/multisample_target.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texture.h"

namespace tessaron {
namespace {

// One context and one device for the suite; a fresh renderer (sharing the device's kit) for each test,
// on a clock the test moves.
class DeviceFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_context = gl::OffscreenContext::create().release();
        if (!s_context) return;
        setResourceFolder(TESSARON_RESOURCE_DIR);
        s_device = new std::shared_ptr<ModelDevice>(ModelDevice::make());
    }
    static void TearDownTestSuite() {
        delete s_device;
        delete s_context;
        s_device = nullptr, s_context = nullptr;
        setResourceFolder({});
    }
    void SetUp() override {
        ASSERT_TRUE(s_context && s_context->makeCurrent());
        DeviceRenderer::Setup setup = DeviceRenderer::create(*s_device);
        ASSERT_TRUE(setup.renderer) << setup.failure;
        r = std::move(setup.renderer);
        r->clock = [this] { return now; };
        m_power = std::make_shared<FakePowerSource>();
        r->powerSource = m_power;
        r->pictures = nullptr;  // printed pictures only where a test looks at them
    }
    void TearDown() override { r.reset(); }

    static DeviceLook look(MiniLayout layout) {
        DeviceLook l;
        l.layout = layout;
        l.stageShape = StageShape::wide;
        l.key = MiniKey::freeze;
        return l;
    }

    // A power source that answers what the test says and counts the questions.
    struct FakePowerSource : PowerSource {
        State now;
        int asked = 0;
        State state() override {
            ++asked;
            return now;
        }
    };

    double now = 100;
    std::shared_ptr<FakePowerSource> m_power;
    std::unique_ptr<DeviceRenderer> r;
    static inline gl::OffscreenContext* s_context = nullptr;
    static inline std::shared_ptr<ModelDevice>* s_device = nullptr;
};

TEST_F(DeviceFrame, TheSpringRestsOnTheNearerFaceOrTheCardsYawTheShortWay) {
    const std::pair<float, float> cases[] = {{170, 180}, {95, 180}, {85, 0}, {-100, -180}, {30, 0}};
    for (const auto& [from, rest] : cases) {
        r->yaw = from;
        r->velocity = 0;
        for (int i = 0; i < 400; ++i) r->springYaw();
        EXPECT_EQ(r->yaw, rest) << from;
        EXPECT_EQ(r->velocity, 0);
    }
    r->yaw = 10;
    r->cardCamera = DeviceRenderer::CardCamera{.yaw = 350, .pitch = 0, .span = 500, .aim = {}, .shift = {}};
    EXPECT_FLOAT_EQ(r->yawTarget(), -10);
    r->held = true;
    r->springYaw();
    EXPECT_EQ(r->yaw, 10);  // held: the user turns it
}

TEST_F(DeviceFrame, ApplyingLooksRebuildsSwapsAndSweeps) {
    EXPECT_TRUE(r->apply(look(MiniLayout::landscape)));  // the first look is built at once
    EXPECT_EQ(r->geometry.size.width, 678);
    EXPECT_FALSE(r->swapStart);
    EXPECT_FALSE(r->apply(look(MiniLayout::landscape)));

    // A stamp alone redraws only the readout: the parts and the activity stay.
    const auto firstBuffer = r->parts[0].buffer;
    const double active = r->lastActiveTime();
    int readouts = 0;
    r->readout = [&](const DeviceGeometry&) {
        ++readouts;
        return std::optional<DevicePicture>(DevicePicture{2, 2, std::vector<std::uint8_t>(16, 255)});
    };
    now += 5;
    DeviceLook stamped = look(MiniLayout::landscape);
    stamped.readoutStamp = "1:02";
    EXPECT_TRUE(r->apply(stamped));
    EXPECT_EQ(readouts, 1);
    EXPECT_EQ(r->parts[0].buffer, firstBuffer);
    EXPECT_EQ(r->lastActiveTime(), active);
    EXPECT_TRUE(r->parts[*r->readoutPart].texture);

    // Three layout changes within 0.1 s: one swap that ends on the third look.
    EXPECT_TRUE(r->apply(look(MiniLayout::portrait)));
    EXPECT_EQ(r->lastActiveTime(), now);
    now += 0.05;
    r->apply(look(MiniLayout::stage));
    r->stepLookAnimations();
    EXPECT_NEAR(r->swapTurn, 90 * 0.25 * 0.25, 1e-3);
    now += 0.05;
    r->apply(look(MiniLayout::player));
    r->stepLookAnimations();
    EXPECT_EQ(r->geometry.size.width, 678);  // still the old device, turning away
    now += 0.11;
    r->stepLookAnimations();
    EXPECT_EQ(r->look->layout, MiniLayout::player);
    EXPECT_EQ(r->geometry.size.height, 192);
    float largest = -90;
    for (int i = 0; i < 40; ++i) {
        now += 0.01;
        r->stepLookAnimations();
        largest = std::max(largest, r->swapTurn);
    }
    EXPECT_GT(largest, 0.5f);  // it overshoots past 0° on the way in
    EXPECT_FALSE(r->swapStart);
    EXPECT_EQ(r->swapTurn, 0);

    // A new finish sweeps and blends but is built at once.
    DeviceLook graphite = look(MiniLayout::player);
    graphite.finish = Theme::graphite();
    r->apply(graphite);
    EXPECT_TRUE(r->sweepStart && r->colourStart);
    EXPECT_EQ(r->colourFrom, Theme::paper());
    EXPECT_EQ(r->parts[0].base, deviceColour(Theme::graphite().bg));
    now += 0.25;
    const auto [caseBase, unused] = r->partColours(r->parts[0], r->colourFrom, 0.5);
    EXPECT_NEAR(caseBase[0], (deviceColour(Theme::paper().bg)[0] + deviceColour(Theme::graphite().bg)[0]) / 2,
                1e-5);
    now += 0.5;
    r->stepLookAnimations();
    EXPECT_FALSE(r->sweepStart);

    // Under Reduce Motion a layout change is built at once.
    r->reduceMotion = true;
    r->apply(look(MiniLayout::portrait));
    EXPECT_EQ(r->look->layout, MiniLayout::portrait);
    EXPECT_FALSE(r->swapStart);
    EXPECT_EQ(r->swapTurn, 0);
}

TEST_F(DeviceFrame, TheFloorFollowsEveryNewStudio) {
    r->apply(look(MiniLayout::player));
    EXPECT_EQ(r->ground->base[0], 0.86f);
    // Another studio of the same darkness still recolours the floor (a card's two styles differ so).
    DeviceStudio greyer = DeviceStudio::lightStudio();
    greyer.backdrop = {0.5f, 0.5f, 0.5f};
    r->setStudio(greyer);
    EXPECT_EQ(r->ground->base[0], 0.5f);
    r->setStudio(DeviceStudio::darkStudio());
    EXPECT_EQ(r->ground->base[0], 0.085f);
}

TEST_F(DeviceFrame, TheReadoutIsDrawnAtItsRateIntoThreeTexturesInTurn) {
    int drawn = 0;
    int width = 8;
    r->readout = [&](const DeviceGeometry&) {
        ++drawn;
        return std::optional<DevicePicture>(
            DevicePicture{width, 4, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * 16, 200)});
    };
    r->apply(look(MiniLayout::player));
    const int built = drawn;
    r->updateScreens(1);
    EXPECT_EQ(drawn, built);  // a rate of 0 never draws it
    r->readoutRate = 1e6;
    std::vector<const gl::MipTexture*> used;
    for (int i = 0; i < 4; ++i) {
        r->readoutDrawn = 0;
        r->updateScreens(1);
        used.push_back(r->parts[*r->readoutPart].texture.get());
    }
    EXPECT_EQ(drawn, built + 4);
    EXPECT_EQ(std::set<const gl::MipTexture*>(used.begin(), used.end()).size(), 3u);
    EXPECT_EQ(used[3], used[0]);
    width = 16;
    r->readoutDrawn = 0;
    r->updateScreens(1);
    EXPECT_EQ(r->parts[*r->readoutPart].texture->width(), 16);
    // Turned away, neither screen is redrawn.
    r->yaw = 180;
    r->readoutDrawn = 0;
    r->updateScreens(1);
    EXPECT_EQ(drawn, built + 5);
}

TEST_F(DeviceFrame, TheDriftFadesOnBatteryAndStopsUnderReduceMotion) {
    r->apply(look(MiniLayout::player));
    EXPECT_EQ(r->driftLevel, 1);
    r->driftOffset();
    now += 1.25;
    const std::array<float, 3> moving = r->driftOffset();
    EXPECT_NE(moving[0], 0);
    m_power->now.onBattery = true;
    now += 0.5;
    r->driftOffset();
    EXPECT_TRUE(r->powerAllows);  // asked at most every 2 seconds
    now += 1.5;
    const int asked = m_power->asked;
    r->driftOffset();
    EXPECT_EQ(m_power->asked, asked + 1);
    EXPECT_FALSE(r->powerAllows);
    EXPECT_LT(r->driftLevel, 0.97f);
    const float fading = r->driftLevel;
    r->driftOffset();
    EXPECT_NEAR(r->driftLevel, fading * (1 - 0.035f), 1e-5);
    // Back on mains (and with no power saver) it fades in again.
    m_power->now = {};
    now += 2.5;
    r->driftOffset();
    EXPECT_GT(r->driftLevel, fading * (1 - 0.035f));
    m_power->now.lowPower = true;
    now += 2.5;
    r->driftOffset();
    EXPECT_FALSE(r->powerAllows);
    r->reduceMotion = true;
    EXPECT_EQ(r->driftOffset(), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(r->driftLevel, 0);
    EXPECT_EQ(r->framesPerSecond(false), 10);
}

TEST_F(DeviceFrame, CardCameraEditsClampAndReport) {
    r->magnifyCard(1);
    EXPECT_FALSE(r->cardCamera);  // nothing without a card camera
    r->cardCamera = DeviceRenderer::CardCamera{.yaw = 0, .pitch = 90, .span = 400, .aim = {}, .shift = {}};
    r->magnifyCard(1);
    EXPECT_EQ(r->cardCamera->span, 200);
    EXPECT_EQ(r->cardCamera->pitch, 70);
    for (int i = 0; i < 5; ++i) r->magnifyCard(1);
    EXPECT_EQ(r->cardCamera->span, 40);
    r->cardCamera->span = 1000;
    r->zoomCard(10);
    EXPECT_NEAR(r->cardCamera->span, 1000 * std::exp(-0.6), 0.01);
    std::vector<DeviceRenderer::CardCamera> told;
    r->onCardCamera = [&](const DeviceRenderer::CardCamera& camera) { told.push_back(camera); };
    r->panCard(50, 25, 100, 50);
    r->tiltCard(10, 0, 20);
    EXPECT_TRUE(told.empty());  // reported on the main queue, after the gesture
    MainQueue::shared().drain();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_FLOAT_EQ(told[0].shift[0], 0.5f);
    EXPECT_FLOAT_EQ(told[0].shift[1], -0.5f);
    EXPECT_FLOAT_EQ(told[1].pitch, 4);
    EXPECT_EQ(r->cardNow->pitch, 4);
}

// Writes `image` as a PNG into the folder TESSARON_SHEET_PICTURES names, when it names one, to be looked at.
void writeForTheEye(const gl::Image& image, const std::string& name) {
    if (const char* folder = std::getenv("TESSARON_SHEET_PICTURES"))
        stbi_write_png((std::string(folder) + "/" + name + ".png").c_str(), image.width, image.height, 4,
                       image.rgba.data(), image.width * 4);
}

TEST_F(DeviceFrame, AStillIsTheDeviceOverTheBackdrop) {
    EXPECT_FALSE(r->still(120, 100, 1));  // no look yet
    r->pictures = std::make_shared<PrintedDevicePictures>();
    r->reduceMotion = true;
    r->apply(look(MiniLayout::portrait));
    const std::optional<gl::Image> small = r->still(30, 26, 4);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 120);
    EXPECT_EQ(small->height, 104);
    const std::optional<gl::Image> image = r->still(150, 130, 1);
    ASSERT_TRUE(image);
    const std::uint8_t* corner = image->pixel(2, 2);
    EXPECT_EQ(corner[0], std::lround(0.86 * 255));
    for (std::size_t i = 3; i < image->rgba.size(); i += 4 * 997) ASSERT_EQ(image->rgba[i], 255);
    // The device fills the middle: its face differs from the backdrop.
    const std::uint8_t* middle = image->pixel(75, 60);
    EXPECT_GT(std::abs(middle[0] - corner[0]) + std::abs(middle[2] - corner[2]), 12);
    EXPECT_NEAR(*r->wheelAngle, 1.2 * 3.14159265, 1e-4);  // volume 0.8
    writeForTheEye(*image, "device_face");

    // Its back, with the mark and the screws.
    r->yaw = 180;
    const std::optional<gl::Image> back = r->still(150, 130, 1);
    ASSERT_TRUE(back);
    writeForTheEye(*back, "device_back");
    EXPECT_NE(back->rgba, image->rgba);
}

// A view's frames make each material's own program, one a frame; stills make none. A still drawn with
// them is the one drawn with the program for all, within a level.
TEST_F(DeviceFrame, AViewMakesAProgramForEachMaterialOneAFrame) {
    r->reduceMotion = true;
    r->apply(look(MiniLayout::portrait));
    std::set<int> materials;
    if (r->ground) materials.insert(static_cast<int>(r->ground->material + 0.5f));
    for (const DeviceRenderer::Part& part : r->parts)
        if (part.buffer && part.count > 0) materials.insert(static_cast<int>(part.material + 0.5f));
    const auto made = [&] {
        std::size_t count = 0;
        for (int material : materials) count += r->kit().triedMaterialProgram(material);
        return count;
    };
    const std::optional<gl::Image> forAll = r->still(60, 52, 2);
    ASSERT_TRUE(forAll);
    EXPECT_EQ(made(), 0u);
    for (std::size_t frame = 1; frame <= materials.size(); ++frame) {
        ASSERT_TRUE(r->draw(nullptr, 60, 52, 1, true));
        EXPECT_EQ(made(), frame);
    }
    for (int material : materials) EXPECT_NE(r->kit().programFor(material).id(), r->kit().program.id());
    const std::optional<gl::Image> own = r->still(60, 52, 2);
    ASSERT_TRUE(own);
    ASSERT_EQ(own->rgba.size(), forAll->rgba.size());
    int furthest = 0;
    for (std::size_t i = 0; i < own->rgba.size(); ++i)
        furthest = std::max(furthest, std::abs(int{own->rgba[i]} - int{forAll->rgba[i]}));
    EXPECT_LE(furthest, 1);
}

// A frame and a still are drawn inside the window's frame, in its context: they put back the state they
// found. The samplers a frame left bound once filtered the stage's targets, which have no mipmaps, into
// black: the live screen of the next frame showed nothing.
TEST_F(DeviceFrame, AFrameAndAStillPutBackTheStateTheyFound) {
    r->reduceMotion = true;
    r->apply(look(MiniLayout::portrait));
    const std::unique_ptr<gl::RenderTarget> window = gl::RenderTarget::make(8, 8);
    const gl::Texture picture(1, 1, gl::TextureFormat::rgba8);
    ASSERT_TRUE(window);
    window->framebuffer().bind();
    glViewport(1, 2, 3, 4);
    glEnable(GL_SCISSOR_TEST);
    glScissor(2, 3, 4, 5);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
    glUseProgram(0);
    for (int unit = 0; unit < device::kUnitCount; ++unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, picture.id());
        glBindSampler(static_cast<GLuint>(unit), 0);
    }
    glActiveTexture(GL_TEXTURE3);
    // What the window's drawing reads of the state, one number each.
    const auto state = [] {
        std::vector<GLint> values;
        const auto get = [&](GLenum name, int count = 1) {
            GLint v[4] = {};
            glGetIntegerv(name, v);
            values.insert(values.end(), v, v + count);
        };
        for (GLenum name : {GL_DRAW_FRAMEBUFFER_BINDING, GL_READ_FRAMEBUFFER_BINDING, GL_CURRENT_PROGRAM,
                            GL_VERTEX_ARRAY_BINDING, GL_ACTIVE_TEXTURE, GL_BLEND_SRC_RGB, GL_BLEND_DST_ALPHA,
                            GL_DEPTH_WRITEMASK})
            get(name);
        get(GL_VIEWPORT, 4);
        get(GL_SCISSOR_BOX, 4);
        get(GL_COLOR_WRITEMASK, 4);
        for (GLenum capability : {GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_SAMPLE_ALPHA_TO_COVERAGE})
            values.push_back(glIsEnabled(capability));
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        for (int unit = 0; unit < device::kUnitCount; ++unit) {
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
            get(GL_TEXTURE_BINDING_2D);
            get(GL_SAMPLER_BINDING);
        }
        glActiveTexture(static_cast<GLenum>(active));
        return values;
    };
    const std::vector<GLint> before = state();
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(r->draw(nullptr, 40, 30, 1, true));
        EXPECT_EQ(state(), before) << "frame " << frame;
    }
    ASSERT_TRUE(r->still(40, 30, 1));
    EXPECT_EQ(state(), before);
    // The suite's context goes on to the next test as it came.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glActiveTexture(GL_TEXTURE0);
}

// While nothing under the screens changes, a view's frame copies the floor and the opaque pieces from
// the frame before and draws the screens afresh over them: the frame is the one drawn whole, byte for
// byte, and the readout still changes. A turn draws the pieces again.
TEST_F(DeviceFrame, AViewCopiesWhatLiesUnderTheScreensWhileItHoldsStill) {
    std::uint8_t level = 40;
    const auto setUp = [&](DeviceRenderer& d) {
        d.reduceMotion = true;
        d.readout = [&level](const DeviceGeometry&) {
            return std::optional<DevicePicture>(
                DevicePicture{8, 4, std::vector<std::uint8_t>(8 * 16, level)});
        };
        d.apply(look(MiniLayout::portrait));
        d.readoutRate = 1e6;  // a new readout every frame
    };
    setUp(*r);
    // Frames that still make a material's program draw whole.
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(r->draw(nullptr, 90, 98, 1, true));
    ASSERT_GT(r->underCopies, 0);
    const gl::Image before = r->target(90, 98)->read();
    const int drawn = r->underDrawn;
    level = 220;
    ASSERT_TRUE(r->still(30, 26, 1));  // a still between frames leaves the copy be
    ASSERT_TRUE(r->draw(nullptr, 90, 98, 1, true));
    EXPECT_EQ(r->underDrawn, drawn);
    const gl::Image copied = r->target(90, 98)->read();
    EXPECT_NE(copied.rgba, before.rgba) << "the readout changed";

    DeviceRenderer::Setup whole = DeviceRenderer::create(*s_device);  // shares the kit and its programs
    ASSERT_TRUE(whole.renderer);
    whole.renderer->clock = [this] { return now; };
    whole.renderer->powerSource = m_power;
    whole.renderer->pictures = nullptr;
    setUp(*whole.renderer);
    ASSERT_TRUE(whole.renderer->draw(nullptr, 90, 98, 1, true));
    EXPECT_EQ(whole.renderer->underDrawn, 1);
    EXPECT_EQ(whole.renderer->target(90, 98)->read().rgba, copied.rgba);

    r->yaw = 20;
    r->held = true;
    ASSERT_TRUE(r->draw(nullptr, 90, 98, 1, true));
    EXPECT_EQ(r->underDrawn, drawn + 1);
}

// While its turn changes, a view's frames are drawn at two fifths of the size into a target of their own
// and shown; the first frame with the turn as before is drawn full, and its picture is the one a renderer
// that draws every frame full gives.
TEST_F(DeviceFrame, AViewTurnsAtASmallerSizeAndDrawsFullOnceItRests) {
    const auto setUp = [&](DeviceRenderer& d) {
        d.reduceMotion = true;
        d.apply(look(MiniLayout::portrait));
    };
    setUp(*r);
    // Every program made, one a frame, then the turning variants, in frames at rest.
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(r->draw(nullptr, 90, 98, 1, true));
    EXPECT_EQ(r->shownTarget(), r->target(90, 98));
    for (const DeviceRenderer::Part& part : r->parts) {
        EXPECT_TRUE(part.quickCulled);  // every piece's faces turned away are culled while it turns
        const int material = static_cast<int>(part.material + 0.5f);
        if (material != static_cast<int>(device::Material::screen) &&
            material != static_cast<int>(device::Material::glass)) {
            EXPECT_TRUE(r->kit().triedMaterialProgram(material, true)) << material;
        }
    }
    r->held = true;
    r->yaw = 20;
    ASSERT_TRUE(r->draw(nullptr, 90, 98, 1, true));
    ASSERT_TRUE(r->shownTarget());
    EXPECT_NE(r->shownTarget(), r->target(90, 98));
    EXPECT_EQ(r->shownTarget()->width(), 36);
    EXPECT_EQ(r->shownTarget()->height(), 39);
    EXPECT_EQ(r->shownTarget()->samples(), 1);
    EXPECT_EQ(r->quickFrames, 1);
    const gl::Image turning = r->shownTarget()->read();
    ASSERT_TRUE(r->draw(nullptr, 90, 98, 1, true));  // held still: drawn full
    EXPECT_EQ(r->quickFrames, 1);
    ASSERT_EQ(r->shownTarget(), r->target(90, 98));
    const gl::Image rested = r->target(90, 98)->read();

    DeviceRenderer::Setup full = DeviceRenderer::create(*s_device);  // shares the kit and its programs
    ASSERT_TRUE(full.renderer);
    full.renderer->clock = [this] { return now; };
    full.renderer->powerSource = m_power;
    full.renderer->pictures = nullptr;
    full.renderer->quickScale = 1;
    setUp(*full.renderer);
    full.renderer->held = true;
    ASSERT_TRUE(full.renderer->draw(nullptr, 90, 98, 1, true));
    full.renderer->yaw = 20;
    ASSERT_TRUE(full.renderer->draw(nullptr, 90, 98, 1, true));
    EXPECT_EQ(full.renderer->quickFrames, 0);
    EXPECT_EQ(full.renderer->target(90, 98)->read().rgba, rested.rgba);

    // The quick frame draws the pieces' quick meshes, culling the faces turned away, with the materials'
    // turning variants: the same picture as their full meshes, none culled, and the programs at rest give
    // but for a few pixels along the finest curves.
    DeviceRenderer::Setup fine = DeviceRenderer::create(*s_device);
    ASSERT_TRUE(fine.renderer);
    fine.renderer->clock = [this] { return now; };
    fine.renderer->powerSource = m_power;
    fine.renderer->pictures = nullptr;
    fine.renderer->turningPrograms = false;
    setUp(*fine.renderer);
    std::size_t coarser = 0;
    for (DeviceRenderer::Part& part : fine.renderer->parts) {
        coarser += part.quickBuffer && part.quickCount > 0 && part.quickCount < part.count;
        part.quickBuffer.reset();
    }
    EXPECT_GT(coarser, 10u);
    fine.renderer->held = true;
    ASSERT_TRUE(fine.renderer->draw(nullptr, 90, 98, 1, true));
    fine.renderer->yaw = 20;
    ASSERT_TRUE(fine.renderer->draw(nullptr, 90, 98, 1, true));
    const gl::Image fromFull = fine.renderer->shownTarget()->read();
    ASSERT_EQ(fromFull.rgba.size(), turning.rgba.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < turning.rgba.size(); i += 4)
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(turning.rgba[i + c] - fromFull.rgba[i + c]) > 24) {
                ++differ;
                break;
            }
    EXPECT_LE(differ, turning.rgba.size() / 4 / 50);
}

// On a thread of its own the renderer finishes the driver's work in scenes: a still band after band
// (the same picture as drawn whole), a view's full frame once its draws have covered enough of it and at
// its end, timed. While those full frames are slow, the device does not drift.
TEST_F(DeviceFrame, AThreadOfItsOwnDrawsInScenesAndDriftsOnlyWhileFullFramesAreQuick) {
    r->reduceMotion = true;
    r->apply(look(MiniLayout::portrait));
    // 600 × 520 pixels: two bands or more.
    const std::optional<gl::Image> whole = r->still(150, 130, 4);
    int breaks = 0;
    r->sceneBreak = [&breaks] {
        ++breaks;
        glFinish();
    };
    const std::optional<gl::Image> banded = r->still(150, 130, 4);
    ASSERT_TRUE(whole && banded);
    EXPECT_GE(r->stillBands, 2);
    EXPECT_EQ(breaks, r->stillBands);
    EXPECT_EQ(banded->rgba, whole->rgba);

    // A full frame of 600 × 500: breaks between its draws and at its end, which times it.
    breaks = 0;
    ASSERT_TRUE(r->draw(nullptr, 600, 500, 1, true));
    EXPECT_GE(breaks, 3);
    ASSERT_TRUE(r->fullFrameSeconds);
    EXPECT_GT(*r->fullFrameSeconds, 0);

    // Slow full frames stop the drift at once, as the battery does, and the view at rest may pause; quick
    // ones let it drift on. Neither draws its frames small.
    r->reduceMotion = false;
    r->sceneBreak = nullptr;  // the times as set here
    const int quick = r->quickFrames;
    for (const double fullFrame : {1.0, DeviceRenderer::kDriftFullFrame / 2}) {
        r->driftLevel = 1;
        r->fullFrameSeconds = fullFrame;
        now += 1.0 / 30;
        ASSERT_TRUE(r->draw(nullptr, 90, 98, 1, true));
        const bool slow = fullFrame > DeviceRenderer::kDriftFullFrame;
        EXPECT_EQ(r->driftLevel == 0, slow) << fullFrame;
        EXPECT_EQ(r->drifts(), !slow) << fullFrame;
        EXPECT_EQ(r->driftOffset() == (std::array<float, 3>{0, 0, 0}), slow) << fullFrame;
    }
    EXPECT_EQ(r->quickFrames, quick);
}

// A card's device turned to a yaw of the user's (or framed with a span out of range) is drawn full again
// once the turn and the camera rest: the camera eases toward the one handed in, held in range, with the
// yaw it began with, the spring taking the device round.
TEST_F(DeviceFrame, ACardTurnedToANewYawIsDrawnFullOnceItRests) {
    r->reduceMotion = true;
    r->apply(look(MiniLayout::portrait));
    r->cardCamera = DeviceRenderer::CardCamera{.yaw = 0, .pitch = 10, .span = 30, .aim = {0, 0, 0}};
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(r->draw(nullptr, 90, 98, 1, true));
    EXPECT_EQ(r->shownTarget(), r->target(90, 98));
    r->turnCard(50);
    const int quick = r->quickFrames;
    for (int i = 0; i < 200 && std::abs(r->yaw - 50) > 0.01f; ++i)
        ASSERT_TRUE(r->draw(nullptr, 90, 98, 1, true));
    EXPECT_GT(r->quickFrames, quick);
    ASSERT_NEAR(r->yaw, 50, 0.01);
    ASSERT_TRUE(r->draw(nullptr, 90, 98, 1, true));
    ASSERT_TRUE(r->draw(nullptr, 90, 98, 1, true));
    EXPECT_EQ(r->shownTarget(), r->target(90, 98));
}

TEST_F(DeviceFrame, ReduceMotionAndTheCardCameraSettleInOneFrame) {
    r->reduceMotion = true;
    r->volume = 1;
    r->apply(look(MiniLayout::player));
    // A card camera handed in before its card's layout: span 0, pitch 90. Drawn, it stays finite.
    r->cardCamera =
        DeviceRenderer::CardCamera{.yaw = 20, .pitch = 90, .span = 0, .aim = {0, 5, 0}, .shift = {0.1f, 0}};
    const std::optional<gl::Image> image = r->still(40, 30, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(r->cardCamera->span, 0);  // stored as handed in
    ASSERT_TRUE(r->cardNow);
    EXPECT_EQ(r->cardNow->span, 40);
    EXPECT_EQ(r->cardNow->pitch, 70);
    EXPECT_EQ(r->cardNow->aim, r->cardCamera->aim);
    EXPECT_FALSE(r->framing);
    EXPECT_NEAR(*r->wheelAngle, 1.5 * 3.14159265, 1e-4);
    EXPECT_EQ(r->driftLevel, 0);

    // The pace: 10 a second in a hidden window even while moving, 60 while moving, 30 at rest.
    r->cardCamera.reset();
    r->yaw = 40;
    EXPECT_EQ(r->framesPerSecond(false), 10);
    EXPECT_EQ(r->framesPerSecond(true), 60);
    r->yaw = 0;
    r->velocity = 0;
    EXPECT_EQ(r->framesPerSecond(true), 30);
    EXPECT_TRUE(r->draw(nullptr, 40, 30, 1, true));
    EXPECT_TRUE(r->paused);  // nothing moves under Reduce Motion once it rests

    // In a finish change a screw keeps its own colour; the case blends.
    DeviceLook graphite = look(MiniLayout::player);
    graphite.finish = Theme::graphite();
    r->reduceMotion = false;
    r->apply(graphite);
    for (const DeviceRenderer::Part& part : r->parts) {
        if (part.material != static_cast<float>(static_cast<int>(device::Material::screwFace))) continue;
        EXPECT_EQ(r->partColours(part, r->colourFrom, 0.3).first, part.base);
        break;
    }
}

// The Paper device's face plate, lit in the studio, shows the Paper colour that the flat mini window fills
// its body with; it read a grey 0.72 of it when painted surfaces took in only the studio picture's own
// dim walls, not the two panels that light the face.
TEST_F(DeviceFrame, ThePaperFaceShowsThePaperColour) {
    r->pictures = std::make_shared<PrintedDevicePictures>();
    r->reduceMotion = true;
    DeviceLook paper = look(MiniLayout::portrait);
    paper.finish = Theme::paper();
    r->apply(paper);
    const std::optional<gl::Image> image = r->still(300, 260, 1);
    ASSERT_TRUE(image);
    writeForTheEye(*image, "device_paper_face");
    const RGB& swatch = Theme::paper().bg;
    // Points of the face plate: beside the stage screen, and between the two screens.
    for (const auto& [x, y] : {std::pair{70, 100}, std::pair{150, 123}}) {
        SCOPED_TRACE(testing::Message() << "at " << x << ", " << y);
        const std::uint8_t* p = image->pixel(x, y);
        EXPECT_NEAR(p[0], swatch.r * 255, 10);
        EXPECT_NEAR(p[1], swatch.g * 255, 10);
        EXPECT_NEAR(p[2], swatch.b * 255, 10);
    }
}

}  // namespace
}  // namespace tessaron
