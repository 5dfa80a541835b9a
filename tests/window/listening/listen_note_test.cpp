// The listening notes and the analysis dots: the note that comes with the first start of listening and
// its two answers (the next start shows it again after "Not now", never after "Listen"), Return, the
// input note's picture and title, the card over the expanded stage closed by a click on the dark or
// Escape, and which analysis dots are lit.
#include "window/listening/listen_note.h"

#include <gtest/gtest.h>

#include "listening_fixture.h"
#include "platform/store/settings_keys.h"
#include "window/listening/listening_view.h"
#include "window/listening/song_chip.h"

namespace tessaron {
namespace {

class ListenNoteTest : public testkit::ListeningFixture {
protected:
    std::function<void()> chip() {
        return [this] {
            ImGui::SetCursorScreenPos({20, 20});
            SongChip::show(m());
        };
    }
    // Whether listening was started past the note: it listens, or the sound server could not be had.
    bool startedListening() {
        return m().listening.get() ||
               m().message.get() ==
                   std::optional<std::string>("Couldn't listen to this computer. Check the sound settings.");
    }
};

TEST(ListeningView, DotsLightAsTheAnalysisGoesOn) {
    struct Case {
        double progress;
        int lit;
    };
    for (const Case c : {Case{0, 0}, Case{0.001, 1}, Case{0.5, 12}, Case{0.51, 13}, Case{1, 24}}) {
        int lit = 0;
        for (int i = 0; i < ListeningView::kDots; ++i) {
            if (ListeningView::lit(i, c.progress)) {
                EXPECT_EQ(i, lit) << "lit dots come first, from the left";
                ++lit;
            }
        }
        EXPECT_EQ(lit, c.lit) << c.progress;
    }
    EXPECT_EQ(ListeningView::percent(0.999), 99);
    EXPECT_EQ(ListeningView::percent(1), 100);
}

TEST_F(ListenNoteTest, TheFirstListenShowsTheNoteWhoseListenStartsListening) {
    frames(chip());
    click(SongChip::lastDrawn().listenTab, chip());
    EXPECT_TRUE(m().listenIntro.get());
    EXPECT_FALSE(m().listening.get());
    frames(chip());
    ASSERT_TRUE(ListenNote::shown());
    EXPECT_TRUE(SongChip::lastDrawn().listenNote);
    // The note hangs under the tabs, its arrow at 0.8 of them.
    EXPECT_GT(ListenNote::shown()->min.y, SongChip::lastDrawn().listenTab.y);

    click(ListenNote::shown()->listen, chip());
    EXPECT_FALSE(m().listenIntro.get());
    EXPECT_TRUE(m().defaults().get(settings::listenExplained));
    EXPECT_TRUE(startedListening());

    // Once chosen, the note never comes again.
    m().stopListening();
    m().startListening();
    EXPECT_FALSE(m().listenIntro.get());
}

TEST_F(ListenNoteTest, NotNowOrReturnAnswerTheNote) {
    m().startListening();
    ASSERT_TRUE(m().listenIntro.get());
    frames(chip());
    click(ListenNote::shown()->notNow, chip());
    EXPECT_FALSE(m().listenIntro.get());
    EXPECT_FALSE(m().defaults().get(settings::listenExplained));
    EXPECT_FALSE(m().listening.get());

    // The next start shows it again; Return chooses "Listen".
    m().startListening();
    EXPECT_TRUE(m().listenIntro.get());
    frames(chip());
    h.holdKey(SDL_SCANCODE_RETURN);
    h.frame(chip());
    h.holdKey(SDL_SCANCODE_RETURN, false);
    h.frame(chip());
    EXPECT_FALSE(m().listenIntro.get());
    EXPECT_TRUE(m().defaults().get(settings::listenExplained));
    EXPECT_TRUE(startedListening());
}

TEST(InputNote, TitleAndPictureFollowTheChoice) {
    struct Case {
        std::optional<InputChoice> choice;
        const char* title;
        bool microphone;
    };
    const Case cases[] = {
        {std::nullopt, "Listen to an input", true},
        {InputChoice{"line", {0}, "Line In", std::nullopt, false}, "Listen to Line In", false},
        {InputChoice{"desk", {2, 3}, "Desk", std::string("3–4"), false}, "Listen to Desk \u00b7 3–4", false},
        {InputChoice{"usb", {0, 1}, "USB Mic", std::string("1–2"), true}, "Listen to USB Mic \u00b7 1–2",
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InputNote::title(c.choice), c.title);
        EXPECT_EQ(InputNote::showsMicrophone(c.choice), c.microphone) << c.title;
    }
}

TEST_F(ListenNoteTest, TheInputNoteHangsUnderTheListenKeyAndItsListenSwitches) {
    const InputChoice line{"line", {0}, "Line In", std::nullopt, false};
    listen();
    m().inputIntro.set(line);
    frames(chip());
    EXPECT_TRUE(SongChip::lastDrawn().inputNote);
    ASSERT_TRUE(InputNote::shown());

    // Hidden while the stage is expanded.
    m().expanded.set(true);
    frames(chip());
    EXPECT_FALSE(InputNote::shown());
    m().expanded.set(false);
    frames(chip());

    // A click beside it puts it away, what is heard goes on.
    click({600, 600}, chip());
    EXPECT_EQ(m().inputIntro.get(), std::nullopt);
    EXPECT_TRUE(m().listening.get());

    // "Listen" goes on to the input: the microphone question is asked.
    microphone.state = MicrophonePermission::Status::notDetermined;
    m().inputIntro.set(line);
    frames(chip());
    click(InputNote::shown()->listen, chip());
    EXPECT_EQ(m().inputIntro.get(), std::nullopt);
    EXPECT_EQ(microphone.asked.size(), 1u);
}

TEST_F(ListenNoteTest, TheCardOverTheStageClosesOnTheDarkOrEscape) {
    const StageBox box{{0, 0}, {900, 700}};
    const auto intro = [&] { ListenIntro::show(m(), box); };
    h.windowTakesInput = false;
    m().listenIntro.set(true);
    frames(intro);
    ASSERT_TRUE(ListenIntro::shown());
    const ListenNote::Shown card = *ListenIntro::shown();
    EXPECT_NEAR((card.min.x + card.max.x) / 2, 450, 1);
    EXPECT_NEAR((card.min.y + card.max.y) / 2, 350, 1);

    click({card.min.x + 10, card.min.y + 10}, intro);  // on the card: it stays
    EXPECT_TRUE(m().listenIntro.get());
    click({30, 30}, intro);
    EXPECT_FALSE(m().listenIntro.get());

    m().listenIntro.set(true);
    frames(intro);
    h.holdKey(SDL_SCANCODE_ESCAPE);
    h.frame(intro);
    h.holdKey(SDL_SCANCODE_ESCAPE, false);
    h.frame(intro);
    EXPECT_FALSE(m().listenIntro.get());
}

}  // namespace
}  // namespace tessaron
