// The dropdown: where its panel goes, and how buttons, presenters, clicks, Escape and focus loss open and
// close it. Events go through the dropdown's window filter first, as the window host hands them over,
// and reach ImGui only when the filter lets them pass.
#include "kit/dropdown.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdlib>

#include "kit/painter.h"
#include "kit_harness.h"
#include "platform/core/main_queue.h"
#include "platform/window/window_host.h"

namespace tessaron {
namespace {

using testkit::KitHarness;
using Rect = Dropdown::Rect;

TEST(DropdownPlacement, BelowAboveAndInsideTheWindow) {
    const Rect screen{{0, 0}, {1440, 900}};
    const struct {
        const char* what;
        ImVec2 size;
        Rect anchor;
        bool trailing;
        ImVec2 topLeft;
        bool up;
    } cases[] = {
        {"under the button", {200, 120}, {{100, 40}, {160, 60}}, false, {100, 64}, false},
        {"trailing: right edges meet", {200, 120}, {{300, 40}, {360, 60}}, true, {160, 64}, false},
        {"no room below: bottom 4 above", {220, 200}, {{100, 870}, {160, 890}}, false, {100, 666}, true},
        {"trailing at the right edge", {300, 100}, {{1400, 40}, {1440, 60}}, true, {1132, 64}, false},
        {"wider than the window", {1500, 100}, {{10, 40}, {60, 60}}, false, {-68, 64}, false},
        {"left limit", {200, 100}, {{0, 40}, {20, 60}}, false, {8, 64}, false},
        {"taller than both sides: kept under the top",
         {200, 880},
         {{100, 400}, {160, 420}},
         false,
         {100, 8},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Dropdown::Placement placed = Dropdown::place(c.size, c.anchor, c.trailing, screen);
        EXPECT_FLOAT_EQ(placed.topLeft.x, c.topLeft.x);
        EXPECT_FLOAT_EQ(placed.topLeft.y, c.topLeft.y);
        EXPECT_EQ(placed.openedUp, c.up);
    }
}

// Two dropdown buttons and a plain target under a 400 × 300 window. Each panel holds a 120 × 80 content
// with a button inside it.
class DropdownTest : public ::testing::Test {
protected:
    inline static const ImVec2 kA{20, 20};
    inline static const ImVec2 kB{200, 20};
    inline static const ImVec2 kTarget{20, 250};
    inline static const ImVec2 kLabel{60, 20};

    ~DropdownTest() override { Dropdown::shared().close(); }

    void draw() {
        for (const auto& [id, at] : {std::pair{"a", kA}, std::pair{"b", kB}}) {
            ImGui::SetCursorScreenPos(at);
            DropdownButton{.help = "Choose",
                           .labelSize = kLabel,
                           .label =
                               [this, name = std::string(id)](ImVec2, bool open) {
                                   if (open) openLabels.push_back(name);
                               },
                           .content =
                               [this, name = std::string(id)](const Dropdown::CloseAction& close) {
                                   ++contentFrames;
                                   if (ImGui::Button("inside", {120, 60})) ++insideClicks;
                                   if (ImGui::IsItemHovered()) ImGui::SetTooltip("Inside");
                                   if (ImGui::BeginPopupContextItem("menu")) {
                                       if (ImGui::MenuItem("A rather long item")) ++menuClicks;
                                       ImGui::EndPopup();
                                   }
                                   if (ImGui::Button("close", {120, 20})) close();
                                   (void)name;
                               }}
                .show(id);
        }
        ImGui::SetCursorScreenPos(kTarget);
        ImGui::InvisibleButton("target", {60, 20},
                               ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
        if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) ++targetRightClicks;
    }

    void frame(double seconds = KitHarness::kFrame) {
        openLabels.clear();
        h.frame([this] { draw(); }, seconds);
    }

    // A button going down: through the filter first, then to ImGui unless consumed.
    void press(ImVec2 at, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = button;
        event.button.x = static_cast<Sint32>(at.x);
        event.button.y = static_cast<Sint32>(at.y);
        ASSERT_FALSE(Dropdown::shared().filter(event)) << "clicks always pass on";
        h.pointer(at, button == SDL_BUTTON_LEFT);
        ImGui::GetIO().MouseDown[1] = button == SDL_BUTTON_RIGHT;
        frame();
    }
    void release(ImVec2 at) {
        h.pointer(at, false);
        ImGui::GetIO().MouseDown[1] = false;
        frame();
    }
    void click(ImVec2 at, Uint8 button = SDL_BUTTON_LEFT) {
        press(at, button);
        release(at);
    }
    // A click that ImGui sees without the filter: the button's action with no mouse-down seen.
    void clickPastTheFilter(ImVec2 at) {
        h.pointer(at, true);
        frame();
        release(at);
    }
    static ImVec2 centre(ImVec2 at) { return {at.x + kLabel.x / 2, at.y + kLabel.y / 2}; }
    bool aOpen() { return isOpen("a"); }
    bool bOpen() { return isOpen("b"); }
    bool isOpen(const char* id) {
        bool open = false;
        h.frame([&] {
            draw();
            open = DropdownButton::isOpen(id);
        });
        return open;
    }

    KitHarness h{{400, 300}};
    std::vector<std::string> openLabels;
    int contentFrames = 0;
    int insideClicks = 0;
    int targetRightClicks = 0;
    int menuClicks = 0;
};

TEST_F(DropdownTest, AButtonOpensItsPanelUnderItselfAndASecondClickClosesIt) {
    frame();
    click(centre(kA));
    ASSERT_TRUE(aOpen());
    frame();
    EXPECT_EQ(openLabels, std::vector<std::string>{"a"}) << "the face knows its dropdown is open";
    EXPECT_GT(contentFrames, 0);
    const std::optional<Rect> panel = Dropdown::shared().panel();
    ASSERT_TRUE(panel);
    EXPECT_FLOAT_EQ(panel->min.x, kA.x);
    EXPECT_FLOAT_EQ(panel->min.y, kA.y + kLabel.y + 4);
    EXPECT_FLOAT_EQ(panel->max.x - panel->min.x, 120);
    EXPECT_FLOAT_EQ(panel->max.y - panel->min.y, 80);
    EXPECT_FALSE(Dropdown::shared().openedUp());

    // The press closes it (it is outside the panel); the action on release finds it just closed.
    press(centre(kA));
    EXPECT_FALSE(Dropdown::shared().isOpen());
    release(centre(kA));
    EXPECT_FALSE(aOpen());
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_FALSE(aOpen());
    frame(0.3);  // past the guard: a click opens it again

    // Held for 0.3 s or more, the release opens it again.
    click(centre(kA));
    ASSERT_TRUE(aOpen());
    press(centre(kA));
    for (int i = 0; i < 20; ++i) frame();
    release(centre(kA));
    EXPECT_TRUE(aOpen());

    // An action with no mouse-down before it (the filter saw nothing) closes it by the owner check.
    clickPastTheFilter(centre(kA));
    EXPECT_FALSE(aOpen());
}

// Whether a tooltip window is shown this frame.
bool tooltipShown() {
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if ((window->Flags & ImGuiWindowFlags_Tooltip) && window->Active && !window->Hidden) return true;
    return false;
}

// A control's tooltip never covers an open dropdown; the panel's own controls still show theirs.
TEST_F(DropdownTest, NoTooltipOverAnOpenPanelButItsOwn) {
    frame();  // a fresh harness's window exists from its first frame on: only then can it be hovered
    const ImVec2 b = centre(kB);
    h.pointer(b);
    frame();
    frame(1.0);
    frame();
    EXPECT_TRUE(tooltipShown()) << "resting on a closed button shows its help";
    h.pointer({380, 280});
    frame();
    click(centre(kA));
    ASSERT_TRUE(aOpen());
    h.pointer(b);
    frame();
    frame(1.0);
    frame();
    EXPECT_TRUE(aOpen());
    EXPECT_FALSE(tooltipShown()) << "the other button's help would cover the menu";
    const Rect panel = *Dropdown::shared().panel();
    h.pointer({panel.min.x + 60, panel.min.y + 30});
    frame();
    frame(1.0);
    frame();
    EXPECT_TRUE(tooltipShown()) << "the panel's own control shows its help";
}

TEST_F(DropdownTest, ClicksInsideKeepItOpenAndOutsideClicksCloseItAndGoOn) {
    frame();
    click(centre(kA));
    frame();
    const Rect panel = *Dropdown::shared().panel();
    click({panel.min.x + 60, panel.min.y + 30});
    EXPECT_EQ(insideClicks, 1);
    EXPECT_TRUE(aOpen());

    // Another button: closed on the way down, its own opens on release.
    press(centre(kB));
    EXPECT_FALSE(Dropdown::shared().isOpen());
    const Dropdown::Owner first = Dropdown::shared().closed()->owner;
    release(centre(kB));
    EXPECT_TRUE(bOpen());
    EXPECT_FALSE(aOpen());
    EXPECT_NE(Dropdown::shared().owner(), first);

    // A right click outside closes it and reaches what it hit.
    frame();
    click({kTarget.x + 10, kTarget.y + 10}, SDL_BUTTON_RIGHT);
    EXPECT_FALSE(Dropdown::shared().isOpen());
    EXPECT_EQ(targetRightClicks, 1);

    // The content's close action.
    click(centre(kA));
    frame();
    const Rect again = *Dropdown::shared().panel();
    click({again.min.x + 60, again.min.y + 70});
    EXPECT_FALSE(Dropdown::shared().isOpen());
}

// A context menu of the panel's content that reaches past the panel's edge: a click on it is not
// outside, so the panel stays and the item runs; Esc is left to close the menu; a click elsewhere closes
// both.
TEST_F(DropdownTest, TheContentsOwnMenuPastThePanelsEdgeTakesItsClickAndEsc) {
    frame();
    click(centre(kA));
    frame();
    const Rect panel = *Dropdown::shared().panel();
    click({panel.max.x - 4, panel.min.y + 30}, SDL_BUTTON_RIGHT);
    frame();
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_FALSE(g.OpenPopupStack.empty());
    const ImGuiWindow* menu = g.OpenPopupStack.back().Window;
    ASSERT_NE(menu, nullptr);
    const ImVec2 item{menu->Pos.x + menu->Size.x - 10, menu->Pos.y + menu->Size.y / 2};
    ASSERT_FALSE(panel.contains(item)) << "the item reaches past the panel";
    h.pointer(item);
    frame();
    click(item);
    EXPECT_EQ(menuClicks, 1);
    EXPECT_TRUE(aOpen());

    // Esc goes on to close the menu (as it closes a menu anywhere); the panel stays.
    click({panel.max.x - 4, panel.min.y + 30}, SDL_BUTTON_RIGHT);
    frame();
    ASSERT_FALSE(g.OpenPopupStack.empty());
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_FALSE(Dropdown::shared().filter(escape));
    EXPECT_TRUE(Dropdown::shared().isOpen());
    click({kTarget.x + 10, kTarget.y + 10});
    EXPECT_FALSE(Dropdown::shared().isOpen());
    EXPECT_TRUE(g.OpenPopupStack.empty());
    EXPECT_EQ(menuClicks, 1);
}

TEST_F(DropdownTest, EscapeAndFocusLossCloseIt) {
    frame();
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_FALSE(Dropdown::shared().filter(escape)) << "Escape passes while none is open";

    click(centre(kA));
    EXPECT_TRUE(kitHoldsKeyboard());
    EXPECT_TRUE(Dropdown::shared().filter(escape)) << "and is consumed while one is";
    EXPECT_FALSE(Dropdown::shared().isOpen());

    click(centre(kB));
    ASSERT_TRUE(bOpen());
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_FALSE(Dropdown::shared().filter(focus));
    EXPECT_FALSE(Dropdown::shared().isOpen());
    frame();
    EXPECT_FALSE(kitHoldsKeyboard());
}

TEST_F(DropdownTest, OnCloseRunsOncePerCloseAndASecondOpenClosesTheFirst) {
    frame();
    Dropdown& dropdown = Dropdown::shared();
    int firstClosed = 0, secondClosed = 0;
    const Dropdown::Owner first = Dropdown::newOwner(), second = Dropdown::newOwner();
    h.frame([&] {
        dropdown.open(
            [] {
                ImGui::Dummy({50, 50});
            },
            {{10, 10}, {40, 30}}, false, first, [&] { ++firstClosed; });
    });
    h.frame([&] {
        dropdown.open(
            [] {
                ImGui::Dummy({50, 50});
            },
            {{100, 10}, {140, 30}}, false, second, [&] { ++secondClosed; });
    });
    EXPECT_EQ(firstClosed, 1);
    EXPECT_EQ(dropdown.closed()->owner, first);
    EXPECT_EQ(dropdown.owner(), second);
    dropdown.close();
    dropdown.close();
    EXPECT_EQ(secondClosed, 1);
    EXPECT_EQ(firstClosed, 1);
    EXPECT_EQ(dropdown.closed()->owner, second);
    EXPECT_EQ(dropdown.owner(), 0u);
    // Both fade out, drawn but taking no input, and are gone 0.08 s later.
    frame();
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_FALSE(dropdown.panel());
}

TEST_F(DropdownTest, APresenterFollowsItsFlag) {
    bool shown = false, other = false;
    const auto drawBoth = [&] {
        ImGui::SetCursorScreenPos({20, 100});
        ImGui::Dummy({80, 20});
        DropdownPresenter{.panel = [] { ImGui::Dummy({100, 40}); }}.attach("mine", shown);
        ImGui::SetCursorScreenPos({200, 100});
        ImGui::Dummy({80, 20});
        DropdownPresenter{.trailing = true, .panel = [] { ImGui::Dummy({100, 40}); }}.attach("other", other);
    };
    h.frame(drawBoth);
    shown = true;
    h.frame(drawBoth);
    ASSERT_TRUE(Dropdown::shared().isOpen());
    h.frame(drawBoth);
    EXPECT_FLOAT_EQ(Dropdown::shared().panel()->min.y, 124);
    EXPECT_TRUE(shown);

    // Any close turns the flag back.
    Dropdown::shared().close();
    h.frame(drawBoth);
    EXPECT_FALSE(shown);
    // Asked again within 0.3 s of its own close, it refuses and turns the flag back at once.
    shown = true;
    h.frame(drawBoth);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(Dropdown::shared().isOpen());
    h.frame(drawBoth, 0.3);
    shown = true;
    h.frame(drawBoth);
    EXPECT_TRUE(Dropdown::shared().isOpen());

    // False closes only its own: one that another control opened meanwhile stays.
    h.frame(drawBoth);
    const Dropdown::Owner stranger = Dropdown::newOwner();
    Dropdown::shared().open([] { ImGui::Dummy({10, 10}); }, {{300, 200}, {320, 220}}, false, stranger);
    shown = false;
    h.frame(drawBoth);
    EXPECT_EQ(Dropdown::shared().owner(), stranger);
    Dropdown::shared().close();

    // A trailing presenter, closed by its own flag.
    other = true;
    h.frame(drawBoth);
    h.frame(drawBoth);
    ASSERT_TRUE(Dropdown::shared().panel());
    EXPECT_FLOAT_EQ(Dropdown::shared().panel()->max.x, 280) << "trailing: right edges meet";
    other = false;
    h.frame(drawBoth);
    EXPECT_FALSE(Dropdown::shared().isOpen());
}

// The filter in front of the window host's own handling: Escape and the window's focus loss reach it
// first (pushed into SDL's queue; nothing is sent to the shared display).
TEST(DropdownWindow, TheWindowsEscapeAndFocusLossGoThroughTheFilter) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: start Xvfb (scripts/test_services.sh)";
    MainQueue::adoptMainThread();
    WindowError error;
    auto host = WindowHost::open(&error);
    ASSERT_TRUE(host) << error.message();
    KitContext kit;
    Dropdown& dropdown = Dropdown::shared();
    dropdown.start(*host);
    dropdown.start(*host);
    // Other tests' windows on the shared display may move the keyboard: only the test's own window
    // events (marked) reach the dropdown.
    constexpr Sint32 kMark = 4242;
    host->addEventFilter(
        [](const SDL_Event& event) { return event.type == SDL_WINDOWEVENT && event.window.data1 != kMark; },
        true);
    bool escapeSeen = false;
    host->onFrame([&] {
        kit.beginFrame(Theme::dusk(), false);
        escapeSeen |= ImGui::IsKeyDown(ImGui::GetKeyIndex(ImGuiKey_Escape));
        kit.endFrame();
    });
    const std::uint32_t window = SDL_GetWindowID(host->window());
    const auto push = [&](SDL_Event event) {
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        ASSERT_TRUE(host->runFrame());
    };
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.windowID = window;
    escape.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    escape.key.keysym.sym = SDLK_ESCAPE;
    SDL_Event release = escape;
    release.type = SDL_KEYUP;
    const auto openOne = [&] {
        dropdown.open([] { ImGui::Dummy({40, 40}); }, {{10, 10}, {50, 30}}, false, Dropdown::newOwner());
        ASSERT_TRUE(host->runFrame());
    };

    openOne();
    push(escape);
    EXPECT_FALSE(dropdown.isOpen());
    EXPECT_FALSE(escapeSeen) << "the filter took it";
    push(release);
    push(escape);
    EXPECT_TRUE(escapeSeen) << "with none open it goes on";
    push(release);

    openOne();
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    focus.window.data1 = kMark;
    focus.window.windowID = window + 1000;  // another window's
    push(focus);
    EXPECT_TRUE(dropdown.isOpen());
    focus.window.windowID = window;
    push(focus);
    EXPECT_FALSE(dropdown.isOpen());
}

}  // namespace
}  // namespace tessaron
