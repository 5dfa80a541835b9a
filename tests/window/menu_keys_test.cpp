// The menus' key chords from SDL key-down events: the chord each key makes, what runs and what is left
// to the window, and, on a display of the test's own, a real key press reaching the model's undo.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/app_model_fixture.h"
#include "app/updater.h"
#include "kit/dropdown.h"
#include "kit_harness.h"
#include "platform/window/window_host.h"
#include "testkit/private_display.h"
#include "window/menu_bar_view.h"
#include "window/menu_keys.h"

namespace tessaron {
namespace {

SDL_Event keyDown(SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

TEST(MenuKeys, ChordsOfKeys) {
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        std::optional<KeyChord> chord;
    };
    const std::vector<Case> cases = {
        {SDLK_z, KMOD_LCTRL, ctrl('z')},
        {SDLK_z, KMOD_RCTRL | KMOD_LSHIFT, ctrlShift('z')},
        {SDLK_e, KMOD_LCTRL | KMOD_RALT, ctrlAlt('e')},
        {SDLK_3, KMOD_LSHIFT, KeyChord{'3', false, true, false}},  // the digit, not '#'
        {SDLK_COMMA, KMOD_LCTRL, ctrl(',')},
        {SDLK_SPACE, KMOD_NUM | KMOD_CAPS, plain(' ')},  // lock keys are no modifiers
        {SDLK_RIGHT, KMOD_LCTRL, ctrl(KeyChord::right)},
        {SDLK_F11, KMOD_NONE, plain(KeyChord::f1 + 10)},
        {SDLK_q, KMOD_LCTRL | KMOD_LGUI, std::nullopt},  // the desktop's Super chords
        {SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt},
        {SDLK_KP_ENTER, KMOD_NONE, std::nullopt},
    };
    for (const Case& c : cases) {
        SDL_Keysym key{};
        key.sym = c.sym;
        key.mod = c.mod;
        EXPECT_EQ(MenuKeys::chordOf(key), c.chord) << SDL_GetKeyName(c.sym);
    }
    // A layout without Latin letters gives the chord of the key's place; a Latin one its own letter.
    struct Placed {
        SDL_Scancode place;
        SDL_Keycode sym;
        std::optional<KeyChord> chord;
    };
    const std::vector<Placed> placed = {
        {SDL_SCANCODE_Z, 0x44F, ctrl('z')},             // Russian: я
        {SDL_SCANCODE_Q, 0x3C2, ctrl('q')},             // Greek: ς
        {SDL_SCANCODE_Z, SDLK_y, ctrl('y')},            // German: Y where US has Z
        {SDL_SCANCODE_1, 0x26, ctrl('&')},              // French: & on the 1 key
        {SDL_SCANCODE_SEMICOLON, 0x436, std::nullopt},  // no letter at that place
    };
    for (const Placed& p : placed) {
        SDL_Keysym key{};
        key.scancode = p.place;
        key.sym = p.sym;
        key.mod = KMOD_LCTRL;
        EXPECT_EQ(MenuKeys::chordOf(key), p.chord) << p.sym;
    }
}

// What the filter takes: an item's chord (enabled or not), once per press; nothing while the keyboard is
// held by a text field or an alert, nothing for repeats, key-ups or chords no item has.
TEST(MenuKeys, EachPressRunsItsEnabledItemOnce) {
    std::vector<std::string> ran;
    bool recording = false;
    bool held = false;
    MenuKeys keys(
        [&] {
            // Built anew for each key: the second Ctrl+R sees the first one's change.
            return std::vector<Menu>{
                {"File",
                 {MenuEntry::item(
                      recording ? "Stop Recording" : "Record Video",
                      [&] {
                          ran.push_back(recording ? "stop" : "start");
                          recording = !recording;
                      },
                      true, ctrl('r')),
                  MenuEntry::item(
                      "Undo", [&] { ran.push_back("undo"); }, false, ctrl('z')),
                  MenuEntry::item(
                      "Play / Pause", [&] { ran.push_back("play"); }, true, plain(' '))}}};
        },
        [&] { return held; });

    EXPECT_TRUE(keys.handle(keyDown(SDLK_r, KMOD_LCTRL)));
    EXPECT_TRUE(keys.handle(keyDown(SDLK_r, KMOD_LCTRL)));
    EXPECT_FALSE(keys.handle(keyDown(SDLK_r, KMOD_LCTRL, true)));  // held down: no repeats
    EXPECT_TRUE(keys.handle(keyDown(SDLK_z, KMOD_LCTRL)));         // the menus' key, disabled
    EXPECT_FALSE(keys.handle(keyDown(SDLK_x, KMOD_LCTRL)));
    SDL_Event up = keyDown(SDLK_SPACE);
    up.type = SDL_KEYUP;
    EXPECT_FALSE(keys.handle(up));
    held = true;  // a text field: Space types a space
    EXPECT_FALSE(keys.handle(keyDown(SDLK_SPACE)));
    held = false;
    EXPECT_TRUE(keys.handle(keyDown(SDLK_SPACE)));
    EXPECT_EQ(ran, (std::vector<std::string>{"start", "stop", "play"}));
}

// A bar of one menu whose Play / Pause (Space) counts into `plays`.
MenuKeys::Menus playMenu(int& plays) {
    return [&plays] {
        return std::vector<Menu>{{"Playback",
                                  {MenuEntry::item(
                                      "Play / Pause", [&plays] { ++plays; }, true, plain(' '))}}};
    };
}

// With a text field typed in, the keyboard is the field's, as the application wires it
// (kitHoldsKeyboard): Space types a space instead of playing.
TEST(MenuKeys, ATextFieldKeepsItsKeys) {
    testkit::KitHarness harness{{320, 200}};
    int plays = 0;
    MenuKeys keys(playMenu(plays), [] { return kitHoldsKeyboard(); });
    char text[32] = "a";
    bool focus = true;
    const auto field = [&] {
        if (std::exchange(focus, false)) ImGui::SetKeyboardFocusHere();
        ImGui::InputText("##name", text, sizeof text);
    };
    EXPECT_TRUE(keys.handle(keyDown(SDLK_SPACE)));  // no field yet: it plays
    for (int i = 0; i < 3; ++i) harness.frame(field);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    EXPECT_FALSE(keys.handle(keyDown(SDLK_SPACE)));
    ImGui::GetIO().AddInputCharacter(' ');
    harness.frame(field);
    EXPECT_NE(std::string(text).find(' '), std::string::npos) << text;  // typed into the field
    EXPECT_EQ(plays, 1);
}

// While a menu or another popup is open over the window it takes the keys: Space leaves the song be.
TEST(MenuKeys, AnOpenMenuTakesTheKeys) {
    testkit::KitHarness harness{{320, 200}};
    int plays = 0;
    MenuKeys keys(playMenu(plays), [] { return false; });
    bool open = true, close = false;
    const auto popup = [&] {
        if (std::exchange(open, false)) ImGui::OpenPopup("menu");
        if (ImGui::BeginPopup("menu")) {
            ImGui::TextUnformatted("Scenes");
            if (close) ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
    };
    for (int i = 0; i < 2; ++i) harness.frame(popup);
    ASSERT_TRUE(MenuBarView::popupOpen());
    EXPECT_FALSE(keys.handle(keyDown(SDLK_SPACE)));
    EXPECT_EQ(plays, 0);
    close = true;
    for (int i = 0; i < 2; ++i) harness.frame(popup);
    ASSERT_FALSE(MenuBarView::popupOpen());
    EXPECT_TRUE(keys.handle(keyDown(SDLK_SPACE)));
    EXPECT_EQ(plays, 1);
}

// A real Ctrl+Z typed into the window on a display of the test's own undoes the model's last edit.
class MenuKeysOnDisplay : public AppModelTest {};

TEST_F(MenuKeysOnDisplay, CtrlZUndoesTheLastEdit) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: start Xvfb (scripts/test_services.sh)";
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
    testkit::PrivateDisplay display;
    ASSERT_TRUE(display.ready()) << "Xvfb did not start";
    WindowError error;
    std::unique_ptr<WindowHost> host = WindowHost::open(&error);
    ASSERT_TRUE(host) << error.message();

    AppModel& m = start();
    Updater updater;
    MenuContext context{m, updater};
    MenuKeys keys([&] { return menuBar(context); }, [] { return false; });
    keys.start(*host);
    m.addMediaLayer(SourceKind::aura);
    ASSERT_EQ(m.stack.get().upper.size(), 1u);

    host->runFrame();
    // xdotool gives the window the focus and types the chord into it.
    const std::string command = "xdotool search --sync --name '^Tessaron$' windowfocus --sync key ctrl+z";
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    bool done = false;
    for (int i = 0; i < 1500 && !done; ++i) {  // up to about 25 s of frames under load
        host->runFrame();
        done = m.stack.get().upper.empty();
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(done) << "Ctrl+Z did not undo; xdotool exit " << WEXITSTATUS(status);
    EXPECT_EQ(m.redoSteps.get().size(), 1u);
}

}  // namespace
}  // namespace tessaron
