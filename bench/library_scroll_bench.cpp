// The library open with 200 tapes on its shelf, the shelf scrolling under the pointer, over the window with
// the library closed. Each frame builds the whole window's ImGui frame through the root view (its stage
// drawn by a stage renderer showing the starter look, as the window draws it) at 1440 × 900 points, one
// pixel a point, renders it into an offscreen target on this thread's GL context and waits for it
// (glFinish). The tapes' videos are one short H.264 clip made by ffmpeg at the start, so the chosen tape
// plays and each case reads its colours from a real thumbnail. The closed window is measured before and
// after the open library (opening warms the tape render and closing purges it, so the two are not
// interleaved); the open library's first 90 frames, while its cases and pictures arrive, are not counted.
// Prints one JSON line: the medians in milliseconds, the open library's over the closed window's, and the
// GL renderer.
//
// Then the library opened over 200 tapes whose videos were deleted, their folder (the export folder)
// holding 20,000 other files: the longest frame of the first two seconds after it opens, beside what
// looking for those videos costs the old way (each video's folders listed again, as the shelf did on the
// main thread before its first frame) and with each folder listed once (as the shelf's worker does now).
// A second JSON line.
//   library_scroll_bench [--frames N] [--files N]
// Defaults: 300 frames for the open library and 150 for each closed phase; 20,000 files.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_model.h"
#include "app/updater.h"
#include "bench_kit.h"
#include "build_line.h"
#include "export/export_record.h"
#include "model/stack.h"
#include "platform/core/bookmark.h"
#include "platform/core/resources.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/texture.h"
#include "platform/store/defaults.h"
#include "stage/stage_renderer.h"
#include "view_bench.h"
#include "window/root_view.h"

namespace {

using namespace tessaron;
using Clock = std::chrono::steady_clock;

constexpr int kRecords = 200;
constexpr float kWidth = 1440, kHeight = 900;

constexpr int kTraced = 35;  // the opening frames printed in order

// A frame's parts, in milliseconds: the main queue drained (what the workers handed in), the views built,
// and the frame rendered and waited for.
struct Parts {
    double total = 0, drain = 0, build = 0, render = 0;
};

// One JSON line: an opening's first frames in order, each as [total, drain, build, render].
void printTrace(const char* name, const std::vector<Parts>& frames) {
    std::printf("{\"bench\":\"library_open_trace\",\"opening\":\"%s\",\"frames\":[", name);
    for (std::size_t i = 0; i < std::min(frames.size(), static_cast<std::size_t>(kTraced)); ++i)
        std::printf("%s[%.1f,%.1f,%.1f,%.1f]", i ? "," : "", frames[i].total, frames[i].drain,
                    frames[i].build, frames[i].render);
    std::printf("]}\n");
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 300;
    int files = 20000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(2, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--files") == 0) files = std::max(0, std::atoi(argv[i + 1]));
    }
    printBuildLine();

    setResourceFolder(TESSARON_RESOURCE_DIR);
    const std::unique_ptr<bench::ViewBench> views =
        bench::ViewBench::open("library-scroll", {kWidth, kHeight}, 1);
    if (!views) return 1;
    const std::string& folder = views->folder;
    AppModel* model = views->model.get();

    // The tapes' clip: two seconds of a test picture, 9:16.
    const std::filesystem::path clip = std::filesystem::path(folder) / "Night Drive.mp4";
    const std::string make =
        "ffmpeg -v error -y -f lavfi -i testsrc2=size=360x640:rate=30 -t 2 -pix_fmt yuv420p "
        "-c:v libx264 '" +
        clip.string() + "'";
    const bool clipMade = std::system(make.c_str()) == 0 && std::filesystem::exists(clip);

    model->welcome.set(false);
    std::vector<ExportRecord> shelf;
    for (int i = 0; i < kRecords; ++i) {
        ExportRecord record;
        record.id = Uuid::derived("bench tape " + std::to_string(i));
        record.title = "Night Drive " + std::to_string(kRecords - i);
        record.made = std::chrono::sys_seconds{std::chrono::seconds{1765600000 - i * 3600}};
        record.kind = "mp4";
        record.start = 30;
        record.end = 75;
        record.number = kRecords - i;
        record.videos = {{clip.string(), std::nullopt, "reel", 360, 640, 30}};
        shelf.push_back(std::move(record));
    }
    model->exportShelf.set(shelf);

    // The stage: the starter look drawn by a renderer of the window's kind.
    bench::BenchModel stageModel(Stack::starter());
    auto renderer = std::make_unique<StageRenderer>(stageModel, StageRenderer::Mode::stage());
    renderer->setTheme(Theme::dusk());
    StageRenderer::View stageView;
    Updater updater;
    auto root = std::make_unique<RootView>(*model, updater, *views->store);
    root->hooks.stageTexture = [&](int width, int height) -> unsigned {
        stageView.width = width;
        stageView.height = height;
        renderer->draw(stageView);
        const gl::Texture* texture = stageView.texture();
        return texture ? texture->id() : 0;
    };

    gl::Texture target(static_cast<int>(kWidth), static_cast<int>(kHeight), gl::TextureFormat::rgba8);
    gl::Framebuffer framebuffer(target);
    int wheelFrame = 0;
    std::vector<Parts>* trace = nullptr;
    auto since = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    auto run = [&](bool scrolling, int count, std::vector<double>* times) {
        for (int i = 0; i < count; ++i) {
            const auto start = Clock::now();
            // The pointer rests over the shelf; while the library shows, the wheel turns down and up.
            ImGuiIO& io = ImGui::GetIO();
            io.MousePos = {1160, 450};
            io.MouseWheel = scrolling ? ((wheelFrame++ / 90) % 2 == 0 ? -1.0f : 1.0f) : 0.0f;
            Parts parts;
            MainQueue::shared().drain();
            parts.drain = since(start);
            const auto built = Clock::now();
            views->beginFrame();
            root->draw({0, 0}, {kWidth, kHeight});
            root->drawSheets();
            views->endFrame();
            parts.build = since(built);
            const auto rendered = Clock::now();
            bench::ViewBench::renderInto(framebuffer);
            parts.render = since(rendered);
            parts.total = since(start);
            if (times) times->push_back(parts.total);
            if (trace) trace->push_back(parts);
        }
    };
    std::vector<double> closed, open;
    run(false, 120, nullptr);  // the window's entrance
    run(false, std::max(1, frames / 2), &closed);
    // The library's very first opening in the run (the tape render made, its program compiled): traced.
    std::vector<Parts> firstOpening;
    model->openExportsShelf();
    trace = &firstOpening;
    run(true, kTraced, nullptr);
    trace = nullptr;
    run(true, 90 - kTraced, nullptr);
    run(true, frames, &open);
    const bool shown = model->exportsShelfOpen.get();
    model->closeExportsShelf();
    run(false, 30, nullptr);
    run(false, std::max(1, frames / 2), &closed);
    const double closedMs = bench::median(closed);
    const double openMs = bench::median(open);
    std::printf(
        "{\"bench\":\"library_scroll\",\"records\":%d,\"frames\":%d,\"clip\":%s,\"library_shown\":%s,"
        "\"closed_ms\":%.3f,\"library_ms\":%.3f,\"ratio\":%.3f,\"renderer\":\"%s\"}\n",
        kRecords, frames, clipMade ? "true" : "false", shown ? "true" : "false", closedMs, openMs,
        openMs / closedMs, views->context->renderer().c_str());

    // The videos gone from a crowded folder.
    const std::filesystem::path videos = std::filesystem::path(folder) / "Videos";
    std::filesystem::create_directories(videos);
    for (int i = 0; i < files; ++i)
        std::fclose(std::fopen((videos / ("clip " + std::to_string(i) + ".mp4")).c_str(), "w"));
    std::vector<ExportRecord> gone;
    for (int i = 0; i < kRecords; ++i) {
        const std::filesystem::path file = videos / ("Gone " + std::to_string(i) + ".mp4");
        std::fclose(std::fopen(file.c_str(), "w"));
        ExportRecord record = shelf[static_cast<std::size_t>(i)];
        record.id = Uuid::derived("gone tape " + std::to_string(i));
        record.videos = {{file.string(), makeBookmark(file), "reel", 360, 640, 30}};
        std::filesystem::remove(file);
        gone.push_back(std::move(record));
    }
    model->setExportFolder(videos);
    const std::vector<std::filesystem::path> folders = model->recentExportFolders();
    auto timed = [](auto&& work) {
        const auto start = Clock::now();
        work();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    const double eachMs = timed([&] {
        for (const ExportRecord& record : gone)
            for (const ExportRecord::Video& video : record.videos) ExportRecord::resolveVideo(video, folders);
    });
    const double onceMs = timed([&] {
        BookmarkFinder finder;
        for (const ExportRecord& record : gone)
            for (const ExportRecord::Video& video : record.videos)
                ExportRecord::resolveVideo(video, folders, &finder);
    });
    model->exportShelf.set(gone);
    // Each opening over the gone videos: the frames of its first two seconds.
    auto openGone = [&](std::vector<Parts>& frames) {
        run(false, 30, nullptr);
        model->openExportsShelf();
        trace = &frames;
        const auto opened = Clock::now();
        while (std::chrono::duration<double>(Clock::now() - opened).count() < 2.0) run(false, 1, nullptr);
        trace = nullptr;
        model->closeExportsShelf();
        run(false, 10, nullptr);
    };
    std::vector<Parts> opening;
    openGone(opening);
    std::vector<double> totals;
    for (const Parts& parts : opening) totals.push_back(parts.total);
    std::printf(
        "{\"bench\":\"library_open_gone\",\"records\":%d,\"files\":%d,\"folders\":%zu,"
        "\"resolve_each_ms\":%.1f,\"resolve_listed_once_ms\":%.1f,\"opening_frames\":%zu,"
        "\"longest_opening_frame_ms\":%.1f,\"median_opening_frame_ms\":%.1f}\n",
        kRecords, files, folders.size(), eachMs, onceMs, totals.size(),
        totals.empty() ? 0.0 : *std::max_element(totals.begin(), totals.end()), bench::median(totals));
    printTrace("first_opening", firstOpening);
    printTrace("gone_opening", opening);

    root.reset();
    renderer.reset();
    return 0;
}
