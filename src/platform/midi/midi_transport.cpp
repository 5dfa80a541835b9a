// Choosing the back end, packing words into packets, and the process's own clients.
#include "platform/midi/midi_transport.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/midi/midi_back_ends.h"
#include "platform/midi/ump_words.h"

namespace tessaron {

// Each message's length is read from its first word, so `words` must begin on a message boundary.
// Packets may end up partly filled: with 63 words in use, a two-word message would make 65, so it
// opens a new packet and the last slot stays unused.
void appendWords(MidiEventList& list, std::span<const std::uint32_t> words, double time) {
    for (std::size_t i = 0; i < words.size();) {
        // Clips a message cut short at the end of `words`, so the copy never reads past the span.
        // The loop advances by this amount, so it must not be zero.
        const std::size_t span = std::min<std::size_t>(umpWordCount(words[i]), words.size() - i);
        // Times are compared exactly; any difference starts a new packet.
        if (list.packets.empty() || list.packets.back().time != time ||
            list.packets.back().wordCount + span > list.packets.back().words.size()) {
            list.packets.emplace_back();
            list.packets.back().time = time;
        }
        MidiPacket& packet = list.packets.back();
        std::copy_n(words.begin() + static_cast<std::ptrdiff_t>(i), span,
                    packet.words.begin() + packet.wordCount);
        packet.wordCount += static_cast<std::uint32_t>(span);
        i += span;
    }
}

std::unique_ptr<MidiTransport> openMidiTransport(const std::string& name,
                                                 std::function<void()> onSetupChanged) {
    const char* forced = std::getenv("TESSARON_MIDI");
    // Unset becomes an empty string, which, like any unrecognised value, tries ALSA and then JACK.
    const std::string only = forced ? forced : "";
    if (only != "jack") {
        // Passed as a copy, because the JACK attempt below still needs the callback if this one
        // fails.
        if (auto alsa = openAlsaMidi(name, onSetupChanged)) return alsa;
        if (only == "alsa") return nullptr;
    }
    return openJackMidi(name, std::move(onSetupChanged));
}

bool isJackMidiBridge(std::string_view clientName) {
    return clientName == "a2j" || clientName == "Midi-Bridge";
}

namespace ownMidiClients {
namespace {
// One non-recursive mutex guards both sets, so no function here may call another while holding it.
std::mutex& lock() {
    static std::mutex m;
    return m;
}
// A multiset counts repeats: a name added twice stays listed until removed twice. `std::less<>`
// allows lookup by string_view without building a string.
std::multiset<std::string, std::less<>>& jackNames() {
    static std::multiset<std::string, std::less<>> names;
    return names;
}
std::multiset<int>& alsaClients() {
    static std::multiset<int> clients;
    return clients;
}
}  // namespace

void addJack(const std::string& name) {
    std::lock_guard<std::mutex> hold(lock());
    jackNames().insert(name);
}
void removeJack(const std::string& name) {
    std::lock_guard<std::mutex> hold(lock());
    // Erasing by iterator drops one entry; erasing by value would drop every equal one. An unknown
    // name is ignored.
    if (auto at = jackNames().find(name); at != jackNames().end()) jackNames().erase(at);
}
bool isJack(std::string_view name) {
    std::lock_guard<std::mutex> hold(lock());
    return jackNames().find(name) != jackNames().end();
}
void addAlsa(int client) {
    std::lock_guard<std::mutex> hold(lock());
    alsaClients().insert(client);
}
void removeAlsa(int client) {
    std::lock_guard<std::mutex> hold(lock());
    if (auto at = alsaClients().find(client); at != alsaClients().end()) alsaClients().erase(at);
}
bool isAlsa(int client) {
    std::lock_guard<std::mutex> hold(lock());
    return alsaClients().count(client) > 0;
}
}  // namespace ownMidiClients

}  // namespace tessaron
