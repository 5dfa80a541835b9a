// The six known controller profiles: their parts by kind, their keys and default roles, the folding of
// the EP–133's pad groups, recognising a controller by its device name, and laying pad sets on copies.
#include "controllers/controller_profile.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace tessaron {
namespace {

using Job = ControllerJob;
using K = ControllerJob::Kind;
using ProfilePartCase = ControllerPart::Kind::Case;
using Match = ControllerProfile::Match;

// Shortens the keys that the tests use to question the built-in profiles. A key goes through
// partIndex() to the part that answers it, and from there to a label, a role or a pad group;
// keys() leads back from a part. The tables fix these paths for each model. Later tests lay pad
// sets over copies with applying() and check that the built profiles stay as they were, and
// sweepOrder() is checked on real controllers and on one drawn by hand.
MIDIControlKey note(int n) { return MIDIControlKey::note(static_cast<std::uint8_t>(n)); }
MIDIControlKey cc(int n) { return MIDIControlKey::cc(static_cast<std::uint8_t>(n)); }

// The role of the part that answers `key`; none when no part answers or it has no role.
std::optional<Job> roleOf(const ControllerProfile& p, MIDIControlKey key) {
    auto match = p.partIndex(key);
    if (!match) return std::nullopt;
    return p.parts[static_cast<std::size_t>(match->index)].role;
}
// Needed beside roleOf(), which gives nullopt both for a key that no part answers and for a part
// without a role.
bool answers(const ControllerProfile& p, MIDIControlKey key) { return p.partIndex(key).has_value(); }

std::map<std::string, int> kindCounts(const ControllerProfile& p) {
    std::map<std::string, int> counts;
    for (const ControllerPart& part : p.parts) {
        // Indexed by the value of the kind, so the names must stand in the order of the Case
        // enumeration.
        static const char* names[] = {"key",      "pad",    "round",  "button", "knob",
                                      "joystick", "screen", "grille", "panel",  "fader"};
        std::string name = names[static_cast<int>(part.kind.is)];
        // Keys are counted by colour, which the kind alone does not tell.
        if (part.kind.is == ProfilePartCase::key) name = part.kind.black ? "black key" : "white key";
        // A name enters the map with its first part, so the expected maps leave out kinds that a
        // model lacks.
        ++counts[name];
    }
    return counts;
}

TEST(ControllerProfiles, EachKnownModelHasItsPartsAndNoKeyTwice) {
    using Counts = std::map<std::string, int>;
    struct Model {
        ControllerProfile profile;
        const char* model;
        std::size_t parts;
        Counts kinds;
    };
    // The counts of a row add up to its number of parts: for the LPD8, 3 panels, 4 buttons, 8 pads
    // and 8 knobs make 23.
    const Model models[] = {
        {ControllerProfile::ep133(),
         "EP\u2013133 K.O. II",
         96,
         {{"panel", 60},
          {"pad", 16},
          {"button", 14},
          {"knob", 3},
          {"fader", 1},
          {"screen", 1},
          {"grille", 1}}},
        {ControllerProfile::mpkMini(),
         "MPK mini MK3",
         56,
         {{"panel", 3},
          {"joystick", 1},
          {"button", 10},
          {"screen", 1},
          {"pad", 8},
          {"knob", 8},
          {"white key", 15},
          {"black key", 10}}},
        {ControllerProfile::lpd8(), "LPD8 MK2", 23, {{"panel", 3}, {"button", 4}, {"pad", 8}, {"knob", 8}}},
        {ControllerProfile::mpd218(), "MPD218", 31, {{"panel", 3}, {"knob", 6}, {"button", 6}, {"pad", 16}}},
        {ControllerProfile::apcMini(),
         "APC mini MK2",
         94,
         {{"panel", 4}, {"pad", 64}, {"button", 17}, {"fader", 9}}},
        {ControllerProfile::launchpadMini(),
         "Launchpad Mini MK3",
         81,
         {{"button", 16}, {"panel", 1}, {"pad", 64}}},
    };
    for (const Model& m : models) {
        EXPECT_EQ(m.profile.model, m.model);
        EXPECT_EQ(m.profile.parts.size(), m.parts) << m.model;
        EXPECT_EQ(kindCounts(m.profile), m.kinds) << m.model;
        std::set<MIDIControlKey> seen;
        for (const ControllerPart& part : m.profile.parts)
            if (part.key) {
                // insert() reports false for a key seen before. With two parts on one key the
                // later one would never answer, since partIndex() gives the first.
                EXPECT_TRUE(seen.insert(*part.key).second) << m.model << " " << part.key->padSetKey();
            }
        // Of these six the LPD8 alone is not marked as measured, and the EP–133 alone has pad
        // groups.
        EXPECT_EQ(m.profile.measured, m.profile.model != "LPD8 MK2") << m.model;
        EXPECT_EQ(m.profile.groups.has_value(), m.profile.model == ControllerProfile::ep133().model)
            << m.model;
    }
}

TEST(ControllerProfiles, TheFirstOfTwoPartsOnOneKeyAnswers) {
    ControllerProfile p = ControllerProfile::lpd8();
    ControllerPart twin = p.parts[7];  // pad "1", note 36
    twin.role = Job(K::tap);
    // The twin goes in at the end, behind the original at index 7, and its Tap role must not come
    // through.
    p.parts.push_back(twin);
    EXPECT_EQ(p.partIndex(note(36)), (Match{7, std::nullopt}));
    EXPECT_EQ(roleOf(p, note(36)), Job(K::freeze));
}

TEST(ControllerProfiles, Ep133FoldsItsPadGroupsOntoTheNumberPads) {
    const ControllerProfile ep = ControllerProfile::ep133();
    auto label = [&](const Match& m) {
        return ep.parts[static_cast<std::size_t>(m.index)].label.value_or("");
    };

    auto enter = ep.partIndex(note(38));
    ASSERT_TRUE(enter);
    EXPECT_EQ(label(*enter), "ENTER");
    // Notes 36 to 47 are the pads' own keys, so a match there carries no group.
    EXPECT_EQ(enter->group, std::nullopt);
    EXPECT_EQ(roleOf(ep, note(38)), Job(K::bypass));

    // A group lies twelve notes above the one before it: 50 is 38 + 12, the same part in group 1.
    // In the same way 83 is 47 + 36, group 3, and 60 is 36 + 24, group 2.
    EXPECT_EQ(ep.partIndex(note(50)), (Match{enter->index, 1}));
    auto nine = ep.partIndex(note(83));
    ASSERT_TRUE(nine);
    EXPECT_EQ(label(*nine), "9");
    EXPECT_EQ(nine->group, 3);
    auto dot = ep.partIndex(note(60));
    ASSERT_TRUE(dot);
    EXPECT_EQ(label(*dot), "\u00b7");
    EXPECT_EQ(dot->group, 2);
    // The role belongs to the part, so a note from a group finds the same job as the pad's own
    // note, here 36.
    EXPECT_EQ(roleOf(ep, note(60)), Job(K::blackout));
    EXPECT_EQ(roleOf(ep, note(45)), Job::scene(7));
    EXPECT_EQ(roleOf(ep, note(37)), Job(K::freeze));

    // 35 and 84 are the notes just outside the four runs of twelve, 36 to 83.
    EXPECT_FALSE(answers(ep, note(35)));
    EXPECT_FALSE(answers(ep, note(84)));
    // Folding is for notes: controller 50 finds nothing, although note 50 does.
    EXPECT_FALSE(answers(ep, cc(50)));
    EXPECT_EQ(roleOf(ep, cc(12)), Job(K::intensity));
    EXPECT_EQ(roleOf(ep, cc(13)), Job(K::master));

    // The knob "VOLUME", the fader and every button send nothing.
    for (const ControllerPart& part : ep.parts) {
        if (part.kind.is == ProfilePartCase::button || part.kind.is == ProfilePartCase::fader ||
            part.label == "VOLUME") {
            EXPECT_FALSE(part.key) << part.label.value_or("fader");
        }
    }

    auto seven = ep.partIndex(note(45));
    ASSERT_TRUE(seven);
    // The way back from a part lists its own note first, then the same pad in each group, twelve
    // apart.
    EXPECT_EQ(ep.keys(seven->index), (std::vector{note(45), note(57), note(69), note(81)}));
    EXPECT_EQ(ep.parts[80].label, "A");
    // A part that sends nothing has an empty list, and a knob has just its one controller, since
    // groups do not multiply control changes.
    EXPECT_TRUE(ep.keys(80).empty());
    EXPECT_EQ(ep.keys(29), std::vector{cc(12)});

    const ControllerProfile lpd = ControllerProfile::lpd8();
    EXPECT_EQ(lpd.keys(15), std::vector{cc(70)});
}

TEST(ControllerProfiles, GridControllersFollowTheGridRule) {
    const ControllerProfile apc = ControllerProfile::apcMini();
    // Asked before the role, so that the missing role below means a pad without a job and not a
    // missing pad.
    EXPECT_TRUE(answers(apc, note(35)));
    EXPECT_EQ(roleOf(apc, note(35)), std::nullopt);  // row 3, column 3
    EXPECT_EQ(roleOf(apc, note(0)), Job(K::freeze));
    EXPECT_EQ(roleOf(apc, note(7)), Job(K::nextPicture));
    // Notes count up from the bottom left in rows of eight, so 56 (7 × 8) starts the top row with
    // the scenes and 48 starts the cards below it. Note 39 ends the row that starts at 32.
    EXPECT_EQ(roleOf(apc, note(56)), Job::scene(1));
    EXPECT_EQ(roleOf(apc, note(48)), Job::card(1));
    EXPECT_EQ(roleOf(apc, note(32)), Job::layer(2));
    EXPECT_EQ(roleOf(apc, note(39)), Job::picture(4));
    // These keys are answered but have no job by default, so a press is recognised and does
    // nothing until one is laid on.
    for (int n : {100, 107, 112, 119, 122}) {
        EXPECT_TRUE(answers(apc, note(n))) << n;
        EXPECT_EQ(roleOf(apc, note(n)), std::nullopt) << n;
    }
    EXPECT_EQ(roleOf(apc, cc(55)), Job::layerMix(2));
    // Controller 48 and note 48 are separate keys on separate parts, though both come out as card
    // 1.
    EXPECT_EQ(roleOf(apc, cc(48)), Job::card(1));
    EXPECT_EQ(roleOf(apc, cc(56)), Job(K::master));

    const ControllerProfile lp = ControllerProfile::launchpadMini();
    // Here a note is ten times the row plus the column, counted from 1 at the bottom left, so 81
    // starts the top row. Jobs fall as on the APC: 11 and 18 match its 0 and 7.
    EXPECT_EQ(roleOf(lp, note(81)), Job::scene(1));
    EXPECT_EQ(roleOf(lp, note(11)), Job(K::freeze));
    EXPECT_EQ(roleOf(lp, note(18)), Job(K::nextPicture));
    EXPECT_TRUE(answers(lp, note(54)));
    // Row 5, column 4 is the same place as note 35 on the APC, and it is without a job there too.
    EXPECT_EQ(roleOf(lp, note(54)), std::nullopt);
    for (int n : {19, 89, 91, 98}) {
        EXPECT_TRUE(answers(lp, cc(n))) << n;
        EXPECT_EQ(roleOf(lp, cc(n)), std::nullopt) << n;
    }
    EXPECT_EQ(lp.parts[static_cast<std::size_t>(lp.partIndex(cc(19))->index)].label, "Stop");
}

TEST(ControllerProfiles, AkaiPadsKnobsAndKeys) {
    const ControllerProfile mpk = ControllerProfile::mpkMini();
    // Notes 48 to 72 are the 25 piano keys. They have no roles, so playing them sets off no job.
    for (int n = 48; n <= 72; ++n) {
        auto m = mpk.partIndex(note(n));
        ASSERT_TRUE(m) << n;
        EXPECT_EQ(mpk.parts[static_cast<std::size_t>(m->index)].kind.is, ProfilePartCase::key) << n;
        EXPECT_EQ(roleOf(mpk, note(n)), std::nullopt) << n;
    }
    EXPECT_FALSE(answers(mpk, note(73)));
    // C sharp is a black key, centred on the right edge of the first white key.
    const ControllerPart& cSharp = mpk.parts[static_cast<std::size_t>(mpk.partIndex(note(49))->index)];
    EXPECT_TRUE(cSharp.kind.black);
    const ControllerPart& c = mpk.parts[static_cast<std::size_t>(mpk.partIndex(note(48))->index)];
    // Compared with a tolerance, because the sums are floating-point.
    EXPECT_NEAR(cSharp.frame.x + cSharp.frame.width / 2, c.frame.x + c.frame.width, 1e-9);
    EXPECT_EQ(roleOf(mpk, note(36)), Job(K::freeze));
    EXPECT_EQ(roleOf(mpk, note(37)), Job(K::blackout));
    EXPECT_EQ(roleOf(mpk, note(38)), Job(K::nextPicture));
    EXPECT_EQ(roleOf(mpk, note(39)), Job(K::tap));
    EXPECT_EQ(roleOf(mpk, cc(77)), Job::card(6));

    const ControllerProfile mpd = ControllerProfile::mpd218();
    std::vector<int> knobs;
    for (const ControllerPart& part : mpd.parts)
        if (part.kind.is == ProfilePartCase::knob) knobs.push_back(part.key->number);
    // The controller numbers are not a plain run, so the list is fixed in full, in the order of
    // the parts.
    EXPECT_EQ(knobs, (std::vector{3, 9, 12, 13, 14, 15}));
    // The pad labelled 13 sends 48, twelve above 36. The rows of four run downwards from there:
    // scene 1 at 48, scene 5 at 44, card 1 at 40.
    const ControllerPart& thirteen = mpd.parts[static_cast<std::size_t>(mpd.partIndex(note(48))->index)];
    EXPECT_EQ(thirteen.label, "13");
    EXPECT_EQ(thirteen.role, Job::scene(1));
    EXPECT_EQ(roleOf(mpd, note(44)), Job::scene(5));
    EXPECT_EQ(roleOf(mpd, note(40)), Job::card(1));
}

TEST(ControllerProfiles, MatchingByDeviceName) {
    struct Name {
        const char* name;
        std::optional<std::string> model;
    };
    // Device names differ from model names in case, spacing and dashes, and may have a port name
    // behind them. A name that fits two models goes to one of them by a fixed order: the last row
    // names both the K.O. and the LPD8, and the EP–133 wins.
    const Name cases[] = {
        {"LPMiniMK3 MIDI", "Launchpad Mini MK3"},
        {"EP-133 K.O. II", "EP\u2013133 K.O. II"},
        {"APC mini mk2 Control", "APC mini MK2"},
        {"MPK mini 3", "MPK mini MK3"},
        {"LPD8 mk2", "LPD8 MK2"},
        {"MPD218 Port A", "MPD218"},
        {"USB MIDI Keyboard", std::nullopt},
        {"k.o. meets an LPD8", "EP\u2013133 K.O. II"},
    };
    for (const Name& c : cases) {
        auto found = ControllerProfile::matching(c.name);
        EXPECT_EQ(found ? std::optional(found->model) : std::nullopt, c.model) << c.name;
    }
}

TEST(ControllerProfiles, PadSetsAreLaidOnCopies) {
    using Jobs = ControllerProfile::PadJobs;
    const ControllerProfile lpd = ControllerProfile::lpd8();
    // An entry holding nullopt takes the role away, which is not the same as having no entry. The
    // part stays and still answers its key.
    const ControllerProfile cleared = lpd.applying(Jobs{{"n36", std::nullopt}});
    EXPECT_TRUE(answers(cleared, note(36)));
    EXPECT_EQ(roleOf(cleared, note(36)), std::nullopt);
    EXPECT_EQ(roleOf(cleared, note(37)), Job(K::blackout));  // no entry: keeps its own
    EXPECT_EQ(lpd.applying({}), lpd);

    const ControllerProfile own = ControllerProfile::own(Theme::graphite());
    // A caption is a part of its own that points to its control through `names`. The result refers
    // into p, so p has to outlive it. A missing caption throws, which fails the test.
    auto captionOf = [](const ControllerProfile& p, MIDIControlKey key) -> const ControllerPart& {
        for (const ControllerPart& part : p.parts)
            if (part.names == key) return part;
        throw std::runtime_error("no caption");
    };
    EXPECT_EQ(captionOf(own, note(44)).label, "Tap");
    const ControllerProfile frozen = own.applying(Jobs{{"n44", Job(K::freeze)}});
    EXPECT_EQ(roleOf(frozen, note(44)), Job(K::freeze));
    // applying() changes the caption along with the role, so the printed word follows the job.
    EXPECT_EQ(captionOf(frozen, note(44)).label, "Freeze");
    const ControllerProfile bare = own.applying(Jobs{{"n44", std::nullopt}, {"c73", Job::card(3)}});
    EXPECT_EQ(roleOf(bare, note(44)), std::nullopt);
    // With the role gone the caption part remains but has no label.
    EXPECT_EQ(captionOf(bare, note(44)).label, std::nullopt);
    EXPECT_EQ(captionOf(bare, cc(73)).label, "Card 3");

    // A change to a copy never reaches the built profile.
    ControllerProfile copy = *ControllerProfile::matching("LPD8");
    copy = copy.applying(Jobs{{"n36", Job(K::tap)}});
    // Written straight into the copy, past applying(), to show that parts are not shared with the
    // built profile either way.
    copy.parts[8].role = Job(K::play);
    EXPECT_EQ(roleOf(*ControllerProfile::matching("LPD8"), note(36)), Job(K::freeze));
    EXPECT_EQ(roleOf(*ControllerProfile::matching("LPD8"), note(37)), Job(K::blackout));
}

TEST(ControllerProfiles, SweepsRunRowByRowFromThePlayer) {
    // Turns part indices into key numbers. The key is dereferenced, which holds because parts
    // without one are kept out of a sweep.
    const auto numbers = [](const ControllerProfile& p) {
        std::vector<int> out;
        for (int i : p.sweepOrder()) out.push_back(p.parts[static_cast<std::size_t>(i)].key->number);
        return out;
    };
    // from + count must stay within the list; the size assertions before each use see to that.
    const auto slice = [](const std::vector<int>& all, std::size_t from, std::size_t count) {
        return std::vector<int>(all.begin() + static_cast<std::ptrdiff_t>(from),
                                all.begin() + static_cast<std::ptrdiff_t>(from + count));
    };
    // The APC: its bottom buttons and Shift first, then the pads with their side buttons from the bottom
    // row up; no fader.
    const std::vector<int> apc = numbers(ControllerProfile::apcMini());
    // 64 pads and 17 buttons; the 9 faders and 4 panels are left out.
    ASSERT_EQ(apc.size(), 81u);
    EXPECT_EQ(slice(apc, 0, 9), (std::vector<int>{100, 101, 102, 103, 104, 105, 106, 107, 122}));
    EXPECT_EQ(slice(apc, 9, 9), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 119}));
    EXPECT_EQ(slice(apc, 72, 9), (std::vector<int>{56, 57, 58, 59, 60, 61, 62, 63, 112}));
    // The Launchpad's buttons send control changes: only its pads sweep.
    const std::vector<int> launchpad = numbers(ControllerProfile::launchpadMini());
    ASSERT_EQ(launchpad.size(), 64u);
    EXPECT_EQ(slice(launchpad, 0, 8), (std::vector<int>{11, 12, 13, 14, 15, 16, 17, 18}));
    EXPECT_EQ(slice(launchpad, 56, 8), (std::vector<int>{81, 82, 83, 84, 85, 86, 87, 88}));

    // Centres 1.5 mm apart share a row; parts in the same place keep their order; knobs, control
    // changes and parts without a key stay out.
    const auto part = [](ProfilePartCase kind, double x, double y, std::optional<MIDIControlKey> key) {
        // Parts share one size of 10 by 10, so the order of their centres follows from x and y
        // alone.
        ControllerPart p(kind, {x, y, 10, 10});
        p.key = key;
        return p;
    };
    ControllerProfile drawn;
    drawn.parts = {
        part(ProfilePartCase::pad, 50, 10, note(1)),  part(ProfilePartCase::round, 10, 11.5, note(2)),
        part(ProfilePartCase::knob, 0, 80, note(3)),  part(ProfilePartCase::button, 0, 80, cc(4)),
        part(ProfilePartCase::key, 30, 40, note(5)),  part(ProfilePartCase::pad, 30, 40, note(6)),
        part(ProfilePartCase::panel, 0, 90, note(7)), part(ProfilePartCase::pad, 0, 90, std::nullopt)};
    // Larger y is nearer the player and comes first. The knob, the control change, the panel and
    // the keyless pad at 80 and 90 would lead but are left out. Then 5 and 6 share a place and
    // keep their order. Last come the centres at 15 and 16.5, read as one row from left to right,
    // so 2 at x 10 precedes 1 at x 50.
    EXPECT_EQ(numbers(drawn), (std::vector<int>{5, 6, 2, 1}));
}

TEST(ControllerProfiles, PadSetKeys) {
    // A letter for the type and the number without padding: the same text that names the entries
    // of a PadJobs map, such as "n36".
    EXPECT_EQ(note(0).padSetKey(), "n0");
    EXPECT_EQ(cc(127).padSetKey(), "c127");
    EXPECT_EQ(note(36).padSetKey(), "n36");
}

}  // namespace
}  // namespace tessaron
