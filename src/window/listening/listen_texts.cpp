/*
 * Shortens a line to a width by measuring ever longer heads with an ellipsis and keeping the last
 * that fits.
 */
#include "window/listening/listen_texts.h"

#include "kit/fonts.h"

namespace tessaron {

std::string tailTruncated(const FontFace& face, std::string_view text, float width) {
    if (face.measure(text).x <= width) return std::string(text);
    constexpr std::string_view kEllipsis = "\u2026";
    std::string best(kEllipsis);
    for (std::size_t i = 1; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
        std::string_view head = text.substr(0, i);
        while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
        std::string candidate = std::string(head) + std::string(kEllipsis);
        // The first head too wide ends the search; if none fits, the bare ellipsis is returned,
        // even where it is wider than `width`.
        if (face.measure(candidate).x > width) break;
        best = std::move(candidate);
    }
    return best;
}

}  // namespace tessaron
