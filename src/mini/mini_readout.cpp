// The readout's choices, its tick and its layers. The drawing is a function of the tick's values and the
// meters' peaks only, so the live view and a picture of the readout draw alike; the live view alone
// talks to ImGui (the strip's item) and to the kit (the music, the clock and the fades).
#include "mini/mini_readout.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/app_model.h"
#include "controller_settings/pad_set_screen.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/presence.h"
#include "kit/values/time_texts.h"
#include "mini/readout_type.h"
#include "mini/scene_screen.h"
#include "mini/volume_card.h"
#include "platform/core/clock.h"
#include "sources/song_services.h"

namespace tessaron {

// Turns the model's state into one Tick of plain values, then paints that Tick in layers: the face
// or the scene card first, the overlays above it. The live view runs each frame in a fixed order.
// It handles the drag over the strip box saved by the frame before, builds the tick with the scrub
// position, adds the title's fade and the overlays' opacities, then draws and saves the new box.
// The drag state, the meters' peaks and the fades persist between frames in one state object
// looked up by ImGui ID.
MiniFace MiniReadout::effectiveFace(const AppModel& model) const {
    if (face) return *face;
    if (shows) return *shows;
    return model.miniFace.get();
}

std::optional<MiniReadout::SceneCard> MiniReadout::sceneShown(const AppModel& model, double beats,
                                                              double now) const {
    if (!live()) return std::nullopt;
    if (const std::optional<std::int64_t> armed = model.armedScene.get()) {
        // The lower bound of 0.001 beats keeps the division below defined when the wait has no
        // length.
        const double span = std::max(model.armedUntil.get() - model.armedFrom.get(), 0.001);
        // Armed from beat 8 until beat 12, beat 10 gives p = 0.5, and 0.5 × 7 = 3.5 floors to 3
        // rows. At p = 1 the product is 7, which the outer minimum holds at 6.
        const double p = (beats - model.armedFrom.get()) / span;
        // A beat that is not finite counts as before the wait began.
        const int rows = p >= 0 ? static_cast<int>(std::min(std::floor(std::min(p, 1.0) * 7), 6.0)) : 0;
        return SceneCard{*armed + 1, rows, 0};
    }
    if (model.glide) {
        const SceneGlide& glide = *model.glide;
        double progress = 1;
        // A glide without a length counts as finished: progress keeps its 1 and nothing is divided
        // by zero.
        if (glide.length > 0) {
            progress = (now - glide.start) / glide.length;
            // Both comparisons fail for NaN, so it ends at 0 like a time before the start.
            progress = progress >= 1 ? 1 : (progress > 0 ? progress : 0);
        }
        const SceneBook& book = model.book.get();
        const auto shelf = book.shelves.find(book.scope);
        if (shelf != book.shelves.end() && shelf->second.current)
            return SceneCard{*shelf->second.current + 1, std::nullopt, progress};
    }
    return std::nullopt;
}

MiniReadout::Title MiniReadout::titleText(const AppModel& model, const Theme& theme) {
    const RGB muted = theme.ink.movedTowards(theme.bg, 0.38);
    // Notices and messages copy their text into the third field, which the live view compares to
    // start the crossfade. A playing title leaves it empty, so going from one song to the next
    // swaps the text without a fade.
    if (const auto& notice = model.notice.get()) return {*notice, muted, *notice};
    if (const auto& message = model.message.get()) return {*message, muted, *message};
    if (const std::optional<std::string> playing = model.playingTitle())
        return {*playing, theme.ink, std::nullopt};
    return {"Drop a song to begin", theme.ink.movedTowards(theme.bg, 0.66), std::nullopt};
}

std::string MiniReadout::timeText(const AppModel& model, double position, double duration) {
    if (model.listening.get() && !model.listenProgress()) return clockText(model.liveClock().value_or(0));
    // At position 0.25 of 200 seconds this shows the text for 150 seconds with a minus sign. With
    // no duration the plain time below is used instead.
    if (model.miniTimeLeft.get() && duration > 0)
        return "-" + clockText(std::max(duration - position * duration, 0.0));
    return clockText(position * duration);
}

bool MiniReadout::somethingToSeek(const AppModel& model) {
    if (model.listening.get()) return model.listenProgress().has_value();
    const std::int64_t index = model.index.get();
    return index >= 0 && index < static_cast<std::int64_t>(model.playlist.get().size());
}

// Position 0 already lights the first dot, 0.5 lights 26 (0 to 25, as 25 ÷ 51 ≤ 0.5), and 1 lights
// all 52.
int MiniReadout::litStripDots(double position, bool seekable) {
    if (!seekable) return 0;
    int lit = 0;
    for (int i = 0; i < kStripDots; ++i)
        if (static_cast<double>(i) / (kStripDots - 1) <= position) ++lit;
    return lit;
}

MiniReadout::Tick MiniReadout::tick(const AppModel& model, const LiveEngine::Frame& frame,
                                    std::optional<double> scrubbing, double now, double date) const {
    Tick t;
    t.frame = frame;
    t.now = now;
    t.date = date;
    double elapsed = 0;
    // Progress heard while listening takes precedence over the player's own time and duration; the
    // pair holds elapsed time, then duration.
    if (const auto progress = model.listenProgress()) {
        elapsed = progress->first;
        t.duration = progress->second;
    } else {
        if (SongPlayer* song = songPlayer(model)) elapsed = song->currentTime();
        t.duration = model.player->duration();
    }
    // A drag overrides the playing position, so the strip and the time text both follow the
    // pointer before any seek is made. An unknown duration gives 0 rather than a division by zero.
    t.position = scrubbing ? *scrubbing : (t.duration > 0 ? elapsed / t.duration : 0);
    t.time = timeText(model, t.position, t.duration);
    t.listening = model.listening.get();
    t.sounding = model.listenSounding();
    t.seekable = somethingToSeek(model);
    t.face = effectiveFace(model);
    t.scene = sceneShown(model, frame.beats, now);
    if (SongPlayer* song = songPlayer(model)) t.volume = song->volume();
    return t;
}

std::optional<MiniReadout::Box> MiniReadout::draw(Painter& painter, ImVec2 min, ImVec2 max,
                                                  const Theme& theme, const Tick& tick,
                                                  Meters& meters) const {
    std::optional<Box> strip;
    // The scene card leaves the strip box empty, which also ends a running drag on the next frame
    // of the live view.
    if (live() && tick.scene) {
        SceneScreen{.number = tick.scene->number,
                    .rows = tick.scene->rows,
                    .glided = tick.scene->glided,
                    .k = k,
                    .compact = compact}
            .draw(painter, min, max, theme);
    } else {
        strip = drawFace(painter, min, max, theme, tick, meters);
    }
    // A fixed face stops here, whatever overlay opacities the tick carries.
    if (!live()) return strip;
    if (tick.volumeOpacity > 0) {
        const readout::Fade fade(tick.volumeOpacity);
        VolumeCard{.volume = tick.volume, .k = k}.draw(painter, min, max, theme);
    }
    if (tick.padSet && tick.padSetOpacity > 0) {
        const readout::Fade fade(tick.padSetOpacity);
        PadSetScreen(*tick.padSet, k, compact).draw(painter, min, max, theme);
    }
    return strip;
}

namespace {

// What the live readout keeps between frames.
struct ReadoutState {
    std::optional<double> scrubbing;  // 0…1 while the strip is dragged
    // Last frame's box: the drag is handled before drawing, so it must use where the strip was
    // then.
    std::optional<MiniReadout::Box> strip;
    MiniReadout::Meters meters;
    // The title's fade when the notice or message changes.
    std::optional<MiniReadout::Title> title;
    // The old title is kept here until its fade out is done, since the model no longer supplies
    // it.
    std::optional<MiniReadout::Title> leaving;
    // Starts at 1, so the first title appears at full strength.
    Animated titleFade{1};
    std::optional<PadSetShown> padSet;  // the last shown, drawn while it fades out
};

}  // namespace

void MiniReadout::show(AppModel& model, ImVec2 min, ImVec2 max, const char* id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    // This must be matched by the PopID at the end; an early return between them would unbalance
    // ImGui's ID stack.
    ImGui::PushID(id);
    ReadoutState& state = kit.state<ReadoutState>(ImGui::GetID("##state"));

    // The strip's drag, over where the strip was drawn last: a press there is the strip's alone.
    const bool seekable = somethingToSeek(model);
    // ImGui does not accept an invisible button of zero size, and the width is a divisor below, so
    // an empty box gets no item.
    if (scrubs && state.strip && state.strip->max.x - state.strip->min.x > 0 &&
        state.strip->max.y > state.strip->min.y) {
        const Box strip = *state.strip;
        const float width = strip.max.x - strip.min.x;
        ImGui::SetCursorScreenPos(strip.min);
        ImGui::InvisibleButton("##position", {width, strip.max.y - strip.min.y});
        // The item stays active when the held pointer leaves it, hence the clamp. With the strip
        // starting at x = 100 and 200 wide, a pointer at 150 gives 0.25.
        if (ImGui::IsItemActive() && seekable) {
            const double x = (ImGui::GetIO().MousePos.x - strip.min.x) / width;
            state.scrubbing = std::clamp(x, 0.0, 1.0);
        }
        // The seek happens once, on release; until then the drag changes just what is drawn.
        if (ImGui::IsItemDeactivated() && state.scrubbing) {
            if (model.listening.get()) {
                model.seekListened(*state.scrubbing);
            } else if (SongPlayer* song = songPlayer(model)) {
                // The song takes seconds, whereas the listened track above takes the fraction
                // itself.
                song->seek(*state.scrubbing * song->duration());
            }
            state.scrubbing.reset();
        }
    } else if (state.scrubbing) {
        state.scrubbing.reset();  // the strip went away under the drag
    }

    Tick t = tick(model, kit.musicFrame(), state.scrubbing, kit.now(), referenceSeconds());

    // The title crossfades when the notice or message shown changes.
    Title title = titleText(model, theme);
    // No previous title exists on the first frame, so nothing fades then.
    if (state.title && state.title->animated != title.animated) {
        state.leaving = state.title;
        if (kit.reduceMotion()) {
            // At 1 the leaving title is dropped further down in this same frame, so the text
            // changes at once.
            state.titleFade.jump(1);
        } else {
            state.titleFade.jump(0);
            state.titleFade.animate(1, Animation::uiSpring);
        }
    }
    state.title = title;
    state.titleFade.step(kit.deltaTime());
    t.title = title;
    // A spring can overshoot its target, and the value is used as an opacity.
    t.titleOpacity = std::clamp(state.titleFade.value(), 0.0, 1.0);
    if (state.leaving && t.titleOpacity < 1 - kGoneOpacity)
        t.leavingTitle = state.leaving;
    else
        state.leaving.reset();

    // The overlays fade in and out on the shared spring.
    const Presence volume = presence("##volume card", live() && model.volumeShowing.get());
    t.volumeOpacity = volume.drawn() ? volume.opacity : 0;
    const std::optional<PadSetShown>& shown = model.padSetShown.get();
    // The last notice is kept because the model's value is already empty while the overlay fades
    // out.
    if (shown) state.padSet = shown;
    const Presence padSet = presence("##pad set", live() && shown.has_value());
    t.padSet = state.padSet;
    t.padSetOpacity = padSet.drawn() ? padSet.opacity : 0;

    Painter painter = Painter::window();
    state.strip = draw(painter, min, max, theme, t, state.meters);
    ImGui::PopID();
}

}  // namespace tessaron
