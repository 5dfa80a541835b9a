// The ALSA back end's pure parts: a card's maker from a sysfs tree laid out as the kernel lays it out,
// the endpoint numbers, and a clean refusal where the machine has no sequencer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/midi/midi_back_ends.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

TEST(AlsaMidi, MakerIsTheUsbManufacturerOfTheClientsCard) {
    testkit::TempXdg tmp;
    const std::filesystem::path sys = tmp.root() / "sys";
    const std::filesystem::path usb = sys / "devices" / "pci0000:00" / "usb1" / "1-2";
    const std::filesystem::path pci = sys / "devices" / "pci0000:00" / "0000:00:1f.3";
    std::filesystem::create_directories(usb / "1-2:1.0" / "sound" / "card1");
    std::filesystem::create_directories(pci / "sound" / "card0");
    std::filesystem::create_directories(sys / "class" / "sound");
    std::ofstream(usb / "manufacturer") << "AKAI professional LLC\n";
    // /sys/class/sound/cardN is a link to the card; its "device" a link to the USB interface or PCI device.
    std::filesystem::create_directory_symlink(usb / "1-2:1.0" / "sound" / "card1",
                                              sys / "class" / "sound" / "card1");
    std::filesystem::create_directory_symlink(usb / "1-2:1.0",
                                              usb / "1-2:1.0" / "sound" / "card1" / "device");
    std::filesystem::create_directory_symlink(pci / "sound" / "card0", sys / "class" / "sound" / "card0");
    std::filesystem::create_directory_symlink(pci, pci / "sound" / "card0" / "device");

    EXPECT_EQ(alsaCardMaker(sys, 1), "AKAI professional LLC");
    EXPECT_EQ(alsaCardMaker(sys, 0), std::nullopt);   // built-in sound: no USB manufacturer
    EXPECT_EQ(alsaCardMaker(sys, 7), std::nullopt);   // no such card
    EXPECT_EQ(alsaCardMaker(sys, -1), std::nullopt);  // a client with no card (software)
}

TEST(AlsaMidi, EndpointNumbersAreClientTimes256PlusPort) {
    EXPECT_EQ(alsaEndpointNumber(14, 0), 3584u);  // Midi Through Port-0
    EXPECT_EQ(alsaEndpointNumber(20, 1), 5121u);
}

TEST(AlsaMidi, WithoutASequencerNothingOpens) {
    if (std::filesystem::exists("/dev/snd/seq")) GTEST_SKIP() << "this machine has a sequencer";
    int changes = 0;
    EXPECT_EQ(openAlsaMidi("Tessaron", [&] { ++changes; }), nullptr);
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace tessaron
