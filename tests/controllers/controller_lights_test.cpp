// Light messages: the dark words of a controller's parts and the packing of System Exclusive messages.
#include "controllers/controller_lights.h"

#include <gtest/gtest.h>

#include "controllers/controller_profile.h"

namespace tessaron {
namespace {

// Compares the 32-bit words that ControllerLights makes with words worked out by hand. A learned
// profile of eight notes and eight control changes goes through offWords() twice, first plain and
// then as a Launchpad, whose exit message matches the first case of the packing test.
TEST(ControllerLights, DarkWordsAreNoteOnsOfVelocity0AndOnALaunchpadAlsoControlChangesAndTheModeExit) {
    std::vector<MIDIControlKey> keys;
    for (std::uint8_t n = 36; n <= 43; ++n) keys.push_back(MIDIControlKey::note(n));
    for (std::uint8_t c = 48; c <= 55; ++c) keys.push_back(MIDIControlKey::cc(c));
    const ControllerProfile profile = ControllerProfile::learned("Pads", "", keys);  // knobs first

    const std::vector<std::uint32_t> plain = ControllerLights::offWords(false, profile);
    ASSERT_EQ(plain.size(), 8u);
    // 0x90 is a note on, 0x24 is note 36 and the last byte is velocity 0; 0x2B in the last word is
    // note 43.
    EXPECT_EQ(plain.front(), 0x20902400u);
    EXPECT_EQ(plain.back(), 0x20902B00u);

    const std::vector<std::uint32_t> launchpad = ControllerLights::offWords(true, profile);
    // Eight control changes, eight notes and four words of mode exit make 20.
    ASSERT_EQ(launchpad.size(), 20u);
    EXPECT_EQ(launchpad[0], 0x20B03000u);
    EXPECT_EQ(launchpad[7], 0x20B03700u);
    EXPECT_EQ(std::vector<std::uint32_t>(launchpad.begin() + 8, launchpad.begin() + 16), plain);
    EXPECT_EQ(std::vector<std::uint32_t>(launchpad.begin() + 16, launchpad.end()),
              (std::vector<std::uint32_t>{0x30160020, 0x29020D0E, 0x30310000, 0}));
}

TEST(ControllerLights, SystemExclusiveIsPackedInChunksOfSixBytes) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> payload;
        std::vector<std::uint32_t> words;
    };
    // Each packet is two words. After the leading 3, the second byte holds the place in the
    // message (0 whole, 1 start, 2 continue, 3 end) and the byte count. Thirteen bytes split into
    // 6, 6 and 1, giving 16, 26 and 31. Data bytes lose their top bit, so 0x81 becomes 1. An empty
    // payload still makes one packet.
    const Case cases[] = {
        {"the Launchpad's mode exit",
         {0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0x00},
         {0x30160020, 0x29020D0E, 0x30310000, 0}},
        {"nothing", {}, {0x30000000, 0}},
        {"six bytes, high bits masked", {0x81, 2, 3, 4, 5, 0xFF}, {0x30060102, 0x0304057F}},
        {"thirteen bytes: start, continue, end",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
         {0x30160102, 0x03040506, 0x30260708, 0x090A0B0C, 0x30310D00, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(ControllerLights::sysexWords(c.payload), c.words) << c.what;
}

}  // namespace
}  // namespace tessaron
