/*
 * Draws the rows under a video and turns choices on them into edits for the host to apply. `show`
 * finds its state by ID, asks ClipStrips for the video's length when the path changes, gets a
 * bar's length from `clipBar`, then places the rows and the trimmer at offsets from the starting
 * cursor. The rows draw from the clip and pace they are given and change neither, so a choice
 * shows only once the host passes the new value back in.
 */
#include "panel/clip_controls.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/app_model.h"
#include "cards/setting_rows.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/tab_path.h"
#include "kit/unavailable.h"
#include "panel/clip_strip.h"
#include "panel/clip_trimmer.h"
#include "stage/clip_window.h"

namespace tessaron {

namespace {

constexpr double kDim = 0.38;
constexpr double kClipControlsFaint = 0.66;
constexpr double kNoTempoBar = 2.0;  // seconds: a bar while no tempo is known

struct ControlsState {
    struct Answer {
        std::optional<double> duration;  // none until the strip's loader answers
    };
    // Held apart from the state, so the loader's callback can point to it weakly and drop an
    // answer that comes after the state has gone.
    std::shared_ptr<Answer> answer = std::make_shared<Answer>();
    std::optional<std::string> asked;
};

// One row: the label, then `control` drawn at the cursor given the row's right edge. `help` shows while
// the pointer is anywhere over the row.
void row(const char* id, const std::string& title, bool compact, const std::string& help,
         const std::function<void(float right)>& control) {
    const Theme& theme = KitContext::current().theme();
    ImGui::PushID(id);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const float middle = at.y + ClipControls::kRowHeight / 2;
    float x = at.x;
    if (compact) {
        const FontFace face = Font::ui13();
        const ImVec2 size = face.measure(title);
        Painter::window().text(face, {x, middle - size.y / 2}, title, theme.ink.movedTowards(theme.bg, kDim));
        x += ClipControls::kCompactLabel;
    } else {
        const RowLabel label{title};
        const ImVec2 size = label.size();
        ImGui::SetCursorScreenPos({x, middle - size.y / 2});
        label.show("label");
        x += size.x;
    }
    x += ClipControls::kSpacing;
    ImGui::SetCursorScreenPos({x, middle - Font::ui13().measure("Ag").y / 2});
    if (control) control(at.x + width);
    // Back to the row's start, so that the Dummy claims the full row as one item wherever the
    // control left the cursor.
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy({width, ClipControls::kRowHeight});
    if (!help.empty() && ImGui::IsMouseHoveringRect(at, {at.x + width, at.y + ClipControls::kRowHeight}) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) && !ImGui::IsAnyItemActive())
        ImGui::SetTooltip("%s", help.c_str());
    ImGui::PopID();
}

std::string barsTitle(const int& bars) {
    if (bars == 0) return "Free";
    if (bars == 8) return "8 bars";
    return std::to_string(bars);
}

std::string playsTitle(const ClipPlays& plays) {
    switch (plays) {
        case ClipPlays::restart:
            return "Restart";
        case ClipPlays::resume:
            return "Resume";
        case ClipPlays::random:
            return "Random";
        case ClipPlays::song:
            return "Song";
    }
    return "Restart";
}

std::string paceTitle(const VideoPace& pace) {
    switch (pace) {
        case VideoPace::own:
            return "Own";
        case VideoPace::half:
            return "Half";
        case VideoPace::beat:
            return "Beat";
        case VideoPace::double_:
            return "Double";
    }
    return "Own";
}

}  // namespace

std::optional<double> ClipControls::clipBar(std::optional<double> bpm, VideoPace pace) {
    // Four beats of 60 / bpm seconds, before the pace is applied: 240 / 120 = 2 s at 120 BPM. A
    // tempo under 1 counts as 1, which keeps 0 from dividing.
    const double base = bpm ? 240.0 / std::max(*bpm, 1.0) : kNoTempoBar;
    return barLength(pace, base, bpm);
}

// The window is in seconds and `end` a fraction of the video: a window ending at 9 s of a 20 s
// video gives 9 / 20 = 0.45. The window must come from `clip`, which still has the old count;
// `next` already has 0 bars.
ClipSettings ClipControls::withBars(const ClipSettings& clip, int bars, std::optional<double> clipBar,
                                    std::optional<double> duration) {
    ClipSettings next = clip;
    next.bars = bars;
    // A length of 0 is what an unreadable video answers: it is no length to divide by.
    if (bars == 0 && duration && *duration > 0)
        next.end = clipWindow(clip, *duration, clipBar).end / *duration;
    return next;
}

std::string ClipControls::lengthText(const ClipSettings& clip, std::optional<double> clipBar,
                                     double duration) {
    const ClipWindow window = clipWindow(clip, duration, clipBar);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", window.end - window.start);
    return text;
}

std::string ClipControls::playsHelp(ClipPlays plays) {
    switch (plays) {
        case ClipPlays::restart:
            return "From the start of the loop, every time it comes on";
        case ClipPlays::resume:
            return "From where it was when it went off";
        case ClipPlays::random:
            return "From somewhere in the loop, so a repeat doesn't look like the last time";
        case ClipPlays::song:
            return "Where the song is: scrub the song and the video goes with it";
    }
    return {};
}

// Builds the same ID as `show`, `id` and then "controls"; the two must change together. None means
// no answer yet or controls not on screen, 0 an unreadable video.
std::optional<double> ClipControls::duration(const char* id) {
    KitContext& kit = KitContext::current();
    ImGui::PushID(id);
    const ImGuiID key = ImGui::GetID("controls");
    ImGui::PopID();
    if (!kit.onScreen(key)) return std::nullopt;
    return kit.state<ControlsState>(key).answer->duration;
}

void ClipControls::show(const char* id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    ImGui::PushID(id);
    ControlsState& state = kit.state<ControlsState>(ImGui::GetID("controls"));
    // The old length is cleared before the load, because a kept strip answers inside the call and
    // clearing afterwards would wipe that answer. Such a length already serves this frame's rows.
    if (state.asked != path) {
        state.asked = path;
        state.answer->duration.reset();
        std::weak_ptr<ControlsState::Answer> weak = state.answer;
        ClipStrips::shared().load(path, [weak](ClipStrips::Strip strip) {
            // 0 marks a video that could not be read, as against none, no answer yet; `withBars`
            // leaves the end alone in both cases.
            if (auto answer = weak.lock()) answer->duration = strip ? strip->duration : 0.0;
        });
    }
    const std::optional<double> duration = state.answer->duration;
    const std::optional<double> bar = clipBar(model ? model->currentBPM() : std::nullopt, pace);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The handlers copy this value, so they edit the clip as it was drawn and hold no pointer to
    // the controls, which may be a temporary.
    const ClipControls self = *this;

    // Loop.
    row("loop", "Loop", compact, {}, [&](float right) {
        unavailable("bars", !bar, kBarsHelp, [&] {
            TabPath<int>{.items = {0, 1, 2, 4, 8},
                         .title = barsTitle,
                         .selection = clip.bars,
                         .onSelect =
                             [self, bar, duration](const int& bars) {
                                 if (self.onChange) self.onChange(withBars(self.clip, bars, bar, duration));
                             }}
                .show("tabs");
        });
        if (!duration) return;
        const FontFace mono = Font::mono12();
        const std::string text = lengthText(clip, bar, *duration);
        const ImVec2 size = mono.measure(text);
        const float y = at.y + kRowHeight / 2 - size.y / 2;  // the Loop row is the first
        // Read straight after the tabs, since ImGui reports the last item only. The length is set
        // against the right edge but keeps 8 points off that item: with the edge at 300, a text 40
        // wide starts at 260, or at 278 if the item ends at 270.
        const float minX = ImGui::GetItemRectMax().x + 8;
        Painter::window().text(mono, {std::max(right - size.x, minX), y}, text,
                               theme.ink.movedTowards(theme.bg, kClipControlsFaint));
    });
    // Positions are summed by hand and set before the next piece, as ImGui would otherwise add its
    // own item spacing.
    float y = at.y + kRowHeight + kGap;

    // The trimmer, with 6 points more under it.
    ImGui::SetCursorScreenPos({at.x + (compact ? 0 : kInset), y});
    ClipTrimmer{.path = path, .clip = clip, .clipBar = bar, .onChange = onChange}.show("trimmer");
    y += ClipTrimmer::kHeight + kGap + kGap;
    ImGui::SetCursorScreenPos({at.x, y});

    // Plays.
    row("plays", "Plays", compact, {}, [&](float) {
        // The group makes the tabs one item, so the hover test below covers them all and not just
        // the last one drawn.
        ImGui::BeginGroup();
        TabPath<ClipPlays>{
            .items = {ClipPlays::restart, ClipPlays::resume, ClipPlays::random, ClipPlays::song},
            .title = playsTitle,
            .selection = clip.plays,
            .onSelect =
                [self](const ClipPlays& plays) {
                    ClipSettings next = self.clip;
                    next.plays = plays;
                    if (self.onChange) self.onChange(next);
                }}
            .show("tabs");
        ImGui::EndGroup();
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", playsHelp(clip.plays).c_str());
    });
    y += kRowHeight + kGap;
    ImGui::SetCursorScreenPos({at.x, y});

    // Pace.
    row("pace", "Pace", compact, kPaceHelp, [&](float) {
        TabPath<VideoPace>{.items = {VideoPace::own, VideoPace::half, VideoPace::beat, VideoPace::double_},
                           .title = paceTitle,
                           .selection = pace,
                           .onSelect =
                               [self](const VideoPace& chosen) {
                                   if (self.onPace) self.onPace(chosen);
                               }}
            .show("tabs");
    });
    y += kRowHeight;
    // One Dummy over all the rows leaves the host a single block to lay out after: the trimmer's
    // height plus 114 points (36 + 12 + 36 + 30), with no gap under the last row.
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy({std::max(ImGui::GetContentRegionAvail().x, 1.0f), y - at.y});
    ImGui::PopID();
}

}  // namespace tessaron
