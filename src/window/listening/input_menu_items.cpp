/*
 * Turns each audio input into a menu row whose title, sentence, picture and tick follow from its
 * fields; the pictures are written as lists of lit columns and expanded into grids once, on first
 * use.
 */
#include "window/listening/input_menu_items.h"

namespace tessaron {

namespace {

// Rows of lit columns, as the pictures are drawn by hand.
std::vector<std::vector<bool>> inputMenuItemsRowsOf(const std::vector<std::vector<int>>& lit) {
    // The indexing below is unchecked, so a list may hold at most 7 rows and columns 0 to 6; {0,
    // 2, 3, 4, 6} leaves columns 1 and 5 dark.
    std::vector<std::vector<bool>> rows(7, std::vector<bool>(7, false));
    for (std::size_t r = 0; r < lit.size(); ++r)
        for (int column : lit[r]) rows[r][static_cast<std::size_t>(column)] = true;
    return rows;
}

}  // namespace

const std::vector<std::vector<bool>>& micDots() {
    static const auto rows =
        inputMenuItemsRowsOf({{3}, {2, 3, 4}, {2, 3, 4}, {0, 2, 3, 4, 6}, {1, 3, 5}, {3}, {1, 2, 3, 4, 5}});
    return rows;
}

const std::vector<std::vector<bool>>& jackDots() {
    static const auto rows = inputMenuItemsRowsOf(
        {{0, 3, 6}, {0, 3, 5, 6}, {0, 1, 3, 6}, {0, 3, 6}, {0, 2, 3, 4, 6}, {0, 3, 6}, {0, 3, 6}});
    return rows;
}

std::vector<CardAction> inputMenuItems(const std::vector<InputChoice>& choices,
                                       const std::optional<InputChoice>& current,
                                       const std::function<void(const InputChoice&)>& pick) {
    std::vector<CardAction> items;
    items.reserve(choices.size());
    for (const InputChoice& choice : choices) {
        CardAction item;
        item.title = choice.pair ? choice.device + " · " + *choice.pair : choice.device;
        // The microphone test comes first: a microphone with a pair still gets this sentence,
        // though its title names the pair.
        if (choice.mic)
            item.detail = "A microphone: the room as it hears it.";
        else if (choice.pair)
            item.detail = "These two channels, together.";
        else
            item.detail = "Whatever is plugged in.";
        item.dots = choice.mic ? micDots() : jackDots();
        item.checked = current && *current == choice;
        // Both are captured by value, so the row can outlive this call's arguments; with an empty
        // `pick` it does nothing.
        item.run = [pick, choice] {
            if (pick) pick(choice);
        };
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace tessaron
