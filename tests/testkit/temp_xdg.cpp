/*
 * Points the process's environment at a new folder on construction and puts the old values back on
 * destruction. Both close the settings store before they change a variable. The environment is
 * shared by the whole process, so objects that overlap must end in reverse order.
 */
#include "testkit/temp_xdg.h"

#include <unistd.h>
#include <cstdlib>
#include <stdexcept>

#include "platform/store/defaults.h"

namespace tessaron::testkit {
namespace {
const char* const kVars[5] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_VIDEOS_DIR"};
}

TempXdg::TempXdg() {
    Defaults::closeStandard();
    std::string tmpl = (std::filesystem::temp_directory_path() / "tessaron-test-XXXXXX").string();
    // mkdtemp fills in the X's in place, hence the writable string; a throw here leaves the
    // environment unchanged.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_root = tmpl;
    for (auto sub : {"config", "data", "cache", "home"}) std::filesystem::create_directories(m_root / sub);
    for (int i = 0; i < 5; ++i) {
        if (const char* v = std::getenv(kVars[i])) {
            // Kept apart from the value, so a variable that was set but empty is not unset later.
            m_had[i] = true;
            m_saved[i] = v;
        }
    }
    setenv("HOME", home().c_str(), 1);
    setenv("XDG_CONFIG_HOME", config().c_str(), 1);
    setenv("XDG_DATA_HOME", data().c_str(), 1);
    setenv("XDG_CACHE_HOME", cache().c_str(), 1);
    unsetenv("XDG_VIDEOS_DIR");
}

TempXdg::~TempXdg() {
    Defaults::closeStandard();
    for (int i = 0; i < 5; ++i) {
        if (m_had[i])
            setenv(kVars[i], m_saved[i].c_str(), 1);
        else
            unsetenv(kVars[i]);
    }
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}

void TempXdg::restartStore() { Defaults::closeStandard(); }

}  // namespace tessaron::testkit
