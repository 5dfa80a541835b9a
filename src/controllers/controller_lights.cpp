// Words are built as numbers, not bytes, so they can go straight into an event list or a transport.
#include "controllers/controller_lights.h"

#include <algorithm>
#include <array>

#include "controllers/controller_profile.h"

namespace tessaron::ControllerLights {

namespace {
// The Launchpad Mini MK3's message that leaves programmer mode (back to its own lights).
constexpr std::array<std::uint8_t, 7> kLeaveProgrammerMode = {0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0x00};
}  // namespace

std::vector<std::uint32_t> offWords(bool launchpad, const ControllerProfile& profile) {
    std::vector<std::uint32_t> words;
    for (const ControllerPart& part : profile.parts) {
        if (!part.key) continue;
        // Seven bits, so that the number stays inside its own byte of the word.
        const std::uint32_t number = part.key->number & 0x7F;
        // Message type 2, group 0, status 0x90, then number and velocity 0: note 60 gives
        // 0x20903C00.
        if (part.key->isNote())
            words.push_back(0x20900000u + number * 256u);
        else if (launchpad)
            words.push_back(0x20B00000u + number * 256u);
    }
    // Comes last, so the dark words are sent before the device leaves the mode.
    if (launchpad) {
        const std::vector<std::uint32_t> leave = sysexWords(kLeaveProgrammerMode);
        words.insert(words.end(), leave.begin(), leave.end());
    }
    return words;
}

std::vector<std::uint32_t> sysexWords(std::span<const std::uint8_t> payload) {
    std::vector<std::uint32_t> words;
    // Rounds up, and gives at least one packet: 0 bytes make 1, 6 make 1, 7 make 2.
    const std::size_t chunks = std::max<std::size_t>(1, (payload.size() + 5) / 6);
    for (std::size_t c = 0; c < chunks; ++c) {
        const std::size_t from = c * 6;
        const std::size_t count = std::min<std::size_t>(6, payload.size() - std::min(from, payload.size()));
        std::uint32_t b[6] = {};
        for (std::size_t i = 0; i < count; ++i) b[i] = payload[from + i] & 0x7Fu;
        // 0 is complete, 1 start, 2 continue, 3 end: 14 bytes go out as 1, 2, 3 with 6, 6 and 2
        // bytes.
        const std::uint32_t status = chunks == 1 ? 0 : c == 0 ? 1 : c + 1 == chunks ? 3 : 2;
        // Type 3, status, byte count, then the first two bytes. The seven-byte leave message
        // starts with 0x30160020, 0x29020D0E and ends with 0x30310000, 0; unused bytes stay zero.
        words.push_back(0x30000000u + status * 0x100000u + static_cast<std::uint32_t>(count) * 0x10000u +
                        b[0] * 256u + b[1]);
        words.push_back(b[2] * 0x1000000u + b[3] * 0x10000u + b[4] * 256u + b[5]);
    }
    return words;
}

}  // namespace tessaron::ControllerLights
