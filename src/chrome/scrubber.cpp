// The drag handling keeps all it needs in Scrubber::State, so the view only feeds it the pointer and the
// modifiers frame by frame. A drag decides what it holds on its first change: a marker when it starts in
// the strip above the dots near one, else a loop handle near the start point, else it previews a seek.
// When a loop handle meets the other edge the model resets the loop and the grip ends; the drag's next
// change then starts afresh from the drag's first point, which usually makes it a seek.
#include "chrome/scrubber.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/app_model.h"
#include "chrome/scrub_dots.h"
#include "kit/dot_digits.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/presence.h"
#include "kit/spring.h"
#include "kit/style_alpha.h"
#include "kit/values/dot_font.h"
#include "kit/values/time_texts.h"
#include "platform/core/haptics.h"
#include "platform/store/defaults.h"
#include "platform/store/settings_keys.h"
#include "sources/song_services.h"

namespace tessaron {

namespace {

constexpr float kTagLine = 7;         // the marker tags' middle, points from the top
constexpr float kTagLifted = 1;       // a tag dragged away sits here
constexpr double kShiftSpeed = 0.25;  // Shift drags at a quarter of the pointer's speed
constexpr double kScrubberTooltipDelay = 0.5;

// NaN is caught first because `std::clamp` would pass it through, and it would then reach the seek
// and the drawing.
double scrubberClamp01(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// The fraction of the bar at x, both in points, limited to 0…1.
double fractionAt(float x, float width) {
    return scrubberClamp01(static_cast<double>(x) / static_cast<double>(width));
}

// Counts the markers at or before fraction f and ticks when the count changes under a hover or a seek.
void countStep(Scrubber::State& state, const Scrubber::Bar& bar, double f, Haptics& haptics) {
    // In a 40-second song with markers at 10 and 20 seconds, f = 0.3 is 12 seconds and counts one
    // marker; f = 0.5 is exactly 20 seconds and counts both.
    const double t = f * bar.source.duration;
    const auto n = static_cast<std::int64_t>(
        std::count_if(bar.markers.begin(), bar.markers.end(), [&](const Marker& m) { return m.time <= t; }));
    // Only a change in the count matters, so crossing several markers in one frame gives a single
    // tick.
    if (n == state.passed) return;
    if (state.hover || state.preview) haptics.perform(Haptics::Pattern::alignment);
    state.passed = n;
}

// Sets at most one of `held` and `grip`. When neither is set, `dragChanged` takes the drag for a
// seek. Markers are tried first, so in the strip a tag wins over a loop handle at the same place.
void startDrag(Scrubber::State& state, const Scrubber::Bar& bar, ImVec2 start) {
    if (start.y < Scrubber::kStrip && bar.source.duration > 0 && !bar.markers.empty()) {
        const Marker* nearest = nullptr;
        float distance = std::numeric_limits<float>::infinity();
        for (const Marker& m : bar.markers) {
            const float d = std::fabs(bar.x(m.time) - start.x);
            if (d < distance) {  // strictly nearer: a tie keeps the earlier
                distance = d;
                nearest = &m;
            }
        }
        if (nearest && distance <= Scrubber::kGripReach) {
            // The grip starts at the marker's own x, not the pointer's, so a tag caught off its
            // centre doesn't jump when the drag begins.
            state.held = Scrubber::MarkerGrip{nearest->id, bar.x(nearest->time), start, std::nullopt, false};
            return;
        }
    }
    if (!bar.loopShown) return;
    const float s = bar.width * static_cast<float>(bar.loopStart);
    const float e = bar.width * static_cast<float>(bar.loopEnd);
    const bool nearS = std::fabs(start.x - s) <= Scrubber::kGripReach;
    const bool nearE = std::fabs(start.x - e) <= Scrubber::kGripReach;
    std::optional<bool> end;
    if (nearS && nearE) {
        // With both handles in reach the nearer one is taken: for edges at 100 and 106 the middle
        // is 103, so a start at 104 takes the end. A start exactly in the middle takes the end
        // too, which lets a loop narrowed to nothing be widened to the right.
        end = start.x >= (s + e) / 2;
    } else if (nearS || nearE) {
        end = nearE;
    }
    if (end) state.grip = Scrubber::LoopGrip{*end, *end ? e : s, start.x, std::nullopt};
}

void markerStep(Scrubber::State& state, AppModel& model, const Scrubber::Bar& bar, ImVec2 pointer,
                Scrubber::Modifiers modifiers, Haptics& haptics) {
    const double duration = bar.source.duration;
    if (duration <= 0) return;
    Scrubber::MarkerGrip grip = *state.held;
    const double k = modifiers.shift ? kShiftSpeed : 1.0;
    // Movement is added step by step from the last pointer position, so pressing Shift during a
    // drag changes the speed without a jump: 8 points of pointer become 2. `grip.x` itself isn't
    // limited, so a pointer that went 30 points past the end has to come back those 30 before the
    // marker moves, at an even speed.
    grip.x += static_cast<float>(k * (pointer.x - grip.pointer.x));
    grip.pointer = pointer;
    // Height is taken from the pointer directly, without the Shift slowdown. The tick comes both
    // when the tag is pulled away and when it is brought back.
    const bool away = std::fabs(pointer.y - kTagLine) > Scrubber::kAwayReach;
    if (away != grip.away) haptics.perform(Haptics::Pattern::alignment);
    grip.away = away;
    double f = fractionAt(grip.x, bar.width);
    std::optional<std::pair<double, std::int64_t>> snap;
    // Snapping changes only `f`, while `grip.x` keeps the unsnapped place; otherwise small
    // movements would be swallowed by the beat the marker sits on.
    if (!modifiers.ctrl) snap = model.snapToBeat(f);
    if (snap) {
        // The first beat of a drag is silent because there is none to compare with, and so is the
        // first one after Ctrl is released.
        if (grip.beat && *grip.beat != snap->second && !grip.away)
            haptics.perform(Haptics::Pattern::alignment);
        grip.beat = snap->second;
        f = snap->first;
    } else {
        grip.beat = std::nullopt;
    }
    state.held = grip;
    model.moveMarker(grip.id, f * duration);
}

void loopStep(Scrubber::State& state, AppModel& model, const Scrubber::Bar& bar, ImVec2 pointer,
              Scrubber::Modifiers modifiers, Haptics& haptics) {
    // Works like `markerStep`, but along x alone and snapping to bars instead of beats.
    Scrubber::LoopGrip grip = *state.grip;
    const double k = modifiers.shift ? kShiftSpeed : 1.0;
    grip.x += static_cast<float>(k * (pointer.x - grip.pointerX));
    grip.pointerX = pointer.x;
    double f = fractionAt(grip.x, bar.width);
    std::optional<std::pair<double, std::int64_t>> snap;
    if (!modifiers.ctrl) snap = model.snapToBar(f);
    if (snap) {
        if (grip.bar && *grip.bar != snap->second) haptics.perform(Haptics::Pattern::alignment);
        grip.bar = snap->second;
        f = snap->first;
    } else {
        grip.bar = std::nullopt;
    }
    // The grip is stored before the edge is moved, so that the reset below isn't undone by a later
    // write.
    state.grip = grip;
    if (model.moveLoopEdge(grip.end, f)) {
        haptics.perform(Haptics::Pattern::alignment);
        state.grip.reset();
    }
}

// The flag for disabled items is needed because the right-hand text is disabled when there is no
// duration and still has a tip. The "%s" keeps a percent sign in the help from being read as a
// format.
void scrubberHelpOnHover(const std::string& help) {
    if (!help.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) &&
        ImGui::GetCurrentContext()->HoveredIdTimer >= kScrubberTooltipDelay)
        ImGui::SetTooltip("%s", help.c_str());
}

// The value kept under `id` heading for `target` on `spring`; it starts at the target on its first frame.
double scrubberFollow(ImGuiID id, double target, Spring spring) {
    KitContext& kit = KitContext::current();
    bool appeared = false;
    Animated& value = kit.state<Animated>(id, &appeared);
    if (appeared) {
        value.jump(target);
    } else if (value.target() != target) {
        value.animate(target, spring);
    }
    value.step(kit.deltaTime());
    return value.value();
}

// What the bar's pieces keep for their comings and goings: the dot row it showed last (which fades out
// under the new one when the song or its analysis changes), the hover tip last shown, the loop last
// shown and the marker tags with each one's fade.
struct ScrubberLooks {
    // False until the first `show`, which puts everything in its final state at once instead of
    // fading it in.
    bool set = false;
    std::string dotsIdentity;
    ScrubDots dots;
    std::optional<ScrubDots> leavingDots;
    Animated dotsFade;  // the new row's share, 0…1
    Animated tipFade;
    // The text and place of the tip, like `loop` below, are kept because their source is already
    // gone while they fade out.
    std::string tipText;
    double tipAt = 0;
    Animated loopFade;
    std::pair<double, double> loop{0, 1};
    struct Tag {
        Marker marker;
        Animated fade;
        // False once the marker has left the model; the entry stays until its fade has reached
        // zero.
        bool present = true;
    };
    std::vector<Tag> tags;  // in the order the markers came
};

constexpr Spring kDotsSpring{0.55};
constexpr Spring kTipSpring{0.14};
constexpr Spring kArriveSpring{0.22};  // the loop handles and the marker tags
constexpr float kTagRise = 6;          // points a tag moves up as it arrives from and leaves towards

// Heads `fade` for 1 or 0 as `present` says, on `spring`; a value under the last visible step counts as
// gone. The fade animates with Reduce Motion too: only the moves and scales go.
double scrubberFade(Animated& fade, bool present, Spring spring, double dt) {
    const double target = present ? 1 : 0;
    if (fade.target() != target) fade.animate(target, spring);
    fade.step(dt);
    // The jump to exactly zero gives the fade a definite end: callers stop drawing at zero, and
    // the tags are erased on it. The clamp below takes off any overshoot of the spring.
    if (!present && fade.value() < kGoneOpacity) fade.jump(0);
    return std::clamp(fade.value(), 0.0, 1.0);
}

}  // namespace

std::function<void(AppModel&, double)>& Scrubber::seekListened() {
    // The hook is returned by reference, so a caller can replace what a seek does while listening;
    // `dragEnded` goes through it.
    static std::function<void(AppModel&, double)> hook = [](AppModel& model, double f) {
        model.seekListened(f);
    };
    return hook;
}

Scrubber::Source Scrubber::source(const AppModel& model, const State& state) {
    Source s;
    // There are three cases: listening with a known track, which has a position and a length;
    // listening without one, which has only a running clock; and otherwise the playlist's song.
    if (model.listening.get()) {
        if (const std::optional<std::pair<double, double>> progress = model.listenProgress()) {
            s.kind = Source::Kind::track;
            s.time = progress->first;
            s.duration = progress->second;
            // A preview takes the place of the real position while `time` stays as it is. Without
            // one, 30 of 120 seconds gives 0.25, and a zero duration gives 0 instead of a division
            // by zero.
            s.fraction = state.preview ? *state.preview : (s.duration > 0 ? s.time / s.duration : 0);
            s.canSeek = true;
            s.hasDuration = true;
        } else {
            s.kind = Source::Kind::live;
            s.time = model.liveClock().value_or(0);
            // A fraction of 1 lights every column, since no column's place in the row is above 1.
            s.fraction = 1;
        }
        return s;
    }
    SongPlayer* player = songPlayer(model);
    s.time = player ? player->currentTime() : 0;
    s.duration = player ? player->duration() : 0;
    s.fraction = state.preview ? *state.preview : (s.duration > 0 ? s.time / s.duration : 0);
    const std::int64_t at = model.index.get();
    // An index outside the playlist means there is no current song, so the bar takes no drags and
    // shows no loop.
    s.canSeek = at >= 0 && at < static_cast<std::int64_t>(model.playlist.get().size());
    s.hasDuration = true;
    return s;
}

float Scrubber::Bar::x(double seconds) const {
    // The floor keeps a zero duration from dividing by zero. The result isn't limited to the bar,
    // so a marker later than the duration lies to its right.
    return width * static_cast<float>(seconds / std::max(source.duration, 0.001));
}

Scrubber::Bar Scrubber::bar(const AppModel& model, const State& state, float width) {
    Bar b;
    // The width is at least 1 and finite from here on, which `fractionAt` relies on when it
    // divides by it.
    b.width = std::isfinite(width) ? std::max(width, 1.0f) : 1.0f;
    b.source = source(model, state);
    b.loopShown = model.loop.get() && b.source.canSeek;
    b.loopStart = model.loopStart.get();
    b.loopEnd = model.loopEnd.get();
    // Markers belong to the playlist's song, so none are shown or can be gripped while listening.
    if (!model.listening.get()) {
        if (const std::optional<std::string> song = model.currentSong()) {
            const auto& all = model.book.get().markers;
            if (auto it = all.find(*song); it != all.end()) b.markers = it->second;
        }
    }
    return b;
}

std::optional<std::pair<double, double>> Scrubber::loopRange(const Bar& bar) {
    // A loop over the whole song counts as no stretch: 0 to 1 gives none, 0.2 to 1 gives a range.
    // This hides only the band and the handles; `startDrag` looks at `loopShown`, so the edges can
    // still be pulled in from the ends of the bar.
    if (!bar.loopShown || (bar.loopStart <= 0.0005 && bar.loopEnd >= 0.9995)) return std::nullopt;
    return std::pair{bar.loopStart, bar.loopEnd};
}

void Scrubber::hoverMoved(State& state, const Bar& bar, std::optional<float> x, Haptics& haptics) {
    if (!x) {
        // The marker count in `passed` is kept when the pointer leaves, so coming back on the
        // other side of a marker ticks.
        state.hover.reset();
        return;
    }
    state.hover = fractionAt(*x, bar.width);
    countStep(state, bar, *state.hover, haptics);
}

void Scrubber::dragChanged(State& state, AppModel& model, const Bar& bar, ImVec2 start, ImVec2 pointer,
                           Modifiers modifiers, Haptics& haptics) {
    if (!bar.source.canSeek) return;
    // The kind of drag is decided only while nothing is held, so it stays the same until
    // `loopStep` drops the grip; the next change then decides again from the same start point.
    if (!state.grip && !state.held && !state.preview) startDrag(state, bar, start);
    const bool moved = pointer.x != start.x || pointer.y != start.y;
    if (state.held) {
        // A press without movement leaves a marker or loop edge where it is, so a mere click on a
        // tag doesn't snap it to a beat. A seek, in contrast, previews from the press itself.
        if (moved) markerStep(state, model, bar, pointer, modifiers, haptics);
    } else if (state.grip) {
        if (moved) loopStep(state, model, bar, pointer, modifiers, haptics);
    } else {
        state.preview = fractionAt(pointer.x, bar.width);
        countStep(state, bar, *state.preview, haptics);
    }
}

void Scrubber::dragEnded(State& state, AppModel& model, const Bar& bar, ImVec2 pointer) {
    if (state.held) {
        // The grip is copied out because `reset` destroys the original, and its id and `away` are
        // needed after it.
        const MarkerGrip grip = *state.held;
        state.held.reset();
        if (grip.away) {
            model.removeMarker(grip.id);
        } else {
            model.dropMarker(grip.id);
        }
        return;
    }
    if (state.grip) {
        // `loopStep` has already moved the edge in the model during the drag, so the release has
        // nothing left to apply.
        state.grip.reset();
        return;
    }
    // A preview left over from a drag the scrubber could no longer act on goes without a seek.
    if (state.preview && bar.source.canSeek) {
        const double f = fractionAt(pointer.x, bar.width);
        if (model.listening.get()) {
            seekListened()(model, f);
        } else if (SongPlayer* player = songPlayer(model)) {
            player->seek(f * player->duration());
        }
    }
    state.preview.reset();
}

bool Scrubber::tipShown(const State& state, const Bar& bar) {
    if (!state.hover || state.preview || state.grip || state.held || !bar.source.canSeek) return false;
    const float at = bar.width * static_cast<float>(*state.hover);
    // The tip is drawn on the same line as the marker tags, so it gives way when a tag is close.
    // The hover line in the dots goes with it.
    return std::none_of(bar.markers.begin(), bar.markers.end(),
                        [&](const Marker& m) { return std::fabs(bar.x(m.time) - at) < kTipClearance; });
}

int Scrubber::columns(const Source& source) {
    // The room is taken from the length, not the running time, so the text's width holds still as
    // a song plays. Without a duration the time itself has to serve, with "0:00" as the least.
    return std::max(DotFont::columns("0:00"),
                    DotFont::columns(clockText(source.hasDuration ? source.duration : source.time)));
}

Scrubber::RightText Scrubber::rightText(const Source& source, bool showsRemaining) {
    RightText r;
    r.columns = columns(source);
    r.help = showsRemaining ? "Time left. Click for the song's length."
                            : "The song's length. Click for the time left.";
    r.label = showsRemaining ? "Time left" : "Duration";
    if (!source.hasDuration) {
        r.text = "--:--";
        return r;
    }
    r.enabled = true;
    if (showsRemaining && source.canSeek) {
        // At 80 of 200 seconds this is a minus sign and the clock text for 120. The floor at zero
        // covers a position slightly past the duration, and the extra columns make room for the
        // sign.
        r.text = "-" + clockText(std::max(source.duration - source.time, 0.0));
        r.columns += 4;
    } else {
        r.text = clockText(source.duration);
    }
    return r;
}

std::string Scrubber::leftText(const Source& source, const State& state) {
    return clockText(state.preview ? source.duration * *state.preview : source.time);
}

std::string Scrubber::accessibilityLabel(const Source& source) {
    return source.kind == Source::Kind::live ? "Time listening" : "Song position";
}

std::string Scrubber::accessibilityValue(const Source& source) { return clockText(source.time); }

std::string Scrubber::tagText(std::int64_t scene) {
    // Counted from 1; the largest stored scene still has a number one above it.
    if (scene >= 0) return std::to_string(static_cast<std::uint64_t>(scene) + 1);
    // The addition can't overflow here, because the scene is negative: -1 gives "0".
    return std::to_string(scene + 1);
}

std::vector<float> Scrubber::levels(const AppModel& model, const Source& source) {
    if (source.kind != Source::Kind::song) {
        const LiveEngine::Frame frame = KitContext::current().musicFrame();
        const auto& spectrum = frame.spectrum;
        std::vector<float> out(64);
        // Spreads 64 picks evenly over the spectrum by whole-number division; with 128 values,
        // pick 10 reads value 20.
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<float>(spectrum[i * spectrum.size() / out.size()]);
        return out;
    }
    if (const std::optional<SongAnalysis>& analysis = model.analysis.get())
        return {analysis->overview.begin(), analysis->overview.end()};
    // Without an analysis the levels are empty, and `ScrubDots` then draws one dot in each column.
    return {};
}

Scrubber::Drawn Scrubber::show(const char* id, float width) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const RGB dimInk = theme.ink.movedTowards(theme.bg, 0.38);
    ImGui::PushID(id);
    const ImGuiID stateId = ImGui::GetID("state");
    State& state = kit.state<State>(stateId);
    width = std::clamp(width, kMinWidth, kMaxWidth);

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const bool remaining = m_model.defaults().get(settings::footerRemaining);
    // Read once before the pointer is handled, because the widths of the two texts decide where
    // the bar lies, and read again after the drag.
    Source src = source(m_model, state);
    DotDigits left{leftText(src, state),          3.2f, 2.2f, std::nullopt, true, columns(src),
                   DotDigits::Alignment::trailing};
    const RightText rt = rightText(src, remaining);
    DotDigits right{rt.text, 3.2f, 2.2f, dimInk, true, rt.columns, DotDigits::Alignment::leading};
    const float leftW = left.size().x;
    const float rightW = right.size().x;
    const float barW = std::max(width - leftW - rightW - 2 * kSpacing, 1.0f);
    const ImVec2 barMin(origin.x + leftW + kSpacing, origin.y);
    Painter painter = Painter::window();

    // The bar: hover, drag and the layers.
    ImGui::SetCursorScreenPos(barMin);
    // The `IsItem…` questions below are about the last item submitted, so no other item may come
    // between this button and the deactivation test.
    ImGui::InvisibleButton("bar", ImVec2(barW, kHeight));
    Bar b = bar(m_model, state, barW);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const ImVec2 local(mouse.x - barMin.x, mouse.y - barMin.y);
    Haptics& haptics = kit.haptics();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) || ImGui::IsItemActive()) {
        // A resting pointer is skipped, and one that moved, or a bar that changed its width, is
        // passed on. During a drag beyond the bar neither branch runs, so the hover keeps its last
        // place.
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
            (!state.hover || std::fabs(*state.hover * b.width - local.x) > 1e-4f))
            hoverMoved(state, b, local.x, haptics);
    } else if (state.hover) {
        hoverMoved(state, b, std::nullopt, haptics);
    }
    const Modifiers modifiers{ImGui::GetIO().KeyShift, ImGui::GetIO().KeyCtrl};
    if (ImGui::IsItemActivated()) {
        // `dragging` goes with the button's active state, so `dragEnded` runs once for each press.
        // `dragStart` stays fixed because `dragChanged` may have to decide again from it.
        state.dragging = true;
        state.dragStart = local;
        dragChanged(state, m_model, b, state.dragStart, local, modifiers, haptics);
    } else if (ImGui::IsItemActive() && state.dragging &&
               (ImGui::GetIO().MouseDelta.x != 0 || ImGui::GetIO().MouseDelta.y != 0)) {
        dragChanged(state, m_model, b, state.dragStart, local, modifiers, haptics);
    }
    if (ImGui::IsItemDeactivated() && state.dragging) {
        state.dragging = false;
        dragEnded(state, m_model, b, local);
    }
    // What the drag changed shows in this frame.
    b = bar(m_model, state, barW);
    src = b.source;
    // Only the text is renewed; its column count stays, as the bar was already placed beside it.
    left.text = leftText(src, state);

    ScrubberLooks& looks = kit.state<ScrubberLooks>(ImGui::GetID("looks"));
    const double dt = kit.deltaTime();
    const bool reduceMotion = kit.reduceMotion();

    // The dots; another song, or its analysis arriving, fades the old row out under the new one.
    ScrubDots dots;
    dots.overview = levels(m_model, src);
    dots.progress = src.fraction;
    dots.hover = tipShown(state, b) ? state.hover : std::nullopt;
    dots.loop = loopRange(b);
    dots.playhead = src.hasDuration;
    // The suffix tells whether the analysis is missing: a song "a" goes from "a#true" to "a#false"
    // when it arrives, and that change starts the cross-fade.
    const std::string identity =
        m_model.currentSong().value_or("") + "#" + (m_model.analysis.get() ? "false" : "true");
    if (!looks.set) {
        looks.set = true;
        looks.dotsFade.jump(1);
        looks.tipFade.jump(0);
        looks.loopFade.jump(dots.loop ? 1 : 0);
        for (const Marker& m : b.markers) looks.tags.push_back({m, Animated(1), true});
    } else if (identity != looks.dotsIdentity) {
        // `looks.dots` still holds the last frame's row here, so this must come before the new row
        // is stored below. The leaving row is a fixed picture and no longer follows the playback.
        looks.leavingDots = looks.dots;
        looks.dotsFade.jump(0);
    }
    looks.dotsIdentity = identity;
    looks.dots = dots;
    const double dotsIn = scrubberFade(looks.dotsFade, true, kDotsSpring, dt);
    const ImVec2 dotsAt{barMin.x, barMin.y + kStrip};
    const ImVec2 dotsSize{barW, kHeight - kStrip};
    if (looks.leavingDots && dotsIn < 1 - kGoneOpacity) {
        const StyleAlpha fade(1 - dotsIn);
        looks.leavingDots->draw(painter, dotsAt, dotsSize, theme);
    } else {
        looks.leavingDots.reset();
    }
    {
        const StyleAlpha fade(dotsIn);
        dots.draw(painter, dotsAt, dotsSize, theme);
    }

    // The hover tip fades in and out where it was last shown.
    if (dots.hover) {
        looks.tipText = clockText(*state.hover * src.duration);
        looks.tipAt = *dots.hover;
    }
    // The fade is stepped in the condition, so it advances every frame, including those in which
    // nothing is drawn.
    if (const double tip = scrubberFade(looks.tipFade, dots.hover.has_value(), kTipSpring, dt); tip > 0) {
        const StyleAlpha fade(tip);
        DotDigits digits{
            looks.tipText, 2.0f, 1.5f, dimInk, false, std::nullopt, DotDigits::Alignment::trailing};
        const ImVec2 size = digits.size();
        digits.draw(painter,
                    {barMin.x + barW * static_cast<float>(looks.tipAt) - size.x / 2,
                     barMin.y + kTagLine - size.y / 2},
                    theme);
    }

    // The loop handles arrive and leave fading and growing (fading alone with Reduce Motion).
    if (dots.loop) looks.loop = *dots.loop;
    if (const double shown = scrubberFade(looks.loopFade, dots.loop.has_value(), kArriveSpring, dt);
        shown > 0) {
        const StyleAlpha fade(shown);
        const double grown = reduceMotion ? 1.0 : shown;
        for (const bool end : {false, true}) {
            const bool held = dots.loop && state.grip && state.grip->end == end;
            const float x = barMin.x + barW * static_cast<float>(end ? looks.loop.second : looks.loop.first);
            const double scale = scrubberFollow(ImGui::GetID(end ? "end handle" : "start handle"),
                                                held ? 1.2 : 1.0, Animation::tapSpring);
            // A held handle half arrived has a radius of 5 × 1.2 × 0.5 = 3 points; with Reduce
            // Motion it has its full 6 and only fades.
            const float r = 5 * static_cast<float>(scale * grown);
            if (r <= 0) continue;
            const ImVec2 c(x, barMin.y + kDotRow);
            // The disc in the background colour covers the dots beneath, so that the handle reads
            // as an open ring.
            painter.circle(c, r, theme.bg);
            painter.outline({c.x - r, c.y - r}, {c.x + r, c.y + r}, theme.ink, held ? 1.5f : 1.0f, 1, r);
        }
    }

    // The marker tags, each arriving from 6 points above and leaving towards it as it fades (fading
    // alone with Reduce Motion); a tag that goes is drawn where it was last.
    for (ScrubberLooks::Tag& tag : looks.tags) {
        // Tags are matched by id, not by place, so a moved marker keeps its fade and takes over
        // its new time. One that is gone keeps its last copy to be drawn from.
        const auto now = std::find_if(b.markers.begin(), b.markers.end(),
                                      [&](const Marker& m) { return m.id == tag.marker.id; });
        tag.present = now != b.markers.end();
        if (tag.present) tag.marker = *now;
    }
    for (const Marker& m : b.markers)
        if (std::none_of(looks.tags.begin(), looks.tags.end(),
                         [&](const ScrubberLooks::Tag& t) { return t.marker.id == m.id; }))
            looks.tags.push_back({m, Animated(0), true});
    const FontFace mono = Font::mono12();
    for (ScrubberLooks::Tag& tag : looks.tags) {
        const Marker& m = tag.marker;
        const double arrived = scrubberFade(tag.fade, tag.present, kArriveSpring, dt);
        const bool held = tag.present && state.held && state.held->id == m.id;
        const bool away = held && state.held->away;
        const std::string text = tagText(m.scene);
        const ImVec2 size = mono.measure(text);
        // Ids from the marker keep each tag's springs with it when other tags are erased and the
        // order shifts.
        ImGui::PushID(m.id.text().c_str());
        const auto scale = static_cast<float>(
            scrubberFollow(ImGui::GetID("scale"), held ? 1.15 : 1.0, Animation::tapSpring));
        const double opacity =
            scrubberFollow(ImGui::GetID("opacity"), away ? 0.35 : 1.0, Animation::tapSpring) * arrived;
        ImGui::PopID();
        // The skip comes after both springs have stepped and the id is popped, so the ID stack
        // stays balanced.
        if (arrived <= 0) continue;
        // Only the backing grows with the scale, while the text keeps its size: a 10-point text
        // has a backing of 16, or 18.4 when held.
        const float w = (size.x + 6) * scale;
        const float h = size.y * scale;
        const float rise = reduceMotion ? 0 : kTagRise * static_cast<float>(1 - arrived);
        const float cy = barMin.y + (away && !reduceMotion ? kTagLifted : kTagLine) - rise;
        const float cx = barMin.x + b.x(m.time);
        painter.rect({cx - w / 2, cy - h / 2}, {cx + w / 2, cy + h / 2}, theme.bg, 0.9 * opacity);
        painter.text(mono, {cx - size.x / 2, cy - size.y / 2}, text, theme.ink, opacity);
    }
    // Erasing waits until the drawing loop is over, since removing entries inside it would upset
    // the iteration.
    std::erase_if(looks.tags, [](const ScrubberLooks::Tag& t) { return !t.present && t.fade.value() <= 0; });

    // The texts on either side.
    left.draw(painter, {origin.x, origin.y + kStrip}, theme);
    ImGui::SetCursorScreenPos({barMin.x + barW + kSpacing, origin.y});
    ImGui::BeginDisabled(!rt.enabled);
    if (QuietButtonStyle{}.button("right", ImVec2(rightW, kHeight), [&](ImVec2 topLeft) {
            right.draw(painter, {topLeft.x, topLeft.y + kStrip}, theme);
        })) {
        // Flips the value read at the start of this frame; the texts are already laid out, so the
        // change shows from the next one.
        m_model.defaults().set(settings::footerRemaining, !remaining);
    }
    scrubberHelpOnHover(rt.help);
    ImGui::EndDisabled();

    ImGui::SetCursorScreenPos(origin);
    // The pieces were placed by hand, so the cursor goes back and one dummy claims the whole row
    // for the layout around it.
    ImGui::Dummy(ImVec2(width, kHeight));
    ImGui::PopID();
    return {origin, {origin.x + width, origin.y + kHeight}, barMin, barW};
}

}  // namespace tessaron
