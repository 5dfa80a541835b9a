// The input menus' rows: titles, the sentence and picture of each kind, the check on the input in use
// (equal in every field) and what choosing a row hands on.
#include "window/listening/input_menu_items.h"

#include <gtest/gtest.h>

namespace tessaron {
namespace {

TEST(InputMenuItems, EachInputGetsItsTitleSentencePictureAndPick) {
    const InputChoice mic{
        .uid = "alsa_input.mic", .channels = {0}, .device = "Desk Mic", .pair = {}, .mic = true};
    // Channels count from 0 while the label counts from 1, so {2, 3} goes with "3–4".
    const InputChoice pair{
        .uid = "alsa_input.usb", .channels = {2, 3}, .device = "Interface", .pair = "3–4", .mic = false};
    // Two channels but no pair label, so the expected title is the device name alone, without the
    // "·" part.
    const InputChoice whole{
        .uid = "alsa_input.line", .channels = {0, 1}, .device = "Line In", .pair = {}, .mic = false};
    std::vector<InputChoice> picked;
    // The callback holds `picked` by reference, so `picked` has to outlive the rows that may call
    // it.
    const auto items =
        inputMenuItems({mic, pair, whole}, pair, [&](const InputChoice& c) { picked.push_back(c); });
    // Stops the test on a wrong count, before the loop below indexes three rows.
    ASSERT_EQ(items.size(), 3u);

    struct Row {
        std::string title, detail;
        // Points at the shared picture; the check below compares the dots themselves, not
        // addresses.
        const std::vector<std::vector<bool>>* dots;
        bool checked;
    };
    const Row rows[] = {
        {"Desk Mic", "A microphone: the room as it hears it.", &micDots(), false},
        {"Interface · 3–4", "These two channels, together.", &jackDots(), true},
        {"Line In", "Whatever is plugged in.", &jackDots(), false},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].title, rows[i].title);
        EXPECT_EQ(items[i].detail, rows[i].detail);
        EXPECT_EQ(items[i].dots, *rows[i].dots);
        EXPECT_EQ(items[i].checked, rows[i].checked);
        EXPECT_FALSE(items[i].icon || items[i].image || items[i].keys || items[i].destructive);
        EXPECT_TRUE(items[i].choices.empty());
    }
    EXPECT_NE(items[0].id, items[1].id);
    // Run out of list order, and neither is the checked row, so `picked` shows that a row hands on
    // its own choice.
    items[2].run();
    items[0].run();
    EXPECT_EQ(picked, (std::vector<InputChoice>{whole, mic}));
}

TEST(InputMenuItems, OnlyAChoiceEqualInEveryFieldIsChecked) {
    const InputChoice a{.uid = "in", .channels = {0}, .device = "Card", .pair = {}, .mic = false};
    InputChoice b = a;
    b.channels = {1};
    InputChoice c = a;
    c.channels = {0, 1};
    InputChoice current = a;
    current.channels = {2};  // differs from all three only in its channels
    const auto none = [](const InputChoice&) {};
    // The same uid, device, pair and mic flag are not enough: {2} matches none of {0}, {1} and {0,
    // 1}.
    for (const auto& item : inputMenuItems({a, b, c}, current, none)) EXPECT_FALSE(item.checked);
    for (const auto& item : inputMenuItems({a, b, c}, std::nullopt, none)) EXPECT_FALSE(item.checked);
    // Equal to `b` except for the device name, so row 1 must lose its check; passing `b` itself is
    // the counterpart that gains it.
    InputChoice renamed = b;
    renamed.device = "Card 2";
    const auto items = inputMenuItems({a, b, c}, renamed, none);
    EXPECT_FALSE(items[1].checked);
    EXPECT_TRUE(inputMenuItems({a, b, c}, b, none)[1].checked);
}

TEST(InputMenuItems, TheInputPicturesAreTheirDrawnRows) {
    // Lit dots a row, top to bottom.
    const auto count = [](const std::vector<std::vector<bool>>& rows) {
        std::vector<int> lit;
        for (const auto& row : rows)
            lit.push_back(static_cast<int>(std::count(row.begin(), row.end(), true)));
        return lit;
    };
    // The rows add up to 21 lit dots here and 25 for the jack, out of 49 cells.
    EXPECT_EQ(count(micDots()), (std::vector<int>{1, 3, 3, 5, 3, 1, 5}));
    EXPECT_EQ(count(jackDots()), (std::vector<int>{3, 4, 4, 3, 5, 3, 3}));
    // Counts alone would accept shifted or mirrored dots, so a few cells are pinned as
    // [row][column]: row 4 has three lit, among them columns 1 and 5 but not 2.
    EXPECT_TRUE(micDots()[4][1] && micDots()[4][5] && !micDots()[4][2]);
    EXPECT_TRUE(jackDots()[2][1] && jackDots()[1][5] && !jackDots()[1][4]);
}

}  // namespace
}  // namespace tessaron
