#include "platform/core/text_line.h"

namespace tessaron {

std::string oneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool breaking = false;
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text[0]);
        std::size_t n = 0;
        if (c == 0) {
            text.remove_prefix(1);
            continue;
        }
        if (c < 0x20 || c == 0x7f)
            n = 1;
        else if (text.substr(0, 2) == "\xC2\x85")
            n = 2;
        else if (text.substr(0, 3) == "\xE2\x80\xA8" || text.substr(0, 3) == "\xE2\x80\xA9")
            n = 3;
        if (n > 0) {
            if (!breaking) out.push_back(' ');
            breaking = true;
            text.remove_prefix(n);
            continue;
        }
        breaking = false;
        out.push_back(text[0]);
        text.remove_prefix(1);
    }
    return out;
}

}  // namespace tessaron
