// A shared item is compared with what is there as it was read, so an item stored under another name (cut
// or numbered) or on another finish is added again each time its file is opened.
#include "app/app_model.h"
#include "devices/share/share_files.h"
#include "devices/shared_import.h"
#include "kit/theme.h"

namespace tessaron {

namespace {

constexpr std::size_t kPadSetNameLength = 40;  // code points

}  // namespace

MiniDevice addSharedDevice(AppModel& model, const MiniDevice& shared) {
    TESSARON_ASSERT_MAIN();
    const std::vector<MiniDevice>& list = model.devices.get();
    for (const MiniDevice& d : list)
        if (d.sameLook(shared)) return d;
    MiniDevice copy = shared;
    copy.id = Uuid::random();
    if (!Theme::finish(copy.finish)) copy.finish = "graphite";
    copy.name = freeDeviceName(list, Sharing::cutDeviceName(shared.name));
    model.devices.modify([&](std::vector<MiniDevice>& l) { l.push_back(copy); });
    model.saveMiniDevices();
    return copy;
}

PadSet addSharedPadSet(AppModel& model, const PadSet& shared) {
    TESSARON_ASSERT_MAIN();
    PadSetBook pads = model.padBook.get();
    for (const PadSet& set : pads.sets)
        if (Sharing::sameContent(set, shared)) return set;
    PadSet copy = shared;
    copy.id = Uuid::random();
    copy.name = model.uniquePadSetName(padtext::prefix(shared.name, kPadSetNameLength), shared.model);
    pads.sets.push_back(copy);
    model.padBook.set(pads);
    pads.save(model.defaults());
    return copy;
}

}  // namespace tessaron
