// The share folder is walked through its descriptor: an item's age comes from statx on the name inside
// the open folder and removal goes through removeItemAt, so a link put in place of a sub-folder is
// removed itself and never followed.
#include "devices/share/share_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/core/file_io.h"
#include "platform/core/folders.h"
#include "platform/core/guarded_file.h"
#include "platform/core/json.h"
#include "platform/core/text_line.h"
#include "platform/core/uuid.h"
#include "platform/media/png_file.h"

namespace tessaron::Sharing {

namespace {

const char* const kEmptyName = "Pad set";
// The largest share file that is read, in bytes: a real one holds a few kilobytes.
constexpr std::uint64_t kShareFileLimit = std::uint64_t{1} << 20;

// Both keys present, "version" an integer (its value is not examined); the payload under `key`.
const Json* payload(const std::optional<Json>& file, const char* key) {
    if (!file || !file->is_object()) return nullptr;
    const auto version = file->find("version");
    if (version == file->end() || !(version->is_number_integer() || version->is_number_unsigned()))
        return nullptr;
    const auto value = file->find(key);
    if (value == file->end()) return nullptr;
    return &*value;
}

std::string lowered(std::string extension) {
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

// The seconds since the epoch at which an item of the open folder was made: its birth time, else the
// last change of its content; none when neither can be read.
std::optional<double> madeAt(int folderFd, const char* name) {
    struct statx info {};
    if (::statx(folderFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BTIME | STATX_MTIME, &info) != 0)
        return std::nullopt;
    const auto seconds = [](const statx_timestamp& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    if (info.stx_mask & STATX_BTIME) return seconds(info.stx_btime);
    if (info.stx_mask & STATX_MTIME) return seconds(info.stx_mtime);
    return std::nullopt;
}

// Removes the items of the open share folder made more than a day before `now`; failures are skipped.
void removeOldShares(int folderFd, double now) {
    const int listFd = ::dup(folderFd);
    if (listFd < 0) return;
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return;
    }
    std::vector<std::string> old;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::optional<double> made = madeAt(folderFd, name.c_str());
        if (!made || now - *made > kShareLifetime) old.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : old) removeItemAt(folderFd, name.c_str());
}

}  // namespace

std::optional<std::string> padSetFileText(const PadSet& set) {
    Json file = Json::object();
    file["padSet"] = set.toJSON();
    file["version"] = 1;
    return jsonText(file, JsonStyle::prettySorted);
}

std::optional<PadSet> readPadSetFile(std::string_view text) {
    const std::optional<Json> file = parseJson(text);
    const Json* set = payload(file, "padSet");
    if (set == nullptr || !set->is_object()) return std::nullopt;
    std::optional<PadSet> read = PadSet::fromJSON(*set);
    if (read) {
        read->name = sharedText(read->name);
        read->model = sharedText(read->model);
    }
    return read;
}

std::optional<MiniDevice> readDeviceFile(std::string_view text) {
    const std::optional<Json> file = parseJson(text);
    const Json* device = payload(file, "device");
    if (device == nullptr || !device->is_object()) return std::nullopt;
    std::optional<MiniDevice> read = MiniDevice::fromJSON(*device);
    if (read) read->name = sharedText(read->name);
    return read;
}

std::string sharedText(std::string_view text) {
    std::string kept = cleanText(wellFormedUtf8(text));
    std::replace(kept.begin(), kept.end(), '/', '-');
    std::replace(kept.begin(), kept.end(), '\\', '-');
    return kept;
}

std::optional<FileKind> fileKind(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    if (extension.empty()) return std::nullopt;
    extension = lowered(extension.substr(1));
    if (extension == kPadSetExtension) return FileKind::padSet;
    if (extension == kDeviceExtension) return FileKind::device;
    return std::nullopt;
}

bool readShareFile(const std::filesystem::path& file, std::string& bytes) {
    bytes.clear();
    // Opened as the small JSON documents of templates are, then held to the tighter limit of its own.
    GuardedFile guarded;
    if (!GuardedFile::open(file, GuardedKind::templateFile, guarded).ok() || guarded.size() > kShareFileLimit)
        return false;
    if (!guarded.readAll(bytes, GuardedKind::templateFile).ok() || bytes.size() > kShareFileLimit) {
        bytes.clear();
        return false;
    }
    return true;
}

bool sameContent(const PadSet& a, const PadSet& b) {
    return a.model == b.model && a.name == b.name && a.jobs == b.jobs;
}

std::string nameLine(std::string_view name) {
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    icu::UnicodeString kept;
    for (int32_t at = 0; at < text.length(); at = text.moveIndex32(at, 1)) {
        const UChar32 c = text.char32At(at);
        const auto type = static_cast<UCharCategory>(u_charType(c));
        if (type == U_CONTROL_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR) continue;
        kept.append(c);
    }
    std::string out;
    kept.toUTF8String(out);
    return padtext::trimmed(out);
}

std::string cutDeviceName(std::string_view name) { return typedDeviceName(nameLine(name)); }

std::optional<std::filesystem::path> shareFolder() {
    const std::optional<WorkFolder> work = WorkFolder::open(workFolderPath(), false);
    if (!work) return std::nullopt;
    return work->path() / kShareFolderName;
}

std::string baseName(std::string_view title) {
    std::string name;
    name.reserve(title.size());
    for (std::size_t i = 0; i < title.size(); ++i) {
        const auto c = static_cast<unsigned char>(title[i]);
        if (c < 0x20 || c == 0x7F) continue;
        // C1 controls, U+0080 to U+009F, are C2 80 to C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < title.size() && static_cast<unsigned char>(title[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(title[i + 1]) <= 0x9F) {
            ++i;
            continue;
        }
        name += (c == '/' || c == ':') ? '-' : static_cast<char>(c);
    }
    if (name.size() > kMaxBaseNameBytes) {
        std::size_t cut = kMaxBaseNameBytes;
        // Back to the start of the character that would be cut in two.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return name.empty() ? kEmptyName : name;
}

std::vector<std::filesystem::path> writeFiles(const std::filesystem::path& shareFolder,
                                              std::string_view title,
                                              const std::optional<PictureBytes>& picture,
                                              std::string_view data, std::string_view extension,
                                              std::chrono::system_clock::time_point now) {
    std::vector<std::filesystem::path> written;
    if (!makeFolders(shareFolder, 0700).ok()) return written;
    const int folderFd = ::open(shareFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) return written;
    removeOldShares(folderFd, std::chrono::duration<double>(now.time_since_epoch()).count());
    const std::string sub = Uuid::random().text();
    const bool made = ::mkdirat(folderFd, sub.c_str(), 0700) == 0;
    ::close(folderFd);
    if (!made) return written;

    const std::filesystem::path folder = shareFolder / sub;
    const std::string base = baseName(title);
    if (picture && picture->bgra != nullptr) {
        const std::filesystem::path png = folder / (base + ".png");
        if (writePng(png, picture->bgra, picture->width, picture->height, picture->stride))
            written.push_back(png);
    }
    const std::filesystem::path file = folder / (base + "." + std::string(extension));
    if (writeFileAtomically(file, data, 0644).ok()) written.push_back(file);
    return written;
}

}  // namespace tessaron::Sharing
