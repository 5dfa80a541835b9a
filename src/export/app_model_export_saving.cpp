// Finished videos leave the working folder here: saved into the export folder under names that never
// replace anything, saved one at a time where the user picks, or let go. The export folder itself is
// kept here too: the folder chooser, the short list of folders the picker offers, and the videos folder
// that stands in when the chosen folder has gone.
#include <cerrno>
#include <cstdio>

#include <algorithm>
#include <system_error>

#include "app/app_model.h"
#include "app/whats_new.h"
#include "export/waiting_videos.h"
#include "platform/core/bookmark.h"
#include "platform/core/file_io.h"
#include "platform/core/folders.h"
#include "platform/core/text_line.h"
#include "platform/store/defaults.h"
#include "sources/open_panel.h"

namespace tessaron {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRecentFolders = 5;
// The longest file name the file systems take, in bytes.
constexpr std::size_t kNameMax = 255;
// How many numbered names a save tries before it gives up.
constexpr int kMaxTries = 10000;

bool folderAt(const fs::path& path) {
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

std::string displayName(const fs::path& folder) { return folderDisplayName(folder); }

// `base` made a plain file name and cut to at most `bytes` bytes, never inside a UTF-8 character: a "/"
// would make it a path and leading dots a hidden file, and the bidirectional signs that titles from tags
// may carry would show its end reversed. A name from a file name in another encoding becomes UTF-8. A
// `portable` name also has dashes for the signs FAT and exFAT refuse in names (USB sticks, drives shared
// with Windows).
std::string cutName(std::string base, std::size_t bytes, bool portable) {
    base = whats_new::cleanText(wellFormedUtf8(base));
    std::replace(base.begin(), base.end(), '/', '-');
    if (portable) {
        for (char& c : base)
            if (std::string_view("\\:*?\"<>|").find(c) != std::string_view::npos) c = '-';
    }
    for (std::size_t i = 0; i < base.size() && base[i] == '.'; ++i) base[i] = '-';
    if (base.size() <= bytes) return base;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(base[end]) & 0xC0) == 0x80) --end;
    base.resize(end);
    return base;
}

// The saved name of a video: its name, " frames" for frames, " n" from the second try on, and the
// extension, cut so that the whole stays a file name the file system takes. Titles from tags can be
// of any length.
std::string savedName(const FinishedVideo& video, int n, const std::string& extension,
                      bool portable = false) {
    std::string tail = video.kind == VideoKind::frames ? " frames" : "";
    if (n > 1) tail += " " + std::to_string(n);
    tail += extension;
    return cutName(video.name, kNameMax - std::min(tail.size(), kNameMax), portable) + tail;
}

// Moves the video into `folder` under the first of its names (plain, " 2", " 3", …) with nothing there
// yet. Nothing is ever replaced. The new path; none when the move failed.
std::optional<fs::path> moveIntoFolder(const FinishedVideo& video, const fs::path& folder) {
    const std::string extension = video.url.extension().string();
    bool portable = false;
    for (int n = 1; n <= kMaxTries; ++n) {
        const fs::path target = folder / savedName(video, n, extension, portable);
        std::error_code error;
        const fs::file_type type = fs::symlink_status(target, error).type();
        if (type != fs::file_type::not_found && type != fs::file_type::none) continue;
        const FileResult moved = moveWithoutReplacing(video.url, target);
        if (moved.ok()) return target;
        // A file system that refuses a sign in the name itself (FAT and exFAT; the kernel's drivers say
        // EINVAL, exFAT through FUSE ENOENT): the name again without such signs.
        const bool refusedName = moved.error == EINVAL || moved.error == ENOENT || moved.error == EILSEQ;
        if (refusedName && !portable && target.filename() != savedName(video, n, extension, true)) {
            portable = true;
            --n;
            continue;
        }
        if (moved.failure != FileFailure::exists) return std::nullopt;  // taken meanwhile: try the next
    }
    return std::nullopt;
}

// Puts `from` at `target`, replacing what is there. The item first moves to a hidden name beside the
// target, so that the user's file is replaced only once the new one is safely in its folder; a folder
// there (or a folder taking a file's place) is set aside, then removed once the new item is in place.
// On failure the old item is back at `target` and `from` where it was, as far as the file system lets.
FileResult replaceWith(const fs::path& from, const fs::path& target) {
    const std::string stamp = ".Tessaron-" + Uuid::random().text();
    const fs::path staged = target.parent_path() / (stamp + from.extension().string());
    FileResult moved = moveWithoutReplacing(from, staged);
    if (!moved.ok()) return moved;
    auto putBack = [&](int error) {
        moveWithoutReplacing(staged, from);
        return FileResult::fail(FileFailure::rename, error);
    };
    std::error_code ignored;
    const fs::file_type there = fs::symlink_status(target, ignored).type();
    const bool stagedFolder = fs::symlink_status(staged, ignored).type() == fs::file_type::directory;
    const bool occupied = there != fs::file_type::not_found && there != fs::file_type::none;
    if (occupied && (there == fs::file_type::directory || stagedFolder)) {
        const fs::path aside = target.parent_path() / (stamp + "-replaced");
        if (std::rename(target.c_str(), aside.c_str()) != 0) return putBack(errno);
        if (std::rename(staged.c_str(), target.c_str()) != 0) {
            const int error = errno;
            std::rename(aside.c_str(), target.c_str());
            return putBack(error);
        }
        removeItem(aside);  // the old item; a failure leaves it hidden beside the new one
        return FileResult::success();
    }
    if (std::rename(staged.c_str(), target.c_str()) != 0) return putBack(errno);
    return FileResult::success();
}

// The library's entry of a video saved at `path`.
ExportRecord::Video savedVideo(const FinishedVideo& video, const fs::path& path) {
    return {path.string(), makeBookmark(path), std::string(enumName(video.format)),
            video.width,   video.height,       video.fps};
}

// The save panel's filter of a kind: its name and patterns; none for frames (a folder).
std::pair<std::string, std::vector<std::string>> kindFilter(VideoKind kind) {
    switch (kind) {
        case VideoKind::mp4:
            return {"MPEG-4 movie", {"*.mp4", "*.MP4"}};
        case VideoKind::hevc:
        case VideoKind::proRes:
            return {"QuickTime movie", {"*.mov", "*.MOV"}};
        case VideoKind::gif:
            return {"GIF image", {"*.gif", "*.GIF"}};
        case VideoKind::still:
            return {"PNG image", {"*.png", "*.PNG"}};
        case VideoKind::frames:
            break;
    }
    return {};
}

bool sameFile(const FinishedVideo& video, const std::vector<FinishedVideo>& list) {
    return std::any_of(list.begin(), list.end(), [&](const FinishedVideo& v) { return v.url == video.url; });
}

}  // namespace

std::size_t AppModel::saveFinishedVideo(ExportBatch batch, std::optional<std::vector<FinishedVideo>> chosen,
                                        bool quiet) {
    TESSARON_ASSERT_MAIN();
    const std::vector<FinishedVideo> videos = chosen ? std::move(*chosen) : batch.videos;
    if (videos.empty()) return 0;
    fs::path folder = exportFolder.get();
    const fs::path movies = moviesFolder();
    // The videos folder may simply not be made yet: it is made below, with nothing to say.
    if (!folderAt(folder) && folder != movies) {
        if (!quiet)
            showMessage(displayName(folder) + " isn't there any more: saving in " + displayName(movies) +
                        ".");
        setExportFolder(movies);
        folder = movies;
    }
    makeFolders(folder);  // the videos folder may not be there yet; a failure shows in the moves
    // Noted while the moves run: a copy across filesystems cut off midway is removed at the next start.
    if (m_workFolder) WaitingVideos(m_workFolder->path()).savingInto(folder);

    // Every stored copy of the batch's record is a library record of its own, with its own id, so that
    // erasing one tape never takes its siblings with it.
    ExportRecord record = batch.record;
    record.id = Uuid::random();
    std::vector<FinishedVideo> saved;
    for (const FinishedVideo& video : videos) {
        if (std::optional<fs::path> target = moveIntoFolder(video, folder)) {
            record.videos.push_back(savedVideo(video, *target));
            saved.push_back(video);
        }
    }
    if (m_workFolder) WaitingVideos(m_workFolder->path()).savedInto();
    // A video whose move failed stays in its batch: its file is still in the working folder and can be
    // saved again (or is asked about on quitting) rather than lost.
    removeFromBatch(saved, batch.id);
    const bool recorded = saved.empty() || recordExport(record);
    if (!quiet) {
        // The saved videos are in their folder either way; a library that could not be written is said too.
        const std::string unrecorded = recorded ? "" : ". " + std::string(ExportRecord::unsavedMessage);
        if (saved.empty()) {
            showMessage("Couldn't save the video.");
        } else if (saved.size() == 1) {
            showMessage("Saved " + fs::path(record.videos.front().path).filename().string() + " in " +
                        displayName(folder) + unrecorded);
        } else {
            showMessage("Saved " + std::to_string(saved.size()) + " videos in " + displayName(folder) +
                        unrecorded);
        }
    }
    return videos.size() - saved.size();
}

void AppModel::saveVideoAs(FinishedVideo video, ExportBatch batch) {
    TESSARON_ASSERT_MAIN();
    SavePanelRequest request;
    request.title = "Save Video";
    request.acceptLabel = "Save";
    request.folder = exportFolder.get();
    request.name = savedName(video, 1, video.url.extension().string());
    std::tie(request.filterName, request.patterns) = kindFilter(video.kind);
    auto chosen = [model = weak(), video, batch](std::optional<Path> place) {
        AppModel* m = model.lock();
        if (!m || !place) return;
        std::optional<WaitingVideos> waiting;
        if (m->m_workFolder) waiting.emplace(m->m_workFolder->path());
        if (waiting) waiting->savingInto(place->parent_path());
        const bool moved = replaceWith(video.url, *place).ok();
        if (waiting) waiting->savedInto();
        if (!moved) {
            m->showMessage("Couldn't save the video.");
            return;
        }
        ExportRecord record = batch.record;
        record.id = Uuid::random();
        record.videos = {savedVideo(video, *place)};
        const bool recorded = m->recordExport(std::move(record));
        m->showMessage("Saved " + place->filename().string() +
                       (recorded ? "" : ". " + std::string(ExportRecord::unsavedMessage)));
        m->removeFromBatch({video}, batch.id);
    };
    if (savePanel) {
        savePanel(request, chosen);
        return;
    }
    showSavePanel(request, chosen, [model = weak()] {
        if (AppModel* m = model.lock()) m->showMessage(kNoPanelMessage);
    });
}

void AppModel::discardBatch(ExportBatch batch, std::vector<FinishedVideo> videos) {
    TESSARON_ASSERT_MAIN();
    for (const FinishedVideo& video : videos) removeItem(video.url);  // failures are ignored
    removeFromBatch(videos, batch.id);
}

void AppModel::removeFromBatch(const std::vector<FinishedVideo>& videos, const Uuid& batch) {
    TESSARON_ASSERT_MAIN();
    std::vector<ExportBatch> ready = exportsReady.get();
    auto found =
        std::find_if(ready.begin(), ready.end(), [&](const ExportBatch& b) { return b.id == batch; });
    if (found == ready.end()) return;
    std::erase_if(found->videos, [&](const FinishedVideo& v) { return sameFile(v, videos); });
    if (found->videos.empty()) {
        dropBatch(batch);
        return;
    }
    const ExportBatch shortened = *found;
    if (m_workFolder) WaitingVideos(m_workFolder->path()).update(shortened);
    exportsReady.set(std::move(ready));
    std::optional<ExportStage> card = exportStage.get();
    if (card && card->kind == ExportStage::Kind::done && card->batch && card->batch->id == batch) {
        card->batch = shortened;
        exportStage.set(std::move(card));
    }
}

void AppModel::dropBatch(const Uuid& batch) {
    TESSARON_ASSERT_MAIN();
    std::vector<ExportBatch> ready = exportsReady.get();
    std::erase_if(ready, [&](const ExportBatch& b) { return b.id == batch; });
    if (m_workFolder) WaitingVideos(m_workFolder->path()).forget(batch);
    exportsReady.set(std::move(ready));
    const std::optional<ExportStage>& card = exportStage.get();
    if (card && card->kind == ExportStage::Kind::done && card->batch && card->batch->id == batch) {
        exportStage.set(std::nullopt);
    }
}

AppModel::Path AppModel::moviesFolder() const {
    return m_services.moviesFolder ? m_services.moviesFolder() : videosFolder();
}

std::vector<AppModel::Path> AppModel::recentExportFolders() const {
    TESSARON_ASSERT_MAIN();
    std::vector<Path> list{exportFolder.get()};
    for (const std::string& stored : m_defaults.get(settings::exportFolders)) {
        const Path path(stored);
        if (std::find(list.begin(), list.end(), path) != list.end()) continue;
        if (folderAt(path)) list.push_back(path);
    }
    const Path movies = moviesFolder();
    if (std::find(list.begin(), list.end(), movies) == list.end()) list.push_back(movies);
    if (list.size() > kRecentFolders) list.resize(kRecentFolders);
    return list;
}

void AppModel::setExportFolder(const Path& folder) {
    TESSARON_ASSERT_MAIN();
    std::vector<std::string> paths{folder.string()};
    for (const Path& earlier : recentExportFolders()) {
        if (earlier != folder && paths.size() < kRecentFolders) paths.push_back(earlier.string());
    }
    exportFolder.set(folder);
    m_defaults.set(settings::exportFolder, folder.string());
    m_defaults.set(settings::exportFolders, paths);
}

void AppModel::chooseExportFolder() {
    TESSARON_ASSERT_MAIN();
    auto chosen = [model = weak()](std::vector<Path> paths) {
        AppModel* m = model.lock();
        if (m && !paths.empty()) m->setExportFolder(paths.front());
    };
    OpenPanelRequest request;
    request.title = "Where exported videos are saved";
    request.acceptLabel = "Use This Folder";
    request.multiple = false;
    request.folders = true;
    request.folder = exportFolder.get();
    if (folderPanel) {
        folderPanel(request, chosen);
        return;
    }
    showOpenPanel(request, chosen, [model = weak()] {
        if (AppModel* m = model.lock()) m->showMessage(kNoPanelMessage);
    });
}

}  // namespace tessaron
