// The bar is laid out by hand each frame: the fixed groups are measured first, the scrubber takes what
// room is left (260 to 760 points), and with the credit line a flexible gap pushes the credit to the
// right edge; without it the row is centred. Every group is centred on the scrubber's dot row.
#include "chrome/footer_view.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <utility>

#include "app/app_model.h"
#include "app/version.h"
#include "audio/music_app.h"
#include "chrome/hold_keys.h"
#include "chrome/menu_anchor.h"
#include "chrome/record_reels.h"
#include "chrome/scrubber.h"
#include "chrome/volume_chip.h"
#include "kit/dot_glyph_views.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/knob.h"
#include "kit/painter.h"
#include "kit/panel_keys.h"
#include "kit/spring.h"
#include "platform/core/clock.h"
#include "platform/core/haptics.h"
#include "sources/song_services.h"

namespace tessaron {

namespace {

constexpr float kGlyph = 18;  // the play glyph's square inside the key, points
constexpr double kTooltipDelay = 0.5;
constexpr float kCreditLineSpacing = 2;

// Reads the item submitted last, so it must directly follow the key it explains. Disabled keys
// show their help too, and the "%s" keeps a percent sign in the text from being read as a format.
void helpTip(const std::string& help) {
    if (!help.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) &&
        ImGui::GetCurrentContext()->HoveredIdTimer >= kTooltipDelay)
        ImGui::SetTooltip("%s", help.c_str());
}

// Holds only until the next item is submitted, so each box is taken straight after its part is
// drawn.
FooterView::Box lastItem() { return {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()}; }

// The height of the row's content and where the dot row lies in it: the keys and the knob are centred on
// the dot row, which lies 25 points below the scrubber's top.
struct RowMetrics {
    float top = 0;     // the row's top above the dot row, points
    float bottom = 0;  // below it
};
// Takes the farthest reach of the scrubber, a key and the knob on each side of the dot row. A key
// reaches 14 points either way, so with the dot row 25 points down the scrubber sets the top
// unless the knob's block is over 50 points wide.
RowMetrics rowMetrics() {
    const float knob = VolumeChip::kSize + Knob::kMargin;
    RowMetrics m;
    m.top = std::max({Scrubber::kDotRow, FooterView::kKey / 2, knob / 2});
    m.bottom = std::max({Scrubber::kHeight - Scrubber::kDotRow, FooterView::kKey / 2, knob / 2});
    return m;
}

}  // namespace

FooterView::FooterView(AppModel& model, bool credit) : m_model(model), m_credit(credit) {
    reelsStarted = hostSeconds();
}

FooterView::~FooterView() {
    // The delayed steps hold `this`, so those still waiting must not outlive the view.
    for (MainQueue::Token token : m_steps) MainQueue::shared().cancel(token);
}

// Must agree with draw, which puts the dot row at kTopPadding plus the same metrics' top. The
// credit adds 20 + 26 = 46 points.
float FooterView::height(bool credit) {
    const RowMetrics m = rowMetrics();
    return m.top + m.bottom + (credit ? kTopPadding + kBottomPadding : 0);
}

std::string FooterView::creditTitle() { return std::string("Tessaron ") + kTessaronVersion; }

FooterView::Transport FooterView::transport(AppModel& model, const Theme& theme, bool reelsOut) {
    Transport t;
    const SongPlayer* player = songPlayer(model);
    const bool listening = model.listening.get();
    t.playing = (player && player->isPlaying()) || model.listeningPlays();
    // The size is cast to signed so that a negative index compares as negative. An empty playlist
    // has no current song, since 0 < 0 fails.
    const std::int64_t at = model.index.get();
    t.songCurrent = at >= 0 && at < static_cast<std::int64_t>(model.playlist.get().size());
    const RGB dim = theme.ink.movedTowards(theme.bg, 0.38);
    // Only the colour tells that there is nothing to play; the key itself is not disabled.
    t.playColour = !t.songCurrent && !listening ? dim : theme.ink;
    t.playLabel = t.playing ? "Pause" : "Play";
    if (listening) {
        if (const std::optional<MusicApp> app = model.services().remoteApp(model)) {
            t.playHelp = std::string(t.playing ? "Pause " : "Play ") + displayName(*app) + " (Space)";
        } else {
            // With no remote app to control, the key can only end the listening, so this label
            // replaces the "Play" or "Pause" set above.
            t.playHelp = "Stop listening to this computer (Space)";
            t.playLabel = "Stop listening";
        }
    } else {
        t.playHelp = t.playing ? "Pause (Space)" : "Play (Space)";
    }
    t.loopEnabled = !listening;
    t.loopOpacity = listening ? 0.45 : 1.0;
    const bool recording = model.recording.get();
    t.recordTitle = recording ? "Stop Recording" : "Record Video";
    t.recordHelp = recording ? "Stop recording, and save the video (Ctrl+R)"
                             : "Record a video of the stage with the song, as you play it (Ctrl+R)";
    t.recordLit = theme.id == "graphite" || theme.id == "paper" ? theme.live : theme.ink;
    // The key stays down after a stop until the reels have gone back, not just while recording.
    t.recordDown = recording || reelsOut;
    t.exportEnabled = t.songCurrent && !recording && !listening;
    t.libraryEnabled = !model.exportStage.get().has_value();
    return t;
}

// Queues `step` for the main thread. The closure keeps its own copy of `run` and compares it with
// reelsRun when it fires, so a step from before the latest change does nothing even though it
// stays queued.
void FooterView::later(double seconds, const Uuid& run, std::function<void()> step) {
    m_steps.push_back(MainQueue::shared().postAfter(seconds, [this, run, step = std::move(step)] {
        if (reelsRun == run) step();
    }));
}

void FooterView::recordingChanged(bool recording, bool reduceMotion, Haptics& haptics) {
    const Uuid run = Uuid::random();
    // Renewed before anything else, which disarms every step still waiting. If a recording stops
    // and another starts one second later, the step due at 1.41 seconds finds a different run and
    // leaves the new reels out.
    reelsRun = run;
    const double wait = reduceMotion ? kReelsWaitReduced : kReelsWait;
    if (recording) {
        reelsStarted = hostSeconds();
        reelsStopped.reset();
        reelsOut = true;
        later(0.5, run, [&haptics, reduceMotion] {
            if (!reduceMotion) haptics.perform(Haptics::Pattern::generic);  // the reels start to turn
        });
        return;
    }
    // A recording already under way when the bar first saw the model brought no reels out, so its
    // stop has nothing to wind back.
    if (!reelsOut) return;
    reelsStopped = hostSeconds();
    // With Reduce Motion the reels are gone after 0.25 seconds, before this step fires, and it
    // then gives no tick.
    later(0.75, run, [&haptics, reduceMotion] {
        if (!reduceMotion) haptics.perform(Haptics::Pattern::alignment);  // the reels have stopped
    });
    // Clearing reelsOut frees the block's width and lets the record key up. This tick comes with
    // Reduce Motion too.
    later(wait, run, [this, &haptics] {
        reelsOut = false;
        haptics.perform(Haptics::Pattern::generic);
    });
}

void FooterView::draw(ImVec2 topLeft, float width) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    // Parts not drawn this frame, such as the reels or the credit, must leave no stale box behind.
    drawnAt.clear();

    // The reels' life cycle follows each change of recording, not the value first seen.
    const bool recording = m_model.recording.get();
    // Runs before the transport is read and the widths are measured, so a start shows its reels
    // and the lowered key in the same frame.
    if (m_recording && *m_recording != recording)
        recordingChanged(recording, kit.reduceMotion(), kit.haptics());
    m_recording = recording;
    // Delayed steps that have run are forgotten.
    if (m_steps.size() > 16) m_steps.erase(m_steps.begin(), m_steps.end() - 8);

    const Transport t = transport(m_model, theme, reelsOut);
    const RowMetrics metrics = rowMetrics();
    const float dotRow = topLeft.y + (m_credit ? kTopPadding : 0) + metrics.top;

    // Widths of the fixed groups; the reels' block widens and narrows as they come and go.
    float reelsW = 0;
    if (reelsOut) {
        // The scrubber's width depends on the reels' before they are drawn, so their frame is
        // worked out here with a local Spin that is thrown away.
        RecordReels::Spin probe;
        const RecordReels::Frame f = RecordReels::frame(
            kit.now(), reelsStarted, reelsStopped,
            RecordReels::wound(m_model, kit.now(), reelsStarted, reelsStopped), kit.reduceMotion(), probe);
        reelsW = f.padding() + f.width();
    }
    const float transportW = 3 * kKey + 2 * kKeySpacing + reelsW;
    // Counts three hold keys, while the loop below draws as many as HoldKeys::keys gives; the two
    // must agree or the scrubber is misplaced.
    const float holdW = 3 * kKey + 2 * HoldKeys::kSpacing;
    const float volumeW = VolumeChip::kSize + Knob::kMargin;
    const FontFace creditFont = Font::ui10_5();
    const std::string title = creditTitle();
    const float creditW =
        m_credit ? std::max(creditFont.measure(title).x, creditFont.measure(kCreditPlace).x) : 0;
    // Must add up to the steps `x` takes below: three gaps between the groups, and the extra 8
    // points before the scrubber.
    const float fixed =
        transportW + holdW + 8 + volumeW + 3 * kSpacing + (m_credit ? kSpacing + kCreditSpacer + creditW : 0);
    // With 500 points fixed, a width of 1200 gives the scrubber 700, and 1400 gives the full 760
    // with 140 left over. With 1000 fixed it keeps 260 and the row runs 60 points past the width.
    const float scrubW = std::clamp(width - fixed, Scrubber::kMinWidth, Scrubber::kMaxWidth);
    const float rowW = fixed + scrubW;
    float x = topLeft.x + (m_credit ? 0 : std::max((width - rowW) / 2, 0.0f));

    // Keeps the ids, and the glyph's state stored under them, apart for each FooterView drawn in
    // one window.
    ImGui::PushID(this);
    // The transport: play, loop, record.
    ImGui::SetCursorScreenPos({x, dotRow - kKey / 2});
    // The glyph morphs between play and pause on the quick spring (at once with Reduce Motion).
    bool appeared = false;
    Animated& morph = kit.state<Animated>(ImGui::GetID("play glyph"), &appeared);
    const double target = t.playing ? 1.0 : 0.0;
    // On its first frame the glyph takes its shape at once instead of morphing into it.
    if (appeared || kit.reduceMotion()) {
        morph.jump(target);
    } else if (morph.target() != target) {
        // Started only when the target changes; restarting each frame would disturb a morph under
        // way.
        morph.animate(target, Animation::uiSpring);
    }
    morph.step(kit.deltaTime());
    const bool playClicked = KeyStyle{t.playing, {0, 0, 0, 0}}.button("play", {kKey, kKey}, [&](ImVec2 at) {
        Painter painter = Painter::window();
        PlayPauseGlyph{morph.value(), t.playColour}.draw(
            painter, {at.x + (kKey - kGlyph) / 2, at.y + (kKey - kGlyph) / 2}, kGlyph);
    });
    helpTip(t.playHelp);
    drawnAt["play"] = lastItem();
    if (playClicked) {
        kit.haptics().perform(Haptics::Pattern::generic);
        m_model.playPause();
    }
    x += kKey + kKeySpacing;

    ImGui::SetCursorScreenPos({x, dotRow - kKey / 2});
    // Pushed before BeginDisabled, which applies this alpha as it opens.
    ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, static_cast<float>(t.loopOpacity));
    ImGui::BeginDisabled(!t.loopEnabled);
    ToggleChip{"Loop",
               m_model.loop.get(),
               "Loop. Repeat this song (Ctrl+L), or drag the handles in to loop a stretch.",
               KeyGlyph{KeyGlyph::Kind::loop},
               std::nullopt,
               std::nullopt,
               std::nullopt,
               [this] {
                   m_model.loop.set(!m_model.loop.get());
                   // Turning the loop off also drops the stretch set with the handles.
                   if (!m_model.loop.get()) m_model.resetLoop();
               }}
        .show("loop");
    drawnAt["loop"] = lastItem();
    ImGui::EndDisabled();
    ImGui::PopStyleVar();
    x += kKey + kKeySpacing;

    ImGui::SetCursorScreenPos({x, dotRow - kKey / 2});
    ToggleChip{t.recordTitle,
               recording,
               t.recordHelp,
               KeyGlyph{KeyGlyph::Kind::record},
               t.recordLit,
               theme.softInk(),
               t.recordDown,
               [this] {
                   if (m_model.recording.get()) {
                       m_model.services().stopRecording(m_model);
                   } else {
                       m_model.services().toggleRecording(m_model);
                   }
               }}
        .show("record");
    drawnAt["record"] = lastItem();
    // Asks about the record key as the last item, so it must stay ahead of the reels.
    if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
        // The menu's actions hold the model rather than this view, so they don't depend on the
        // view when chosen.
        AppModel& model = m_model;
        contextMenu({ActionItem{.title = "Export Video\u2026",
                                .run = [&model] { model.services().openExport(model); },
                                .enabled = t.exportEnabled},
                     ActionItem{.title = "Library\u2026",
                                .run = [&model] { model.services().toggleExportsShelf(model); },
                                .enabled = t.libraryEnabled}});
    }
    // No key spacing is added here, because reelsW already includes the reels' own padding.
    x += kKey;
    if (reelsOut) {
        ImGui::SetCursorScreenPos({x, dotRow - RecordReels::kHeight / 2});
        RecordReels{m_model, reelsStarted, reelsStopped}.show("reels");
        drawnAt["reels"] = lastItem();
    }
    // Advances by the measured width, which is 0 while the reels are away.
    x += reelsW + kSpacing;

    // The hold keys.
    ImGui::SetCursorScreenPos({x, dotRow - kKey / 2});
    {
        bool first = true;
        for (const HoldKey& key : HoldKeys::keys(m_model)) {
            // ImGui would otherwise start a new line for each key.
            if (!first) ImGui::SameLine(0, HoldKeys::kSpacing);
            first = false;
            key.show(key.title.c_str());
            drawnAt[key.title] = lastItem();
        }
    }
    x += holdW + kSpacing + 8;

    // The scrubber, its dot row on the keys' middle line.
    ImGui::SetCursorScreenPos({x, dotRow - Scrubber::kDotRow});
    const Scrubber::Drawn scrub = Scrubber(m_model).show("scrubber", scrubW);
    drawnAt["scrubber"] = {scrub.min, scrub.max};
    drawnAt["bar"] = {scrub.barMin, {scrub.barMin.x + scrub.barWidth, scrub.barMin.y + Scrubber::kHeight}};
    x += scrubW + kSpacing;

    ImGui::SetCursorScreenPos({x, dotRow - volumeW / 2});
    VolumeChip{m_model}.show("volume");
    drawnAt["volume"] = lastItem();

    if (m_credit) {
        // If the row is wider than the bar, the credit moves out with it instead of covering the
        // volume knob.
        const float right = topLeft.x + std::max(width, rowW);
        const float lineH = creditFont.size;
        // Centres the two lines as one block: at a size of 10 it is 22 points tall and starts 11
        // above the dot row.
        const float top = dotRow - (2 * lineH + kCreditLineSpacing) / 2;
        const RGB colour = theme.ink.movedTowards(theme.bg, 0.38);
        Painter painter = Painter::window();
        const float titleW = creditFont.measure(title).x;
        const float placeW = creditFont.measure(kCreditPlace).x;
        // Each line is set back by its own width so that both end at the right edge; the box below
        // takes the wider one.
        painter.text(creditFont, {right - titleW, top}, title, colour);
        painter.text(creditFont, {right - placeW, top + lineH + kCreditLineSpacing}, kCreditPlace, colour);
        drawnAt["credit"] = {{right - creditW, top}, {right, top + 2 * lineH + kCreditLineSpacing}};
    }
    ImGui::PopID();
}

}  // namespace tessaron
