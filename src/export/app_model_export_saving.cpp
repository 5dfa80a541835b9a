// Finished videos leave the working folder here: saved into the export folder under names that never
// replace anything, saved one at a time where the user picks, or let go. The export folder itself is
// kept here too: the folder chooser, the short list of folders the picker offers, and the videos folder
// that stands in when the chosen folder has gone.
#include <algorithm>
#include <system_error>

#include "app/app_model.h"
#include "platform/core/folders.h"
#include "platform/store/defaults.h"
#include "sources/open_panel.h"

namespace tessaron {

namespace {

constexpr std::size_t kRecentFolders = 5;

bool folderAt(const std::filesystem::path& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

}  // namespace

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
    showOpenPanel(request, chosen);
}

}  // namespace tessaron
