// The key monitor over SDL: the facts it reads from SDL's key events, the holds and held pads it lets go
// of when the main window loses the focus, and, on a display of the test's own, F held down and let go
// with xdotool freezing and unfreezing the stage.
#include "window/key_monitor.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app_model_fixture.h"
#include "controllers/controller_watch.h"
#include "platform/window/window_host.h"
#include "testkit/private_display.h"

namespace tessaron {
namespace {

SDL_Event keyEvent(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    return event;
}

TEST(KeyMonitorFacts, CharactersAndModifiers) {
    struct Case {
        SDL_Keycode sym;
        std::string text;
    };
    const std::vector<Case> cases = {
        {SDLK_f, "f"},   {SDLK_1, "1"},      {SDLK_SPACE, " "},    {SDLK_COMMA, ","},
        {'A', "a"},      {0xE9, "\xC3\xA9"}, {SDLK_KP_1, ""},      {SDLK_F1, ""},
        {SDLK_LEFT, ""}, {SDLK_ESCAPE, ""},  {SDLK_BACKSPACE, ""}, {SDLK_DELETE, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyMonitor::characterOf(c.sym), c.text) << c.sym;

    // Shift+1 reads "1" and is Shift; Ctrl, Alt and Super are each a command; Shift alone is none.
    const SDL_Event shift1 = keyEvent(SDL_KEYDOWN, SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT | KMOD_NUM);
    const KeyFacts facts = KeyMonitor::factsOf(shift1.key, 0);
    EXPECT_TRUE(facts.down);
    EXPECT_EQ(facts.code, SDL_SCANCODE_1);
    EXPECT_EQ(facts.text, "1");
    EXPECT_TRUE(facts.shift);
    EXPECT_FALSE(facts.command);
    for (const Uint16 mod : {KMOD_LCTRL, KMOD_RALT, KMOD_LGUI}) {
        const SDL_Event chord = keyEvent(SDL_KEYUP, SDL_SCANCODE_B, SDLK_b, mod);
        const KeyFacts chordFacts = KeyMonitor::factsOf(chord.key, 0);
        EXPECT_TRUE(chordFacts.command) << mod;
        EXPECT_FALSE(chordFacts.down);
    }
    // The keypad types its digits and point with Num Lock on, and its signs either way.
    struct Keypad {
        SDL_Keycode sym;
        Uint16 mod;
        std::string text;
    };
    for (const Keypad& k : {Keypad{SDLK_KP_9, KMOD_NUM, "9"}, Keypad{SDLK_KP_0, KMOD_NUM, "0"},
                            Keypad{SDLK_KP_1, KMOD_NUM, "1"}, Keypad{SDLK_KP_PERIOD, KMOD_NUM, "."},
                            Keypad{SDLK_KP_9, KMOD_NONE, ""}, Keypad{SDLK_KP_PLUS, KMOD_NONE, "+"},
                            Keypad{SDLK_KP_DIVIDE, KMOD_NUM, "/"}, Keypad{SDLK_KP_ENTER, KMOD_NUM, ""}}) {
        const SDL_Event pad = keyEvent(SDL_KEYDOWN, SDL_GetScancodeFromKey(k.sym), k.sym, k.mod);
        EXPECT_EQ(KeyMonitor::factsOf(pad.key, 0).text, k.text) << k.sym;
    }

    // A key of another window.
    SDL_Event other = keyEvent(SDL_KEYDOWN, SDL_SCANCODE_F, SDLK_f);
    other.key.windowID = 7;
    EXPECT_TRUE(KeyMonitor::factsOf(other.key, 3).otherWindow);
    other.key.windowID = 3;
    EXPECT_FALSE(KeyMonitor::factsOf(other.key, 3).otherWindow);
}

class KeyMonitorTest : public AppModelTest {};

// The focus goes while B and a pad key are held: blackout ends and the pad is let go at once, even when
// no key up comes for either; B's later up changes nothing more.
TEST_F(KeyMonitorTest, FocusLossLetsGoOfHoldsAndPads) {
    AppModel& m = start();
    m.welcome.set(false);
    std::vector<std::pair<std::uint8_t, bool>> presses;
    m.liveWatch->onEvent = [&](std::int32_t, MIDIControlKey key, bool down, double) {
        presses.emplace_back(key.number, down);
    };
    m.liveMode.set(true);
    KeyMonitor monitor(m);
    EXPECT_TRUE(monitor.handle(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_B, SDLK_b)));
    EXPECT_TRUE(monitor.handle(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_q)));
    m.frozen.set(true);
    m.bypass.set(true);
    ASSERT_TRUE(m.blackout.get());
    ASSERT_EQ(m.heldKeys.size(), 2u);

    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_FALSE(monitor.handle(focus));  // the others see it too
    EXPECT_FALSE(m.blackout.get() || m.frozen.get() || m.bypass.get() || m.comparing.get());
    EXPECT_TRUE(m.heldKeys.empty());
    EXPECT_EQ(presses, (std::vector<std::pair<std::uint8_t, bool>>{{44, true}, {44, false}}));
    EXPECT_TRUE(m.liveWatch->held.get().at(-1).empty());

    // Back in the window, B's up ends a hold that is already over, and Q's up leaves the pad up.
    EXPECT_TRUE(monitor.handle(keyEvent(SDL_KEYUP, SDL_SCANCODE_B, SDLK_b)));
    EXPECT_FALSE(m.blackout.get());
    monitor.handle(keyEvent(SDL_KEYUP, SDL_SCANCODE_Q, SDLK_q));
    EXPECT_TRUE(m.liveWatch->held.get().at(-1).empty());
    EXPECT_TRUE(m.heldKeys.empty());
}

// Runs `command` in the shell beside the frames of `host`, until `done` answers true or about 25 s of
// frames have passed; answers `done()`.
bool runBeside(WindowHost& host, const std::string& command, const std::function<bool()>& done) {
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid <= 0) return false;
    bool ok = false;
    for (int i = 0; i < 1500 && !ok; ++i) {
        host.runFrame();
        ok = done();
    }
    waitpid(pid, nullptr, 0);
    return ok;
}

// F held down on a real window freezes the stage until it is let go.
TEST_F(KeyMonitorTest, FHeldOnTheWindowFreezes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: start Xvfb (scripts/test_services.sh)";
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
    testkit::PrivateDisplay display;
    ASSERT_TRUE(display.ready()) << "Xvfb did not start";
    WindowError error;
    std::unique_ptr<WindowHost> host = WindowHost::open(&error);
    ASSERT_TRUE(host) << error.message();
    AppModel& m = start();
    m.welcome.set(false);
    KeyMonitor monitor(m);
    monitor.install(*host);
    // A filter behind the monitor sees only what it passes.
    std::vector<SDL_Scancode> behind;
    host->addEventFilter([&](const SDL_Event& event) {
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) behind.push_back(event.key.keysym.scancode);
        return false;
    });
    host->runFrame();

    const std::string focus = "xdotool search --sync --name '^Tessaron$' windowfocus --sync ";
    EXPECT_TRUE(runBeside(*host, focus + "keydown f", [&] { return m.frozen.get(); })) << "F did not freeze";
    EXPECT_EQ(m.heldKeys.count(SDL_SCANCODE_F), 1u);
    EXPECT_TRUE(runBeside(*host, focus + "keyup f", [&] { return !m.frozen.get(); }))
        << "F's up did not end it";
    EXPECT_TRUE(m.heldKeys.empty());
    EXPECT_TRUE(std::find(behind.begin(), behind.end(), SDL_SCANCODE_F) == behind.end());
}

}  // namespace
}  // namespace tessaron
