// The stage renderer: the one class that draws a stage with OpenGL. The main window's stage, its mirrors,
// the scene thumbnails, the mini player's device screen, the exporter and the previews each own one,
// and its Mode says which of these it serves. For a view, draw() is the application's frame loop: each
// call chooses the pace, settles the drawable size, keeps the three frame targets, lets the application
// model step (scene arming, glides, the automatic picture change), asks it for the frame of the moment,
// renders the frame's look and presents it into the view's drawable texture, which the window shows.
//
// What the renderer reads and writes of the application comes through StageRenderer::Model, so that the
// stage library does not depend on the application core and tests can count every call. Every renderer
// is used by one thread and takes no locks. GL objects are made on first use, in the context current
// then: an export's renderer is made on the main thread and draws under the export thread's context.
//
// Besides its own view, a stage renderer feeds the live recording (each finished frame, veiled by
// blackout and the Live master, into a frame of the recorder at the recorder's rate) and the output
// display (letterboxed into the output's drawable); an offline renderer draws export frames, one stack
// render cropped into every output's frame. Frames handed on are read back without stalling: the read-
// back is started after drawing, and finishFrames() ends it once the GPU has passed its fence.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "kit/theme.h"
#include "model/effect_layer.h"
#include "model/source_settings.h"
#include "model/stack.h"
#include "platform/core/uuid.h"
#include "stage/effect_passes.h"
#include "stage/live_engine.h"
#include "stage/look_model.h"
#include "stage/pipeline_cache.h"
#include "stage/recording_feed.h"
#include "stage/stage_shape.h"
#include "stage/stage_uniforms.h"

namespace tessaron {

class MediaSource;
class StageComposition;
class StageOutput;

namespace gl {
class PassEncoder;
class Program;
class RecordFrame;
class RenderTarget;
class Texture;
}  // namespace gl

class StageRenderer {
public:
    // Which kind of owner a renderer serves. Two modes are equal when their kinds are, and for scene
    // thumbnails their slots too.
    class Mode {
    public:
        enum class Kind {
            scene,    // a thumbnail of scene slot n of the current shelf
            stage,    // the main stage view: the only mode that steps the model
            mirror,   // a second view of the stage, and the mini player's device screen
            offline,  // rendering without a view: the exporter, samples and template previews
        };
        static constexpr Mode scene(int slot) { return Mode(Kind::scene, slot); }
        static constexpr Mode stage() { return Mode(Kind::stage, 0); }
        static constexpr Mode mirror() { return Mode(Kind::mirror, 0); }
        static constexpr Mode offline() { return Mode(Kind::offline, 0); }

        constexpr Kind kind() const { return m_kind; }
        constexpr int slot() const { return m_slot; }  // the scene slot; 0 for other kinds

        friend constexpr bool operator==(const Mode& a, const Mode& b) {
            return a.m_kind == b.m_kind && (a.m_kind != Kind::scene || a.m_slot == b.m_slot);
        }

    private:
        constexpr Mode(Kind kind, int slot) : m_kind(kind), m_slot(slot) {}
        Kind m_kind;
        int m_slot;
    };

    struct PixelSize {
        int width = 0;
        int height = 0;
        friend bool operator==(const PixelSize&, const PixelSize&) = default;
    };

    // One output of an export frame: the frame its writer handed out (drawn into, then read back) and
    // the part of the drawn frame it shows, in unit coordinates of the drawn frame as seen (x, y from
    // its top-left corner).
    struct ExportOutput {
        std::shared_ptr<gl::RecordFrame> frame;
        StageRect crop{0, 0, 1, 1};
    };
    // Runs once the GPU has finished a frame handed on and its pixels are read back: true when every
    // frame's read-back succeeded.
    using Completion = std::function<void(bool readBack)>;

    class Model;  // what the renderer reads and writes of the application (below)
    class View;   // the surface a view shows (below)
    struct Look;  // what one frame draws (below)

    // Makes a renderer for `model` (which must outlive it) in `mode`. The GL context current on this
    // thread is the renderer's device: without one the renderer draws nothing, makes no targets and
    // builds no programs. `library` gives the shader sources and where build failures are logged.
    StageRenderer(Model& model, Mode mode,
                  PipelineCache::Library library = PipelineCache::Library::standard());
    // A renderer that draws with the programs `programsFrom` has built and builds the ones it lacks into
    // the same store, so that renderers made one after another under one GL context (a run of offline
    // clips) compile each program once; everything else starts anew. Both must be used under that one
    // context and on its thread; `programsFrom` may go first.
    StageRenderer(Model& model, Mode mode, const StageRenderer& programsFrom);
    ~StageRenderer();
    StageRenderer(const StageRenderer&) = delete;
    StageRenderer& operator=(const StageRenderer&) = delete;

    // ---------------------------------------------------------------------------------------------
    // The frame loop

    // Draws one frame into `view` (see the .cpp for the order of its steps). Does nothing without a
    // device or when the view's drawable cannot be had. Leaves the GL framebuffer binding and viewport
    // as it found them. Thread of the renderer's context (the main thread for views).
    void draw(View& view);

    // Sets the view's frame rate: 60, 30 or 10 frames a second in mode stage (see the .cpp), 30 in every
    // other mode. The view is told only when the rate changes.
    void paceFrames(View& view);

    // The drawable size to render at: a new size (pixels) is taken only once it has stayed unchanged for
    // 0.2 s of host time (`now`, seconds), so that resizing a window does not remake the targets every
    // frame. The first call takes its size at once.
    PixelSize settleSize(double now, int width, int height);

    // Keeps three frame targets and the snapshot at width × height (pixels), remaking all four when the
    // size changes (which also drops every card's history and the last output). False, keeping the old
    // targets, without a device, for a size below 1 × 1, or when a target cannot be made.
    bool ensureTargets(int width, int height);

    // Copies targets[output] onto `drawable` with "fx_copy", scaled to its size; fills it with the
    // theme's stage colour instead when there is no such output or no copy program. In mode stage, with
    // `view` (whose drawable `drawable` is) and a target of the drawable's size, the view shows the target
    // itself instead (the copy would be the same texels), until the next draw.
    void present(std::optional<int> output, const gl::RenderTarget& drawable, View* view = nullptr);

    // Draws the stage into `texture` from the stage's last frame (the device screen). Only in mode
    // mirror; false, drawing nothing, in any other mode, or when there are no targets of the texture's
    // size, no copy program, no look or no picture.
    bool render(const gl::Texture& texture);

    // The program for the fragment shader `name` from this renderer's cache (see PipelineCache).
    const gl::Program* pipeline(std::string_view name);

    // ---------------------------------------------------------------------------------------------
    // Outputs

    // Renders one export frame (mode offline only): `look` for `frame` at the look size, into targets of
    // the draw size (pixels), then each output's crop of it into the output's frame with "fx_crop" (a
    // crop that is the output's own size of pixels on whole pixels, the whole frame most often, is read
    // back from the drawn picture itself with no pass), and the whole of it into `preview` (when given) with
    // "fx_copy"; starts every output's read-back and answers true. `completion` runs from finishFrames() once
    // the GPU is done. A stack that draws nothing shows the previous frame again. False, drawing nothing more
    // and never running the completion, in another mode, without a device, when the targets cannot be had,
    // without "fx_crop" or "fx_copy", or when there is no picture at all. Thread of the context it draws
    // under (the export thread).
    bool renderExportFrame(const LiveEngine::Frame& frame, const Look& look, std::optional<double> dissolve,
                           std::optional<double> glide, double dt, PixelSize drawSize, PixelSize lookSize,
                           const std::vector<ExportOutput>& outputs, const gl::RenderTarget* preview,
                           Completion completion);

    // Ends the read-backs of the frames handed on (recorded frames, export frames) whose GPU work is
    // done, in the order they were drawn, and runs their completions. With `waitSeconds` above 0 it waits
    // up to that long for each instead, so that every pending frame is finished. The stage's frame loop
    // calls it without waiting at the start of each frame; an exporter calls it before it blocks. Thread
    // of the renderer's context.
    void finishFrames(double waitSeconds = 0);
    // Frames handed on whose completions have not run yet.
    std::size_t pendingFrames() const { return m_pending.size(); }

    // ---------------------------------------------------------------------------------------------
    // What a frame draws: the frame's look (stage/frame_look.h) and the stack's composition
    // (stage/stage_composition.h).

    // The look of this frame, or none when there is nothing to draw (the view then shows the stage colour).
    std::optional<Look> look();

    // Renders `look` for `frame` at a stage of width × height pixels into the targets and answers the
    // index of the target holding the picture, or none when nothing could be drawn. `dissolve`: a pending
    // crossfade length (seconds); `glide`: a running scene glide's length (seconds); `dt`: seconds since
    // the previous frame.
    std::optional<int> renderStack(const LiveEngine::Frame& frame, int width, int height, const Look& look,
                                   std::optional<double> dissolve, std::optional<double> glide, double dt);

    // Draws one card list from targets[input] on, adding the id of every card drawn to `drawn`, and
    // answers the index of the target holding its result (stage/effect_passes.h). Only while renderStack
    // runs; outside it nothing is drawn and `input` is answered.
    int renderLayers(const std::vector<EffectLayer>& cards, const Uuid& listId, int input,
                     const StageUniforms& block, std::set<Uuid>& drawn);

    // The composition's eased levels, stack targets and source state (for tests and diagnostics).
    const StageComposition& composition() const { return *m_composition; }
    // The effect passes: card presences, per-card state, auxiliary textures and the card previews.
    const EffectPasses& effects() const { return *m_effects; }

    // The Live mode's switch and intensity the card lists are drawn with. A view's renderer takes them
    // from its model on every frame; an offline renderer keeps what its owner gave it (an export the
    // values it was queued with), never reading the model from its own thread.
    void setLiveIntensity(EffectPasses::LiveIntensity live) { m_live = live; }
    EffectPasses::LiveIntensity liveIntensity() const { return m_live; }

    // ---------------------------------------------------------------------------------------------
    // State

    const Theme& theme() const { return m_theme; }
    // The palette of the frame; the owning view sets it whenever its theme changes.
    void setTheme(const Theme& theme) { m_theme = theme; }
    const Mode& mode() const { return m_mode; }
    bool hasDevice() const { return m_hasDevice; }
    // The eased blackout of the outputs, 0…1 (the stage view itself never darkens).
    double outputDark() const { return m_outputDark; }
    // The three frame targets (empty until the first frame with a size).
    const std::vector<std::unique_ptr<gl::RenderTarget>>& targets() const { return m_targets; }
    const gl::RenderTarget* snapshot() const { return m_snapshot.get(); }
    // The index of the target holding the last finished picture.
    std::optional<int> lastOutput() const { return m_lastOutput; }
    std::optional<PixelSize> settledSize() const { return m_settledSize; }
    // Host seconds of the last drawn frame; 0 before the first.
    double lastDraw() const { return m_lastDraw; }

private:
    StageRenderer(Model& model, Mode mode, std::shared_ptr<PipelineCache> pipelines);
    // dt of a frame drawn at host time `now`: 1/60 for the first, else the time since the last one, at
    // most 0.1 s. Records `now` as the last draw.
    double stepTime(double now);
    std::array<float, 4> stageColour() const;
    // Feeds the live recording and the output display with targets[output] (stage mode, from present).
    void recordFrame(std::optional<int> output);
    // Draws `drawn` into a recorded frame veiled by `amount` (0…1) of the stage colour with "fx_veil".
    void veilInto(gl::RecordFrame& frame, const gl::RenderTarget& drawn, const gl::Program& veil,
                  double amount);
    void presentOutput(std::optional<int> output);
    bool isTarget(std::optional<int> output) const;

    Theme m_theme = Theme::dusk();
    Model& m_model;
    Mode m_mode;
    double m_outputDark = 0;  // 0…1
    bool m_hasDevice = false;
    std::shared_ptr<PipelineCache> m_pipelines;  // never null; shared with renderers made from this one
    std::unique_ptr<gl::PassEncoder> m_encoder;  // present with a device; its GL objects come on first use
    std::vector<std::unique_ptr<gl::RenderTarget>> m_targets;
    std::unique_ptr<gl::RenderTarget> m_snapshot;  // the previous look's picture, for its fade
    std::map<Uuid, std::unique_ptr<gl::RenderTarget>> m_histories;  // per card; dropped with the targets
    double m_lastDraw = 0;                                          // host seconds
    double m_lastRecorded = 0;                                      // host seconds
    bool m_started = false;                                         // a frame has been rendered
    std::optional<int> m_lastOutput;
    double m_fade = 0;           // the running look-change fade, 1 down to 0
    double m_fadeLength = 0.45;  // seconds
    bool m_holdingBackdrop = false;
    bool m_needsBackdropClear = false;
    std::optional<PixelSize> m_settledSize;
    PixelSize m_askedSize;
    double m_sizeMovedAt = 0;  // host seconds
    std::unique_ptr<StageComposition> m_composition;
    std::unique_ptr<EffectPasses> m_effects;
    EffectPasses::LiveIntensity m_live;
    // What renderLayers draws with while renderStack runs.
    struct LayerFrame {
        const LiveEngine::Frame* frame = nullptr;
        int width = 0;
        int height = 0;
        std::optional<double> glide;
        double dt = 0;
    };
    std::optional<LayerFrame> m_layerFrame;
    std::shared_ptr<MediaSource> m_previewMedia;  // a thumbnail's picture that is not on stage
    // Frames handed on whose read-back has begun, oldest first.
    struct PendingFrames {
        std::vector<std::shared_ptr<gl::RecordFrame>> frames;
        Completion completion;
    };
    std::vector<PendingFrames> m_pending;

    friend class StageRendererProbe;  // tests reach the fade fields that the look sets
};

// What a renderer reads and writes of the application model. The application implements it over
// AppModel; every default is inert (nothing stepped, an empty frame), which is what an offline renderer
// whose owner hands it its frames needs. What the look reads comes from LookModel. Called on the
// renderer's thread only.
class StageRenderer::Model : public LookModel {
public:
    // The model's switches as one frame reads them.
    struct State {
        StageQuality quality = StageQuality::full;
        bool blackout = false;
        bool frozen = false;
        bool outputOpen = false;             // the stage's output display is open
        bool exporting = false;              // the export sheet is exporting
        std::optional<PixelSize> recording;  // width × height of the running recording
        bool liveMode = false;               // Live mode is on
        double liveMaster = 1;               // the Live master, 0…1: outputs are veiled by 1 − it
    };

    virtual ~Model() = default;

    virtual State state() const { return {}; }
    // The stage view's drawable size in pixels (mode stage only).
    virtual void setStagePixels(int /*width*/, int /*height*/) {}
    // Scene arming, glides, markers and the part loop, at host time `now` (seconds). Runs on every stage
    // frame, frozen or not.
    virtual void stepSceneArming(double /*now*/) {}
    // The frame of the moment at `date` (seconds since the reference date), stepping the live engine.
    virtual LiveEngine::Frame frame(double /*date*/) { return LiveEngine::Frame::empty(); }
    // The stage's last frame, which mirrors and thumbnails reuse; none before the first stage frame.
    virtual std::optional<LiveEngine::Frame> lastFrame() const { return std::nullopt; }
    virtual void setLastFrame(const LiveEngine::Frame& /*frame*/) {}
    // The automatic picture change at host time `now`, right after the frame was made (not while frozen).
    virtual void stepPictureAuto(double /*now*/, const LiveEngine::Frame& /*frame*/) {}
    // The running glide's length in seconds, none when nothing glides.
    virtual std::optional<double> glideSeconds() const { return std::nullopt; }
    // The pending crossfade length in seconds, which this call clears: one frame uses it.
    virtual std::optional<double> takePendingDissolve() { return std::nullopt; }
    // The Live mode's switch and intensity (views read them on every frame; main thread).
    virtual EffectPasses::LiveIntensity liveIntensity() const { return {}; }
    // A card's preview was copied into the GL texture `textureName` (128 × 72; mode stage only).
    virtual void setCardPreview(const Uuid& /*card*/, unsigned /*textureName*/) {}
    // The running live recording, none when nothing records. Frames handed on keep it alive until
    // they reach it.
    virtual std::shared_ptr<RecordingFeed> recorder() { return nullptr; }
    // The open output display, none when the stage is shown nowhere else.
    virtual std::shared_ptr<StageOutput> output() { return nullptr; }
};

// The surface of a view: its drawable size and visibility, its frame rate, and the drawable texture that
// the window shows. The owner sets the size and visibility before each draw and shows texture() after
// it (upright through showTexture, which flips GL's bottom-up rows). GL objects are made under the
// renderer's context.
class StageRenderer::View {
public:
    View();
    ~View();
    View(View&&) noexcept;
    View& operator=(View&&) noexcept;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    int width = 0;  // drawable pixels
    int height = 0;
    bool hasWindow = true;  // the view is in a window
    bool visible = true;    // false while the window is hidden or minimised
    // Told each new rate (60, 30 or 10 frames a second): the application hands it to the window host.
    std::function<void(int framesPerSecond)> paceChanged;

    int preferredFramesPerSecond() const { return m_framesPerSecond; }
    // Stores the rate and tells paceChanged.
    void setPreferredFramesPerSecond(int framesPerSecond);

    // The drawable for this frame at width × height, kept while the size stays (a new one starts opaque
    // black); null when the size is below 1 × 1 or no target can be made.
    const gl::RenderTarget* currentDrawable();
    // The picture presented last: the drawable's, or the renderer's target that holds it; null before
    // the first frame. Kept until the renderer draws again.
    const gl::Texture* texture() const;

private:
    friend class StageRenderer;
    int m_framesPerSecond = 60;
    std::unique_ptr<gl::RenderTarget> m_drawable;
    const gl::RenderTarget* m_shownTarget = nullptr;  // the renderer's target shown in place of the drawable
};

// What one frame draws, made by look(): the stack as drawn with its base cards, the kind of its base
// source as drawn, the base picture's texture and identity, and each picture or video layer's texture.
struct StageRenderer::Look {
    Stack stack;
    std::vector<EffectLayer> baseCards;
    SourceKind kind = SourceKind::ground;
    const gl::Texture* basePicture = nullptr;          // when the base source shows a picture
    const void* basePictureIdentity = nullptr;         // which media source it came from
    std::map<Uuid, const gl::Texture*> layerTextures;  // by media layer id
};

}  // namespace tessaron
