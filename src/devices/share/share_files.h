// The share files: a pad set or a mini player device as a small JSON file that another person opens in
// their Tessaron. A pad-set file ("tessaronpads") is {"padSet": {…}, "version": 1}, written pretty-printed
// with sorted keys; a device file ("tessarondevice") is {"device": {…}, "version": n}, only ever read.
// Both readers need both keys and an integer "version", whose value is not examined.
//
// Shares are written into a fresh sub-folder (a new UUID) of "Tessaron Shares" in Tessaron's private
// working folder, which each share first clears of sub-folders more than a day old. Share files come from
// other people: they are read only as plain files of at most 1 MiB, never blocking on a pipe or reading a
// device for ever. Plain values and files; any thread unless said otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controllers/pad_set.h"
#include "devices/mini_device.h"

namespace tessaron::Sharing {

inline constexpr const char* kPadSetExtension = "tessaronpads";
inline constexpr const char* kDeviceExtension = "tessarondevice";
// The folder of shares inside the working folder.
inline constexpr const char* kShareFolderName = "Tessaron Shares";
// How old a share's sub-folder may grow before the next share removes it, in seconds.
inline constexpr double kShareLifetime = 86400;
// The longest base name of a written file, in bytes (a file name may have 255).
inline constexpr std::size_t kMaxBaseNameBytes = 200;

// The text of a pad-set file for `set`, version 1; none when the set cannot be encoded (a text that is no
// UTF-8).
std::optional<std::string> padSetFileText(const PadSet& set);
// The pad set of a pad-set file's text; none when the text is no JSON object with a "padSet" that reads
// as a pad set and an integer "version". Its name and model are read as sharedText.
std::optional<PadSet> readPadSetFile(std::string_view text);
// The device of a device file's text; none when the text is no JSON object with a "device" that reads as
// a device (the stored list's rules) and an integer "version". Its name is read as sharedText.
std::optional<MiniDevice> readDeviceFile(std::string_view text);
// A text of a share file as it is kept: bytes that are no UTF-8 made U+FFFD, control characters (a NUL
// among them) and bidirectional marks, overrides and isolates dropped, and each path separator (a slash
// or a backslash) a dash, so that a name never shows reversed or names a path.
std::string sharedText(std::string_view text);

// Whether two pad sets hold the same content: model, name and jobs (the same part keys with equal
// entries, an entry without a job included); the ids are not compared.
bool sameContent(const PadSet& a, const PadSet& b);
// A name read from a share file as one line of text: control characters (a NUL, tabs, line feeds, …) and
// line and paragraph separators dropped, white space at either end trimmed. Bytes that are no UTF-8
// become U+FFFD.
std::string nameLine(std::string_view name);
// A read device name as a device keeps it: its nameLine, cut to its first maxDeviceNameLength
// user-perceived characters.
std::string cutDeviceName(std::string_view name);

// What a share file is, by its extension in any case; none for any other file.
enum class FileKind { padSet, device };
std::optional<FileKind> fileKind(const std::filesystem::path& file);

// Reads a share file into `bytes` through the guarded open: false for anything but a plain file (or a
// link to one) of at most 1 MiB, and for a file that cannot be read. Never blocks on a pipe.
bool readShareFile(const std::filesystem::path& file, std::string& bytes);

// "Tessaron Shares" in Tessaron's private working folder, which is made (0700) when needed and refused
// when it is a link, no folder or another user's; none then, and nothing is to be written. Main thread.
std::optional<std::filesystem::path> shareFolder();

// The base name of the files of a share titled `title`: "/" and ":" become "-", NUL and other control
// characters go, and the name is cut to kMaxBaseNameBytes on a character boundary; "Pad set" when
// nothing is left. So "Live: set 1/2" gives "Live- set 1-2".
std::string baseName(std::string_view title);

// A picture to write beside a share's file: opaque pixels in Cairo's layout (BGRA bytes, rows from the
// top, `stride` bytes apart).
struct PictureBytes {
    int width = 0;
    int height = 0;
    int stride = 0;
    const std::uint8_t* bgra = nullptr;
};

// Writes a share into a new sub-folder of `shareFolder` (made 0700, with the share folder when needed):
// first removes every item of the share folder whose birth time (else its change of content; else the
// distant past) lies more than a day before `now`, through the folder's descriptor and never following a
// link; then writes the picture, when given, as "<base>.png" and `data` as "<base>.<extension>". Answers
// the files written, the picture first; empty when the sub-folder could not be made. Main thread.
std::vector<std::filesystem::path> writeFiles(
    const std::filesystem::path& shareFolder, std::string_view title,
    const std::optional<PictureBytes>& picture, std::string_view data, std::string_view extension,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace tessaron::Sharing
