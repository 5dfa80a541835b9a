// The batch between the MIDI clients' threads and the main thread: a knob keeps its latest value in its
// first place, a move to or from 0 and every note stay in order, sources never merge, one main-queue
// step is asked for per batch, and a flood is held to the bound with note-offs kept last.
#include "controllers/midi_batch.h"

#include <gtest/gtest.h>

#include "controllers/controller_watch.h"
#include "controllers/midi_message.h"

namespace tessaron {
namespace {

using Event = ControllerWatch::Event;
using MidiBatchKind = Event::Kind;
using Batch = MidiBatch<Event>;

struct Sent {
    std::int64_t source;
    Event event;
};

// Flattens the batch into plain pairs, so that one EXPECT_EQ checks sources, events and order
// together. It also takes what was waiting, so a second call in the same case would not see these
// events again.
std::vector<std::pair<std::int64_t, Event>> taken(Batch& batch) {
    std::vector<std::pair<std::int64_t, Event>> out;
    for (const Batch::Item& item : batch.take()) out.emplace_back(item.source, item.event);
    return out;
}

TEST(MidiBatch, KnobsKeepTheirLatestValueWhileNotesAndEdgesStayInOrder) {
    const Event on36{MidiBatchKind::on, 36, 100}, off36{MidiBatchKind::off, 36}, tick{MidiBatchKind::tick};
    const auto cc = [](std::uint8_t number, std::uint8_t value) {
        return Event{MidiBatchKind::cc, number, value};
    };
    struct Case {
        const char* what;
        std::vector<Sent> sent;
        std::vector<std::pair<std::int64_t, Event>> batch;
    };
    // A control change merges into the previous one of its source and number when both are above
    // 0, or both would be the same side of the edge. The button sends 127, 0, 127, 100, 0: the
    // third and fourth become a single 100, while both zeros keep their places, giving 127, 0,
    // 100, 0.
    const Case cases[] = {
        {"a sweep gives its last value", {{1, cc(7, 10)}, {1, cc(7, 20)}, {1, cc(7, 30)}}, {{1, cc(7, 30)}}},
        {"notes keep their order around a knob's first place",
         {{1, cc(7, 10)}, {1, on36}, {1, cc(7, 90)}, {1, off36}, {1, tick}, {1, tick}},
         {{1, cc(7, 90)}, {1, on36}, {1, off36}, {1, tick}, {1, tick}}},
        {"a button's press and release are kept, the presses between them merge",
         {{1, cc(64, 127)}, {1, cc(64, 0)}, {1, cc(64, 127)}, {1, cc(64, 100)}, {1, cc(64, 0)}},
         {{1, cc(64, 127)}, {1, cc(64, 0)}, {1, cc(64, 100)}, {1, cc(64, 0)}}},
        {"a fader through 0 ends on its latest value",
         {{1, cc(1, 50)}, {1, cc(1, 0)}, {1, cc(1, 40)}, {1, cc(1, 60)}},
         {{1, cc(1, 50)}, {1, cc(1, 0)}, {1, cc(1, 60)}}},
        {"the same control of two sources stays two",
         {{1, cc(7, 10)}, {2, cc(7, 20)}, {1, cc(7, 30)}},
         {{1, cc(7, 30)}, {2, cc(7, 20)}}},
    };
    for (const Case& c : cases) {
        Batch batch;
        bool first = true;
        for (const Sent& s : c.sent) {
            // Events go in one at a time, so the return value is checked per event: true for the
            // first, which asks for the main-queue step, and false while that step is still owed.
            EXPECT_EQ(batch.add(s.source, std::span(&s.event, 1)), first) << c.what;
            first = false;
        }
        EXPECT_EQ(taken(batch), c.batch) << c.what;
        EXPECT_TRUE(batch.add(1, std::span(&tick, 1))) << c.what << ": taken, the next event asks again";
    }
}

TEST(MidiBatch, AFloodIsHeldToTheBoundAndItsNoteOffsStillCome) {
    Batch batch;
    std::vector<Event> flood;
    // The modulo keeps note numbers within 0 to 127. Notes do not merge, so the last 100 of these
    // find the batch full.
    for (std::size_t i = 0; i < Batch::maxEvents + 100; ++i)
        flood.push_back({MidiBatchKind::on, static_cast<std::uint8_t>(i % 128), 100});
    flood.push_back({MidiBatchKind::cc, 7, 5});  // a new control: no room
    batch.add(1, flood);
    // Note-offs are let in past the bound, since a lost one would leave its note sounding. The
    // batch therefore ends at maxEvents + 10, and the drop count is the 100 extra notes plus the
    // one control change.
    const std::vector<Event> offs(10, Event{MidiBatchKind::off, 36});
    batch.add(1, offs);
    const auto items = batch.take();
    ASSERT_EQ(items.size(), Batch::maxEvents + offs.size());
    EXPECT_EQ(items.back().event, (Event{MidiBatchKind::off, 36}));
    EXPECT_EQ(batch.dropped(), 101u);
}

TEST(MidiBatch, LinksMergeAControlPerChannel) {
    // Here the channel is part of what identifies a control. Control 7 on channel 0 goes from 1 to
    // 4 in its first place, while control 7 on channel 1 keeps 2, and the note numbered 7 is not
    // taken for a control.
    MidiBatch<MIDIMessage> batch;
    const std::vector<MIDIMessage> sent = {MIDIMessage::control(0, 7, 1), MIDIMessage::control(1, 7, 2),
                                           MIDIMessage::note(0, 7, 3), MIDIMessage::control(0, 7, 4)};
    batch.add(0, sent);
    std::vector<MIDIMessage> got;
    for (const auto& item : batch.take()) got.push_back(item.event);
    EXPECT_EQ(got, (std::vector<MIDIMessage>{MIDIMessage::control(0, 7, 4), MIDIMessage::control(1, 7, 2),
                                             MIDIMessage::note(0, 7, 3)}));
}

}  // namespace
}  // namespace tessaron
