// The window drag area on a real window of a display of the test's own: a press and drag on the bare
// background moves the window with the pointer, through the window host.
#include "window/window_drag_area.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/window/window_host.h"
#include "testkit/private_display.h"

namespace tessaron {
namespace {

TEST(WindowDragAreaOnDisplay, ADragOnTheMarginMovesTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: start Xvfb (scripts/test_services.sh)";
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
    testkit::PrivateDisplay display;
    ASSERT_TRUE(display.ready()) << "Xvfb did not start";
    WindowError error;
    std::unique_ptr<WindowHost> host = WindowHost::open(&error);
    ASSERT_TRUE(host) << error.message();
    host->setFrame({0, 0, 800, 600});

    WindowDragArea::Window window;
    window.moveWithPointer = [&] { host->moveWithPointer(); };
    int presses = 0;
    host->onFrame([&] {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("##background", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        if (WindowDragArea::handle(window, 0) == WindowDragArea::Action::drag) ++presses;
        ImGui::End();
    });
    for (int i = 0; i < 10; ++i) host->runFrame();
    const WindowControl::Frame before = host->frame();

    // Press on the left margin, drag 100 points right, let go; each step waits for frames to see it.
    const std::string x = std::to_string(before.x + 20), y = std::to_string(before.y + 300);
    const std::string to = std::to_string(before.x + 120);
    const std::string command = "xdotool mousemove " + x + " " + y +
                                " sleep 0.5 mousedown 1 sleep 0.5 mousemove " +
                                std::to_string(before.x + 70) + " " + y + " sleep 0.3 mousemove " + to + " " +
                                y + " sleep 0.5 mouseup 1";
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) host->runFrame();
    for (int i = 0; i < 30; ++i) host->runFrame();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(host->movingWithPointer()) << "the move ends with the button";
    const WindowControl::Frame after = host->frame();
    EXPECT_EQ(after.x - before.x, 100);
    EXPECT_EQ(after.y, before.y);
}

}  // namespace
}  // namespace tessaron
