// What MIDI clients' threads hand the main thread: one pending batch per receiver instead of one
// main-queue step per event list, so that a flooding device (a USB or virtual port can send tens of
// thousands of messages a second) can neither fill the main queue nor keep the window from drawing.
// Within the batch a knob or fader keeps only its latest value (it is a position, not a history), in
// the place it first took, while a move to or from 0 stays an event of its own (a button's press or
// release); notes and everything else stay in the order received. The batch is bounded:
// when it is full, what cannot be merged is dropped, note-offs last so that no held note sticks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tessaron {

// `Event` says how it merges: `std::optional<std::uint16_t> control() const` (the control it sets, none
// for anything else), its `value` (0…127) and `bool release() const` (a note-off, kept past the bound).
template <class Event>
class MidiBatch {
public:
    // The events one batch holds at most, of every kind but note-offs; note-offs may take as many again.
    static constexpr std::size_t maxEvents = 4096;

    struct Item {
        std::int64_t source = 0;  // the connection (or 0) the event came by
        Event event;
    };

    // Adds `events` from `source`. True when the batch had no step on the main queue waiting for it: the
    // caller then posts the one step that takes it. Any thread.
    bool add(std::int64_t source, std::span<const Event> events) {
        std::lock_guard lock(m_lock);
        for (const Event& event : events) {
            if (const std::optional<std::uint16_t> control = event.control()) {
                const auto key = std::make_pair(source, *control);
                const auto at = m_controls.find(key);
                // A move to or from 0 is an edge (a button sending control changes presses above 0 and
                // lets go at 0): it is kept in order, and only values on the same side merge.
                if (at != m_controls.end() && (m_items[at->second].event.value != 0) == (event.value != 0)) {
                    m_items[at->second].event = event;
                    ++m_merged;
                    continue;
                }
                if (m_items.size() >= maxEvents) {
                    ++m_dropped;
                    continue;
                }
                m_controls.insert_or_assign(key, m_items.size());
            } else if (m_items.size() >= (event.release() ? 2 * maxEvents : maxEvents)) {
                ++m_dropped;
                continue;
            }
            m_items.push_back({source, event});
        }
        return !std::exchange(m_posted, true);
    }

    // Everything pending, in order; the next add posts again. Main thread.
    std::vector<Item> take() {
        std::lock_guard lock(m_lock);
        std::vector<Item> items = std::move(m_items);
        m_items.clear();
        m_controls.clear();
        m_posted = false;
        return items;
    }

    // Counts since the start, for measuring: values merged into an earlier one, events dropped at the
    // bound. Any thread.
    std::uint64_t merged() const {
        std::lock_guard lock(m_lock);
        return m_merged;
    }
    std::uint64_t dropped() const {
        std::lock_guard lock(m_lock);
        return m_dropped;
    }

private:
    mutable std::mutex m_lock;
    std::vector<Item> m_items;                                                 // in order received
    std::map<std::pair<std::int64_t, std::uint16_t>, std::size_t> m_controls;  // pending control → item
    bool m_posted = false;  // a main-queue step will take the batch
    std::uint64_t m_merged = 0;
    std::uint64_t m_dropped = 0;
};

}  // namespace tessaron
