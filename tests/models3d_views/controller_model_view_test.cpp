// The controller model view on the kit's harness with its renderer on EGL: the mouse through ImGui (y
// turned upward, Shift), the picture drawn at the renderer's pace, the rate it asks of the window, and
// the renderer let go the frame after the view is no longer drawn.
//
// llvmpipe compiles the controller shader for each pipeline state at its first draw: two whole models
// take some twenty seconds of a core in the sanitizer build, so these views draw a model cut to its paper
// shadow, which keeps the suite's GL tests small. (tools/sheet_pictures draws two whole models for the eye.)
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "kit_harness.h"
#include "models3d/controller_kit.h"
#include "models3d/controller_renderer.h"
#include "models3d/model_device.h"
#include "models3d/room_thread.h"
#include "models3d_views/controller_model_view.h"
#include "models3d_views/model_window.h"
#include "platform/core/main_queue.h"
#include "platform/core/resources.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/multisample_target.h"
#include "platform/gl/offscreen_context.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

const ImVec2 kModelViewSize{300, 200};

// The program ends the kit's prewarm before it exits, as a run does.
class EndPrewarm : public ::testing::Environment {
public:
    void TearDown() override { ControllerKit::endPrewarm(); }
};
[[maybe_unused]] ::testing::Environment* const kEndPrewarm =
    ::testing::AddGlobalTestEnvironment(new EndPrewarm);

// A small studio and every scan at 8 × 8.
void writeModelViewStudio(const std::filesystem::path& folder) {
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

// Where in the harness's window (y down) the view at the origin shows a point of part `index`.
ImVec2 windowPointOn(const ControllerRenderer& renderer, int index) {
    for (float y = 4; y < kModelViewSize.y; y += 2) {
        for (float x = 4; x < kModelViewSize.x; x += 2) {
            const auto hit = renderer.partHit({x, y}, kModelViewSize.x, kModelViewSize.y);
            if (hit && hit->index == index && std::abs(hit->point[0]) < 0.5f &&
                std::abs(hit->point[1]) < 0.5f)
                return {x, kModelViewSize.y - y};
        }
    }
    ADD_FAILURE() << "no point picks part " << index;
    return {0, 0};
}

class ModelViews : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        m_context = gl::OffscreenContext::create(&error);
        if (!m_context) GTEST_FAIL() << error.message();
        setResourceFolder(m_xdg.root() / "resources");
        writeModelViewStudio(m_xdg.root() / "resources");
        m_device = ModelDevice::make();
        ModelDevice::setShared(m_device);
        harness = std::make_unique<testkit::KitHarness>(ImVec2{400, 300});
        ModelWindow::hooks().pushCursor = [this](WindowCursor) { ++cursors; };
        ModelWindow::hooks().popCursor = [this] { --cursors; };
        ModelWindow::settle();
    }
    void TearDown() override {
        if (m_context) m_context->makeCurrent();
        harness.reset();  // the views' renderers go with the kit
        ModelWindow::hooks() = {};
        ModelWindow::setStagePace(60);
        ModelWindow::settle();
        ModelDevice::setShared(nullptr);
        m_device.reset();
        setResourceFolder({});
        MainQueue::shared().drain();
    }

    // A renderer of `profile` cut to its paper shadow, put in the view "model" before its first frame.
    std::weak_ptr<ControllerRenderer> placeCutRenderer(const ControllerModelView& view) {
        auto renderer = ControllerRenderer::create(m_device);
        EXPECT_TRUE(renderer);
        if (!renderer) return {};
        renderer->load(view.profile);
        EXPECT_EQ(renderer->meshes.front().material, 15);
        renderer->meshes.resize(1);
        harness->frame([&] {
            controllerTurnView("model").renderer = renderer;
            view.show("model", kModelViewSize);
        });
        return renderer;
    }

    testkit::TempXdg m_xdg;
    std::unique_ptr<gl::OffscreenContext> m_context;
    std::shared_ptr<ModelDevice> m_device;
    std::unique_ptr<testkit::KitHarness> harness;
    int cursors = 0;
};

TEST_F(ModelViews, WithoutADeviceTheViewIsEmpty) {
    ModelDevice::setShared(nullptr);
    ControllerModelView view;
    view.profile = ControllerProfile::lpd8();
    harness->frame([&] { view.show("model", kModelViewSize); });
    harness->pointer({150, 100}, true);
    harness->frame([&] {
        view.show("model", kModelViewSize);
        EXPECT_FALSE(controllerTurnView("model").renderer);
    });
    EXPECT_EQ(ModelWindow::fastestAsked(), 0);
}

// While the window's kit is made ahead on the kit's worker (in a context sharing the window's), the
// view is an empty room that keeps the window drawing and makes no renderer; once the kit is ready, the
// view's next frame makes its renderer on that kit, whose objects the window's context shares.
TEST_F(ModelViews, WhileTheKitIsMadeAheadTheViewWaitsEmptyThenTakesIt) {
    const std::shared_ptr<gl::OffscreenContext> worker = gl::OffscreenContext::createSharing();
    ASSERT_TRUE(worker);
    m_device->setWorkerContext(worker);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ControllerKit::hooks().makingPixels = [released] { released.wait(); };
    ControllerModelView view;
    view.profile = ControllerProfile::lpd8();
    view.hidden = true;  // nothing drawn: what matters is when the renderer comes
    ControllerKit::prewarm(false, 0);
    MainQueue::shared().drain();
    ASSERT_TRUE(ControllerKit::preparing(*m_device));
    for (int i = 0; i < 2; ++i) {
        ModelWindow::settle();
        harness->frame([&] {
            view.show("model", kModelViewSize);
            EXPECT_FALSE(controllerTurnView("model").renderer);
        });
        EXPECT_GT(ModelWindow::fastestAsked(), 0);
    }

    release.set_value();
    while (ControllerKit::preparing(*m_device)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::shared_ptr<ControllerRenderer> renderer;
    harness->frame([&] {
        view.show("model", kModelViewSize);
        renderer = controllerTurnView("model").renderer;
    });
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->kit, ControllerKit::shared(m_device));
    EXPECT_TRUE(glIsProgram(renderer->kit->opaque.program->id()));
    EXPECT_TRUE(glIsTexture(renderer->kit->studioBlurred->id()));
    renderer.reset();
    harness->frame([] {});  // the view goes, with its renderer
    ControllerKit::hooks() = {};
    m_device->setWorkerContext(nullptr);
}

TEST_F(ModelViews, TurningRaisesTheWindowsRateAndARestingModelLeavesTheStagesPace) {
    ControllerModelView view;
    view.profile = ControllerProfile::lpd8();
    const auto renderer = placeCutRenderer(view);
    ASSERT_FALSE(renderer.expired());
    const ControllerRenderer& r = *renderer.lock();
    ASSERT_TRUE(r.frameTarget);  // drawn in its first frame, at the view's size
    EXPECT_EQ(r.frameTarget->width(), 300);
    EXPECT_EQ(r.frameTarget->height(), 200);
    ModelWindow::setStagePace(10);
    ModelWindow::settle();

    // A press on empty space and a drag right and down: yaw follows x, tilt grows as the view's y falls.
    const auto show = [&] { view.show("model", kModelViewSize); };
    harness->pointer({4, 4}, true);
    harness->frame(show);
    harness->pointer({54, 24}, true);
    harness->frame(show);
    EXPECT_TRUE(r.held);
    EXPECT_FLOAT_EQ(r.yaw, 15);
    EXPECT_FLOAT_EQ(r.tilt, 8);
    EXPECT_EQ(ModelWindow::settle(), 60);
    harness->pointer({54, 24}, false);
    harness->frame(show);
    EXPECT_FALSE(r.held);

    // Eased back, it comes to rest, asks 4 and leaves the stage's 10.
    for (int i = 0; i < 400 && !r.resting; ++i) {
        ModelWindow::settle();
        harness->frame(show);
    }
    EXPECT_TRUE(r.resting);
    EXPECT_FLOAT_EQ(r.yaw, 0);
    EXPECT_EQ(ModelWindow::fastestAsked(), 4);
    EXPECT_EQ(ModelWindow::settle(), 10);

    // A hidden window asks 2; a hidden view pauses and asks nothing; then it wakes when shown.
    ModelWindow::hooks().isVisible = [] { return false; };
    harness->frame(show);
    ModelWindow::settle();
    harness->frame(show);
    EXPECT_EQ(ModelWindow::fastestAsked(), 2);
    EXPECT_EQ(ModelWindow::settle(), 10);
    ModelWindow::hooks().isVisible = {};
    view.hidden = true;
    harness->frame(show);
    harness->frame(show);
    EXPECT_TRUE(r.paused);
    EXPECT_EQ(ModelWindow::fastestAsked(), 0);
    view.hidden = false;
    harness->frame(show);
    EXPECT_FALSE(r.paused);
    EXPECT_GT(ModelWindow::fastestAsked(), 0);

    // Not drawn for a frame: the renderer is let go.
    harness->frame([] {});
    EXPECT_TRUE(renderer.expired());
}

TEST_F(ModelViews, PadsAndDialsPlayThroughImGuisMouse) {
    ControllerWatch watch{ControllerWatch::Opener{}};
    ControllerModelView view;
    view.watch = &watch;
    view.controller = MIDIController{3, "LPD8", "Akai Professional"};
    view.profile = ControllerProfile::lpd8();
    view.playable = true;
    const auto renderer = placeCutRenderer(view);
    ASSERT_FALSE(renderer.expired());
    const auto show = [&] { view.show("model", kModelViewSize); };
    // Past the power run's first moments, when the model takes no presses.
    for (int i = 0; i < 60; ++i) harness->frame(show, 0.05);
    const ControllerRenderer& r = *renderer.lock();
    int pad = -1, dial = -1;
    for (std::size_t i = 0; i < view.profile.parts.size(); ++i) {
        const auto& key = view.profile.parts[i].key;
        if (key && key->isNote() && pad < 0) pad = static_cast<int>(i);
        if (key && !key->isNote() && dial < 0) dial = static_cast<int>(i);
    }
    ASSERT_GE(pad, 0);
    ASSERT_GE(dial, 0);

    const ImVec2 padAt = windowPointOn(r, pad);
    harness->pointer(padAt, true);
    harness->frame(show);
    const std::uint8_t note = view.profile.parts[static_cast<std::size_t>(pad)].key->number;
    EXPECT_EQ(watch.held.get().at(3).count(note), 1u);
    harness->pointer(padAt, false);
    harness->frame(show);
    EXPECT_TRUE(watch.held.get().at(3).empty());

    // Shift held: 40 points up (the window's y falls) move the dial a sixteenth, with the up-down cursor.
    const ImVec2 dialAt = windowPointOn(r, dial);
    const std::uint8_t cc = view.profile.parts[static_cast<std::size_t>(dial)].key->number;
    harness->holdModifiers(false, true, false);
    harness->pointer(dialAt, true);
    harness->frame(show);
    EXPECT_EQ(cursors, 1);
    harness->pointer({dialAt.x, dialAt.y - 40}, true);
    harness->frame(show);
    EXPECT_DOUBLE_EQ(*watch.value(3, cc), 0.5625);
    harness->pointer({dialAt.x, dialAt.y - 40}, false);
    harness->frame(show);
    EXPECT_EQ(cursors, 0);
    harness->holdModifiers(false, false, false);
}

// On the room thread the view's first picture comes while the window's frames go on: with the room busy
// (as with a first-ever compile) each frame returns at once with an empty room and the busy cursor, the
// turn view's renderer one without GL; then the room's picture is shown, the drag turns the model there
// and the mouse reads the room's turn back, and the model eases back to rest there.
TEST_F(ModelViews, OnTheRoomThreadTheFirstPictureComesWhileTheWindowsFramesGoOn) {
    std::shared_ptr<RoomThread> room = RoomThread::start(gl::OffscreenContext::createForAnotherThread());
    ASSERT_TRUE(room);
    RoomThread::setShared(room);
    std::thread::id drawnOn;
    controllerModelViewHooks().loaded = [&drawnOn](ControllerRenderer& r) {
        drawnOn = std::this_thread::get_id();
        if (r.meshes.size() > 1) r.meshes.resize(1);  // the paper shadow
    };
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    room->post([released] { released.wait(); });

    ControllerModelView view;
    view.profile = ControllerProfile::lpd8();
    std::shared_ptr<ControllerRenderer> turnRenderer;
    std::optional<ControllerGrab::Kind> grab;
    GLuint shownTexture = 0;  // the texture the view's frame drew with
    const auto show = [&] {
        view.show("model", kModelViewSize);
        turnRenderer = controllerTurnView("model").renderer;
        grab = controllerTurnView("model").grab;
        shownTexture = 0;
        for (const ImDrawCmd& command : ImGui::GetWindowDrawList()->CmdBuffer) {
            if (command.TextureId != ImGui::GetIO().Fonts->TexID && command.TextureId != nullptr)
                shownTexture = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(command.TextureId));
        }
    };
    for (int i = 0; i < 3; ++i) {
        ModelWindow::settle();
        harness->frame(show);
        ASSERT_TRUE(turnRenderer);
        EXPECT_FALSE(turnRenderer->device);  // it answers the mouse; the room's renderer draws
        EXPECT_EQ(shownTexture, 0u);
        EXPECT_EQ(cursors, 1);  // the busy cursor
        EXPECT_GT(ModelWindow::fastestAsked(), 0);
    }

    release.set_value();
    for (int i = 0; i < 6000 && shownTexture == 0; ++i) {
        harness->frame(show);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::shared_ptr<ControllerRenderer> picker = turnRenderer;
    ASSERT_TRUE(picker);
    EXPECT_NE(drawnOn, std::this_thread::get_id());
    EXPECT_EQ(cursors, 0);
    // The picture the window shows, read in the window's context: the model's paper shadow.
    ASSERT_NE(shownTexture, 0u);
    GLint width = 0, height = 0;
    glBindTexture(GL_TEXTURE_2D, shownTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 200);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, shownTexture, 0);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    int inked = 0;
    for (std::size_t i = 3; i < pixels.size(); i += 4) inked += pixels[i] > 0;
    EXPECT_GT(inked, 500);

    // A drag right: the turn follows the mouse here and is handed over; released, the room eases it back.
    harness->pointer({4, 4}, true);
    harness->frame(show);
    harness->pointer({54, 4}, true);
    harness->frame(show);
    EXPECT_FLOAT_EQ(picker->yaw, 15);
    harness->pointer({54, 4}, false);
    harness->frame(show);
    bool eased = false;
    for (int i = 0; i < 6000 && !eased; ++i) {
        harness->frame(show);
        eased = picker->yaw == 0 && !grab;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(eased);
    turnRenderer.reset();

    harness->frame([] {});  // the view goes: its renderer goes on the room thread
    RoomThread::setShared(nullptr);
    room->end();
    controllerModelViewHooks() = {};
}

// The window's newest frame waits for the room in place of one the room has not begun: frames handed
// while the room draws come to one, drawn with the newest turn as soon as the room is free.
TEST_F(ModelViews, WhileTheRoomDrawsTheWindowsNewestFrameWaitsInPlaceOfTheOneBefore) {
    std::shared_ptr<RoomThread> room = RoomThread::start(gl::OffscreenContext::createForAnotherThread());
    ASSERT_TRUE(room);
    RoomThread::setShared(room);
    std::mutex lock;
    std::vector<float> yaws;  // the room renderer's turn as each frame began there
    controllerModelViewHooks().loaded = [&](ControllerRenderer& r) {
        if (r.meshes.size() > 1) r.meshes.resize(1);  // the paper shadow
        const std::lock_guard guard(lock);
        yaws.push_back(r.yaw);
    };
    const auto drawn = [&] {
        const std::lock_guard guard(lock);
        return yaws;
    };
    ControllerModelView view;
    view.profile = ControllerProfile::lpd8();
    float turned = 0;  // the turn the window's side follows the mouse with
    const auto show = [&] {
        view.show("model", kModelViewSize);
        turned = controllerTurnView("model").renderer->yaw;
    };
    // Until the first picture (the busy cursor goes): the mouse reaches the view only once it shows one.
    harness->frame(show);
    EXPECT_EQ(cursors, 1);
    for (int i = 0; i < 6000 && cursors != 0; ++i) {
        harness->frame(show);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(cursors, 0);
    room->finishJobs();

    std::promise<void> release;
    room->post([released = release.get_future().share()] { released.wait(); });
    const std::size_t before = drawn().size();
    harness->pointer({4, 4}, true);
    harness->frame(show);
    harness->pointer({54, 4}, true);
    harness->frame(show);
    harness->pointer({104, 4}, true);
    harness->frame(show);
    EXPECT_FLOAT_EQ(turned, 30);
    release.set_value();
    room->finishJobs();
    EXPECT_EQ(drawn().size(), before + 1) << "three frames handed while the room was held, one drawn";
    // The next frame begins with the turn the one drawn left: the newest handed, not the first.
    harness->frame(show);
    room->finishJobs();
    ASSERT_EQ(drawn().size(), before + 2);
    EXPECT_FLOAT_EQ(drawn().back(), 30);
    harness->pointer({104, 4}, false);
    harness->frame(show);
    room->finishJobs();

    harness->frame([] {});  // the view goes: its renderer goes on the room thread
    RoomThread::setShared(nullptr);
    room->end();
    controllerModelViewHooks() = {};
}

}  // namespace
}  // namespace tessaron
