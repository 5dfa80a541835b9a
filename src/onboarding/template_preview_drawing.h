// How one template preview is drawn: a fresh offline stage renderer in the template's palette and a
// fresh live engine on a clock of its own, three seconds of look at 30 frames a second from a fixed
// point of the song, and the last frame read back once. The GL drawing of a batch holds the worker's
// own offscreen context and the stage picture, loaded once for the batch.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "onboarding/template_previews.h"
#include "stage/stage_renderer.h"

namespace tessaron {

class TextureFiles;
class TextureSource;

namespace gl {
class OffscreenContext;
}

// One step of a preview's clock: the engine's date (seconds since the reference date), the song time
// (seconds), the tempo (beats a minute) and whether the music plays.
struct PreviewStep {
    double date = 0;
    double songTime = 0;
    double bpm = 120;
    bool playing = false;
};

// The clock of a preview: the priming step 1/30 s before the date 1000 s, then the 90 frames' steps
// 1/30 s apart from it. With a song, from the smaller of 0.3 × its duration and 40 s at its tempo (120
// without one), playing; without, from 0 at 120, not playing. Any thread.
std::vector<PreviewStep> previewSteps(const SongAnalysis* song);

// What a preview draws of a template: its stack and base cards over its own source, except that a
// picture source shows `picture` (the stage's) only when it names no file of its own, and is drawn as
// aura otherwise or when `picture` is null. No picture or video layer gets a picture. Any thread.
StageRenderer::Look previewLook(const Template& look, const gl::Texture* picture);

// Draws one preview in the GL context current on this thread: none without one, when the last of the
// 90 frames gives no picture (a frame that fails earlier is skipped), when `stop` turns true, or when
// `fails(i)` says frame i fails (for tests). The picture is kWidth × kHeight RGBA, top row first, opaque.
std::optional<gl::Image> drawPreview(const Template& look, const std::shared_ptr<const SongAnalysis>& song,
                                     const gl::Texture* picture, const std::atomic<bool>* stop = nullptr,
                                     const std::function<bool(int frame)>& fails = {});

// The GL drawing of a batch: the worker's offscreen context, made when the batch starts, and the stage
// picture, loaded from its file at the first template that shows it.
class PreviewDrawing final : public TemplatePreviews::Drawing {
public:
    static constexpr int kFrames = 90;  // three seconds at 30 frames a second

    // Makes the context current on the calling thread (the worker); null when none can be had.
    static std::unique_ptr<TemplatePreviews::Drawing> make();

    // As make(), with frames failing where `fails` says (for tests).
    static std::unique_ptr<TemplatePreviews::Drawing> failing(std::function<bool(int frame)> fails);

    ~PreviewDrawing() override;
    std::optional<gl::Image> draw(const Template& look, const TemplatePreviews::Against& against,
                                  const std::atomic<bool>& stop) override;

private:
    PreviewDrawing(std::unique_ptr<gl::OffscreenContext> context, std::function<bool(int)> fails);
    const gl::Texture* stagePicture(const TemplatePreviews::Against& against);

    std::unique_ptr<gl::OffscreenContext> m_context;  // declared first: goes last
    std::unique_ptr<TextureFiles> m_files;
    std::unique_ptr<TextureSource> m_picture;
    const gl::Texture* m_pictureTexture = nullptr;
    bool m_pictureTried = false;
    std::function<bool(int)> m_fails;
};

}  // namespace tessaron
