/*
 * Reads and writes mini devices as JSON and settles their names. A stored list goes entry by entry
 * through fromJSON, which rejects a device or repairs its size and id, so what comes out can be
 * used directly. Names take two steps: typedDeviceName trims and cuts what the user typed, and
 * freeDeviceName numbers a name that is taken. The functions keep no state between calls.
 */
#include "devices/mini_device.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "kit/theme.h"
#include "platform/core/json.h"

namespace tessaron {

namespace {

// A choice stored by raw name: absent or null keeps the default, a name that is no case too; anything
// but a string rejects the device.
template <class E>
bool readChoice(const JsonObjectReader& reader, std::string_view key, E& out) {
    const Json* value = reader.find(key);
    if (value == nullptr) return true;
    if (!value->is_string()) return false;
    if (std::optional<E> e = enumFromName<E>(value->get_ref<const std::string&>())) out = *e;
    return true;
}

}  // namespace

// The choices are written by name, which readChoice turns back into cases, so the stored form does
// not depend on the order of the enums.
Json MiniDevice::toJSON() const {
    Json json = Json::object();
    json["id"] = id.text();
    json["name"] = name;
    json["named"] = named;
    json["finish"] = finish;
    json["layout"] = std::string(enumName(layout));
    json["face"] = std::string(enumName(face));
    json["key"] = std::string(enumName(key));
    json["size"] = jsonNumber(size, 1.0);
    return json;
}

// Name and finish must be present; the other fields have defaults. The finish is not checked
// against the catalogue here, since theme() copes with an unknown one.
std::optional<MiniDevice> MiniDevice::fromJSON(const Json& json) {
    MiniDevice device;
    std::optional<Uuid> id;
    JsonObjectReader reader(json);
    reader.optional("id", id)
        .required("name", device.name)
        .optional("named", device.named)
        .required("finish", device.finish)
        .optional("size", device.size);
    if (!reader.ok() || !readChoice(reader, "layout", device.layout) ||
        !readChoice(reader, "face", device.face) || !readChoice(reader, "key", device.key))
        return std::nullopt;
    // A device without an id gets a new one at each read, until it is saved with it.
    device.id = id ? *id : Uuid::random();
    // Kept within the scale the mini player applies, so that no stored or shared value of any size
    // lives on in the list.
    device.size = std::isfinite(device.size) ? std::clamp(device.size, kMinSize, kMaxSize) : 1.0;
    return device;
}

// An unknown finish is drawn as graphite while `finish` keeps its text, so saving does not lose
// it.
Theme MiniDevice::theme() const { return Theme::finish(finish).value_or(Theme::graphite()); }

std::string MiniDevice::summary() const {
    std::string line = theme().name + " · " + std::string(title(layout));
    if (layout != MiniLayout::stage) line += " · " + std::string(title(face));
    return line;
}

// Leaves out `id` and `named`, so a device and its import under another id compare equal.
bool MiniDevice::sameLook(const MiniDevice& other) const {
    return name == other.name && finish == other.finish && layout == other.layout && face == other.face &&
           key == other.key && size == other.size;
}

// Rejected entries are dropped, so the result can be shorter than the stored array;
// loadMiniDevices compares the two sizes to notice this.
std::vector<MiniDevice> readMiniDeviceList(const Json& stored) {
    return readLenientList<MiniDevice>(stored, MiniDevice::fromJSON);
}

// Takes the lowest free number from 2 on: with "Desk" and "Desk 3" in the list, "Desk" becomes
// "Desk 2". The list is finite, so the loop ends. Names are compared exactly, case included.
std::string freeDeviceName(const std::vector<MiniDevice>& devices, const std::string& name,
                           const std::optional<Uuid>& leaveOut) {
    auto taken = [&](const std::string& candidate) {
        return std::any_of(devices.begin(), devices.end(), [&](const MiniDevice& device) {
            return device.name == candidate && !(leaveOut && device.id == *leaveOut);
        });
    };
    if (!taken(name)) return name;
    for (int number = 2;; ++number) {
        std::string candidate = name + " " + std::to_string(number);
        if (!taken(candidate)) return candidate;
    }
}

// Text of nothing but white space gives an empty string, which renameDevice takes as a return to
// the finish's name.
std::string typedDeviceName(std::string_view text) {
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // Trimmed by code point, so that a surrogate pair is never split.
    int32_t start = 0;
    int32_t end = unicode.length();
    while (start < end && u_isUWhiteSpace(unicode.char32At(start))) start = unicode.moveIndex32(start, 1);
    // `end` is one past the last character, so the step back finds the start of the code point
    // before it.
    while (end > start && u_isUWhiteSpace(unicode.char32At(unicode.moveIndex32(end, -1))))
        end = unicode.moveIndex32(end, -1);
    // A read-only alias of the text in `unicode`, which therefore must outlive it and stay
    // unchanged.
    icu::UnicodeString trimmed = unicode.tempSubStringBetween(start, end);

    // User-perceived characters are the character break iterator's clusters; without one (ICU's data
    // missing) code points stand in.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> clusters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    int32_t cut = trimmed.length();
    if (clusters && U_SUCCESS(status)) {
        clusters->setText(trimmed);
        int32_t boundary = clusters->first();
        // Each step passes one cluster, so a letter with a combining accent counts once. Running
        // out of text gives DONE, and the whole name is kept.
        for (int i = 0; i < maxDeviceNameLength && boundary != icu::BreakIterator::DONE; ++i)
            boundary = clusters->next();
        if (boundary != icu::BreakIterator::DONE) cut = boundary;
    } else if (trimmed.countChar32() > maxDeviceNameLength) {
        cut = trimmed.moveIndex32(0, maxDeviceNameLength);
    }
    std::string out;
    trimmed.tempSubString(0, cut).toUTF8String(out);
    return out;
}

}  // namespace tessaron
