// MIDI 1.0 bytes and Universal MIDI Packet words. The back ends receive MIDI as bytes (a JACK event, an
// ALSA event decoded) and hand them on as MIDI 1.0 UMP words, the form every parser of received MIDI
// reads: type 1 (system common and real time), type 2 (channel voice) and type 3 (7-bit System
// Exclusive in 64-bit packets of up to six bytes). Words to be sent go back to whole messages of bytes,
// the packets of one System Exclusive message joined into one F0 … F7. Every word is in group 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tessaron {

// Turns a stream of MIDI 1.0 bytes into UMP words, message by message. It keeps the state a byte stream
// needs between calls (running status, a System Exclusive message in progress), so one converter serves
// one source. Not thread-safe: one thread feeds it.
class MidiBytesToWords {
public:
    // Reads `bytes` and appends the words of every message they complete to `words`. A message cut off
    // at the end waits for the next call. Bytes that form no message (data with no status, undefined
    // statuses F4 F5 F9 FD, an F7 outside System Exclusive) are skipped.
    void feed(std::span<const std::uint8_t> bytes, std::vector<std::uint32_t>& words);
    // Forgets a message in progress and the running status.
    void reset();

private:
    void sysexByte(std::uint8_t byte, std::vector<std::uint32_t>& words);
    void flushSysex(bool last, std::vector<std::uint32_t>& words);

    std::uint8_t m_status = 0;  // running status of channel voice and system common messages; 0 none
    std::uint8_t m_data[2] = {0, 0};
    int m_have = 0;               // data bytes of the message in progress
    bool m_inSysex = false;       // between F0 and F7
    bool m_sysexStarted = false;  // a start packet of this message went out already
    std::uint8_t m_chunk[6] = {};
    int m_chunkSize = 0;
};

// How many 32-bit words a UMP message of the type in the top four bits of its first word spans (1, 2, 3
// or 4).
int umpWordCount(std::uint32_t firstWord);

// The complete MIDI 1.0 messages carried by `words`, in order: one byte string per message, System
// Exclusive packets (start, continue…, end) joined into one F0 … F7. Words of other types (utility,
// MIDI 2.0, data, stream) are skipped whole; a System Exclusive message that never ends, or a continue
// or end packet without its start, gives nothing.
std::vector<std::vector<std::uint8_t>> midiWordsToMessages(std::span<const std::uint32_t> words);

}  // namespace tessaron
