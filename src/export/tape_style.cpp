#include "export/tape_style.h"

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
    return "classic";
}

std::optional<TapeStyle> tapeStyleNamed(std::string_view name) {
    for (TapeStyle style : allTapeStyles)
        if (tapeStyleName(style) == name) return style;
    return std::nullopt;
}

}  // namespace tessaron
