// The part editor on a model of its own with a watch that has no MIDI client: which sections show and
// where rules fall, the parts' headings and sends lines, the count of changed parts, the job menu and
// what its entries store, the lines under the job, the families and the keys heard; then, drawn on the
// kit's harness, the controller list, putting parts back, the legend and the caps, the job key, and the
// key capture dropped by a new pick or by the column going away. (tools/sheet_pictures draws the column
// for the eye.)
#include "controller_settings/controller_tweaks.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "kit/dropdown.h"
#include "tweaks_fixture.h"

namespace tessaron {
namespace {

using Job = ControllerJob;
using Kind = ControllerTweaks::SectionKind;
using Mark = Painter::Mark;
using Pattern = Haptics::Pattern;
using testkit::kAway;
using testkit::KitHarness;
using testkit::kLpd8;
using testkit::kOwn;
using testkit::kWidth;

using ControllerTweaksTest = testkit::TweaksFixture;

// ---- Sections ---------------------------------------------------------------------------------------

TEST_F(ControllerTweaksTest, SectionsFollowTheModelThePickAndTheChanges) {
    // Parts are looked up by the key they send, so the cases hold whatever order the profile lists
    // its parts in.
    const int pad1 = lpd8Index(MIDIControlKey::note(36));
    const int knob1 = lpd8Index(MIDIControlKey::cc(70));
    // A button that sends no key still has an index in the profile. The assertion makes sure one
    // was found; otherwise the "a keyless button" row below would run on an index that names no
    // part.
    const int keyless = firstOf(ControllerProfile::lpd8(), ControllerPart::Kind::Case::button, false);
    ASSERT_GE(keyless, 0);
    struct Case {
        const char* what;
        ControllerTweaks tweaks;
        std::vector<std::string> expected;
    };
    // Without a standard or a playing profile the controller isn't known, so there are no parts to
    // pick or colour and only its layout can be offered.
    ControllerTweaks unknown = lpd8();
    unknown.standard.reset();
    unknown.playing.reset();
    // Copied from unknown after its profiles were dropped, so this one lacks them too. The order
    // of these lines matters.
    ControllerTweaks undrawn = unknown;
    undrawn.drawn.reset();
    undrawn.controllers.clear();
    ControllerTweaks ownAlone = own();
    ControllerTweaks lpd8Alone = lpd8();
    lpd8Alone.controllers.clear();

    // A dash after a title stands for the rule drawn under that section. With the first pad picked
    // the rule falls after "Pad 1" only because "On the keyboard" follows inside the same part; a
    // picked knob has no keyboard section and, with nothing changed, no rule. An index past the
    // last part falls back to "Pick a part", as a keyless button does.
    const std::vector<Case> cases{
        {"own, no list", ownAlone, {"Finish —", "Pick a part"}},
        {"LPD8, no list", lpd8Alone, {"Pick a part", "Colours —"}},
        {"unknown drawn", unknown, {"Controller —", "Its layout"}},
        {"unknown not drawn", undrawn, {}},
        {"nothing picked", lpd8(), {"Controller —", "Pick a part", "Colours —"}},
        {"pad", lpd8(pad1), {"Controller —", "Pad 1 —", "On the keyboard", "Colours —"}},
        {"knob", lpd8(knob1), {"Controller —", "Knob 1", "Colours —"}},
        {"beyond the parts", lpd8(999), {"Controller —", "Pick a part", "Colours —"}},
        {"a keyless button", lpd8(keyless), {"Controller —", "Pick a part", "Colours —"}},
    };
    // The row's name is printed on failure, since the titles alone wouldn't tell which pick went
    // wrong.
    for (const Case& c : cases) EXPECT_EQ(titles(c.tweaks.sections()), c.expected) << c.what;

    // One part changed: rules under the part's sections, and "Every part".
    changeJob(MIDIControlKey::note(37), Job::scene(8));
    // Note 37 now does scene 8. "Pick a part" had no rule in the table above and gains one here
    // because "Every part" follows it.
    EXPECT_EQ(titles(lpd8().sections()),
              (std::vector<std::string>{"Controller —", "Pick a part —", "Every part", "Colours —"}));
    // The picked pad sends note 36 and is itself unchanged; "Every part" depends on the whole
    // controller, not on the pick.
    EXPECT_EQ(titles(lpd8(pad1).sections()),
              (std::vector<std::string>{"Controller —", "Pad 1 —", "On the keyboard —", "Every part",
                                        "Colours —"}));
    EXPECT_EQ(titles(lpd8(knob1).sections()),
              (std::vector<std::string>{"Controller —", "Knob 1 —", "Every part", "Colours —"}));

    // The own controller: its screen, its record key, its dials.
    const ControllerProfile ownProfile = *own().standard;
    // The screen has no key either, but unlike the keyless button above it can be picked and gets
    // a section of its own.
    const int screen = firstOf(ownProfile, ControllerPart::Kind::Case::screen, false);
    const int record = indexOf(ownProfile, MIDIControlKey::note(54));
    EXPECT_EQ(titles(own(screen).sections()), (std::vector<std::string>{"Finish —", "Screen"}));
    EXPECT_EQ(titles(own(record).sections()),
              (std::vector<std::string>{"Finish —", "Record key —", "On the keyboard"}));
    // The hint names what the shown controller has: the own one has keys, dials and a screen to
    // click, the other also invites a press on the real device.
    EXPECT_EQ(own().pickHint(), "Click a pad, a key, a dial or the screen on the controller to change it.");
    EXPECT_EQ(lpd8().pickHint(),
              "Click a pad or a knob on the controller, or press one on yours, to change it.");
}

TEST_F(ControllerTweaksTest, PartsAreTitledByKindAndOrdinalAndSendTheirKey) {
    const ControllerTweaks o = own();
    std::vector<std::string> dials;
    // The bound is exclusive, so this covers CC 70 to 73. The title is dereferenced, which relies
    // on each of these four parts having one.
    for (std::uint8_t cc = 70; cc < 74; ++cc)
        dials.push_back(*o.partTitle(indexOf(*o.standard, MIDIControlKey::cc(cc))));
    EXPECT_EQ(dials, (std::vector<std::string>{"Dial 1", "Dial 2", "Dial 3", "Dial 4"}));
    // Play and record are titled by what they are and carry no ordinal, though they are found by
    // note like the pads.
    EXPECT_EQ(o.partTitle(indexOf(*o.standard, MIDIControlKey::note(52))), "Play key");
    EXPECT_EQ(o.partTitle(indexOf(*o.standard, MIDIControlKey::note(54))), "Record key");

    const ControllerTweaks l = lpd8();
    // Ordinals count within a kind: notes start at 36, so 38 is pad 3, and control changes start
    // at 70, so 77 is knob 8.
    EXPECT_EQ(l.partTitle(lpd8Index(MIDIControlKey::note(38))), "Pad 3");
    EXPECT_EQ(l.partTitle(lpd8Index(MIDIControlKey::cc(77))), "Knob 8");
    EXPECT_EQ(l.sendsLine(lpd8Index(MIDIControlKey::cc(70))), "Sends CC 70.");
    EXPECT_EQ(l.sendsLine(lpd8Index(MIDIControlKey::note(36))), "Sends note 36.");
    ControllerTweaks unknown = lpd8();
    unknown.standard.reset();
    // Titles come from the standard profile. Without it even index 0 has none, and callers must
    // handle the empty result.
    EXPECT_EQ(unknown.partTitle(0), std::nullopt);
}

TEST_F(ControllerTweaksTest, ChangedPartsCountJobsAndComputerKeysOfPartsWithKeys) {
    EXPECT_EQ(lpd8().changedParts(), 0);
    EXPECT_EQ(own().changedParts(), 0);  // its sixteen default keys are no change

    // A computer key on a pad whose job is the default one.
    model->setComputerKey(std::string("z"), MIDIControlKey::note(36), "LPD8 MK2");
    // The pad still does its default job, so this one counts for its computer key alone.
    EXPECT_EQ(lpd8().changedParts(), 1);
    // A job, and a job told to do nothing.
    changeJob(MIDIControlKey::cc(71), Job::card(8));
    // No job is a stored choice of its own here, not a return to the default. The count goes 1 for
    // the computer key, 2 with CC 71, 3 with note 40.
    changeJob(MIDIControlKey::note(40), std::nullopt);
    EXPECT_EQ(lpd8().changedParts(), 3);
    // Changing a job back is no change.
    changeJob(MIDIControlKey::cc(71), Job::Kind::master);
    // CC 71 is compared with its default, master, rather than remembered as touched, so the count
    // falls from 3 to 2.
    EXPECT_EQ(lpd8().changedParts(), 2);

    // The own controller: a default key taken away counts.
    model->setComputerKey(std::nullopt, MIDIControlKey::note(36), "Tessaron");
    // The count stays at 1 although the other controller has two changed parts: each controller's
    // changes are counted apart.
    EXPECT_EQ(own().changedParts(), 1);

    // A keyless part never counts, whatever the played profile says of it.
    ControllerTweaks t = lpd8();
    const int keyless = firstOf(*t.standard, ControllerPart::Kind::Case::button, false);
    // The role is written straight into this copy of the playing profile. Stored jobs are filed
    // under a part's key, so a part without one couldn't be given a job through the model.
    t.playing->parts[static_cast<std::size_t>(keyless)].role = Job::Kind::tap;
    EXPECT_EQ(t.changedParts(), 2);
    t.standard.reset();
    // With no standard profile there is nothing to compare against, so nothing counts as changed
    // even though the model still holds two changes.
    EXPECT_EQ(t.changedParts(), 0);
}

// ---- The job menu -----------------------------------------------------------------------------------

TEST_F(ControllerTweaksTest, TheMenuMergesListsByFamilyAndMarksThePresentJob) {
    const ControllerTweaks t = lpd8();
    const int pad = lpd8Index(MIDIControlKey::note(40));
    // Gathers each tick in menu order: a ticked entry by its title, then a group's own choice as
    // the title and the number, such as "Scene" followed by "Scene 3".
    auto checked = [](const std::vector<ActionSection>& sections) {
        std::vector<std::string> out;
        for (const ActionSection& s : sections)
            for (const CardAction& a : s.items) {
                if (a.checked) out.push_back(a.title);
                for (const ActionChoice& c : a.choices)
                    if (c.mine) out.push_back(a.title + " " + c.title);
            }
        return out;
    };

    // The present job is handed in, not read from the part: this pad does scene 1 by default, yet
    // scene 3 gets the mark. The last argument is false for a pad and true for a dial.
    const auto pads = t.jobSections(pad, Job::scene(3), false);
    std::vector<std::string> sectionTitles;
    for (const ActionSection& s : pads) sectionTitles.push_back(s.title);
    EXPECT_EQ(sectionTitles, (std::vector<std::string>{"The song", "Scenes", "Held while pressed", "Pictures",
                                                       "Tempo", "Pad sets", "Cards and layers", ""}));
    EXPECT_EQ(checked(pads), (std::vector<std::string>{"Scene", "Scene 3"}));
    // A group is one entry with its numbers as choices. The entry itself has nothing to run, so a
    // job can only be stored through one of the eight choices.
    const CardAction& scenes = pads[1].items.at(0);
    EXPECT_EQ(scenes.choices.size(), 8u);
    EXPECT_FALSE(scenes.run);
    // The dots stand for the whole group, so they are the same whichever scene is the present one.
    EXPECT_EQ(scenes.dots, Job::scene(1).groupDots());
    // Pictures: the worded jobs before the numbered group.
    std::vector<std::string> pictures;
    // Three titles with "Picture" last means that two worded jobs come before the numbered group.
    for (const CardAction& a : pads[3].items) pictures.push_back(a.title);
    EXPECT_EQ(pictures.back(), "Picture");
    EXPECT_EQ(pictures.size(), 3u);
    // One "Cards and layers" of three groups.
    std::vector<std::string> cards;
    // The number added is how many choices the group has, so "Layer in and out 3" means three
    // layers, not the third.
    for (const CardAction& a : pads[6].items)
        cards.push_back(a.title + " " + std::to_string(a.choices.size()));
    EXPECT_EQ(cards, (std::vector<std::string>{"Card on and off 8", "Card alone 8", "Layer in and out 3"}));
    EXPECT_EQ(pads.back().items.size(), 1u);
    EXPECT_EQ(pads.back().items[0].title, "Does nothing");
    EXPECT_EQ(pads.back().items[0].detail, "Nothing in live mode: free for a link you've learned.");

    // A dial doing card 2: the mix group first in "Cards and layers", 2 marked, the dial's words.
    const int dial = lpd8Index(MIDIControlKey::cc(73));
    // Asking for a dial gives a shorter menu with jobs that suit turning. The size is asserted
    // because the lines below index into it.
    const auto dials = t.jobSections(dial, Job::card(2), true);
    ASSERT_EQ(dials.size(), 4u);
    EXPECT_EQ(dials[1].title, "Intensity and master");
    EXPECT_EQ(dials[2].title, "Cards and layers");
    const CardAction& mix = dials[2].items.at(0);
    EXPECT_EQ(mix.title, "Card's mix");
    EXPECT_TRUE(mix.checked);
    // The same job is explained differently on a dial and on a pad: card 2 is a mix on one and an
    // on and off switch on the other.
    EXPECT_EQ(mix.detail, Job::card(2).explanation(true));
    EXPECT_EQ(checked(dials), (std::vector<std::string>{"Card's mix", "Card's mix 2"}));

    // No job: only "Does nothing".
    EXPECT_EQ(checked(t.jobSections(pad, std::nullopt, false)), (std::vector<std::string>{"Does nothing"}));
}

TEST_F(ControllerTweaksTest, MenuEntriesTickAndStoreTheJobForThePartsKey) {
    const ControllerTweaks t = lpd8();
    const int pad = lpd8Index(MIDIControlKey::note(40));  // scene 1 by default
    auto sections = t.jobSections(pad, Job::scene(1), false);
    // Choices are counted from 0, so index 4 is scene 5.
    sections[1].items[0].choices[4].run();  // scene 5
    EXPECT_EQ(h.haptics.performed, (std::vector<Pattern>{Pattern::alignment}));
    // Read back from the model through a new live profile, because t was built before the job was
    // stored.
    EXPECT_EQ(model->liveProfile(kLpd8.id, kLpd8.name).parts[static_cast<std::size_t>(pad)].role,
              Job::scene(5));

    // "Does nothing" stores none, which is not the default job.
    sections.back().items[0].run();
    // Jobs are filed by key, "n40" for note 40. The entry must be there and hold nothing: a
    // missing entry and an empty one are different answers, and only the empty one silences the
    // pad.
    const auto set = model->chosenPadSet("LPD8 MK2");
    ASSERT_TRUE(set);
    ASSERT_EQ(set->jobs.count("n40"), 1u);
    EXPECT_EQ(set->jobs.at("n40"), std::nullopt);
    // The pad was changed twice, to scene 5 and then to nothing, but it is one part and counts
    // once.
    EXPECT_EQ(lpd8().changedParts(), 1);

    // Without a profile, or for a part without a key: the tick alone.
    ControllerTweaks unknown = lpd8();
    unknown.standard.reset();
    // Taken after the earlier changes, so the comparison below shows that neither of the next two
    // calls writes to the pad book.
    const auto before = model->padBook.get();
    unknown.setPartJob(Job::Kind::tap, pad);
    t.setPartJob(Job::Kind::tap, firstOf(*t.standard, ControllerPart::Kind::Case::button, false));
    EXPECT_EQ(model->padBook.get(), before);
    // Four ticks: scene 5, "Does nothing", and the two calls that stored nothing. The tick answers
    // the click, not the storing.
    EXPECT_EQ(h.haptics.performed.size(), 4u);
}

// ---- The job block's words, colours and keys heard --------------------------------------------------

TEST_F(ControllerTweaksTest, TheLinesUnderTheJobSayWhatTheDefaultIs) {
    const std::string sends = "Sends note 40.";
    // The arguments are the sends line, the present job, the default job and whether the part is a
    // dial. Equal jobs give the short "The default."
    EXPECT_EQ(ControllerTweaks::defaultLine(sends, Job::scene(1), Job::scene(1), false),
              "Sends note 40. The default.");
    // Two empty jobs are equal as well, so a part that does nothing by default is described as
    // being at its default, not as "By default: nothing."
    EXPECT_EQ(ControllerTweaks::defaultLine(sends, std::nullopt, std::nullopt, false),
              "Sends note 40. The default.");
    EXPECT_EQ(ControllerTweaks::defaultLine(sends, std::nullopt, Job::scene(1), false),
              "Sends note 40. By default: Scene 1.");
    EXPECT_EQ(ControllerTweaks::defaultLine(sends, Job::scene(2), Job::scene(1), false),
              "Sends note 40. By default: Scene 1.");
    // An empty default is worded as "nothing" once the part has been given a job.
    EXPECT_EQ(ControllerTweaks::defaultLine(sends, Job::Kind::tap, std::nullopt, false),
              "Sends note 40. By default: nothing.");

    const ControllerTweaks t = lpd8();
    const int dial = lpd8Index(MIDIControlKey::cc(73));
    // The label joins title, job and action in one sentence. CC 73 is knob 4, and card 2 takes its
    // dial wording here but its pad wording on the next line.
    EXPECT_EQ(t.jobKeyLabel(dial, Job::card(2), true), "Knob 4: Card 2's mix. Change");
    EXPECT_EQ(ControllerTweaks::jobText(Job::card(2), false), "Card 2 on and off");
    EXPECT_EQ(t.jobKeyLabel(lpd8Index(MIDIControlKey::note(40)), std::nullopt, false),
              "Pad 5: does nothing. Change");
}

TEST_F(ControllerTweaksTest, ColoursFollowTheFamilyOrderAndHeardKeysFoldIntoGroups) {
    // The LPD8's pads hold a hold job before its scenes; the legend lists scenes first.
    using F = Job::Family;
    EXPECT_EQ(lpd8().familiesInUse(),
              (std::vector<F>{F::scenes, F::holds, F::pictures, F::tempo, F::cards, F::masters}));
    EXPECT_TRUE(own().familiesInUse().empty());  // its finish has its own ink
    ControllerTweaks empty = lpd8();
    // Only the played roles are cleared; the standard profile keeps its own. The legend therefore
    // follows what the parts do now, and its section goes when no family is left.
    for (ControllerPart& p : empty.playing->parts) p.role.reset();
    EXPECT_TRUE(empty.familiesInUse().empty());
    for (const auto& section : empty.sections()) EXPECT_NE(section.kind, Kind::colours);

    // Keys heard: the model's own are left out; a group's notes fold, control changes never.
    const ControllerProfile ep = ControllerProfile::ep133();
    // Checked first because the groups are dereferenced next.
    ASSERT_TRUE(ep.groups);
    // Group g's notes start at base + g * span. Folding takes a note in a later group back to the
    // matching note of the first group, which is what the model is searched for.
    const std::uint8_t base = ep.groups->base, span = ep.groups->span;
    const int padNote = base;  // a first-group note the model has
    // Of these five, note base + 2 * span folds to base, which the model has, and base is there
    // already, so both go. The note at base + span * size is the first one past the last group and
    // stays. The last entry has the number of a second-group note but is a control change, so it
    // isn't folded and stays. The casts are there because adding 8-bit numbers gives an int.
    watch.heard.modify([&](auto& all) {
        all[5] = {MIDIControlKey::note(static_cast<std::uint8_t>(padNote + 2 * span)), MIDIControlKey::cc(74),
                  MIDIControlKey::note(static_cast<std::uint8_t>(base + span * ep.groups->parts.size())),
                  MIDIControlKey::note(static_cast<std::uint8_t>(padNote)),
                  MIDIControlKey::cc(static_cast<std::uint8_t>(padNote + span))};
        // CC 74 is in both lists: this controller has it as a knob, so it is left out here but
        // reported for the other profile. Only note 99 remains.
        all[7] = {MIDIControlKey::note(36), MIDIControlKey::cc(74), MIDIControlKey::note(99)};
    });
    // Both profiles and the shown ID must change together, as the ID chooses which heard list is
    // read and the profile decides what counts as known.
    ControllerTweaks e = lpd8();
    e.standard = ep;
    e.playing = ep;
    e.shownID = 5;
    // What is left keeps the order in which it was heard; control changes and notes are not sorted
    // apart.
    EXPECT_EQ(e.heardNotOnModel(),
              (std::vector<MIDIControlKey>{MIDIControlKey::cc(74),
                                           MIDIControlKey::note(static_cast<std::uint8_t>(base + span * 4)),
                                           MIDIControlKey::cc(static_cast<std::uint8_t>(padNote + span))}));
    EXPECT_EQ(lpd8().heardNotOnModel(), (std::vector<MIDIControlKey>{MIDIControlKey::note(99)}));
    EXPECT_EQ(lpd8().sections().back().title, "Also heard, not on the model");
    ControllerTweaks hidden = lpd8();
    // With no controller shown there is no heard list to read, whatever the watch holds.
    hidden.shownID.reset();
    EXPECT_TRUE(hidden.heardNotOnModel().empty());
}

TEST_F(ControllerTweaksTest, PuttingBackIsWordedByTheCount) {
    // One part takes "part does", more take "parts do"; the question for a single part drops the
    // number altogether.
    EXPECT_EQ(ControllerTweaks::resetHint(1), "1 part does something other than the default.");
    EXPECT_EQ(ControllerTweaks::resetHint(3), "3 parts do something other than the default.");
    EXPECT_EQ(ControllerTweaks::confirmHint(1), "Put the part you changed back?");
    EXPECT_EQ(ControllerTweaks::confirmHint(3), "Put all 3 parts you changed back?");
}

// ---- Drawn ------------------------------------------------------------------------------------------

TEST_F(ControllerTweaksTest, TheShownControllerTakesNoClickAndAnotherIsChosenWithATick) {
    const auto d = draw([this] {
        ControllerTweaks t = lpd8();
        t.controllers = {kOwn, kLpd8};
        return t;
    });
    const auto marks = settled(d);
    ASSERT_TRUE(text(marks, "Tessaron's own"));
    // The shown controller is written in full ink and the others are moved 0.38 of the way towards
    // the background.
    EXPECT_EQ(text(marks, "LPD8 mk2")->colour, Theme::dusk().ink);
    EXPECT_EQ(text(marks, "Tessaron's own")->colour, Theme::dusk().ink.movedTowards(Theme::dusk().bg, 0.38));
    clickText("LPD8 mk2", d);
    // Clicking the controller already shown must neither report a choice nor tick; the single tick
    // checked further down belongs to the second click.
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(h.haptics.performed.empty());
    clickText("Tessaron's own", d);
    EXPECT_EQ(chosen, (std::vector<std::int32_t>{-1}));
    EXPECT_EQ(h.haptics.performed, (std::vector<Pattern>{Pattern::alignment}));
}

TEST_F(ControllerTweaksTest, ResetAllAsksThenKeepStoresNothingAndPutBackResets) {
    // Two parts changed in different ways, one by its job and one by its computer key, so that
    // both kinds have to be counted and put back.
    changeJob(MIDIControlKey::note(37), Job::scene(8));
    model->setComputerKey(std::string("z"), MIDIControlKey::note(36), "LPD8 MK2");
    std::optional<ControllerProfile> standard = ControllerProfile::lpd8();
    const auto d = draw([this, &standard] {
        ControllerTweaks t = lpd8();
        t.standard = standard;
        return t;
    });
    auto marks = settled(d);
    EXPECT_TRUE(text(marks, "2 parts do something other than the default."));
    clickText("Reset all", d);
    // The first click only asks. The hint and the keys change in place, and nothing is stored
    // until "Put back".
    EXPECT_TRUE(shownFlags->confirming);
    marks = settled(d);
    EXPECT_TRUE(text(marks, "Put all 2 parts you changed back?"));
    EXPECT_FALSE(text(marks, "Reset all"));
    EXPECT_EQ(text(marks, "Put back")->colour, Theme::dusk().ink);
    EXPECT_EQ(text(marks, "Keep")->colour, Theme::dusk().ink.movedTowards(Theme::dusk().bg, 0.38));

    // Jobs are kept in the pad book and computer keys in the controller keyboard, so both are
    // compared to show that "Keep" leaves them alone.
    const auto book = model->padBook.get();
    const auto keys = model->controllerKeyboard.get();
    clickText("Keep", d);
    EXPECT_FALSE(shownFlags->confirming);
    EXPECT_EQ(model->padBook.get(), book);
    EXPECT_EQ(model->controllerKeyboard.get(), keys);

    // "Keep" ended the question, so it has to be asked again before "Put back" can be clicked.
    clickText("Reset all", d);
    clickText("Put back", d);
    EXPECT_FALSE(shownFlags->confirming);
    EXPECT_EQ(lpd8().changedParts(), 0);
    // With no changed part left, the whole section goes, not just its key.
    EXPECT_FALSE(text(settled(d), "Every part"));

    // Without a profile "Put back" only leaves the confirmation.
    ControllerTweaks bare = lpd8();
    bare.standard.reset();
    // A change is made first so that there would be something to put back; the pad book staying as
    // it was then shows that nothing was reset.
    changeJob(MIDIControlKey::note(37), Job::scene(8));
    const auto changed = model->padBook.get();
    ControllerTweaks::Flags flags{.confirming = true};
    bare.putBack(flags);
    EXPECT_FALSE(flags.confirming);
    EXPECT_EQ(model->padBook.get(), changed);
}

TEST_F(ControllerTweaksTest, LegendRowsAndHeardCaps) {
    // The two pieces are drawn alone at fixed places, so the marks come in a known order and their
    // positions can be worked out by hand.
    std::vector<Mark> marks = recorded([] {
        ImGui::SetCursorScreenPos({10, 10});
        ControllerTweaks::familyRow(Job::Family::holds);
        ImGui::SetCursorScreenPos({10, 60});
        ControllerTweaks::heardKeyCap(MIDIControlKey::cc(74));
    });
    const Theme& dusk = Theme::dusk();
    const RGB muted = dusk.ink.movedTowards(dusk.bg, 0.38);
    ASSERT_GE(marks.size(), 3u);
    EXPECT_EQ(marks[0].kind, Mark::Kind::rect);
    EXPECT_EQ(marks[0].colour, RGB::bytes(240, 96, 90));
    EXPECT_FLOAT_EQ(marks[0].max.x - marks[0].min.x, 10);
    EXPECT_FLOAT_EQ(marks[0].max.y - marks[0].min.y, 10);
    const Mark* held = text(marks, "Held while pressed");
    ASSERT_TRUE(held);
    EXPECT_EQ(held->colour, muted);
    // The row starts at 10, the swatch is 10 wide and a gap of 8 follows, so the words start at
    // 28.
    EXPECT_NEAR(held->min.x, 10 + 10 + 8, 0.01);
    const Mark* cc = text(marks, "CC 74");
    ASSERT_TRUE(cc);
    EXPECT_EQ(cc->colour, muted);
    // The cap starts at 10 and pads its words by 8. It is 22 high, so from a top of 60 the words
    // are centred at 71.
    EXPECT_NEAR(cc->min.x, 18, 0.01);
    EXPECT_NEAR(cc->centre().y, 60 + 11, 1);
    EXPECT_FLOAT_EQ(ControllerTweaks::heardKeyCapSize(MIDIControlKey::cc(74)).y, 22);

    // The cap is sunk: its middle is darker than a raised key's would be on this ground.
    const gl::Image picture = h.render([] {
        ImGui::SetCursorScreenPos({10, 10});
        ControllerTweaks::heardKeyCap(MIDIControlKey::cc(74));
        ImGui::SetCursorScreenPos({10, 40});
        ControllerTweaks::keyButton("raised", "CC 74");
    });
    // Both samples are taken 3 in from the left edge and about halfway down. The words start 8 in,
    // so the samples hit the cap's face and not a letter; the sum of the channels serves as
    // brightness.
    const testkit::Rgb8 sunk = testkit::colourAt(picture, 13, 20);
    const testkit::Rgb8 raised = testkit::colourAt(picture, 13, 51);
    EXPECT_LT(sunk.r + sunk.g + sunk.b, raised.r + raised.g + raised.b);
}

TEST_F(ControllerTweaksTest, TheJobKeyShowsTheJobAndUseTheDefaultPutsItBack) {
    const int pad5 = lpd8Index(MIDIControlKey::note(40));  // scene 1 by default
    // The column is built afresh from the model for each frame, so the same drawing shows a job
    // changed between frames.
    const auto d = draw([this, pad5] { return lpd8(pad5); });
    auto marks = settled(d);
    EXPECT_TRUE(text(marks, "Scene 1"));
    EXPECT_TRUE(text(marks, "Sends note 40. The default."));
    EXPECT_FALSE(text(marks, "Use the default"));

    changeJob(MIDIControlKey::note(40), std::nullopt);
    marks = settled(d);
    EXPECT_TRUE(text(marks, "Does nothing"));
    EXPECT_TRUE(text(marks, "Sends note 40. By default: Scene 1."));
    // No picture: nothing drawn in the job key's picture square left of its title.
    const Mark* title = text(marks, "Does nothing");
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::circle || m.kind == Mark::Kind::rect) {
            // Looks for a shape that lies wholly left of the title and within 4 of its height.
            // Larger shapes, such as the key's own ground behind the words, reach past those
            // bounds and don't match.
            EXPECT_FALSE(m.min.y > title->min.y - 4 && m.max.y < title->max.y + 4 && m.max.x < title->min.x)
                << "a dot beside the title";
        }
    clickText("Use the default", d);
    // Scene 1 is back as the played job and the count is 0, so a default put back is not left
    // behind as a change.
    EXPECT_EQ(model->liveProfile(kLpd8.id, kLpd8.name).parts[static_cast<std::size_t>(pad5)].role,
              Job::scene(1));
    EXPECT_EQ(lpd8().changedParts(), 0);

    // The key opens the menu.
    marks = settled(d);
    click(text(marks, "Scene 1")->centre(), d);
    EXPECT_TRUE(Dropdown::shared().isOpen());
    // The dropdown is shared by the whole process, so it is closed here rather than left open for
    // a later test.
    Dropdown::shared().close();
}

TEST_F(ControllerTweaksTest, ANewPickOrTheColumnGoingAwayDropsAKeyCapture) {
    // Both are captured by reference, so changing them between frames changes what the next frame
    // draws.
    int pick = lpd8Index(MIDIControlKey::note(36));
    bool shown = true;
    const auto d = [this, &pick, &shown] {
        if (shown) draw([this, &pick] { return lpd8(pick); })();
    };
    // One frame first, so the column has already drawn this pick and a capture started afterwards
    // belongs to it.
    h.frame(d);
    // Sets up the state of a capture by hand: the flag that the column is listening and the
    // model's listener for key events. The two must be dropped together, so both are checked after
    // the pick changes.
    auto capture = [&] {
        shownFlags->listening = true;
        model->padKeyListener = [](const KeyEvent&) {};
    };
    capture();
    h.frame(d);
    EXPECT_TRUE(model->padKeyListener);  // the same pick keeps it
    // Another pad is picked while the capture runs. If it survived, the next key pressed could be
    // given to a part other than the one it was started for.
    pick = lpd8Index(MIDIControlKey::note(37));
    h.frame(d);
    EXPECT_FALSE(model->padKeyListener);
    EXPECT_FALSE(shownFlags->listening);

    capture();
    shown = false;
    // Nothing draws the column now, so it can't end the capture from its own drawing. Two frames
    // are run, which leaves room for its absence to be noticed a frame late.
    h.frame(d);
    h.frame(d);
    EXPECT_FALSE(model->padKeyListener);
}

}  // namespace
}  // namespace tessaron
