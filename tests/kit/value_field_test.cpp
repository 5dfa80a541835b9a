// The value field: a click opens it for typing, Return or a click elsewhere commits once, Escape drops
// the entry, refused entries commit nothing; the counting text counts through the numbers in between.
// Keys are held through the harness and text arrives as ImGui's typed characters.
#include "kit/value_field.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "kit/dropdown.h"
#include "kit/painter.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::KitHarness;
using Mark = Painter::Mark;
using Tap = Haptics::Pattern;

std::optional<double> number(const std::string& text) {
    if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') return std::nullopt;
    return v;
}

class ValueFieldTest : public ::testing::Test {
protected:
    static constexpr float kLeft = 100, kTop = 40, kWidth = 60;

    ValueField field() {
        return {.text = text,
                .parse =
                    [this](const std::string& typed) {
                        parsed.push_back(typed);
                        return number(typed);
                    },
                .onCommit = [this](double v) { commits.push_back(v); },
                .width = kWidth,
                .alignment = alignment};
    }
    std::vector<Mark> frame(double seconds = KitHarness::kFrame) {
        std::vector<Mark> marks;
        h.kit().setRecording(&marks);
        h.frame(
            [&] {
                ImGui::SetCursorScreenPos({kLeft, kTop});
                field().show("value");
                editing = ValueField::editing("value");
                ImGui::SetCursorScreenPos({10, 150});
                ImGui::Button("elsewhere", {60, 20});
            },
            seconds);
        h.kit().setRecording(nullptr);
        return marks;
    }
    // Where the typed text's ink lies across the slot's row: {left, right} in pixels at one pixel a point.
    std::pair<int, int> typedInk() {
        const Theme& theme = Theme::dusk();
        const gl::Image image = h.render([&] {
            Painter::window().rect({0, 0}, {320, 200}, theme.bg);
            ImGui::SetCursorScreenPos({kLeft, kTop});
            field().show("value");
        });
        const auto box = testkit::inkBounds(image, theme.bg, 60,
                                            {0, static_cast<int>(kTop), 320, static_cast<int>(kTop) + 11});
        return {box[0], box[2]};
    }
    void click(ImVec2 at) {
        h.pointer(at, true);
        frame();
        h.pointer(at, false);
        frame();
    }
    // Clicks the shown value and waits for the field to take the keyboard.
    void open() {
        const auto marks = frame();
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text == text) {
                click(m.centre());
                break;
            }
        for (int i = 0; i < 3; ++i) frame();
        ASSERT_TRUE(editing);
        ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    }
    void type(const char* typed) {
        ImGui::GetIO().AddInputCharactersUTF8(typed);
        frame();
    }
    void key(int scancode) {
        h.holdKey(scancode);
        frame();
        h.holdKey(scancode, false);
        frame();
    }

    KitHarness h{{320, 200}};
    std::string text = "0.5";
    Alignment alignment = Alignment::trailing();
    std::vector<std::string> parsed;
    std::vector<double> commits;
    bool editing = false;
};

TEST_F(ValueFieldTest, ReturnCommitsOnceThoughTheFieldAlsoLosesFocus) {
    open();
    EXPECT_TRUE(kitHoldsKeyboard()) << "Space types while the field has the keyboard";
    type("12");
    key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(commits, std::vector<double>{12});
    EXPECT_EQ(h.haptics.performed, std::vector<Tap>{Tap::alignment});
    EXPECT_FALSE(editing);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(commits.size(), 1u);
    EXPECT_FALSE(kitHoldsKeyboard());

    // Reopened, it starts empty: Return at once hands parse the empty text.
    open();
    key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(parsed.back(), "");
    EXPECT_EQ(commits.size(), 1u) << "the test's parse refuses the empty text";
}

TEST_F(ValueFieldTest, EscapeDropsTheEntryAndAClickElsewhereCommitsOnce) {
    open();
    type("7");
    key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(editing);
    EXPECT_TRUE(commits.empty());
    EXPECT_TRUE(parsed.empty());
    EXPECT_TRUE(h.haptics.performed.empty());

    open();
    type("3.25");
    click({40, 160});
    EXPECT_FALSE(editing);
    EXPECT_EQ(commits, std::vector<double>{3.25});
    EXPECT_EQ(parsed, std::vector<std::string>{"3.25"});
}

TEST_F(ValueFieldTest, RefusedEntriesCommitNothingAndTheOldTextShows) {
    for (const char* typed : {"abc", "nan"}) {
        SCOPED_TRACE(typed);
        open();
        type(typed);
        key(SDL_SCANCODE_RETURN);
        EXPECT_TRUE(commits.empty());
        EXPECT_TRUE(h.haptics.performed.empty());
        bool shown = false;
        for (const Mark& m : frame()) shown |= m.kind == Mark::Kind::text && m.text == "0.5";
        EXPECT_TRUE(shown);
    }
}

TEST_F(ValueFieldTest, AlignmentPlacesTheValueAndTheTypedText) {
    // Trailing: the shown value ends at the slot's right edge, and so does the field.
    auto marks = frame();
    ASSERT_EQ(marks.at(0).text, "0.5");
    EXPECT_FLOAT_EQ(marks[0].max.x, kLeft + kWidth);
    open();
    type("42");
    EXPECT_NEAR(typedInk().second, kLeft + kWidth, 3);
    key(SDL_SCANCODE_ESCAPE);

    // Top-leading: the value sits at the left, but typing is trailing; only plain leading types leading.
    alignment = Alignment::topLeading();
    marks = frame();
    EXPECT_FLOAT_EQ(marks.at(0).min.x, kLeft);
    open();
    type("42");
    const auto topLeading = typedInk();
    EXPECT_NEAR(topLeading.second, kLeft + kWidth, 3);
    EXPECT_GT(topLeading.first, kLeft + kWidth / 2);
    key(SDL_SCANCODE_ESCAPE);
    alignment = Alignment::leading();
    open();
    type("42");
    const auto leading = typedInk();
    EXPECT_NEAR(leading.first, kLeft, 2);
    EXPECT_LT(leading.second, kLeft + kWidth / 2);
    key(SDL_SCANCODE_ESCAPE);
}

TEST(CountingText, CountsThroughTheNumbersInBetween) {
    KitHarness h;
    std::vector<double> shown;
    double value = 10;
    const auto draw = [&] {
        CountingText{value,
                     [&](double v) {
                         shown.push_back(v);
                         return std::to_string(v);
                     }}
            .show("count", Animation::tapSpring);
    };
    h.frame(draw);
    value = 20;
    for (int i = 0; i < 60; ++i) h.frame(draw);
    EXPECT_EQ(shown.front(), 10);
    EXPECT_NEAR(shown.back(), 20, 1e-6);
    const auto between =
        std::count_if(shown.begin(), shown.end(), [](double v) { return v > 10.5 && v < 19.5; });
    EXPECT_GE(between, 3);

    // The value field counts only with a format; without one it shows its text.
    std::vector<std::string> texts;
    std::vector<Mark> marks;
    h.kit().setRecording(&marks);
    h.frame([&] { ValueField{.text = "20 %", .value = 20}.show("plain"); });
    h.frame([&] {
        ValueField{
            .text = "20 %", .value = 20, .format = [](double v) { return std::to_string(std::lround(v)); }}
            .show("counted");
    });
    h.kit().setRecording(nullptr);
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::text) texts.push_back(m.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"20 %", "20"}));
}

}  // namespace
}  // namespace tessaron
