/*
 * Turns bytes into Base64 text and back, one 24-bit block at a time: encoding cuts three bytes
 * into four 6-bit positions in the alphabet, and decoding looks the positions up in the same
 * string. Neither direction keeps state between calls. Empty input succeeds both ways, so an empty
 * string from the decoder differs from none.
 */
#include "platform/core/base64.h"

#include <array>
#include <cstdint>

namespace tessaron {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int digitValue(char c) {
    std::size_t at = kAlphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t block = 0;
        for (std::size_t k = 0; k < 3; ++k)
            block = block << 8 | (k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0u);
        // A block of n bytes fills n + 1 characters, the rest is padding: "M" (0x4D) makes block
        // 0x4D0000, whose first two positions are 19 and 16, giving "TQ==".
        for (std::size_t k = 0; k < 4; ++k) text += k <= n ? kAlphabet[(block >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        std::uint32_t block = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=') {
                // Padding only at the very end: one "=" in the last place, or two in the last two.
                if (!last || k < 2 || (k == 2 && text[i + 3] != '=')) return std::nullopt;
                ++padding;
                // Padding still shifts the block, so its bytes sit at the same bit positions as in
                // a full group.
                block <<= 6;
                continue;
            }
            const int v = digitValue(c);
            if (v < 0 || padding > 0) return std::nullopt;
            block = block << 6 | static_cast<std::uint32_t>(v);
        }
        for (int k = 0; k < 3 - padding; ++k) bytes += static_cast<char>((block >> (16 - 8 * k)) & 0xFF);
    }
    return bytes;
}

}  // namespace tessaron
