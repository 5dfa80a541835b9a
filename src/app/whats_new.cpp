// The built-in notes are made once, their icons once per picture. Notes from an update are outside
// input drawn straight onto the sheet: the description, the payload and every list and text are held
// to limits before anything is built, and the texts lose the characters that could hide or reorder what
// the user reads.
#include "app/whats_new.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

#include "app/version.h"
#include "platform/core/json.h"
#include "platform/core/text_line.h"
#include "platform/store/defaults.h"
#include "platform/store/settings_keys.h"

namespace tessaron {

// ---------------------------------------------------------------------------------------------------
// The built-in notes

const std::vector<WhatsNew>& WhatsNew::builtIn() {
    // A local static is initialised once, even when several threads arrive together, and the
    // reference returned stays valid until the program ends.
    static const std::vector<WhatsNew> notes = [] {
        // Keyed by the picture's address, not its dots: items that point to the same Rows share
        // one conversion. The map is needed only while the list is built, since the items take
        // copies of the icons.
        std::map<const DotIcon::Rows*, DotIcon> icons;
        std::vector<WhatsNew> out;
        for (const whats_new::Notes& written : whats_new::table()) {
            WhatsNew record{written.version};
            for (const whats_new::GroupText& group : written.groups) {
                Group made{group.title, {}};
                for (const whats_new::ItemText& item : group.items) {
                    auto icon = icons.find(item.picture);
                    if (icon == icons.end())
                        icon = icons.emplace(item.picture, whats_new::iconFrom(*item.picture)).first;
                    made.items.push_back(Item{item.title, item.detail, item.keys, icon->second});
                }
                record.groups.push_back(std::move(made));
            }
            out.push_back(std::move(record));
        }
        return out;
    }();
    return notes;
}

// The version text must match exactly, and the answer is a copy the caller may keep or change.
std::optional<WhatsNew> WhatsNew::current(std::string_view version) {
    for (const WhatsNew& notes : builtIn())
        if (notes.version == version) return notes;
    return std::nullopt;
}

std::optional<WhatsNew> WhatsNew::current() { return current(kTessaronVersion); }

// Decides whether the notes open at this start, and records them as seen in the same step.
std::optional<WhatsNew> WhatsNew::onLaunch(bool markSeenOnly, Defaults& defaults, std::string_view version) {
    std::optional<WhatsNew> notes = current(version);
    // A version without notes leaves the seen version as it was, so the next notes still open once.
    if (!notes) return std::nullopt;
    // Notes the version as seen without showing anything, so a later start of the same version
    // stays quiet too.
    if (markSeenOnly) {
        defaults.set(settings::whatsNewSeen, notes->version);
        return std::nullopt;
    }
    // Tests for equality, not for a newer version: with "1.2" stored, starting "1.1" opens the
    // notes for 1.1, if there are some, and stores "1.1".
    if (defaults.find(settings::whatsNewSeen) == notes->version) return std::nullopt;
    defaults.set(settings::whatsNewSeen, notes->version);
    return notes;
}

namespace whats_new {

// Fits a picture of any shape to 7 × 7: missing rows and columns stay '.', extra ones are cut, and
// only a capital X sets a dot. A row "Xx.X" becomes "X..X...". This lets iconFrom take rows from
// an update without checking their shape first.
DotIcon iconFrom(const DotIcon::Rows& picture) {
    DotIcon::Rows square(7, std::string(7, '.'));
    for (std::size_t r = 0; r < 7 && r < picture.size(); ++r)
        for (std::size_t c = 0; c < 7 && c < picture[r].size(); ++c)
            if (picture[r][c] == 'X') square[r][c] = 'X';
    return DotIcon::fromFrames(DotIcon::wipeFrames(square));
}

// ---------------------------------------------------------------------------------------------------
// Notes carried by an update

namespace {

constexpr std::string_view kMarker = "tessaron-whats-new:";
constexpr std::string_view kEnd = "-->";

// Answers a view into the same text, so nothing is copied and the text must outlive it. The cast
// is needed because isspace is undefined for negative char values. White space inside the text
// stays, and base64Decoded then refuses it.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Strict Base64 (the standard alphabet, padded to a multiple of four); none on any other character.
std::optional<std::string> base64Decoded(std::string_view text) {
    // An empty text passes this test and decodes to an empty string.
    if (text.size() % 4 != 0) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding counts only as the third or fourth character of the last group of four.
            // Anywhere else '=' falls to value(), which answers -1, and the whole text is refused.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++padding;
            } else {
                if (padding > 0) return std::nullopt;  // data after padding
                v[k] = value(c);
                if (v[k] < 0) return std::nullopt;
            }
        }
        // Four 6-bit values make 24 bits, or three bytes. For "TWE=" the values 19, 22, 4 and 0
        // give 0x4D6100; with one padding character the last byte is left out and "Ma" remains.
        const unsigned bits =
            (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) | unsigned(v[3]);
        out.push_back(static_cast<char>((bits >> 16) & 0xFF));
        if (padding < 2) out.push_back(static_cast<char>((bits >> 8) & 0xFF));
        if (padding < 1) out.push_back(static_cast<char>(bits & 0xFF));
    }
    return out;
}

std::size_t codePoints(std::string_view text) {
    std::size_t n = 0;
    // Counts the bytes that do not continue a UTF-8 sequence (10xxxxxx), so "é", two bytes long,
    // counts as one.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// A text member within the limit, cleaned; none when missing, of another type or too long.
std::optional<std::string> textOf(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    const std::string& text = it->get_ref<const std::string&>();
    // Measured before cleaning, so characters that cleanText would take out still count towards
    // the limit.
    if (codePoints(text) > kMostCharacters) return std::nullopt;
    return cleanText(text);
}

// A list of texts within the limits; none when missing, of another type or over a limit.
std::optional<std::vector<std::string>> textsOf(const Json& object, const char* name, std::size_t most) {
    const auto it = object.find(name);
    // The length is tested before any entry is copied. After that a single entry that is not a
    // text, or is too long, refuses the whole list.
    if (it == object.end() || !it->is_array() || it->size() > most) return std::nullopt;
    std::vector<std::string> out;
    for (const Json& entry : *it) {
        if (!entry.is_string()) return std::nullopt;
        const std::string& text = entry.get_ref<const std::string&>();
        if (codePoints(text) > kMostCharacters) return std::nullopt;
        out.push_back(cleanText(text));
    }
    return out;
}

// The pointer leads into the given object and is valid only as long as that object is.
const Json* arrayOf(const Json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_array() ? &*it : nullptr;
}

// All or nothing: one missing member, wrong type or exceeded limit anywhere refuses the notes as a
// whole, so the sheet is not given half a list. Empty lists are accepted.
std::optional<WhatsNew> notesOf(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    std::optional<std::string> version = textOf(json, "version");
    const Json* groups = arrayOf(json, "groups");
    if (!version || !groups || groups->size() > kMostGroups) return std::nullopt;
    // The true sets these notes apart from the built-in ones, which are made from a version alone.
    WhatsNew notes{*version, {}, true};
    std::size_t items = 0;
    for (const Json& group : *groups) {
        if (!group.is_object()) return std::nullopt;
        std::optional<std::string> title = textOf(group, "title");
        const Json* list = arrayOf(group, "items");
        if (!title || !list) return std::nullopt;
        // The limit holds for all groups together: groups of 3 and 4 items count as 7. The sum is
        // tested before the items of this group are read.
        items += list->size();
        if (items > kMostItems) return std::nullopt;
        WhatsNew::Group made{*title, {}};
        for (const Json& item : *list) {
            if (!item.is_object()) return std::nullopt;
            // The picture's rows are only read as dots, and no more than seven of them.
            std::optional<std::vector<std::string>> icon = textsOf(item, "icon", kMostCharacters);
            std::optional<std::string> itemTitle = textOf(item, "title");
            std::optional<std::string> detail = textOf(item, "detail");
            std::optional<std::vector<std::string>> keys = textsOf(item, "keys", kMostKeys);
            if (!icon || !itemTitle || !detail || !keys) return std::nullopt;
            made.items.push_back(WhatsNew::Item{*itemTitle, *detail, *keys, iconFrom(*icon)});
        }
        notes.groups.push_back(std::move(made));
    }
    return notes;
}

}  // namespace

// Takes the Base64 text between the marker and the next "-->", decodes it and reads it as JSON.
// The cheap size tests come before the work they limit, and a failure at any step answers none.
std::optional<WhatsNew> fromUpdateNotes(const std::optional<std::string>& description) {
    if (!description || description->size() > kDescriptionBytes) return std::nullopt;
    const std::string_view text = *description;
    // Only the first marker counts; if what follows it does not decode, a later one is not tried.
    const std::size_t start = text.find(kMarker);
    if (start == std::string_view::npos) return std::nullopt;
    const std::size_t from = start + kMarker.size();
    // Searched from behind the marker, so the end of an earlier comment in the description is not
    // taken for this one.
    const std::size_t end = text.find(kEnd, from);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view payload = trimmed(text.substr(from, end - from));
    // Base64 of at most kPayloadBytes is at most this long; a longer text is never decoded.
    if (payload.size() > (kPayloadBytes + 2) / 3 * 4) return std::nullopt;
    const std::optional<std::string> decoded = base64Decoded(payload);
    // The length test above rounds up to whole groups of four, so the decoded size is tested
    // again: a limit of 10 bytes would allow 16 characters, which can hold 12 bytes.
    if (!decoded || decoded->size() > kPayloadBytes) return std::nullopt;
    const std::optional<Json> parsed = parseJson(*decoded);
    if (!parsed) return std::nullopt;
    return notesOf(*parsed);
}

// Turns the version into the page's fragment: "1.2.3" becomes "#v1-2-3". A character other than an
// ASCII letter, a digit or a dot answers none, so no version text can add other parts to the
// address.
std::optional<std::string> releaseNotesAddress(std::string_view host, std::string_view version) {
    if (host.empty() || version.empty()) return std::nullopt;
    std::string fragment;
    for (const char c : version) {
        if (c == '.') {
            fragment += '-';
        } else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            fragment += c;
        } else {
            return std::nullopt;
        }
    }
    return "https://" + std::string(host) + "/whats-new#v" + fragment;
}

std::optional<std::string> releaseNotesAddress(std::string_view version) {
    return releaseNotesAddress(kReleaseNotesHost, version);
}

// Answers the byte offset behind each character as a reader sees it, so text can be cut there
// without splitting one. "e" with a combining acute accent (two bytes) followed by "a" gives 3 and
// 4. An empty text gives an empty list.
std::vector<std::size_t> characterEnds(std::string_view text) {
    std::vector<std::size_t> ends;
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> clusters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a usable break iterator the loop at the end steps by code point instead; the accent
    // in the example would then get an end of its own.
    if (clusters && U_SUCCESS(status)) {
        clusters->setText(unicode);
        // Boundaries count UTF-16 units; each is turned back into the UTF-8 length of what precedes it.
        std::size_t bytes = 0;
        int32_t last = 0;
        for (int32_t at = clusters->next(); at != icu::BreakIterator::DONE; at = clusters->next()) {
            std::string piece;
            unicode.tempSubStringBetween(last, at).toUTF8String(piece);
            bytes += piece.size();
            // ICU puts U+FFFD, three bytes in UTF-8, in place of malformed input, so the sum can
            // run past the real text. The limit keeps every offset inside it.
            ends.push_back(std::min(bytes, text.size()));
            last = at;
        }
        return ends;
    }
    for (std::size_t i = 0; i < text.size();) {
        // The second value is the number of bytes to move on; it must be at least 1 for the loop
        // to end.
        i += codePointAt(text, i).second;
        ends.push_back(i);
    }
    return ends;
}

}  // namespace whats_new

}  // namespace tessaron
