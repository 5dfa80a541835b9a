// Small services of the application shell on the model: stepping through the playlist (or the tracks of
// the player heard), closing the exports shelf at once, and the desktop's sound settings in place of the
// system's privacy pages.
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <thread>
#include <vector>

#include "app/app_model.h"
#include "sources/song_services.h"

extern char** environ;

namespace tessaron {

namespace {

constexpr const char* kNoSoundSettings = "Couldn't open the sound settings: pavucontrol isn't installed.";

// Starts `argv` (found on PATH, no shell) and reaps it when it ends; false when it cannot start.
bool launch(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace

void AppModel::skipSong(std::int64_t step) {
    TESSARON_ASSERT_MAIN();
    // While listening the step goes to the player heard, as Play / Pause does.
    if (listening.get()) {
        ActiveListener* listener = activeListener(*this);
        const std::optional<MusicApp> app = m_services.remoteApp(*this);
        if (listener && app)
            listener->send(step >= 1 ? MusicRemote::Command::next : MusicRemote::Command::previous, *app);
        return;
    }
    const auto n = static_cast<std::int64_t>(playlist.get().size());
    if (n == 0) return;
    const std::int64_t next = ((index.get() + step) % n + n) % n;
    loadSong(next, true);
}

bool AppModel::hideExportsShelf() {
    TESSARON_ASSERT_MAIN();
    bool resume = false;
    if (exportsShelfOpen.get()) {
        exportsShelfOpen.set(false);
        resume = libraryResume;
    }
    libraryResume = false;
    return resume;
}

void AppModel::openMicrophoneSettings() {
    if (!launch({"pavucontrol", "--tab=4"})) showMessage(kNoSoundSettings);
}

void AppModel::openScreenRecordingSettings() {
    if (!launch({"pavucontrol", "--tab=2"})) showMessage(kNoSoundSettings);
}

}  // namespace tessaron
