// The mini player on a real window under Xvfb (no window manager): entering moves and resizes the X
// window to the mini window's computed frame, leaving gives the full frame back.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_model_fixture.h"
#include "platform/core/clock.h"
#include "platform/window/window_host.h"

// Xlib's macros (None, Bool) would clash with the headers above.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace tessaron {
namespace {

class MiniWindowTest : public AppModelTest {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "DISPLAY is not set: start Xvfb (scripts/test_services.sh)";
        WindowError error;
        host = WindowHost::open(&error);
        ASSERT_TRUE(host) << error.message();
    }
    void TearDown() override {
        model.reset();
        host.reset();
    }

    // The X window's place and size as the X server has them.
    WindowControl::Frame xFrame() const {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(host->window(), &info) || info.subsystem != SDL_SYSWM_X11) return {};
        ::Display* display = info.info.x11.display;
        XSync(display, False);
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, info.info.x11.window, &attributes);
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, &x, &y,
                              &child);
        return {x, y, attributes.width, attributes.height};
    }
    // Runs frames until the X window has `frame` (up to 10 s); answers what it has then.
    WindowControl::Frame waitForFrame(const WindowControl::Frame& frame) {
        WindowControl::Frame shown = xFrame();
        for (int i = 0; i < 1000 && !(shown == frame); ++i) {
            host->runFrame();
            shown = xFrame();
        }
        return shown;
    }

    std::unique_ptr<WindowHost> host;
};

TEST_F(MiniWindowTest, EnteringAndLeavingMoveAndResizeTheWindow) {
    AppServices s = services();
    s.windows = host.get();
    AppModel& m = start(std::move(s));
    host->onFrame([] {});
    for (int i = 0; i < 1000 && !host->isVisible(); ++i) host->runFrame();
    ASSERT_TRUE(host->isVisible());

    const std::optional<WindowControl::Frame> area = host->usableBounds();
    ASSERT_TRUE(area);
    // A full window well inside the screen.
    const WindowControl::Frame full{area->x + 40, area->y + 30, 1240, 800};
    host->setFrame(full);
    ASSERT_EQ(waitForFrame(full), full);

    // Portrait, the window's shape, scale 1: 373 × 392, its top-right corner at the full window's.
    m.setMini(true);
    const WindowControl::Frame mini{full.x + full.width - 373, full.y, 373, 392};
    EXPECT_EQ(waitForFrame(mini), mini);
    EXPECT_EQ(host->frame(), mini);

    m.setMini(false);
    EXPECT_EQ(waitForFrame(full), full);
}

// Under a window manager that draws title bars (openbox, started here on the test's display), trips to the
// mini player and back leave the full window where it was, and the mini window where it was: the place
// kept is the inside's, and the inside is put back there whatever frame the window manager draws.
TEST_F(MiniWindowTest, RoundTripsUnderAFramingWindowManagerKeepThePlace) {
    if (std::system("command -v openbox > /dev/null") != 0) GTEST_SKIP() << "openbox is not installed";
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(host->window(), &info));
    ::Display* display = info.info.x11.display;
    const pid_t manager = ::fork();
    ASSERT_GE(manager, 0);
    if (manager == 0) {
        ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    struct ManagerGone {
        pid_t pid;
        ~ManagerGone() {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    } gone{manager};
    // Openbox says it is there on the root window once it manages.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    bool managing = false;
    for (int i = 0; i < 400 && !managing; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XSync(display, False);
        if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType,
                               &type, &format, &count, &after, &data) == Success &&
            data) {
            managing = count == 1;
            XFree(data);
        }
        if (!managing) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(managing) << "openbox did not start";

    AppServices s = services();
    s.windows = host.get();
    AppModel& m = start(std::move(s));
    host->onFrame([] {});
    for (int i = 0; i < 1000 && !host->isVisible(); ++i) host->runFrame();
    ASSERT_TRUE(host->isVisible());
    const std::optional<WindowControl::Frame> area = host->usableBounds();
    ASSERT_TRUE(area);
    const WindowControl::Frame full{area->x + 120, area->y + 90, 1240, 800};
    // Until openbox has framed the window, it may still move it.
    for (int i = 0; i < 60; ++i) host->runFrame();
    host->setFrame(full);
    ASSERT_EQ(waitForFrame(full), full);
    // Openbox frames it: a title bar above the inside.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(
        XGetWindowProperty(display, info.info.x11.window, XInternAtom(display, "_NET_FRAME_EXTENTS", False),
                           0, 4, False, AnyPropertyType, &type, &format, &count, &after, &data),
        Success);
    ASSERT_TRUE(data && count == 4);
    const long titleBar = reinterpret_cast<const long*>(data)[2];
    XFree(data);
    EXPECT_GT(titleBar, 0) << "openbox drew no title bar";

    for (int trip = 0; trip < 10; ++trip) {
        // The first trip puts the mini window at the full window's top-right corner, the next ones where
        // it was left.
        const WindowControl::Frame mini =
            trip == 0 ? WindowControl::Frame{full.x + full.width - 373, full.y, 373, 392}
                      : WindowControl::Frame{area->x + 40, area->y + 60, 373, 392};
        m.setMini(true);
        ASSERT_EQ(waitForFrame(mini), mini) << "trip " << trip;
        // The mini window dragged elsewhere: the full window still comes back where it was.
        const WindowControl::Frame moved{area->x + 40, area->y + 60, 373, 392};
        host->setFrame(moved);
        ASSERT_EQ(waitForFrame(moved), moved) << "trip " << trip;
        m.setMini(false);
        // The program's next frame sets the full window's least size, as it does after every trip.
        host->runFrame();
        host->setSizeLimits({640, 480}, std::nullopt);
        ASSERT_EQ(waitForFrame(full), full) << "trip " << trip;
    }
    EXPECT_EQ(host->frame(), full);
}

// The host's notices of the main window's full screen, in order, and no resize end for a size the
// application set.
TEST_F(MiniWindowTest, TheHostTellsFullScreenChangesAndNoResizeOfItsOwn) {
    setHostClockForTesting({});  // the host's times are real here
    std::vector<std::string> told;
    using Notice = WindowControl::Notice;
    std::vector<std::shared_ptr<void>> held;
    for (auto [notice, name] : {std::pair{Notice::didEnterFullScreen, "did-enter"},
                                std::pair{Notice::willExitFullScreen, "will-exit"},
                                std::pair{Notice::didExitFullScreen, "did-exit"},
                                std::pair{Notice::didEndLiveResize, "resize-end"}})
        held.push_back(host->observe(notice, [&told, n = std::string(name)](WindowControl::Window w) {
            told.push_back(n + (w == WindowControl::Window::main ? "" : " (other)"));
        }));
    host->onFrame([] {});
    for (int i = 0; i < 1000 && !host->isVisible(); ++i) host->runFrame();
    ASSERT_TRUE(host->isVisible());
    auto runUntil = [&](std::size_t count) {
        for (int i = 0; i < 1000 && told.size() < count; ++i) host->runFrame();
    };
    host->setFrame({50, 60, 900, 700});
    host->setFullScreen(true);
    runUntil(1);
    EXPECT_TRUE(host->isFullScreen());
    host->setFullScreen(false);
    runUntil(3);
    const double until = hostSeconds() + 0.5;  // a resize end would come 0.25 s after its last change
    while (hostSeconds() < until) host->runFrame();
    EXPECT_EQ(told, (std::vector<std::string>{"did-enter", "will-exit", "did-exit"}));
}

// The mini window's outline cuts the X window: the union of its rounded rectangles, corners cut row by
// row; an empty outline gives the whole window back.
TEST_F(MiniWindowTest, TheOutlineCutsTheWindow) {
    host->onFrame([] {});
    for (int i = 0; i < 1000 && !host->isVisible(); ++i) host->runFrame();
    ASSERT_TRUE(host->isVisible());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(host->window(), &info));
    ::Display* display = info.info.x11.display;
    const ::Window window = info.info.x11.window;
    auto inside = [&](int x, int y) {
        XSync(display, False);
        int count = 0, ordering = 0;
        XRectangle* rects = XShapeGetRectangles(display, window, ShapeBounding, &count, &ordering);
        bool in = false;
        for (int i = 0; i < count; ++i)
            in = in || (x >= rects[i].x && x < rects[i].x + rects[i].width && y >= rects[i].y &&
                        y < rects[i].y + rects[i].height);
        if (rects) XFree(rects);
        return in;
    };

    host->setShape({{0, 0, 100, 60, 10}, {90, 20, 20, 30, 3}});
    const struct {
        int x, y;
        bool in;
    } points[] = {{50, 30, true},  {0, 0, false},   {1, 1, false},    {10, 0, true},   {0, 10, true},
                  {99, 59, false}, {105, 30, true}, {105, 10, false}, {50, 60, false}, {109, 20, false}};
    for (const auto& p : points) EXPECT_EQ(inside(p.x, p.y), p.in) << p.x << "," << p.y;

    host->setShape({});
    int bounding = 0, clip = 0, bx = 0, by = 0, cx = 0, cy = 0;
    unsigned bw = 0, bh = 0, cw = 0, ch = 0;
    XSync(display, False);
    XShapeQueryExtents(display, window, &bounding, &bx, &by, &bw, &bh, &clip, &cx, &cy, &cw, &ch);
    EXPECT_FALSE(bounding) << "the whole window again";
}

}  // namespace
}  // namespace tessaron
