// The passes of a frame, as the frames program in tools/ draws them: "black" is the case with its printed
// cards left out (what lies under them shows), "white" the same with each card's rectangle plain opaque
// white, and "uv" says for each pixel which card shows there (blue: none, half the J-card, full the
// label), where on it (red and green, 16 bits) and how much of the card's colour reaches the picture
// (alpha). Everything between a card and the picture (the plastic, the shading, the gloss) is the same
// for every card colour x: the picture is share · x + the rest, so with the card's own premultiplied
// colour c of coverage a laid over what lies under it, the pixel is share · c + (1 − a) · black +
// a · (white − share). "tape_compose" works that out for two frames and blends them.
#include "library/tape_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <list>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/main_queue.h"
#include "platform/core/resources.h"
#include "platform/core/serial_queue.h"
#include "platform/gl/current_context.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/full_screen_triangle.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/program.h"
#include "platform/gl/texture.h"
#include "shaders/tape/tape_shaders.h"
#include "tapes/tape_jcard.h"
#include "tapes/tape_label.h"
#include "tapes/tape_painter.h"
#include "tapes/tape_surface.h"

namespace tessaron {

// Named rather than file-local, as TapeRender::State holds them.
namespace tape_render_detail {

std::size_t combine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

struct ArtKey {
    TapeFacts facts;
    TapeStyle style = TapeStyle::classic;
    friend bool operator==(const ArtKey&, const ArtKey&) = default;
};

struct ArtKeyHash {
    std::size_t operator()(const ArtKey& k) const {
        return combine(std::hash<TapeFacts>{}(k.facts), static_cast<std::size_t>(k.style));
    }
};

struct PictureKey {
    ArtKey look;
    int frame = 0;
    int eighth = 0;
    int width = 0;
    friend bool operator==(const PictureKey&, const PictureKey&) = default;
};

struct PictureKeyHash {
    std::size_t operator()(const PictureKey& k) const {
        std::size_t h = ArtKeyHash{}(k.look);
        h = combine(h, static_cast<std::size_t>(k.frame));
        h = combine(h, static_cast<std::size_t>(k.eighth));
        return combine(h, static_cast<std::size_t>(k.width));
    }
};

// A plain 2D texture (RGBA8 or RGBA16, linear, clamped, optionally mipmapped), rows from the top: a
// texture coordinate of 0 is the picture's top. Made and deleted in the render's context.
class PlainTexture {
public:
    PlainTexture() = default;
    PlainTexture(const std::uint8_t* rgba, int width, int height, bool sixteen, bool mipmaps) {
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glGenTextures(1, &m_id);
        glBindTexture(GL_TEXTURE_2D, m_id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, sixteen ? GL_RGBA16 : GL_RGBA8, width, height, 0, GL_RGBA,
                     sixteen ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, rgba);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }
    // Premultiplied RGBA8 with its whole mip chain given, level 0 first.
    explicit PlainTexture(const std::vector<PremultipliedPixels>& levels) {
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glGenTextures(1, &m_id);
        glBindTexture(GL_TEXTURE_2D, m_id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (std::size_t level = 0; level < levels.size(); ++level)
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, levels[level].width,
                         levels[level].height, 0, GL_RGBA, GL_UNSIGNED_BYTE, levels[level].rgba.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }
    PlainTexture(PlainTexture&& other) noexcept : m_id(std::exchange(other.m_id, 0)) {}
    PlainTexture& operator=(PlainTexture&& other) noexcept {
        if (this != &other) {
            release();
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    ~PlainTexture() { release(); }
    PlainTexture(const PlainTexture&) = delete;
    PlainTexture& operator=(const PlainTexture&) = delete;
    GLuint id() const { return m_id; }

private:
    void release() {
        if (m_id) glDeleteTextures(1, &m_id);
        m_id = 0;
    }
    GLuint m_id = 0;
};

}  // namespace tape_render_detail

namespace {

constexpr double kArtUnit = 8;

tape_render_detail::PlainTexture passPicture(const StraightPicture& picture) {
    return tape_render_detail::PlainTexture(picture.samples.data(), picture.width, picture.height,
                                            picture.bits == 16, false);
}

// The mip chain of a premultiplied picture, itself first, down to 1 × 1: each level halves the one above
// (rounding down) by averaging 2 × 2 pixels, the last row or column of an odd edge counted again. Any
// thread.
std::vector<PremultipliedPixels> mipChain(PremultipliedPixels top) {
    std::vector<PremultipliedPixels> levels;
    levels.push_back(std::move(top));
    while (levels.back().width > 1 || levels.back().height > 1) {
        const PremultipliedPixels& above = levels.back();
        PremultipliedPixels below;
        below.width = std::max(above.width / 2, 1);
        below.height = std::max(above.height / 2, 1);
        below.rgba.resize(static_cast<std::size_t>(below.width) * static_cast<std::size_t>(below.height) * 4);
        std::uint8_t* out = below.rgba.data();
        for (int y = 0; y < below.height; ++y) {
            const int y0 = std::min(2 * y, above.height - 1), y1 = std::min(2 * y + 1, above.height - 1);
            for (int x = 0; x < below.width; ++x) {
                const int x0 = std::min(2 * x, above.width - 1), x1 = std::min(2 * x + 1, above.width - 1);
                const std::uint8_t *a = above.pixel(x0, y0), *b = above.pixel(x1, y0),
                                   *c = above.pixel(x0, y1), *d = above.pixel(x1, y1);
                for (int k = 0; k < 4; ++k)
                    *out++ = static_cast<std::uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) / 4);
            }
        }
        levels.push_back(std::move(below));
    }
    return levels;
}

// A look's J-card and label as pixels with their mip chains; none when either could not be drawn. Any
// thread.
struct ArtPixels {
    std::vector<PremultipliedPixels> jcard;
    std::vector<PremultipliedPixels> label;
};

std::optional<PremultipliedPixels> painted(TapePainter& painter) {
    cairo_surface_t* target = cairo_get_target(painter.cairo());
    cairo_surface_flush(target);
    PremultipliedPixels pixels = pixelsOf(target);
    if (pixels.rgba.empty() || pixels.width < 1 || pixels.height < 1) return std::nullopt;
    return pixels;
}

std::optional<ArtPixels> paintArt(const TapeFacts& facts, TapeStyle style) {
    TapePainter jcardPainter(TapeJCard::kWidth * kArtUnit, TapeJCard::kHeight * kArtUnit, 1);
    TapeJCard{facts, style, kArtUnit}.draw(jcardPainter);
    std::optional<PremultipliedPixels> jcard = painted(jcardPainter);
    if (!jcard) return std::nullopt;
    TapePainter labelPainter(TapeLabel::kWidth * kArtUnit, TapeLabel::kHeight * kArtUnit, 1);
    TapeLabel{facts, style, kArtUnit}.draw(labelPainter);
    std::optional<PremultipliedPixels> label = painted(labelPainter);
    if (!label) return std::nullopt;
    return ArtPixels{mipChain(std::move(*jcard)), mipChain(std::move(*label))};
}

std::string frameFile(std::string_view pass, int frame) {
    char name[64];
    std::snprintf(name, sizeof name, "%.*s_%04d.png", static_cast<int>(pass.size()), pass.data(), frame);
    return name;
}

// The GL state a composition changes, put back when it is done.
class ComposeState {
public:
    ComposeState() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_framebuffer);
        glGetIntegerv(GL_VIEWPORT, m_viewport);
        glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &m_active);
        for (int i = 0; i < 8; ++i) {
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_textures[static_cast<std::size_t>(i)]);
        }
        m_blend = glIsEnabled(GL_BLEND);
        m_scissor = glIsEnabled(GL_SCISSOR_TEST);
    }
    ~ComposeState() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_framebuffer));
        glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
        glUseProgram(static_cast<GLuint>(m_program));
        for (int i = 0; i < 8; ++i) {
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_textures[static_cast<std::size_t>(i)]));
        }
        glActiveTexture(static_cast<GLenum>(m_active));
        m_blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        m_scissor ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
    }
    ComposeState(const ComposeState&) = delete;
    ComposeState& operator=(const ComposeState&) = delete;

private:
    GLint m_framebuffer = 0, m_viewport[4] = {}, m_program = 0, m_active = GL_TEXTURE0;
    std::array<GLint, 8> m_textures{};
    GLboolean m_blend = GL_FALSE, m_scissor = GL_FALSE;
};

}  // namespace

struct TapeRender::State {
    std::optional<gl::Program> program;
    std::optional<gl::FullScreenTriangle> triangle;
    std::map<int, std::array<tape_render_detail::PlainTexture, 3>> passes;
    struct Art {
        tape_render_detail::PlainTexture jcard;
        tape_render_detail::PlainTexture label;
    };
    std::unordered_map<tape_render_detail::ArtKey, Art, tape_render_detail::ArtKeyHash> art;
    using Kept = std::pair<tape_render_detail::PictureKey, std::shared_ptr<gl::Texture>>;
    std::list<Kept> printed;  // most recently used first
    std::unordered_map<tape_render_detail::PictureKey, std::list<Kept>::iterator,
                       tape_render_detail::PictureKeyHash>
        printedAt;
    std::unordered_set<tape_render_detail::ArtKey, tape_render_detail::ArtKeyHash>
        artAsked;                               // on the painter
    std::deque<std::function<void()>> handIns;  // what the workers made, taken one a drain
    bool handing = false;                       // a hand-in is due in the next drain
    std::unique_ptr<SerialQueue> worker;        // reads the frames' passes
    std::unique_ptr<SerialQueue> painter;       // paints the looks' art
};

TapeRender& TapeRender::shared() {
    TESSARON_ASSERT_MAIN();
    // Kept for the whole run: its textures belong to the window's context, which outlives every view.
    static TapeRender* render = new TapeRender(resourceFolder() / "TapeCase");
    return *render;
}

TapeRender::TapeRender(std::filesystem::path folder, std::string_view composeSource)
    : m(std::make_unique<State>()), m_folder(std::move(folder)) {
    std::error_code ec;
    if (!gl::hasCurrentContext() || !std::filesystem::is_directory(m_folder, ec)) return;
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    auto has = [&](int frame) {
        return std::all_of(std::begin(kPasses), std::end(kPasses), [&](std::string_view pass) {
            return std::binary_search(names.begin(), names.end(), frameFile(pass, frame));
        });
    };
    int n = 0;
    while (has(n)) ++n;
    if (n < 1) return;
    const std::optional<StraightPicture> black = readPng(m_folder / frameFile(kPasses[0], 0));
    if (!black) return;
    gl::Program::Build build = gl::Program::buildFullScreen(
        composeSource.empty() ? tape_shaders::source("tape_compose") : composeSource);
    if (!build) return;  // silently: the cases fall back to the drawn one
    m->program = std::move(build.program);
    m->triangle.emplace();
    m_frames = n;
    m_size = {black->width, black->height};
}

TapeRender::~TapeRender() {
    // Finish what runs; their hand-overs find this gone.
    m->worker.reset();
    m->painter.reset();
}

TapeRender::Position TapeRender::position(double turn, int frames) {
    Position p;
    if (frames < 1) return p;
    const double last = frames - 1;
    const double t = std::isnan(turn) ? 0 : std::clamp(turn, 0.0, last);
    const long s = std::lround(t * 8);
    p.frame = std::min(static_cast<int>(s / 8), frames - 1);
    p.eighth = static_cast<int>(s % 8);
    p.next = p.eighth == 0 ? p.frame : std::min(p.frame + 1, frames - 1);
    const float x = std::clamp(2.0f * (static_cast<float>(p.eighth) / 8.0f - 0.25f), 0.0f, 1.0f);
    p.blend = x * x * (3.0f - 2.0f * x);
    return p;
}

TapeRender::Size TapeRender::pictureSize(int width, Size frames) {
    const int w = std::max(width, 1);
    if (frames.width < 1 || frames.height < 1) return {w, 1};
    const double h = std::round(static_cast<double>(frames.height) * w / frames.width);
    return {w, std::max(static_cast<int>(h), 1)};
}

std::vector<StraightPicture> TapeRender::readPasses(const std::filesystem::path& folder, int frame) {
    std::vector<StraightPicture> pictures;
    for (std::string_view pass : kPasses) {
        std::optional<StraightPicture> picture = readPng(folder / frameFile(pass, frame));
        if (!picture) return {};
        pictures.push_back(std::move(*picture));
    }
    return pictures;
}

bool TapeRender::loadPasses(int frame) {
    if (m->passes.count(frame)) return true;
    if (m_frames < 1 || frame < 0 || frame >= m_frames) return false;
    std::vector<StraightPicture> pictures = readPasses(m_folder, frame);
    if (pictures.size() != 3) return false;
    m->passes.emplace(frame,
                      std::array<tape_render_detail::PlainTexture, 3>{
                          passPicture(pictures[0]), passPicture(pictures[1]), passPicture(pictures[2])});
    return true;
}

bool TapeRender::loadArt(const TapeFacts& facts, TapeStyle style) {
    tape_render_detail::ArtKey key{facts, style};
    if (m->art.count(key)) return true;
    if (m_frames < 1) return false;
    const std::optional<ArtPixels> art = paintArt(facts, style);
    if (!art) return false;
    keepArt(std::move(key), tape_render_detail::PlainTexture(art->jcard),
            tape_render_detail::PlainTexture(art->label));
    return true;
}

void TapeRender::keepArt(tape_render_detail::ArtKey key, tape_render_detail::PlainTexture jcard,
                         tape_render_detail::PlainTexture label) {
    if (m->art.size() > static_cast<std::size_t>(kLookLimit)) m->art.clear();
    m->art.emplace(std::move(key), State::Art{std::move(jcard), std::move(label)});
}

void TapeRender::paintAhead(const TapeFacts& facts, TapeStyle style) {
    tape_render_detail::ArtKey key{facts, style};
    if (!m->artAsked.insert(key).second) return;
    if (!m->painter) m->painter = std::make_unique<SerialQueue>("tessaron.tapes.art");
    m->painter->async(
        [key = std::move(key), alive = std::weak_ptr<int>(m_alive), this, purges = m_purges]() mutable {
            std::optional<ArtPixels> art = paintArt(key.facts, key.style);
            handIn(alive, [this, purges, key = std::move(key), art = std::move(art)]() mutable {
                // A purge meanwhile drops the art (the library has gone); a look that could not be painted
                // is asked for again at its next picture.
                if (purges != m_purges) return;
                m->artAsked.erase(key);
                if (art)
                    keepArt(std::move(key), tape_render_detail::PlainTexture(art->jcard),
                            tape_render_detail::PlainTexture(art->label));
            });
        });
}

void TapeRender::handIn(std::weak_ptr<int> alive, std::function<void()> work) {
    MainQueue::shared().post([alive = std::move(alive), this, work = std::move(work)]() mutable {
        if (!alive.lock()) return;
        m->handIns.push_back(std::move(work));
        if (!m->handing) takeHandIn();
    });
}

void TapeRender::takeHandIn() {
    m->handing = !m->handIns.empty();
    if (!m->handing) return;
    const std::function<void()> work = std::move(m->handIns.front());
    m->handIns.pop_front();
    work();
    // The next one in the next drain, after the window's next frame.
    MainQueue::shared().post([alive = std::weak_ptr<int>(m_alive), this] {
        if (alive.lock()) takeHandIn();
    });
}

std::shared_ptr<const gl::Texture> TapeRender::image(const TapeFacts& facts, TapeStyle style, int width,
                                                     double turn, bool* waiting) {
    TESSARON_ASSERT_MAIN();
    if (waiting) *waiting = false;
    if (m_frames < 1 || !m->program) return nullptr;
    const Position at = position(turn, m_frames);
    const Size out = pictureSize(width, m_size);
    tape_render_detail::PictureKey key{{facts, style}, at.frame, at.eighth, out.width};
    if (auto found = m->printedAt.find(key); found != m->printedAt.end()) {
        m->printed.splice(m->printed.begin(), m->printed, found->second);
        return found->second->second;
    }
    if (m_ahead) {
        // While warm the window's thread reads and paints nothing: what is missing comes from the workers.
        const bool passes = m->passes.count(at.frame) && m->passes.count(at.next);
        const bool art = m->art.count(key.look) > 0;
        if (!art) paintAhead(facts, style);
        // Frames the warm-up could not read are read here (or fail) as before.
        if ((!passes && m_warming) || !art) {
            if (waiting) *waiting = true;
            return nullptr;
        }
    }
    if (!loadPasses(at.frame) || !loadPasses(at.next) || !loadArt(facts, style)) return nullptr;
    const auto& a = m->passes.at(at.frame);
    const auto& b = m->passes.at(at.next);
    const State::Art& art = m->art.at(key.look);
    if (out.width > 8192 || out.height > 8192) return nullptr;

    auto picture = std::make_shared<gl::Texture>(out.width, out.height, gl::TextureFormat::rgba8);
    {
        const gl::Framebuffer target(*picture);
        if (!target.complete()) return nullptr;
        const ComposeState keep;
        target.bind();
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        m->program->use();
        const std::array<GLuint, 8> bound{a[0].id(), a[1].id(), a[2].id(),      b[0].id(),
                                          b[1].id(), b[2].id(), art.jcard.id(), art.label.id()};
        static constexpr const char* kNames[8] = {"blackA", "whiteA", "uvA",   "blackB",
                                                  "whiteB", "uvB",    "jcard", "label"};
        for (int i = 0; i < 8; ++i) {
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
            glBindTexture(GL_TEXTURE_2D, bound[static_cast<std::size_t>(i)]);
            m->program->setInt(kNames[i], i);
        }
        m->program->setFloat("blend", at.blend);
        m->triangle->draw();
    }
    ++m_composed;
    m->printed.emplace_front(key, picture);
    m->printedAt[key] = m->printed.begin();
    while (m->printed.size() > static_cast<std::size_t>(kPictureLimit)) {
        m->printedAt.erase(m->printed.back().first);
        m->printed.pop_back();
    }
    return picture;
}

bool TapeRender::warm() {
    TESSARON_ASSERT_MAIN();
    if (m_frames < 1) return false;
    m_ahead = true;
    if (m_warming || m->passes.size() >= static_cast<std::size_t>(m_frames)) return false;
    m_warming = true;
    if (!m->worker) m->worker = std::make_unique<SerialQueue>("tessaron.tapes");
    // The frames are handed in as they are read, the first first, and the window's thread makes one
    // texture a drain (between its frames) rather than all of them in one.
    m->worker->async([folder = m_folder, frames = m_frames, alive = std::weak_ptr<int>(m_alive), this] {
        for (int frame = 0; frame < frames && !alive.expired(); ++frame) {
            std::vector<StraightPicture> pictures = readPasses(folder, frame);
            if (pictures.size() != 3) continue;
            auto read = std::make_shared<std::vector<StraightPicture>>(std::move(pictures));
            auto made = std::make_shared<std::array<tape_render_detail::PlainTexture, 3>>();
            for (std::size_t pass = 0; pass < 3; ++pass) {
                handIn(alive, [this, read, made, frame, pass] {
                    if (m->passes.count(frame)) return;  // read on demand meanwhile
                    (*made)[pass] = passPicture((*read)[pass]);
                    if (pass == 2) m->passes.emplace(frame, std::move(*made));
                });
            }
        }
        handIn(alive, [this] { m_warming = false; });
    });
    return true;
}

void TapeRender::purge() {
    TESSARON_ASSERT_MAIN();
    m_ahead = false;
    ++m_purges;
    m->artAsked.clear();
    m->passes.clear();
    m->art.clear();
    m->printed.clear();
    m->printedAt.clear();
}

std::size_t TapeRender::picturesKept() const { return m->printed.size(); }
std::size_t TapeRender::looksKept() const { return m->art.size(); }
std::size_t TapeRender::framesKept() const { return m->passes.size(); }

unsigned TapeRender::passTexture(int frame, int pass) const {
    const auto found = m->passes.find(frame);
    if (found == m->passes.end() || pass < 0 || pass > 2) return 0;
    return found->second[static_cast<std::size_t>(pass)].id();
}

}  // namespace tessaron
