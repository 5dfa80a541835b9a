// Finding the part that answers a key (folding notes of switched pad banks), the keys a part answers,
// laying a pad set's jobs on a profile, the order of a sweep of lights, and recognising a known
// controller by its device name.
#include "controllers/controller_profile.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tessaron {

// Answers questions about a finished profile: which part a MIDI key belongs to, which keys a part
// answers, in which order lights sweep, and which built-in model fits a device name. The parts
// vector is the shared table, and its indices are the handles that lookup returns and that the key
// list and the sweep use. Lookup and key list apply the same note groups in opposite directions,
// so they must change together. Jobs are laid on a copy, never on the profile itself.
const ControllerFinish& ControllerFinish::standard() {
    static const ControllerFinish finish =
        plain(RGB::bytes(29, 29, 31), RGB::bytes(59, 59, 62), RGB::bytes(44, 44, 46),
              RGB::bytes(189, 189, 189), false, true);
    return finish;
}

const ControllerFinish& ControllerFinish::ep133() {
    static const ControllerFinish finish =
        plain(RGB::bytes(211, 210, 206), RGB::bytes(47, 47, 49), RGB::bytes(237, 236, 232),
              RGB::bytes(42, 42, 42), true, false);
    return finish;
}

std::optional<ControllerProfile::Match> ControllerProfile::partIndex(MIDIControlKey key) const {
    // Exact keys win over folding, and a part without a key never equals one.
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].key == key) return Match{static_cast<int>(i), std::nullopt};
    if (!key.isNote() || !groups) return std::nullopt;

    const int n = key.number;
    const int base = groups->base;
    const int span = groups->span;
    const int count = static_cast<int>(groups->parts.size());
    // This must come before the division: it keeps n - base from going negative and the group
    // below count.
    if (n < base || n >= base + span * count) return std::nullopt;
    const int group = (n - base) / span;
    // With base 36 and span 12, note 58 lies in group (58 - 36) / 12 = 1 and folds to 58 - 12 =
    // 46.
    const MIDIControlKey folded = MIDIControlKey::note(static_cast<std::uint8_t>(n - group * span));
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].key == folded) return Match{static_cast<int>(i), group};
    return std::nullopt;
}

std::vector<MIDIControlKey> ControllerProfile::keys(int index) const {
    // at() throws std::out_of_range for a bad index; a negative one becomes huge in the cast and
    // throws too.
    const std::optional<MIDIControlKey>& key = parts.at(static_cast<std::size_t>(index)).key;
    if (!key) return {};
    if (groups && key->isNote() && key->number >= groups->base && key->number < groups->base + groups->span) {
        std::vector<MIDIControlKey> all;
        // With base 36, span 12 and four groups, a part on note 45 answers 45, 57, 69 and 81.
        for (std::size_t g = 0; g < groups->parts.size(); ++g)
            all.push_back(MIDIControlKey::note(static_cast<std::uint8_t>(key->number + g * groups->span)));
        return all;
    }
    return {*key};
}

ControllerProfile ControllerProfile::applying(const PadJobs& jobs) const {
    ControllerProfile copy = *this;
    if (jobs.empty()) return copy;
    for (ControllerPart& part : copy.parts) {
        if (part.key) {
            // The mapped value is itself optional, so an entry found without a job still
            // overwrites the role.
            if (auto entry = jobs.find(part.key->padSetKey()); entry != jobs.end()) part.role = entry->second;
        }
        if (part.names) {
            if (auto entry = jobs.find(part.names->padSetKey()); entry != jobs.end()) {
                part.label = entry->second ? std::optional(entry->second->shortLabel()) : std::nullopt;
            }
        }
    }
    return copy;
}

// The row rule (centres within 2 mm share a row) is not a strict ordering, so the order is made by
// insertion, which places each part after every part it does not come before: stable, and defined for
// any faces.
std::vector<int> ControllerProfile::sweepOrder() const {
    using Case = ControllerPart::Kind::Case;
    const auto before = [&](int a, int b) {
        const ControllerPart::Frame& fa = parts[static_cast<std::size_t>(a)].frame;
        const ControllerPart::Frame& fb = parts[static_cast<std::size_t>(b)].frame;
        const double ya = fa.y + fa.height / 2;
        const double yb = fb.y + fb.height / 2;
        // Sharing a row does not carry over: centres at 10 and 11.5 share one, 11.5 and 13 too,
        // but 10 and 13 do not. std::sort would have undefined behaviour with this rule.
        if (std::abs(ya - yb) > 2) return ya > yb;
        return fa.x + fa.width / 2 < fb.x + fb.width / 2;
    };
    std::vector<int> order;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const ControllerPart& part = parts[i];
        if (!part.key || !part.key->isNote()) continue;
        const Case is = part.kind.is;
        if (is != Case::key && is != Case::pad && is != Case::round && is != Case::button) continue;
        const int index = static_cast<int>(i);
        auto at = order.end();
        while (at != order.begin() && before(index, *(at - 1))) --at;
        order.insert(at, index);
    }
    return order;
}

std::optional<ControllerProfile> ControllerProfile::matching(std::string_view deviceName) {
    std::string name(deviceName);
    // The unsigned char parameter matters, since std::tolower is undefined for negative char
    // values.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto has = [&](std::initializer_list<const char*> fragments) {
        return std::any_of(fragments.begin(), fragments.end(),
                           [&](const char* f) { return name.find(f) != std::string::npos; });
    };
    // Fragments must be written in lower case, and the first hit decides.
    if (has({"ep-133", "ep133", "k.o"})) return ep133();
    if (has({"mpk mini", "mpkmini"})) return mpkMini();
    if (has({"lpd8"})) return lpd8();
    if (has({"mpd218"})) return mpd218();
    if (has({"apc mini", "apcmini"})) return apcMini();
    if (has({"launchpad mini", "lpminimk3"})) return launchpadMini();
    return std::nullopt;
}

}  // namespace tessaron
