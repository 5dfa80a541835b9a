// The run of one export on its thread "tessaron.export".
#include <pthread.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <latch>
#include <semaphore>
#include <utility>

#include "export/scene_playback.h"
#include "export/stage_exporter.h"
#include "export/texture_files.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/main_queue.h"
#include "platform/core/serial_queue.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/render_target.h"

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

// Progress is published at most this often (seconds) besides every preview frame, and speed is known
// only after drawing has run this long (seconds).
constexpr double kPublishGap = 0.1;
constexpr double kSpeedAfter = 0.5;

// One line of what the export did, for the log (TESSARON_LOG=info).
void say(const std::string& line) { logLine(LogLevel::info, line); }

void publishDone(const std::shared_ptr<ExportJob>& job, double seconds) {
    MainQueue::shared().post([job, seconds] { job->done.set(seconds); });
}

}  // namespace

// What the export thread draws with; made and let go under the export's GL context.
struct StageExporter::Drawing {
    LiveEngine engine;
    std::unique_ptr<TextureFiles> files;
    std::unique_ptr<ScenePlayback> playback;  // declared after the files it opens from
    std::unique_ptr<gl::RenderTarget> preview;
};

// One drawn frame on its way to the writers.
struct StageExporter::Drawn {
    std::vector<std::size_t> sinks;  // the active sinks' indices, in order
    std::vector<SinkFrame> frames;   // their frames, in the same order
    std::int64_t index = 0;
    double t = 0;  // seconds from the export's start
    bool isPreview = false;
    std::shared_ptr<const ExportJob::Preview> preview;
    bool readBack = true;
};

// The working state of one run. The export thread owns it; the renderer's completions and the queues'
// tasks reach it by address, which holds because the renderer goes first and the queues run out before it.
struct StageExporter::Run {
    std::shared_ptr<ExportJob> job;
    int fps = 0;
    std::vector<std::shared_ptr<ExportSink>> sinks;
    std::vector<ExportSpan> spans;
    std::int64_t count = 0;
    std::int64_t window = 0;  // frames drawn ahead of an output's first one
    Drawing* drawing = nullptr;
    std::counting_semaphore<> inFlight{2};
    std::atomic<std::int64_t> unread{-1};  // the first frame whose pixels did not come back
    double began = 0;                      // host seconds at which drawing began
    double lastPublished = 0;              // host seconds; hand-off queue only once drawing runs
    // The sink queues are declared before the hand-off queue, so the hand-off queue (whose writes wait
    // for theirs) runs out first.
    std::vector<std::unique_ptr<SerialQueue>> sinkQueues;
    std::unique_ptr<SerialQueue> handOff;
};

StageExporter::StageExporter() = default;

StageExporter::~StageExporter() {
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
}

void StageExporter::waitForThread() {
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

std::unique_ptr<StageExporter::Renderer> StageExporter::offlineRenderer(const Theme& theme,
                                                                        EffectPasses::LiveIntensity live) {
    return std::make_unique<OfflineRenderer>(theme, live);
}

void StageExporter::launch(Completion completion) {
    std::shared_ptr<StageExporter> self = shared_from_this();
    m_thread = std::thread([self = std::move(self), completion = std::move(completion)]() mutable {
        pthread_setname_np(pthread_self(), "tessaron.export");
        self->run(std::move(completion));
    });
}

void StageExporter::run(Completion completion) {
    const int fps = job ? job->fps : 0;
    say(startLine(recorders.size(), drawSize, fps, job ? job->length : 0, sound));

    auto state = std::make_unique<Run>();
    state->job = job;
    state->fps = fps;
    state->sinks = recorders;
    state->spans = spans;
    bool drawn = false;
    // Everything GL of the export lives in this context and goes before it: the renderer, the playback's
    // textures, the preview and the writers' frames.
    std::unique_ptr<gl::OffscreenContext> context = gl::OffscreenContext::create();
    if (context && job && renderer && crops.size() >= recorders.size() && spans.size() >= recorders.size())
        drawn = drawAll(*state);
    renderer.reset();  // the frames it still holds go back to their writers
    say(std::string("Tessaron export: ") + (drawn ? "drawn" : "stopped"));

    // The report waits for every sink's finish (the slots fill on the main queue) and for this thread's
    // end, so that joining it never holds up the main thread.
    struct Finishing {
        std::shared_ptr<StageExporter> exporter;
        Completion completion;
        bool drawn = false;
        std::vector<std::optional<std::filesystem::path>> urls;
        std::size_t waiting = 0;
    };
    auto finishing = std::make_shared<Finishing>();
    finishing->exporter = shared_from_this();
    finishing->completion = std::move(completion);
    finishing->drawn = drawn;
    finishing->urls.resize(recorders.size());
    finishing->waiting = recorders.size() + 1;
    auto report = [](Finishing& f) {
        StageExporter& exporter = *f.exporter;
        if (exporter.m_thread.joinable()) exporter.m_thread.join();
        std::vector<std::filesystem::path> urls;
        for (const auto& url : f.urls)
            if (url) urls.push_back(*url);
        if (f.drawn && urls.size() == exporter.recorders.size()) {
            if (f.completion)
                f.completion(finishedVideos(urls, exporter.recorders, exporter.job ? exporter.job->fps : 0));
            return;
        }
        for (const std::filesystem::path& url : urls) {
            std::error_code ignored;
            std::filesystem::remove_all(url, ignored);
        }
        if (f.completion) f.completion(std::nullopt);
    };
    for (std::size_t i = 0; i < recorders.size(); ++i)
        recorders[i]->finish([finishing, report, i](std::optional<std::filesystem::path> url) {
            finishing->urls[i] = std::move(url);
            if (--finishing->waiting == 0) report(*finishing);
        });
    // Writes still in flight (after a cancel) run before the queues go; then every frame is back with its
    // writer, which lets go of them here, under their context.
    state.reset();
    if (context)
        for (const auto& sink : recorders) sink->releaseFrames();
    context.reset();
    MainQueue::shared().post([finishing = std::move(finishing), report] {
        if (--finishing->waiting == 0) report(*finishing);
    });
}

bool StageExporter::drawAll(Run& state) {
    const std::int64_t count = frameCount(end - start, state.fps);
    if (count < 1) return false;
    state.count = count;

    auto drawing = std::make_unique<Drawing>();
    drawing->files = glTextureFiles();
    drawing->playback = std::make_unique<ScenePlayback>(scene, start, solo, bypass, *drawing->files);
    const StageRenderer::PixelSize preview = previewSize(drawSize);
    drawing->preview = gl::RenderTarget::make(preview.width, preview.height);
    state.drawing = drawing.get();

    state.began = hostSeconds();
    state.lastPublished = state.began;
    for (std::size_t i = 0; i < state.sinks.size(); ++i)
        state.sinkQueues.push_back(
            std::make_unique<SerialQueue>("tessaron.export.write." + std::to_string(i)));
    state.handOff = std::make_unique<SerialQueue>("tessaron.export.write");
    state.window = std::llround(2.0 * state.fps);

    std::vector<ExportSink*> sinks;
    for (const auto& sink : state.sinks) sinks.push_back(sink.get());
    ExportSoundThreads soundThreads;
    soundThreads.start({song, start, end, state.fps, sound}, sinks, state.spans, cancelled);

    const bool drawn = drawFrames(state);
    soundThreads.endDrawing(drawn);
    // The frames the renderer still holds are dropped with it; the writes already handed on go on.
    state.drawing = nullptr;
    return drawn;
}

bool StageExporter::awaitPlace(Run& state) {
    using namespace std::chrono_literals;
    while (!state.inFlight.try_acquire()) {
        // A cancel does not wait for the frames in flight, even when a writer holds them up.
        if (cancelled.load()) return false;
        renderer->finishFrames(0);
        if (state.inFlight.try_acquire_for(renderer->pendingFrames() > 0 ? 1ms : 5ms)) return true;
    }
    return true;
}

bool StageExporter::drawFrames(Run& state) {
    const int fps = state.fps;
    const double step = 1.0 / fps;
    Drawing& drawing = *state.drawing;
    drawing.engine.step(1000 - step, true, scene.analysis, std::nullopt, start, scene.bpm);

    const std::size_t outputs = state.sinks.size();
    for (std::int64_t i = 0; i < state.count; ++i) {
        if (cancelled.load()) return false;
        for (const auto& sink : state.sinks)
            if (sink->failure()) return false;
        if (const std::int64_t unread = state.unread.load(); unread >= 0) {
            say("Tessaron export: frame " + std::to_string(unread) + " didn't draw");
            return false;
        }

        const double t = static_cast<double>(i) / fps;
        const LiveEngine::Frame frame =
            drawing.engine.step(1000 + t, true, scene.analysis, std::nullopt, start + t, scene.bpm);

        std::vector<std::size_t> active;
        bool warm = false;
        for (std::size_t j = 0; j < outputs; ++j) {
            const ExportSpan& span = state.spans[j];
            if (span.first <= i && i < static_cast<std::int64_t>(span.first) + span.count) {
                active.push_back(j);
                warm = true;
            } else if (i < span.first && span.first - state.window <= i) {
                warm = true;
            }
        }
        const ScenePlayback::Played played = drawing.playback->play(start + t, frame, step, warm);

        if (active.empty()) {
            drawing.playback->clearFade();
            if (i % 30 == 0) publishDone(state.job, t);
            continue;
        }

        if (!awaitPlace(state)) return false;
        std::vector<SinkFrame> frames;
        for (std::size_t j : active)
            if (SinkFrame lent = state.sinks[j]->nextFrame()) frames.push_back(std::move(lent));
        if (frames.size() < active.size()) {
            say("Tessaron export: no frame to draw into at " + std::to_string(i));
            state.inFlight.release();
            return false;
        }

        std::vector<StageRenderer::ExportOutput> targets;
        for (std::size_t k = 0; k < active.size(); ++k) targets.push_back({frames[k], crops[active[k]]});
        const bool isPreview = i % 6 == 0;
        const gl::RenderTarget* preview = isPreview ? drawing.preview.get() : nullptr;

        Drawn drawn{std::move(active), std::move(frames), i, t, isPreview, nullptr, true};
        Run* run = &state;
        auto completion = [run, preview, drawn = std::move(drawn)](bool readBack) mutable {
            drawn.readBack = readBack;
            if (preview && readBack) drawn.preview = previewImage(*preview);
            run->handOff->async(
                [run, drawn = std::move(drawn)]() mutable { writeFrame(*run, std::move(drawn)); });
        };
        if (!renderer->renderExportFrame(frame, played.look, played.fade, played.glide, step, drawSize,
                                         lookSize, targets, preview, std::move(completion))) {
            say("Tessaron export: frame " + std::to_string(i) + " didn't draw");
            state.inFlight.release();
            return false;
        }
        drawing.playback->clearFade();
    }

    // Every frame in flight is written once both places are free again.
    for (int taken = 0; taken < 2; ++taken)
        if (!awaitPlace(state)) {
            if (taken > 0) state.inFlight.release(taken);
            return false;
        }
    state.inFlight.release(2);
    publishDone(state.job, state.job->length);
    if (const std::int64_t unread = state.unread.load(); unread >= 0) {
        say("Tessaron export: frame " + std::to_string(unread) + " didn't draw");
        return false;
    }
    return !cancelled.load();
}

void StageExporter::writeFrame(Run& state, Drawn frame) {
    if (!frame.readBack) {
        // Its pixels never came back: nothing is written, and the loop stops at its next frame.
        std::int64_t none = -1;
        state.unread.compare_exchange_strong(none, frame.index);
        state.inFlight.release();
        return;
    }
    // Shared with the writes, so that none touches it after the wait below has let it go.
    auto written = std::make_shared<std::latch>(static_cast<std::ptrdiff_t>(frame.sinks.size()));
    for (std::size_t k = 0; k < frame.sinks.size(); ++k) {
        const std::size_t j = frame.sinks[k];
        ExportSink* sink = state.sinks[j].get();
        const ExportSpan span = state.spans[j];
        const std::int64_t index = frame.index;
        const double seconds = static_cast<double>(index - span.first) / state.fps;
        state.sinkQueues[j]->async([sink, span, index, seconds, written, lent = frame.frames[k]] {
            sink->write(lent, seconds);
            if (index == static_cast<std::int64_t>(span.first) + span.count - 1) sink->finishVideo();
            written->count_down();
        });
    }
    written->wait();
    state.inFlight.release();

    const double now = hostSeconds();
    if (!frame.isPreview && now - state.lastPublished <= kPublishGap) return;
    state.lastPublished = now;
    const double done = frame.t + 1.0 / state.fps;
    const double elapsed = now - state.began;
    const double speed = elapsed > kSpeedAfter ? done / elapsed : 0;
    MainQueue::shared().post([job = state.job, done, speed, preview = std::move(frame.preview)] {
        job->speed.set(speed);
        if (preview) job->preview.set(preview);
        job->done.set(done);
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

std::shared_ptr<const ExportJob::Preview> StageExporter::previewImage(const gl::RenderTarget& preview) {
    const gl::Image image = preview.framebuffer().read();
    auto picture = std::make_shared<ExportJob::Preview>();
    picture->width = image.width;
    picture->height = image.height;
    picture->bgra.resize(image.rgba.size());
    for (std::size_t p = 0; p + 3 < image.rgba.size(); p += 4) {
        picture->bgra[p] = image.rgba[p + 2];
        picture->bgra[p + 1] = image.rgba[p + 1];
        picture->bgra[p + 2] = image.rgba[p];
        picture->bgra[p + 3] = image.rgba[p + 3];
    }
    return picture;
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
