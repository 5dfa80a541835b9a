// MIDI 1.0 bytes to UMP words and back: every message kind the parsers meet, running status, real time
// inside other messages, System Exclusive cut into packets and joined again, and packing into packets.
#include "platform/midi/ump_words.h"

#include <gtest/gtest.h>

#include "platform/midi/midi_transport.h"

namespace tessaron {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Words = std::vector<std::uint32_t>;

// Each call feeds a new converter in one go, so running status or an open System Exclusive message
// never carries over from one table row to the next.
Words wordsOf(const Bytes& bytes) {
    MidiBytesToWords converter;
    Words words;
    converter.feed(bytes, words);
    return words;
}

TEST(UmpWords, EachMessageKindBecomesItsWordsAndGoesBack) {
    struct Case {
        const char* what;
        Bytes bytes;
        Words words;
    };
    // The top digit of a word is its type: 1 for system messages, 2 for channel messages, 3 for
    // System Exclusive, which takes two words. Short messages are padded with zeros, so C2 05
    // becomes 20C20500. In a type 3 word the third digit is 0 for a whole message, 1 for a start,
    // 2 for a continue and 3 for an end, and the fourth counts the data bytes without F0 and F7.
    // Nine bytes thus split into 3016 with six and 3033 with three.
    const Case cases[] = {
        {"note on", {0x90, 0x3C, 0x64}, {0x20903C64}},
        {"note on, channel 16", {0x9F, 0x24, 0x7F}, {0x209F247F}},
        {"note off", {0x80, 0x3C, 0x40}, {0x20803C40}},
        {"poly pressure", {0xA0, 0x3C, 0x10}, {0x20A03C10}},
        {"control change", {0xB1, 0x07, 0x00}, {0x20B10700}},
        {"program change", {0xC2, 0x05}, {0x20C20500}},
        {"channel pressure", {0xD3, 0x20}, {0x20D32000}},
        {"pitch bend", {0xE0, 0x00, 0x40}, {0x20E00040}},
        {"time code quarter frame", {0xF1, 0x23}, {0x10F12300}},
        {"song position", {0xF2, 0x10, 0x20}, {0x10F21020}},
        {"song select", {0xF3, 0x05}, {0x10F30500}},
        {"tune request", {0xF6}, {0x10F60000}},
        {"clock", {0xF8}, {0x10F80000}},
        {"start", {0xFA}, {0x10FA0000}},
        {"continue", {0xFB}, {0x10FB0000}},
        {"stop", {0xFC}, {0x10FC0000}},
        {"active sensing", {0xFE}, {0x10FE0000}},
        {"reset", {0xFF}, {0x10FF0000}},
        {"System Exclusive of 6 bytes, one packet", {0xF0, 1, 2, 3, 4, 5, 6, 0xF7}, {0x30060102, 0x03040506}},
        {"System Exclusive of 9 bytes, two pairs",
         {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xF7},
         {0x30160102, 0x03040506, 0x30330708, 0x09000000}},
        {"System Exclusive of 13 bytes: start, continue, end",
         {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0xF7},
         {0x30160102, 0x03040506, 0x30260708, 0x090A0B0C, 0x30310D00, 0}},
        {"empty System Exclusive", {0xF0, 0xF7}, {0x30000000, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wordsOf(c.bytes), c.words) << c.what;
        // The way back must yield exactly one message, with F0 and F7 put round System Exclusive
        // data again.
        EXPECT_EQ(midiWordsToMessages(c.words), std::vector<Bytes>{c.bytes}) << c.what;
    }
}

// These streams are checked one way only, as the words don't keep the form of the bytes: running
// status, for one, comes out as two full messages.
TEST(UmpWords, ByteStreamsReadAsMidiReadsThem) {
    struct Case {
        const char* what;
        Bytes bytes;
        Words words;
    };
    // A real-time byte comes out ahead of the message it interrupts and leaves that message
    // intact. A new status closes an open System Exclusive as F7 would, and data bytes with no
    // status in force are dropped.
    const Case cases[] = {
        {"running status", {0x90, 0x3C, 0x64, 0x3E, 0x00}, {0x20903C64, 0x20903E00}},
        {"clock inside a note on", {0x90, 0xF8, 0x3C, 0x64}, {0x10F80000, 0x20903C64}},
        {"clock inside System Exclusive", {0xF0, 1, 0xF8, 2, 0xF7}, {0x10F80000, 0x30020102, 0}},
        {"a status ends System Exclusive", {0xF0, 1, 2, 0xB0, 7, 9}, {0x30020102, 0, 0x20B00709}},
        {"data with no status", {0x3C, 0x64}, {}},
        {"undefined statuses", {0xF4, 0xF5, 0xF9, 0xFD}, {}},
        {"F7 alone", {0xF7}, {}},
        {"system common cancels running status",
         {0x90, 0x3C, 0x64, 0xF6, 0x3E, 0x64},
         {0x20903C64, 0x10F60000}},
    };
    for (const Case& c : cases) EXPECT_EQ(wordsOf(c.bytes), c.words) << c.what;

    // A message cut between two reads (an ALSA System Exclusive in pieces) comes out whole.
    MidiBytesToWords converter;
    Words words;
    converter.feed(Bytes{0xF0, 1, 2, 3, 4}, words);
    converter.feed(Bytes{5, 6, 7, 8}, words);
    // Bytes 7 and 8 are held back, since a following F7 makes their packet an end and more data
    // could make it a continue.
    EXPECT_EQ(words, (Words{0x30160102, 0x03040506}));
    // The 9 and F7 complete the end packet with three bytes, while the trailing 90 must be
    // remembered until its data arrives in the next read.
    converter.feed(Bytes{9, 0xF7, 0x90}, words);
    converter.feed(Bytes{0x3C, 0x64}, words);
    EXPECT_EQ(words, (Words{0x30160102, 0x03040506, 0x30330708, 0x09000000, 0x20903C64}));
}

TEST(UmpWords, WordsToMessagesSkipsWhatCannotBeSent) {
    // The Launchpad's message that enters programmer mode, as the lights pack it.
    EXPECT_EQ(midiWordsToMessages(Words{0x30160020, 0x29020D0E, 0x30310100, 0}),
              (std::vector<Bytes>{{0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0x01, 0xF7}}));
    struct Case {
        const char* what;
        Words words;
        std::vector<Bytes> messages;
    };
    // A type 4 message is two words long, so 20903C64 in the first row is its second half and not
    // a note on. System Exclusive gives a message only once its end packet has come.
    const Case cases[] = {
        {"a MIDI 2.0 note on is skipped whole", {0x40903C00, 0x20903C64, 0x20B00101}, {{0xB0, 0x01, 0x01}}},
        {"utility words", {0x00000000, 0x20903C64}, {{0x90, 0x3C, 0x64}}},
        {"continue or end without a start", {0x30230102, 0x03040506, 0x30310700, 0}, {}},
        {"a start that never ends", {0x30160102, 0x03040506}, {}},
        {"the first half of a pair alone", {0x30020102}, {}},
        {"a channel status in a system word", {0x10903C64}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(midiWordsToMessages(c.words), c.messages) << c.what;
}

TEST(UmpWords, WordsArePackedSixtyFourToAPacketWithoutSplittingAMessage) {
    MidiEventList list;
    // These are 63 complete one-word messages, leaving one word free in a packet of 64.
    appendWords(list, Words(63, 0x20B00000), 1.0);
    appendWords(list, Words{0x30060102, 0x03040506}, 1.0);  // does not fit the last word of the first packet
    ASSERT_EQ(list.packets.size(), 2u);
    EXPECT_EQ(list.packets[0].wordCount, 63u);
    EXPECT_EQ(list.packets[1].wordCount, 2u);
    EXPECT_EQ(list.packets[1].words[0], 0x30060102u);
    appendWords(list, Words{0x20903C64}, 2.0);  // another time starts another packet
    EXPECT_EQ(list.packets.size(), 3u);
}

}  // namespace
}  // namespace tessaron
