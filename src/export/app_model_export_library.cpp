// The library of kept exports on the central model: records of saves entering the shelf with their tape
// numbers, a saved video found again at a new place, the tape's cover design, erasing a record, the
// shelf itself, and Export Again, which sets the export card up as a record was made and opens it for its
// song. Every change of the list is written to "Exports.json" at once.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <system_error>

#include "app/app_model.h"
#include "platform/core/bookmark.h"
#include "platform/core/modal_alert.h"
#include "sources/song_services.h"

namespace tessaron {

namespace {

// Writes the shelf; a change that could not be written is said to last only for this run.
bool storeShelf(AppModel& model) {
    if (ExportRecord::store(model.exportShelf.get())) return true;
    model.showMessage(std::string(ExportRecord::unsavedMessage));
    return false;
}

// A name's extension in lower case (".mp4"); empty for none.
std::string lowerExtension(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// The extensions a record's files take, from its kind (a live recording, kindless, is an MP4).
std::vector<std::string> kindExtensions(const std::optional<std::string>& kind) {
    if (!kind || *kind == "mp4") return {".mp4", ".m4v"};
    if (*kind == "hevc" || *kind == "proRes") return {".mov"};
    if (*kind == "gif") return {".gif"};
    if (*kind == "still") return {".png"};
    return {};
}

// Puts `file` in place of the video at `oldPath` of the record `record`, and writes the shelf.
void relinkNow(AppModel& model, const Uuid& record, const std::string& oldPath, const AppModel::Path& file) {
    std::vector<ExportRecord> shelf = model.exportShelf.get();
    auto found =
        std::find_if(shelf.begin(), shelf.end(), [&](const ExportRecord& r) { return r.id == record; });
    if (found == shelf.end()) return;
    auto video = std::find_if(found->videos.begin(), found->videos.end(),
                              [&](const ExportRecord::Video& v) { return v.path == oldPath; });
    if (video == found->videos.end()) return;
    video->path = file.string();
    video->bookmark = makeBookmark(file);
    model.exportShelf.set(std::move(shelf));
    storeShelf(model);
}

}  // namespace

bool AppModel::recordExport(ExportRecord record) {
    TESSARON_ASSERT_MAIN();
    std::vector<ExportRecord> shelf = exportShelf.get();
    std::optional<std::int64_t> highest;
    for (const ExportRecord& r : shelf) {
        if (r.number && (!highest || *r.number > *highest)) highest = r.number;
    }
    // A number stored at the integer's limit stays the limit rather than wrapping round.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    if (highest) {
        record.number = *highest < limit ? *highest + 1 : limit;
    } else {
        record.number = static_cast<std::int64_t>(shelf.size()) + 1;
    }
    shelf.insert(shelf.begin(), std::move(record));
    exportShelf.set(std::move(shelf));
    return storeShelf(*this);
}

void AppModel::relinkExport(const Uuid& record, const std::string& oldPath, const Path& file) {
    TESSARON_ASSERT_MAIN();
    const std::vector<ExportRecord>& shelf = exportShelf.get();
    auto found =
        std::find_if(shelf.begin(), shelf.end(), [&](const ExportRecord& r) { return r.id == record; });
    if (found == shelf.end()) return;
    auto video = std::find_if(found->videos.begin(), found->videos.end(),
                              [&](const ExportRecord::Video& v) { return v.path == oldPath; });
    if (video == found->videos.end()) return;

    // Only a file of the tape's own kind takes its place: a folder for frames, else the kind's extension
    // (or the one the file had).
    std::error_code ec;
    const bool folder = std::filesystem::is_directory(file, ec);
    if (found->kind == "frames") {
        if (!folder) {
            showMessage("That's another kind of file: choose this tape's folder of frames.");
            return;
        }
    } else {
        std::vector<std::string> taken = kindExtensions(found->kind);
        const std::string own = lowerExtension(oldPath);
        if (!own.empty()) taken.push_back(own);
        if (folder || std::find(taken.begin(), taken.end(), lowerExtension(file)) == taken.end()) {
            std::string name = own.empty() ? std::string("file") : own.substr(1);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            showMessage("That's another kind of file: choose this tape's " + name + ".");
            return;
        }
    }

    // A file another tape already names is taken only when the user says so.
    const auto other = std::find_if(shelf.begin(), shelf.end(), [&](const ExportRecord& r) {
        return r.id != record &&
               std::any_of(r.videos.begin(), r.videos.end(),
                           [&](const ExportRecord::Video& v) { return v.path == file.string(); });
    });
    if (other == shelf.end() || !m_services.alert) {
        if (other == shelf.end()) relinkNow(*this, record, oldPath, file);
        return;
    }
    ModalAlert::Request request;
    request.message = "\u201C" + other->title + "\u201D already names this file.";
    request.informative = "Both tapes will name the same file.";
    request.buttons = {"Use It", "Cancel"};
    m_services.alert->show(std::move(request),
                           [model = weak(), record, oldPath, file](ModalAlert::Answer answer) {
                               AppModel* m = model.lock();
                               if (m && answer.first()) relinkNow(*m, record, oldPath, file);
                           });
}

void AppModel::setTapeStyle(const Uuid& record, TapeStyle style) {
    TESSARON_ASSERT_MAIN();
    std::vector<ExportRecord> shelf = exportShelf.get();
    auto found =
        std::find_if(shelf.begin(), shelf.end(), [&](const ExportRecord& r) { return r.id == record; });
    if (found == shelf.end()) return;
    found->tape = std::string(tapeStyleName(style));
    exportShelf.set(std::move(shelf));
    storeShelf(*this);
}

void AppModel::eraseExport(const Uuid& record) {
    TESSARON_ASSERT_MAIN();
    std::vector<ExportRecord> shelf = exportShelf.get();
    std::erase_if(shelf, [&](const ExportRecord& r) { return r.id == record; });
    exportShelf.set(std::move(shelf));
    storeShelf(*this);
}

void AppModel::exportAgain(const ExportRecord& record) {
    TESSARON_ASSERT_MAIN();
    if (!record.song) return;  // a live recording has no song to export
    const std::string song = *record.song;
    std::error_code error;
    if (!std::filesystem::exists(song, error)) {
        showMessage(record.title + " isn't where it was any more.");
        return;
    }
    if (recording.get()) {
        showMessage("Stop recording first.");
        return;
    }
    if (listening.get()) {
        showMessage("Exporting needs a song, not this computer's sound.");
        return;
    }

    // The song's own choices: its part and its framings, as the card reads them when it opens.
    ExportSongSetup setup;
    if (record.part) setup.what = std::string(enumName(ExportWhat::part));
    setup.part = record.part;
    setup.framings = record.framings;
    exportSongSetups[song] = setup;
    saveExportSongSetups();

    std::vector<VideoFormat> shapes;
    for (const ExportRecord::Video& video : record.videos) {
        if (std::optional<VideoFormat> shape = enumFromName<VideoFormat>(video.format))
            shapes.push_back(*shape);
    }
    if (!shapes.empty()) setExportShapes(std::move(shapes));
    if (record.quality) {
        if (std::optional<VideoQuality> chosen = enumFromName<VideoQuality>(*record.quality)) {
            setVideoQuality(*chosen);
        }
    }
    const std::optional<VideoKind> kind =
        record.kind ? enumFromName<VideoKind>(*record.kind) : VideoKind::mp4;
    // A GIF's rate is fixed by the GIF itself, so it says nothing of the rate the user chose.
    const bool gif = record.kind && *record.kind == enumName(VideoKind::gif);
    if (!record.videos.empty() && !gif) setVideoFPS(record.videos.front().fps);
    if (record.kind && kind) setExportKind(*kind);
    setExportSound(record.sound);

    const bool shelfPaused = hideExportsShelf();
    if (currentSong() == song) {
        if (analyzing.get()) {
            exportAgainSong = Path(song);
            return;
        }
        m_services.openExport(*this);
        // The card took the song over as the shelf had left it, paused: the song plays again when the
        // card closes, as it would have when the shelf closed.
        if (shelfPaused && exportResume) exportResume->second = true;
        return;
    }

    exportAgainSong = Path(song);
    const std::vector<Path>& list = playlist.get();
    auto listed = std::find(list.begin(), list.end(), Path(song));
    if (listed != list.end()) {
        loadSong(listed - list.begin(), false);
        return;
    }
    playlist.modify([&](std::vector<Path>& songs) { songs.push_back(Path(song)); });
    refreshSongTags();
    savePlaylist();
    loadSong(static_cast<std::int64_t>(playlist.get().size()) - 1, false);
}

void AppModel::openExportsShelf() {
    TESSARON_ASSERT_MAIN();
    if (exportStage.get() || exportsShelfOpen.get()) return;
    if (mini.get()) setMini(false);
    if (expanded.get()) setExpanded(false);
    if (settingsOpen.get()) settingsOpen.set(false);
    if (templatesOpen.get()) templatesOpen.set(false);
    SongPlayer* songs = songPlayer(*this);
    libraryResume = songs && songs->isPlaying();
    if (libraryResume) songs->pause();
    exportsShelfOpen.set(true);
}

void toggleModelExportsShelf(AppModel& model) {
    if (model.exportsShelfOpen.get()) {
        model.closeExportsShelf();
    } else {
        model.openExportsShelf();
    }
}

}  // namespace tessaron
