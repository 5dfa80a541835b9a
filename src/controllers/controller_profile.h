// A MIDI controller model described twice over: as a drawing (its face, every part with its frame,
// colours and printing, the shape of its case) and as an instrument (the MIDI key each part sends and the
// job it performs by default). Six known models are built in, each once, and handed out as copies;
// Tessaron's own controller and the drawing of an unknown controller are made on every call. Plain values,
// no MIDI; used on the main thread (the once-only building is safe from any thread).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controllers/controller_finish.h"
#include "controllers/controller_form.h"
#include "controllers/controller_part.h"

namespace tessaron {

struct ControllerProfile {
    struct Size {
        double width = 0;
        double depth = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };
    // Note groups of a controller whose pad bank can be switched: `base` is the first note of the first
    // group, `span` the notes in a group and `parts` the indices of the parts that select the groups (as
    // many groups as entries). span ≥ 1, 1…255 entries, base + span × entries ≤ 255.
    struct Groups {
        std::uint8_t base = 0;
        std::uint8_t span = 1;
        std::vector<int> parts;
        friend bool operator==(const Groups&, const Groups&) = default;
    };
    // The part that answers a key, and the group the key was folded from (none for an exact match).
    struct Match {
        int index = 0;
        std::optional<int> group;
        friend bool operator==(const Match&, const Match&) = default;
    };
    // A pad set's jobs by pad-set key ("n36", "c70"); an entry without a job clears the part's role.
    using PadJobs = std::map<std::string, std::optional<ControllerJob>>;

    // Fixed when the profile is made: model, maker, size, corner, summary, source.
    std::string model;                  // "LPD8 MK2"
    std::string maker;                  // "Akai Professional"
    Size size;                          // face width × depth, millimetres
    double corner = 0;                  // corner radius of the case outline
    std::vector<ControllerPart> parts;  // in drawing order; the first of two parts on one key answers it
    std::string summary;                // "8 pads · 8 knobs"
    std::string source;                 // where the drawing comes from
    bool measured = false;
    ControllerFinish finish;
    std::optional<Groups> groups;
    ControllerForm form;

    // The part that answers `key`: the first part carrying it exactly, else, on a profile with groups, the
    // first part carrying the note folded into the first group (with that group's number, 1 or more).
    std::optional<Match> partIndex(MIDIControlKey key) const;
    // The keys the part at `index` (a valid index) answers: its own key, or on a profile with groups the
    // note of a first-group part in every group, in group order; empty for a part without a key.
    std::vector<MIDIControlKey> keys(int index) const;
    // A copy with a pad set's jobs laid on the parts: a part whose key has an entry takes its job as role
    // (none clears it); a caption whose `names` key has an entry takes that job's short label (none
    // clears it). Parts without an entry keep their own role and label.
    ControllerProfile applying(const PadJobs& jobs) const;
    // The order in which a sweep of lights runs over the parts (indices): the parts that send a note and
    // are keys, pads, round pads or buttons, row by row from the row nearest the player (frames whose
    // vertical centres lie within 2 mm share a row), each row from left to right. The drawn controller
    // sweeps in the same order.
    std::vector<int> sweepOrder() const;

    // The six known models (copies of profiles built once).
    static ControllerProfile ep133();
    static ControllerProfile mpkMini();
    static ControllerProfile lpd8();
    static ControllerProfile mpd218();
    static ControllerProfile apcMini();
    static ControllerProfile launchpadMini();
    // The known model for a MIDI device name (the ALSA client or JACK client name), by fragments of the
    // lower-cased name tested in a fixed order; none for a controller Tessaron does not know.
    static std::optional<ControllerProfile> matching(std::string_view deviceName);

    // Tessaron's own controller drawn in the finish `theme` (a palette or a device finish).
    static ControllerProfile own(const Theme& theme);
    // The drawing of an unknown controller from the keys it has sent so far (first heard first, no
    // repeats): knobs for control changes, pads for notes; no labels, no roles.
    static ControllerProfile learned(const std::string& name, const std::string& maker,
                                     const std::vector<MIDIControlKey>& heard);

    friend bool operator==(const ControllerProfile&, const ControllerProfile&) = default;
};

}  // namespace tessaron
