// The six designs of a saved export's tape (its label and cover), kept in the record's `tape` field by
// their raw names. Plain values, any thread.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tessaron {

enum class TapeStyle { classic, dots, bars, diagonal, split, rainbow };

// Every style, in this order.
inline constexpr std::array<TapeStyle, 6> allTapeStyles{TapeStyle::classic, TapeStyle::dots,
                                                        TapeStyle::bars,    TapeStyle::diagonal,
                                                        TapeStyle::split,   TapeStyle::rainbow};

// The raw name, equal to the case's name: "classic", "dots", …
std::string_view tapeStyleName(TapeStyle style);
// The style of a raw name; none for any other text (the caller picks its default).
std::optional<TapeStyle> tapeStyleNamed(std::string_view name);

}  // namespace tessaron
