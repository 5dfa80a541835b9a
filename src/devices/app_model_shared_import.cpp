#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "app/app_model.h"
#include "devices/share/share_files.h"
#include "devices/shared_import.h"
#include "kit/theme.h"

namespace tessaron {

namespace {

constexpr std::size_t kPadSetNameLength = 40;  // code points

// Whether `stored` is `name`, or the name `numbered(n)` makes it for a whole number n from 2 on, as the
// devices and pad sets make a taken name free.
bool namedAfter(const std::string& stored, const std::string& name,
                const std::function<std::string(int)>& numbered) {
    if (stored == name) return true;
    const std::size_t space = stored.rfind(' ');
    if (space == std::string::npos) return false;
    const std::string_view number = std::string_view(stored).substr(space + 1);
    if (number.empty() || number.size() > 9 || number[0] == '0' ||
        !std::all_of(number.begin(), number.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int n = std::stoi(std::string(number));
    return n >= 2 && numbered(n) == stored;
}

}  // namespace

MiniDevice addSharedDevice(AppModel& model, const MiniDevice& shared) {
    TESSARON_ASSERT_MAIN();
    const std::vector<MiniDevice>& list = model.devices.get();
    // The device as it would be kept: a finish the catalogue lacks becomes graphite, the name one line cut
    // to length, and a blank name follows the finish as a name left blank by the user does.
    MiniDevice copy = shared;
    if (!Theme::finish(copy.finish)) copy.finish = "graphite";
    std::string name = Sharing::cutDeviceName(shared.name);
    if (name.empty()) {
        copy.named = false;
        name = copy.theme().name;
    }
    // One that looks the same as read, or as a copy of the file opened before was kept (under a numbered
    // name when the name was taken), stands for it.
    for (const MiniDevice& d : list) {
        if (d.sameLook(shared)) return d;
        MiniDevice kept = copy;
        kept.name = d.name;
        if (d.sameLook(kept) &&
            namedAfter(d.name, name, [&](int n) { return name + " " + std::to_string(n); }))
            return d;
    }
    copy.id = Uuid::random();
    copy.name = freeDeviceName(list, name);
    model.devices.modify([&](std::vector<MiniDevice>& l) { l.push_back(copy); });
    model.saveMiniDevices();
    return copy;
}

std::optional<PadSet> addSharedPadSet(AppModel& model, const PadSet& shared) {
    TESSARON_ASSERT_MAIN();
    PadSetBook pads = model.padBook.get();
    std::string name = padtext::prefix(Sharing::nameLine(shared.name), kPadSetNameLength);
    if (name.empty()) name = kFirstPadSetName;
    // A taken name counts on from its base.
    const std::string base = padtext::numberedBase(name);
    for (const PadSet& set : pads.sets) {
        if (Sharing::sameContent(set, shared)) return set;
        if (set.model == shared.model && set.jobs == shared.jobs &&
            namedAfter(set.name, name, [&](int n) { return padtext::numbered(base, n, kPadSetNameLength); }))
            return set;
    }
    PadSet copy = shared;
    copy.id = Uuid::random();
    copy.name = model.uniquePadSetName(name, shared.model);
    pads.sets.push_back(copy);
    // A set the store could not keep would be gone at the next start: it is not taken at all.
    if (!pads.fits()) return std::nullopt;
    model.padBook.set(pads);
    pads.save(model.defaults());
    return copy;
}

}  // namespace tessaron
