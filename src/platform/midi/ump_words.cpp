// The byte stream is read the way MIDI 1.0 defines it: real-time bytes may fall anywhere,
// even inside another message, and leave it intact; a status byte other than real time ends a System
// Exclusive message; channel voice statuses run on, system common ones cancel the running status.
#include "platform/midi/ump_words.h"

#include <algorithm>

namespace tessaron {

namespace {

// Data bytes that follow a status byte; -1 for statuses that start no message of their own here.
int dataBytes(std::uint8_t status) {
    if (status < 0x80) return -1;
    if (status < 0xF0) {
        const std::uint8_t kind = status & 0xF0;
        return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    }
    switch (status) {
        case 0xF1:
        case 0xF3:
            return 1;
        case 0xF2:
            return 2;
        case 0xF6:
        case 0xF8:
        case 0xFA:
        case 0xFB:
        case 0xFC:
        case 0xFE:
        case 0xFF:
            return 0;
        default:
            return -1;  // F0 and F7 are System Exclusive's; F4 F5 F9 FD are undefined
    }
}

std::uint32_t messageWord(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
    const std::uint32_t type = status < 0xF0 ? 0x2u : 0x1u;
    return type << 28 | std::uint32_t(status) << 16 | std::uint32_t(d1 & 0x7F) << 8 | (d2 & 0x7Fu);
}

}  // namespace

void MidiBytesToWords::reset() {
    m_status = 0;
    m_have = 0;
    m_inSysex = false;
    m_sysexStarted = false;
    m_chunkSize = 0;
}

void MidiBytesToWords::flushSysex(bool last, std::vector<std::uint32_t>& words) {
    // 0 complete in one packet, 1 start, 2 continue, 3 end.
    const std::uint32_t status = last ? (m_sysexStarted ? 3u : 0u) : (m_sysexStarted ? 2u : 1u);
    std::uint8_t b[6] = {};
    std::copy(m_chunk, m_chunk + m_chunkSize, b);
    words.push_back(0x30000000u | status << 20 | std::uint32_t(m_chunkSize) << 16 | std::uint32_t(b[0]) << 8 |
                    b[1]);
    words.push_back(std::uint32_t(b[2]) << 24 | std::uint32_t(b[3]) << 16 | std::uint32_t(b[4]) << 8 | b[5]);
    m_sysexStarted = !last;
    m_chunkSize = 0;
}

void MidiBytesToWords::sysexByte(std::uint8_t byte, std::vector<std::uint32_t>& words) {
    if (m_chunkSize == 6) flushSysex(false, words);
    m_chunk[m_chunkSize++] = byte;
}

void MidiBytesToWords::feed(std::span<const std::uint8_t> bytes, std::vector<std::uint32_t>& words) {
    for (const std::uint8_t byte : bytes) {
        if (byte >= 0xF8) {  // real time: a message of its own, wherever it falls
            if (dataBytes(byte) == 0) words.push_back(messageWord(byte, 0, 0));
            continue;
        }
        if (m_inSysex) {
            if (byte < 0x80) {
                sysexByte(byte, words);
                continue;
            }
            flushSysex(true, words);  // F7, or any other status, ends it
            m_inSysex = false;
            if (byte == 0xF7) continue;
        }
        if (byte >= 0x80) {
            m_have = 0;
            if (byte == 0xF0) {
                m_status = 0;
                m_inSysex = true;
                m_sysexStarted = false;
                m_chunkSize = 0;
                continue;
            }
            const int needs = dataBytes(byte);
            if (needs < 0) {  // F7 alone, F4, F5: nothing to read, and no running status after them
                m_status = 0;
                continue;
            }
            m_status = byte;
            if (needs == 0) {  // tune request
                words.push_back(messageWord(byte, 0, 0));
                m_status = 0;
            }
            continue;
        }
        if (m_status == 0) continue;  // data with no status
        m_data[m_have++] = byte;
        if (m_have < dataBytes(m_status)) continue;
        words.push_back(messageWord(m_status, m_data[0], m_have > 1 ? m_data[1] : 0));
        m_have = 0;
        if (m_status >= 0xF0) m_status = 0;  // system common messages do not run on
    }
}

int umpWordCount(std::uint32_t firstWord) {
    switch (firstWord >> 28) {
        case 0x0:
        case 0x1:
        case 0x2:
        case 0x6:
        case 0x7:
            return 1;
        case 0x3:
        case 0x4:
        case 0x8:
        case 0x9:
        case 0xA:
            return 2;
        case 0xB:
        case 0xC:
            return 3;
        default:
            return 4;
    }
}

std::vector<std::vector<std::uint8_t>> midiWordsToMessages(std::span<const std::uint32_t> words) {
    std::vector<std::vector<std::uint8_t>> messages;
    std::vector<std::uint8_t> sysex;  // F0 and the bytes so far, while a message is open
    bool inSysex = false;
    for (std::size_t i = 0; i < words.size();) {
        const std::uint32_t w = words[i];
        const int span = umpWordCount(w);
        const std::uint32_t type = w >> 28;
        const std::uint8_t status = (w >> 16) & 0xFF;
        if (type == 0x1 || type == 0x2) {
            const int needs = dataBytes(status);
            const bool fits = type == 0x2 ? status >= 0x80 && status < 0xF0 : status >= 0xF0;
            if (fits && needs >= 0) {
                std::vector<std::uint8_t> message{status};
                if (needs > 0) message.push_back((w >> 8) & 0x7F);
                if (needs > 1) message.push_back(w & 0x7F);
                messages.push_back(std::move(message));
            }
        } else if (type == 0x3 && i + 1 < words.size()) {
            const std::uint32_t w2 = words[i + 1];
            const std::uint32_t form = (w >> 20) & 0xF;
            const int count = std::min<int>((w >> 16) & 0xF, 6);
            const std::uint8_t b[6] = {std::uint8_t((w >> 8) & 0x7F),   std::uint8_t(w & 0x7F),
                                       std::uint8_t((w2 >> 24) & 0x7F), std::uint8_t((w2 >> 16) & 0x7F),
                                       std::uint8_t((w2 >> 8) & 0x7F),  std::uint8_t(w2 & 0x7F)};
            if (form == 0 || form == 1) {
                sysex.assign({0xF0});
                inSysex = true;
            }
            if (inSysex && form <= 3) {
                sysex.insert(sysex.end(), b, b + count);
                if (form == 0 || form == 3) {
                    sysex.push_back(0xF7);
                    messages.push_back(std::move(sysex));
                    sysex.clear();
                    inSysex = false;
                }
            }
        }
        i += static_cast<std::size_t>(span);
    }
    return messages;
}

}  // namespace tessaron
