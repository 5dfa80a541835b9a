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
#include "kit/spring.h"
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

double scrubberClamp01(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// The fraction of the bar at x, both in points, limited to 0…1.
double fractionAt(float x, float width) {
    return scrubberClamp01(static_cast<double>(x) / static_cast<double>(width));
}

// Counts the markers at or before fraction f and ticks when the count changes under a hover or a seek.
void countStep(Scrubber::State& state, const Scrubber::Bar& bar, double f, Haptics& haptics) {
    const double t = f * bar.source.duration;
    const auto n = static_cast<std::int64_t>(
        std::count_if(bar.markers.begin(), bar.markers.end(), [&](const Marker& m) { return m.time <= t; }));
    if (n == state.passed) return;
    if (state.hover || state.preview) haptics.perform(Haptics::Pattern::alignment);
    state.passed = n;
}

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
    grip.x += static_cast<float>(k * (pointer.x - grip.pointer.x));
    grip.pointer = pointer;
    const bool away = std::fabs(pointer.y - kTagLine) > Scrubber::kAwayReach;
    if (away != grip.away) haptics.perform(Haptics::Pattern::alignment);
    grip.away = away;
    double f = fractionAt(grip.x, bar.width);
    std::optional<std::pair<double, std::int64_t>> snap;
    if (!modifiers.ctrl) snap = model.snapToBeat(f);
    if (snap) {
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
    state.grip = grip;
    if (model.moveLoopEdge(grip.end, f)) {
        haptics.perform(Haptics::Pattern::alignment);
        state.grip.reset();
    }
}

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

}  // namespace

std::function<void(AppModel&, double)>& Scrubber::seekListened() {
    static std::function<void(AppModel&, double)> hook = [](AppModel& model, double f) {
        model.seekListened(f);
    };
    return hook;
}

Scrubber::Source Scrubber::source(const AppModel& model, const State& state) {
    Source s;
    if (model.listening.get()) {
        if (const std::optional<std::pair<double, double>> progress = model.listenProgress()) {
            s.kind = Source::Kind::track;
            s.time = progress->first;
            s.duration = progress->second;
            s.fraction = state.preview ? *state.preview : (s.duration > 0 ? s.time / s.duration : 0);
            s.canSeek = true;
            s.hasDuration = true;
        } else {
            s.kind = Source::Kind::live;
            s.time = model.liveClock().value_or(0);
            s.fraction = 1;
        }
        return s;
    }
    SongPlayer* player = songPlayer(model);
    s.time = player ? player->currentTime() : 0;
    s.duration = player ? player->duration() : 0;
    s.fraction = state.preview ? *state.preview : (s.duration > 0 ? s.time / s.duration : 0);
    const std::int64_t at = model.index.get();
    s.canSeek = at >= 0 && at < static_cast<std::int64_t>(model.playlist.get().size());
    s.hasDuration = true;
    return s;
}

float Scrubber::Bar::x(double seconds) const {
    return width * static_cast<float>(seconds / std::max(source.duration, 0.001));
}

Scrubber::Bar Scrubber::bar(const AppModel& model, const State& state, float width) {
    Bar b;
    b.width = std::isfinite(width) ? std::max(width, 1.0f) : 1.0f;
    b.source = source(model, state);
    b.loopShown = model.loop.get() && b.source.canSeek;
    b.loopStart = model.loopStart.get();
    b.loopEnd = model.loopEnd.get();
    if (!model.listening.get()) {
        if (const std::optional<std::string> song = model.currentSong()) {
            const auto& all = model.book.get().markers;
            if (auto it = all.find(*song); it != all.end()) b.markers = it->second;
        }
    }
    return b;
}

std::optional<std::pair<double, double>> Scrubber::loopRange(const Bar& bar) {
    if (!bar.loopShown || (bar.loopStart <= 0.0005 && bar.loopEnd >= 0.9995)) return std::nullopt;
    return std::pair{bar.loopStart, bar.loopEnd};
}

void Scrubber::hoverMoved(State& state, const Bar& bar, std::optional<float> x, Haptics& haptics) {
    if (!x) {
        state.hover.reset();
        return;
    }
    state.hover = fractionAt(*x, bar.width);
    countStep(state, bar, *state.hover, haptics);
}

void Scrubber::dragChanged(State& state, AppModel& model, const Bar& bar, ImVec2 start, ImVec2 pointer,
                           Modifiers modifiers, Haptics& haptics) {
    if (!bar.source.canSeek) return;
    if (!state.grip && !state.held && !state.preview) startDrag(state, bar, start);
    const bool moved = pointer.x != start.x || pointer.y != start.y;
    if (state.held) {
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
    return std::none_of(bar.markers.begin(), bar.markers.end(),
                        [&](const Marker& m) { return std::fabs(bar.x(m.time) - at) < kTipClearance; });
}

int Scrubber::columns(const Source& source) {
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
    return std::to_string(scene + 1);
}

std::vector<float> Scrubber::levels(const AppModel& model, const Source& source) {
    if (source.kind != Source::Kind::song) {
        const LiveEngine::Frame frame = KitContext::current().musicFrame();
        const auto& spectrum = frame.spectrum;
        std::vector<float> out(64);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<float>(spectrum[i * spectrum.size() / out.size()]);
        return out;
    }
    if (const std::optional<SongAnalysis>& analysis = model.analysis.get())
        return {analysis->overview.begin(), analysis->overview.end()};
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
    ImGui::InvisibleButton("bar", ImVec2(barW, kHeight));
    Bar b = bar(m_model, state, barW);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const ImVec2 local(mouse.x - barMin.x, mouse.y - barMin.y);
    Haptics& haptics = kit.haptics();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) || ImGui::IsItemActive()) {
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
            (!state.hover || std::fabs(*state.hover * b.width - local.x) > 1e-4f))
            hoverMoved(state, b, local.x, haptics);
    } else if (state.hover) {
        hoverMoved(state, b, std::nullopt, haptics);
    }
    const Modifiers modifiers{ImGui::GetIO().KeyShift, ImGui::GetIO().KeyCtrl};
    if (ImGui::IsItemActivated()) {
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
    left.text = leftText(src, state);

    ScrubDots dots;
    dots.overview = levels(m_model, src);
    dots.progress = src.fraction;
    dots.hover = tipShown(state, b) ? state.hover : std::nullopt;
    dots.loop = loopRange(b);
    dots.playhead = src.hasDuration;
    dots.draw(painter, {barMin.x, barMin.y + kStrip}, {barW, kHeight - kStrip}, theme);
    if (dots.hover) {
        DotDigits tip{clockText(*state.hover * src.duration), 2.0f, 1.5f, dimInk, false, std::nullopt,
                      DotDigits::Alignment::trailing};
        const ImVec2 size = tip.size();
        tip.draw(painter,
                 {barMin.x + barW * static_cast<float>(*dots.hover) - size.x / 2,
                  barMin.y + kTagLine - size.y / 2},
                 theme);
    }
    if (const auto range = loopRange(b)) {
        for (const bool end : {false, true}) {
            const bool held = state.grip && state.grip->end == end;
            const float x = barMin.x + barW * static_cast<float>(end ? range->second : range->first);
            const double scale = scrubberFollow(ImGui::GetID(end ? "end handle" : "start handle"),
                                                held ? 1.2 : 1.0, Animation::tapSpring);
            const float r = 5 * static_cast<float>(scale);
            const ImVec2 c(x, barMin.y + kDotRow);
            painter.circle(c, r, theme.bg);
            painter.outline({c.x - r, c.y - r}, {c.x + r, c.y + r}, theme.ink, held ? 1.5f : 1.0f, 1, r);
        }
    }
    const FontFace mono = Font::mono12();
    for (const Marker& m : b.markers) {
        const bool held = state.held && state.held->id == m.id;
        const bool away = held && state.held->away;
        const std::string text = tagText(m.scene);
        const ImVec2 size = mono.measure(text);
        ImGui::PushID(m.id.text().c_str());
        const auto scale = static_cast<float>(
            scrubberFollow(ImGui::GetID("scale"), held ? 1.15 : 1.0, Animation::tapSpring));
        const double opacity =
            scrubberFollow(ImGui::GetID("opacity"), away ? 0.35 : 1.0, Animation::tapSpring);
        ImGui::PopID();
        const float w = (size.x + 6) * scale;
        const float h = size.y * scale;
        const float cy = barMin.y + (away && !kit.reduceMotion() ? kTagLifted : kTagLine);
        const float cx = barMin.x + b.x(m.time);
        painter.rect({cx - w / 2, cy - h / 2}, {cx + w / 2, cy + h / 2}, theme.bg, 0.9 * opacity);
        painter.text(mono, {cx - size.x / 2, cy - size.y / 2}, text, theme.ink, opacity);
    }

    // The texts on either side.
    left.draw(painter, {origin.x, origin.y + kStrip}, theme);
    ImGui::SetCursorScreenPos({barMin.x + barW + kSpacing, origin.y});
    ImGui::BeginDisabled(!rt.enabled);
    if (QuietButtonStyle{}.button("right", ImVec2(rightW, kHeight), [&](ImVec2 topLeft) {
            right.draw(painter, {topLeft.x, topLeft.y + kStrip}, theme);
        })) {
        m_model.defaults().set(settings::footerRemaining, !remaining);
    }
    scrubberHelpOnHover(rt.help);
    ImGui::EndDisabled();

    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(width, kHeight));
    ImGui::PopID();
    return {origin, {origin.x + width, origin.y + kHeight}, barMin, barW};
}

}  // namespace tessaron
