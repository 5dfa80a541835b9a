// The controller kit on Mesa's EGL, from resource folders each test writes: one kit per device, the
// failure rules of its build, the prewarm, the studio's bake, and uploading pictures.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lighting_mirror.h"
#include "models3d/controller_kit.h"
#include "models3d/controller_shader.h"
#include "models3d/controller_shader_records.h"
#include "models3d/model_device.h"
#include "models3d/upload_image.h"
#include "platform/core/main_queue.h"
#include "platform/core/resources.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/mip_texture.h"
#include "platform/gl/multisample_target.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/sampler.h"
#include "platform/gl/uniform_buffer.h"
#include "platform/store/defaults.h"
#include "platform/store/settings_keys.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

namespace m = models3d::mirror;

// A small studio given as a function of map coordinates (u, v), linear light.
using Studio = std::function<m::Vec3(double, double)>;

// Samples `studio` at pixel centres, row by row from v near 0. In a 64 × 32 map the first pixel is
// read at u = 0.5 / 64 = 0.0078 and v = 0.5 / 32 = 0.0156, so a function that changes at v = 1/32
// changes exactly between row 0 and row 1. Alpha is 1 throughout.
FloatPixels drawStudio(int width, int height, const Studio& studio) {
    FloatPixels pixels{width, height, {}};
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const m::Vec3 c = studio((column + 0.5) / width, (row + 0.5) / height);
            pixels.rgba.insert(pixels.rgba.end(), {static_cast<float>(c.x), static_cast<float>(c.y),
                                                   static_cast<float>(c.z), 1.0f});
        }
    }
    return pixels;
}

// A smooth studio well below the lights' range: every lookup reads nearly the function itself.
m::Vec3 smoothStudio(double u, double v) {
    // Red climbs from 0.3 to 0.7 down the map and blue swings between 0.1 and 0.5 around it, while
    // green stays flat. The cosine takes one full turn over u, so the left and right edges meet
    // without a seam.
    return {0.3 + 0.4 * v, 0.25, 0.3 + 0.2 * std::cos(6.2831853 * u)};
}

// Writes a resource folder: a small studio and every scan at 8 × 8, less the names in `leaveOut`.
void controllerKitWriteResources(const std::filesystem::path& folder,
                                 const std::vector<std::string>& leaveOut = {}) {
    // The ASSERTs below leave this helper and not the test that called it: after a failed write
    // the test goes on and its kit checks fail as well. They also need the helper to return void.
    std::filesystem::create_directories(folder);
    const FloatPixels studio = drawStudio(64, 32, smoothStudio);
    std::vector<float> rgb;
    // The HDR file is written with three channels, so the fourth float of each pixel is dropped
    // here.
    for (std::size_t i = 0; i < studio.rgba.size(); i += 4)
        rgb.insert(rgb.end(), {studio.rgba[i], studio.rgba[i + 1], studio.rgba[i + 2]});
    ASSERT_TRUE(stbi_write_hdr((folder / "studio.hdr").c_str(), 64, 32, 3, rgb.data()));
    // One mid-grey buffer of 192 bytes is written under each name: a normal and a roughness scan
    // for five surfaces, and the galvanized colour as the eleventh.
    std::vector<std::uint8_t> scan(8 * 8 * 3, 128);
    for (const char* name : {"ctl-grey-normal", "ctl-grey-rough", "ctl-black-normal", "ctl-black-rough",
                             "ctl-rubber-normal", "ctl-rubber-rough", "ctl-blast-normal", "ctl-blast-rough",
                             "galv-normal", "galv-rough", "galv-color"}) {
        // Names in `leaveOut` are compared before ".jpg" is added, so they must be given without
        // the extension.
        if (std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end()) continue;
        ASSERT_TRUE(
            stbi_write_jpg((folder / (std::string(name) + ".jpg")).c_str(), 8, 8, 3, scan.data(), 90));
    }
}

// Gives each test a current GL context, a device and a resource folder of its own. The folder is
// only named in SetUp; a test that wants a kit must fill it first. Tests that begin by expecting
// drawnBefore() to be false also count on settings in which nothing is stored yet.
class ControllerKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        m_context = gl::OffscreenContext::create(&error);
        // GTEST_FAIL returns from SetUp and the test body is then skipped, but TearDown still
        // runs, so it has to cope with a null device.
        if (!m_context) GTEST_FAIL() << error.message();
        m_device = ModelDevice::make();
        m_folder = m_xdg.root() / "resources";
        setResourceFolder(m_folder);
    }
    void TearDown() override {
        // The hooks are shared by the whole process. Left in place, a broken shader source or a
        // lambda holding references to one test's locals would reach the next test.
        ControllerKit::hooks() = {};
        ModelDevice::setShared(nullptr);
        // The shared reference is dropped just before, so this can be the last owner. It must go
        // while the context is still current, because the device takes its cached kit, with its GL
        // objects, along.
        m_device.reset();
        setResourceFolder({});
    }

    static bool drawnBefore() { return Defaults::standard().get(settings::controllersDrawn); }

    // Members are destroyed in reverse order, so the device goes before the context and the
    // temporary folder goes last. Keep this order if a member that owns GL objects is added.
    testkit::TempXdg m_xdg;
    std::unique_ptr<gl::OffscreenContext> m_context;
    std::shared_ptr<ModelDevice> m_device;
    std::filesystem::path m_folder;
};

TEST_F(ControllerKitTest, EachDeviceKeepsAKitOfItsOwnUntilItGoes) {
    controllerKitWriteResources(m_folder);
    const auto first = ControllerKit::shared(m_device);
    ASSERT_TRUE(first);
    // Equal pointers mean the second request was answered from the cache and not by another build.
    EXPECT_EQ(ControllerKit::shared(m_device), first);
    EXPECT_TRUE(drawnBefore());
    // Five surfaces with two maps each, normal and roughness; the galvanized colour is held apart
    // from them.
    EXPECT_EQ(first->surfaceMaps.size(), 5u);
    for (const auto& [surface, maps] : first->surfaceMaps) EXPECT_EQ(maps.size(), 2u);
    EXPECT_TRUE(first->galvanizedColour);
    EXPECT_TRUE(first->shadowPipeline);
    EXPECT_EQ(first->studioBlurred->levels(), kBakedLevels);

    {
        // A second context with a device of its own gets a kit of its own.
        auto other = gl::OffscreenContext::create();
        ASSERT_TRUE(other);
        // The new context is current once created, so this device and its kit are made in it. Each
        // later request likewise switches to the context of the device it asks for.
        auto otherDevice = ModelDevice::make();
        auto second = ControllerKit::shared(otherDevice);
        ASSERT_TRUE(second);
        EXPECT_NE(second, first);
        EXPECT_EQ(second->deviceId, otherDevice->id());
        other->releaseCurrent();
        ASSERT_TRUE(m_context->makeCurrent());
        // The first device's kit stayed cached beside the second's.
        EXPECT_EQ(ControllerKit::shared(m_device), first);
        m_context->releaseCurrent();
        ASSERT_TRUE(other->makeCurrent());
        EXPECT_EQ(ControllerKit::shared(otherDevice), second);
        // The second device goes with its context current and takes its kit along.
        const std::weak_ptr<const ControllerKit> gone = second;
        // Up to here the test and the cache both own the second kit. Dropping the test's pointer
        // leaves the cache's, so the weak pointer expires only if the cache lets go when the
        // device does.
        second.reset();
        otherDevice.reset();
        EXPECT_TRUE(gone.expired());
    }
    // The second context has just been destroyed while current, so the fixture's own must be made
    // current again for the last request and for TearDown.
    ASSERT_TRUE(m_context->makeCurrent());
    EXPECT_EQ(ControllerKit::shared(m_device), first);
}

TEST_F(ControllerKitTest, ShaderThatDoesNotCompileGivesNoKitAndIsTriedAgain) {
    controllerKitWriteResources(m_folder);
    // The hook supplies the text of each shader file by name. Just "fmain" is replaced; the others
    // keep their real text, so the failure can come from nowhere else.
    ControllerKit::hooks().file = [](std::string_view name) {
        return name == "fmain" ? std::string("void main() { not glsl }\n")
                               : std::string(models3d::controllerShaderFile(name));
    };
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ControllerKit::shared(m_device));
    const std::string printed = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the prefix. The newline count then holds the message to a single line.
    EXPECT_EQ(printed.rfind("controller shader: ", 0), 0u) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_FALSE(drawnBefore());

    // The same device is asked again with the real sources back. A build that failed must
    // therefore not be remembered, or this request would still return null.
    ControllerKit::hooks().file = {};
    EXPECT_TRUE(ControllerKit::shared(m_device));
    EXPECT_TRUE(drawnBefore());
}

// The rubber's roughness scan is needed; the galvanized colour and the shadow program are not.
TEST_F(ControllerKitTest, MissingPiecesFailTheBuildOrAreLeftOut) {
    // Each half writes a folder of its own, so the scan left out of the first is present in the
    // second. The device stays the same, which again needs the failure not to be cached.
    controllerKitWriteResources(m_folder / "no-rubber", {"ctl-rubber-rough"});
    setResourceFolder(m_folder / "no-rubber");
    EXPECT_FALSE(ControllerKit::shared(m_device));
    EXPECT_FALSE(ControllerKit::shared(m_device));
    EXPECT_FALSE(drawnBefore());

    controllerKitWriteResources(m_folder / "no-colour", {"galv-color"});
    setResourceFolder(m_folder / "no-colour");
    auto kit = ControllerKit::shared(m_device);
    ASSERT_TRUE(kit);
    EXPECT_FALSE(kit->galvanizedColour);
    EXPECT_EQ(kit->surfaceMaps.at(models3d::Surface::galvanized).size(), 2u);

    // A new device, whose shadow program does not build.
    kit.reset();
    // The old device already has a kit with a working shadow program cached, and asking for it
    // again would not read the shader hook. A new device forces a build.
    m_device = ModelDevice::make();
    ControllerKit::hooks().file = [](std::string_view name) {
        return name == "fshadow" ? std::string("void main() { broken }\n")
                                 : std::string(models3d::controllerShaderFile(name));
    };
    testing::internal::CaptureStdout();
    kit = ControllerKit::shared(m_device);
    // The captured text is discarded, but the call is still needed: it restores stdout, and gtest
    // allows one capture at a time.
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(kit);
    EXPECT_FALSE(kit->shadowPipeline);
}

TEST_F(ControllerKitTest, PrewarmOnlyIfDrawnSchedulesNothingOnAFirstRun) {
    controllerKitWriteResources(m_folder);
    ModelDevice::setShared(m_device);
    // The queue is shared by the process and may already hold work, so the test compares with the
    // count before the call instead of with zero.
    const std::size_t waiting = MainQueue::shared().pending();
    ControllerKit::prewarm(true, 3.0);
    EXPECT_EQ(MainQueue::shared().pending(), waiting);
}

TEST_F(ControllerKitTest, PrewarmMakesThePixelsOnItsWorkerAndARequestWaitsForThem) {
    controllerKitWriteResources(m_folder);
    ModelDevice::setShared(m_device);
    // The worker counts while the test thread reads, hence the atomic. A promise can be set once
    // and throws the second time, so only the first making sets it.
    std::atomic<int> makings{0};
    std::promise<std::thread::id> started;
    ControllerKit::hooks().makingPixels = [&] {
        if (makings.fetch_add(1) == 0) started.set_value(std::this_thread::get_id());
    };
    ControllerKit::prewarm(false, 0);
    // prewarm puts its start on the main queue, and draining runs it. Without this the worker
    // would not begin and the wait below would never end.
    MainQueue::shared().drain();
    const std::thread::id maker = started.get_future().get();
    EXPECT_NE(maker, std::this_thread::get_id());
    // The worker holds the kit lock while it makes them: this request waits and uploads its pixels.
    const auto kit = ControllerKit::shared(m_device);
    ASSERT_TRUE(kit);
    // One making in total means the kit was built from the worker's pixels. Asking for pixels()
    // afterwards must not raise the count either.
    EXPECT_EQ(makings.load(), 1);
    EXPECT_EQ(ControllerKit::pixels()->folder, m_folder);
    EXPECT_EQ(makings.load(), 1);
}

// A context made to share needs one current to share with.
TEST(OffscreenContextSharing, NeedsACurrentContext) {
    // A current context belongs to a thread. A new thread has none, whatever earlier tests left
    // current on this one.
    std::thread([] { EXPECT_FALSE(gl::OffscreenContext::createSharing()); }).join();
}

// The program ends the prewarm before it exits, as a run does: a prewarm a test started may still be
// compiling, and a process that exits under it crashes in the driver.
class EndPrewarm : public ::testing::Environment {
public:
    // This runs once, after the last test. It cannot move into the fixture's TearDown, since a
    // prewarm asked for after endPrewarm queues nothing and later tests would wait in vain.
    void TearDown() override { ControllerKit::endPrewarm(); }
};
// The variable exists to run the registration during static initialization, before the tests
// start. gtest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const kEndPrewarm =
    ::testing::AddGlobalTestEnvironment(new EndPrewarm);

// Whether a thread of this process has the name `name`.
bool hasThread(const std::string& name) {
    // Linux lists one folder per thread here, with the thread's name in `comm`. The kernel keeps
    // 15 characters of a name, so a longer one would never match; "tessaron.kit" has 12. If a
    // thread ends during the walk its file cannot be read and it is passed over.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) return true;
    }
    return false;
}

// The end of a run ends the prewarm before the GL driver goes: the prewarm under way stops and is waited
// for (its thread is gone when endPrewarm returns), and a later prewarm queues nothing. In a process of its
// own, as the end is for the rest of the run.
TEST_F(ControllerKitTest, EndingThePrewarmWaitsForItsWorkAndTakesNoMore) {
    // In this style the child starts the test program afresh and runs this test from SetUp up to
    // the statement below, instead of forking a process that already has threads and a GL driver
    // loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    controllerKitWriteResources(m_folder);
    ModelDevice::setShared(m_device);
    // The child reports through its exit code: 0 needs both the worker's thread gone and the queue
    // unchanged by the second prewarm. Waiting for `started` makes sure there is work under way to
    // end. std::exit skips the fixture's destructors, so the child removes its temporary folder
    // itself, with an error code so that a failed removal does not throw.
    EXPECT_EXIT(
        {
            std::promise<void> started;
            ControllerKit::hooks().makingPixels = [&] { started.set_value(); };
            ControllerKit::prewarm(false, 0);
            MainQueue::shared().drain();
            started.get_future().wait();  // the worker is baking in its own context
            ControllerKit::endPrewarm();
            const bool threadGone = !hasThread("tessaron.kit");
            const std::size_t waiting = MainQueue::shared().pending();
            ControllerKit::prewarm(false, 0);
            const bool nothingMore = MainQueue::shared().pending() == waiting;
            std::error_code ec;
            std::filesystem::remove_all(m_xdg.root(), ec);
            std::exit(threadGone && nothingMore ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(ControllerKitTest, BakeHasSixLevelsAndItsFirstIsTheMirrorDirection) {
    const auto baked = bakeStudio(drawStudio(64, 32, smoothStudio));
    ASSERT_TRUE(baked);
    for (int level = 0; level < kBakedLevels; ++level) {
        const FloatPixels& pixels = (*baked)[static_cast<std::size_t>(level)];
        // Each level halves the one before: 512 × 256 at level 0, down to 16 × 8 at level 5.
        EXPECT_EQ(pixels.width, 512 >> level);
        EXPECT_EQ(pixels.height, 256 >> level);
        EXPECT_EQ(pixels.rgba.size(), static_cast<std::size_t>(pixels.width * pixels.height * 4));
    }
    // Level 0 is env at roughness 0 in the pixel's own direction, wherever env is smooth across the few
    // degrees the 192 samples spread over (not on a panel's edge).
    const FloatPixels& level0 = (*baked)[0];
    int compared = 0;
    // The grid gives 16 × 16 = 256 points. Starting 8 pixels in keeps the neighbours read below
    // inside the map: the first v is 8.5 / 256 = 0.033, and 0.02 less is still above 0.
    for (int row = 8; row < 256; row += 16) {
        for (int column = 8; column < 512; column += 32) {
            const double u = (column + 0.5) / 512, v = (row + 0.5) / 256;
            const m::Vec3 n = m::uvDir(u, v);
            const m::Vec3 expected = m::env(n, 0, smoothStudio);
            bool smooth = true;
            // Four neighbours are read around the direction, and the point is skipped if red or
            // blue moves by 0.02 or more. Green is constant in this studio.
            for (double du : {-0.012, 0.012})
                for (double dv : {-0.02, 0.02}) {
                    const m::Vec3 near = m::env(m::uvDir(u + du, v + dv), 0, smoothStudio);
                    smooth = smooth && std::fabs(near.x - expected.x) < 0.02 &&
                             std::fabs(near.z - expected.z) < 0.02;
                }
            if (!smooth) continue;
            const float* got =
                &level0.rgba[(static_cast<std::size_t>(row) * 512 + static_cast<std::size_t>(column)) * 4];
            // The allowance is a fixed 0.02 plus 2 % of the value, so an expected 0.5 may be off
            // by 0.03.
            EXPECT_NEAR(got[0], expected.x, 0.02 + 0.02 * expected.x)
                << "row " << row << " column " << column;
            EXPECT_NEAR(got[1], expected.y, 0.02 + 0.02 * expected.y)
                << "row " << row << " column " << column;
            EXPECT_NEAR(got[2], expected.z, 0.02 + 0.02 * expected.z)
                << "row " << row << " column " << column;
            ++compared;
        }
    }
    // Guards the skip above: if nearly all points were passed over, the loop would otherwise
    // succeed having compared nothing.
    EXPECT_GT(compared, 100);
}

// The studio's first row looks straight up; the bake keeps it at v = 0, its own first rows.
TEST_F(ControllerKitTest, BrightTopRowLandsNearTheBakesFirstRow) {
    // Row 0 is sampled at v = 1/64 and row 1 at 3/64, so just the first of the 32 rows is bright,
    // a thousand times the rest.
    const auto baked = bakeStudio(drawStudio(64, 32, [](double, double v) {
        return v < 1.0 / 32 ? m::Vec3{50, 50, 50} : m::Vec3{0.05, 0.05, 0.05};
    }));
    ASSERT_TRUE(baked);
    const FloatPixels& level0 = (*baked)[0];
    int brightest = -1;
    double best = -1;
    for (int row = 0; row < level0.height; ++row) {
        double sum = 0;
        for (int column = 0; column < level0.width; ++column)
            sum +=
                level0.rgba[(static_cast<std::size_t>(row) * 512 + static_cast<std::size_t>(column)) * 4 + 1];
        // Starting `best` at -1 lets row 0 count, and the strict comparison keeps the earliest row
        // on a tie.
        if (sum > best) best = sum, brightest = row;
    }
    // One studio row in 32 spans 8 of the bake's 256 rows, and twice that is allowed. A bake
    // turned upside down would peak near row 255.
    EXPECT_LT(brightest, 16);
}

TEST_F(ControllerKitTest, UploadImagePremultipliesAndRefusesWhatDoesNotFit) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> pixels;
        ImageBytes::Order order;
        bool premultiplied;
        std::vector<std::uint8_t> stored;
    };
    // Both cases must store the same bytes. The straight one is multiplied by its alpha: 128 × 128
    // / 255 = 64.25, stored as 64, and the opaque pixel is unchanged. The other is already
    // multiplied and just has red and blue swapped.
    const Case cases[] = {
        {"straight RGBA",
         {255, 128, 0, 128, 10, 20, 30, 255},
         ImageBytes::Order::rgba,
         false,
         {128, 64, 0, 128, 10, 20, 30, 255}},
        {"Cairo's BGRA, premultiplied",
         {0, 64, 128, 128, 30, 20, 10, 255},
         ImageBytes::Order::bgra,
         true,
         {128, 64, 0, 128, 10, 20, 30, 255}},
    };
    for (const Case& c : cases) {
        gl::MipTexture texture(2, 1, gl::TextureFormat::rgba8);
        EXPECT_TRUE(uploadImage(texture, {.width = 2,
                                          .height = 1,
                                          .pixels = c.pixels.data(),
                                          .size = c.pixels.size(),
                                          .order = c.order,
                                          .premultiplied = c.premultiplied}))
            << c.name;
        EXPECT_EQ(texture.readBytes(0), c.stored) << c.name;
    }

    const std::vector<std::uint8_t> before{1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<std::uint8_t> three(12, 200);
    struct Refused {
        const char* name;
        ImageBytes image;
    };
    // Each entry breaks one rule alone: three pixels have their full 12 bytes but exceed the
    // width, 7 bytes are one short of 2 × 1 × 4, and the null pointer comes with the right size.
    const Refused refused[] = {
        {"wider than the texture", {.width = 3, .height = 1, .pixels = three.data(), .size = three.size()}},
        {"too few bytes", {.width = 2, .height = 1, .pixels = three.data(), .size = 7}},
        {"no pixels", {.width = 2, .height = 1, .pixels = nullptr, .size = 8}},
    };
    for (const Refused& r : refused) {
        gl::MipTexture texture(2, 1, gl::TextureFormat::rgba8);
        // Known bytes go in first, so a refusal that had already written part of the picture would
        // show in the comparison.
        texture.upload(0, before.data());
        EXPECT_FALSE(uploadImage(texture, r.image)) << r.name;
        EXPECT_EQ(texture.readBytes(0), before) << r.name;
    }
    // The picture fits this texture in size, which leaves the half-float format as the reason for
    // refusal.
    gl::MipTexture halfFloat(2, 1, gl::TextureFormat::rgba16f);
    EXPECT_FALSE(
        uploadImage(halfFloat, {.width = 2, .height = 1, .pixels = three.data(), .size = three.size()}));
}

// The kit's opaque pipeline draws a square facing the camera into a four-sample target: a red paint stays
// red under the studio's light, and pale grey aluminium (clear anodising) stays grey.
TEST_F(ControllerKitTest, OpaquePipelineLightsPaintAndMetalInTheirOwnColours) {
    controllerKitWriteResources(m_folder);
    const auto kit = ControllerKit::shared(m_device);
    ASSERT_TRUE(kit);
    auto target = gl::MultisampleTarget::make(16, 16, kit->opaque.samples);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->samples(), std::min(4, gl::MultisampleTarget::largestSamples()));

    // Two triangles whose corners at ±1 fill the whole target under the identity matrix set below.
    // Each vertex is a position, a normal toward +z and a texture coordinate with v = 0 at the
    // top.
    const models3d::CV corners[6] = {
        {-1, -1, 0, 0, 0, 1, 0, 1}, {1, -1, 0, 0, 0, 1, 1, 1}, {1, 1, 0, 0, 0, 1, 1, 0},
        {-1, -1, 0, 0, 0, 1, 0, 1}, {1, 1, 0, 0, 0, 1, 1, 0},  {-1, 1, 0, 0, 0, 1, 0, 0},
    };
    GLuint vertexArray = 0, vertices = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &vertices);
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    for (GLuint attribute = 0; attribute < 3; ++attribute) glEnableVertexAttribArray(attribute);
    // The byte offsets follow from the eight floats of a vertex: the normal starts after three
    // (12) and the texture coordinate after six (24). They must change if the record's layout
    // does.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(models3d::CV), nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(models3d::CV), reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(models3d::CV), reinterpret_cast<void*>(24));

    const gl::Sampler general(gl::SamplerSettings{});
    const gl::Sampler tiling(gl::SamplerSettings{.repeat = true});
    // A sampler bound to a unit overrides the texture's own filtering and wrapping, so each unit
    // gets both a texture and a sampler.
    kit->studioMap->bind(models3d::kUnitEnv);
    general.bind(models3d::kUnitEnv);
    kit->studioBlurred->bind(models3d::kUnitPrefiltered);
    general.bind(models3d::kUnitPrefiltered);
    const auto& grey = kit->surfaceMaps.at(models3d::Surface::grey);
    // The maps are stored by position: the normal scan first, the roughness scan second.
    grey[0].bind(models3d::kUnitScanNormal);
    tiling.bind(models3d::kUnitScanNormal);
    grey[1].bind(models3d::kUnitScanRough);
    tiling.bind(models3d::kUnitScanRough);
    gl::UniformBuffer block(sizeof(models3d::U));

    struct Case {
        const char* name;
        models3d::Float4 base;
        float metal;
        bool grey;
    };
    const Case cases[] = {
        {"red paint", {0.8f, 0.15f, 0.1f, 0}, 0.0f, false},
        {"pale aluminium", {0.75f, 0.75f, 0.76f, 0}, 1.0f, true},
    };
    for (const Case& c : cases) {
        models3d::U u;
        // The square is drawn as it stands, at depth 0.5 and so in front of the cleared depth of
        // 1, with the eye on the side its normal faces.
        u.mvp = u.model = u.light = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        u.eye = {0, 0, 5, 1};
        u.base = c.base;
        u.extra = {0.5f, c.metal, 0, 0};
        block.update(&u, sizeof(u));
        block.bind(models3d::kBindingU);
        target->bind();
        // Clearing to black makes the brightness check meaningful: if nothing were drawn, the
        // three channels would sum to 0.
        glClearColor(0, 0, 0, 1);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        kit->opaque.apply();
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glDisable(GL_DEPTH_TEST);
        const gl::Image picture = target->read();
        const std::uint8_t* p = picture.pixel(8, 8);
        EXPECT_GT(p[0] + p[1] + p[2], 60) << c.name;  // lit, not black
        if (c.grey) {
            // The bytes are promoted to int before the subtraction, so a blue larger than the red
            // gives a negative difference and not a wrapped one.
            EXPECT_LE(std::abs(p[0] - p[2]), 12) << c.name;
        } else {
            EXPECT_GT(p[0], p[1] + 60) << c.name;
            EXPECT_GT(p[0], p[2] + 60) << c.name;
        }
    }
    glDeleteBuffers(1, &vertices);
    glDeleteVertexArrays(1, &vertexArray);
}

TEST(ControllerSurface, RawValuesZeroToFourOnly) {
    EXPECT_FALSE(models3d::surfaceFromRaw(-1));
    EXPECT_FALSE(models3d::surfaceFromRaw(5));
    // The order is part of the check: position equals raw value, and each name is the stem to
    // which "-normal" and "-rough" are added for the scan files.
    const char* names[] = {"ctl-grey", "ctl-black", "ctl-rubber", "ctl-blast", "galv"};
    for (int raw = 0; raw < 5; ++raw) {
        const auto surface = models3d::surfaceFromRaw(raw);
        ASSERT_TRUE(surface);
        EXPECT_EQ(models3d::rawValue(*surface), raw);
        EXPECT_EQ(models3d::resourceBaseName(*surface), names[raw]);
        EXPECT_EQ(models3d::kAllSurfaces[static_cast<std::size_t>(raw)], *surface);
    }
}

}  // namespace
}  // namespace tessaron
