// The source pass and the space history. The history texture is single-channel 32-bit float, which the
// GL layer's textures do not offer, so it is made and written here with plain GL calls; each row write
// replaces one row of eight floats.
#include "stage/source_pass.h"

#include <algorithm>
#include <cmath>

#include "platform/gl/framebuffer.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/pass.h"
#include "platform/gl/texture.h"

namespace tessaron {
namespace {

std::array<float, 4> sourcePassOpaque(const RGB& c) {
    return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), 1.0f};
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// SpaceHistory

std::unique_ptr<SourcePass::SpaceHistory> SourcePass::SpaceHistory::make() {
    GLuint id = 0;
    glGetError();  // start from a clean error state
    glGenTextures(1, &id);
    if (id == 0) return nullptr;
    // The caller's texture binding is put back before the error check, so it survives success and
    // failure alike.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, id);
    const std::vector<float> zeros(static_cast<std::size_t>(kHistoryBands * kHistoryRows), 0.0f);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, kHistoryBands, kHistoryRows, 0, GL_RED, GL_FLOAT, zeros.data());
    // Nearest filtering keeps rows apart: linear filtering would mix the newest row with the
    // oldest, its neighbour in the ring.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    // One check covers every call since the error state was cleared; a half-made texture is
    // deleted here because no object owns it yet.
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &id);
        return nullptr;
    }
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<SpaceHistory> history(new SpaceHistory());
    history->m_texture = id;
    return history;
}

// Deletes a GL name, so a history has to be destroyed with its context current, whether `keepOnly`
// drops it or the whole pass goes.
SourcePass::SpaceHistory::~SpaceHistory() {
    if (m_texture) glDeleteTextures(1, &m_texture);
}

// Uploads the current `bands` into `row`; moving `head` is left to the caller.
void SourcePass::SpaceHistory::writeRow(int row) {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, kHistoryBands, 1, GL_RED, GL_FLOAT, bands.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    ++rowWrites;
}

// ---------------------------------------------------------------------------------------------------
// SourcePass

SourcePass::SourcePass(bool hasDevice, PipelineLookup pipeline, gl::PassEncoder* encoder)
    : m_hasDevice(hasDevice), m_pipeline(std::move(pipeline)), m_encoder(encoder) {}

SourcePass::~SourcePass() = default;

void SourcePass::clearTarget(const gl::Framebuffer& target, double r, double g, double b) {
    gl::PassEncoder::clear(target,
                           {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1.0f});
}

// A negative speed gives the same factor as 0; 0.5 gives 1, and from 1 upwards the factor stays at
// 1.75.
double SourcePass::speedFactor(double speed) { return speed < 0 ? 0.25 : std::min(speed, 1.0) * 1.5 + 0.25; }

// Free rhythm follows the clock, either directly or through an accumulated time that the low level
// pushes along. The other rhythms are computed from the beat position alone and keep no state.
double SourcePass::spaceTime(const SourceSettings& source, const LiveEngine::Frame& frame, const Uuid& id) {
    const double s = speedFactor(source.speed);
    if (source.rhythm == Rhythm::free) {
        const double clock = frame.clock;
        double t = clock * s;
        if (source.speedReacts) {
            const auto found = m_clocks.find(id);
            // A source seen for the first time starts at the plain clock time with a gap of 0, so
            // switching speedReacts on causes no jump.
            const ObjectClock entry = found != m_clocks.end() ? found->second : ObjectClock{clock * s, clock};
            const double gap = clock - entry.last;
            // A gap of 0 adds nothing, so a second call on the same clock does not advance the
            // time twice. After a jump back or a pause of over a second, `t` stays at the plain
            // clock time.
            if (gap >= 0 && gap <= 1) {
                const double low = frame.level(Pulse::low, Feel::float_);
                // At a low level of 0 time runs at 0.35 of `s`, at 0.5 exactly at `s`.
                t = entry.time + s * gap * (1.3 * low + 0.35);
            }
            // Stored after a rejected gap as well, so the next frame continues from here.
            m_clocks[id] = ObjectClock{t, clock};
        }
        return t;
    }
    // While nothing plays, the clock stands in at two beats a second.
    const double b = frame.playing ? frame.beats : 2 * frame.clock;
    const bool bar = source.rhythm == Rhythm::bar;
    const double d = bar ? 4 : 1;
    const double x = b / d;
    const double n = std::floor(x);
    // Each step eases over its first 40 percent and then holds. With bar rhythm at beat 4.8, x is
    // 1.2 and f is 0.5, so `stepped` is 1.5, then 6, and the result is 3 × s.
    const double f = std::min((x - n) / 0.4, 1.0);
    double stepped = n + f * f * (3 - 2 * f);
    // Back from bars to beats, so both rhythms cover the same distance over time.
    if (bar) stepped *= 4;
    return s * stepped * 0.5;
}

// The map owns the history; the returned pointer holds until `keepOnly` drops the source. Call it
// once per frame and source, since every call smooths the bands again, even when `t` has not
// moved.
SourcePass::SpaceHistory* SourcePass::updateSpaceHistory(double t, const Uuid& id,
                                                         std::span<const double> spectrum) {
    auto found = m_histories.find(id);
    if (found == m_histories.end()) {
        if (!m_hasDevice) return nullptr;
        std::unique_ptr<SpaceHistory> made = SpaceHistory::make();
        // A failure is not remembered, so the next call tries again.
        if (!made) return nullptr;
        found = m_histories.emplace(id, std::move(made)).first;
    }
    SpaceHistory& history = *found->second;
    // Bands beyond the end of a shorter spectrum keep their last value.
    const std::size_t count = std::min<std::size_t>(spectrum.size(), kHistoryBands);
    for (std::size_t i = 0; i < count; ++i)
        history.bands[i] = history.bands[i] * 0.6f + static_cast<float>(spectrum[i]) * 0.4f;

    // The refill leaves `head` where it is, which is harmless because all rows then hold the same
    // bands.
    if (!history.lastTime || *history.lastTime > t || t - *history.lastTime >= 2) {
        // A start, a jump back or a long jump: an even field of the current bands, not stale rows.
        for (int row = 0; row < kHistoryRows; ++row) history.writeRow(row);
    } else {
        // Counts the row boundaries crossed, so fractions are not lost between frames: 1.0 to 1.1
        // goes from 16 to 17 and writes one row, 1.1 to 1.12 stays at 17 and writes none. With
        // less than 2 units to cover, at most 32 rows are written, all with the same bands.
        const double n = std::floor(kRowsPerUnit * t) - std::floor(kRowsPerUnit * *history.lastTime);
        const int rows = static_cast<int>(std::min(n, static_cast<double>(kHistoryRows)));
        for (int i = 0; i < rows; ++i) {
            // Advanced before the write, so `head` names the newest row.
            history.head = (history.head + 1) % kHistoryRows;
            history.writeRow(history.head);
        }
    }
    history.lastTime = t;
    return &history;
}

// The switch fills in the uniforms, texture and program name for the kind, and the shared end
// draws them; ground alone finishes inside the switch.
bool SourcePass::renderSource(const SourceSettings& source, SourceKind kind, const gl::Texture* picture,
                              const StageUniforms& block, const LiveEngine::Frame& frame, const Uuid& id,
                              const gl::Framebuffer& target, const Theme& theme) {
    StageUniforms u = block;
    gl::FullScreenPass pass;
    // The old contents are not loaded, so the shader has to cover the whole target.
    pass.load = gl::LoadAction::dontCare;
    const char* name = nullptr;
    switch (kind) {
        case SourceKind::ground:
            // A clear is all that ground needs, so it works without a program or an encoder.
            clearTarget(target, theme.stage.r, theme.stage.g, theme.stage.b);
            return true;
        case SourceKind::aura:
            u.params = {static_cast<float>(source.hue), static_cast<float>(source.scale), 0, 0};
            name = "src_aura";
            break;
        case SourceKind::picture:
            if (!picture) return false;
            u.params = {static_cast<float>(source.zoom), static_cast<float>(source.panX),
                        static_cast<float>(source.panY), 0};
            u.point = {static_cast<float>(picture->width()), static_cast<float>(picture->height())};
            u.extra = {static_cast<float>(source.fit), 0};
            pass.textures[0] = *picture;
            name = "src_media";
            break;
        case SourceKind::space: {
            // The time comes first because the history scrolls to it. The source's clock has
            // therefore already advanced if the history then cannot be made.
            const double t = spaceTime(source, frame, id);
            SpaceHistory* history = updateSpaceHistory(t, id, frame.spectrum);
            if (!history) return false;
            u.time = static_cast<float>(t);
            u.params = {static_cast<float>(static_cast<int>(source.look)), static_cast<float>(source.height),
                        static_cast<float>(source.colour), static_cast<float>(source.movement)};
            u.colourA = sourcePassOpaque(theme.isLight ? theme.bg : theme.ink);
            u.colourB = sourcePassOpaque(theme.live);
            // The newest row moves round the ring, so its index goes to the shader with the row
            // count.
            u.point = {static_cast<float>(history->head), static_cast<float>(kHistoryRows)};
            u.extra = {static_cast<float>(static_cast<int>(source.style)), 0};
            // Filled in by hand because the history is a bare GL name, not a gl::Texture.
            gl::PassTexture texture;
            texture.target = GL_TEXTURE_2D;
            texture.id = history->textureId();
            pass.textures[0] = texture;
            name = "src_space";
            break;
        }
    }
    // An empty lookup counts as a missing program. A space source's clock and history have moved
    // on by now, even if nothing is drawn.
    const gl::Program* program = m_pipeline ? m_pipeline(name) : nullptr;
    if (!program || !m_encoder) return true;
    pass.buffers[0] = gl::PassBytes::of(u);
    m_encoder->draw(target, *program, pass);
    return true;
}

// A source that returns after being dropped starts afresh, with its bands at zero and its clock at
// the plain clock time. Erasing histories deletes textures, so the context must be current.
void SourcePass::keepOnly(const std::set<Uuid>& ids) {
    std::erase_if(m_histories, [&](const auto& entry) { return !ids.count(entry.first); });
    std::erase_if(m_clocks, [&](const auto& entry) { return !ids.count(entry.first); });
}

}  // namespace tessaron
