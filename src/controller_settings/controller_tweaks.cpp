// The part editor's words and choices: which sections show and where rules fall, the headings of parts,
// how many parts were changed, the job menu and what its entries do, the families in use and the keys
// heard that the model lacks. Nothing here draws.
#include "controller_settings/controller_tweaks.h"

#include <cassert>
#include <cctype>

#include "app/app_model.h"
#include "controllers/pad_keys.h"
#include "kit/kit_context.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

using Case = ControllerPart::Kind::Case;

constexpr const char* kDoesNothingDetail = "Nothing in live mode: free for a link you've learned.";

// An optional sign followed by at least one decimal digit, and nothing else.
bool wholeNumber(const std::string& text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Rejects an empty text and a lone sign. So "3", "+2" and "-12" pass, while "", "+" and "1.5"
    // do not.
    if (i == text.size()) return false;
    // The cast is needed because std::isdigit is undefined for a negative char, as bytes outside
    // ASCII can be.
    for (; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// `text` with every occurrence of `cut` taken out.
std::string without(std::string text, const std::string& cut) {
    // An empty `cut` would be found at the same place for ever without shortening the text, so the
    // loop below would not end.
    if (cut.empty()) return text;
    // The search resumes where the cut was made, not after it, so repeats that stand side by side
    // are all removed: "a 1 1" without " 1" becomes "a".
    for (std::size_t at = text.find(cut); at != std::string::npos; at = text.find(cut, at))
        text.erase(at, cut.size());
    return text;
}

// Kinds without a word of their own leave the switch and are called "Button"; a knob is a "Dial"
// only on the own model.
const char* kindWord(const ControllerPart::Kind& kind, bool ownModel) {
    switch (kind.is) {
        case Case::pad:
            return "Pad";
        case Case::knob:
            return ownModel ? "Dial" : "Knob";
        case Case::fader:
            return "Fader";
        case Case::key:
            return "Key";
        case Case::screen:
            return "Screen";
        case Case::round:
        case Case::button:
        case Case::joystick:
        case Case::grille:
        case Case::panel:
            break;
    }
    return "Button";
}

// What running an entry of the job menu does; it keeps only the model's handle and the profile.
std::function<void()> jobRun(AppModel::Weak weak, std::optional<ControllerProfile> standard,
                             std::optional<ControllerJob> job, int index) {
    // Everything is captured by value, so the action may run after the ControllerTweaks that made
    // it is gone; the weak handle lets the model go too, and the action then changes nothing.
    return [weak, standard = std::move(standard), job, index] {
        // The haptic tap comes before the checks, so it is felt even when nothing can be changed.
        KitContext::current().haptics().perform(Haptics::Pattern::alignment);
        AppModel* model = weak.lock();
        if (!model || !standard) return;
        // The assert vanishes in release builds and the index is then used as it is, so callers
        // must pass a part of this profile.
        assert(index >= 0 && index < static_cast<int>(standard->parts.size()) && "a part of the profile");
        const ControllerPart& part = standard->parts[static_cast<std::size_t>(index)];
        if (!part.key) return;
        // The part's role in the standard profile goes along with the new job, so the model is
        // told the default as well as the choice. An empty job stands for "does nothing".
        model->setJob(job, *part.key, standard->model, part.role);
    };
}

}  // namespace

// ---- Sections ---------------------------------------------------------------------------------------

std::vector<ControllerTweaks::Section> ControllerTweaks::sections() const {
    // Sections are pushed in the order they are returned, so moving a block moves its section.
    std::vector<Section> out;
    if (!controllers.empty()) out.push_back({SectionKind::controller, "Controller", true});
    if (own) out.push_back({SectionKind::finish, "Finish", true});

    // Counted once for the whole list: a section that can stand just before "Every part" takes its
    // flag from `changed != 0`, the same condition that adds "Every part" below, so the two agree.
    const int changed = changedParts();
    if (!standard || !playing) {
        if (drawn) out.push_back({SectionKind::layout, "Its layout", false});
    } else {
        const int count = static_cast<int>(standard->parts.size());
        // A pick outside the profile, perhaps left from a controller with more parts, is treated
        // as no pick. This check is also what lets partTitle be called below without tripping its
        // assert.
        const ControllerPart* part = picked && *picked >= 0 && *picked < count
                                         ? &standard->parts[static_cast<std::size_t>(*picked)]
                                         : nullptr;
        // A part that sends nothing cannot be given a job, so it counts as no pick; the screen is
        // the exception and has a section of its own.
        if (!part || (!part->key && part->kind.is != Case::screen)) {
            out.push_back({SectionKind::pickPart, "Pick a part", changed != 0});
        } else if (part->kind.is == Case::screen) {
            out.push_back({SectionKind::screen, "Screen", changed != 0});
        } else {
            // A knob or other continuous part has no "On the keyboard" section, as a computer key
            // cannot stand in for a range of values.
            const bool continuous = part->kind.continuous();
            // The title can be dereferenced because partTitle returns none only without a standard
            // profile, which was ruled out above.
            out.push_back({SectionKind::part, *partTitle(*picked), continuous ? changed != 0 : true});
            if (!continuous) out.push_back({SectionKind::keyboard, "On the keyboard", changed != 0});
        }
    }
    if (changed >= 1) out.push_back({SectionKind::everyPart, "Every part", false});
    if (!familiesInUse().empty()) out.push_back({SectionKind::colours, "Colours", true});
    if (!heardNotOnModel().empty())
        out.push_back({SectionKind::heard, "Also heard, not on the model", false});
    return out;
}

// ---- Helpers ----------------------------------------------------------------------------------------

int ControllerTweaks::changedParts() const {
    if (!standard || !playing) return 0;
    // The two profiles are compared part by part at the same index, so they must hold the same
    // parts in the same order.
    assert(playing->parts.size() == standard->parts.size() && "the played profile has the model's parts");
    const std::map<std::string, std::string> keys = model.padKeys(standard->model);
    const std::map<std::string, std::string> defaults = defaultPadKeys(standard->model);
    int changed = 0;
    for (std::size_t i = 0; i < standard->parts.size(); ++i) {
        const ControllerPart& part = standard->parts[i];
        if (!part.key) continue;
        // A changed job counts the part at once and skips the key comparison, so a part with both
        // its job and its keyboard key changed counts once.
        if (part.role != playing->parts[i].role) {
            ++changed;
            continue;
        }
        const std::string padKey = part.key->padSetKey();
        const auto mine = keys.find(padKey);
        const auto given = defaults.find(padKey);
        const bool inMine = mine != keys.end(), inGiven = given != defaults.end();
        // The keyboard key differs when only one side has one, or when both have one and the texts
        // differ. With "q" by default, both "w" and no key at all count as a change; no key on
        // either side does not.
        if (inMine != inGiven || (inMine && mine->second != given->second)) ++changed;
    }
    return changed;
}

std::optional<std::string> ControllerTweaks::partTitle(int index) const {
    if (!standard) return std::nullopt;
    assert(index >= 0 && index < static_cast<int>(standard->parts.size()) && "a part of the profile");
    const ControllerPart& part = standard->parts[static_cast<std::size_t>(index)];
    if (part.kind.is == Case::screen) return "Screen";
    if (part.role) {
        // These four kinds are named by their job in the standard profile, so the title stays the
        // same when the user gives the part another job.
        switch (part.role->kind()) {
            case ControllerJob::Kind::play:
            case ControllerJob::Kind::loop:
            case ControllerJob::Kind::record:
            case ControllerJob::Kind::pin:
                return part.role->shortLabel() + " key";
            default:
                break;
        }
    }
    // Numbers the part among those of its kind that send something, counting itself. With a pad, a
    // panel, a pad without a key and another pad, the last is "Pad 2".
    int ordinal = 0;
    for (int i = 0; i <= index; ++i) {
        const ControllerPart& other = standard->parts[static_cast<std::size_t>(i)];
        ordinal += other.key && other.kind == part.kind;
    }
    return std::string(kindWord(part.kind, standard->model == "Tessaron")) + " " + std::to_string(ordinal);
}

std::string ControllerTweaks::sendsLine(int index) const {
    if (!standard) return {};
    // `at` throws for an index outside the profile, where partTitle only asserts. A missing
    // profile or a part without a key gives an empty line instead.
    const ControllerPart& part = standard->parts.at(static_cast<std::size_t>(index));
    if (!part.key) return {};
    // The label is lowered to read as part of a sentence, then "cc" is raised again as an
    // abbreviation: "CC 21" passes through "cc 21" and ends as "Sends CC 21."
    std::string label = part.key->label();
    for (char& c : label) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::size_t at = label.find("cc"); at != std::string::npos; at = label.find("cc", at + 2))
        label.replace(at, 2, "CC");
    return "Sends " + label + ".";
}

// The hint names the screen only when the standard profile has one; without a profile the pad and
// knob wording is used.
std::string ControllerTweaks::pickHint() const {
    bool screen = false;
    if (standard)
        for (const ControllerPart& part : standard->parts) screen = screen || part.kind.is == Case::screen;
    return screen ? "Click a pad, a key, a dial or the screen on the controller to change it."
                  : "Click a pad or a knob on the controller, or press one on yours, to change it.";
}

bool ControllerTweaks::continuousPart(int index) const {
    // Without a profile the answer is false before the index is looked at; with one, an index out
    // of range throws.
    return standard && standard->parts.at(static_cast<std::size_t>(index)).kind.continuous();
}

// ---- The job of the picked part ---------------------------------------------------------------------

std::string ControllerTweaks::jobText(const std::optional<ControllerJob>& job, bool continuous) {
    return job ? job->partTitle(continuous) : std::string();
}

std::string ControllerTweaks::defaultLine(const std::string& sends, const std::optional<ControllerJob>& job,
                                          const std::optional<ControllerJob>& defaultJob, bool continuous) {
    // Two empty jobs compare equal, so a part that does nothing by default and still does nothing
    // reads "The default."
    if (job == defaultJob) return sends + " The default.";
    return sends + " By default: " + (defaultJob ? jobText(defaultJob, continuous) : "nothing") + ".";
}

std::string ControllerTweaks::jobKeyLabel(int index, const std::optional<ControllerJob>& job,
                                          bool continuous) const {
    // Reads, for instance, "Pad 3: does nothing. Change". Without a profile the title part is
    // empty.
    return partTitle(index).value_or("") + ": " + (job ? jobText(job, continuous) : "does nothing") +
           ". Change";
}

std::vector<ActionSection> ControllerTweaks::jobSections(int index,
                                                         const std::optional<ControllerJob>& current,
                                                         bool continuous) const {
    const AppModel::Weak weak = model.weak();
    std::vector<ActionSection> out;
    // Each list is split in two, keeping its order. Jobs captioned with a whole number are
    // gathered as choices on one card, the others get a card each, and the number card comes after
    // them wherever its jobs stood in the list.
    for (const ControllerJob::MenuSection& list : ControllerJob::menuSections(continuous)) {
        std::vector<ControllerJob> worded, numbered;
        for (const ControllerJob& job : list.jobs)
            (wholeNumber(job.keyCaption()) ? numbered : worded).push_back(job);

        std::vector<CardAction> items;
        for (const ControllerJob& job : worded)
            items.push_back({.title = job.partTitle(continuous),
                             .detail = job.explanation(continuous),
                             .dots = job.dotRows(false),
                             .checked = current == job,
                             .run = jobRun(weak, standard, job, index)});
        if (!numbered.empty()) {
            // The first numbered job speaks for the whole group: its number is cut from its title,
            // so "Loop 1" captioned "1" would give "Loop", and its explanation serves for all the
            // choices.
            const ControllerJob& first = numbered.front();
            CardAction group{.title = without(first.partTitle(continuous), " " + first.keyCaption()),
                             .detail = first.explanation(continuous),
                             .dots = first.groupDots()};
            for (const ControllerJob& job : numbered) {
                // The card is checked when any of its choices is the current job, and the choice
                // itself is marked as well.
                group.checked = group.checked || current == job;
                group.choices.push_back({.title = job.keyCaption(),
                                         .mine = current == job,
                                         .run = jobRun(weak, standard, job, index)});
            }
            items.push_back(std::move(group));
        }

        const std::string title = list.jobs.empty() ? list.title : familyTitle(list.jobs.front().family());
        // Lists next to each other with the same title are joined under one heading. Only the last
        // section is compared, so the order of the lists decides what is joined.
        if (!out.empty() && out.back().title == title) {
            for (CardAction& item : items) out.back().items.push_back(std::move(item));
        } else {
            out.push_back({.title = title, .items = std::move(items)});
        }
    }
    // Added after the loop so that clearing the job ends the menu; it is checked when the part has
    // no job, and it runs with an empty one.
    out.push_back({.title = "",
                   .items = {{.title = "Does nothing",
                              .detail = kDoesNothingDetail,
                              .checked = !current,
                              .run = jobRun(weak, standard, std::nullopt, index)}}});
    return out;
}

void ControllerTweaks::setPartJob(const std::optional<ControllerJob>& job, int index) const {
    // Builds the action a menu entry would have and runs it at once, so both ways of setting a job
    // share the same tap and checks.
    jobRun(model.weak(), standard, job, index)();
}

// ---- Colours and keys heard -------------------------------------------------------------------------

std::vector<ControllerJob::Family> ControllerTweaks::familiesInUse() const {
    std::vector<ControllerJob::Family> out;
    // A finish with `ink` set yields no families, and so no "Colours" section.
    if (!playing || playing->finish.ink) return out;
    // The outer loop runs over the families, so the result keeps their order and not that of the
    // parts, and the break adds a family once however many parts use it. It reads the played
    // profile, so changed jobs count.
    for (const ControllerJob::Family family : allFamilies()) {
        for (const ControllerPart& part : playing->parts) {
            if (part.role && part.role->family() == family) {
                out.push_back(family);
                break;
            }
        }
    }
    return out;
}

std::vector<MIDIControlKey> ControllerTweaks::heardNotOnModel() const {
    std::vector<MIDIControlKey> out;
    if (!standard || standard->finish.ink || !shownID) return out;
    const auto& heard = watch.heard.get();
    const auto found = heard.find(*shownID);
    if (found == heard.end()) return out;
    // Compares with the part's optional key, so a part that sends nothing matches no key.
    auto answered = [&](MIDIControlKey key) {
        for (const ControllerPart& part : standard->parts)
            if (part.key == key) return true;
        return false;
    };
    for (const MIDIControlKey key : found->second) {
        bool known = answered(key);
        if (!known && key.isNote() && standard->groups) {
            const ControllerProfile::Groups& g = *standard->groups;
            const int note = key.number;
            // The groups cover `span` notes for each group part, from `base` up to but not
            // including `end`. If `span` is 0 the range is empty, which also keeps the remainder
            // below from dividing by zero.
            const int end = g.base + g.span * static_cast<int>(g.parts.size());
            // A note in a later group is folded back onto the first and counts as known if a part
            // sends that one. With base 36, span 16 and 4 group parts the range is 36 to 99, and
            // note 70 becomes 36 + 34 % 16 = 38.
            if (note >= g.base && note < end)
                known = answered(
                    MIDIControlKey::note(static_cast<std::uint8_t>(g.base + (note - g.base) % g.span)));
        }
        if (!known) out.push_back(key);
    }
    return out;
}

// ---- Putting parts back -----------------------------------------------------------------------------

std::string ControllerTweaks::resetHint(int count) {
    if (count == 1) return "1 part does something other than the default.";
    return std::to_string(count) + " parts do something other than the default.";
}

std::string ControllerTweaks::confirmHint(int count) {
    if (count == 1) return "Put the part you changed back?";
    return "Put all " + std::to_string(count) + " parts you changed back?";
}

void ControllerTweaks::putBack(Flags& flags) const {
    // The confirmation is closed first, even when there is no profile to reset. The reset is for
    // the whole model by name, not only for the picked part.
    flags.confirming = false;
    if (standard) model.resetController(standard->model);
}

}  // namespace tessaron
