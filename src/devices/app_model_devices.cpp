// AppModel's operations on the mini player's devices: the load at start-up (which turns the older single
// set of mini settings into a first device), the save, choosing, adding, duplicating, removing and
// renaming devices, and the write-back of the mini settings into the chosen device.
#include <algorithm>
#include <set>

#include "app/app_model.h"
#include "kit/theme.h"
#include "platform/core/json.h"
#include "platform/store/defaults.h"

namespace tessaron {

namespace {

using Devices = std::vector<MiniDevice>;

// Gives end() for an unknown id, which the callers test for. The iterator holds until the list is
// modified, so the methods below that change the list take an index or a copy from it before they
// call modify.
Devices::const_iterator findDevice(const Devices& devices, const Uuid& id) {
    return std::find_if(devices.begin(), devices.end(), [&](const MiniDevice& d) { return d.id == id; });
}

}  // namespace

// Leaves a list with at least one device and a chosen id that is in it, then applies that device
// to the mini settings. The device list itself is not saved here.
void AppModel::loadMiniDevices() {
    TESSARON_ASSERT_MAIN();
    Devices list;
    if (std::optional<nlohmann::json> stored = m_defaults.find(settings::miniDevices)) {
        const Json data(*stored);
        list = readMiniDeviceList(data);
        // What did not read is gone at the next save: keep its text first.
        if (!data.is_array() || list.size() != data.size())
            m_defaults.keepUnreadable(settings::miniDevices.name, *stored);
    }
    // The first device stands unless the stored id parses and is found in the list, so an absent
    // or outdated id falls back to the first.
    if (!list.empty()) {
        Uuid chosen = list.front().id;
        if (std::optional<Uuid> id =
                Uuid::parse(m_defaults.find(settings::miniDevice).value_or(std::string())))
            if (findDevice(list, *id) != list.end()) chosen = *id;
        devices.set(std::move(list));
        deviceID.set(chosen);
    } else {
        // The older single set of settings becomes the first device; it is stored at the first change.
        MiniDevice first = deviceFromMiniSettings(Theme::knownFinishID(miniFinish.get(), theme()));
        // The id has to be read here, before the device is moved into the list.
        deviceID.set(first.id);
        devices.set({std::move(first)});
    }
    applyDevice(device());
}

void AppModel::saveMiniDevices() {
    TESSARON_ASSERT_MAIN();
    Json list = Json::array();
    for (const MiniDevice& d : devices.get()) list.push_back(d.toJSON());
    // When the list cannot be written as text the list stored before stays; the chosen id is
    // stored either way.
    if (jsonText(list, JsonStyle::compact)) m_defaults.set(settings::miniDevices, nlohmann::json(list));
    m_defaults.set(settings::miniDevice, deviceID.get().text());
}

// The finish is the argument, else the mini finish, else graphite. Each call makes a new id, and
// `named` is false so that the name goes on following the finish.
MiniDevice AppModel::deviceFromMiniSettings(const std::optional<std::string>& finish) const {
    MiniDevice d;
    d.id = Uuid::random();
    d.named = false;
    d.finish = finish ? *finish : miniFinish.get().value_or("graphite");
    const std::optional<Theme> theme = Theme::finish(d.finish);
    d.name = theme ? theme->name : "Device";
    d.layout = miniLayout.get();
    d.face = miniFace.get();
    d.key = miniKey.get();
    d.size = miniScaleShown.get();
    return d;
}

// Returns a copy, which stays good while the list changes. A chosen id that is not in the list
// gives the first device, and an empty list gives one built from the settings, with a new id at
// each call.
MiniDevice AppModel::device() const {
    const Devices& list = devices.get();
    if (auto at = findDevice(list, deviceID.get()); at != list.end()) return *at;
    if (!list.empty()) return list.front();
    return deviceFromMiniSettings(std::nullopt);
}

// The setters write their own keys and re-place the mini window; under applyingDevice none of them writes
// back into the device.
void AppModel::applyDevice(const MiniDevice& d) {
    // storeMiniSettingsInDevice returns at once while this is set. Otherwise a store after the
    // first setter would save a mixture into the chosen device: the new finish with the former
    // face, key, layout and size.
    applyingDevice = true;
    setMiniFinish(d.finish);
    setMiniFace(d.face);
    setMiniKey(d.key);
    setMiniLayout(d.layout);
    setMiniScale(d.size);
    applyingDevice = false;
}

// Choosing the device already chosen does nothing, not even applying its settings again, and an
// unknown id is ignored.
void AppModel::chooseDevice(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    if (id == deviceID.get()) return;
    const Devices& list = devices.get();
    auto at = findDevice(list, id);
    if (at == list.end()) return;
    const MiniDevice chosen = *at;
    deviceID.set(id);
    m_defaults.set(settings::miniDevice, id.text());
    applyDevice(chosen);
}

// The new device takes layout, face, key and size from the current one. Its finish is the first
// that no device wears, looked for among the device finishes, then among Theme::finishes(); with
// none free it shares the current finish.
void AppModel::addDevice() {
    TESSARON_ASSERT_MAIN();
    std::set<std::string> used;
    for (const MiniDevice& d : devices.get()) used.insert(d.finish);
    const MiniDevice current = device();
    std::string finish = current.finish;  // when every finish is worn
    auto firstFree = [&](const std::vector<Theme>& finishes) {
        auto free = std::find_if(finishes.begin(), finishes.end(),
                                 [&](const Theme& theme) { return !used.contains(theme.id); });
        return free == finishes.end() ? std::optional<std::string>() : free->id;
    };
    if (std::optional<std::string> free = firstFree(Theme::deviceFinishes())) {
        finish = *free;
    } else if (std::optional<std::string> any = firstFree(Theme::finishes())) {
        finish = *any;
    }
    MiniDevice added = current;
    added.id = Uuid::random();
    added.finish = finish;
    added.named = false;
    const std::optional<Theme> theme = Theme::finish(finish);
    added.name = freeDeviceName(devices.get(), theme ? theme->name : "Device");
    devices.modify([&](Devices& list) { list.push_back(added); });
    saveMiniDevices();
    // The save has just stored the former chosen id; this stores the new one, and finds the device
    // because it is already in the list.
    chooseDevice(added.id);
}

void AppModel::duplicateDevice(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    const Devices& list = devices.get();
    auto at = findDevice(list, id);
    if (at == list.end()) return;
    const auto place = at - list.begin();
    MiniDevice copy = *at;
    copy.id = Uuid::random();
    // The source still holds its own name, so the copy gets a number: a lone "Desk" gives "Desk
    // 2", and duplicating "Desk 2" gives "Desk 2 2".
    copy.name = freeDeviceName(list, copy.name);
    devices.modify([&](Devices& l) { l.insert(l.begin() + place + 1, copy); });
    saveMiniDevices();
    chooseDevice(copy.id);
}

void AppModel::removeDevice(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    const Devices& list = devices.get();
    // The last device cannot be removed, so `left` below has at least one entry.
    if (list.size() < 2) return;
    auto at = findDevice(list, id);
    if (at == list.end()) return;
    const auto place = static_cast<std::size_t>(at - list.begin());
    const bool wasChosen = id == deviceID.get();
    devices.modify([&](Devices& l) { l.erase(l.begin() + static_cast<std::ptrdiff_t>(place)); });
    saveMiniDevices();
    if (!wasChosen) return;
    // No device is chosen for a moment, so that choosing the next one is a change.
    deviceID.set(Uuid::random());
    const Devices& left = devices.get();
    // The device that moved into the gap is chosen, or the new last one: of three devices,
    // removing index 1 chooses the former index 2, and removing index 2 chooses index 1.
    chooseDevice(place < left.size() ? left[place].id : left.back().id);
}

// A typed name is kept even when another device has it; a blank one hands the name back to the
// finish.
void AppModel::renameDevice(const Uuid& id, std::string_view text) {
    TESSARON_ASSERT_MAIN();
    const Devices& list = devices.get();
    auto at = findDevice(list, id);
    if (at == list.end()) return;
    const auto place = static_cast<std::size_t>(at - list.begin());
    MiniDevice renamed = *at;
    std::string typed = typedDeviceName(text);
    if (typed.empty()) {
        renamed.named = false;
        // The device itself is left out of the search, so its own present name does not count as
        // taken and force a number.
        renamed.name = freeDeviceName(list, renamed.theme().name, id);
    } else {
        renamed.named = true;
        renamed.name = std::move(typed);
    }
    devices.modify([&](Devices& l) { l[place] = renamed; });
    saveMiniDevices();
}

// Does nothing while a device is being applied, or while the chosen id is in no device, as during
// removeDevice.
void AppModel::storeMiniSettingsInDevice() {
    TESSARON_ASSERT_MAIN();
    if (applyingDevice) return;
    const Devices& list = devices.get();
    auto at = findDevice(list, deviceID.get());
    if (at == list.end()) return;
    const auto place = static_cast<std::size_t>(at - list.begin());
    MiniDevice copy = *at;
    // Following the palette (no mini finish) leaves the device's finish as it is.
    if (miniFinish.get()) copy.finish = *miniFinish.get();
    copy.layout = miniLayout.get();
    copy.face = miniFace.get();
    copy.key = miniKey.get();
    copy.size = miniScaleShown.get();
    // A device the user never named is renamed with its finish; one with a typed name keeps it.
    if (!copy.named && copy.finish != at->finish)
        copy.name = freeDeviceName(list, copy.theme().name, copy.id);
    // Unchanged settings cause neither a list change nor a save.
    if (copy == *at) return;
    devices.modify([&](Devices& l) { l[place] = copy; });
    saveMiniDevices();
}

void loadModelMiniDevices(AppModel& model) { model.loadMiniDevices(); }
void storeModelMiniSettingsInDevice(AppModel& model) { model.storeMiniSettingsInDevice(); }

}  // namespace tessaron
