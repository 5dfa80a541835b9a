// Looking for the library's videos when they are gone: 200 tapes whose videos were deleted from a folder
// (the export folder) holding 20,000 other files. Timed in one run:
// - each_ms: every video looked for on its own, each miss listing its folders again (how the shelf looked
//   for them on the main thread before its first frame);
// - main_ms: what the main thread now does when the library opens (the shelf's videos copied and the pass
//   handed to a worker), and listed_once_ms: that worker's pass, each folder listed once;
// and the ratio each_ms / main_ms. Prints one JSON line.
//   library_files_bench [--files N] [--records N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "build_line.h"
#include "export/export_record.h"
#include "platform/core/bookmark.h"
#include "platform/core/serial_queue.h"

namespace {

using namespace tessaron;
using Clock = std::chrono::steady_clock;

template <class Work>
double timed(Work&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    int files = 20000, records = 200;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--files") == 0) files = std::max(0, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--records") == 0) records = std::max(1, std::atoi(argv[i + 1]));
    }
    printBuildLine();
    const std::filesystem::path home = bench::freshHome("library-files");
    const std::filesystem::path videos = home / "Videos";
    std::filesystem::create_directories(videos);
    for (int i = 0; i < files; ++i)
        std::fclose(std::fopen((videos / ("clip " + std::to_string(i) + ".mp4")).c_str(), "w"));
    std::vector<ExportRecord::Video> gone;
    for (int i = 0; i < records; ++i) {
        const std::filesystem::path file = videos / ("Gone " + std::to_string(i) + ".mp4");
        std::fclose(std::fopen(file.c_str(), "w"));
        gone.push_back({file.string(), makeBookmark(file), "reel", 360, 640, 30});
        std::filesystem::remove(file);
    }
    const std::vector<std::filesystem::path> folders{videos, home / "Movies"};

    std::size_t foundEach = 0, foundOnce = 0;
    const double eachMs = timed([&] {
        for (const ExportRecord::Video& video : gone)
            foundEach += ExportRecord::resolveVideo(video, folders) ? 1 : 0;
    });
    SerialQueue worker("bench.library");
    std::promise<double> passDone;
    const double mainMs = timed([&] {
        std::vector<std::pair<std::string, ExportRecord::Video>> copied;
        for (const ExportRecord::Video& video : gone) copied.emplace_back(video.path, video);
        worker.async([&, copied = std::move(copied)] {
            passDone.set_value(timed([&] {
                BookmarkFinder finder;
                std::map<std::string, std::optional<std::filesystem::path>> found;
                for (const auto& [key, video] : copied)
                    found[key] = ExportRecord::resolveVideo(video, folders, &finder);
                for (const auto& entry : found) foundOnce += entry.second ? 1 : 0;
            }));
        });
    });
    const double onceMs = passDone.get_future().get();
    std::printf(
        "{\"bench\":\"library_files\",\"records\":%d,\"files\":%d,\"found\":[%zu,%zu],\"each_ms\":%.1f,"
        "\"main_ms\":%.3f,\"listed_once_ms\":%.1f,\"each_over_main\":%.0f,\"each_over_listed_once\":%.1f}\n",
        records, files, foundEach, foundOnce, eachMs, mainMs, onceMs, eachMs / std::max(mainMs, 1e-6),
        eachMs / std::max(onceMs, 1e-6));
    std::filesystem::remove_all(home);
    return 0;
}
