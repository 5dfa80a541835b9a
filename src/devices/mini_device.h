// The mini player's devices: each a named set of the mini player's finish, layout, readout face,
// programmable key and size, of which the user keeps several and one is chosen. This is the record with
// its stored JSON form, its look and its one-line summary, the lenient reading of the stored list, and
// the rules for names. Plain values; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/view_choices.h"
#include "platform/core/json_fwd.h"
#include "platform/core/uuid.h"

namespace tessaron {

struct Theme;

struct MiniDevice {
    Uuid id;             // no edit changes it; adding and duplicating make a new one
    std::string name;    // shown on the device, its card and in lists
    bool named = false;  // the user typed the name; else it follows the finish
    std::string finish;  // a finish id of the catalogue; an unknown one is kept
    MiniLayout layout = MiniLayout::portrait;
    MiniFace face = MiniFace::meters;
    MiniKey key = MiniKey::none;
    double size = 1.0;  // the mini player's scale, kMinSize…kMaxSize
    static constexpr double kMinSize = 1.0;
    static constexpr double kMaxSize = 2.0;

    friend bool operator==(const MiniDevice&, const MiniDevice&) = default;

    // One object with every field under its own name, the id as UUID text.
    Json toJSON() const;
    // An object with "name" and "finish" as strings (required); "id" (absent: a new random id; text that
    // is no UUID rejects), "named" (absent: false) and "size" (absent: 1.0, clamped to 1…2) are optional;
    // "layout", "face" and "key" are raw names, a name that is no case giving portrait, meters and none.
    // A member of the wrong type rejects the device; null counts as absent except for the required two.
    static std::optional<MiniDevice> fromJSON(const Json& json);

    // The device's finish as a palette: the catalogue's finish, or Graphite for an id it lacks.
    Theme theme() const;
    // One line for galleries and lists: the finish's name, the layout's title and, unless the layout is
    // Stage Only, the face's title, joined by " · " ("Dorian · Portrait · Meters").
    std::string summary() const;
    // Both look the same: equal name, finish, layout, face, key and size (id and named are not compared).
    bool sameLook(const MiniDevice& other) const;
};

// The devices of a stored list, in order; an element that does not read as a device is left out, and a
// value that is no array gives none.
std::vector<MiniDevice> readMiniDeviceList(const Json& stored);

// `name` when no device of `devices` (other than the one with id `leaveOut`) has it, else the name with the
// first of " 2", " 3", … that none has. Names compare exactly, letter case included.
std::string freeDeviceName(const std::vector<MiniDevice>& devices, const std::string& name,
                           const std::optional<Uuid>& leaveOut = std::nullopt);

// The longest a typed device name may be, in user-perceived characters.
inline constexpr int maxDeviceNameLength = 40;

// A typed name as a device keeps it: without white space and line breaks at either end, cut to its first
// maxDeviceNameLength user-perceived characters (a flag or a letter with its accents counts once). Empty
// when nothing is left. Bytes that are no UTF-8 become U+FFFD.
std::string typedDeviceName(std::string_view text);

}  // namespace tessaron
