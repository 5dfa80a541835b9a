// Folders are walked by hand, one directory at a time, so that a folder that cannot be read is simply
// passed over (a recursive iterator ends the whole walk at the first error) and links are seen as links.
#include "sources/file_gathering.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>

#include "app/app_model.h"
#include "stage/media_source.h"

namespace tessaron {

namespace fs = std::filesystem;

std::optional<FileKind> fileKind(const fs::path& path) {
    std::string extension = path.extension().string();
    if (extension.size() < 2) {
        return std::nullopt;
    }
    std::string lower = extension.substr(1);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (AppModel::songExtensions().count(lower)) {
        return FileKind::song;
    }
    if (std::optional<MediaSource::Kind> media = MediaSource::kind(path)) {
        return *media == MediaSource::Kind::image ? FileKind::image : FileKind::video;
    }
    return std::nullopt;
}

bool finderLess(const std::string& a, const std::string& b) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            // Compare the digit runs by value: skip leading zeros, then the longer run is larger, then
            // the digits decide.
            std::size_t ei = i, ej = j;
            while (ei < a.size() && digit(a[ei])) ++ei;
            while (ej < b.size() && digit(b[ej])) ++ej;
            std::size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            if (ei - si != ej - sj) {
                return ei - si < ej - sj;
            }
            int order = a.compare(si, ei - si, b, sj, ej - sj);
            if (order != 0) {
                return order < 0;
            }
            i = ei;
            j = ej;
            continue;
        }
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[j]));
        if (ca != cb) {
            return ca < cb;
        }
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j)) {
        return a.size() - i < b.size() - j;
    }
    return a < b;
}

namespace {

// Every regular file of a known kind beneath `folder`, up to `room` of them. Links are skipped, and so are
// folders that cannot be opened or read to the end.
std::vector<fs::path> walk(const fs::path& folder, std::size_t room, bool& capped) {
    std::vector<fs::path> found;
    std::vector<fs::path> pending{folder};
    while (!pending.empty() && !capped) {
        fs::path dir = std::move(pending.back());
        pending.pop_back();
        std::error_code error;
        fs::directory_iterator it(dir, error);
        if (error) {
            continue;
        }
        for (fs::directory_iterator end; it != end; it.increment(error)) {
            if (error) {
                break;
            }
            std::error_code statError;
            fs::file_status status = it->symlink_status(statError);
            if (statError || fs::is_symlink(status)) {
                continue;
            }
            if (fs::is_directory(status)) {
                pending.push_back(it->path());
            } else if (fs::is_regular_file(status) && fileKind(it->path())) {
                if (found.size() >= room) {
                    capped = true;
                    break;
                }
                found.push_back(it->path());
            }
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const fs::path& x, const fs::path& y) {
        return finderLess(x.filename().string(), y.filename().string());
    });
    return found;
}

}  // namespace

GatheredFiles gatherFiles(const std::vector<fs::path>& paths, std::size_t cap) {
    GatheredFiles result;
    std::size_t taken = 0;
    for (const fs::path& path : paths) {
        std::error_code error;
        fs::file_status status = fs::status(path, error);
        if (path.empty() || error || !fs::exists(status)) {
            continue;
        }
        if (!fs::is_directory(status)) {
            result.files.push_back(path);
            continue;
        }
        if (result.capped) {
            continue;
        }
        std::vector<fs::path> found = walk(path, cap - taken, result.capped);
        taken += found.size();
        result.files.insert(result.files.end(), found.begin(), found.end());
    }
    return result;
}

}  // namespace tessaron
