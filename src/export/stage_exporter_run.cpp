// The run of one export on its thread "tessaron.export".
#include <pthread.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "export/stage_exporter.h"
#include "platform/core/main_queue.h"

namespace tessaron {
namespace {

// The inert model an offline renderer draws for: it never steps, and its owner hands it every frame.
class InertModel final : public StageRenderer::Model {};

// The stage renderer with the model it draws for.
class OfflineRenderer final : public StageExporter::Renderer {
public:
    OfflineRenderer(const Theme& theme, EffectPasses::LiveIntensity live)
        : m_renderer(m_model, StageRenderer::Mode::offline()) {
        m_renderer.setTheme(theme);
        m_renderer.setLiveIntensity(live);
    }

    bool renderExportFrame(const LiveEngine::Frame& frame, const StageRenderer::Look& look,
                           std::optional<double> dissolve, std::optional<double> glide, double dt,
                           StageRenderer::PixelSize drawSize, StageRenderer::PixelSize lookSize,
                           const std::vector<StageRenderer::ExportOutput>& outputs,
                           const gl::RenderTarget* preview, StageRenderer::Completion completion) override {
        return m_renderer.renderExportFrame(frame, look, dissolve, glide, dt, drawSize, lookSize, outputs,
                                            preview, std::move(completion));
    }
    void finishFrames(double waitSeconds) override { m_renderer.finishFrames(waitSeconds); }
    std::size_t pendingFrames() const override { return m_renderer.pendingFrames(); }

private:
    InertModel m_model;  // declared before the renderer that holds it
    StageRenderer m_renderer;
};

}  // namespace

StageExporter::StageExporter() = default;

StageExporter::~StageExporter() {
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
}

std::unique_ptr<StageExporter::Renderer> StageExporter::offlineRenderer(const Theme& theme,
                                                                        EffectPasses::LiveIntensity live) {
    return std::make_unique<OfflineRenderer>(theme, live);
}

void StageExporter::launch(Completion completion) {
    std::shared_ptr<StageExporter> self = shared_from_this();
    m_thread = std::thread([self = std::move(self), completion = std::move(completion)]() mutable {
        pthread_setname_np(pthread_self(), "tessaron.export");
        MainQueue::shared().post([self = std::move(self), completion = std::move(completion)] {
            if (self->m_thread.joinable()) self->m_thread.join();
            if (completion) completion(std::nullopt);
        });
    });
}

std::int64_t StageExporter::frameCount(double seconds, int fps) {
    const double frames = seconds * fps;
    if (!(frames > 0) || !std::isfinite(frames)) return 0;
    // Float error must not add a frame: 16.1 − 1.1 is 15.000000000000002 seconds.
    return static_cast<std::int64_t>(std::ceil(frames - 1e-9));
}

std::string StageExporter::startLine(std::size_t sinks, StageRenderer::PixelSize drawSize, int fps,
                                     double length, bool sound) {
    char number[64];
    const auto written = std::to_chars(number, number + sizeof number, length);
    std::string text(number, written.ptr);
    if (std::isfinite(length) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return "Tessaron export: " + std::to_string(sinks) + " video(s) cut from " +
           std::to_string(drawSize.width) + "\u00d7" + std::to_string(drawSize.height) + " at " +
           std::to_string(fps) + " fps, " + text + " s, sound " + (sound ? "true" : "false");
}

StageRenderer::PixelSize StageExporter::previewSize(StageRenderer::PixelSize drawSize) {
    const double scale = 480.0 / std::max({drawSize.width, drawSize.height, 1});
    return {std::max(static_cast<int>(scale * drawSize.width), 2),
            std::max(static_cast<int>(scale * drawSize.height), 2)};
}

std::shared_ptr<const ExportJob::Preview> StageExporter::previewImage(const gl::RenderTarget& /*preview*/) {
    return nullptr;
}

std::vector<FinishedVideo> StageExporter::finishedVideos(
    const std::vector<std::filesystem::path>& urls, const std::vector<std::shared_ptr<ExportSink>>& sinks,
    int fps) {
    std::vector<FinishedVideo> videos;
    const std::size_t n = std::min(urls.size(), sinks.size());
    for (std::size_t i = 0; i < n; ++i)
        videos.push_back(FinishedVideo{urls[i], "", sinks[i]->format(), sinks[i]->width(), sinks[i]->height(),
                                       fps, sinks[i]->kind()});
    return videos;
}

}  // namespace tessaron
