// The record of a kept batch names its files by their names inside the batch's folder, never by a path:
// a record changed by hand cannot reach outside that folder. What the record holds besides is the
// batch's library record, as the library stores it, and each video's name, shape, size and kind.
#include "export/waiting_videos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "platform/core/file_io.h"
#include "platform/core/guarded_file.h"
#include "platform/core/json.h"

namespace tessaron {

namespace {

namespace fs = std::filesystem;

constexpr const char* kWaiting = "Waiting";
constexpr const char* kRecord = "batch.json";
constexpr const char* kSaving = "Saving";

// A name that stays inside its folder: no separator, not "." or "..", not the record itself.
bool plainName(const std::string& name) {
    // An empty name would make the joined path name the folder itself, and a NUL would end the
    // path early in system calls.
    return !name.empty() && name != "." && name != ".." && name != kRecord &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// A kept video's file or frames folder itself, never a link.
bool keptItem(const fs::path& path) {
    std::error_code error;
    // Looks at the item without following it, so a link shows as a link and fails the test below,
    // as does a missing item.
    const fs::file_type type = fs::symlink_status(path, error).type();
    return type == fs::file_type::regular || type == fs::file_type::directory;
}

bool anythingIn(const fs::path& folder) {
    std::error_code error;
    // A folder that is missing or cannot be opened gives the end iterator, and so counts as empty.
    return fs::directory_iterator(folder, error) != fs::directory_iterator();
}

Json videoJSON(const FinishedVideo& video) {
    Json json = Json::object();
    json["file"] = video.url.filename().string();
    json["name"] = video.name;
    json["format"] = jsonValue(video.format);
    json["width"] = video.width;
    json["height"] = video.height;
    json["fps"] = video.fps;
    json["kind"] = jsonValue(video.kind);
    return json;
}

std::optional<FinishedVideo> videoFromJSON(const Json& json, const fs::path& folder) {
    FinishedVideo video;
    std::string file;
    JsonObjectReader r(json);
    r.required("file", file).required("name", video.name).required("format", video.format);
    r.required("width", video.width).required("height", video.height).required("fps", video.fps);
    r.required("kind", video.kind);
    // One field that does not read, or a name leading out of the folder, drops this video alone;
    // restore() goes on with the others of the batch.
    if (!r.ok() || !plainName(file)) return std::nullopt;
    video.url = folder / file;
    return video;
}

std::optional<Json> readJSONFile(const fs::path& file) {
    std::string bytes;
    if (!readGuarded(file, GuardedKind::exportLibrary, bytes).ok()) return std::nullopt;
    return parseJson(bytes);
}

}  // namespace

WaitingVideos::WaitingVideos(fs::path workFolder)
    : m_work(std::move(workFolder)), m_folder(m_work / kWaiting) {}

fs::path WaitingVideos::batchFolder(const Uuid& batch) const { return m_folder / batch.text(); }

void WaitingVideos::keep(ExportBatch& batch) const {
    const fs::path folder = batchFolder(batch.id);
    // Nothing has moved yet, so the batch stays as it came, its URLs still naming the files in the
    // working folder.
    if (!makeFolders(folder, 0700).ok()) return;
    for (FinishedVideo& video : batch.videos) {
        // Only the writers' own files, directly in the working folder: moving them is a rename and
        // takes no time.
        if (video.url.parent_path() != m_work) continue;
        const fs::path kept = folder / video.url.filename();
        // The URL changes only once the move has succeeded. update() relies on this: it lists a
        // video by whether its URL lies in the batch's folder.
        if (moveWithoutReplacing(video.url, kept).ok()) video.url = kept;
    }
    // The record comes after the moves, so a run that ends in between leaves files without a
    // record, which restore() reports as unlisted.
    update(batch);
}

void WaitingVideos::update(const ExportBatch& batch) const {
    const fs::path folder = batchFolder(batch.id);
    if (!keptItem(folder)) return;  // never kept (a batch of files elsewhere)
    Json videos = Json::array();
    for (const FinishedVideo& video : batch.videos)
        if (video.url.parent_path() == folder) videos.push_back(videoJSON(video));
    // Also the end of a keep() that could move no file: the folder it has just made goes again.
    if (videos.empty()) {
        forget(batch.id);
        return;
    }
    Json json = Json::object();
    json["id"] = batch.id.text();
    json["videos"] = std::move(videos);
    json["record"] = batch.record.toJSON();
    writeFileAtomically(folder / kRecord, jsonTextReplacing(json, JsonStyle::compact), 0600);
}

void WaitingVideos::forget(const Uuid& batch) const {
    const fs::path folder = batchFolder(batch);
    // Does nothing for a batch that was never kept, or when a link stands at the folder's name.
    if (keptItem(folder)) removeItem(folder);
}

WaitingVideos::Found WaitingVideos::restore() const {
    Found found;
    std::error_code error;
    // Collected first because the loop below removes folders, and a directory iterator need not
    // cope with entries vanishing under it.
    std::vector<fs::path> folders;
    // When no batch was ever kept the folder is missing; the error code then gives an empty loop
    // instead of an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(m_folder, error)) {
        // Only the folders this class makes: a batch id as the name, a folder itself (never a link).
        if (entry.symlink_status(error).type() != fs::file_type::directory) continue;
        // The id must turn back into exactly this name, since batchFolder() builds the path from
        // the id's text: under another spelling, update() and forget() would look for a different
        // folder.
        if (const std::optional<Uuid> id = Uuid::parse(entry.path().filename().string());
            id && id->text() == entry.path().filename().string())
            folders.push_back(entry.path());
    }
    for (const fs::path& folder : folders) {
        // Done before the folder is judged, or the remains of a cut-off record write would count
        // as a file worth reporting.
        removeAtomicWriteLeftovers(folder);
        const std::optional<Json> json = readJSONFile(folder / kRecord);
        // Stays empty unless the record can be read. That separates a folder whose record lists no
        // file still present, which is removed, from one with files but no usable record, which is
        // reported.
        std::optional<ExportBatch> batch;
        if (json && json->is_object()) {
            const JsonObjectReader r(*json);
            const Json* videos = r.find("videos");
            const Json* record = r.find("record");
            std::optional<ExportRecord> prepared =
                videos && videos->is_array() && record ? ExportRecord::fromJSON(*record) : std::nullopt;
            if (prepared) {
                batch.emplace();
                // The id comes from the folder's name, not from the record; the name was parsed
                // above, so there is a value to take.
                batch->id = *Uuid::parse(folder.filename().string());
                batch->record = std::move(*prepared);
                for (const Json& item : *videos) {
                    std::optional<FinishedVideo> video = videoFromJSON(item, folder);
                    if (video && keptItem(video->url)) batch->videos.push_back(std::move(*video));
                }
            }
        }
        if (batch && !batch->videos.empty()) {
            found.batches.push_back(std::move(*batch));
        } else if (!batch &&
                   std::any_of(fs::directory_iterator(folder, error), fs::directory_iterator(),
                               [](const fs::directory_entry& e) { return e.path().filename() != kRecord; })) {
            found.unlisted.push_back(folder);  // files, but no record to say what they are
        } else {
            removeItem(folder);
        }
    }
    std::sort(found.batches.begin(), found.batches.end(), [](const ExportBatch& a, const ExportBatch& b) {
        // Batches made at the same time are ordered by id, so the order is the same at every
        // start.
        return a.record.made != b.record.made ? a.record.made < b.record.made : a.id.text() < b.id.text();
    });
    std::sort(found.unlisted.begin(), found.unlisted.end());
    // The removal takes only an empty folder, so one that merely could not be listed keeps its
    // contents.
    if (!anythingIn(m_folder)) fs::remove(m_folder, error);
    return found;
}

fs::path WaitingVideos::savingNote() const {
    // The process id gives each run its own note, and savedInto() finds the one savingInto() wrote
    // because both run in the same process.
    return m_work / (std::string(kSaving) + "-" + std::to_string(::getpid()));
}

// Has to come before the first file moves: removeCutOffSaves() looks only into noted folders, so
// partial copies made without a note would stay. The path is put in an array, the form that method
// reads.
void WaitingVideos::savingInto(const fs::path& folder) const {
    Json folders = Json::array({folder.string()});
    writeFileAtomically(savingNote(), jsonTextReplacing(folders, JsonStyle::compact), 0600);
}

void WaitingVideos::savedInto() const {
    std::error_code error;
    fs::remove(savingNote(), error);
}

int WaitingVideos::removeCutOffSaves() const {
    removeAtomicWriteLeftovers(m_work);
    std::error_code error;
    std::vector<fs::path> notes;
    const std::string prefix = std::string(kSaving) + "-";
    // Matches the notes of every process id, this run's own included, so it belongs before any
    // savingInto().
    for (const fs::directory_entry& entry : fs::directory_iterator(m_work, error))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) notes.push_back(entry.path());
    int removed = 0;
    for (const fs::path& note : notes) {
        if (const std::optional<Json> json = readJSONFile(note); json && json->is_array()) {
            for (const Json& item : *json) {
                if (!item.is_string()) continue;
                const fs::path folder = item.get<std::string>();
                // A relative path would depend on the directory this run was started in, so it is
                // passed over.
                if (folder.is_absolute()) removed += removeMoveLeftovers(folder);
            }
        }
        // Goes even when it could not be read, so each note is tried once and does not pile up.
        fs::remove(note, error);
    }
    return removed;
}

}  // namespace tessaron
