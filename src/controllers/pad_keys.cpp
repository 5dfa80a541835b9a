/*
 * Pairs the sixteen computer keys, in array order, with consecutive notes from 36, so index 8
 * makes "n44" → "q".
 */
#include "controllers/pad_keys.h"

namespace tessaron {

std::map<std::string, std::string> defaultPadKeys(std::string_view model) {
    if (model != "Tessaron") return {};
    static const char* const keys[] = {"1", "2", "3", "4", "5", "6", "7", "8",
                                       "q", "w", "e", "r", "t", "y", "u", "i"};
    std::map<std::string, std::string> map;
    for (int i = 0; i < 16; ++i) map["n" + std::to_string(36 + i)] = keys[i];
    return map;
}

}  // namespace tessaron
