// The tables are indexed by the section's case number, so they must keep the enum's order.
#include "app/settings_sections.h"

#include <algorithm>
#include <cassert>
#include <string>

namespace tessaron {

namespace {

// The length of this table is also the bound that indexOf checks against, so a new section needs a
// title here along with a row in the keywords and the icons.
constexpr std::array<std::string_view, 10> kTitles{"General",   "Stage",       "Pictures",    "Listening",
                                                   "Video",     "Mini player", "Controllers", "Displays",
                                                   "Shortcuts", "Updates"};

// Search words are compared exactly as written, while the query is lower-cased first, so a capital
// letter in one of these lists could never be matched. Both spellings, "colour" and "color", are
// listed because neither contains the other.
constexpr std::array<std::string_view, 14> kGeneral{"palette", "colour", "color",     "theme",  "dark",
                                                    "light",   "paper",  "graphite",  "panel",  "what's new",
                                                    "preview", "card",   "thumbnail", "effects"};
constexpr std::array<std::string_view, 8> kStage{"shape",   "aspect",  "16:9",    "square",
                                                 "quality", "lighter", "framing", "zoom"};
constexpr std::array<std::string_view, 7> kPictures{"image", "video", "change", "bars",
                                                    "hits",  "speed", "pace"};
// A word may stand in several lists: "sound" is here and in the video list, so that search gives
// both sections, Listening before Video.
constexpr std::array<std::string_view, 14> kListening{
    "mac",   "computer",  "spotify", "apple music", "sound",       "permission", "microphone",
    "audio", "streaming", "youtube", "browser",     "now playing", "listen",     "live"};
constexpr std::array<std::string_view, 8> kVideo{"export", "record", "reel", "post",
                                                 "4k",     "1080p",  "fps",  "sound"};
constexpr std::array<std::string_view, 16> kMini{"device", "devices", "gallery", "finish",  "colour", "color",
                                                 "mode",   "case",    "layout",  "readout", "keys",   "float",
                                                 "spaces", "fade",    "time",    "size"};
constexpr std::array<std::string_view, 13> kControllers{
    "midi",   "controller",          "pads", "knobs", "launchpad", "apc", "akai", "novation", "k.o",
    "ep-133", "teenage engineering", "live", "vj"};
constexpr std::array<std::string_view, 5> kDisplays{"screen", "monitor", "projector", "external", "output"};
constexpr std::array<std::string_view, 3> kShortcuts{"keys", "keyboard", "hotkeys"};
constexpr std::array<std::string_view, 4> kUpdates{"version", "updater", "check", "automatic"};

// The lists differ in length, so each is held as a span. The spans own nothing; they view the
// constant arrays above, which last for the whole run, and so keywords() can hand them out freely.
const std::array<std::span<const std::string_view>, 10> kKeywords{
    kGeneral, kStage, kPictures, kListening, kVideo, kMini, kControllers, kDisplays, kShortcuts, kUpdates};

// Turns a section into its row in the tables. The cast to an unsigned type makes a negative number
// a huge one, so the single upper bound covers both ends. Callers must pass one of the ten cases.
std::size_t indexOf(SettingsSection section) {
    const auto i = static_cast<std::size_t>(enumNumber(section));
    assert(i < kTitles.size() && "a settings section outside the ten");
    return i;
}

// Shifts A to Z only: 'M' is 77, less 65 plus 97 gives 109, 'm'. Other bytes, those of UTF-8
// letters included, pass unchanged whatever the locale.
char lowered(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Works on a copy, since a view's text may be constant. The lambda is needed because `lowered` is
// overloaded and its bare name would not tell std::transform which one to take.
std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return lowered(c); });
    return out;
}

DotIcon wipeIcon(const DotIcon::Rows& rows) { return DotIcon::fromFrames(DotIcon::wipeFrames(rows)); }

}  // namespace

// The order written here is the order of every search result, because matching() walks this list.
// The reference stays valid for the whole run.
const std::array<SettingsSection, 10>& allSettingsSections() {
    static const std::array<SettingsSection, 10> all{SettingsSection::general,     SettingsSection::stage,
                                                     SettingsSection::pictures,    SettingsSection::listening,
                                                     SettingsSection::video,       SettingsSection::mini,
                                                     SettingsSection::controllers, SettingsSection::displays,
                                                     SettingsSection::shortcuts,   SettingsSection::updates};
    return all;
}

const std::array<SettingsGroup, 3>& allSettingsGroups() {
    static const std::array<SettingsGroup, 3> all{SettingsGroup::tessaron, SettingsGroup::devices,
                                                  SettingsGroup::help};
    return all;
}

std::string_view title(SettingsSection section) { return kTitles[indexOf(section)]; }

// Groups are cut by position: 0 to 4 (general to mini's neighbour, video) are the first group, 5
// to 7 (mini, controllers, displays) the devices, 8 and 9 (shortcuts, updates) the help. Adding or
// moving a section shifts these bounds too.
SettingsGroup group(SettingsSection section) {
    const std::size_t i = indexOf(section);
    if (i <= 4) return SettingsGroup::tessaron;
    if (i <= 7) return SettingsGroup::devices;
    return SettingsGroup::help;
}

std::span<const std::string_view> keywords(SettingsSection section) { return kKeywords[indexOf(section)]; }

// Trimming only narrows the local view, so the caller's text stays as it was. For example " MIDI "
// becomes "midi", which finds Controllers alone.
std::vector<SettingsSection> matching(std::string_view query) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!query.empty() && blank(query.front())) query.remove_prefix(1);
    while (!query.empty() && blank(query.back())) query.remove_suffix(1);
    const std::string wanted = lowered(query);
    // Tested after the trimming, so a query of nothing but spaces also lists every section.
    if (wanted.empty()) return {allSettingsSections().begin(), allSettingsSections().end()};
    std::vector<SettingsSection> found;
    for (const SettingsSection section : allSettingsSections()) {
        // A hit may lie anywhere in the text, not only at a word's start: "play" finds Listening
        // ("now playing"), Mini player and Displays.
        const auto holds = [&](std::string_view text) { return text.find(wanted) != std::string_view::npos; };
        const std::span<const std::string_view> words = keywords(section);
        // The title and the words are joined in one condition, so a section with several hits is
        // still added once: "keys" matches both "keys" and "hotkeys" in Shortcuts.
        if (holds(lowered(title(section))) || std::any_of(words.begin(), words.end(), holds))
            found.push_back(section);
    }
    return found;
}

// The first call builds all ten, whichever section is asked for. The pictures stand in the same
// order as the titles, seven rows of seven characters each.
const DotIcon& icon(SettingsSection section) {
    // Function-local statics: C++ builds each once, even when two threads read it first together.
    static const std::array<DotIcon, 10> icons{
        wipeIcon({"..XXX..", ".X...X.", "X..X..X", "X.XXX.X", "X..X..X", ".X...X.", "..XXX.."}),
        wipeIcon({"XXXXXXX", "X.....X", "X.X.X.X", "X.....X", "XXXXXXX", "...X...", ".XXXXX."}),
        wipeIcon({"XXXXXXX", "X.....X", "X....XX", "X.X..XX", "XXXX.XX", "XXXXXXX", "......."}),
        wipeIcon({"...X...", "..XX.X.", "XXXX..X", "XXXX..X", "XXXX..X", "..XX.X.", "...X..."}),
        wipeIcon({"X......", "XXX....", "XXXXX..", "XXXXXXX", "XXXXX..", "XXX....", "X......"}),
        wipeIcon({"XXXXXXX", "X.....X", "X.....X", "XXXXXXX", "X.X.X.X", "XXXXXXX", "......."}),
        wipeIcon({"XXX.XXX", "XXX.XXX", "XXX.XXX", ".......", "XXX.XXX", "XXX.XXX", "XXX.XXX"}),
        wipeIcon({"XXXXXXX", "X.....X", "X.....X", "X.....X", "XXXXXXX", "...X...", ".XXXXX."}),
        wipeIcon({"XX.XX.X", "XX.XX.X", ".......", "XX.XXXX", "XX.XXXX", ".......", "......."}),
        wipeIcon({"...X...", "...X...", "...X...", ".X.X.X.", "..XXX..", "...X...", "XXXXXXX"}),
    };
    return icons[indexOf(section)];
}

const DotIcon& settingsSearchIcon() {
    static const DotIcon magnifier =
        wipeIcon({".XXX...", "X...X..", "X...X..", "X...X..", ".XXX...", "....X..", ".....XX"});
    return magnifier;
}

}  // namespace tessaron
