/*
 * Gives each tape design its stored name, reads that name back by comparing it with those same
 * names, and picks the design a saved export shows.
 */
#include "export/tape_style.h"

#include <algorithm>

#include "export/export_record.h"

namespace tessaron {

std::string_view tapeStyleName(TapeStyle style) {
    switch (style) {
        case TapeStyle::classic:
            return "classic";
        case TapeStyle::dots:
            return "dots";
        case TapeStyle::bars:
            return "bars";
        case TapeStyle::diagonal:
            return "diagonal";
        case TapeStyle::split:
            return "split";
        case TapeStyle::rainbow:
            return "rainbow";
    }
    // Reached only by a value outside the enum.
    return "classic";
}

std::optional<TapeStyle> tapeStyleNamed(std::string_view name) {
    for (TapeStyle style : allTapeStyles)
        if (tapeStyleName(style) == name) return style;
    return std::nullopt;
}

TapeStyle ExportRecord::tapeStyle(std::int64_t tapeNumber) const {
    if (tape) {
        // A stored name that matches no design falls through to the choice by number.
        if (const std::optional<TapeStyle> stored = tapeStyleNamed(*tape)) return *stored;
    }
    // Designs repeat every six: tape 1 gives index 0 (classic), tape 7 gives 6 % 6 = 0 again. Tape
    // 0 gives -1, raised to 0, since a negative remainder would index outside the array.
    const std::int64_t index = std::max<std::int64_t>(tapeNumber - 1, 0) % 6;
    return allTapeStyles[static_cast<std::size_t>(index)];
}

}  // namespace tessaron
