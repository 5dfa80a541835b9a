// The header's tempo group on the kit's harness: the number's drag, wheel, clicks, texts and colours,
// the dial's knob and glow, the tempo menu and choices, and the nudge and tap keys.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/updater.h"
#include "cards/view_model.h"
#include "chrome/header_view.h"
#include "chrome/menu_anchor.h"
#include "chrome/tempo_controls.h"
#include "chrome/tempo_dial.h"
#include "chrome/tempo_menu.h"
#include "chrome/tempo_number.h"
#include "kit/dropdown.h"
#include "kit/scroll_nudge.h"

namespace tessaron {
namespace {

using Pattern = Haptics::Pattern;
using testkit::KitHarness;

// A model with one song whose tempo was heard, and the harness.
struct Tempo : ::testing::Test {
    testkit::ViewModel v{{900, 320}};
    bool lit = false;
    ImVec2 at{20, 40};
    std::function<void()> extra;  // drawn after the number in each frame

    KitHarness& h() { return v.h; }
    AppModel& m() { return *v.model; }
    // The path is the same in each call, so a fix made earlier in a test can outlive it:
    // applyTempoFix() puts that fix back over `heard`. Tests that need the heard tempo itself
    // clear the fix first. Passing std::nullopt gives an analysis with a length and a beat offset
    // but no tempo.
    void song(std::optional<double> heard) {
        m().playlist.set({"/songs/One.mp3"});
        m().index.set(0);
        SongAnalysis analysis;
        analysis.duration = 100;
        analysis.bpm = heard;
        analysis.beatOffset = 0.25;
        m().heard = analysis;
        m().applyTempoFix();
    }
    // With no tempo the number is still drawn, at 120.
    double bpm() { return m().currentBPM().value_or(120); }
    // Both bpm() and `lit` are read as the frame is drawn, before the number handles its input, so
    // a tempo changed by a drag is what the number receives one frame later.
    void frame(double seconds = KitHarness::kFrame) {
        h().frame(
            [&] {
                ImGui::SetCursorScreenPos(at);
                TempoNumber{.bpm = bpm(), .lit = lit}.show(m(), "##number");
                if (extra) extra();
            },
            seconds);
    }
    // Needs a frame() first: lastShown() is dereferenced without a check. centre(), and so
    // click(), depend on it too.
    TempoNumber::Shown number() { return *TempoNumber::lastShown(); }
    ImVec2 centre() {
        const TempoNumber::Shown n = number();
        return {(n.min.x + n.max.x) / 2, (n.min.y + n.max.y) / 2};
    }
    // A left press at `from`, moved to `to`, released there.
    void press(ImVec2 from, ImVec2 to) {
        // Down, moved and up each get a frame of their own, since ImGui finds presses and releases
        // by comparing one frame with the next. With `from` equal to `to` this is a plain click.
        h().pointer(from, true);
        frame();
        h().pointer(to, true);
        frame();
        h().pointer(to, false);
        frame();
    }
    void click() { press(centre(), centre()); }
    // A click as the window hands it over: the button going down passes the dropdown's filter first.
    void clickThroughFilter(ImVec2 p) {
        // pointer() feeds the harness alone, so the dropdown hears of the press through this
        // hand-made event. SDL's button coordinates are whole numbers, hence the casts. The
        // filter's answer is ignored: the number gets the press either way.
        SDL_Event down{};
        down.type = SDL_MOUSEBUTTONDOWN;
        down.button.button = SDL_BUTTON_LEFT;
        down.button.x = static_cast<int>(p.x);
        down.button.y = static_cast<int>(p.y);
        Dropdown::shared().filter(down);
        press(p, p);
        frame();
    }
    // The right-click menu is told apart by menuIsOpen(), so this is true for the tempo menu and
    // false for the choices.
    bool menuOpen() { return Dropdown::shared().isOpen() && !menuIsOpen(); }
    // The dropdown is shared by the whole process and would otherwise stay open into the next
    // test.
    void TearDown() override { Dropdown::shared().drop(); }
};

// [SECTION] The number

TEST_F(Tempo, DragsSetWholeTempiFromAFixedStartTickingOnFives) {
    song(120);
    testkit::RecordingHaptics haptics;
    // The drag's base: empty before the first change, filled by dragChanged and kept until the
    // drag ends. Resetting it stands for a new press.
    std::optional<double> from;
    // Up is negative and 4 points make a BPM: 40 / 4 = 10, so 120 becomes 130.
    TempoNumber::dragChanged(m(), haptics, from, 120, -40, false);
    EXPECT_EQ(m().currentBPM(), 130);
    from.reset();
    m().clearTempoFix();
    // 40 / 12 = 3.33 rounds to 3, so 120 becomes 123.
    TempoNumber::dragChanged(m(), haptics, from, 120, -40, true);
    EXPECT_EQ(m().currentBPM(), 123) << "Shift: 12 points a BPM";

    // From 123 to 136 a BPM at a time: ticks at 125, 130 and 135 only.
    from.reset();
    haptics.performed.clear();
    std::vector<double> ticked;
    for (int step = 1; step <= 13; ++step) {
        const std::size_t before = haptics.performed.size();
        // The travel is the total since the press, not the step since the last change: step 2
        // passes -8 and gives 123 + 2 = 125, the first tick.
        TempoNumber::dragChanged(m(), haptics, from, 123, -4.0 * step, false);
        if (haptics.performed.size() > before) ticked.push_back(*m().currentBPM());
    }
    EXPECT_EQ(m().currentBPM(), 136);
    EXPECT_EQ(ticked, (std::vector<double>{125, 130, 135}));
    EXPECT_EQ(haptics.performed, std::vector<Pattern>(3, Pattern::alignment));

    // A drag from 119.6 starts at 120 and keeps that base whatever the tempo does meanwhile.
    m().setTempo(119.6);
    from.reset();
    TempoNumber::dragChanged(m(), haptics, from, 119.6, -4, false);
    EXPECT_EQ(from, 120);
    EXPECT_EQ(m().currentBPM(), 121);
    m().setTempo(150);
    // The tempo passed in is now 150, but the base is still 120: 8 / 4 = 2 gives 122. Reading the
    // base afresh would give 152.
    TempoNumber::dragChanged(m(), haptics, from, 150, -8, false);
    EXPECT_EQ(m().currentBPM(), 122);
}

TEST_F(Tempo, ThreePointsDragWithoutTheSpringAndLessIsAClickThatOpensTheMenu) {
    song(120);
    frame();
    const ImVec2 c = centre();
    // Two points of travel stay under the three that make a drag, so the release counts as a
    // click.
    press(c, {c.x, c.y - 2});
    EXPECT_EQ(m().currentBPM(), 120);
    EXPECT_TRUE(menuOpen());
    frame(0.5);
    // The same press also lands on the number, so this checks too that closing the menu doesn't
    // open it again at once.
    clickThroughFilter(c);  // another click closes it
    EXPECT_FALSE(Dropdown::shared().isOpen());
    frame(1.0);

    h().pointer(c, true);
    frame();
    // Three points are just enough to drag: 3 / 4 = 0.75 rounds to 1, so the tempo is 121.
    h().pointer({c.x, c.y - 3}, true);
    frame();
    EXPECT_EQ(m().currentBPM(), 121);
    // The frame that handled the move was still given 120; this one is the first to be given 121.
    frame();
    EXPECT_EQ(number().shownValue, 121) << "no spring while dragging";
    h().pointer({c.x, c.y - 3}, false);
    frame();
    EXPECT_FALSE(Dropdown::shared().isOpen());

    m().setTempo(140);  // not dragging: the number counts there on the slow spring
    // One frame after the change the number must have left 121 without having reached 140, which
    // shows the spring at work.
    frame();
    EXPECT_GT(number().shownValue, 121);
    EXPECT_LT(number().shownValue, 140);
}

TEST_F(Tempo, AltClickOnAFixGoesBackToTheHeardTempoWithoutTheMenu) {
    for (const bool ctrlShift : {false, true}) {
        SCOPED_TRACE(ctrlShift ? "Ctrl+Shift" : "Alt");
        song(124);
        m().setTempo(130);
        frame();
        // Exactly one of the two combinations is held in each round. They are let go after the
        // click, or Ctrl+Shift would find Alt still down from the round before.
        h().holdModifiers(ctrlShift, ctrlShift, !ctrlShift);
        click();
        h().holdModifiers(false, false, false);
        EXPECT_FALSE(m().tempoFixed());
        EXPECT_EQ(m().currentBPM(), 124);
        EXPECT_FALSE(Dropdown::shared().isOpen());
    }
}

TEST_F(Tempo, TheWheelStepsWholeTempiAndKeepsATouchpadsRemainder) {
    song(120);
    testkit::RecordingHaptics haptics;
    double scrolled = 0;
    // A touchpad's 10 points make a BPM: 25 gives two steps and leaves 5 in `scrolled`. The next 5
    // complete another ten. Each call that steps ticks once, however many steps it makes, so there
    // are two ticks for three BPM.
    TempoNumber::scroll(m(), haptics, scrolled, 120, {0, 25, true});
    EXPECT_EQ(m().currentBPM(), 122);
    EXPECT_EQ(scrolled, 5);
    TempoNumber::scroll(m(), haptics, scrolled, 122, {0, 5, true});
    EXPECT_EQ(m().currentBPM(), 123);
    EXPECT_EQ(haptics.performed.size(), 2u);

    scrolled = 0;
    TempoNumber::scroll(m(), haptics, scrolled, 123, {0, -9, true});
    EXPECT_EQ(m().currentBPM(), 123);
    EXPECT_EQ(haptics.performed.size(), 2u) << "no step, no tick";

    // A wheel's line is a whole BPM by itself: the -9 left over from the touchpad doesn't hold it
    // back.
    TempoNumber::scroll(m(), haptics, scrolled, 123, {0, 1, false});
    EXPECT_EQ(m().currentBPM(), 124);
    TempoNumber::scroll(m(), haptics, scrolled, 124, {3, 0, false});
    EXPECT_EQ(m().currentBPM(), 124) << "a line without a vertical delta only ticks";
    EXPECT_EQ(haptics.performed, std::vector<Pattern>(4, Pattern::alignment));

    // Over the number the wheel is its own; leaving gives it back.
    frame();
    h().pointer(centre());
    // The number takes the wheel when it is drawn under the pointer, so the event must come after
    // this frame. Likewise, after the pointer leaves, another frame is needed before the filter
    // lets the wheel pass.
    frame();
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = 1;
    EXPECT_TRUE(ScrollNudge::shared().filter(wheel));
    EXPECT_EQ(m().currentBPM(), 125);
    h().pointer({400, 300});
    frame();
    EXPECT_FALSE(ScrollNudge::shared().filter(wheel));
}

TEST_F(Tempo, TheNumberReadsRoundedWithItsSourceAndHelp) {
    // The fraction is kept in the model and rounded in the texts, so the help below says 124 for
    // 123.6.
    song(123.6);
    EXPECT_EQ(TempoNumber::help(m()),
              "The tempo heard in the song. Click for more, drag up or down, or scroll. Alt-click goes back "
              "to the one heard.");
    m().setTempo(127.5);
    EXPECT_EQ(TempoNumber::accessibilityValue(m(), 127.5), "128 BPM, set by you");
    EXPECT_EQ(TempoNumber::help(m()),
              "The tempo you set (heard: 124). Click for more, drag up or down, or scroll. Alt-click goes "
              "back to the one heard.");
    TempoNumber::increment(m(), 127.5);
    EXPECT_EQ(m().currentBPM(), 128.5) << "one up from the tempo, not from its rounding";
    TempoNumber::decrement(m(), 128.5);
    EXPECT_EQ(m().currentBPM(), 127.5);
    // Listening wins over the fix of 127.5, which is still set: the source and the help speak of
    // this computer.
    m().listening.set(true);
    EXPECT_EQ(TempoNumber::source(m()), "heard on this computer");
    EXPECT_EQ(TempoNumber::help(m()),
              "The tempo heard on this computer, kept to the beat as it plays. Click for more, drag up or "
              "down, or scroll. Alt-click goes back to the one heard.");
}

TEST_F(Tempo, BPMStandsAfterTheNumbersFrameWhateverItsDigits) {
    // Two digits and three: the label's place must come from the reserved width, not from the
    // digits drawn.
    for (const double tempo : {95.0, 128.0}) {
        song(tempo);
        frame();
        EXPECT_NEAR(number().bpmLeft - number().min.x, 48.8, 0.01);
    }
}

TEST_F(Tempo, TheNumberIsInkWhileHighlightedAndDimOtherwise) {
    const Theme& theme = Theme::dusk();
    const struct {
        const char* name;
        std::function<void(Tempo&)> set;
        bool highlighted;
    } cases[] = {
        {"still", [](Tempo&) {}, false},
        {"lit", [](Tempo& t) { t.lit = true; }, true},
        {"hovered", [](Tempo& t) { t.h().pointer(t.centre()); }, true},
        {"dragged",
         [](Tempo& t) {
             // The button stays down until the end of the round, through the frames and the render
             // below, so the colours are read in mid-drag. The tempo stays at 128 as there is no
             // vertical travel.
             const ImVec2 c = t.centre();
             t.h().pointer(c, true);
             t.frame();
             t.h().pointer({c.x + 200, c.y}, true);  // off the number, no vertical move
         },
         true},
        {"open",
         [](Tempo& t) {
             t.click();
             // Moves off the number, so that the open menu is the one thing left to highlight it.
             t.h().pointer({400, 20});
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops a menu left by the round before, whose highlight would spoil this one.
        Tempo::TearDown();
        lit = false;
        h().pointer({400, 20});
        song(128);
        frame();
        c.set(*this);
        for (int i = 0; i < 12; ++i) frame();  // 0.2 s: past the highlight spring
        constexpr float kScale = 4;
        // Without edge smoothing each dot's middle shows its colour whole, however small the dot.
        ImGui::GetStyle().AntiAliasedFill = false;
        ImGui::GetStyle().AntiAliasedLines = false;
        const gl::Image image = h().render(
            [&] {
                ImGui::SetCursorScreenPos(at);
                TempoNumber{.bpm = bpm(), .lit = lit}.show(m(), "##number");
            },
            kScale);
        // Put back before the assertions, because ASSERT_GT leaves the test when it fails.
        ImGui::GetStyle().AntiAliasedFill = true;
        ImGui::GetStyle().AntiAliasedLines = true;
        const TempoNumber::Shown n = number();
        EXPECT_EQ(n.highlighted, c.highlighted);
        // Unlit, the digits stand a fifth of the way from ink to the background and the chevron
        // about two thirds, so the two need separate expectations.
        const RGB digits = c.highlighted ? theme.ink : theme.ink.movedTowards(theme.bg, 0.2);
        const RGB chevron = c.highlighted ? theme.ink : theme.ink.movedTowards(theme.bg, 0.66);
        // The search is in image pixels, points times the scale, and ends at the number's own
        // width to keep the BPM label and the chevron out of it.
        const auto found =
            testkit::dots(image, theme.bg, theme.ink,
                          {static_cast<int>(n.min.x * kScale), static_cast<int>(n.min.y * kScale),
                           static_cast<int>((n.min.x + TempoNumber::numberWidth()) * kScale),
                           static_cast<int>(n.max.y * kScale)});
        // Without this the loop below would pass on an image where no dot was found.
        ASSERT_GT(found.size(), 10u);
        for (const testkit::Dot& dot : found) {
            EXPECT_TRUE(
                testkit::near(testkit::colourAt(image, static_cast<int>(dot.x), static_cast<int>(dot.y)),
                              testkit::bytesOf(digits), 6));  // the open menu's shadow reaches the last row
        }
        // The middle of a chevron's box is empty; a quarter of the way across, at half height,
        // lies on its left arm.
        const ImVec2 onChevron{n.chevronMin.x + (n.chevronMax.x - n.chevronMin.x) / 4,
                               (n.chevronMin.y + n.chevronMax.y) / 2};
        EXPECT_TRUE(testkit::near(testkit::colourAt(image, static_cast<int>(onChevron.x * kScale),
                                                    static_cast<int>(onChevron.y * kScale)),
                                  testkit::bytesOf(chevron), 4));
        h().pointer({400, 20}, false);
        frame();
        Dropdown::shared().close();
        frame();
    }
}

TEST_F(Tempo, GoingAwayGivesBackTheWheelAndClosesItsMenu) {
    song(120);
    frame();
    h().pointer(centre());
    click();
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_TRUE(menuOpen());
    // Owner 0 means that nobody holds the wheel.
    EXPECT_NE(ScrollNudge::shared().owner(), 0u);
    // Nothing tells the number that it is gone: it simply isn't drawn. Two empty frames give that
    // absence time to be noticed.
    h().frame([] {});  // the header no longer shows the number
    h().frame([] {});
    EXPECT_FALSE(Dropdown::shared().isOpen());
    EXPECT_EQ(ScrollNudge::shared().owner(), 0u);
}

// [SECTION] The dial

TEST_F(Tempo, TheDialSweepsSixtyToTwoHundredWithADetentAtTheHeardTempo) {
    song(110);
    h().frame([&] {
        const Knob knob = TempoDial{.bpm = 220}.knob(m(), 0);
        EXPECT_EQ(knob.size, 22);
        EXPECT_EQ(knob.label, "Tempo. Drag up or down.");
        // (220 - 60) / 140 = 1.142857; the heard 110 gives (110 - 60) / 140 = 0.357143 for the
        // detent. The other way, 0.5 is 60 + 70 = 130.
        EXPECT_NEAR(knob.value, 1.142857, 1e-5) << "passed on beyond 1";
        // A failure here leaves the lambda alone, not the test; onChange is then not called and
        // the check for 130 below fails as well.
        ASSERT_TRUE(knob.detent);
        EXPECT_NEAR(*knob.detent, 0.357143, 1e-5);
        knob.onChange(0.5);
    });
    EXPECT_EQ(m().currentBPM(), 130);

    // An Alt-press on the dial goes back to the heard tempo.
    const auto dial = [&] {
        ImGui::SetCursorScreenPos({20, 20});
        TempoDial{.bpm = bpm()}.show(m(), "##dial");
    };
    h().frame(dial);
    h().holdModifiers(false, false, true);
    h().pointer({38, 38}, true);
    h().frame(dial);
    // Eight points up would raise the tempo in an ordinary drag. That it ends at exactly 110 shows
    // that the Alt-press resets and doesn't start one.
    h().pointer({38, 30}, true);
    h().frame(dial);
    h().pointer({38, 30}, false);
    h().holdModifiers(false, false, false);
    h().frame(dial);
    EXPECT_FALSE(m().tempoFixed());
    EXPECT_EQ(m().currentBPM(), 110);
}

TEST(TempoDial, GlowsOnBeatsAndTapsUnlessMotionIsReduced) {
    LiveEngine::Frame still = LiveEngine::Frame::empty();
    LiveEngine::Frame playing = still;
    playing.playing = true;
    playing.beatAge = 0.1;
    const struct {
        const char* name;
        LiveEngine::Frame frame;
        std::optional<double> lastTap;
        bool reduceMotion;
        double thump;
    } cases[] = {
        {"a tap now", still, 100, false, 1},
        {"0.099 s after a tap", still, 100 - 0.099, false, 0.5},
        {"a tap in the future", still, 101, false, 1},
        {"no tap, paused", still, std::nullopt, false, 0},
        {"a beat 0.1 s ago", playing, std::nullopt, false, 0.4966},
        {"the larger of beat and tap", playing, 100 - 0.05, false, std::exp(-0.35)},
        {"Reduce Motion", playing, 100, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock stands at 100 s and the glow fades as exp(-7 × age): 0.1 s gives exp(-0.7) =
        // 0.4966, 0.099 s gives 0.5 and 0.05 s gives exp(-0.35) = 0.705, which beats the beat's
        // 0.4966. A tap in the future counts as age 0 and can't exceed 1.
        EXPECT_NEAR(TempoDial::thump(c.frame, c.lastTap, 100, c.reduceMotion), c.thump, 0.002);
    }
    // The index wraps, so a theme with fewer than five sources still has a colour. With none there
    // is nothing to wrap around, and the live colour takes over.
    EXPECT_EQ(TempoDial::thumpColour(Theme::dusk()), Theme::dusk().sources[4 % Theme::dusk().sources.size()]);
    Theme bare = Theme::dusk();
    bare.sources.clear();
    EXPECT_EQ(TempoDial::thumpColour(bare), bare.live);
}

// [SECTION] The menu and the choices

TEST_F(Tempo, TheMenuOpensWithTheTempoInItsFocusedFieldAndReturnSetsTheTyped) {
    EXPECT_EQ(TempoMenu::text(127.5), "127.5");
    EXPECT_EQ(TempoMenu::text(128), "128");
    // Must come before song(): this is the text for a model without a tempo.
    EXPECT_EQ(TempoMenu::opened(m()).typed, "120") << "no tempo";

    song(127.5);
    frame();
    click();
    for (int i = 0; i < 6; ++i) frame();
    std::optional<TempoMenu::Shown> menu = TempoMenu::lastShown();
    ASSERT_TRUE(menu);
    EXPECT_FLOAT_EQ(menu->max.x - menu->min.x, 220);
    EXPECT_EQ(menu->field, "127.5");
    EXPECT_TRUE(menu->fieldActive);

    // Nothing clears the field first: the typed text replaces 127.5. The comma reads as a decimal
    // point and the spaces around are dropped.
    extra = [] { ImGui::GetIO().AddInputCharactersUTF8(" 98,5 "); };
    frame();
    // `extra` runs in each frame, so leaving it set would type the text again.
    extra = nullptr;
    h().holdKey(SDL_SCANCODE_RETURN);
    frame();
    // Released so that Return isn't still down when the menu is opened again.
    h().holdKey(SDL_SCANCODE_RETURN, false);
    frame();
    EXPECT_EQ(m().currentBPM(), 98.5);
    EXPECT_FALSE(Dropdown::shared().isOpen());

    // Opened again, the field holds the new tempo, all of it chosen, so typing replaces it.
    frame(0.5);
    click();
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_EQ(TempoMenu::lastShown()->field, "98.5");
    extra = [] { ImGui::GetIO().AddInputCharactersUTF8("100"); };
    frame();
    extra = nullptr;
    h().holdKey(SDL_SCANCODE_RETURN);
    frame();
    h().holdKey(SDL_SCANCODE_RETURN, false);
    frame();
    EXPECT_EQ(m().currentBPM(), 100);
}

TEST_F(Tempo, ATypedTempoIsSetOnlyWhenItReadsAsOne) {
    const struct {
        const char* typed;
        double bpm;
    } cases[] = {
        {" 98,5 ", 98.5}, {"abc", 120}, {"nan", 120}, {"1e2", 120},
        {"-5", 120},      {"", 120},    {"500", 300}, {"12", 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        song(120);
        // song() brings back the fix set by the case before; without this a refused text would be
        // compared with that tempo instead of 120.
        m().clearTempoFix();
        int closes = 0;
        TempoMenu::commit(m(), c.typed, [&] { ++closes; });
        EXPECT_EQ(m().currentBPM(), c.bpm);
        // The menu closes exactly once, whether or not the text was accepted.
        EXPECT_EQ(closes, 1);
    }
}

TEST_F(Tempo, MenuRowsCloseFirstThenHalveDoubleOrGoBack) {
    song(124);
    // Holds the tempo as it was when the menu asked to close, which is how the tests below see
    // that closing comes before the change.
    std::optional<double> atClose;
    TempoMenu::State state = TempoMenu::opened(m());
    const auto menu = [&] {
        ImGui::SetCursorScreenPos({20, 20});
        TempoMenu::show(m(), state, [&] { atClose = m().currentBPM(); });
    };
    const auto click = [&](const std::string& title) {
        // The rows' places come from the last drawing, and the rows depend on whether the tempo is
        // fixed, so a frame is drawn before looking one up. at() throws if the row isn't there.
        h().frame(menu);
        const ImVec2 row = TempoMenu::lastShown()->rows.at(title);
        h().pointer(row, true);
        h().frame(menu);
        h().pointer(row, false);
        h().frame(menu);
        h().pointer({400, 300});
    };
    h().frame(menu);
    EXPECT_FALSE(TempoMenu::lastShown()->rows.count("Back to heard")) << "the heard tempo is in use";
    EXPECT_EQ(TempoMenu::lastShown()->rules, 1);
    EXPECT_EQ(TempoMenu::lastShown()->keys.at("Half tempo"), "\u00f72");
    EXPECT_EQ(TempoMenu::lastShown()->keys.at("Double tempo"), "\u00d72");

    click("Half tempo");
    EXPECT_EQ(atClose, 124) << "closed before halving";
    EXPECT_EQ(m().currentBPM(), 62);
    h().frame(menu);  // fixed now: the row and its rule come while the menu is open
    EXPECT_EQ(TempoMenu::lastShown()->rules, 2);
    EXPECT_EQ(TempoMenu::lastShown()->keys.at("Back to heard"), "124");

    click("Back to heard");
    EXPECT_EQ(atClose, 62);
    EXPECT_EQ(m().currentBPM(), 124);

    m().setTempo(160);
    // Emptied so that the 160 below can only come from this click. Doubling past 300 changes
    // nothing, unlike a typed 500, which becomes 300, yet the menu still closes.
    atClose.reset();
    click("Double tempo");
    EXPECT_EQ(atClose, 160);
    EXPECT_EQ(m().currentBPM(), 160) << "320 is beyond the limit";

    song(std::nullopt);  // a fix with no heard tempo: the row has no number
    m().heard->bpm = std::nullopt;
    m().saveTempoFix(100, 0);
    h().frame(menu);
    EXPECT_TRUE(TempoMenu::lastShown()->rows.count("Back to heard"));
    EXPECT_FALSE(TempoMenu::lastShown()->keys.count("Back to heard"));
}

TEST_F(Tempo, EscapeClosesTheMenuWithoutSettingWhatWasTyped) {
    song(120);
    frame();
    click();
    for (int i = 0; i < 6; ++i) frame();
    // 99 is a tempo that Return would have set, so the 120 below is due to Escape and not to a
    // refused text.
    extra = [] { ImGui::GetIO().AddInputCharactersUTF8("99"); };
    frame();
    extra = nullptr;
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_TRUE(Dropdown::shared().filter(escape));
    frame();
    frame();
    EXPECT_EQ(m().currentBPM(), 120);
    EXPECT_FALSE(number().showing);
}

TEST_F(Tempo, TheChoicesHalveDoubleAndGoBackOnlyWhileFixed) {
    const auto titles = [](const std::vector<ActionItem>& items) {
        std::vector<std::string> out;
        for (const ActionItem& item : items) out.push_back(item.isDivider ? "-" : item.title);
        return out;
    };
    song(123.6);
    std::vector<ActionItem> items = TempoChoices::items(m());
    EXPECT_EQ(titles(items), (std::vector<std::string>{"Half Tempo (\u00f72)", "Double Tempo (\u00d72)", "-",
                                                       "Back to Heard Tempo (124)"}));
    // Unlike the menu, which leaves its row out, the choices keep theirs and disable it while the
    // heard tempo is in use.
    EXPECT_FALSE(items[3].enabled);
    items[1].run();
    EXPECT_EQ(m().currentBPM(), 247.2);
    // The list is a snapshot: `items` still says disabled, so it has to be asked for again after
    // the tempo changes.
    EXPECT_TRUE(TempoChoices::items(m())[3].enabled);
    TempoChoices::items(m())[3].run();
    EXPECT_EQ(m().currentBPM(), 123.6);
    m().setTempo(160);
    TempoChoices::items(m())[1].run();
    EXPECT_EQ(m().currentBPM(), 160);

    song(std::nullopt);
    EXPECT_EQ(TempoChoices::items(m())[3].title, "Back to Heard Tempo");

    // A right click on the number opens them at the pointer.
    song(120);
    frame();
    h().pointer(centre());
    frame();
    // The harness's pointer() presses the left button, so the right one is set on ImGui directly.
    ImGui::GetIO().MouseDown[1] = true;
    frame();
    ImGui::GetIO().MouseDown[1] = false;
    frame();
    frame(0.2);
    const std::optional<MenuShown> menu = menuShown();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->titles.front(), "Half Tempo (\u00f72)");
}

// [SECTION] The keys

TEST_F(Tempo, NudgesMoveTheBeatAndTapsCountTouches) {
    song(120);
    const auto keys = [&] {
        ImGui::SetCursorScreenPos({20, 20});
        TempoControls{}.show(m(), "##keys");
    };
    h().frame(keys);
    // A copy of the places from the first frame, used for all the presses below; the keys are
    // drawn at a fixed position.
    const TempoControls::Shown shown = *TempoControls::lastShown();
    const auto press = [&](ImVec2 min, ImVec2 max) {
        const ImVec2 c{(min.x + max.x) / 2, (min.y + max.y) / 2};
        h().pointer(c, true);
        h().frame(keys);
        h().pointer(c, false);
        h().frame(keys);
    };
    EXPECT_EQ(shown.earlierMax.x - shown.earlierMin.x, 28);
    EXPECT_EQ(shown.earlierMax.y - shown.earlierMin.y, 28);
    EXPECT_EQ(shown.laterMin.x - shown.earlierMax.x, 4);
    EXPECT_EQ(shown.tapMin.x - shown.laterMax.x, 12);
    EXPECT_EQ(shown.tapMax.y - shown.tapMin.y, 28);
    EXPECT_NEAR(shown.tapMax.x - shown.tapMin.x, Font::ui13().measure("Tap").x + 24, 0.01);

    const double offset = m().analysis.get()->beatOffset;
    for (int i = 0; i < 3; ++i) press(shown.laterMin, shown.laterMax);
    // Each nudge moves the beat by 0.01 s, so three make 0.03. The earlier and later presses that
    // follow cancel out in the offset but still count as touches: 3 + 2 = 5.
    EXPECT_NEAR(m().analysis.get()->beatOffset, offset + 0.03, 1e-9);
    press(shown.earlierMin, shown.earlierMax);
    press(shown.laterMin, shown.laterMax);
    EXPECT_NEAR(m().analysis.get()->beatOffset, offset + 0.03, 1e-9);
    EXPECT_EQ(m().tempoTouches.get(), 5);

    press(shown.tapMin, shown.tapMax);
    EXPECT_EQ(m().tempoTouches.get(), 6);
    ASSERT_TRUE(m().lastTap.get());
    // Passing the tap's own time as the current time makes its age 0, where the glow is exactly 1.
    EXPECT_EQ(TempoDial::thump(LiveEngine::Frame::empty(), m().lastTap.get(), *m().lastTap.get(), false), 1)
        << "the dial flashes";

    m().tempoFixes.clear();  // the nudges kept a fix with the tempo
    song(std::nullopt);
    // Needs the fixes cleared above: with a fix in place the song would have a tempo and the nudge
    // would count.
    press(shown.laterMin, shown.laterMax);
    EXPECT_EQ(m().tempoTouches.get(), 6) << "no tempo, no nudge";
    press(shown.tapMin, shown.tapMax);
    EXPECT_EQ(m().tempoTouches.get(), 7) << "a tap counts always";
}

TEST_F(Tempo, TheHeaderShowsTheGroupAndANudgeLightsTheNumber) {
    song(120);
    Updater updater;
    const auto bar = [&] { HeaderView{.updater = &updater}.show(m(), 880); };
    h().frame(bar);
    h().frame(bar);
    const HeaderView::Layout layout = *HeaderView::lastLayout();
    EXPECT_FALSE(layout.tempoLit);
    EXPECT_NEAR(layout.tempoDialMax.x - layout.tempoDialMin.x, 36, 0.01);
    EXPECT_NEAR(layout.tempoNumberMin.x - layout.tempoDialMax.x, 10, 0.01);
    EXPECT_NEAR(TempoControls::lastShown()->earlierMin.x - (layout.tempoNumberMin.x + TempoNumber::size().x),
                14, 0.01);
    const TempoControls::Shown keys = *TempoControls::lastShown();
    const ImVec2 later{(keys.laterMin.x + keys.laterMax.x) / 2, (keys.laterMin.y + keys.laterMax.y) / 2};
    h().pointer(later, true);
    h().frame(bar);
    h().pointer(later, false);
    h().frame(bar);
    // Moves away from the group, so that the number's highlight comes from the nudge and not from
    // hovering.
    h().pointer({0, 300});
    h().frame(bar);
    EXPECT_TRUE(HeaderView::lastLayout()->tempoLit);
    EXPECT_TRUE(TempoNumber::lastShown()->highlighted);
    // One long frame passes the time for which the number stays lit; the next shows it off again.
    h().frame(bar, 0.4);
    h().frame(bar);
    EXPECT_FALSE(HeaderView::lastLayout()->tempoLit);
}

}  // namespace
}  // namespace tessaron
