// Every key of the settings store, in one table: its constant, its value type, its name in the store and
// the value a reader gets when nothing (or a value of another type) is stored. Code uses these constants
// and never spells a key's name again. Readers with a rule of their own for missing or odd values (a
// clamp, a raw name that matches no case) read with Defaults::find and apply it themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tessaron {

enum class SettingType { boolean, integer, real, string, stringList, json };

// The longest stored text of a value that is read back (bytes). A longer stored text is kept aside as
// unreadable and reads as absent; a longer value is refused when set, leaving what was stored. Each is far
// above anything a user makes, yet small enough that reading it never stalls a start.
inline constexpr std::size_t scalarValueBytes = 64;                   // a flag or a number
inline constexpr std::size_t textValueBytes = std::size_t{64} << 10;  // one name, id or path
inline constexpr std::size_t listValueBytes = std::size_t{4} << 20;   // a list of paths or names
inline constexpr std::size_t tableValueBytes = std::size_t{1} << 20;  // a table or a list of records
// The size no real look reaches (a stack, the scene book, the user's presets): a few kilobytes each.
inline constexpr std::size_t lookValueBytes = std::size_t{4} << 20;
// A table with an entry per song or picture file: tens of thousands of files.
inline constexpr std::size_t fileTableBytes = std::size_t{4} << 20;
// The pad-set book: room for several sets as large as a share file may carry (1 MiB each) beside the
// user's own; an import that would take it further is refused with a message.
inline constexpr std::size_t padSetBookBytes = std::size_t{4} << 20;

struct BoolKey {
    static constexpr SettingType type = SettingType::boolean;
    std::string_view name;
    bool fallback = false;
    std::size_t maxBytes = scalarValueBytes;
};
struct IntKey {
    static constexpr SettingType type = SettingType::integer;
    std::string_view name;
    std::int64_t fallback = 0;
    std::size_t maxBytes = scalarValueBytes;
};
struct DoubleKey {
    static constexpr SettingType type = SettingType::real;
    std::string_view name;
    double fallback = 0.0;
    std::size_t maxBytes = scalarValueBytes;
};
struct StringKey {
    static constexpr SettingType type = SettingType::string;
    std::string_view name;
    std::string_view fallback = {};
    std::size_t maxBytes = textValueBytes;
};
// A list of texts (paths, ids); the empty list by default.
struct StringListKey {
    static constexpr SettingType type = SettingType::stringList;
    std::string_view name;
    std::size_t maxBytes = listValueBytes;
};
// A JSON document (records, tables); absent by default, each reader decides what absence means.
struct JsonKey {
    static constexpr SettingType type = SettingType::json;
    std::string_view name;
    std::size_t maxBytes = tableValueBytes;  // as the table below says for each key
};

struct SettingsKeyInfo {
    std::string_view name;
    SettingType type;
    std::size_t maxBytes = 0;  // the key's cap (see scalarValueBytes); 0 for a name no key has
};

// X(constant, key type, "name"[, fallback]), and for a JSON document its cap in bytes. Flags, numbers,
// texts and lists are capped by their kind (scalarValueBytes, textValueBytes, listValueBytes).
//
// Stored forms and how they read back:
// - Flags (BoolKey) are stored as JSON booleans. A stored number or text is no flag: it reads as the
//   key's fallback, whatever it says (0, 1, "true", "NO" alike), so a flag whose fallback is true reads
//   true when missing or mistyped.
// - Numbers (DoubleKey, IntKey) are JSON numbers; a number stored as text is no number and reads as the
//   fallback. An integer key takes a whole double; a double key takes an integer.
// - Enumerations (StringKey with a raw-name fallback) are stored by raw name and matched exactly, case
//   counting ("Lighter" is not "lighter"); a name that matches no case reads as the fallback's case.
//   "tessaron.video.format" also reads the older names "original", "tiktok" and "youtube".
// - Tables (JsonKey holding an object) read whole: one value of another type drops the whole table.
// - Path lists (StringListKey) read only when every item is text; a list of names keeps each entry that
//   is exactly a raw name, in stored order with repeats ("tessaron.export.shapes").
// - Limits kept on reading and on setting: glide beats 0…64 (0 cuts); listening sensitivity 0…1; sync
//   offsets −0.25…0.25 s, under 0.005 s not stored; video frame rate 30 or 60 (anything else is 60);
//   mini scale 1…2.
// clang-format off
#define TESSARON_SETTINGS_KEYS(X)                                                                          \
    /* The stage model: stack, scene book and the user's presets, as JSON records. */                     \
    X(stack,                 JsonKey,       "tessaron.stack.v2", lookValueBytes)                            \
    X(scenes,                JsonKey,       "tessaron.scenes.v1", lookValueBytes)                           \
    X(presets,               JsonKey,       "tessaron.presets.v1", lookValueBytes)                          \
    /* The application core: panel, glides (beats, 0...64), theme (a palette id), stage shape and */       \
    /* quality (raw names; quality is "lighter" or else full), card previews, welcome. */                  \
    X(panelHidden,           BoolKey,       "tessaron.panel.hidden", false)                                 \
    X(glideBeats,            DoubleKey,     "tessaron.scenes.glideBeats", 4.0)                              \
    X(theme,                 StringKey,     "tessaron.theme", "dusk")                                       \
    X(themeFollowsSystem,    BoolKey,       "tessaron.theme.followsSystem", true)                           \
    X(stageShape,            StringKey,     "tessaron.stage.shape", "window")                               \
    X(stageQuality,          StringKey,     "tessaron.stage.quality", "full")                               \
    X(cardPreviews,          BoolKey,       "tessaron.cards.previews", true)                                \
    X(welcomeSeen,           BoolKey,       "tessaron.welcome.seen", false)                                 \
    X(updatesAutomatic,      BoolKey,       "tessaron.updates.automatic", true)                             \
    /* The mini player; finish is a finish id, absent for none. Scale is read clamped to 1...2. */        \
    X(miniLayout,            StringKey,     "tessaron.mini.layout", "portrait")                             \
    X(miniFinish,            StringKey,     "tessaron.mini.finish")                                         \
    X(miniFace,              StringKey,     "tessaron.mini.face", "meters")                                 \
    X(miniKey,               StringKey,     "tessaron.mini.key", "none")                                    \
    X(miniScale,             DoubleKey,     "tessaron.mini.scale", 1.0)                                     \
    X(miniFloats,            BoolKey,       "tessaron.mini.floats", true)                                   \
    X(miniAllSpaces,         BoolKey,       "tessaron.mini.allSpaces", true)                                \
    X(miniFades,             BoolKey,       "tessaron.mini.fades", false)                                   \
    X(miniTimeLeft,          BoolKey,       "tessaron.mini.timeLeft", false)                                \
    /* Stack editing: the open tab of each card, a table from card id to tab name. */                      \
    X(cardTabs,              JsonKey,       "tessaron.cardTabs", tableValueBytes)                           \
    /* Songs, listening and pictures. Tempo: song path to [bpm, beat offset]; syncs: timing key to */      \
    /* seconds; input: one InputChoice; clips: picture path to ClipSettings; sensitivity 0...1; */         \
    /* playlist and pictures are paths, missing files kept after the existing ones. */                     \
    X(tempo,                 JsonKey,       "tessaron.tempo", fileTableBytes)                               \
    X(playlist,              StringListKey, "tessaron.playlist")                                            \
    X(playlistIndex,         IntKey,        "tessaron.playlist.index", 0)                                   \
    X(listenOn,              BoolKey,       "tessaron.listen.on", false)                                    \
    X(listenExplained,       BoolKey,       "tessaron.listen.explained", false)                             \
    X(listenInput,           JsonKey,       "tessaron.listen.input", tableValueBytes)                       \
    X(listenSensitivity,     DoubleKey,     "tessaron.listen.sensitivity", 0.5)                             \
    X(listenSyncs,           JsonKey,       "tessaron.listen.syncs", tableValueBytes)                       \
    X(pictures,              StringListKey, "tessaron.pictures")                                            \
    X(picturesAuto,          StringKey,     "tessaron.pictures.auto", "off")                                \
    X(videoPace,             StringKey,     "tessaron.video.pace", "own")                                   \
    X(pictureClips,          JsonKey,       "tessaron.picture.clips", fileTableBytes)                       \
    /* Recording and export. An export folder that is missing or no folder means the videos folder. */     \
    /* Video quality is "uhd" or else hd; frames a second 30 or 60. */                                     \
    X(exportKind,            StringKey,     "tessaron.export.kind", "mp4")                                  \
    X(exportWhat,            StringKey,     "tessaron.export.what", "wholeSong")                            \
    X(exportSound,           BoolKey,       "tessaron.export.sound", true)                                  \
    X(exportShapes,          StringListKey, "tessaron.export.shapes")                                       \
    X(exportSongs,           JsonKey,       "tessaron.export.songs", fileTableBytes)                        \
    X(exportFolder,          StringKey,     "tessaron.export.folder")                                       \
    X(exportFolders,         StringListKey, "tessaron.export.folders")                                      \
    X(videoFormat,           StringKey,     "tessaron.video.format", "stage")                               \
    X(videoQuality,          StringKey,     "tessaron.video.quality", "hd")                                 \
    X(videoFPS,              IntKey,        "tessaron.video.fps", 60)                                       \
    /* Views: the side panel's width in points, footer, layer cards, sharing, release notes, Discover. */  \
    X(panelWidth,            DoubleKey,     "tessaron.panel.width", 560.0)                                  \
    X(footerRemaining,       BoolKey,       "tessaron.footer.remaining", false)                             \
    X(layerCardOpen,         BoolKey,       "tessaron.layerCard.open", false)                               \
    X(shareCardStyle,        StringKey,     "tessaron.share.cardStyle")                                     \
    X(shareCardShot,         StringKey,     "tessaron.share.cardShot", "front")                             \
    X(whatsNewSeen,          StringKey,     "tessaron.whatsNew.seen")                                       \
    X(discoverSince,         StringKey,     "tessaron.discover.since")                                      \
    X(discoverSeen,          StringListKey, "tessaron.discover.seen")                                       \
    /* Controllers, Live mode, controller models and devices. The old job store is only ever read. */     \
    X(liveExplained,         BoolKey,       "tessaron.live.explained", false)                               \
    X(controllerFace,        StringKey,     "tessaron.controller.face")                                     \
    X(controllerKeyboard,    JsonKey,       "tessaron.controller.keyboard.v1", tableValueBytes)             \
    X(controllerFinish,      StringKey,     "tessaron.controller.finish")                                   \
    X(controllerJobs,        JsonKey,       "tessaron.controller.jobs.v1", tableValueBytes)                 \
    X(controllerPadSets,     JsonKey,       "tessaron.controller.padsets.v1", padSetBookBytes)              \
    X(controllerPadSetChosen, JsonKey,      "tessaron.controller.padsets.chosen", tableValueBytes)          \
    X(mappings,              JsonKey,       "tessaron.mappings.v1", tableValueBytes)                        \
    X(controllersDrawn,      BoolKey,       "tessaron.controllers.drawn", false)                            \
    X(miniDevices,           JsonKey,       "tessaron.mini.devices", tableValueBytes)                       \
    X(miniDevice,            StringKey,     "tessaron.mini.device")
// clang-format on

namespace settings {
#define TESSARON_DECLARE_SETTINGS_KEY(constant, Kind, name, ...) \
    inline constexpr Kind constant{name __VA_OPT__(, ) __VA_ARGS__};
TESSARON_SETTINGS_KEYS(TESSARON_DECLARE_SETTINGS_KEY)
#undef TESSARON_DECLARE_SETTINGS_KEY

// Every key above, in table order.
std::span<const SettingsKeyInfo> allKeys();
// The registered key of that name, or nullptr.
const SettingsKeyInfo* findKey(std::string_view name);
}  // namespace settings

}  // namespace tessaron
