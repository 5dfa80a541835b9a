#include "onboarding/template_preview_drawing.h"

#include <algorithm>
#include <utility>

#include "audio/song_analysis.h"
#include "export/texture_files.h"
#include "kit/theme.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/render_target.h"

namespace tessaron {
namespace {

constexpr double kStep = 1.0 / 30;  // seconds between frames
constexpr double kDate = 1000;      // seconds after the reference date of the first frame

// The model an offline renderer draws for: inert, so the worker reads nothing of the application.
class InertModel final : public StageRenderer::Model {};

}  // namespace

std::vector<PreviewStep> previewSteps(const SongAnalysis* song) {
    PreviewStep first;
    if (song) {
        first.songTime = std::min(0.3 * song->duration, 40.0);
        first.bpm = song->bpm.value_or(120);
        first.playing = true;
    }
    std::vector<PreviewStep> steps;
    steps.reserve(PreviewDrawing::kFrames + 1);
    // The priming step, whose frame is thrown away, and the frames, every one exactly a step after the
    // one before, so the engine sees a steady 30 frames a second from the first drawn frame on.
    for (int i = -1; i < PreviewDrawing::kFrames; ++i) {
        PreviewStep step = first;
        step.date = kDate + i * kStep;
        step.songTime = first.songTime + std::max(i, 0) * kStep;
        steps.push_back(step);
    }
    return steps;
}

StageRenderer::Look previewLook(const Template& look, const gl::Texture* picture) {
    StageRenderer::Look out;
    out.stack = look.stack;
    out.baseCards = look.stack.layers;
    const SourceSettings& source = look.stack.source;
    const bool ownFile = source.mediaPath && !source.mediaPath->empty();
    out.kind = source.kind;
    if (source.kind == SourceKind::picture) {
        if (picture && !ownFile)
            out.basePicture = picture;
        else
            out.kind = SourceKind::aura;
    }
    return out;
}

std::optional<gl::Image> drawPreview(const Template& look, const std::shared_ptr<const SongAnalysis>& song,
                                     const gl::Texture* picture, const std::atomic<bool>* stop,
                                     const std::function<bool(int frame)>& fails) {
    InertModel model;  // declared before the renderer that holds it
    StageRenderer renderer(model, StageRenderer::Mode::offline());
    if (!renderer.hasDevice()) return std::nullopt;
    renderer.setTheme(Theme::named(look.palette));

    const std::vector<PreviewStep> steps = previewSteps(song.get());
    LiveEngine engine;
    const PreviewStep& prime = steps.front();
    engine.step(prime.date, prime.playing, song, std::nullopt, prime.songTime, prime.bpm);
    const StageRenderer::Look drawn = previewLook(look, picture);

    std::optional<int> output;
    for (int i = 0; i < PreviewDrawing::kFrames; ++i) {
        if (stop && stop->load(std::memory_order_relaxed)) return std::nullopt;
        const PreviewStep& step = steps[static_cast<std::size_t>(i) + 1];
        const LiveEngine::Frame& frame =
            engine.step(step.date, step.playing, song, std::nullopt, step.songTime, step.bpm);
        output.reset();
        if ((fails && fails(i)) ||
            !renderer.ensureTargets(TemplatePreviews::kWidth, TemplatePreviews::kHeight))
            continue;
        output = renderer.renderStack(frame, TemplatePreviews::kWidth, TemplatePreviews::kHeight, drawn,
                                      std::nullopt, std::nullopt, kStep);
        // A frame that draws nothing leaves the last finished picture in place.
        if (!output) output = renderer.lastOutput();
    }
    // Only the last frame counts: when it failed there is no picture, whatever came before.
    if (!output || *output < 0 || static_cast<std::size_t>(*output) >= renderer.targets().size())
        return std::nullopt;
    gl::Image image = renderer.targets()[static_cast<std::size_t>(*output)]->framebuffer().read();
    if (image.width != TemplatePreviews::kWidth || image.height != TemplatePreviews::kHeight)
        return std::nullopt;
    for (std::size_t k = 3; k < image.rgba.size(); k += 4) image.rgba[k] = 255;  // the picture is opaque
    return image;
}

PreviewDrawing::PreviewDrawing(std::unique_ptr<gl::OffscreenContext> context, std::function<bool(int)> fails)
    : m_context(std::move(context)), m_files(glTextureFiles()), m_fails(std::move(fails)) {}

PreviewDrawing::~PreviewDrawing() {
    // The picture's texture goes while the context is still current on this thread.
    m_picture.reset();
    m_files.reset();
}

std::unique_ptr<TemplatePreviews::Drawing> PreviewDrawing::make() { return failing({}); }

std::unique_ptr<TemplatePreviews::Drawing> PreviewDrawing::failing(std::function<bool(int frame)> fails) {
    std::unique_ptr<gl::OffscreenContext> context = gl::OffscreenContext::create();
    if (!context) return nullptr;
    return std::unique_ptr<TemplatePreviews::Drawing>(
        new PreviewDrawing(std::move(context), std::move(fails)));
}

const gl::Texture* PreviewDrawing::stagePicture(const TemplatePreviews::Against& against) {
    if (m_pictureTried) return m_pictureTexture;
    m_pictureTried = true;
    if (!against.picture) return nullptr;
    m_picture = against.video ? m_files->openVideo(*against.picture) : m_files->loadStill(*against.picture);
    // Taken once: a video's frame at the moment the batch was asked for, a still's picture.
    if (m_picture) m_pictureTexture = m_picture->texture(against.pictureTime);
    return m_pictureTexture;
}

std::optional<gl::Image> PreviewDrawing::draw(const Template& look, const TemplatePreviews::Against& against,
                                              const std::atomic<bool>& stop) {
    const SourceSettings& source = look.stack.source;
    const bool wantsStagePicture =
        source.kind == SourceKind::picture && (!source.mediaPath || source.mediaPath->empty());
    const gl::Texture* picture = wantsStagePicture ? stagePicture(against) : nullptr;
    return drawPreview(look, against.analysis, picture, &stop, m_fails);
}

}  // namespace tessaron
