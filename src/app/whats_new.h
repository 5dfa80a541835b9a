// The release notes' rules beside the record (WhatsNew, app/app_ports.h): the built-in table as written
// (whats_new_table.cpp), the icons made from its 7 × 7 pictures, the reading of notes an update carries
// in its description, which come from the network and are held to small limits, and the address of the
// release-notes page. No UI; any thread unless a function says otherwise.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_ports.h"
#include "platform/core/text_line.h"

namespace tessaron::whats_new {

// The built-in notes as written: each item names its picture, shared by the items of one feature.
struct ItemText {
    std::string title;
    std::string detail;
    std::vector<std::string> keys;
    const DotIcon::Rows* picture = nullptr;
};
struct GroupText {
    std::string title;
    std::vector<ItemText> items;
};
struct Notes {
    std::string version;
    std::vector<GroupText> groups;
};
// Newest version first.
const std::vector<Notes>& table();

// The icon of a picture, read as 7 × 7 (rows past the seventh and characters past the seventh ignored,
// missing dots dark): the whole picture, then its lower three rows, then its lower five.
DotIcon iconFrom(const DotIcon::Rows& picture);

// The limits of notes read from an update. Notes over any of them are not read at all.
inline constexpr std::size_t kDescriptionBytes = std::size_t{1} << 20;  // the description searched
inline constexpr std::size_t kPayloadBytes = std::size_t{32} << 10;     // the decoded JSON
inline constexpr std::size_t kMostGroups = 12;
inline constexpr std::size_t kMostItems = 60;        // in all groups together
inline constexpr std::size_t kMostKeys = 6;          // on one item
inline constexpr std::size_t kMostCharacters = 200;  // code points of one text (a title, a key, a row)

// The notes in an update's description: the text between the first "tessaron-whats-new:" and the first
// "-->" after it, trimmed, strict Base64 of a JSON object {version, groups: [{title, items: [{icon,
// title, detail, keys}]}]}, every member required and of its type, other members ignored. Control and
// bidirectional-override characters are taken out of every text. None when anything is missing, wrong
// or over a limit; the result is `pending`.
std::optional<WhatsNew> fromUpdateNotes(const std::optional<std::string>& description);

// The text without control characters and bidirectional marks (see text_line.h).
using ::tessaron::cleanText;

// The release-notes page of `version` on `host`: "https://" host "/whats-new#v" and the version with
// every "." made "-". None when the host is empty or the version is empty or holds anything but ASCII
// letters, digits and dots.
std::optional<std::string> releaseNotesAddress(std::string_view host, std::string_view version);
// The same on the host the build names (empty unless configured).
std::optional<std::string> releaseNotesAddress(std::string_view version);

// Where each user-perceived character of `text` ends, as byte offsets, in order (an accented letter or
// an emoji is one character): the lengths of its typed prefixes. Code points when ICU's character breaks
// are not at hand.
std::vector<std::size_t> characterEnds(std::string_view text);

}  // namespace tessaron::whats_new
