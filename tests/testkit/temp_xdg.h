// A temporary XDG tree for one test: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME point into
// a fresh folder that is removed afterwards, so no test touches the real user's files. The application's
// settings store is closed on entry and exit, so each test starts from its own empty store.
#pragma once

#include <filesystem>
#include <string>

namespace tessaron::testkit {

class TempXdg {
public:
    TempXdg();
    ~TempXdg();
    TempXdg(const TempXdg&) = delete;
    TempXdg& operator=(const TempXdg&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path config() const { return m_root / "config"; }
    std::filesystem::path data() const { return m_root / "data"; }
    std::filesystem::path cache() const { return m_root / "cache"; }
    std::filesystem::path home() const { return m_root / "home"; }

    // Simulates a restart of the application's storage: closes Defaults::standard(), whose next use
    // reads the store back from disk.
    void restartStore();

private:
    std::filesystem::path m_root;
    std::string m_saved[5];
    bool m_had[5] = {};
};

}  // namespace tessaron::testkit
