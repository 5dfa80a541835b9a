// The views keep what SwiftUI-style views keep in state (the timeline's last answer, a sequence step, the
// icon frame) in shared state under their ImGui id; their timed steps are main-queue tasks through the
// kit, which drops them when the view goes away, and each carries the run it belongs to so that a newer
// start wins over an older step still waiting.
#include "kit/dot_glyph_views.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/values/clamp.h"
#include "platform/core/clock.h"

namespace tessaron {

namespace {

constexpr double kTimelineInterval = 1.0 / 30;
// A frame that comes a hair early still counts as a whole interval, so that 60 frames a second ask
// exactly every other frame rather than drifting to every third.
constexpr double kTimelineSlack = 1e-3;

constexpr double kSequenceStep = 0.055;  // seconds between the frames of a key's turn-on sequence
constexpr double kIconLoopStep = 0.17;   // seconds a frame of a playing icon shows
constexpr double kIconOnceStep = 0.12;   // seconds a frame of an icon played once shows

// Seconds until `due` (host clock). Timed steps are scheduled from their run's start, so that a frame
// that drains the queue a little late does not push every later step back too.
double until(double due) { return due - hostSeconds(); }

template <class S>
std::shared_ptr<S> sharedState(KitContext& kit, ImGuiID id, bool* appeared) {
    auto& held = kit.state<std::shared_ptr<S>>(id, appeared);
    if (!held) held = std::make_shared<S>();
    return held;
}

// The item an ImGui layout gives a view: its top-left corner, after reserving `size`.
ImVec2 reserve(ImVec2 size) {
    const ImVec2 topLeft = ImGui::GetCursorScreenPos();
    ImGui::Dummy(size);
    return topLeft;
}

}  // namespace

// [SECTION] The music timeline

int musicFrameIndex(const LiveEngine::Frame& music, double beatRate, std::size_t count) {
    if (count == 0) return 0;
    const double position = music.playing ? music.beats * beatRate : music.clock * 4;
    if (!std::isfinite(position)) return 0;
    // Wrapped while still a double: a long session's beat count times the rate may not fit an int.
    double wrapped = std::fmod(std::floor(position), static_cast<double>(count));
    if (wrapped < 0) wrapped += static_cast<double>(count);
    return std::clamp(static_cast<int>(wrapped), 0, static_cast<int>(count) - 1);
}

bool MusicTimeline::refresh(KitContext& kit, double interval) {
    const double now = kit.now();
    if (m_asked && now - m_at < interval - kTimelineSlack && now >= m_at) return false;
    m_frame = kit.musicFrame();
    m_at = now;
    m_asked = true;
    return true;
}

int MusicTimeline::index(KitContext& kit, double beatRate, std::size_t count) {
    refresh(kit, kTimelineInterval);
    return musicFrameIndex(m_frame, beatRate, count);
}

// [SECTION] EffectGlyph

const GlyphLoop& EffectGlyph::loop(EffectKind kind) {
    static const GlyphLoop none;
    const auto& loops = effectLoops();
    const auto found = loops.find(kind);
    return found == loops.end() ? none : found->second;
}

GlyphPicture EffectGlyph::pictureAt(std::span<const GlyphPicture> frames, long long index) {
    if (frames.empty()) return {};
    const auto n = static_cast<long long>(frames.size());
    return frames[static_cast<std::size_t>(((index % n) + n) % n)];
}

void EffectGlyph::drawPicture(Painter& painter, const GlyphPicture& picture, ImVec2 topLeft, float width,
                              const RGB& colour, double opacity) {
    const float cell = width / 12;
    const float radius = cell * 0.36f;
    for (int row = 0; row < static_cast<int>(picture.size()); ++row)
        for (int column = 0; column < 12; ++column)
            if (picture[row] >> (11 - column) & 1)
                painter.circle({topLeft.x + cell * (column + 0.5f), topLeft.y + cell * (row + 0.5f)}, radius,
                               colour, opacity);
}

void EffectGlyph::draw(Painter& painter, ImVec2 topLeft, float width) const {
    drawPicture(painter, pictureAt(frames, frame), topLeft, width, colour, opacity);
}

void EffectGlyph::show(float size) const {
    Painter painter = Painter::window();
    draw(painter, reserve({size, size}), size);
}

// [SECTION] PlayPauseGlyph

const GlyphPicture& PlayPauseGlyph::play() {
    static const GlyphPicture picture{0x000, 0x100, 0x180, 0x1E0, 0x1F0, 0x1FC,
                                      0x1FC, 0x1F0, 0x1E0, 0x180, 0x100, 0x000};
    return picture;
}

const GlyphPicture& PlayPauseGlyph::pause() {
    static const GlyphPicture picture{0x000, 0x198, 0x198, 0x198, 0x198, 0x198,
                                      0x198, 0x198, 0x198, 0x198, 0x198, 0x000};
    return picture;
}

GlyphPicture PlayPauseGlyph::morph(double t) {
    auto columns = [](std::uint16_t row) {
        std::vector<int> lit;
        for (int c = 0; c < 12; ++c)
            if (row >> (11 - c) & 1) lit.push_back(c);
        return lit;
    };
    GlyphPicture out{};
    for (std::size_t r = 0; r < out.size(); ++r) {
        std::vector<int> a = columns(play()[r]);
        std::vector<int> b = columns(pause()[r]);
        if (a.empty() && b.empty()) continue;
        if (a.empty()) a = b;
        if (b.empty()) b = a;
        const std::size_t n = std::max(a.size(), b.size());
        for (std::size_t k = 0; k < n; ++k) {
            const int from = a[k * a.size() / n];
            const int to = b[k * b.size() / n];
            const long x = std::lround(from + t * (to - from));  // halves away from zero
            if (x >= 0 && x < 12) out[r] |= static_cast<std::uint16_t>(1u << (11 - x));
        }
    }
    return out;
}

const std::array<GlyphPicture, 5>& PlayPauseGlyph::frames() {
    static const std::array<GlyphPicture, 5> made{morph(0), morph(0.25), morph(0.5), morph(0.75), morph(1)};
    return made;
}

int PlayPauseGlyph::frameFor(double progress) { return static_cast<int>(std::lround(clamp01(progress) * 4)); }

void PlayPauseGlyph::draw(Painter& painter, ImVec2 topLeft, float width) const {
    EffectGlyph::drawPicture(painter, frames()[static_cast<std::size_t>(frameFor(progress))], topLeft, width,
                             colour);
}

void PlayPauseGlyph::show(float size) const {
    Painter painter = Painter::window();
    draw(painter, reserve({size, size}), size);
}

// [SECTION] LiveGlyph

namespace {
std::span<const GlyphPicture> sourceLoop(SourceKind source) {
    const auto& loops = sourceLoops();
    const auto found = loops.find(source);
    if (found == loops.end()) return {};
    return found->second;
}
}  // namespace

LiveGlyph::LiveGlyph(SourceKind source, bool isOn) : frames(sourceLoop(source)), on(isOn) {}

void LiveGlyph::draw(Painter& painter, ImVec2 topLeft, float width, ImGuiID id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    if (!on) {
        EffectGlyph{.frames = frames, .frame = 0, .colour = theme.ink.movedTowards(theme.bg, 0.66)}.draw(
            painter, topLeft, width);
        return;
    }
    int index = 0;
    if (!kit.reduceMotion()) index = kit.state<MusicTimeline>(id).index(kit, 2, frames.size());
    EffectGlyph{.frames = frames, .frame = index, .colour = theme.ink}.draw(painter, topLeft, width);
}

void LiveGlyph::show(const char* id, float size) const {
    const ImGuiID key = ImGui::GetID(id);
    Painter painter = Painter::window();
    draw(painter, reserve({size, size}), size, key);
}

// [SECTION] KeyGlyphView

namespace {

struct KeyGlyphState {
    MusicTimeline timeline;
    int step = 0;                // position in the turn-on sequence
    bool sequenceShown = false;  // the sequence variant was drawn last frame
    std::uint64_t run = 0;       // the sequence run whose steps may still write
    MainQueue::Token waiting = 0;
};

// Plays the rest of a turn-on sequence of `count` frames from step `next`, due at `due`, one step every
// 0.055 s.
void playSequence(KitContext& kit, ImGuiID id, std::weak_ptr<KeyGlyphState> held, std::uint64_t run, int next,
                  int count, double due) {
    const auto state = held.lock();
    if (!state || next >= count) return;
    state->waiting = kit.after(id, until(due), [&kit, id, held, run, next, count, due] {
        const auto s = held.lock();
        if (!s || s->run != run) return;
        s->step = next;
        playSequence(kit, id, held, run, next + 1, count, due + kSequenceStep);
    });
}

}  // namespace

void KeyGlyphView::draw(Painter& painter, ImVec2 topLeft, float width, ImGuiID id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const std::shared_ptr<KeyGlyphState> state = sharedState<KeyGlyphState>(kit, id, nullptr);

    const GlyphLoop& frames = glyph.frames(on);
    std::optional<GlyphPicture> underlay;
    const GlyphLoop* sequence = nullptr;
    if (on) {
        switch (glyph.kind) {
            case KeyGlyph::Kind::loop:
            case KeyGlyph::Kind::bypass:
            case KeyGlyph::Kind::record:
            case KeyGlyph::Kind::export_:
                underlay = glyph.picture(true);
                break;
            case KeyGlyph::Kind::freeze:
                underlay = glyph.picture(false);
                sequence = &KeyGlyph::freezeOnFrames();
                break;
            case KeyGlyph::Kind::blackout:
                sequence = &KeyGlyph::blackoutOnFrames();
                break;
            default:
                break;
        }
    }
    if (underlay)
        EffectGlyph::drawPicture(painter, *underlay, topLeft, width, dimColour.value_or(theme.dimInk()));

    const bool motion = !kit.reduceMotion();
    const bool looping = frames.size() >= 2 && motion;
    const bool sequenceVariant = !looping && motion && sequence && !sequence->empty();
    if (sequenceVariant && !state->sequenceShown) {
        // The sequence comes on screen: it always starts from its first frame.
        ++state->run;
        state->step = 0;
        const int count = static_cast<int>(sequence->size());
        playSequence(kit, id, state, state->run, 1, count, hostSeconds() + kSequenceStep);
    } else if (!sequenceVariant && state->sequenceShown) {
        ++state->run;
        MainQueue::shared().cancel(state->waiting);
    }
    state->sequenceShown = sequenceVariant;

    GlyphPicture picture;
    if (looping) {
        picture = frames[static_cast<std::size_t>(state->timeline.index(kit, beatRate(), frames.size()))];
    } else if (sequenceVariant) {
        const auto last = static_cast<int>(sequence->size()) - 1;
        picture = (*sequence)[static_cast<std::size_t>(std::min(last, state->step))];
    } else {
        picture = glyph.picture(on);
    }
    EffectGlyph::drawPicture(painter, picture, topLeft, width, colour);
}

void KeyGlyphView::show(const char* id, float size) const {
    const ImGuiID key = ImGui::GetID(id);
    Painter painter = Painter::window();
    draw(painter, reserve({size, size}), size, key);
}

// [SECTION] DotIconView

namespace {

struct IconState {
    int frame = 0;
    bool lastPlaying = false;
    int lastOnce = 0;
    std::uint64_t loopRun = 0;
    std::uint64_t onceRun = 0;
    MainQueue::Token loopWaiting = 0;
    MainQueue::Token onceWaiting = 0;
};

void loopIcon(KitContext& kit, ImGuiID id, std::weak_ptr<IconState> held, std::uint64_t run, int count,
              double due) {
    const auto state = held.lock();
    if (!state) return;
    state->loopWaiting = kit.after(id, until(due), [&kit, id, held, run, count, due] {
        const auto s = held.lock();
        if (!s || s->loopRun != run) return;
        s->frame = (s->frame + 1) % count;
        loopIcon(kit, id, held, run, count, due + kIconLoopStep);
    });
}

// Shows frame `next` at `due`, then the following ones; after the last, frame 0.
void playIconOnce(KitContext& kit, ImGuiID id, std::weak_ptr<IconState> held, std::uint64_t run, int next,
                  int count, double due) {
    const auto state = held.lock();
    if (!state) return;
    state->onceWaiting = kit.after(id, until(due), [&kit, id, held, run, next, count, due] {
        const auto s = held.lock();
        if (!s || s->onceRun != run) return;
        if (next >= count) {
            s->frame = 0;
            return;
        }
        s->frame = next;
        playIconOnce(kit, id, held, run, next + 1, count, due + kIconOnceStep);
    });
}

}  // namespace

void DotIconView::drawFrame(Painter& painter, const DotIcon::Frame& frame, ImVec2 topLeft, float width,
                            const RGB& colour) {
    const float cell = width / 7;
    const float radius = cell * 0.36f;
    for (int row = 0; row < static_cast<int>(frame.size()); ++row)
        for (int column = 0; column < 7; ++column)
            if (frame[row] >> (6 - column) & 1)
                painter.circle({topLeft.x + cell * (column + 0.5f), topLeft.y + cell * (row + 0.5f)}, radius,
                               colour);
}

void DotIconView::draw(Painter& painter, ImVec2 topLeft, ImGuiID id) const {
    KitContext& kit = KitContext::current();
    bool appeared = false;
    const std::shared_ptr<IconState> state = sharedState<IconState>(kit, id, &appeared);
    const int count = icon ? static_cast<int>(icon->frames.size()) : 0;
    const bool motion = !kit.reduceMotion();

    if (appeared || playing != state->lastPlaying) {
        MainQueue::shared().cancel(state->loopWaiting);
        const std::uint64_t run = ++state->loopRun;
        if (playing && motion && count >= 2) {
            state->frame = 1;
            loopIcon(kit, id, state, run, count, hostSeconds() + kIconLoopStep);
        } else {
            state->frame = 0;
        }
    }
    if (appeared || once != state->lastOnce) {
        MainQueue::shared().cancel(state->onceWaiting);
        const std::uint64_t run = ++state->onceRun;
        if (once >= 1 && motion && count >= 2) {
            state->frame = 1;
            playIconOnce(kit, id, state, run, 2, count, hostSeconds() + kIconOnceStep);
        }
    }
    state->lastPlaying = playing;
    state->lastOnce = once;

    if (count == 0) return;
    const int shown = std::clamp(state->frame, 0, count - 1);
    drawFrame(painter, icon->frames[static_cast<std::size_t>(shown)], topLeft, kSize, colour);
}

void DotIconView::show(const char* id) const {
    const ImGuiID key = ImGui::GetID(id);
    Painter painter = Painter::window();
    draw(painter, reserve({kSize, kSize}), key);
}

}  // namespace tessaron
