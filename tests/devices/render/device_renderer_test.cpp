// The device shader, its studio and the renderer's set-up on Mesa's EGL, with the resources the build
// made: both programs build, the bake, the set-up's failures, the accent colour, one kit per device,
// the parts built into GL, and probes of single parts drawn with a hand-filled uniform record.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "devices/render/device_kit.h"
#include "devices/render/device_look.h"
#include "devices/render/device_mesh.h"
#include "devices/render/device_renderer.h"
#include "devices/render/device_shader.h"
#include "models3d/controller_renderer.h"
#include "models3d/model_device.h"
#include "platform/core/resources.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/mip_texture.h"
#include "platform/gl/multisample_target.h"
#include "platform/gl/offscreen_context.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;
using models3d::Float4;

// Runs the device renderer against a live GL context and checks what it builds, what it refuses
// and what it draws. Two fixtures split the work: one makes a fresh context and model device for
// each test, the other keeps a single renderer for its suite and has probes fill a record, draw a
// square with it and read the pixels back. The resource folder and the hooks are process-wide
// state, so a test that changes them has to put them back before the next one runs. The context
// has to outlive what was made in it.
class DeviceRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = gl::OffscreenContext::create();
        ASSERT_TRUE(m_context);
        setResourceFolder(TESSARON_RESOURCE_DIR);
        m_device = ModelDevice::make();
        ASSERT_TRUE(m_device);
    }
    void TearDown() override {
        // The device goes while its context still stands. Kits and renderers local to a test body
        // are gone by now, since the body's locals end before TearDown runs. Clearing the folder
        // keeps one test's temporary resources from being found by the next.
        m_device.reset();
        setResourceFolder({});
    }

    // Declared before the device on purpose: members are destroyed in reverse order, so the
    // context is the last to go.
    std::unique_ptr<gl::OffscreenContext> m_context;
    std::shared_ptr<ModelDevice> m_device;
};

// A resource folder with the built maps, less `leaveOut`, and the studio `studio` writes.
fs::path writeFolder(const std::string& name, const std::vector<std::string>& leaveOut) {
    // The process id keeps two test runs on one machine out of each other's folders. Within a run
    // each caller passes a name of its own.
    const fs::path folder =
        fs::temp_directory_path() / ("tessaron-device-" + name + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (std::string_view map : kDeviceMaps) {
        const std::string file = std::string(map) + ".jpg";
        // Entries of `leaveOut` are the bare map names as in kDeviceMaps, such as "galv-normal",
        // without ".jpg".
        if (std::find(leaveOut.begin(), leaveOut.end(), std::string(map)) == leaveOut.end())
            fs::copy_file(fs::path(TESSARON_RESOURCE_DIR) / file, folder / file,
                          fs::copy_options::overwrite_existing);
    }
    // The built studio is copied in each case; a test that wants another one writes over it
    // afterwards, and one that wants none removes it.
    fs::copy_file(fs::path(TESSARON_RESOURCE_DIR) / "studio.hdr", folder / "studio.hdr",
                  fs::copy_options::overwrite_existing);
    return folder;
}

TEST_F(DeviceRendererTest, BothProgramsBuild) {
    for (device::DeviceProgram program : {device::DeviceProgram::main, device::DeviceProgram::bake}) {
        const device::DeviceProgramBuild build = device::buildDeviceProgram(program);
        EXPECT_TRUE(build.program) << build.log;
    }
    // The main program made for each material code.
    for (int material = 0; material <= device::kMaterialCodes; ++material) {
        // The loop's bound is inclusive, so the program for kMaterialCodes itself is built as
        // well.
        const device::DeviceProgramBuild build =
            device::buildDeviceProgram(device::DeviceProgram::main, {}, material);
        EXPECT_TRUE(build.program) << material << ": " << build.log;
    }
}

TEST_F(DeviceRendererTest, TheStudioKeepsItsLightsAndItsBakeIsFinite) {
    // One emitter far above white over a studio black below the horizon.
    FloatPixels studio{64, 32, std::vector<float>(64 * 32 * 4, 0.0f)};
    // Rows 0 to 15 are the upper half at 0.2, with an emitter of 30 in rows 0 to 3, columns 28 to
    // 35. Rows 16 to 31 keep the zeros they were made with.
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 64; ++column) {
            float* p = &studio.rgba[static_cast<std::size_t>(row * 64 + column) * 4];
            p[0] = p[1] = p[2] = row < 4 && column >= 28 && column < 36 ? 30.0f : 0.2f;
            p[3] = 1;
        }
    const fs::path folder = writeFolder("emitter", {});
    std::vector<float> rgb;
    // The file is written with three components, so the alpha of each texel is dropped here.
    for (std::size_t i = 0; i < studio.rgba.size(); i += 4)
        rgb.insert(rgb.end(), {studio.rgba[i], studio.rgba[i + 1], studio.rgba[i + 2]});
    ASSERT_TRUE(stbi_write_hdr((folder / "studio.hdr").c_str(), 64, 32, 3, rgb.data()));
    // Has to come before the kit is asked for, as the kit takes its studio from the folder set at
    // that time.
    setResourceFolder(folder);

    std::string failure;
    const std::shared_ptr<const DeviceKit> kit = DeviceKit::shared(m_device, &failure);
    ASSERT_TRUE(kit) << failure;
    const std::vector<float> loaded = kit->studioMap.readFloats(0);
    // The emitter was written as 30; a load that clamped to white would give 1 at most. The gap
    // down to 20 leaves room for what the file format and the texture lose.
    EXPECT_GT(*std::max_element(loaded.begin(), loaded.end()), 20.0f);

    const std::shared_ptr<const DeviceKit::Pixels> pixels = DeviceKit::pixels(true);
    ASSERT_TRUE(pixels && pixels->baked);
    for (int level = 0; level < kBakedLevels; ++level) {
        const FloatPixels& baked = (*pixels->baked)[static_cast<std::size_t>(level)];
        // Each level halves the one before, so the expected size is the full one shifted right by
        // the level.
        EXPECT_EQ(baked.width, kBakedWidth >> level);
        EXPECT_EQ(baked.height, kBakedHeight >> level);
        for (float v : baked.rgba) ASSERT_TRUE(std::isfinite(v)) << level;
    }
    // Straight down, where nothing shines and no panel reaches, a mirror sees black; a rough surface
    // facing up gathers the emitter.
    const FloatPixels& sharp = (*pixels->baked)[0];
    // Four floats a texel: row 243 times the width, plus column 256, gives the texel, and times 4
    // its first float. The zero is exact, so even a trace of light leaking down from the upper
    // half fails.
    const float* down = &sharp.rgba[static_cast<std::size_t>(243 * sharp.width + 256) * 4];
    EXPECT_EQ(down[0], 0.0f);
    EXPECT_EQ(down[3], 1.0f);
    // The middle of the top row of level 5. The plain upper half is only 0.2, so a value above 0.5
    // has to include something brighter.
    const FloatPixels& rough = (*pixels->baked)[5];
    EXPECT_GT(rough.rgba[static_cast<std::size_t>(rough.width / 2) * 4], 0.5f);
    fs::remove_all(folder);
}

TEST_F(DeviceRendererTest, SetUpFailsNamingAMissingMap) {
    const fs::path folder = writeFolder("no-galv", {"galv-normal"});
    setResourceFolder(folder);
    const DeviceRenderer::Setup setup = DeviceRenderer::create(m_device);
    EXPECT_FALSE(setup.renderer);
    // The failure text has to name the map, so that a broken installation can be told from the
    // message alone.
    EXPECT_NE(setup.failure.find("galv-normal"), std::string::npos) << setup.failure;

    fs::remove_all(folder);
    const fs::path empty = writeFolder("no-studio", {});
    // All maps are present here, which leaves the studio as the one thing that can fail.
    fs::remove(empty / "studio.hdr");
    setResourceFolder(empty);
    // A kit belongs to one device, so a second device starts the set-up anew, with nothing taken
    // from the attempt above.
    const std::shared_ptr<ModelDevice> other = ModelDevice::make();
    const DeviceRenderer::Setup noStudio = DeviceRenderer::create(other);
    EXPECT_FALSE(noStudio.renderer);
    EXPECT_NE(noStudio.failure.find("studio"), std::string::npos) << noStudio.failure;
    fs::remove_all(empty);
}

TEST_F(DeviceRendererTest, RenderersOnADeviceShareOneKitAndOneBake) {
    int bakes = 0;
    // The hook captures a local by reference, so it is cleared further down, before `bakes` goes
    // out of scope.
    DeviceKit::hooks().baking = [&] { ++bakes; };
    const DeviceRenderer::Setup first = DeviceRenderer::create(m_device);
    ASSERT_TRUE(first.renderer) << first.failure;
    const int afterFirst = bakes;
    // Zero passes too: a bake made earlier in the process can be reused, and then the hook is not
    // called.
    EXPECT_LE(afterFirst, 1);
    const DeviceRenderer::Setup second = DeviceRenderer::create(m_device);
    ASSERT_TRUE(second.renderer);
    // Addresses are compared, not contents: the same device has to give the very same kit, another
    // device a different one.
    EXPECT_EQ(&first.renderer->kit(), &second.renderer->kit());
    const std::shared_ptr<ModelDevice> other = ModelDevice::make();
    const DeviceRenderer::Setup elsewhere = DeviceRenderer::create(other);
    ASSERT_TRUE(elsewhere.renderer);
    EXPECT_NE(&first.renderer->kit(), &elsewhere.renderer->kit());
    // Neither the second renderer nor the one on another device baked again, so the bake is shared
    // more widely than the kit.
    EXPECT_EQ(bakes, afterFirst);
    DeviceKit::hooks().baking = nullptr;
    EXPECT_EQ(first.renderer->studio, DeviceStudio::lightStudio());
}

// The prewarm makes the program of every material the standard device draws with, in the kit the device's
// renderers share (held here by a view's renderer), and draws with them.
TEST_F(DeviceRendererTest, PrewarmMakesEveryMaterialsProgramOnTheDevice) {
    const DeviceRenderer::Setup view = DeviceRenderer::create(m_device);
    ASSERT_TRUE(view.renderer) << view.failure;
    // Applying a default look fills the renderer's parts, and the loop below takes its materials
    // from them.
    view.renderer->apply(DeviceLook{});
    ASSERT_FALSE(view.renderer->parts.empty());
    const std::set<int> made = DeviceRenderer::prewarm(m_device);
    for (const DeviceRenderer::Part& part : view.renderer->parts) {
        // A part holds its material code as a float. Adding a half before the cast rounds it, so
        // 6.9999 gives 7 and not 6.
        const int material = static_cast<int>(part.material + 0.5f);
        EXPECT_TRUE(made.contains(material)) << material;
        EXPECT_TRUE(view.renderer->kit().triedMaterialProgram(material)) << material;
        // The same id as the kit's general program would mean the material is drawn without a
        // program of its own.
        EXPECT_NE(view.renderer->kit().programFor(material).id(), view.renderer->kit().program.id())
            << material;
    }
}

// The expected tone is the mean of background and key tone, moved towards white by the lift. Red
// is (0.2 + 0.6) / 2 = 0.4, which becomes 0.4 + 0.6 × 0.04 = 0.424 on the light theme and 0.4 +
// 0.6 × 0.1 = 0.46 on the dark one.
TEST(DeviceAccent, LiftsTheHalfwayKeyToneByTheFinishsLightness) {
    // Paper as it comes gives zeros, alpha included, while the themes given a key tone below give
    // alpha 1; alpha thus tells whether there is an accent.
    EXPECT_EQ(deviceAccent(Theme::paper()), (Float4{0, 0, 0, 0}));
    for (bool light : {false, true}) {
        Theme theme = light ? Theme::paper() : Theme::graphite();
        theme.bg = {0.2, 0.4, 0.6};
        theme.keyTone = RGB{0.6, 0.4, 0.0};
        const double lift = light ? 0.04 : 0.1;
        const Float4 accent = deviceAccent(theme);
        const double half[3] = {0.4, 0.4, 0.3};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(accent[static_cast<std::size_t>(i)], half[i] + (1 - half[i]) * lift, 1e-6);
        EXPECT_EQ(accent[3], 1.0f);
    }
}

// Draws a part into a 160 × 160 target cleared to magenta, looking down −z at a 40 × 40 point square
// (4 pixels a point), and reads it back.
class ShaderProbe : public ::testing::Test {
protected:
    // One context and one renderer for the whole suite: compiling the shader is the slow part.
    static void SetUpTestSuite() {
        // Held as raw pointers, so that the end of the suite decides the order in which they go,
        // not the destruction of statics at exit.
        s_context = gl::OffscreenContext::create().release();
        // Leaves the pointers null; SetUp asserts on them, so each probe reports the failure
        // itself.
        if (!s_context) return;
        setResourceFolder(TESSARON_RESOURCE_DIR);
        s_device = new std::shared_ptr<ModelDevice>(ModelDevice::make());
        DeviceRenderer::Setup setup = DeviceRenderer::create(*s_device);
        // Kept for SetUp, which prints it when there is no renderer.
        s_failure = setup.failure;
        s_renderer = setup.renderer.release();
    }
    static void TearDownTestSuite() {
        // The renderer goes first, then the device, then the context, since GL objects have to be
        // deleted while their context exists.
        delete s_renderer;
        delete s_device;
        delete s_context;
        s_renderer = nullptr, s_device = nullptr, s_context = nullptr;
        setResourceFolder({});
    }
    void SetUp() override {
        ASSERT_TRUE(s_context);
        // Another fixture may have made its own context current since the last probe, so this one
        // is made current again for each test.
        ASSERT_TRUE(s_context->makeCurrent());
        ASSERT_TRUE(s_renderer) << s_failure;
        m_renderer = s_renderer;
    }

    // A neutral record that each probe takes and then alters in the few fields it is about. The
    // model matrix is the identity, so positions in the square are world positions.
    static device::U record(device::Material material, Float4 base) {
        device::U u;
        // x, y from −20…20 to clip −1…1; z from 100 (depth 0) to −100 (depth 1).
        u.mvp = {0.05f, 0, 0, 0, 0, 0.05f, 0, 0, 0, 0, -0.005f, 0, 0, 0, 0.5f, 1};
        u.model = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // The eye is 1000 away while the square's corners are about 28 from its middle, so the
        // direction to the eye turns by less than 2 degrees across the picture.
        u.eye = {0, 0, 1000, 1};
        u.base = base;
        u.params = {static_cast<float>(material), 0, 1, 9};
        // Both screens sit at y 9999 with no size, far off the square, which is how a probe says
        // there is no screen.
        u.screen0 = u.screen1 = {0, 9999, 0, 0};
        u.extra = {0.035f, 0, 0, 1};
        u.dims = {20, 20, 0, 4};
        u.keys1 = {0, 0, 0, 0.7f};
        u.wheel = {500, 0, 11.5f, 12};
        u.wheelOpt = {0, 16, 44, 0};
        u.crownA = {12, 2.4f, 8.2f, 4.5f};
        u.crownB = {3.6f, 0.62f, 13, 0};
        return u;
    }

    // Magenta marks pixels that nothing covered, so a hole cut by the shader reads back as 255, 0,
    // 255. Depth is cleared to 1, and a square at z 0 lands at 0.5, in front of it.
    gl::Image draw(const DeviceRenderer::Part& part, const device::U& u) {
        gl::MultisampleTarget* target = m_renderer->target(160, 160);
        EXPECT_TRUE(target);
        // Bound before the clears, which act on whatever framebuffer is bound.
        target->bind();
        glClearColor(1, 0, 1, 1);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_renderer->drawPart(part, u);
        return target->read();
    }

    // A 40 × 40 square at z 0 facing +z, uv (0, 0) at its top-left; on the floor plane (y 0, across x
    // and z) when `floor`.
    static DeviceRenderer::Part square(bool floor = false) {
        // The order is position, normal, uv. On the floor the picture's up becomes −z: the
        // top-left corner (−20, 20) goes to x −20, z −20, with the normal along +y.
        auto at = [floor](float x, float y, float u, float v) {
            return floor ? MV{x, 0, -y, 0, 1, 0, u, v} : MV{x, y, 0, 0, 0, 1, u, v};
        };
        const MV tl = at(-20, 20, 0, 0), tr = at(20, 20, 1, 0), br = at(20, -20, 1, 1),
                 bl = at(-20, -20, 0, 1);
        DeviceRenderer::Part part;
        // Two triangles sharing the diagonal from top-left to bottom-right; the count below has to
        // match these six vertices.
        part.buffer = MeshBuffer::make({tl, tr, br, tl, br, bl});
        part.count = 6;
        return part;
    }

    DeviceRenderer* m_renderer = nullptr;
    static inline gl::OffscreenContext* s_context = nullptr;
    static inline std::shared_ptr<ModelDevice>* s_device = nullptr;
    static inline DeviceRenderer* s_renderer = nullptr;
    static inline std::string s_failure;
};

TEST_F(ShaderProbe, GreyMetalIsColourlessAndAColourKeepsItsDye) {
    const DeviceRenderer::Part part = square();
    // Distance between the strongest and the weakest channel: 0 for a pure grey, larger the more
    // colour there is.
    auto spread = [](const std::uint8_t* p) {
        return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
    };
    const gl::Image grey = draw(part, record(device::Material::caseEdge, {0.8f, 0.8f, 0.8f, 1}));
    const gl::Image red = draw(part, record(device::Material::caseEdge, {0.8f, 0.15f, 0.1f, 1}));
    const gl::Image clearMetal = draw(part, record(device::Material::caseEdge, {0.8f, 0.8f, 0.8f, 1}));
    EXPECT_EQ(grey.rgba, clearMetal.rgba);  // nothing crawls: the same record draws the same pixels
    int greySpread = 0;
    for (int y = 20; y < 140; y += 10)
        for (int x = 20; x < 140; x += 10) greySpread = std::max(greySpread, spread(grey.pixel(x, y)));
    EXPECT_LE(greySpread, 12);
    // The dye is 0.8 red against 0.15 green, so red has to lead clearly, by more than 40 of 255
    // steps.
    EXPECT_GT(red.pixel(80, 80)[0], red.pixel(80, 80)[1] + 40);
}

TEST_F(ShaderProbe, AnEmptyKeyPlaceShowsTheSocketsCross) {
    device::U u = record(device::Material::socketFloor, {0.85f, 0.85f, 0.85f, 1});
    u.accent = {0.05f, 0.05f, 0.05f, 1};
    u.extra = {0, 0, 0, 0.04f};
    const gl::Image image = draw(square(), u);
    // The dots sit on a 1.5-point grid (6 pixels) about the middle, 0.48 points (about 2 pixels) round.
    int dots = 0;
    for (int j = -5; j <= 5; ++j) {
        for (int i = -5; i <= 5; ++i) {
            // Picture rows run downwards, so a step up in j takes 6 pixels off y. The second
            // sample lies half a grid step right and down, between the dots.
            const std::uint8_t* p = image.pixel(80 + i * 6, 80 - j * 6);
            const std::uint8_t* between = image.pixel(80 + i * 6 + 3, 80 - j * 6 + 3);
            // Compared with the ground next to it, not with a fixed level, so shading across the
            // square does not change the answer.
            const bool dark = p[1] * 2 < between[1];
            const bool cross = (i == 0 && std::abs(j) <= 3) || (j == 0 && std::abs(i) <= 3);
            EXPECT_EQ(dark, cross) << i << ", " << j << ": " << int(p[1]);
            dots += dark;
        }
    }
    // Two arms of 7 dots share the middle one: 7 + 7 − 1 = 13. Each of the 121 grid places is
    // checked, so a dot outside the cross fails as well.
    EXPECT_EQ(dots, 13);
}

TEST_F(ShaderProbe, AnAbsentScreenCutsNothingAndAPresentOneCutsItsOpening) {
    device::U u = record(device::Material::face, {0.5f, 0.5f, 0.55f, 1});
    const gl::Image whole = draw(square(), u);
    // Samples every 8 pixels from 4 to 156, 400 in all. The assertion stops at the first hole
    // instead of reporting hundreds.
    for (int y = 4; y < 160; y += 8)
        for (int x = 4; x < 160; x += 8) {
            const std::uint8_t* p = whole.pixel(x, y);
            ASSERT_FALSE(p[0] == 255 && p[1] == 0 && p[2] == 255) << x << ", " << y;
        }
    // Brings the first screen to the middle of the square; the second stays far away.
    u.screen0 = {0, 0, 10, 10};
    const gl::Image cut = draw(square(), u);
    const std::uint8_t* middle = cut.pixel(80, 80);
    EXPECT_TRUE(middle[0] == 255 && middle[1] == 0 && middle[2] == 255);
    // Pixel 10 is (10 − 80) / 4 = −17.5 points from the middle, well outside the opening.
    const std::uint8_t* corner = cut.pixel(10, 10);
    EXPECT_FALSE(corner[0] == 255 && corner[1] == 0 && corner[2] == 255);
}

TEST_F(ShaderProbe, TheGroundIsTheBackdropAwayFromTheShadow) {
    const std::array<float, 3> backdrop = DeviceStudio::lightStudio().backdrop;
    device::U u = record(device::Material::ground, {backdrop[0], backdrop[1], backdrop[2], 1});
    // Looking down −y at the floor: x across, z up the picture.
    u.mvp = {0.05f, 0, 0, 0, 0, 0, -0.005f, 0, 0, -0.05f, 0, 0, 0, 0, 0.5f, 1};
    u.params = {10, 4, 2, 0};
    u.accent = {DeviceStudio::lightStudio().shadow, 0, 0, 0};
    const gl::Image image = draw(square(true), u);
    // 19 points from the middle on both axes. The match is exact, so the ground's colour has to
    // reach the picture unaltered and leave no visible edge against a page of the same colour.
    const std::uint8_t* far = image.pixel(4, 4);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(far[c], static_cast<int>(std::lround(backdrop[static_cast<std::size_t>(c)] * 255))) << c;
    // The middle lies in the shadow and has to be at least 21 steps darker than the corner.
    EXPECT_LT(image.pixel(80, 80)[0], far[0] - 20);
}

TEST_F(ShaderProbe, BuiltPartsHaveBuffersAndARefusedBufferLeavesNone) {
    DeviceLook look;
    look.stageShape = StageShape::wide;
    m_renderer->buildParts(look);
    // The count and the two indices follow the order in which the parts are built for this look;
    // adding or moving a part means changing them together.
    ASSERT_EQ(m_renderer->parts.size(), 41u);
    EXPECT_EQ(m_renderer->stagePart, 4u);
    EXPECT_EQ(m_renderer->readoutPart, 7u);
    for (const DeviceRenderer::Part& part : m_renderer->parts) EXPECT_TRUE(part.buffer);
    ASSERT_TRUE(m_renderer->ground);
    EXPECT_EQ(m_renderer->ground->count, 6);

    // By part 20 earlier buffers have been made, and the full build above has filled every member.
    // The refused build therefore has to clear what both left behind, not merely stop.
    DeviceRenderer::hooks().refuseBuffer = [](std::size_t index) { return index == 20; };
    m_renderer->buildParts(look);
    // Cleared before the checks, since the hook is shared by all renderers.
    DeviceRenderer::hooks().refuseBuffer = nullptr;
    EXPECT_TRUE(m_renderer->parts.empty());
    EXPECT_FALSE(m_renderer->stagePart);
    EXPECT_FALSE(m_renderer->ground);
}

}  // namespace
}  // namespace tessaron
