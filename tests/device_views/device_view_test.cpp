// The device view's pointer, wheel, updates and pace, with its renderer on EGL: clicks on keys and the
// readout only while the device faces front, turning after 3 points, the crown by wheel and drag, the
// card camera's gestures and snaps, what wakes a paused view, the rate it asks of the window, and the
// text shown without a renderer. (tools/sheet_pictures draws the view in both studios for the eye.)
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "device_views/device_hit.h"
#include "device_views/device_room.h"
#include "device_views/device_view.h"
#include "devices/render/device_kit.h"
#include "kit_harness.h"
#include "models3d/model_device.h"
#include "models3d/room_thread.h"
#include "models3d_views/model_window.h"
#include "platform/core/main_queue.h"
#include "platform/core/resources.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"

namespace tessaron {
namespace {

constexpr double kDeviceW = 180, kDeviceH = 200;

// The point (y upward, as the turn view takes it) over face point `face`.
DeviceTurnView::Point deviceViewPoint(const DeviceGeometry& geometry, std::array<double, 2> face) {
    const auto at = projectOnFace(geometry, face, kDeviceW, kDeviceH);
    return {at[0], kDeviceH - at[1]};
}

DeviceTurnView::Point crownPoint(const DeviceGeometry& geometry) {
    const DeviceRect r = rollerRect(geometry, kDeviceW, kDeviceH);
    return {r.x + r.width / 2, kDeviceH - (r.y + r.height / 2)};
}

// One context and device for the suite; each test a turn view with a fresh renderer on a portrait look.
class DeviceViews : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_context = gl::OffscreenContext::create().release();
        if (!s_context) return;
        setResourceFolder(TESSARON_RESOURCE_DIR);
        s_device = new std::shared_ptr<ModelDevice>(ModelDevice::make());
        // The kit (the compiled program and the uploaded studio) is held for the suite, so that each
        // test's fresh renderer finds it made rather than compiling the program again.
        s_kit = new std::shared_ptr<const DeviceKit>(DeviceKit::shared(*s_device));
    }
    static void TearDownTestSuite() {
        if (s_context) s_context->makeCurrent();
        delete s_kit;
        delete s_device;
        delete s_context;
        s_kit = nullptr, s_device = nullptr, s_context = nullptr;
        setResourceFolder({});
    }
    void SetUp() override {
        MainQueue::adoptMainThread();
        ASSERT_TRUE(s_context && s_context->makeCurrent());
        DeviceRenderer::Setup setup = DeviceRenderer::create(*s_device);
        ASSERT_TRUE(setup.renderer) << setup.failure;
        turn.renderer = std::move(setup.renderer);
        turn.renderer->pictures = nullptr;
        view.onKey = [this](int i) { keys.push_back(i); };
        view.onReadout = [this] { ++readouts; };
        view.onRoll = [this](double d) { rolls.push_back(d); };
        turn.start(view, false);
        turn.update(view, false);
    }
    void TearDown() override {
        turn.renderer.reset();
        MainQueue::shared().drain();
    }
    DeviceRenderer& r() { return *turn.renderer; }
    void click(DeviceTurnView::Point p, double dx = 0) {
        turn.mouseDown(p, kDeviceW, kDeviceH, false);
        if (dx != 0) turn.mouseDragged({p[0] + dx, p[1]}, 0, kDeviceW, kDeviceH);
        turn.mouseUp({p[0] + dx, p[1]}, kDeviceW, kDeviceH);
    }

    DeviceView view;
    DeviceTurnView turn;
    std::vector<int> keys;
    int readouts = 0;
    std::vector<double> rolls;
    static inline gl::OffscreenContext* s_context = nullptr;
    static inline std::shared_ptr<ModelDevice>* s_device = nullptr;
    static inline std::shared_ptr<const DeviceKit>* s_kit = nullptr;
};

TEST_F(DeviceViews, ClicksReachKeysAndTheReadoutOnlyFacingFrontAndUnturned) {
    const DeviceGeometry& g = r().geometry;
    ASSERT_EQ(g.keyXs.size(), 5u);
    const auto key3 = deviceViewPoint(g, {g.keyXs[3], *g.keyY});
    const auto readout = std::find_if(g.screens.begin(), g.screens.end(), [](const auto& s) {
        return s.kind == DeviceGeometry::Screen::readout;
    });
    ASSERT_NE(readout, g.screens.end());
    struct Case {
        const char* name;
        float yaw;
        DeviceTurnView::Point at;
        double drag;
        std::vector<int> keys;
        int readouts;
    };
    const Case cases[] = {
        {"a key at 0.5°", 0.5f, key3, 0, {3}, 0},
        {"a key at 1.5°", 1.5f, key3, 0, {}, 0},
        {"the readout", 0, deviceViewPoint(g, {readout->cx, readout->cy}), 0, {}, 1},
        {"the crown", 0, crownPoint(g), 0, {}, 0},
        {"nothing", 0, {2, 2}, 0, {}, 0},
        {"a 3-point drag is a click", 0, key3, 3, {3}, 0},
        {"a 4-point drag turns", 0, key3, 4, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keys.clear();
        readouts = 0;
        r().yaw = c.yaw;
        click(c.at, c.drag);
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(readouts, c.readouts);
        EXPECT_FALSE(r().held);
    }
    EXPECT_FLOAT_EQ(r().yaw, 0.55f * 4);
    EXPECT_TRUE(rolls.empty());
}

TEST_F(DeviceViews, ADragTurnsTheDeviceWhichSpringsBackOnRelease) {
    turn.mouseDown({20, 20}, kDeviceW, kDeviceH, false);
    turn.mouseDragged({120, 25}, 0, kDeviceW, kDeviceH);
    EXPECT_FLOAT_EQ(r().yaw, 55);
    EXPECT_TRUE(r().held);
    r().springYaw();
    EXPECT_FLOAT_EQ(r().yaw, 55);  // held: no spring
    turn.paused = true;
    turn.mouseUp({120, 25}, kDeviceW, kDeviceH);
    EXPECT_FALSE(r().held);
    EXPECT_FALSE(turn.paused);
    EXPECT_TRUE(keys.empty());
    for (int i = 0; i < 600 && r().yaw != 0; ++i) r().springYaw();
    EXPECT_NEAR(r().yaw, 0, 0.01);
}

TEST_F(DeviceViews, TheCrownRollsByWheelAndDragOnlyFacingFront) {
    const auto crown = crownPoint(r().geometry);
    const ScrollEvent line{0, 1, false, false}, precise{0, 40, true, false}, flipped{0, 1, false, true};
    EXPECT_TRUE(turn.scroll(line, crown, kDeviceW, kDeviceH, false));
    EXPECT_TRUE(turn.scroll(precise, crown, kDeviceW, kDeviceH, false));
    EXPECT_TRUE(turn.scroll(flipped, crown, kDeviceW, kDeviceH, false));
    EXPECT_FALSE(turn.scroll(line, {2, 2}, kDeviceW, kDeviceH, false));  // passed on to the scroll view
    ASSERT_EQ(rolls.size(), 3u);
    EXPECT_DOUBLE_EQ(rolls[0], 0.025);
    EXPECT_DOUBLE_EQ(rolls[1], 0.1);
    EXPECT_DOUBLE_EQ(rolls[2], -0.025);
    // A drag of 16 points down (y falls, the event's delta +16) rolls −0.1; the device does not turn.
    rolls.clear();
    turn.mouseDown(crown, kDeviceW, kDeviceH, false);
    EXPECT_FALSE(r().held);
    turn.mouseDragged({crown[0], crown[1] - 16}, 16, kDeviceW, kDeviceH);
    turn.mouseUp({crown[0], crown[1] - 16}, kDeviceW, kDeviceH);
    EXPECT_EQ(rolls, std::vector<double>{-0.1});
    EXPECT_FLOAT_EQ(r().yaw, 0);
    // Turned away, the crown takes nothing.
    rolls.clear();
    r().yaw = 30;
    EXPECT_FALSE(turn.scroll(line, crown, kDeviceW, kDeviceH, false));
    turn.mouseDown(crown, kDeviceW, kDeviceH, false);
    turn.mouseDragged({crown[0], crown[1] - 16}, 16, kDeviceW, kDeviceH);
    turn.mouseUp({crown[0], crown[1] - 16}, kDeviceW, kDeviceH);
    EXPECT_TRUE(rolls.empty());
}

TEST_F(DeviceViews, TheCardCameraTurnsSnapsTiltsSlidesPansAndZooms) {
    DeviceRenderer::CardCamera card;
    card.pitch = 10;
    card.span = 400;
    view.card = card;
    view.cardMoves = true;
    turn.update(view, false);
    ASSERT_EQ(r().cardCamera, card);
    ASSERT_EQ(r().cardGiven, card);

    // Turns released at these yaws (from the press at 0) give the card these yaws.
    const std::pair<float, float> snaps[] = {{265, 270}, {95, 95}, {-3, 0}, {183, 180}};
    for (const auto& [released, snapped] : snaps) {
        r().yaw = 0;
        turn.mouseDown({10, 10}, kDeviceW, kDeviceH, false);
        EXPECT_TRUE(r().held);
        turn.mouseDragged({10 + released / 0.55, 10}, 0, kDeviceW, kDeviceH);
        EXPECT_NEAR(r().yaw, released, 1e-3);
        turn.mouseUp({10 + released / 0.55, 10}, kDeviceW, kDeviceH);
        EXPECT_FALSE(r().held);
        EXPECT_NEAR(r().cardCamera->yaw, snapped, 1e-3) << released;
    }
    // A drag up tilts 0.3° a point, held within −40…70.
    turn.mouseDown({10, 10}, kDeviceW, kDeviceH, false);
    turn.mouseDragged({10, 30}, 0, kDeviceW, kDeviceH);
    EXPECT_FLOAT_EQ(r().cardCamera->pitch, 4);
    turn.mouseDragged({10, 1000}, 0, kDeviceW, kDeviceH);
    EXPECT_FLOAT_EQ(r().cardCamera->pitch, -40);
    turn.mouseUp({10, 1000}, kDeviceW, kDeviceH);
    // A slide moves the shift by the drag over half the view.
    const auto shift = r().cardCamera->shift;
    turn.mouseDown({10, 10}, kDeviceW, kDeviceH, true);
    turn.mouseDragged({10 + kDeviceW / 4, 10}, 0, kDeviceW, kDeviceH);
    turn.mouseUp({10 + kDeviceW / 4, 10}, kDeviceW, kDeviceH);
    EXPECT_FLOAT_EQ(r().cardCamera->shift[0], shift[0] + 0.5f);
    // Precise scrolling pans; wheel lines zoom; Ctrl + scroll zooms; the crown takes none of them.
    const auto panned = r().cardCamera->shift;
    EXPECT_TRUE(turn.scroll({9, 0, true, false}, crownPoint(r().geometry), kDeviceW, kDeviceH, false));
    EXPECT_FLOAT_EQ(r().cardCamera->shift[0], panned[0] + 0.1f);
    const float span = r().cardCamera->span;
    EXPECT_TRUE(turn.scroll({0, 10, false, false}, {2, 2}, kDeviceW, kDeviceH, false));
    EXPECT_NEAR(r().cardCamera->span, span * std::exp(-0.6), 1e-2);
    EXPECT_TRUE(turn.scroll({0, -100, true, false}, {2, 2}, kDeviceW, kDeviceH, true));
    EXPECT_NEAR(r().cardCamera->span, span, 1e-2);
    EXPECT_TRUE(rolls.empty());

    // The same card again asks for no frame and keeps the user's edits; a new one replaces both.
    turn.redraw = false;
    turn.update(view, false);
    EXPECT_FALSE(turn.redraw);
    EXPECT_NE(r().cardCamera, card);  // the user's edits stay
    card.span = 900;
    view.card = card;
    turn.paused = true;
    turn.update(view, false);
    EXPECT_FALSE(turn.paused);
    EXPECT_TRUE(turn.redraw);
    EXPECT_EQ(r().cardCamera, card);
    EXPECT_EQ(r().cardGiven, card);
}

TEST_F(DeviceViews, VolumeReadoutRateAndLookWakeAPausedView) {
    struct Case {
        const char* name;
        std::function<void(DeviceView&)> change;
    };
    const Case cases[] = {
        {"the volume", [](DeviceView& v) { v.volume = 0.3; }},
        {"the crown at rest", [](DeviceView& v) { v.rollerRests = !v.rollerRests; }},
        {"a look", [](DeviceView& v) { v.look.keyLit = !v.look.keyLit; }},
        {"the studio", [](DeviceView& v) { v.studio = DeviceStudio::darkStudio(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        turn.update(view, false);
        turn.paused = true;
        turn.redraw = false;
        turn.update(view, false);
        EXPECT_FALSE(turn.redraw);
        c.change(view);
        turn.update(view, false);
        EXPECT_TRUE(turn.redraw);
    }
    EXPECT_TRUE(r().studio.dark);
    // A readout rate counts only with a live stage's model; without one it is 0.
    view.readoutRate = 15;
    turn.paused = true;
    turn.update(view, false);
    EXPECT_EQ(r().readoutRate, 0);
}

// The view itself on the kit's harness: a click through ImGui, the wheel through the scroll filter, the
// rate asked of the window, and the renderer let go when the view is no longer drawn.
TEST_F(DeviceViews, TheViewPlaysThroughImGuiAndAsksItsRate) {
    ModelDevice::setShared(*s_device);
    testkit::KitHarness harness({kDeviceW, kDeviceH});
    s_context->makeCurrent();
    int pushed = 0;
    ModelWindow::hooks().pushCursor = [&](WindowCursor) { ++pushed; };
    ModelWindow::hooks().popCursor = [&] { --pushed; };
    ModelWindow::settle();
    const auto show = [&] {
        view.show("device", {static_cast<float>(kDeviceW), static_cast<float>(kDeviceH)});
    };
    harness.frame(show);
    DeviceRenderer* made = nullptr;
    harness.frame([&] {
        show();
        made = deviceTurnView("device").renderer.get();
    });
    ASSERT_TRUE(made);
    made->pictures = nullptr;
    EXPECT_EQ(ModelWindow::fastestAsked(), made->preferredFps);

    // A key clicked through ImGui's mouse.
    const DeviceGeometry& g = made->geometry;
    const auto key = projectOnFace(g, {g.keyXs[1], *g.keyY}, kDeviceW, kDeviceH);
    harness.pointer({static_cast<float>(key[0]), static_cast<float>(key[1])}, false);
    harness.frame(show);
    EXPECT_EQ(pushed, 1);  // the open hand
    harness.pointer({static_cast<float>(key[0]), static_cast<float>(key[1])}, true);
    harness.frame(show);
    harness.pointer({static_cast<float>(key[0]), static_cast<float>(key[1])}, false);
    harness.frame(show);
    EXPECT_EQ(keys, std::vector<int>{1});

    // The wheel over the crown rolls it; away from it the event passes.
    const DeviceRect crown = rollerRect(g, kDeviceW, kDeviceH);
    harness.pointer(
        {static_cast<float>(crown.x + crown.width / 2), static_cast<float>(crown.y + crown.height / 2)});
    harness.frame(show);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    wheel.wheel.preciseY = 1;
    EXPECT_TRUE(ScrollNudge::shared().filter(wheel));
    EXPECT_EQ(rolls, std::vector<double>{0.025});
    harness.pointer({2, 2});
    harness.frame(show);
    EXPECT_FALSE(ScrollNudge::shared().filter(wheel));

    // Turning asks 60 over a stage at 10; a hidden window asks 10; the stage's own rate stays when
    // the view asks less.
    ModelWindow::setStagePace(10);
    ModelWindow::settle();
    harness.pointer({2, 2}, true);
    harness.frame(show);
    harness.pointer({40, 2}, true);
    harness.frame(show);
    EXPECT_EQ(ModelWindow::settle(), 60);
    harness.pointer({40, 2}, false);
    harness.frame(show);
    ModelWindow::hooks().isVisible = [] { return false; };
    ModelWindow::settle();
    harness.frame(show);
    harness.frame(show);
    EXPECT_EQ(made->preferredFps, 10);
    EXPECT_EQ(ModelWindow::settle(), 10);
    ModelWindow::hooks().isVisible = {};
    ModelWindow::setStagePace(60);

    // Not drawn for a frame: the view goes with its renderer and its cursor.
    harness.frame([] {});
    EXPECT_EQ(pushed, 0);
    harness.frame([&] { EXPECT_FALSE(deviceTurnView("device").renderer); });
    ModelWindow::hooks() = {};
    ModelDevice::setShared(nullptr);
}

// A room thread of the test's own, in a context of its own, that can be held from drawing.
struct TestRoom {
    std::shared_ptr<RoomThread> thread = RoomThread::start(gl::OffscreenContext::createForAnotherThread());
    std::mutex lock;
    std::condition_variable opened;
    bool held = false;

    TestRoom() { RoomThread::setShared(thread); }
    ~TestRoom() {
        open();
        RoomThread::setShared(nullptr);
        if (thread) thread->end();
    }
    // Holds the room thread until open().
    void hold() {
        {
            const std::lock_guard<std::mutex> guard(lock);
            held = true;
        }
        thread->post([this] {
            std::unique_lock<std::mutex> guard(lock);
            opened.wait(guard, [this] { return !held; });
        });
    }
    void open() {
        {
            const std::lock_guard<std::mutex> guard(lock);
            held = false;
        }
        opened.notify_all();
    }
};

// Whether the texture `id` (RGBA8, in the current context) has more than one colour in its middle half.
bool showsSomething(unsigned id) {
    GLint width = 0, height = 0;
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    std::set<std::array<std::uint8_t, 3>> colours;
    for (int y = height / 4; y < height * 3 / 4; ++y)
        for (int x = width / 4; x < width * 3 / 4; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x)) *
                                  4;
            colours.insert({rgba[i], rgba[i + 1], rgba[i + 2]});
        }
    return colours.size() > 1;
}

// With a room thread, the view's renderer is made and draws there: while the room has not drawn, the
// window's frames go on with nothing in the view and the busy cursor over it; then the room's first
// picture shows, and a click reaches a key through the geometry the room's frame left. The room's kit,
// made ahead by its prewarm, is the one the view draws with, and stays on the room after the view goes.
TEST_F(DeviceViews, WithARoomThreadTheFirstPictureComesFromItWhileTheWindowsFramesGoOn) {
    ModelDevice::setShared(*s_device);
    testkit::KitHarness harness({kDeviceW, kDeviceH});
    s_context->makeCurrent();
    std::vector<WindowCursor> cursors;
    ModelWindow::hooks().pushCursor = [&](WindowCursor c) { cursors.push_back(c); };
    ModelWindow::hooks().popCursor = [&] { cursors.pop_back(); };
    {
        TestRoom room;
        ASSERT_TRUE(room.thread);
        // The room's kit as its prewarm made it, and as the room has it later.
        const auto roomKit = [&] {
            const DeviceKit* kit = nullptr;
            room.thread->post([&kit] { kit = DeviceKit::shared(DeviceRoom::roomDevice(), nullptr).get(); });
            room.thread->finishJobs();
            return kit;
        };
        DeviceRoom::prewarm(room.thread);
        const DeviceKit* prewarmed = roomKit();
        ASSERT_NE(prewarmed, nullptr);
        room.hold();
        const auto show = [&] {
            view.show("device", {static_cast<float>(kDeviceW), static_cast<float>(kDeviceH)});
        };
        unsigned presented = 0;
        view.present = [&](unsigned texture, ImVec2, ImVec2) { presented = texture; };
        const DeviceTurnView* roomTurn = nullptr;
        harness.pointer({2, 2});
        for (int i = 0; i < 5; ++i) {
            harness.frame([&] {
                show();
                roomTurn = &deviceTurnView("device");
            });
        }
        EXPECT_EQ(presented, 0u) << "nothing shown before the room has drawn";
        EXPECT_FALSE(roomTurn->renderer) << "no renderer on the window's thread";
        EXPECT_TRUE(roomTurn->room);
        EXPECT_EQ(cursors, std::vector<WindowCursor>{WindowCursor::wait});

        room.open();
        for (int i = 0; i < 400 && !presented; ++i) {
            room.thread->finishJobs();
            harness.frame(show);
        }
        ASSERT_NE(presented, 0u);
        EXPECT_TRUE(showsSomething(presented));
        harness.frame(show);
        EXPECT_EQ(cursors, std::vector<WindowCursor>{WindowCursor::openHand});

        // A key clicked: the hit test reads the room's last frame.
        ASSERT_TRUE(roomTurn->seenOnce);
        const DeviceGeometry g = roomTurn->seen.geometry;
        ASSERT_EQ(g.keyXs.size(), 5u);
        const auto key = projectOnFace(g, {g.keyXs[2], *g.keyY}, kDeviceW, kDeviceH);
        const ImVec2 at{static_cast<float>(key[0]), static_cast<float>(key[1])};
        harness.pointer(at, true);
        harness.frame(show);
        harness.pointer(at, false);
        harness.frame(show);
        EXPECT_EQ(keys, std::vector<int>{2});

        // Not drawn for a frame: the view goes, its renderer let go on the room thread.
        harness.frame([] {});
        harness.frame([&] { EXPECT_FALSE(deviceTurnView("device").room); });
        room.thread->finishJobs();
        EXPECT_EQ(roomKit(), prewarmed) << "the prewarmed kit is kept on the room";
    }
    EXPECT_TRUE(cursors.empty());
    ModelWindow::hooks() = {};
    ModelDevice::setShared(nullptr);
}

// The room begins a frame queued while it draws the one before: the view may queue the next as soon as
// the room has begun the last, before it took that one, and takes each drawn in turn; the last queued is
// untaken until it is taken.
TEST_F(DeviceViews, AFrameIsQueuedOnceTheRoomHasBegunTheOneBefore) {
    ModelDevice::setShared(*s_device);
    s_context->makeCurrent();
    {
        TestRoom room;
        ASSERT_TRUE(room.thread);
        DeviceRoom deviceRoom(room.thread);
        std::mutex lock;
        std::vector<int> edited;
        const auto frame = [&](int n) {
            DeviceRoom::Frame f;
            f.edits.push_back([&, n](DeviceRenderer&) {
                const std::lock_guard<std::mutex> guard(lock);
                edited.push_back(n);
            });
            return f;
        };
        room.hold();
        ASSERT_TRUE(deviceRoom.queue(frame(1)));
        EXPECT_TRUE(deviceRoom.busy());
        EXPECT_FALSE(deviceRoom.queue(frame(2))) << "one waits for the room already";
        // The room held again once it has drawn the first, and let go at the end whatever happens.
        std::promise<void> drew, release;
        std::future<void> drawn = drew.get_future();
        bool released = false;
        const auto letGo = [&] {
            if (!std::exchange(released, true)) release.set_value();
        };
        struct LetGo {
            std::function<void()> go;
            ~LetGo() { go(); }
        } atEnd{[&] {
            letGo();
            room.thread->finishJobs();  // before what its jobs touch goes
        }};
        room.thread->post([&drew, hold = release.get_future().share()] {
            drew.set_value();
            hold.wait();
        });
        room.open();
        drawn.wait();
        EXPECT_FALSE(deviceRoom.busy());
        EXPECT_TRUE(deviceRoom.queue(frame(3))) << "queued before the first was taken";
        const std::optional<DeviceRoom::Done> first = deviceRoom.take();
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->failure.empty()) << first->failure;
        EXPECT_FALSE(deviceRoom.take()) << "the third is not drawn yet";
        EXPECT_TRUE(deviceRoom.untaken()) << "the third is on its way";
        letGo();
        room.thread->finishJobs();
        EXPECT_TRUE(deviceRoom.take());
        EXPECT_FALSE(deviceRoom.untaken());
        const std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(edited, (std::vector<int>{1, 3}));
    }
    ModelDevice::setShared(nullptr);
}

TEST(DeviceViewWithoutRenderer, ShowsItsTextAndCallsNothing) {
    testkit::KitHarness harness({200, 120});
    int called = 0;
    DeviceView view;
    view.onKey = [&](int) { ++called; };
    view.onReadout = [&] { ++called; };
    view.onRoll = [&](double) { ++called; };
    const auto show = [&] { view.show("device", {200, 120}); };
    harness.pointer({100, 60}, true);
    harness.frame(show);
    harness.pointer({150, 60}, false);
    const gl::Image image = harness.render(show);
    EXPECT_EQ(called, 0);
    // The text's ink sits in the middle of the view.
    const auto ink = testkit::inkBounds(image, RGB{0, 0, 0});
    EXPECT_GT(ink[2] - ink[0], 40);
    EXPECT_LT(ink[0], 100);
    EXPECT_GT(ink[2], 100);
}

}  // namespace
}  // namespace tessaron
