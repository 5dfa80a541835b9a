// The services a test's application model needs to keep its files inside the test's own XDG tree: the
// working folder under its cache and the Videos folder under its home.
#pragma once

#include <filesystem>

#include "app/app_services.h"
#include "testkit/temp_xdg.h"

namespace tessaron::testkit {

inline AppServices folderServices(const TempXdg& xdg) {
    AppServices s;
    const std::filesystem::path work = xdg.cache() / "tessaron" / "work";
    const std::filesystem::path videos = xdg.home() / "Videos";
    s.workFolder = [work] { return work; };
    s.moviesFolder = [videos] { return videos; };
    return s;
}

}  // namespace tessaron::testkit
