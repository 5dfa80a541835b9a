/*
 * Draws one short clip frame by frame and encodes it to a movie file. WelcomeClipWriter::write()
 * steps a LiveEngine on a made-up beat, asks ClipLooks for the look at that time, renders it
 * offline, reads the pixels back and hands them to the encoder as BGRA. One clip gets a further
 * pass over the pixels read back, in miniPicture(), and another shows a texture painted by
 * softLights(). ClipLooks remembers the last scene, so frames must be asked for in time order. The
 * compiled programs stay with the writer and are shared by the renderer made for each clip.
 */
#include "welcome_clip_drawing.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "kit/theme.h"
#include "model/media_layer.h"
#include "model/stack.h"
#include "model/template.h"
#include "onboarding/sample_stage.h"
#include "onboarding/template_preview_drawing.h"
#include "platform/gl/current_context.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texture.h"
#include "platform/media/movie_encoder.h"
#include "stage/live_engine.h"
#include "stage/stage_renderer.h"

namespace tessaron::tools {
namespace {

constexpr double kClipDate = 1000;      // reference-date seconds of the first frame
constexpr double kSceneDissolve = 0.1;  // seconds: the crossfade of a scene switch in "live"
constexpr int kPictureWidth = 320;      // pixels of the picture layer in "layers"
constexpr int kPictureHeight = 180;

// Overrides nothing, so the renderer gets the base class's answers; what to draw reaches it
// through the look passed to renderStack().
class ClipInertModel final : public StageRenderer::Model {};

// Eases from 0 to 1 with no slope at either end, so a movement starts and stops gently: 0.25 gives
// 0.156 and 0.5 gives 0.5. Input outside 0 to 1 holds at the nearer end.
double clipSmoothstep(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

// Clamps before the cast, since summed glows can pass 1 and would wrap round in a byte. Halves
// round up: 0.5 becomes 127.5, then 128.
std::uint8_t clipByte(double value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

// Soft round lights in the theme's palette on black (screened over a stage, black adds nothing): the
// picture of the "layers" clip. GL's rows, bottom first; the pattern needs no particular way up.
std::vector<std::uint8_t> softLights(const Theme& theme) {
    // The centre is in fractions of the picture's width and height, the radius in fractions of its
    // height.
    struct Light {
        double x, y, radius;
    };
    static constexpr std::array<Light, 7> lights{{{0.18, 0.30, 0.16},
                                                  {0.42, 0.68, 0.22},
                                                  {0.70, 0.35, 0.18},
                                                  {0.88, 0.75, 0.14},
                                                  {0.30, 0.85, 0.10},
                                                  {0.58, 0.12, 0.12},
                                                  {0.95, 0.20, 0.09}}};
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kPictureWidth) * kPictureHeight * 4);
    const double aspect = static_cast<double>(kPictureWidth) / kPictureHeight;
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            const double u = (x + 0.5) / kPictureWidth;
            const double v = (y + 0.5) / kPictureHeight;
            double r = 0, g = 0, b = 0;
            for (std::size_t i = 0; i < lights.size(); ++i) {
                const Light& light = lights[i];
                // Scaled by the aspect (320 ÷ 180, about 1.78) so that both distances are in
                // picture heights and the lights come out round, not stretched.
                const double dx = (u - light.x) * aspect;
                const double dy = v - light.y;
                const double d = std::sqrt(dx * dx + dy * dy) / light.radius;
                // A bell curve with no cut-off: 1 at the centre, about 0.08 at the radius.
                // Neighbouring lights overlap and add up.
                const double glow = std::exp(-2.5 * d * d);
                // Wraps round when the palette has fewer colours than there are lights; the
                // palette must not be empty.
                const RGB& colour = theme.palette[i % theme.palette.size()];
                r += colour.r * glow;
                g += colour.g * glow;
                b += colour.b * glow;
            }
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kPictureWidth + x) * 4];
            p[0] = clipByte(r);
            p[1] = clipByte(g);
            p[2] = clipByte(b);
            p[3] = 255;
        }
    }
    return rgba;
}

// The "mini" clip's frame at `fraction` of the clip: the stage picture shrinking, from a fifth of the
// way to a little past half, from the whole frame into a screen a third as large in the bottom-right
// corner, framed, over the theme's background. Both pictures RGBA, top row first.
std::vector<std::uint8_t> miniPicture(const std::vector<std::uint8_t>& stage, int width, int height,
                                      double fraction, const Theme& theme) {
    // 0 up to a fifth of the clip and 1 from 0.55 on; at 0.375 it is halfway, 0.5. Everything
    // below is blended by this one value, so size, place and border move together.
    const double e = clipSmoothstep((fraction - 0.2) / 0.35);
    const double margin = 0.07 * height;
    const double small = 0.34;
    const double w = width * (1 - e) + width * small * e;
    const double h = height * (1 - e) + height * small * e;
    // At e = 0 the screen covers the frame from its top-left corner. At e = 1 in an 852 by 470
    // frame it is about 290 by 160 with its corner near (529, 277), which leaves the same margin
    // of 33 pixels to the right and below.
    const double left = (width - margin - w) * e;
    const double top = (height - margin - h) * e;
    // Grows with the shrink from nothing; the floor of 1 keeps the finished border at least a
    // pixel wide in a small frame. At a height of 470 it ends at 5.6 pixels.
    const double border = std::max(1.0, 0.012 * height) * e;

    const std::array<std::uint8_t, 3> bg{clipByte(theme.bg.r), clipByte(theme.bg.g), clipByte(theme.bg.b)};
    const RGB body = theme.isLight ? theme.ink : theme.chip.movedTowards(theme.ink, 0.25);
    const std::array<std::uint8_t, 3> frame{clipByte(body.r), clipByte(body.g), clipByte(body.b)};

    std::vector<std::uint8_t> out(stage.size());
    // Does no bounds check: the clamps on the sample position and its neighbours below keep it
    // inside the picture.
    const auto at = [&](int x, int y) { return &stage[(static_cast<std::size_t>(y) * width + x) * 4]; };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &out[(static_cast<std::size_t>(y) * width + x) * 4];
            p[3] = 255;
            // Tests the pixel's centre, so a screen edge that falls between pixels gives each
            // pixel to one side only.
            const double px = x + 0.5, py = y + 0.5;
            const bool inScreen = px >= left && px < left + w && py >= top && py < top + h;
            const bool inFrame =
                px >= left - border && px < left + w + border && py >= top - border && py < top + h + border;
            if (!inScreen) {
                const std::array<std::uint8_t, 3>& fill = inFrame && border > 0 ? frame : bg;
                std::copy(fill.begin(), fill.end(), p);
                continue;
            }
            // Bilinear sample of the stage at the matching point.
            const double sx = std::clamp((px - left) / w * width - 0.5, 0.0, width - 1.0);
            // The half pixel taken off turns a centre back into an index. With the screen still at
            // full size the position is then the pixel's own, and the stage passes through
            // unchanged.
            const double sy = std::clamp((py - top) / h * height - 0.5, 0.0, height - 1.0);
            const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
            // In the last column or row the neighbour is the pixel itself, so nothing is read past
            // the edge.
            const int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
            const double fx = sx - x0, fy = sy - y0;
            for (int c = 0; c < 3; ++c) {
                // Blends along the two rows first, then between them. The weights add up to 1, so
                // the result stays within a byte and needs no clamp.
                const double top0 = at(x0, y0)[c] * (1 - fx) + at(x1, y0)[c] * fx;
                const double bottom = at(x0, y1)[c] * (1 - fx) + at(x1, y1)[c] * fx;
                p[c] = static_cast<std::uint8_t>(std::lround(top0 * (1 - fy) + bottom * fy));
            }
        }
    }
    return out;
}

// What one clip draws, frame by frame.
class ClipLooks {
public:
    ClipLooks(std::string clip, const WelcomeClipShape& shape) : m_clip(std::move(clip)), m_shape(shape) {
        const Stack starter = Stack::starter();
        // Built once for the clip; at() indexes the scenes only for "live", so they may stay empty
        // for the others.
        if (m_clip == "live") m_scenes = Template::scenesFrom(starter);
        if (m_clip == "layers") {
            SourceSettings lights;
            lights.kind = SourceKind::picture;
            // One layer serves the whole clip, because at() uses its id as the key under which the
            // renderer finds the texture.
            MediaLayer layer(lights);
            layer.mixReacts = true;
            m_layer = layer;
        }
    }

    // Must be asked before drawing: at() has no branch for "music" or "mini", which both take the
    // plain starter look, so an unknown name would draw that too.
    bool known() const {
        static constexpr std::array<const char*, 6> names{"music", "cards", "layers",
                                                          "live",  "mini",  "templates"};
        return std::find(names.begin(), names.end(), m_clip) != names.end();
    }
    bool wantsPicture() const { return m_layer.has_value(); }

    // The look at `seconds`, with the picture layer's texture when the clip has one; `dissolve` is set
    // on a frame that switches scenes.
    StageRenderer::Look at(double seconds, const gl::Texture* picture, std::optional<double>& dissolve) {
        dissolve.reset();
        StageRenderer::Look look;
        Stack stack = Stack::starter();
        if (m_clip == "cards") {
            // The aura alone for a moment, then one card after another, evenly over the clip.
            const std::size_t cards = stack.layers.size();
            const double first = 0.4;
            const double gap =
                (m_shape.seconds - 2 * first) / static_cast<double>(std::max<std::size_t>(cards, 1));
            // Counts the cards due by now. In a clip of 4 seconds with four cards the gap is 0.8,
            // so they come on at 0.4, 1.2, 2.0 and 2.8, and the full stack stays for the last 1.2
            // seconds. Before 0.4 the count is 0.
            const auto on = static_cast<std::size_t>(
                std::clamp(std::floor((seconds - first) / gap) + 1, 0.0, static_cast<double>(cards)));
            stack.layers.resize(on);
        } else if (m_clip == "layers") {
            // The first quarter shows the starter look alone, so the layer is seen to arrive: at 1
            // second in a clip of 4.
            if (seconds >= 0.25 * m_shape.seconds && m_layer) {
                stack.upper.push_back(*m_layer);
                if (picture) look.layerTextures[m_layer->id] = picture;
            }
        } else if (m_clip == "live") {
            const auto beat = static_cast<std::size_t>(std::floor(seconds * SampleStage::kBeatsPerSecond));
            // The scenes repeat when the beats outnumber them: with four, beat 5 shows scene 1.
            const std::size_t scene = beat % m_scenes.size();
            // The first frame has no scene before it and so starts without a crossfade.
            if (m_lastScene && *m_lastScene != scene) dissolve = kSceneDissolve;
            m_lastScene = scene;
            stack = m_scenes[scene];
        } else if (m_clip == "templates") {
            const std::vector<Template>& looks = Template::builtIn();
            const double each = m_shape.seconds / static_cast<double>(looks.size());
            // Nine looks over 4 seconds last 0.44 seconds each, so second 1.0 shows index 2. The
            // upper limit holds the last look should rounding carry the quotient past the end.
            const auto index =
                std::min(static_cast<std::size_t>(std::max(seconds, 0.0) / each), looks.size() - 1);
            // previewLook() gives the whole look, so the stack handling below is skipped.
            return previewLook(looks[index], nullptr);
        }
        look.stack = stack;
        look.baseCards = stack.layers;
        look.kind = stack.source.kind;
        return look;
    }

private:
    std::string m_clip;
    WelcomeClipShape m_shape;
    std::vector<Stack> m_scenes;
    std::optional<std::size_t> m_lastScene;
    std::optional<MediaLayer> m_layer;
};

// Returns false so that a caller can report and leave in one statement; `problem` may be null.
bool clipFailure(std::string* problem, std::string text) {
    if (problem) *problem = std::move(text);
    return false;
}

}  // namespace

// The renderer that keeps the programs every clip's renderer draws with; it draws nothing itself.
struct WelcomeClipWriter::Programs {
    Programs()
        : model(std::make_unique<ClipInertModel>()), renderer(*model, StageRenderer::Mode::offline()) {}
    std::unique_ptr<StageRenderer::Model> model;  // declared before the renderer that holds it
    StageRenderer renderer;
};

WelcomeClipWriter::WelcomeClipWriter() = default;
// Defined here, where Programs is complete: the unique_ptr cannot destroy a type that is only
// declared, as it is in the header.
WelcomeClipWriter::~WelcomeClipWriter() = default;

// The temporary writer keeps its programs for this call only, so for several clips one shared
// WelcomeClipWriter spares the repeated compiling.
bool writeWelcomeClip(const std::filesystem::path& file, const std::string& clip, const std::string& themeId,
                      const WelcomeClipShape& shape, std::string* problem) {
    return WelcomeClipWriter().write(file, clip, themeId, shape, problem);
}

bool WelcomeClipWriter::write(const std::filesystem::path& file, const std::string& clip,
                              const std::string& themeId, const WelcomeClipShape& shape,
                              std::string* problem) {
    const std::string name = themeId + "-" + clip;
    if (!gl::hasCurrentContext()) return clipFailure(problem, name + ": no GL context");
    ClipLooks looks(clip, shape);
    if (!looks.known()) return clipFailure(problem, name + ": no such clip");
    // Written as a negated comparison so that a length that is not a number is refused as well.
    if (shape.width < 2 || shape.height < 2 || shape.width % 2 || shape.height % 2 || shape.fps < 1 ||
        !(shape.seconds > 0))
        return clipFailure(problem, name + ": the size must be even and the length above 0");

    const Theme& theme = Theme::named(themeId);
    if (!m_programs) m_programs = std::make_unique<Programs>();
    ClipInertModel model;  // declared before the renderer that holds it
    StageRenderer renderer(model, StageRenderer::Mode::offline(), m_programs->renderer);
    if (!renderer.hasDevice()) return clipFailure(problem, name + ": no GL device");
    renderer.setTheme(theme);

    // Declared outside the loop because the looks hold only a bare pointer to it; it must outlive
    // the last frame drawn.
    std::unique_ptr<gl::Texture> picture;
    if (looks.wantsPicture()) {
        picture = std::make_unique<gl::Texture>(kPictureWidth, kPictureHeight, gl::TextureFormat::rgba8);
        picture->upload(softLights(theme).data());
    }

    MovieEncoder::Settings settings;
    settings.file = file;
    settings.width = shape.width;
    settings.height = shape.height;
    settings.fps = shape.fps;
    settings.queueLimit = 4;
    std::string error;
    std::unique_ptr<MovieEncoder> encoder = MovieEncoder::open(settings, &error);
    if (!encoder) return clipFailure(problem, name + ": " + error);

    SampleStage::Coordinator beat(0);  // only its made-up reading is used: no renderer, no GL
    // A fresh engine for each clip, so no state carries over from the clip before.
    LiveEngine engine;
    const double step = 1.0 / shape.fps;
    // 4 seconds at 30 a second make 120 frames; the last starts at 3.97, so the clip's end itself
    // is never drawn.
    const auto frames = static_cast<int>(std::lround(shape.seconds * shape.fps));
    std::vector<std::uint8_t> bgra;
    for (int i = 0; i < frames; ++i) {
        // Worked out from the frame number rather than summed up, so rounding errors do not build
        // up along the clip.
        const double seconds = i * step;
        const LiveEngine::Frame& frame =
            engine.step(kClipDate + seconds, false, nullptr, beat.reading(seconds), 0, SampleStage::kTempo);
        std::optional<double> dissolve;
        const StageRenderer::Look look = looks.at(seconds, picture.get(), dissolve);
        if (!renderer.ensureTargets(shape.width, shape.height)) {
            // The encoder is open from here on, so a failure inside the loop cancels it before
            // returning.
            encoder->cancel();
            return clipFailure(problem, name + ": no stage targets");
        }
        std::optional<int> output =
            renderer.renderStack(frame, shape.width, shape.height, look, dissolve, std::nullopt, step);
        // When this frame gives no output, the last one is shown again; the clip fails only if
        // there is none to repeat.
        if (!output) output = renderer.lastOutput();
        if (!output || *output < 0 || static_cast<std::size_t>(*output) >= renderer.targets().size()) {
            encoder->cancel();
            return clipFailure(problem, name + ": frame " + std::to_string(i) + " draws nothing");
        }
        gl::Image image = renderer.targets()[static_cast<std::size_t>(*output)]->framebuffer().read();
        // Done on the pixels read back, after the stage is drawn at full size. In a clip of 4
        // seconds the shrink runs from 0.8 to 2.2.
        if (clip == "mini")
            image.rgba = miniPicture(image.rgba, shape.width, shape.height, seconds / shape.seconds, theme);
        bgra.resize(image.rgba.size());
        // Swaps red and blue for the encoder and makes every pixel opaque, whatever alpha the
        // stage left.
        for (std::size_t k = 0; k + 3 < image.rgba.size(); k += 4) {
            bgra[k] = image.rgba[k + 2];
            bgra[k + 1] = image.rgba[k + 1];
            bgra[k + 2] = image.rgba[k];
            bgra[k + 3] = 255;
        }
        // The writer converts on this thread and encodes on its own: wait for room behind it.
        while (!encoder->videoReady() && !encoder->failure())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        encoder->addFrame(bgra.data(), shape.width * 4, seconds);
    }
    picture.reset();
    // Removes the unfinished file. An error in removing it is dropped, so that the caller gets the
    // encoder's own reason.
    if (const std::optional<std::string> failure = encoder->finish()) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return clipFailure(problem, name + ": " + *failure);
    }
    return true;
}

}  // namespace tessaron::tools
