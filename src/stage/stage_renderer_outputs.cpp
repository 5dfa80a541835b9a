// What the stage renderer does with a finished frame besides showing it: the live recording's frames,
// the output display's picture and the export frames. Frames handed on to a recorder or a writer are
// read back through pixel buffers: the copy starts right after the drawing and ends in finishFrames()
// once the GPU has passed its fence, so neither the frame loop nor the export loop waits on the GPU.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/core/clock.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/pass.h"
#include "platform/gl/record_frame.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texture.h"
#include "stage/stage_output.h"
#include "stage/stage_renderer.h"

namespace tessaron {
namespace {

constexpr double kRecordSlack = 0.004;  // seconds below the recording's frame interval still recorded

// The viewport (x, y, width, height in whole pixels) of a rectangle in pixels.
std::array<int, 4> pixelsOf(const StageRect& r) {
    const int x = static_cast<int>(std::lround(r.x));
    const int y = static_cast<int>(std::lround(r.y));
    return {x, y, static_cast<int>(std::lround(r.x + r.width)) - x,
            static_cast<int>(std::lround(r.y + r.height)) - y};
}

// The lower-left corner (GL's rows run upwards) of `crop` in a `source` of pixels when the crop is
// `into` pixels of it exactly, on whole pixels: such a crop is a plain read of those pixels. None when
// the crop scales or falls between pixels, or reaches outside the source.
std::optional<std::array<int, 2>> plainCrop(const StageRect& crop, int sourceWidth, int sourceHeight,
                                            int intoWidth, int intoHeight) {
    const double x = crop.x * sourceWidth, y = crop.y * sourceHeight;
    const double w = crop.width * sourceWidth, h = crop.height * sourceHeight;
    const auto whole = [](double v, int target) { return std::abs(v - target) < 1e-3; };
    const int left = static_cast<int>(std::lround(x));
    const int top = static_cast<int>(std::lround(y));
    if (!whole(x, left) || !whole(y, top) || !whole(w, intoWidth) || !whole(h, intoHeight))
        return std::nullopt;
    if (left < 0 || top < 0 || left + intoWidth > sourceWidth || top + intoHeight > sourceHeight)
        return std::nullopt;
    return std::array<int, 2>{left, sourceHeight - top - intoHeight};
}

}  // namespace

bool StageRenderer::isTarget(std::optional<int> output) const {
    return output && *output >= 0 && *output < static_cast<int>(m_targets.size());
}

void StageRenderer::recordFrame(std::optional<int> output) {
    std::shared_ptr<RecordingFeed> recorder = m_model.recorder();
    if (!recorder || !isTarget(output)) return;
    // Rationed by time, not by count: at 30 frames a second every second frame of a 60 Hz stage goes.
    const double now = hostSeconds();
    const double interval = 1.0 / std::max(recorder->fps(), 1);
    if (now - m_lastRecorded < interval - kRecordSlack) return;
    m_lastRecorded = now;

    const gl::Program* veil = pipeline("fx_veil");
    if (!veil || !m_encoder) return;
    std::shared_ptr<gl::RecordFrame> frame = recorder->nextFrame();
    if (!frame) return;
    const Model::State state = m_model.state();
    const double live = state.liveMode ? 1.0 - state.liveMaster : 0.0;
    const double amount = std::clamp(std::max(m_outputDark, live), 0.0, 1.0);
    const gl::RenderTarget& drawn = *m_targets[static_cast<std::size_t>(*output)];
    // The copy into the pixel buffer is begun once the GPU has drawn the picture, at the start of the next
    // frame at the latest (draw() begins it before anything draws into the targets again): begun now, a
    // software renderer's copy would hold the frame loop until the whole stage was drawn.
    if (amount <= 0 && drawn.width() == frame->width() && drawn.height() == frame->height()) {
        // Nothing veils the picture: the recording reads it as drawn, with no pass.
        frame->deferReadback(drawn.framebuffer(), 0, 0);
    } else {
        veilInto(*frame, drawn, *veil, amount);
        frame->deferReadback(frame->target().framebuffer(), 0, 0);
    }
    // The frame's time is the moment it was encoded; it reaches the recorder only once read back, and
    // the completion keeps the recorder alive until then.
    const double stamp = hostSeconds();
    m_pending.push_back({{frame}, [recorder, frame, stamp](bool readBack) {
                             if (readBack) recorder->appendFrame(frame, stamp);
                         }});
}

void StageRenderer::veilInto(gl::RecordFrame& frame, const gl::RenderTarget& drawn, const gl::Program& veil,
                             double amount) {
    const std::array<float, 4> block{static_cast<float>(amount), static_cast<float>(m_theme.stage.r),
                                     static_cast<float>(m_theme.stage.g),
                                     static_cast<float>(m_theme.stage.b)};
    gl::FullScreenPass pass;
    pass.load = gl::LoadAction::dontCare;
    pass.textures[0] = drawn.texture();
    pass.buffers[0] = gl::PassBytes::of(block);
    m_encoder->draw(frame.target().framebuffer(), veil, pass);
}

void StageRenderer::presentOutput(std::optional<int> output) {
    std::shared_ptr<StageOutput> out = m_model.output();
    if (!out || !isTarget(output)) return;
    const gl::Program* copy = pipeline("fx_copy");
    if (!copy || !m_encoder) return;
    // The Live master darkens the output through its veil; the picture itself is drawn unveiled.
    const Model::State state = m_model.state();
    out->setVeil(state.liveMode ? 1.0 - state.liveMaster : 0.0);
    const gl::RenderTarget* drawable = out->drawable();
    if (!drawable) return;
    if (m_outputDark > 0.5) {
        gl::PassEncoder::clear(drawable->framebuffer(), stageColour());
        return;
    }
    const gl::RenderTarget& target = *m_targets[static_cast<std::size_t>(*output)];
    const double aspect = static_cast<double>(target.width()) / std::max(target.height(), 1);
    gl::FullScreenPass pass;
    pass.load = gl::LoadAction::clear;
    pass.clearColour = stageColour();
    pass.textures[0] = target.texture();
    pass.viewport = pixelsOf(aspectFit(
        aspect, {0, 0, static_cast<double>(drawable->width()), static_cast<double>(drawable->height())}));
    m_encoder->draw(drawable->framebuffer(), *copy, pass);
}

bool StageRenderer::renderExportFrame(const LiveEngine::Frame& frame, const Look& look,
                                      std::optional<double> dissolve, std::optional<double> glide, double dt,
                                      PixelSize drawSize, PixelSize lookSize,
                                      const std::vector<ExportOutput>& outputs,
                                      const gl::RenderTarget* preview, Completion completion) {
    if (m_mode.kind() != Mode::Kind::offline || !m_hasDevice || !m_encoder) return false;
    // Frames of earlier calls that are done go on first, keeping their order.
    finishFrames();
    if (!ensureTargets(drawSize.width, drawSize.height)) return false;
    const gl::Program* crop = pipeline("fx_crop");
    const gl::Program* copy = pipeline("fx_copy");
    if (!crop || !copy) return false;
    for (const ExportOutput& out : outputs)
        if (!out.frame) return false;

    std::optional<int> slot = renderStack(frame, lookSize.width, lookSize.height, look, dissolve, glide, dt);
    if (!slot) slot = m_lastOutput;
    if (!isTarget(slot)) return false;
    const gl::RenderTarget& drawn = *m_targets[static_cast<std::size_t>(*slot)];

    // The preview is drawn before the read-backs begin, so that their fences cover it too and reading
    // it in the completion waits for nothing.
    if (preview) {
        gl::FullScreenPass pass;
        pass.load = gl::LoadAction::dontCare;
        pass.textures[0] = drawn.texture();
        m_encoder->draw(preview->framebuffer(), *copy, pass);
    }
    std::vector<std::shared_ptr<gl::RecordFrame>> frames;
    for (const ExportOutput& out : outputs) {
        gl::RecordFrame& into = *out.frame;
        // A crop at the output's own size (the whole frame, most often) is read from the drawn picture.
        if (const auto corner =
                plainCrop(out.crop, drawn.width(), drawn.height(), into.width(), into.height())) {
            into.beginReadback(drawn.framebuffer(), (*corner)[0], (*corner)[1]);
            frames.push_back(out.frame);
            continue;
        }
        const std::array<float, 4> rect{static_cast<float>(out.crop.x), static_cast<float>(out.crop.y),
                                        static_cast<float>(out.crop.width),
                                        static_cast<float>(out.crop.height)};
        const std::array<float, 2> perPixel{static_cast<float>(out.crop.width / std::max(into.width(), 1)),
                                            static_cast<float>(out.crop.height / std::max(into.height(), 1))};
        gl::FullScreenPass pass;
        pass.load = gl::LoadAction::dontCare;
        pass.textures[0] = drawn.texture();
        pass.buffers[0] = gl::PassBytes::of(rect);
        pass.buffers[1] = gl::PassBytes::of(perPixel);
        m_encoder->draw(into.target().framebuffer(), *crop, pass);
        into.beginReadback();
        frames.push_back(out.frame);
    }
    m_pending.push_back({std::move(frames), std::move(completion)});
    return true;
}

void StageRenderer::finishFrames(double waitSeconds) {
    // Deferred copies whose pictures the GPU has drawn begin now, without waiting.
    for (PendingFrames& pending : m_pending)
        for (const std::shared_ptr<gl::RecordFrame>& frame : pending.frames) frame->beginDeferredReadback();
    while (!m_pending.empty()) {
        if (waitSeconds <= 0 && !std::all_of(m_pending.front().frames.begin(), m_pending.front().frames.end(),
                                             [](const auto& frame) { return frame->readbackReady(); }))
            break;
        // Taken out before its completion runs, which may hand on further frames.
        PendingFrames pending = std::move(m_pending.front());
        m_pending.erase(m_pending.begin());
        bool readBack = true;
        for (const std::shared_ptr<gl::RecordFrame>& frame : pending.frames)
            readBack = frame->endReadback(std::max(waitSeconds, 0.0)) && readBack;
        if (pending.completion) pending.completion(readBack);
    }
}

}  // namespace tessaron
