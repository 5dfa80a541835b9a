// The two fixed pictures of audio inputs (a microphone and an input jack, 7 × 7 dots each) and the rows
// of every input menu, one per input, checked when it is the input in use. The song chip's listen menu
// and the Listening settings share them. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "audio/input_choice.h"
#include "cards/actions_list.h"

namespace tessaron {

// 7 rows of 7 dots, row 0 at the top, true for a lit dot; made once.
const std::vector<std::vector<bool>>& micDots();
const std::vector<std::vector<bool>>& jackDots();

// One row per choice, in order: titled with the device (" · " and the pair when it has one), a sentence
// for its kind, the microphone or jack picture, checked when it equals `current` in every field (none
// with no current choice), and choosing it calls `pick` with it.
std::vector<CardAction> inputMenuItems(const std::vector<InputChoice>& choices,
                                       const std::optional<InputChoice>& current,
                                       const std::function<void(const InputChoice&)>& pick);

}  // namespace tessaron
