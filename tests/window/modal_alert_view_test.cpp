// The modal alert view on the kit's harness: the field starts with its text selected and has the
// keyboard, Enter answers the first button with what was typed, Escape cancels, a click answers its own
// button.
#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/dropdown.h"
#include "kit_harness.h"
#include "window/modal_alert_view.h"

namespace tessaron {
namespace {

class ModalAlertViewTest : public ::testing::Test {
protected:
    void frame() {
        harness.frame([&] { view.draw(queue); });
    }
    void key(int scancode) {
        harness.holdKey(scancode);
        frame();
        harness.holdKey(scancode, false);
        frame();
    }
    void ask(std::optional<ModalAlert::TextField> field) {
        queue.show({"Save as Template",
                    "The layers, effects and scenes you have now.",
                    std::move(field),
                    {"Save", "Cancel"}},
                   [this](ModalAlert::Answer a) { answers.push_back(a); });
        for (int i = 0; i < 3; ++i) frame();
    }

    testkit::KitHarness harness{{640, 400}};
    ModalAlertQueue queue;
    ModalAlertView view;
    std::vector<ModalAlert::Answer> answers;
};

TEST_F(ModalAlertViewTest, EnterAnswersTheFirstButtonWithTheTypedTextAndEscapeCancels) {
    struct Case {
        int scancode;
        std::optional<std::size_t> button;
        std::string text;
    };
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, 0, "Blue"},
        {SDL_SCANCODE_ESCAPE, std::nullopt, ""},  // the text is not asked for, whatever it holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scancode);
        answers.clear();
        ask(ModalAlert::TextField{"Name", "Song look"});
        EXPECT_TRUE(view.showing());
        EXPECT_TRUE(kitHoldsKeyboard()) << "the field has the keyboard at once";
        ImGui::GetIO().AddInputCharactersUTF8("Blue");  // the initial text is selected: replaced
        frame();
        key(c.scancode);
        for (int i = 0; i < 2; ++i) frame();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].button, c.button);
        if (c.button) {
            EXPECT_EQ(answers[0].text, c.text);
        }
        EXPECT_EQ(queue.current(), nullptr);
        EXPECT_FALSE(view.showing());
    }
}

TEST_F(ModalAlertViewTest, AClickAnswersItsButtonAndTheDefaultSitsRightmost) {
    ask(std::nullopt);
    ASSERT_EQ(view.buttonsAt.size(), 2u);
    EXPECT_GT(view.buttonsAt[0].x, view.buttonsAt[1].x);
    const ImVec2 cancel = view.buttonsAt[1];
    harness.pointer(cancel, true);
    frame();
    harness.pointer(cancel, false);
    for (int i = 0; i < 2; ++i) frame();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].button, std::size_t{1});
    EXPECT_EQ(answers[0].text, "") << "no field, no text";
}

// A tap between two frames reaches ImGui as a key down over one frame (the window host's tests hold that):
// it answers an alert without a field too, keypad Enter as Return, and one while no alert shows is not
// kept for the next.
TEST_F(ModalAlertViewTest, AKeyDownOverOneFrameAnswersAndIsNotKeptForTheNextAlert) {
    struct Case {
        int scancode;
        std::optional<std::size_t> button;
    };
    for (const Case& c : {Case{SDL_SCANCODE_RETURN, 0}, Case{SDL_SCANCODE_KP_ENTER, 0},
                          Case{SDL_SCANCODE_ESCAPE, std::nullopt}}) {
        SCOPED_TRACE(c.scancode);
        answers.clear();
        ask(std::nullopt);
        key(c.scancode);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].button, c.button);
    }
    key(SDL_SCANCODE_RETURN);
    answers.clear();
    ask(std::nullopt);
    EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace tessaron
