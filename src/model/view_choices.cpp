/*
 * Turns a layout, face or key into its menu title by using the enum value as an index into a
 * constant table, so each table must keep its enum's order.
 */
#include "model/view_choices.h"

namespace tessaron {

std::string_view title(MiniLayout layout) {
    static constexpr std::array<std::string_view, 4> titles{"Portrait", "Landscape", "Stage Only",
                                                            "Player Only"};
    // The index is not checked, so the value must be one of the enum's cases: stage is 2 and gives
    // "Stage Only".
    return titles[static_cast<std::size_t>(layout)];
}

std::string_view title(MiniFace face) {
    static constexpr std::array<std::string_view, 4> titles{"Meters", "Spectrum", "Tape", "Clock"};
    return titles[static_cast<std::size_t>(face)];
}

std::string_view title(MiniKey key) {
    static constexpr std::array<std::string_view, 12> titles{"None",     "Previous", "Next",    "Freeze",
                                                             "Blackout", "Bypass",   "Record",  "Listen",
                                                             "Scene 1",  "Scene 2",  "Scene 3", "Scene 4"};
    return titles[static_cast<std::size_t>(key)];
}

}  // namespace tessaron
